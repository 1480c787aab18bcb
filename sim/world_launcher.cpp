// world_launcher: runs the simulator world with one command.
//
//   world_launcher [--world DIR] [--build DIR] [--headless] [--no-refresh] [-- SHELL ARGS]
//   world_launcher --help
//
//   --world DIR    the world's device root (default <repo>/world)
//   --build DIR    the build tree with the programs (default the tree this
//                  launcher was built in)
//   --headless     the headless screen even when a display is there
//   --no-refresh   do not run sim/make_world.sh first (the world must exist)
//   -- ARGS        passed on to the shell
//
// In this order: refreshes the world (sim/make_world.sh WORLD BUILD), starts
// the printer simulator and the interface box simulator, waits for the box's
// serial port to appear under the world, then starts the shell with
// CORTALIX_ROOT=WORLD (and CORTALIX_SCREEN=headless without a display).  The
// rest of the environment, the IPC key offset included, is passed on.  The
// programs write to WORLD/sim/log/<program>.log.  "world: shell running"
// is printed once the shell is up (on the headless screen: once its control
// socket answers), followed by where the logs are and, headless, how to
// drive the screen with simctl.
//
// The world ends when the shell ends, when the launcher gets SIGINT, SIGTERM
// or SIGHUP, and when the shell crashes: every process the launcher started,
// everything below them (the shell's communication and print processes, a
// diagnostic program), and any other process with CORTALIX_ROOT=WORLD in its
// environment gets SIGTERM, then SIGKILL after a grace time, and is reaped.
// The launcher is the child subreaper of its processes, so a process whose
// parent died comes back to it.  A lock file keeps a second launcher out of
// a world that runs; what a crashed run left behind (processes, the screen
// socket, the box's port link, the printer's status file, shared-memory
// segments nobody uses) is cleared before the start and after the end.
//
// Exit status: the shell's (128 + signal when a signal ended it); 128 + the
// signal when the launcher was stopped by one; 1 when the world could not be
// started; 2 for wrong arguments; 0 after --help.
//
// One process, no threads: signals arrive through a signalfd and are waited
// for with poll, children are reaped with waitpid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box/Communication.h"
#include "platform/device.h"
#include "shell/CommunicationPacketFormat.h"
#include "sim/WorldProcesses.h"
#include "tools/ToolOptions.h"

#ifndef WORLD_SOURCE_DIR
#error "WORLD_SOURCE_DIR (the source tree) must be defined"
#endif
#ifndef WORLD_BUILD_DIR
#error "WORLD_BUILD_DIR (the build tree) must be defined"
#endif

namespace {

namespace fs = std::filesystem;

// Time the processes get between SIGTERM and SIGKILL, and for SIGKILL.
constexpr int kGraceMs = 2000;
// How long the simulators may take to open their devices, and the shell its
// screen (generous: sanitizer builds start slowly).
constexpr int kDeviceTimeoutMs = 10000;
constexpr int kScreenTimeoutMs = 30000;
// How often conditions that send no signal (a file appearing, a process that
// is not a child ending) are looked at while waiting.
constexpr int kLookMs = 50;

struct Options {
    std::string world;
    std::string build;
    bool bHeadless = false;
    bool bRefresh = true;
    std::vector<std::string> shellArgs;
};

// A process the launcher started.
struct Child {
    const char *name = "";
    pid_t pid = -1;
    bool bEnded = false;
    int status = 0;  // wait status once ended
};

Options g_Options;
std::string g_strLogDir;
int g_iSignalFd = -1;
sigset_t g_OriginalMask;
int g_iStopSignal = 0;  // the first stop signal received, 0 none
Child g_MakeWorld, g_PrinterSim, g_BoxSim, g_Shell;

void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *format, ...)
{
    std::printf("world: ");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

long NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

void Usage(void)
{
    std::printf("usage: world_launcher [--world DIR] [--build DIR] [--headless] [--no-refresh] [-- SHELL ARGS]\n"
                "  --world DIR    the world's device root (default %s/world)\n"
                "  --build DIR    the build tree with the programs (default %s)\n"
                "  --headless     use the headless screen even when a display is there\n"
                "  --no-refresh   do not run sim/make_world.sh first\n"
                "  -h, --help     this text\n"
                "  -- ARGS        passed on to the shell\n",
                WORLD_SOURCE_DIR, WORLD_BUILD_DIR);
}

// Reads the arguments into options.  Returns -1 when the launcher is to run,
// else the exit status (0 after --help, 2 for wrong arguments, said on
// standard error).  Everything after "--" belongs to the shell.
int ParseOptions(int argc, char **argv, Options *options)
{
    static const char kProgram[] = "world_launcher";
    enum { OPT_WORLD = TOOL_LONG_ONLY, OPT_BUILD, OPT_HEADLESS, OPT_NO_REFRESH };
    static const struct option kOptions[] = {
        {"world", required_argument, nullptr, OPT_WORLD},   {"build", required_argument, nullptr, OPT_BUILD},
        {"headless", no_argument, nullptr, OPT_HEADLESS},   {"no-refresh", no_argument, nullptr, OPT_NO_REFRESH},
        {"help", no_argument, nullptr, 'h'},                {nullptr, 0, nullptr, 0}};
    options->world = std::string(WORLD_SOURCE_DIR) + "/world";
    options->build = WORLD_BUILD_DIR;
    opterr = 0;
    const char *lastValue = nullptr;
    int c;
    while ((c = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            Usage();
            return 0;
        case OPT_WORLD:
        case OPT_BUILD:
            if (optarg[0] == '\0')
                return ToolArgumentError(kProgram, "option '--%s' needs a directory", c == OPT_WORLD ? "world" : "build");
            (c == OPT_WORLD ? options->world : options->build) = optarg;
            lastValue = optarg;
            break;
        case OPT_HEADLESS:
            options->bHeadless = true;
            break;
        case OPT_NO_REFRESH:
            options->bRefresh = false;
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    // Parsing stops at "--" (taken) or at the first operand (left): only the
    // former hands the rest to the shell.
    const bool bSeparator = optind > 1 && std::strcmp(argv[optind - 1], "--") == 0 && argv[optind - 1] != lastValue;
    if (optind < argc && !bSeparator)
        return ToolArgumentError(kProgram, "unexpected argument '%s' (shell arguments go after \"--\")", argv[optind]);
    for (int i = optind; i < argc; ++i)
        options->shellArgs.push_back(argv[i]);
    return -1;
}

std::string DescribeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char *abbrev = sigabbrev_np(sig);
        return std::string("killed by ") + (abbrev ? std::string("SIG") + abbrev + " (signal " : "(signal ") +
               std::to_string(sig) + ")";
    }
    return "wait status " + std::to_string(status);
}

// The exit status a shell would give for this wait status.
int ExitStatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

// The last lines of a log, indented, for a message about a failure.
std::string LogTail(const std::string &path, size_t lines)
{
    std::ifstream in(path);
    std::deque<std::string> last;
    std::string line;
    while (std::getline(in, line)) {
        last.push_back(line);
        if (last.size() > lines)
            last.pop_front();
    }
    std::string out;
    for (const std::string &l : last)
        out += "\n    " + l;
    return out;
}

std::string LogPath(const char *name)
{
    return g_strLogDir + "/" + name + ".log";
}

// ---------------------------------------------------------------- children

Child *KnownChild(pid_t pid)
{
    for (Child *c : {&g_MakeWorld, &g_PrinterSim, &g_BoxSim, &g_Shell})
        if (c->pid == pid && !c->bEnded)
            return c;
    return nullptr;
}

// Reaps every child that has ended: the launcher's own and the orphans that
// were handed to it.
void ReapChildren(void)
{
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            return;
        if (Child *c = KnownChild(pid)) {
            c->bEnded = true;
            c->status = status;
        }
    }
}

// Sleeps until a signal comes or timeoutMs have passed (a negative time:
// until a signal comes), then deals with what came: ended children are
// reaped, a stop signal is noted.
void Wait(int timeoutMs)
{
    struct pollfd p{g_iSignalFd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (r > 0) {
        struct signalfd_siginfo info;
        while (read(g_iSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int sig = static_cast<int>(info.ssi_signo);
            if (sig != SIGCHLD && g_iStopSignal == 0) {
                g_iStopSignal = sig;
                Say("SIG%s received: ending the world", sigabbrev_np(sig));
            }
        }
    }
    ReapChildren();
}

// Starts a program with its output in WORLD/sim/log/<logName>.log, in its
// own process group (Ctrl-C on the terminal reaches only the launcher, which
// ends everything in order), with the working directory dir.  False when it
// cannot be forked; a program that cannot be executed ends with status 127
// and says why in its log.
bool Spawn(Child *child, const char *name, const std::vector<std::string> &args, const char *logName,
           const std::string &dir)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const std::string log = LogPath(logName);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        Say("cannot write %s: %s", log.c_str(), std::strerror(errno));
        return false;
    }
    const pid_t launcher = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        Say("cannot start %s: %s", name, std::strerror(errno));
        close(out);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // Told when the launcher dies without ending the world.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != launcher)
            _exit(127);
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &g_OriginalMask, nullptr);
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0 && in != STDIN_FILENO) {
            dup2(in, STDIN_FILENO);
            close(in);
        }
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) {
            std::fprintf(stderr, "world_launcher: cannot change to %s: %s\n", dir.c_str(), std::strerror(errno));
            _exit(127);
        }
        execv(argv[0], argv.data());
        std::fprintf(stderr, "world_launcher: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    close(out);
    child->name = name;
    child->pid = pid;
    child->bEnded = false;
    child->status = 0;
    return true;
}

// ---------------------------------------------------------------- ending

// Waits until none of the processes lives any more; false at the deadline.
bool WaitUntilGone(const std::vector<pid_t> &pids, int timeoutMs)
{
    const long deadline = NowMs() + timeoutMs;
    for (;;) {
        bool bAny = false;
        for (pid_t pid : pids)
            bAny = bAny || WorldProcessAlive(pid);
        if (!bAny)
            return true;
        const long left = deadline - NowMs();
        if (left <= 0)
            return false;
        Wait(static_cast<int>(left < kLookMs ? left : kLookMs));
    }
}

// Ends every process of the world: SIGTERM, SIGKILL for those still there
// after the grace time, reaping the launcher's children.  The table is read
// again for each step, so that a process forked meanwhile is found too and
// a pid that was reused by somebody else is never signalled.
bool EndWorldProcesses(const std::string &world)
{
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> pids = WorldListProcesses(world, getpid());
        if (pids.empty())
            break;
        for (pid_t pid : pids)
            kill(pid, SIGTERM);
        if (WaitUntilGone(pids, kGraceMs))
            continue;
        pids = WorldListProcesses(world, getpid());
        for (pid_t pid : pids) {
            std::printf("world: process %d did not end on SIGTERM; killing it\n", static_cast<int>(pid));
            kill(pid, SIGKILL);
        }
        std::fflush(stdout);
        WaitUntilGone(pids, kGraceMs);
    }
    ReapChildren();
    const std::vector<pid_t> left = WorldListProcesses(world, getpid());
    for (pid_t pid : left)
        Say("process %d of the world could not be ended", static_cast<int>(pid));
    return left.empty();
}

// ---------------------------------------------------------------- world state

std::string ScreenSocketPath(void)
{
    return DeviceSetting("control_socket", DevicePath("/sim/screen.sock").c_str());
}

bool SocketAnswers(const std::string &path)
{
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool bLive = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return bLive;
}

// The serial port the box simulator offers: the port of the world's profile,
// as the shell reads it.
int BoxPort(void)
{
    return CommunicationPortFromProfile((DevicePath("/mnt/GAG/CORTALIX") + "/revuvi.ini").c_str());
}

std::string BoxPortLink(int port)
{
    return DevicePath(("/dev/ttyS" + std::to_string(port)).c_str());
}

// A link that leads to a terminal that exists.
bool PortReady(const std::string &link)
{
    struct stat st;
    return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(link.c_str(), &st) == 0 &&
           S_ISCHR(st.st_mode);
}

// Removes what no process of the world needs once none runs: a screen socket
// that nobody answers, the box's port links and the printer's status file.
void RemoveLeftState(void)
{
    const std::string sock = ScreenSocketPath();
    struct stat st;
    if (lstat(sock.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && !SocketAnswers(sock))
        unlink(sock.c_str());
    for (int port = 0; port <= 99; ++port) {
        const std::string link = BoxPortLink(port);
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(link.c_str());
    }
    const std::string status = PrinterStatusFile();
    if (lstat(status.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(status.c_str());
}

// Removes the world's shared-memory segments (the shell's channels under this
// environment's keys) that nobody is attached to, and checks that they are
// gone.  A segment that is still attached is looked at again for up to
// graceMs (a process that was just killed may still be letting go of it),
// then named.  True when no segment of the world is left.
bool RemoveWorldSegments(int graceMs)
{
    const long deadline = NowMs() + graceMs;
    for (;;) {
        std::vector<std::string> left;
        for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY}) {
            const key_t key = ChannelKey(base);
            const int id = shmget(key, 0, 0);
            if (id < 0)
                continue;
            struct shmid_ds ds;
            if (shmctl(id, IPC_STAT, &ds) != 0) {
                left.push_back("key " + std::to_string(key) + " (" + std::strerror(errno) + ")");
                continue;
            }
            if (ds.shm_nattch == 0 && shmctl(id, IPC_RMID, nullptr) == 0 && shmget(key, 0, 0) < 0)
                continue;
            left.push_back("key " + std::to_string(key) + " (" + std::to_string(ds.shm_nattch) +
                           " process(es) attached, created by pid " + std::to_string(ds.shm_cpid) + ")");
        }
        if (left.empty())
            return true;
        if (NowMs() >= deadline) {
            for (const std::string &segment : left)
                Say("shared-memory segment %s is still there", segment.c_str());
            return false;
        }
        Wait(kLookMs);
    }
}

// Holds the world's lock file for the launcher's lifetime; false (with a
// message) when another launcher holds it.
bool LockWorld(const std::string &world)
{
    const std::string path = world + "/sim/launcher.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Say("cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {0};
        ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        buf[n > 0 ? n : 0] = '\0';
        const long other = std::strtol(buf, nullptr, 10);
        Say("another launcher runs the world %s (pid %ld); end it first", world.c_str(), other);
        close(fd);
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        Say("cannot write %s (the lock holds all the same)", path.c_str());
    return true;  // fd stays open: the lock lasts until the launcher ends
}

// ---------------------------------------------------------------- the run

// Where everything the launcher needs is; a clear message for each piece
// that is missing.
bool CheckPrograms(const std::vector<std::string> &programs, const std::string &makeWorld)
{
    bool ok = true;
    const std::string &build = g_Options.build;
    if (!fs::is_directory(build)) {
        Say("the build tree %s does not exist; build it first: cmake -S %s -B %s -G Ninja && cmake --build %s "
            "(tools/run.sh does this)",
            build.c_str(), WORLD_SOURCE_DIR, build.c_str(), build.c_str());
        return false;
    }
    for (const std::string &p : programs) {
        if (access(p.c_str(), X_OK) != 0) {
            Say("%s is missing (not built); build it first: cmake --build %s (tools/run.sh does this)", p.c_str(),
                build.c_str());
            ok = false;
        }
    }
    if (access(makeWorld.c_str(), R_OK) != 0) {
        Say("%s is missing", makeWorld.c_str());
        ok = false;
    }
    return ok;
}

// Ends everything and clears up; returns the exit status to use.
int Finish(int status)
{
    // Every process of the world is ended and reaped before the segments are
    // looked at: only then is "nobody attached" final.
    const bool bAllEnded = EndWorldProcesses(g_Options.world);
    RemoveLeftState();
    RemoveWorldSegments(kGraceMs);
    if (g_iStopSignal != 0)
        status = 128 + g_iStopSignal;
    if (bAllEnded)
        Say("every process of the world has ended (exit status %d)", status);
    else
        Say("not every process of the world could be ended (exit status %d)", status);
    return status;
}

// Runs sim/make_world.sh; false (with a message) when it fails or a stop
// signal comes.
bool RefreshWorld(const std::string &makeWorld)
{
    Say("refreshing %s with sim/make_world.sh", g_Options.world.c_str());
    if (!Spawn(&g_MakeWorld, "make_world.sh", {"/bin/bash", makeWorld, g_Options.world, g_Options.build},
               "make_world", g_Options.world))
        return false;
    while (!g_MakeWorld.bEnded && g_iStopSignal == 0)
        Wait(-1);
    if (g_iStopSignal != 0)
        return false;
    if (!(WIFEXITED(g_MakeWorld.status) && WEXITSTATUS(g_MakeWorld.status) == 0)) {
        Say("refreshing the world failed: sim/make_world.sh %s ended with %s; its output (%s):%s",
            g_Options.world.c_str(), DescribeStatus(g_MakeWorld.status).c_str(), LogPath("make_world").c_str(),
            LogTail(LogPath("make_world"), 12).c_str());
        return false;
    }
    return true;
}

// Waits until the condition holds; false (the reason said) when the child
// ends first, a stop signal comes or the time runs out.
template <typename Ready>
bool WaitForChild(const Child &child, Ready ready, int timeoutMs, const std::string &what)
{
    const long deadline = NowMs() + timeoutMs;
    for (;;) {
        if (g_iStopSignal != 0)
            return false;
        if (ready())
            return true;
        if (child.bEnded) {
            Say("%s ended (%s) before %s was ready; its log (%s):%s", child.name, DescribeStatus(child.status).c_str(),
                what.c_str(), LogPath(child.name).c_str(), LogTail(LogPath(child.name), 8).c_str());
            return false;
        }
        const long left = deadline - NowMs();
        if (left <= 0) {
            Say("%s was not ready within %d s; see %s", what.c_str(), timeoutMs / 1000, LogPath(child.name).c_str());
            return false;
        }
        Wait(static_cast<int>(left < kLookMs ? left : kLookMs));
    }
}

void PrintHowToDrive(const std::string &socket)
{
    const std::string simctl = g_Options.build + "/tools/simctl --socket " + socket;
    const std::string shot = g_Options.world + "/screenshots/shot.png";
    std::printf("No display: the headless screen runs.  Drive it from another terminal:\n"
                "  %s tap 120 215    # START\n"
                "  %s tap 150 280    # BOX INFO.\n"
                "  %s tap 210 280    # HELP\n"
                "  %s png %s   # a screenshot\n"
                "  %s tap 30 280     # QUIT\n",
                simctl.c_str(), simctl.c_str(), simctl.c_str(), simctl.c_str(), shot.c_str(), simctl.c_str());
    std::fflush(stdout);
}

bool DisplayThere(void)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *v = std::getenv(name);
        if (v != nullptr && v[0] != '\0')
            return true;
    }
    return false;
}

int Run(void)
{
    const std::string &world = g_Options.world;
    const std::string &build = g_Options.build;
    const std::string shell = build + "/shell/cortalix_shell";
    const std::string boxSim = build + "/sim/box_sim";
    const std::string printerSim = build + "/sim/printer_sim";
    const std::string makeWorld = std::string(WORLD_SOURCE_DIR) + "/sim/make_world.sh";
    if (!CheckPrograms({shell, boxSim, printerSim}, makeWorld))
        return 1;

    std::error_code ec;
    g_strLogDir = world + "/sim/log";
    fs::create_directories(g_strLogDir, ec);
    if (ec) {
        Say("cannot create %s: %s", g_strLogDir.c_str(), ec.message().c_str());
        return 1;
    }
    if (!LockWorld(world))
        return 1;

    // Everything below runs in the world.
    setenv("CORTALIX_ROOT", world.c_str(), 1);
    std::string screen = DeviceSetting("screen", "auto");
    for (char &c : screen)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool bHeadless =
        g_Options.bHeadless || screen == "headless" || (screen != "desktop" && !DisplayThere());
    if (bHeadless)
        setenv("CORTALIX_SCREEN", "headless", 1);

    // What a crashed run left behind.
    const std::vector<pid_t> stale = WorldListProcesses(world, getpid());
    if (!stale.empty()) {
        Say("ending %zu process(es) an earlier run left in the world", stale.size());
        EndWorldProcesses(world);
    }
    RemoveLeftState();
    RemoveWorldSegments(0);
    if (g_iStopSignal != 0)
        return Finish(1);

    if (g_Options.bRefresh) {
        if (!RefreshWorld(makeWorld))
            return Finish(1);
    } else if (!fs::is_directory(DevicePath("/mnt/GAG/CORTALIX"))) {
        Say("%s is not a world (no mnt/GAG/CORTALIX); run without --no-refresh to make it", world.c_str());
        return Finish(1);
    }
    fs::create_directories(world + "/screenshots", ec);

    // The simulators, and their devices.
    const int port = BoxPort();
    const std::string portLink = BoxPortLink(port);
    const std::string printerStatus = PrinterStatusFile();
    if (!Spawn(&g_PrinterSim, "printer_sim", {printerSim, "--root", world}, "printer_sim", world) ||
        !Spawn(&g_BoxSim, "box_sim",
               {boxSim, "--root", world, "--port", std::to_string(port), "--image-out", world + "/sim/box_image.bin"},
               "box_sim", world))
        return Finish(1);
    if (!WaitForChild(g_BoxSim, [&] { return PortReady(portLink); }, kDeviceTimeoutMs,
                      "the box's port " + portLink) ||
        !WaitForChild(g_PrinterSim, [&] { return access(printerStatus.c_str(), F_OK) == 0; }, kDeviceTimeoutMs,
                      "the printer (status file " + printerStatus + ")"))
        return Finish(1);

    // The shell.
    std::vector<std::string> shellArgs{shell};
    shellArgs.insert(shellArgs.end(), g_Options.shellArgs.begin(), g_Options.shellArgs.end());
    if (!Spawn(&g_Shell, "shell", shellArgs, "shell", world))
        return Finish(1);
    const std::string socket = ScreenSocketPath();
    if (bHeadless) {
        if (!WaitForChild(g_Shell, [&] { return SocketAnswers(socket); }, kScreenTimeoutMs,
                          "the headless screen (socket " + socket + ")")) {
            if (g_Shell.bEnded)
                return Finish(ExitStatusOf(g_Shell.status));
            return Finish(1);
        }
        Say("shell running (pid %d, screen socket %s)", static_cast<int>(g_Shell.pid), socket.c_str());
    } else {
        Say("shell running (pid %d, desktop window)", static_cast<int>(g_Shell.pid));
    }
    Say("logs: %s/{shell,box_sim,printer_sim}.log", g_strLogDir.c_str());
    if (bHeadless)
        PrintHowToDrive(socket);

    bool bBoxNoted = false, bPrinterNoted = false;
    while (!g_Shell.bEnded && g_iStopSignal == 0) {
        Wait(-1);
        for (auto [child, noted] : {std::pair{&g_BoxSim, &bBoxNoted}, std::pair{&g_PrinterSim, &bPrinterNoted}}) {
            if (child->bEnded && !*noted) {
                *noted = true;
                Say("%s ended (%s) while the shell runs; see %s", child->name, DescribeStatus(child->status).c_str(),
                    LogPath(child->name).c_str());
            }
        }
    }
    if (g_Shell.bEnded) {
        Say("the shell ended (%s)", DescribeStatus(g_Shell.status).c_str());
        return Finish(ExitStatusOf(g_Shell.status));
    }
    return Finish(1);
}

}  // namespace

int main(int argc, char **argv)
{
    const int iParsed = ParseOptions(argc, argv, &g_Options);
    if (iParsed >= 0)
        return iParsed;
    // One spelling of the world for the whole run: it is what the processes
    // of the world carry in CORTALIX_ROOT.
    std::error_code ec;
    const fs::path absolute = fs::absolute(g_Options.world, ec).lexically_normal();
    fs::path world = fs::weakly_canonical(absolute, ec);
    g_Options.world = (ec || world.empty() ? absolute : world.lexically_normal()).string();
    while (g_Options.world.size() > 1 && g_Options.world.back() == '/')
        g_Options.world.pop_back();
    // The device root of the machine itself is never a world: ending "its"
    // processes and clearing "its" devices would hit the machine's own.
    if (g_Options.world.empty() || g_Options.world == "/") {
        return ToolArgumentError("world_launcher", "\"%s\" cannot be a world; choose a folder of its own",
                                 g_Options.world.c_str());
    }
    g_Options.build = fs::absolute(g_Options.build, ec).lexically_normal().string();
    while (g_Options.build.size() > 1 && g_Options.build.back() == '/')
        g_Options.build.pop_back();

    // Signals come through the signalfd only.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, sig);
    if (sigprocmask(SIG_BLOCK, &set, &g_OriginalMask) != 0) {
        std::perror("world_launcher: sigprocmask");
        return 1;
    }
    g_iSignalFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (g_iSignalFd < 0) {
        std::perror("world_launcher: signalfd");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    // Orphans below the launcher come back to it.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        std::perror("world_launcher: cannot become the child subreaper");
    return Run();
}
