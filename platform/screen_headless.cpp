// The headless screen: the composed screen stays in memory, and a control
// socket lets tests and scripts drive it.
//
// The socket is a Unix stream socket at the device setting "control_socket"
// (default <device root>/sim/screen.sock).  Its folder is created when
// missing and a stale socket file (nobody listening) is replaced; when the
// socket cannot be made a console line says so and the screen runs without.
//
// Protocol: text lines, one command per line, one reply line per command,
// "ok ..." or "error <reason>":
//   down X Y | up X Y | tap X Y   pen down / up / both at a screen point
//   key N                         a key with scan code N (0..255)
//   char C                        a typed character, its byte value (0..255)
//   idle                          replies once the queue is empty and the
//                                 message loop is about to sleep
//   png PATH                      writes the visible screen as a PNG file
//   size                          "ok 240 300"
// Input reaches the windows as pen and key messages do from the touch
// screen.  A client's commands run in order: after "idle" its next commands
// wait for that reply.  Lines longer than 512 bytes are refused.  At most 8
// clients at a time; a client that goes away or does not read its replies is
// dropped.
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "internal.h"

namespace {

constexpr size_t kMaxLine = 512;
constexpr size_t kMaxClients = 8;
constexpr int kReadsPerTurn = 16;

struct Client {
    int fd = -1;
    std::string in;          // bytes not yet taken as lines
    bool discarding = false;  // inside an overlong line: skip to its end
    bool waitingIdle = false;
    bool eof = false;
    bool dead = false;
};

int s_iListen = -1;
std::string s_strSocketPath;
std::vector<Client> s_vecClients;

bool make_dirs(const std::string &dir)
{
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

bool fill_address(const std::string &path, sockaddr_un *addr)
{
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// An existing socket file nobody listens on is stale and may go.
bool stale_socket(const std::string &path, const sockaddr_un &addr)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool live = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    if (live)
        return false;
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

void open_socket(void)
{
    std::string path = DeviceSetting("control_socket", DevicePath("/sim/screen.sock").c_str());
    sockaddr_un addr;
    if (!fill_address(path, &addr)) {
        std::printf("headless screen: control socket path \"%s\" is not usable; running without it\n", path.c_str());
        return;
    }
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) {
        std::printf("headless screen: cannot create the folder of %s; running without a control socket\n",
                    path.c_str());
        return;
    }
    if (!stale_socket(path, addr)) {
        std::printf("headless screen: %s is in use or not a socket; running without a control socket\n",
                    path.c_str());
        return;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        std::printf("headless screen: cannot open the control socket %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return;
    }
    s_iListen = fd;
    s_strSocketPath = path;
    std::printf("headless screen: control socket %s\n", path.c_str());
}

void reply(Client &c, const std::string &text)
{
    if (c.dead)
        return;
    std::string line = text + "\n";
    ssize_t n = send(c.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(line.size()))
        c.dead = true;  // gone, or not reading its replies
}

// Strict decimal number in [lo, hi].
bool parse_int(const std::string &s, long lo, long hi, long *out)
{
    if (s.empty() || s.size() > 12)
        return false;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > b)
            words.push_back(line.substr(b, i - b));
    }
    return words;
}

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

void command(Client &c, const std::string &line)
{
    std::vector<std::string> w = split(line);
    if (w.empty()) {
        reply(c, "error empty command");
        return;
    }
    const std::string &cmd = w[0];
    if (cmd == "down" || cmd == "up" || cmd == "tap") {
        long x = 0, y = 0;
        if (w.size() != 3) {
            reply(c, "error usage: " + cmd + " X Y");
            return;
        }
        if (!parse_int(w[1], 0, SCREEN_WIDTH - 1, &x) || !parse_int(w[2], 0, SCREEN_HEIGHT - 1, &y)) {
            reply(c, "error coordinates outside the screen");
            return;
        }
        if (cmd != "up")
            input_pen(true, static_cast<int>(x), static_cast<int>(y));
        if (cmd != "down")
            input_pen(false, static_cast<int>(x), static_cast<int>(y));
        reply(c, "ok");
    } else if (cmd == "key" || cmd == "char") {
        long v = 0;
        if (w.size() != 2 || !parse_int(w[1], 0, 255, &v)) {
            reply(c, "error usage: " + cmd + " N (0..255)");
            return;
        }
        if (cmd == "key")
            input_key(static_cast<int>(v));
        else
            input_char(static_cast<unsigned char>(v));
        reply(c, "ok");
    } else if (cmd == "idle") {
        if (w.size() != 1) {
            reply(c, "error usage: idle");
            return;
        }
        c.waitingIdle = true;
    } else if (cmd == "png") {
        // The path is the rest of the line and may hold spaces.
        std::string path = trim(trim(line).substr(3));
        if (path.empty()) {
            reply(c, "error usage: png PATH");
            return;
        }
        if (SaveScreenPNG(path.c_str()) == 0)
            reply(c, "ok " + path);
        else
            reply(c, "error cannot write " + path);
    } else if (cmd == "size") {
        if (w.size() != 1) {
            reply(c, "error usage: size");
            return;
        }
        reply(c, "ok " + std::to_string(SCREEN_WIDTH) + " " + std::to_string(SCREEN_HEIGHT));
    } else {
        reply(c, "error unknown command");
    }
}

// Runs the complete lines a client has sent, up to an "idle".
void run_lines(Client &c)
{
    while (!c.dead && !c.waitingIdle) {
        size_t nl = c.in.find('\n');
        if (nl == std::string::npos) {
            if (!c.discarding && c.in.size() > kMaxLine) {
                reply(c, "error line too long");
                c.discarding = true;
            }
            if (c.discarding)
                c.in.clear();
            return;
        }
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (c.discarding) {
            c.discarding = false;  // the end of the overlong line
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxLine) {
            reply(c, "error line too long");
            continue;
        }
        command(c, line);
    }
}

void read_client(Client &c)
{
    char buf[1024];
    // A bounded share per turn of the loop: a client sending without pause
    // does not hold the windows up; the rest is read on the next turn.
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c.in.append(buf, static_cast<size_t>(n));
            run_lines(c);  // keeps the buffer small: overlong lines are cut
            if (c.dead || c.waitingIdle)
                return;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            c.eof = true;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void drop_dead(void)
{
    for (auto it = s_vecClients.begin(); it != s_vecClients.end();) {
        if (it->dead || (it->eof && !it->waitingIdle && it->in.find('\n') == std::string::npos)) {
            close(it->fd);
            it = s_vecClients.erase(it);
        } else {
            ++it;
        }
    }
}

void accept_clients(void)
{
    if (s_iListen < 0)
        return;
    for (;;) {
        int fd = accept4(s_iListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (s_vecClients.size() >= kMaxClients) {
            const char msg[] = "error too many clients\n";
            ssize_t ignored = send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            (void)ignored;
            close(fd);
            continue;
        }
        Client c;
        c.fd = fd;
        s_vecClients.push_back(std::move(c));
    }
}

// ---------------------------------------------------------------- backend hooks
bool headless_open(void)
{
    open_socket();
    std::fflush(stdout);
    return true;
}

void headless_flush(const Surface &, const RECT &)
{
    // The screen surface is all there is to see.
}

int headless_pollfds(struct pollfd *fds, int max)
{
    int n = 0;
    if (s_iListen >= 0 && n < max) {
        fds[n].fd = s_iListen;
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        ++n;
    }
    for (const Client &c : s_vecClients) {
        if (n >= max)
            break;
        fds[n].fd = c.fd;
        // A client waiting for "idle" is not read until it has its reply.
        fds[n].events = c.waitingIdle ? 0 : POLLIN;
        fds[n].revents = 0;
        ++n;
    }
    return n;
}

void headless_dispatch(void)
{
    accept_clients();
    for (Client &c : s_vecClients) {
        if (c.waitingIdle || c.dead)
            continue;
        run_lines(c);  // lines left over from before an "idle"
        if (!c.waitingIdle && !c.dead && !c.eof)
            read_client(c);
    }
    drop_dead();
}

int headless_max_sleep_ms(void)
{
    // Lines left behind an "idle" that has been answered run at once.
    for (const Client &c : s_vecClients) {
        if (!c.waitingIdle && !c.dead && c.in.find('\n') != std::string::npos)
            return 0;
    }
    return -1;
}

void headless_idle(void)
{
    for (Client &c : s_vecClients) {
        if (c.waitingIdle) {
            c.waitingIdle = false;
            reply(c, "ok");
        }
    }
    drop_dead();
}

void headless_beep(int, int)
{
    // No sound; the device library counts beeps.
}

void headless_close(void)
{
    for (Client &c : s_vecClients)
        close(c.fd);
    s_vecClients.clear();
    if (s_iListen >= 0) {
        close(s_iListen);
        s_iListen = -1;
        unlink(s_strSocketPath.c_str());
    }
}

}  // namespace

ScreenBackend g_ScreenHeadless = {
    "headless",
    headless_open,
    headless_flush,
    headless_pollfds,
    headless_dispatch,
    headless_max_sleep_ms,
    headless_idle,
    headless_beep,
    headless_close,
};
