// Helpers of the process-family tests: a private key offset and device root
// per test process, waiting for processes and signals, and a child that
// reports the signal it receives.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shell/CommunicationPacketFormat.h"
#include "tests/support/temp_dir.h"

namespace testproc {

// Keys of this test process: base + a private offset, so that tests running
// side by side never share a segment.
inline long KeyOffset()
{
    return 65536L + static_cast<long>(getpid() % 200000) * 4096L;
}

inline void UsePrivateKeys()
{
    setenv(IPC_KEY_OFFSET_ENV, std::to_string(KeyOffset()).c_str(), 1);
}

// Removes the segments under this process's keys (also after a failed test).
inline void RemoveSegments()
{
    for (key_t base : {SHOW_CHANNEL_KEY, PRINT_CHANNEL_KEY}) {
        int id = shmget(static_cast<key_t>(base + KeyOffset()), 0, 0);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
}

using testsupport::TempDir;

inline bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        usleep(5000);
    }
}

// The pid no longer exists: it ended and was reaped (a zombie still exists).
inline bool IsGone(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

inline pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int ppid = -1;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
        return -1;
    return ppid;
}

// The pid exists and is not a zombie.
inline bool IsRunning(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

// Every process of the machine (zombies included), as /proc lists it now.
inline std::vector<pid_t> AllProcesses()
{
    std::vector<pid_t> found;
    DIR *dir = opendir("/proc");
    if (dir == nullptr)
        return found;
    while (struct dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long n = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        found.push_back(static_cast<pid_t>(n));
    }
    closedir(dir);
    return found;
}

// Every process (zombies included) whose parent is pid.
inline std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    for (pid_t candidate : AllProcesses())
        if (ParentOf(candidate) == pid)
            children.push_back(candidate);
    return children;
}

// In a forked test child: end with the test process, so that a crashed test
// never leaves a child waiting for ever.
inline void DieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

// Kills and reaps a forked child when the test ends early.
struct ChildGuard {
    pid_t pid = -1;
    ~ChildGuard()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// What a program run by RunProgram did.
struct ProgramRun {
    int exitCode = -1;  // -1: killed by a signal, not run, or not ended in time
    std::string out;    // its standard output
    std::string err;    // its standard error
};

// Runs args[0] with args (standard input /dev/null) and collects its exit
// status and both outputs; a program still running after timeoutMs is killed.
inline ProgramRun RunProgram(const std::vector<std::string> &args, int timeoutMs = 20000)
{
    ProgramRun run;
    if (args.empty())
        return run;
    TempDir dir;
    const std::filesystem::path out = dir.path / "stdout", err = dir.path / "stderr";
    const pid_t parent = getpid();
    std::fflush(nullptr);
    ChildGuard child;
    child.pid = fork();
    if (child.pid < 0)
        return run;
    if (child.pid == 0) {
        DieWithParent(parent);
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            _exit(127);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (!WaitFor([&] { return waitpid(child.pid, &status, WNOHANG) == child.pid; }, timeoutMs))
        return run;  // the guard kills and reaps it
    child.pid = -1;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    auto read = [](const std::filesystem::path &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.out = read(out);
    run.err = read(err);
    return run;
}

// A child that waits up to timeoutMs for one of the given signals and exits
// with the signal's number (0: none came).  The signals are blocked before
// the fork, so none sent right after it is lost.
struct SignalCatcher {
    pid_t pid = -1;
    explicit SignalCatcher(std::initializer_list<int> signals, int timeoutMs = 3000)
    {
        sigset_t set, old;
        sigemptyset(&set);
        for (int s : signals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
        pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            DieWithParent(parent);
            struct timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
            int got = sigtimedwait(&set, nullptr, &timeout);
            _exit(got > 0 ? got : 0);
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    // The signal the child received (0: none), -1 when it did not end normally.
    int Result()
    {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~SignalCatcher()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace testproc
