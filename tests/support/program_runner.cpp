/*
 * Starts child processes for tests and waits for them. SpawnTo forks, and the child applies the
 * SpawnOptions in a fixed order before execvp: death signal, environment, signal mask, session,
 * ignored signals, working directory, then standard input, output and error. Spawn exposes this
 * with an output file only. RunProgram adds a temporary output directory, a timeout and result
 * collection, and WaitExit polls waitpid. RunInChild forks to run a function instead of a program
 * and can capture its output through a pipe.
 */
#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/ProcessTestSupport.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// In the child: the output file on descriptor fd; false when it cannot be opened.
bool Redirect(const fs::path &path, int fd)
{
    // The file is truncated so it holds only this run's output.
    const int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (opened < 0)
        return false;
    dup2(opened, fd);
    if (opened != fd)
        close(opened);
    return true;
}

pid_t SpawnTo(const std::vector<std::string> &args, const fs::path &out, const fs::path &err,
              const SpawnOptions &options)
{
    if (args.empty())
        return -1;
    // Everything the child needs is made before the fork.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The file that is run stays args[0] even when argv0 changes the name the program sees.
    const char *path = argv[0];
    if (!options.argv0.empty())
        argv[0] = const_cast<char *>(options.argv0.c_str());
    // Flushing first keeps buffered test output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent returns the child's pid, or -1 when fork failed.
    if (pid != 0)
        return pid;
    if (options.deathSignal != 0)
        prctl(PR_SET_PDEATHSIG, options.deathSignal);
    // The parent may have died before prctl took effect, in which case the death signal would
    // never come, so the child ends.
    if (getppid() != parent)
        _exit(127);
    for (const std::string &name : options.unset)
        unsetenv(name.c_str());
    for (const auto &[name, value] : options.set)
        setenv(name.c_str(), value.c_str(), 1);
    if (options.bUnblockSignals) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    if (options.bNewSession)
        setsid();
    for (int signal : options.ignoredSignals)
        ::signal(signal, SIG_IGN);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0)
        _exit(126);
    if (options.bNullInput) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0)
            _exit(127);
        dup2(in, STDIN_FILENO);
    }
    if (!out.empty()) {
        if (!Redirect(out, STDOUT_FILENO))
            _exit(127);
        if (options.bErrorsToOut)
            dup2(STDOUT_FILENO, STDERR_FILENO);
    }
    // With bErrorsToOut and no out file, standard error stays the test's own.
    if (!options.bErrorsToOut && !err.empty() && !Redirect(err, STDERR_FILENO))
        _exit(127);
    // execvp searches PATH when path has no slash; execution reaches the next line only if exec
    // failed.
    execvp(path, argv.data());
    _exit(127);
}

}  // namespace

pid_t Spawn(const std::vector<std::string> &args, const fs::path &out, const SpawnOptions &options)
{
    return SpawnTo(args, out, fs::path(), options);
}

int WaitExit(pid_t pid, int timeoutMs)
{
    if (pid <= 0)
        return -1;
    int status = -1;
    // Polling with WNOHANG lets the wait give up; on -1 the child is left unreaped.
    const bool ended = testproc::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    return ended ? status : -1;
}

ProgramResult RunProgram(const std::vector<std::string> &args, const SpawnOptions &options, int timeoutMs)
{
    ProgramResult result;
    // The output files live in a temporary directory that is removed when dir goes out of scope,
    // after both files have been read.
    TempDir dir("program-output");
    if (!dir.Ok())
        return result;
    SpawnOptions run = options;
    // Input always comes from /dev/null, so the program cannot wait on the test's terminal, and a
    // death signal is forced when the caller gave none.
    run.bNullInput = true;
    if (run.deathSignal == 0)
        run.deathSignal = SIGKILL;
    const fs::path out = dir.path / "out", err = dir.path / "err";
    const pid_t pid = SpawnTo(args, out, err, run);
    if (pid < 0)
        return result;
    const int status = WaitExit(pid, timeoutMs);
    // A program that timed out is killed and reaped. exitCode stays -1 both then and when the
    // program was ended by a signal.
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.out = ReadText(out);
    if (!run.bErrorsToOut)
        result.err = ReadText(err);
    return result;
}

int RunInChild(const std::function<int()> &fn, std::string *pOutput,
               const std::vector<std::pair<std::string, std::string>> &env)
{
    int fds[2] = {-1, -1};
    // A pipe is made only when output is wanted.
    if (pOutput != nullptr && pipe(fds) != 0)
        return -1;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        if (pOutput != nullptr) {
            close(fds[0]);
            close(fds[1]);
        }
        return -1;
    }
    if (pid == 0) {
        for (const auto &e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        if (pOutput != nullptr) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
        }
        // fn's result becomes the exit status, so only its low 8 bits reach the parent; _exit
        // skips the atexit handlers and static destructors inherited from the parent.
        _exit(fn());
    }
    if (pOutput != nullptr) {
        // The parent closes its write end first; otherwise the read below would never see end of
        // file.
        close(fds[1]);
        char buf[512];
        ssize_t r;
        // Reading continues until end of file, which comes once the child's write end closes;
        // interrupted reads are retried.
        while ((r = read(fds[0], buf, sizeof buf)) > 0 || (r < 0 && errno == EINTR))
            if (r > 0)
                pOutput->append(buf, static_cast<size_t>(r));
        close(fds[0]);
    }
    int status = 0;
    // The wait is retried on EINTR, and the raw status is returned for the caller to decode.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
