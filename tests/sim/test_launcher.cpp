// The world launcher as a user runs it: real processes in a temporary world
// on the headless screen.  Whatever ends the world (QUIT on the screen, a
// signal to the launcher, a crash of the shell), no process of the world may
// remain, and the launcher's exit status says what happened; a world that
// cannot start says why and leaves nothing running.
//
// "A process of the world" is found the way a user would look for it: any
// process whose environment holds CORTALIX_ROOT=<world>.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ProcessTestSupport.h"
#include "tests/support/world_driver.h"

#if !defined(WORLD_LAUNCHER_PROG) || !defined(SIMCTL_PROG) || !defined(TEST_BUILD_DIR) || \
    !defined(CORTALIX_SHELL_PROG) || !defined(PRINTER_SIM_PROG)
#error "the launcher, simctl, the shell, the printer simulator and the build tree must be named"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace worlddriver;

constexpr int kQuitX = 30, kQuitY = 280;  // QUIT of the main window's toolbar
constexpr int kStartMs = 90000;           // make_world and a sanitizer build take their time
constexpr int kEndMs = 20000;             // grace times included

bool SegmentExists(key_t base)
{
    return shmget(static_cast<key_t>(base + KeyOffset()), 0, 0) >= 0;
}

// The least world the shell runs in (for --no-refresh): its working
// directory with a profile that puts the box on ttyS0.  The demo vehicles and
// the rest of a refreshed world play no part in these tests.
void MakeBareWorld(const fs::path &world)
{
    const fs::path work = world / "mnt/GAG/CORTALIX";
    fs::create_directories(work / "VEHICLES");
    fs::create_directories(world / "dev");
    fs::create_directories(world / "sim");
    std::ofstream(work / "revuvi.ini") << "[UserSetup]\r\nShowCortalixVersion=1\r\nBodyDownVoice=0\r\n"
                                          "ButtonDownVoice=0\r\n\r\n[Communication]\r\nPort=0\r\n";
}

class Launcher : public ::testing::Test {
protected:
    TempDir m_scratch;
    fs::path m_world;
    pid_t m_launcher = -1;
    fs::path m_out;
    std::vector<pid_t> m_strays;
    WorldScreen m_screen;

    void SetUp() override
    {
        UsePrivateKeys();
        m_world = m_scratch.path / "world";
        m_out = m_scratch.path / "launcher.out";
        m_screen.simctl = SIMCTL_PROG;
        m_screen.socket = m_world / "sim/screen.sock";
    }

    void MakeBareWorld() { ::MakeBareWorld(m_world); }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "---- launcher output\n" << ReadText(m_out) << "---- shell log\n"
                      << ReadText(m_world / "sim/log/shell.log");
        if (m_launcher > 0) {
            kill(m_launcher, SIGKILL);
            waitpid(m_launcher, nullptr, 0);
        }
        for (pid_t pid : WorldProcesses(m_world))
            kill(pid, SIGKILL);
        for (pid_t pid : m_strays) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        RemoveSegments();
    }

    // Starts the launcher on the world with these extra arguments; its output
    // goes to m_out (or to `out`).
    pid_t StartLauncher(const std::vector<std::string> &extra, const fs::path &out = {})
    {
        std::vector<std::string> args{WORLD_LAUNCHER_PROG, "--world", m_world.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        SpawnOptions options;
        // A test that dies ends its world as Ctrl-C would.
        options.deathSignal = SIGTERM;
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "CORTALIX_CONTROL_SOCKET", "CORTALIX_SCREEN"};
        return Spawn(args, out.empty() ? m_out : out, options);
    }

    // A process of the world that the launcher did not start (in a session
    // of its own) and that ignores SIGTERM.
    pid_t StartStray()
    {
        SpawnOptions options;
        options.deathSignal = SIGKILL;
        options.bNewSession = true;
        options.set = {{"CORTALIX_ROOT", m_world.string()}};
        options.ignoredSignals = {SIGTERM};
        const pid_t pid = Spawn({"/bin/sleep", "600"}, "/dev/null", options);
        EXPECT_GT(pid, 0) << "fork";
        if (pid > 0)
            m_strays.push_back(pid);
        EXPECT_TRUE(WaitFor([&] { return HasRootInEnvironment(pid, m_world.string()); }, 5000));
        return pid;
    }

    int WaitLauncherExit(int timeoutMs = kEndMs)
    {
        int status = WaitExit(m_launcher, timeoutMs);
        if (status != -1)
            m_launcher = -1;
        return status;
    }

    // Waits for "world: shell running" and returns the shell's pid from it;
    // -1 when the launcher ends first or the line does not come in time.
    pid_t WaitShellRunning()
    {
        pid_t shell = -1;
        WaitFor(
            [&] {
                int status = 0;
                if (waitpid(m_launcher, &status, WNOHANG) == m_launcher) {
                    ADD_FAILURE() << "the launcher ended before the shell ran, wait status " << status;
                    m_launcher = -1;
                    return true;
                }
                const std::string text = ReadText(m_out);
                const std::string mark = "world: shell running (pid ";
                size_t at = text.find(mark);
                if (at == std::string::npos || text.find('\n', at) == std::string::npos)
                    return false;
                shell = static_cast<pid_t>(std::stol(text.substr(at + mark.size())));
                return true;
            },
            kStartMs);
        return shell;
    }

    int Simctl(const std::string &command) { return m_screen.Simctl(command); }
};

// ---------------------------------------------------------------- ending the world

struct EndCase {
    const char *name;
    enum { QUIT, SIGNAL_LAUNCHER, SIGNAL_SHELL } how;
    int signal;          // sent to the launcher or to the shell
    int expectedStatus;  // the launcher's exit status
    bool bRefresh;       // the world made by sim/make_world.sh, else a bare one
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class LauncherEnd : public Launcher, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LauncherEnd, EndsEveryProcessOfTheWorldWithTheRightStatus)
{
    const EndCase &c = GetParam();
    if (c.bRefresh) {
        m_launcher = StartLauncher({"--headless"});
    } else {
        MakeBareWorld();
        m_launcher = StartLauncher({"--headless", "--no-refresh"});
    }
    const pid_t shell = WaitShellRunning();
    ASSERT_GT(shell, 0);

    // The shell, its communication and print processes and both simulators.
    const std::vector<pid_t> running = WorldProcesses(m_world);
    EXPECT_GE(running.size(), 5u);
    EXPECT_NE(std::find(running.begin(), running.end(), shell), running.end());
    EXPECT_EQ(ChildrenOf(shell).size(), 2u) << "the communication and print processes";
    EXPECT_TRUE(fs::is_symlink(m_world / "dev/ttyS0")) << "the box's port";
    EXPECT_TRUE(SegmentExists(SHOW_CHANNEL_KEY));

    switch (c.how) {
    case EndCase::QUIT:
        ASSERT_EQ(Simctl("tap " + std::to_string(kQuitX) + " " + std::to_string(kQuitY)), 0);
        break;
    case EndCase::SIGNAL_LAUNCHER:
        ASSERT_EQ(kill(m_launcher, c.signal), 0);
        break;
    case EndCase::SIGNAL_SHELL:
        ASSERT_EQ(kill(shell, c.signal), 0);
        break;
    }
    const int status = WaitLauncherExit();
    ASSERT_NE(status, -1) << "the launcher did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.expectedStatus);

    EXPECT_EQ(WorldProcesses(m_world), std::vector<pid_t>());
    for (pid_t pid : running)
        EXPECT_FALSE(IsRunning(pid)) << "pid " << pid;
    // Nothing a later run would trip over.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_world / "sim/screen.sock")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_world / "dev/ttyS0")));
    EXPECT_FALSE(fs::exists(m_world / "sim/printer.status"));
    EXPECT_FALSE(SegmentExists(SHOW_CHANNEL_KEY));
    EXPECT_FALSE(SegmentExists(PRINT_CHANNEL_KEY));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LauncherEnd,
    ::testing::Values(EndCase{"QuitOnTheScreen", EndCase::QUIT, 0, 0, false},
                      EndCase{"QuitInARefreshedWorld", EndCase::QUIT, 0, 0, true},
                      EndCase{"SigintToLauncher", EndCase::SIGNAL_LAUNCHER, SIGINT, 130, false},
                      EndCase{"SigtermToLauncher", EndCase::SIGNAL_LAUNCHER, SIGTERM, 143, false},
                      EndCase{"SighupToLauncher", EndCase::SIGNAL_LAUNCHER, SIGHUP, 129, false},
                      EndCase{"ShellKilled", EndCase::SIGNAL_SHELL, SIGKILL, 128 + SIGKILL, false},
                      EndCase{"ShellAborted", EndCase::SIGNAL_SHELL, SIGABRT, 128 + SIGABRT, false}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// The shell's communication and print processes lose their parent when the
// shell is killed: they must come back to the launcher (not to init), which
// reaps them with the rest.
TEST_F(Launcher, OrphansOfAKilledShellComeBackToTheLauncher)
{
    MakeBareWorld();
    m_launcher = StartLauncher({"--headless", "--no-refresh"});
    const pid_t shell = WaitShellRunning();
    ASSERT_GT(shell, 0);
    const std::vector<pid_t> family = ChildrenOf(shell);
    ASSERT_EQ(family.size(), 2u);
    // Stop the launcher for a moment so that the orphans can be seen.
    ASSERT_EQ(kill(m_launcher, SIGSTOP), 0);
    ASSERT_EQ(kill(shell, SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] { return ParentOf(family[0]) == m_launcher && ParentOf(family[1]) == m_launcher; },
                        5000));
    ASSERT_EQ(kill(m_launcher, SIGCONT), 0);
    const int status = WaitLauncherExit();
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 137);
    for (pid_t pid : family)
        EXPECT_TRUE(IsGone(pid)) << "pid " << pid << " not ended and reaped";
}

// A process of the world the launcher did not start, which ignores SIGTERM,
// is killed all the same when the world ends.
TEST_F(Launcher, EndsOtherProcessesOfTheWorldEvenWhenTheyIgnoreTerm)
{
    MakeBareWorld();
    m_launcher = StartLauncher({"--headless", "--no-refresh"});
    ASSERT_GT(WaitShellRunning(), 0);
    const pid_t stray = StartStray();
    ASSERT_EQ(kill(m_launcher, SIGINT), 0);
    const int status = WaitLauncherExit();
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    int strayStatus = 0;
    ASSERT_EQ(waitpid(stray, &strayStatus, WNOHANG), stray) << "the stray process still runs";
    EXPECT_TRUE(WIFSIGNALED(strayStatus) && WTERMSIG(strayStatus) == SIGKILL);
    EXPECT_EQ(WorldProcesses(m_world), std::vector<pid_t>());
}

// Started with this variable set ("SEGMENT-ID READY-FD"), the test program
// is a holder: it attaches the segment, ignores SIGTERM, starts a thread that
// sleeps for ever, says so on READY-FD and ends its main thread alone (the
// plain system call: nothing unwinds), before any test would run.
constexpr const char *kHoldSegmentVariable = "LAUNCHER_TEST_HOLD_SEGMENT";

int HoldSegmentIfAsked()
{
    const char *value = getenv(kHoldSegmentVariable);
    if (value == nullptr)
        return 0;
    int id = -1, ready = -1;
    if (sscanf(value, "%d %d", &id, &ready) != 2)
        _exit(127);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGTERM, SIG_IGN);
    if (shmat(id, nullptr, 0) == reinterpret_cast<void *>(-1))
        _exit(126);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, [](void *) -> void * { for (;;) pause(); }, nullptr) != 0)
        _exit(125);
    if (write(ready, "r", 1) != 1)
        _exit(124);
    syscall(SYS_exit, 0);
    return 0;
}

const int s_iHolder = HoldSegmentIfAsked();

// A process of the world whose main thread has ended while another thread
// runs on (ignoring SIGTERM) and holds the shell's show channel attached:
// the table shows only a zombie for it, yet it lives and keeps the segment.
// Ctrl-C must end it as well, and no segment of the world may be left.
TEST_F(Launcher, SigintLeavesNoSegmentOfItsWorld)
{
    MakeBareWorld();
    m_launcher = StartLauncher({"--headless", "--no-refresh"});
    ASSERT_GT(WaitShellRunning(), 0);
    const int show = shmget(static_cast<key_t>(SHOW_CHANNEL_KEY + KeyOffset()), 0, 0);
    ASSERT_GE(show, 0);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // Started afresh, so that the world's root stands in its environment
        // as the process table shows it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setsid();
        close(ready[0]);
        setenv("CORTALIX_ROOT", m_world.c_str(), 1);
        setenv(kHoldSegmentVariable, (std::to_string(show) + " " + std::to_string(ready[1])).c_str(), 1);
        execl("/proc/self/exe", "holder", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(holder, 0);
    m_strays.push_back(holder);
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the holder did not start";
    close(ready[0]);
    EXPECT_TRUE(WaitFor([&] { return !IsRunning(holder); }, 5000)) << "its main thread ends";

    ASSERT_EQ(kill(m_launcher, SIGINT), 0);
    const int status = WaitLauncherExit();
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    int holderStatus = 0;
    EXPECT_TRUE(WaitFor([&] { return waitpid(holder, &holderStatus, WNOHANG) == holder; }, 2000))
        << "the holder still runs";
    EXPECT_TRUE(WIFSIGNALED(holderStatus) && WTERMSIG(holderStatus) == SIGKILL) << holderStatus;
    for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY}) {
        errno = 0;
        EXPECT_LT(shmget(static_cast<key_t>(base + KeyOffset()), 0, 0), 0) << "key " << base << " is left";
        EXPECT_EQ(errno, ENOENT) << "key " << base;
    }
}

// ---------------------------------------------------------------- starting

// What a crashed run left (a process of the world, a dead screen socket, a
// dangling port link, a stale printer status) does not stop the next run.
TEST_F(Launcher, StartsOverWhatACrashedRunLeft)
{
    MakeBareWorld();
    const pid_t stray = StartStray();
    fs::create_symlink("/dev/pts/no-such-terminal", m_world / "dev/ttyS0");
    std::ofstream(m_world / "sim/printer.status") << "ready\n";
    {
        // A socket file whose listener is gone.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (m_world / "sim/screen.sock").string();
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        close(fd);
    }

    m_launcher = StartLauncher({"--headless", "--no-refresh"});
    ASSERT_GT(WaitShellRunning(), 0);
    int strayStatus = 0;
    EXPECT_EQ(waitpid(stray, &strayStatus, WNOHANG), stray) << "the left process still runs";
    EXPECT_NE(ReadText(m_out).find("an earlier run left"), std::string::npos);
    // The port is the new box simulator's, and the screen answers.
    struct stat st;
    EXPECT_TRUE(stat((m_world / "dev/ttyS0").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    EXPECT_EQ(Simctl("idle"), 0);
    ASSERT_EQ(Simctl("tap " + std::to_string(kQuitX) + " " + std::to_string(kQuitY)), 0);
    const int status = WaitLauncherExit();
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A second launcher on a running world is turned away and touches nothing.
TEST_F(Launcher, RefusesASecondLauncherOnARunningWorld)
{
    MakeBareWorld();
    m_launcher = StartLauncher({"--headless", "--no-refresh"});
    const pid_t shell = WaitShellRunning();
    ASSERT_GT(shell, 0);
    const size_t before = WorldProcesses(m_world).size();

    const fs::path secondOut = m_scratch.path / "second.out";
    const pid_t second = StartLauncher({"--headless", "--no-refresh"}, secondOut);
    const int secondStatus = WaitExit(second, kEndMs);
    ASSERT_TRUE(secondStatus != -1 && WIFEXITED(secondStatus));
    EXPECT_EQ(WEXITSTATUS(secondStatus), 1);
    EXPECT_NE(ReadText(secondOut).find("another launcher runs the world"), std::string::npos) << ReadText(secondOut);
    EXPECT_TRUE(IsRunning(shell));
    EXPECT_EQ(WorldProcesses(m_world).size(), before);
    EXPECT_EQ(Simctl("idle"), 0);

    ASSERT_EQ(Simctl("tap " + std::to_string(kQuitX) + " " + std::to_string(kQuitY)), 0);
    const int status = WaitLauncherExit();
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct FailCase {
    const char *name;
    void (*prepare)(const fs::path &world, const fs::path &scratch, std::vector<std::string> *args);
    const char *message;  // a part of the launcher's message
    int status = 1;       // the launcher's exit status
};

void PrintTo(const FailCase &c, std::ostream *os)
{
    *os << c.name;
}

class LauncherFail : public Launcher, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LauncherFail, SaysWhyAndLeavesNothingRunning)
{
    const FailCase &c = GetParam();
    std::vector<std::string> args{"--headless"};
    c.prepare(m_world, m_scratch.path, &args);
    m_launcher = StartLauncher(args);
    const int status = WaitLauncherExit(kStartMs);
    ASSERT_NE(status, -1) << "the launcher did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string out = ReadText(m_out);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("shell running"), std::string::npos);
    EXPECT_EQ(WorldProcesses(m_world), std::vector<pid_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherFail,
    ::testing::Values(
        // A build tree without the programs.
        FailCase{"ProgramsNotBuilt",
                 [](const fs::path &, const fs::path &scratch, std::vector<std::string> *args) {
                     fs::create_directories(scratch / "build/shell");
                     args->insert(args->end(), {"--build", (scratch / "build").string()});
                 },
                 "shell/cortalix_shell is missing (not built); build it first: cmake --build"},
        FailCase{"NoBuildTree",
                 [](const fs::path &, const fs::path &scratch, std::vector<std::string> *args) {
                     args->insert(args->end(), {"--build", (scratch / "no-build").string()});
                 },
                 "does not exist; build it first"},
        // The world script cannot make the shell's folders.
        FailCase{"WorldScriptFails",
                 [](const fs::path &world, const fs::path &, std::vector<std::string> *) {
                     fs::create_directories(world);
                     std::ofstream(world / "mnt") << "not a folder\n";
                 },
                 "refreshing the world failed: sim/make_world.sh"},
        // The box simulator will not replace a file that is not its link.
        FailCase{"BoxPortNeverAppears",
                 [](const fs::path &world, const fs::path &, std::vector<std::string> *args) {
                     MakeBareWorld(world);
                     std::ofstream(world / "dev/ttyS0") << "a file\n";
                     args->push_back("--no-refresh");
                 },
                 "box_sim ended (exit status 1) before the box's port"},
        // A box simulator that never offers its port (a build tree whose
        // box_sim only sleeps).
        FailCase{"BoxPortTimesOut",
                 [](const fs::path &world, const fs::path &scratch, std::vector<std::string> *args) {
                     MakeBareWorld(world);
                     const fs::path build = scratch / "build";
                     fs::create_directories(build / "shell");
                     fs::create_directories(build / "sim");
                     fs::create_symlink(CORTALIX_SHELL_PROG, build / "shell/cortalix_shell");
                     fs::create_symlink(PRINTER_SIM_PROG, build / "sim/printer_sim");
                     std::ofstream(build / "sim/box_sim") << "#!/bin/sh\nexec sleep 600\n";
                     fs::permissions(build / "sim/box_sim", fs::perms::owner_all);
                     args->insert(args->end(), {"--build", build.string(), "--no-refresh"});
                 },
                 "dev/ttyS0 was not ready within 10 s"},
        FailCase{"NoWorldWithoutRefresh",
                 [](const fs::path &, const fs::path &, std::vector<std::string> *args) {
                     args->push_back("--no-refresh");
                 },
                 "is not a world"},
        // The machine's own root would have its processes and devices taken
        // for the world's.
        FailCase{"MachineRootAsWorld",
                 [](const fs::path &, const fs::path &, std::vector<std::string> *args) {
                     args->insert(args->end(), {"--world", "/"});
                 },
                 "cannot be a world", 2}),
    [](const ::testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

}  // namespace
