/*
 * Runs the box simulator as a child process of a test. The constructor builds the command line,
 * spawns the simulator with its output going to a log, and waits until its port link appears or
 * the process dies. Stop and WaitExit end and reap the child and set m_pid to -1, so later calls
 * return -1. Log and CountInLog read back what the simulator printed.
 */
#include "tests/support/box_sim_starter.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"

namespace testsupport {

BoxSimStarter::BoxSimStarter(const std::string &program, const std::filesystem::path &root,
                             std::vector<std::string> args, int port, bool bPortOption,
                             const std::filesystem::path &logPath, int readyTimeoutMs)
    : m_log(logPath.empty() ? root / ("box_sim." + std::to_string(port) + ".log") : logPath),
      m_link(root / "dev" / ("ttyS" + std::to_string(port)))
{
    // Each insertion goes at the front, so the final order is program, --root, root, --port, port,
    // then the caller's args.
    if (bPortOption)
        args.insert(args.begin(), {"--port", std::to_string(port)});
    args.insert(args.begin(), {program, "--root", root.string()});
    SpawnOptions options;
    // SIGKILL reaches the simulator if the test process dies first.
    options.deathSignal = SIGKILL;
    options.set = {{"CORTALIX_ROOT", root.string()}};
    m_pid = Spawn(args, m_log, options);
    if (m_pid > 0)
        testproc::WaitFor([&] { return Ready() || !testproc::IsRunning(m_pid); }, readyTimeoutMs);
}

BoxSimStarter::~BoxSimStarter()
{
    Stop();
}

bool BoxSimStarter::Ready() const
{
    struct stat st;
    // lstat also counts a link whose target is missing as present.
    return m_pid > 0 && lstat(m_link.c_str(), &st) == 0;
}

int BoxSimStarter::Stop()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    return WaitExit(5000);
}

int BoxSimStarter::WaitExit(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    int status = testsupport::WaitExit(m_pid, timeoutMs);
    // A child still running after the timeout is killed and reaped, so no zombie is left.
    if (status == -1) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BoxSimStarter::Log() const
{
    return ReadText(m_log);
}

int BoxSimStarter::CountInLog(const std::string &text) const
{
    const std::string log = Log();
    int n = 0;
    // Each new search starts after the end of the previous hit, so overlapping occurrences count
    // once: "aa" in "aaa" counts 1.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++n;
    return n;
}

}  // namespace testsupport
