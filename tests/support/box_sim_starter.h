// The box simulator as a child process of a test, on a device root of the
// test's own: started on "<root>/dev/ttyS<port>", ready once that port is
// there, stopped (and reaped) with the object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class BoxSimStarter {
public:
    // Starts `program` (the box simulator) with "--root ROOT [--port PORT]"
    // and args (CORTALIX_ROOT set to the root as well); its standard output
    // and error go to logPath (empty:
    // "<root>/box_sim.<port>.log").  With bPortOption false the simulator
    // picks the port itself; port is then the one it is expected to choose.
    // Waits up to readyTimeoutMs for the port to appear.
    BoxSimStarter(const std::string &program, const std::filesystem::path &root, std::vector<std::string> args,
                  int port = 1, bool bPortOption = true, const std::filesystem::path &logPath = {},
                  int readyTimeoutMs = 20000);
    ~BoxSimStarter();
    BoxSimStarter(const BoxSimStarter &) = delete;
    BoxSimStarter &operator=(const BoxSimStarter &) = delete;

    // Running and its port is there.
    bool Ready() const;
    pid_t Pid() const { return m_pid; }
    // The port's link "<root>/dev/ttyS<port>".
    std::string Link() const { return m_link.string(); }
    // SIGTERM and the exit status (-1 when already stopped or killed).
    int Stop();
    // Waits for the simulator to end by itself: its exit status, or -1 when
    // it was killed or is still running after timeoutMs (it is then killed).
    int WaitExit(int timeoutMs);
    // What the simulator printed so far.
    std::string Log() const;
    // How often text stands in the log.
    int CountInLog(const std::string &text) const;

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
    std::filesystem::path m_link;
};

}  // namespace testsupport
