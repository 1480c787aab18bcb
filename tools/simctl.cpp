// simctl: drives the headless screen through its control socket.
//
//   simctl [--socket PATH] [--timeout S] COMMAND [ARGS...]
//   simctl [--socket PATH] [--timeout S] script FILE
//   simctl --help
//
// COMMAND is one line of the control protocol (down X Y, up X Y, tap X Y,
// key N, char C, idle, png PATH, size).  A script file holds one command per
// line (blank lines and lines starting with '#' are skipped); it stops at
// the first error.  Each reply is printed.
//
// Exit status: 0 when every reply is "ok ...", 1 for an "error ..." reply,
// 2 when the socket cannot be reached, the reply does not come within the
// time-out (default 10 s) or the arguments are wrong (said on standard error
// with a hint to --help).  Options stop at COMMAND: what follows is the
// command's, even when it looks like an option.
//
// A relative PATH of png is taken from simctl's working directory, not the
// screen program's.
//
// The socket defaults to the screen's own: the device setting
// "control_socket" (CORTALIX_CONTROL_SOCKET), else <CORTALIX_ROOT>/sim/screen.sock.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "tools/ToolOptions.h"

namespace {

constexpr size_t kMaxReply = 4096;

constexpr char kProgram[] = "simctl";

void usage(void)
{
    std::printf("usage: simctl [--socket PATH] [--timeout S] COMMAND [ARGS...]\n"
                "       simctl [--socket PATH] [--timeout S] script FILE\n"
                "       simctl --help\n"
                "commands: down X Y | up X Y | tap X Y | key N | char C | idle | png PATH | size\n");
}

long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int connect_to(const std::string &path)
{
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "simctl: socket path too long: %s\n", path.c_str());
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("simctl: socket");
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "simctl: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads one reply line (without its newline); false on time-out, a closed
// connection or an overlong reply.
bool read_reply(int fd, std::string &pending, std::string *line, long long deadline)
{
    for (;;) {
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            *line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        if (pending.size() > kMaxReply) {
            std::fprintf(stderr, "simctl: reply too long\n");
            return false;
        }
        long long left = deadline - now_ms();
        if (left <= 0) {
            std::fprintf(stderr, "simctl: no reply within the time-out\n");
            return false;
        }
        struct pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            std::perror("simctl: poll");
            return false;
        }
        if (r == 0)
            continue;
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "simctl: the screen closed the connection\n");
            return false;
        }
        pending.append(buf, static_cast<size_t>(n));
    }
}

// Sends one command and prints its reply: 0 ok, 1 error, 2 no reply.
int run_command(int fd, std::string &pending, const std::string &cmd, long long timeoutMs)
{
    if (!send_all(fd, cmd + "\n")) {
        std::fprintf(stderr, "simctl: cannot send: %s\n", std::strerror(errno));
        return 2;
    }
    std::string reply;
    if (!read_reply(fd, pending, &reply, now_ms() + timeoutMs))
        return 2;
    std::printf("%s\n", reply.c_str());
    std::fflush(stdout);
    return reply == "ok" || reply.compare(0, 3, "ok ") == 0 ? 0 : 1;
}

// "png PATH" with a relative PATH made absolute against the working
// directory of simctl; every other command as it is.
std::string with_absolute_png_path(const std::string &cmd)
{
    if (cmd.compare(0, 4, "png ") != 0)
        return cmd;
    size_t b = cmd.find_first_not_of(' ', 4);
    if (b == std::string::npos || cmd[b] == '/')
        return cmd;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return cmd;  // the screen's answer will say what is wrong
    return "png " + std::string(cwd) + (cwd[1] != '\0' ? "/" : "") + cmd.substr(b);
}

bool parse_timeout(const char *s, long long *ms)
{
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (errno != 0 || end == s || *end != '\0' || !(v > 0) || v > 86400)
        return false;
    *ms = static_cast<long long>(v * 1000);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string socketPath;
    long long timeoutMs = 10000;
    enum { OPT_SOCKET = TOOL_LONG_ONLY, OPT_TIMEOUT };
    static const struct option kOptions[] = {{"socket", required_argument, nullptr, OPT_SOCKET},
                                             {"timeout", required_argument, nullptr, OPT_TIMEOUT},
                                             {"help", no_argument, nullptr, 'h'},
                                             {nullptr, 0, nullptr, 0}};
    // Options stop at the command: its arguments ("key -1", say) are its own.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            usage();
            return 0;
        case OPT_SOCKET:
            socketPath = optarg;
            break;
        case OPT_TIMEOUT:
            if (!parse_timeout(optarg, &timeoutMs))
                return ToolArgumentError(kProgram, "bad time-out '%s' (seconds, more than 0, at most 86400)", optarg);
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    const int i = optind;
    if (i >= argc)
        return ToolArgumentError(kProgram, "missing COMMAND");
    std::vector<std::string> commands;
    if (std::string(argv[i]) == "script") {
        if (i + 2 > argc)
            return ToolArgumentError(kProgram, "script needs FILE");
        if (i + 2 < argc)
            return ToolArgumentError(kProgram, "unexpected argument '%s' after script FILE", argv[i + 2]);
        std::ifstream in(argv[i + 1]);
        if (!in) {
            std::fprintf(stderr, "simctl: cannot read %s\n", argv[i + 1]);
            return 2;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t b = line.find_first_not_of(" \t");
            if (b == std::string::npos || line[b] == '#')
                continue;
            commands.push_back(line.substr(b));
        }
    } else {
        std::string cmd;
        for (int k = i; k < argc; ++k) {
            if (k > i)
                cmd += ' ';
            cmd += argv[k];
        }
        if (cmd.find('\n') != std::string::npos)
            return ToolArgumentError(kProgram, "a command is one line");
        commands.push_back(cmd);
    }
    if (socketPath.empty())
        socketPath = DeviceSetting("control_socket", DevicePath("/sim/screen.sock").c_str());
    int fd = connect_to(socketPath);
    if (fd < 0)
        return 2;
    std::string pending;
    int status = 0;
    for (const std::string &cmd : commands) {
        status = run_command(fd, pending, with_absolute_png_path(cmd), timeoutMs);
        if (status != 0)
            break;
    }
    close(fd);
    return status;
}
