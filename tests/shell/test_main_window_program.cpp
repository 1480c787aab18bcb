// The shell program in a simulator world made by sim/make_world.sh, on the
// headless screen and driven with simctl: start-up, its process family, its
// CPU use while idle, and QUIT ending the whole family.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_compare.h"
#include "tests/support/world_driver.h"

#if !defined(SHELL_PROG) || !defined(SIMCTL_PROG) || !defined(MAKE_WORLD_SCRIPT) || !defined(TEST_BUILD_DIR) || \
    !defined(BOX_SIM_PROG)
#error "the shell program, simctl, sim/make_world.sh, the build directory and the box simulator must be named"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;

// CPU time (user + system, clock ticks) and voluntary context switches of a process.
struct Usage {
    long ticks = -1;
    long wakeups = -1;
};

Usage UsageOf(pid_t pid)
{
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream in(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (in >> field)
            fields.push_back(field);
        // After the name: state is field 3 of the line, utime 14, stime 15.
        if (fields.size() > 12)
            u.ticks = std::stol(fields[11]) + std::stol(fields[12]);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            u.wakeups = std::stol(line.substr(line.find(':') + 1));
    return u;
}

key_t ChannelKeyOfTest(key_t base)
{
    return static_cast<key_t>(base + KeyOffset());
}

// The segment's size, -1 when there is none under the key (errno ENOENT).
long SegmentSize(key_t base)
{
    const int id = shmget(ChannelKeyOfTest(base), 0, 0);
    struct shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0)
        return -1;
    return static_cast<long>(ds.shm_segsz);
}

class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateKeys();
        m_socket = m_root.path / "sim/screen.sock";
        const testsupport::ProgramResult world =
            testsupport::RunProgram({"/bin/bash", MAKE_WORLD_SCRIPT, m_root.path.string(), TEST_BUILD_DIR});
        ASSERT_EQ(world.exitCode, 0) << world.out;
        ASSERT_TRUE(fs::exists(m_root.path / "mnt/GAG/CORTALIX/revuvi.ini"));
        ASSERT_TRUE(fs::exists(m_root.path / "mnt/GAG/CORTALIX/res/kovo.bmp"));
    }

    void TearDown() override
    {
        if (m_shell > 0) {
            kill(m_shell, SIGKILL);
            waitpid(m_shell, nullptr, 0);
        }
        RemoveSegments();
    }

    void Start()
    {
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        options.set = {{"CORTALIX_ROOT", m_root.path.string()}, {"CORTALIX_SCREEN", "headless"}};
        options.unset = {"CORTALIX_CONTROL_SOCKET", "CORTALIX_LANGUAGE"};
        m_shell = testsupport::Spawn({SHELL_PROG, "one", "two"}, m_root.path / "shell.out", options);
        ASSERT_GT(m_shell, 0);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(m_socket); }, 10000)) << Output();
        ASSERT_EQ(Simctl("idle"), 0);
    }

    int Simctl(const std::string &command)
    {
        std::vector<std::string> args = {SIMCTL_PROG, "--socket", m_socket.string()};
        std::istringstream words(command);
        for (std::string word; words >> word;)
            args.push_back(word);
        return testsupport::RunProgram(args).exitCode;
    }

    std::string Output() const
    {
        return testsupport::ReadText(m_root.path / "shell.out");
    }

    // Waits for the shell to end; its exit status, or -1 (also when a signal
    // ended it; pStatus, when given, gets the wait status).
    int WaitForExit(int timeoutMs, int *pStatus = nullptr)
    {
        const int status = testsupport::WaitExit(m_shell, timeoutMs);
        if (status == -1)
            return -1;
        m_shell = -1;
        if (pStatus != nullptr)
            *pStatus = status;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir m_root;
    fs::path m_socket;
    pid_t m_shell = -1;
};

TEST_F(ShellProgram, QuitEndsTheWholeProcessFamily)
{
    Start();
    if (HasFatalFailure())
        return;
    // The communication and the print process run beside the show process.
    std::vector<pid_t> family = ChildrenOf(m_shell);
    ASSERT_EQ(family.size(), 2u) << Output();
    for (pid_t pid : family)
        EXPECT_TRUE(IsRunning(pid));
    for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY})
        EXPECT_GE(shmget(static_cast<key_t>(base + KeyOffset()), 0, 0), 0) << "channel " << base;

    ASSERT_EQ(Simctl("tap 30 280"), 0);  // QUIT
    EXPECT_EQ(WaitForExit(5000), 0) << Output();
    for (pid_t pid : family)
        EXPECT_TRUE(WaitFor([&] { return IsGone(pid); }, 2000)) << "pid " << pid << " is left";
    for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY})
        EXPECT_LT(shmget(static_cast<key_t>(base + KeyOffset()), 0, 0), 0) << "channel " << base << " is left";

    const std::string out = Output();
    for (const char *line : {"arg[0]=" SHELL_PROG "\n", "arg[1]=one\n", "arg[2]=two\n", "Use BG charset.\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " missing in:\n" << out;
}

TEST_F(ShellProgram, IdleShellUsesNoCpuBesideTheScrollingTimer)
{
    Start();
    if (HasFatalFailure())
        return;
    std::vector<pid_t> family = ChildrenOf(m_shell);
    family.push_back(m_shell);
    std::vector<Usage> before;
    for (pid_t pid : family)
        before.push_back(UsageOf(pid));
    usleep(2000000);
    for (size_t i = 0; i < family.size(); ++i) {
        const Usage after = UsageOf(family[i]);
        ASSERT_GE(before[i].ticks, 0);
        ASSERT_GE(after.ticks, 0);
        const long ticks = after.ticks - before[i].ticks;
        const long wakeups = after.wakeups - before[i].wakeups;
        const bool shell = family[i] == m_shell;
        // 2 s at 100 ticks a second: at most 5 % of one processor for the
        // shell's timer, nothing for its children.
        EXPECT_LE(ticks, shell ? 10 : 1) << (shell ? "shell" : "child") << " pid " << family[i];
        // The timer fires about 7 times; the idle rounds come with its ticks.
        EXPECT_LE(wakeups, shell ? 30 : 2) << (shell ? "shell" : "child") << " pid " << family[i];
        if (shell) {
            EXPECT_GE(wakeups, 4) << "the scrolling-text timer keeps running";
        }
    }
    ASSERT_EQ(Simctl("tap 30 280"), 0);
    EXPECT_EQ(WaitForExit(5000), 0);
}

// An end signal from outside (the launcher, a terminal) ends the shell and
// its family, and the channels go with them: nothing is left for the next
// run to trip over.
TEST_F(ShellProgram, EndSignalsRemoveBothChannels)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(sig));
        Start();
        if (HasFatalFailure())
            return;
        const std::vector<pid_t> family = ChildrenOf(m_shell);
        ASSERT_EQ(family.size(), 2u) << Output();
        for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY})
            ASSERT_GT(SegmentSize(base), 0) << "channel " << base;

        ASSERT_EQ(kill(m_shell, sig), 0);
        int status = 0;
        WaitForExit(10000, &status);
        ASSERT_EQ(m_shell, -1) << "the shell did not end\n" << Output();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "wait status " << status;
        for (pid_t pid : family)
            EXPECT_TRUE(WaitFor([&] { return !IsRunning(pid); }, 5000)) << "pid " << pid << " is left";
        for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY}) {
            errno = 0;
            EXPECT_LT(shmget(ChannelKeyOfTest(base), 0, 0), 0) << "channel " << base << " is left";
            EXPECT_EQ(errno, ENOENT) << "channel " << base;
        }
        fs::remove(m_socket);
    }
}

// What a crashed run left under the keys (segments of other sizes, nobody
// attached) is replaced: the shell starts, works, and its channels have their
// own sizes.  A segment somebody is attached to is another shell's: the
// shell refuses to start and leaves it alone.
TEST_F(ShellProgram, StaleChannelsAreReplacedButChannelsInUseAreNotTaken)
{
    const int staleShow = shmget(ChannelKeyOfTest(SHOW_CHANNEL_KEY), 100, IPC_CREAT | IPC_EXCL | 0600);
    const int stalePrint = shmget(ChannelKeyOfTest(PRINT_CHANNEL_KEY), 8192, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(staleShow, 0) << strerror(errno);
    ASSERT_GE(stalePrint, 0) << strerror(errno);

    Start();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ChildrenOf(m_shell).size(), 2u) << Output();
    EXPECT_EQ(SegmentSize(SHOW_CHANNEL_KEY), static_cast<long>(SHOW_CHANNEL_SIZE));
    EXPECT_EQ(SegmentSize(PRINT_CHANNEL_KEY), static_cast<long>(PRINT_CHANNEL_SIZE));
    // The main window answers: QUIT ends the shell in order.
    ASSERT_EQ(Simctl("tap 30 280"), 0);
    EXPECT_EQ(WaitForExit(5000), 0) << Output();
    EXPECT_EQ(SegmentSize(SHOW_CHANNEL_KEY), -1);
    EXPECT_EQ(SegmentSize(PRINT_CHANNEL_KEY), -1);

    // A show channel that this test holds attached, as a running shell would.
    const int held = shmget(ChannelKeyOfTest(SHOW_CHANNEL_KEY), SHOW_CHANNEL_SIZE, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(held, 0) << strerror(errno);
    void *mapping = shmat(held, nullptr, 0);
    ASSERT_NE(mapping, reinterpret_cast<void *>(-1));
    static_cast<unsigned char *>(mapping)[0] = 0x5A;
    const pid_t parent = getpid();
    m_shell = fork();
    if (m_shell == 0) {
        DieWithParent(parent);
        setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
        setenv("CORTALIX_SCREEN", "headless", 1);
        unsetenv("CORTALIX_CONTROL_SOCKET");
        int fd = open((m_root.path / "shell.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(SHELL_PROG, SHELL_PROG, static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(m_shell, 0);
    const int code = WaitForExit(10000);
    EXPECT_NE(code, 0) << Output();
    EXPECT_NE(code, -1) << "the shell did not end by itself\n" << Output();
    EXPECT_NE(Output().find("in use"), std::string::npos) << Output();
    EXPECT_EQ(shmget(ChannelKeyOfTest(SHOW_CHANNEL_KEY), 0, 0), held) << "the channel in use was replaced";
    EXPECT_EQ(static_cast<unsigned char *>(mapping)[0], 0x5A);
    EXPECT_EQ(SegmentSize(PRINT_CHANNEL_KEY), -1) << "nothing of the refused start is left";
    shmdt(mapping);
}

// The world holds no serial device until the box simulator is started (the
// profile of the world names ttyS0).  BOX INFO. and START then show the
// version dialog's communication error; CANCEL leads back, and the shell and
// its family keep running.  Once the box is there, START shows its versions.
TEST_F(ShellProgram, WithoutABoxTheErrorScreenIsShownAndTheShellGoesOn)
{
    using namespace worlddriver;
    ASSERT_FALSE(fs::exists(m_root.path / "dev/ttyS0"));
    Start();
    if (HasFatalFailure())
        return;
    WorldScreen screen;
    screen.simctl = SIMCTL_PROG;
    screen.socket = m_socket;
    screen.png = m_root.path / "screen.png";
    screen.timeoutSeconds = 60;
    const auto take = [&] {
        Surface s;
        screen.Take(&s);
        return s;
    };
    // The scrolling line of the main window moves by itself.
    const std::vector<Rect> moving = {{0, 140, 239, 165}};
    const auto settledOtherThan = [&](const std::vector<Surface> &others) {
        return WaitForSettledScreen(
            take,
            [&](const Surface &s) {
                for (const Surface &o : others)
                    if (SameRows(Masked(s, moving), Masked(o, moving), 0, s.h))
                        return false;
                return true;
            },
            20000, moving);
    };
    const Surface mainWindow = WaitForSettledScreen(take, [](const Surface &s) { return s.w > 0; }, 20000, moving);
    ASSERT_GT(mainWindow.w, 0) << Output();
    const auto mainWindowBack = [&] {
        return WaitForSettledScreen(
                   take, [&](const Surface &s) { return SameRows(Masked(s, moving), Masked(mainWindow, moving), 0, s.h); },
                   20000, moving)
                   .w > 0;
    };
    const std::vector<pid_t> family = ChildrenOf(m_shell);
    ASSERT_EQ(family.size(), 2u) << Output();
    const auto familyRuns = [&] {
        if (waitpid(m_shell, nullptr, WNOHANG) != 0)
            return false;
        for (pid_t pid : family)
            if (!IsRunning(pid))
                return false;
        return true;
    };

    // BOX INFO.: the communication error with RETRY and CANCEL.
    ASSERT_TRUE(screen.Tap(150, 280)) << Output();
    const Surface error = settledOtherThan({mainWindow});
    ASSERT_GT(error.w, 0) << "the error screen after BOX INFO.\n" << Output();
    EXPECT_TRUE(ImageNearlyMatchesReference(error, "box_missing_error", 8));
    EXPECT_TRUE(familyRuns()) << Output();
    ASSERT_TRUE(screen.Tap(180, 270));  // CANCEL
    ASSERT_TRUE(mainWindowBack()) << "the main window after CANCEL";

    // START: the same error screen, then the vehicle selection; its BACK
    // returns to the main window.
    ASSERT_TRUE(screen.Tap(120, 215));
    const Surface startError = settledOtherThan({mainWindow});
    ASSERT_GT(startError.w, 0) << Output();
    EXPECT_TRUE(SameRows(startError, error, 0, error.h)) << "START shows the error screen of BOX INFO.";
    ASSERT_TRUE(screen.Tap(180, 270));  // CANCEL
    const Surface selection = settledOtherThan({mainWindow, error});
    ASSERT_GT(selection.w, 0) << "the vehicle selection after the error screen";
    ASSERT_TRUE(screen.Tap(90, 280));  // BACK
    ASSERT_TRUE(mainWindowBack()) << "the main window after BACK";
    EXPECT_TRUE(familyRuns()) << Output();

    // The box is plugged in: START shows its versions, OK leads on to the
    // vehicle selection.
    const fs::path boxLog = m_root.path / "box_sim.out";
    SpawnOptions options;
    options.deathSignal = SIGKILL;
    struct Stopper {
        pid_t pid;
        ~Stopper()
        {
            if (pid > 0) {
                kill(pid, SIGTERM);
                WaitExit(pid, 5000);
            }
        }
    } box{Spawn({BOX_SIM_PROG, "--root", m_root.path.string(), "--port", "0"}, boxLog, options)};
    ASSERT_GT(box.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(m_root.path / "dev/ttyS0"); }, 20000)) << ReadText(boxLog);
    ASSERT_TRUE(screen.Tap(120, 215));
    const Surface versions = settledOtherThan({mainWindow, error});
    EXPECT_GT(versions.w, 0) << "the box's versions after START";
    EXPECT_NE(ReadText(boxLog).find("system request: identity"), std::string::npos) << ReadText(boxLog);
    ASSERT_TRUE(screen.Tap(120, 270));  // OK
    EXPECT_TRUE(WaitForSettledScreen(take, [&](const Surface &s) { return SameRows(s, selection, 0, s.h); }, 20000)
                    .w > 0)
        << "the vehicle selection after OK";
    ASSERT_TRUE(screen.Tap(90, 280));  // BACK
    ASSERT_TRUE(mainWindowBack());
    EXPECT_TRUE(familyRuns()) << Output();

    ASSERT_EQ(Simctl("tap 30 280"), 0);  // QUIT
    EXPECT_EQ(WaitForExit(5000), 0) << Output();
}

}  // namespace
