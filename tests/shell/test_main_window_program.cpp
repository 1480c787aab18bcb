// The shell program in a simulator world made by sim/make_world.sh, on the
// headless screen and driven with simctl: start-up, its process family, its
// CPU use while idle, and QUIT ending the whole family.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"

#if !defined(SHELL_PROG) || !defined(SIMCTL_PROG) || !defined(MAKE_WORLD_SCRIPT) || !defined(TEST_BUILD_DIR)
#error "the shell program, simctl, sim/make_world.sh and the build directory must be named"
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

    // Waits for the shell to end; its exit status, or -1.
    int WaitForExit(int timeoutMs)
    {
        const int status = testsupport::WaitExit(m_shell, timeoutMs);
        if (status == -1)
            return -1;
        m_shell = -1;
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

}  // namespace
