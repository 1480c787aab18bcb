// box_sim: the interface box of the simulator world.
//
// Creates a pseudo-terminal and makes "<root>/dev/ttyS<n>" a symbolic link to
// its terminal side, so the shell opens it as its serial port; then answers
// on the other side as the box would (see BoxSimProtocol.h).  Sleeps while
// nothing happens, keeps working when the shell closes and reopens the port,
// and on SIGTERM, SIGINT or SIGHUP removes its link and ends.
//
//   box_sim [options]
//     --root DIR          device root (default: CORTALIX_ROOT, else /)
//     --port N            port number n (default: from revuvi.ini of the
//                         working directory under the root, else 1)
//     --info-length 21|23 identity length (default 23)
//     --hardware A.B      hardware version (default 1.2)
//     --software A.B      software version (default 3.4)
//     --serial TEXT       serial number (12 characters, 10 with length 21)
//     --date YYMMDD       production date (default 240315)
//     --delay MS          time before each answer (default 20)
//     --slow-ms MS        extra delay of the slow fault (default 3000)
//     --boot-ms MS        deaf time after a reset (default 0)
//     --loader            start in the program loader
//     --fault FAULT        KIND[:TARGET[:FROM[:COUNT]]], may be repeated:
//                         KIND no-answer|bad-checksum|garbage|stray|slow|refuse,
//                         TARGET all|handshake|info|loader|data,
//                         FROM first affected answer (1 = the first),
//                         COUNT how many (0 = all from there)
//     --image-out FILE    write each completed download image there
//     --quiet             no trace lines
//     -h, --help          the usage text
// Wrong arguments: a message on standard error and exit status 2.
// Trace lines go to standard output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "box/Communication.h"
#include "platform/device.h"
#include "sim/BoxSimProtocol.h"
#include "tools/ToolOptions.h"

namespace {

volatile sig_atomic_t g_bStop = 0;

void OnStopSignal(int)
{
    g_bStop = 1;
}

long NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

bool g_bQuiet = false;

void Trace(const std::string &line)
{
    if (!g_bQuiet) {
        std::printf("box_sim: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

void Usage(void)
{
    std::printf("usage: box_sim [--root DIR] [--port N] [--info-length 21|23] [--hardware A.B]\n"
                "               [--software A.B] [--serial TEXT] [--date YYMMDD] [--delay MS]\n"
                "               [--slow-ms MS] [--boot-ms MS] [--loader] [--fault FAULT]...\n"
                "               [--image-out FILE] [--quiet]\n"
                "       box_sim --help\n"
                "  FAULT = KIND[:TARGET[:FROM[:COUNT]]]\n"
                "  KIND = no-answer|bad-checksum|garbage|stray|slow|refuse\n"
                "  TARGET = all|handshake|info|loader|data\n");
}

bool ParseNumber(const char *text, long lo, long hi, long *pValue)
{
    if (text == nullptr || *text == '\0')
        return false;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *pValue = v;
    return true;
}

bool ParseVersion(const char *text, unsigned char out[2])
{
    if (text == nullptr)
        return false;
    const char *dot = std::strchr(text, '.');
    if (dot == nullptr)
        return false;
    long major = 0, minor = 0;
    std::string first(text, static_cast<size_t>(dot - text));
    if (!ParseNumber(first.c_str(), 0, 255, &major) || !ParseNumber(dot + 1, 0, 255, &minor))
        return false;
    out[0] = static_cast<unsigned char>(major);
    out[1] = static_cast<unsigned char>(minor);
    return true;
}

// The pseudo-terminal: the master the box speaks on, and a terminal-side
// descriptor kept open so that the shell closing its side never hangs up the
// line.
struct Line {
    int master = -1;
    int slaveHold = -1;
    std::string slaveName;
    bool bPacketMode = false;
};

bool OpenLine(Line *pLine)
{
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        std::perror("box_sim: pseudo-terminal");
        if (m >= 0)
            close(m);
        return false;
    }
    const char *name = ptsname(m);
    if (name == nullptr) {
        std::perror("box_sim: ptsname");
        close(m);
        return false;
    }
    pLine->slaveName = name;
    int s = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        std::perror("box_sim: terminal side");
        close(m);
        return false;
    }
    // Raw from the start: no echo of the shell's bytes, no line editing.
    struct termios tio;
    if (tcgetattr(s, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(s, TCSANOW, &tio);
    }
    int flags = fcntl(m, F_GETFL);
    if (flags >= 0)
        fcntl(m, F_SETFL, flags | O_NONBLOCK);
    // Packet mode: reads tell when the shell flushes its queues.
    int one = 1;
    pLine->bPacketMode = ioctl(m, TIOCPKT, &one) == 0;
    pLine->master = m;
    pLine->slaveHold = s;
    return true;
}

// Points linkPath at the terminal side, replacing a link left behind by an
// earlier run but never any other file.
bool MakeLink(const std::string &linkPath, const std::string &target)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(linkPath).parent_path(), ec);
    struct stat st;
    if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "box_sim: %s exists and is not a link; not replaced\n", linkPath.c_str());
        return false;
    }
    const std::string temp = linkPath + ".box_sim." + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), linkPath.c_str()) != 0) {
        std::fprintf(stderr, "box_sim: cannot link %s: %s\n", linkPath.c_str(), std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Removes the link when it still points at this run's terminal.
void RemoveLink(const std::string &linkPath, const std::string &target)
{
    char buf[4096];
    ssize_t n = readlink(linkPath.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (target == buf)
        unlink(linkPath.c_str());
}

void WriteImage(const std::string &path, const std::vector<unsigned char> &image)
{
    const std::string temp = path + ".part";
    FILE *f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok && !image.empty())
        ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f != nullptr && std::fclose(f) != 0)
        ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
        Trace("image written to " + path);
    } else {
        std::remove(temp.c_str());
        std::fprintf(stderr, "box_sim: cannot write %s\n", path.c_str());
    }
}

}  // namespace

int main(int argc, char **argv)
{
    BoxSimConfig config;
    long port = -1;
    std::string imageOut;
    static const char kProgram[] = "box_sim";
    enum {
        OPT_ROOT = TOOL_LONG_ONLY, OPT_PORT, OPT_INFO_LENGTH, OPT_HARDWARE, OPT_SOFTWARE, OPT_SERIAL, OPT_DATE,
        OPT_DELAY, OPT_SLOW_MS, OPT_BOOT_MS, OPT_LOADER, OPT_FAULT, OPT_IMAGE_OUT, OPT_QUIET
    };
    static const struct option kOptions[] = {
        {"root", required_argument, nullptr, OPT_ROOT},
        {"port", required_argument, nullptr, OPT_PORT},
        {"info-length", required_argument, nullptr, OPT_INFO_LENGTH},
        {"hardware", required_argument, nullptr, OPT_HARDWARE},
        {"software", required_argument, nullptr, OPT_SOFTWARE},
        {"serial", required_argument, nullptr, OPT_SERIAL},
        {"date", required_argument, nullptr, OPT_DATE},
        {"delay", required_argument, nullptr, OPT_DELAY},
        {"slow-ms", required_argument, nullptr, OPT_SLOW_MS},
        {"boot-ms", required_argument, nullptr, OPT_BOOT_MS},
        {"loader", no_argument, nullptr, OPT_LOADER},
        {"fault", required_argument, nullptr, OPT_FAULT},
        {"image-out", required_argument, nullptr, OPT_IMAGE_OUT},
        {"quiet", no_argument, nullptr, OPT_QUIET},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c, index = 0;
    while ((c = getopt_long(argc, argv, ":h", kOptions, &index)) != -1) {
        const char *value = optarg;
        long n = 0;
        bool ok = true;
        std::string error;
        switch (c) {
        case 'h':
            Usage();
            return 0;
        case OPT_ROOT:
            ok = setenv("CORTALIX_ROOT", value, 1) == 0;
            break;
        case OPT_PORT:
            ok = ParseNumber(value, 0, 99, &port);
            break;
        case OPT_INFO_LENGTH:
            ok = ParseNumber(value, 21, 23, &n) && n != 22;
            config.infoLength = static_cast<int>(n);
            break;
        case OPT_HARDWARE:
            ok = ParseVersion(value, config.hardware);
            break;
        case OPT_SOFTWARE:
            ok = ParseVersion(value, config.software);
            break;
        case OPT_SERIAL:
            config.serial = value;
            break;
        case OPT_DATE:
            ok = std::strlen(value) == 6 && std::strspn(value, "0123456789") == 6;
            if (ok)
                config.date = value;
            break;
        case OPT_DELAY:
            ok = ParseNumber(value, 0, 60000, &n);
            config.answerDelayMs = static_cast<int>(n);
            break;
        case OPT_SLOW_MS:
            ok = ParseNumber(value, 0, 600000, &n);
            config.slowMs = static_cast<int>(n);
            break;
        case OPT_BOOT_MS:
            ok = ParseNumber(value, 0, 600000, &n);
            config.bootMs = static_cast<int>(n);
            break;
        case OPT_FAULT: {
            BoxSimFault fault;
            ok = ParseBoxSimFault(value, &fault, &error);
            if (ok)
                config.faults.push_back(fault);
            break;
        }
        case OPT_IMAGE_OUT:
            imageOut = value;
            break;
        case OPT_LOADER:
            config.startInLoader = true;
            break;
        case OPT_QUIET:
            g_bQuiet = true;
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
        if (!ok) {
            const char *option = kOptions[index].name;
            if (!error.empty())
                return ToolArgumentError(kProgram, "bad value '%s' for --%s: %s", value, option, error.c_str());
            return ToolArgumentError(kProgram, "bad value '%s' for --%s", value, option);
        }
    }
    if (optind < argc)
        return ToolArgumentError(kProgram, "unexpected argument '%s'", argv[optind]);
    if (port < 0)
        port = CommunicationPortFromProfile((DevicePath("/mnt/GAG/CORTALIX") + "/revuvi.ini").c_str());

    // The stop signals are let through only while the loop sleeps.
    sigset_t stopSet, sleepMask;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSet, &sleepMask);
    sigdelset(&sleepMask, SIGTERM);
    sigdelset(&sleepMask, SIGINT);
    sigdelset(&sleepMask, SIGHUP);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(sig, &sa, nullptr) != 0)
            std::perror("box_sim: sigaction");
    signal(SIGPIPE, SIG_IGN);

    Line line;
    if (!OpenLine(&line))
        return 1;
    char devName[32];
    std::snprintf(devName, sizeof devName, "/dev/ttyS%ld", port);
    const std::string linkPath = DevicePath(devName);
    if (!MakeLink(linkPath, line.slaveName)) {
        close(line.master);
        close(line.slaveHold);
        return 1;
    }
    Trace("serial port " + linkPath + " -> " + line.slaveName + (config.startInLoader ? " (loader)" : ""));

    BoxSimProtocol box(config);
    std::vector<unsigned char> pending;  // answer bytes not yet taken by the line
    constexpr size_t kMaxPending = 65536;
    unsigned char buf[4096];
    while (!g_bStop) {
        const long now = NowMs();
        box.Tick(now);
        std::vector<unsigned char> due = box.TakeDueOutput(now);
        pending.insert(pending.end(), due.begin(), due.end());
        if (pending.size() > kMaxPending)  // nobody reads: keep the newest
            pending.erase(pending.begin(), pending.end() - static_cast<long>(kMaxPending));
        while (!pending.empty()) {
            ssize_t w = write(line.master, pending.data(), pending.size());
            if (w > 0) {
                pending.erase(pending.begin(), pending.begin() + w);
                continue;
            }
            if (w < 0 && errno == EINTR)
                continue;
            break;  // the line is full: wait until it takes more
        }
        for (const std::string &entry : box.TakeLog())
            Trace(entry);
        std::vector<unsigned char> image;
        if (box.TakeDownloadedImage(&image) && !imageOut.empty())
            WriteImage(imageOut, image);

        struct pollfd pfd = {line.master, static_cast<short>(POLLIN | POLLPRI | (pending.empty() ? 0 : POLLOUT)), 0};
        const long deadline = box.NextDeadlineMs();
        struct timespec ts;
        struct timespec *timeout = nullptr;
        if (deadline >= 0) {
            long wait = deadline - NowMs();
            if (wait < 0)
                wait = 0;
            ts.tv_sec = wait / 1000;
            ts.tv_nsec = (wait % 1000) * 1000000L;
            timeout = &ts;
        }
        int r = ppoll(&pfd, 1, timeout, &sleepMask);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            std::perror("box_sim: ppoll");
            break;
        }
        if (r > 0 && (pfd.revents & (POLLIN | POLLPRI))) {
            ssize_t n = read(line.master, buf, sizeof buf);
            if (n > 0 && !line.bPacketMode) {
                box.Receive(buf, static_cast<size_t>(n), NowMs());
            } else if (n > 1 && buf[0] == TIOCPKT_DATA) {
                box.Receive(buf + 1, static_cast<size_t>(n - 1), NowMs());
            } else if (n == 1 && (buf[0] & TIOCPKT_FLUSHREAD)) {
                box.InputFlushed(NowMs());
            }
        } else if (r > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
            // Cannot happen while the terminal side is held open; never spin.
            struct timespec pause = {0, 100000000L};
            nanosleep(&pause, nullptr);
        }
    }
    RemoveLink(linkPath, line.slaveName);
    close(line.master);
    close(line.slaveHold);
    Trace("stopped");
    return 0;
}
