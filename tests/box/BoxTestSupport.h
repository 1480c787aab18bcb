// Helpers of the serial-link tests: a device root of the test's own, a
// pseudo-terminal on which the test plays the box byte by byte, the box
// simulator as a child process, and a way to run code in a child process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "box/Communication.h"

namespace boxtest {

using Bytes = std::vector<unsigned char>;

inline long MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A device root of its own (CORTALIX_ROOT), removed with the object.  The
// link starts closed on port 1 with clear error registers.
struct WorldRoot {
    std::filesystem::path path;
    WorldRoot()
    {
        ClosePort();
        SetCommunicationPort(1);
        CleanErrorCode();
        char pattern[] = "/tmp/boxtest-XXXXXX";
        char *made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
        setenv("CORTALIX_ROOT", path.c_str(), 1);
        std::filesystem::create_directories(path / "dev");
    }
    ~WorldRoot()
    {
        ClosePort();
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string Device(int port = 1) const { return (path / "dev" / ("ttyS" + std::to_string(port))).string(); }
};

// A pseudo-terminal linked as the port device: the test reads what the shell
// sends and writes what the box would answer on the master side.
struct FakeLine {
    int master = -1;
    int slaveHold = -1;  // keeps the line up while the shell's side is closed
    std::string link;

    FakeLine(const WorldRoot &root, int port = 1)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        const std::string name = ptsname(master);
        slaveHold = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        struct termios tio;
        if (slaveHold >= 0 && tcgetattr(slaveHold, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(slaveHold, TCSANOW, &tio);
        }
        link = root.Device(port);
        unlink(link.c_str());
        if (symlink(name.c_str(), link.c_str()) != 0)
            link.clear();
    }
    ~FakeLine() { Close(); }
    void Close()
    {
        if (!link.empty())
            unlink(link.c_str());
        link.clear();
        if (master >= 0)
            close(master);
        if (slaveHold >= 0)
            close(slaveHold);
        master = slaveHold = -1;
    }
    bool Ok() const { return master >= 0 && slaveHold >= 0 && !link.empty(); }

    void Write(const Bytes &bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = write(master, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
    }
    // Reads until n bytes came or nothing arrived for quietMs.
    Bytes Read(size_t n, int quietMs = 500) const
    {
        Bytes out;
        unsigned char buf[4096];
        while (out.size() < n) {
            struct pollfd pfd = {master, POLLIN, 0};
            if (poll(&pfd, 1, quietMs) <= 0 || !(pfd.revents & POLLIN))
                break;
            ssize_t r = read(master, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0)
                break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    // The line settings the shell left on its side.
    struct termios Settings() const
    {
        struct termios tio;
        std::memset(&tio, 0, sizeof tio);
        tcgetattr(slaveHold, &tio);
        return tio;
    }
};

// Runs fn in a child process; returns the raw wait status (-1 when the fork
// failed).  The child ends with fn's value.
inline int RunInChild(const std::function<int()> &fn, std::string *pOutput = nullptr,
                      const std::vector<std::pair<std::string, std::string>> &env = {})
{
    int fds[2] = {-1, -1};
    if (pOutput != nullptr && pipe(fds) != 0)
        return -1;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        for (const auto &e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        if (pOutput != nullptr) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        }
        _exit(fn());
    }
    if (pOutput != nullptr) {
        close(fds[1]);
        char buf[512];
        ssize_t r;
        while ((r = read(fds[0], buf, sizeof buf)) > 0)
            pOutput->append(buf, static_cast<size_t>(r));
        close(fds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

#ifdef BOX_SIM_PROG
// The box simulator as a child process of the test, with its own root.
struct SimBox {
    pid_t pid = -1;
    std::string logPath;
    std::string link;

    // With bPortOption false the simulator picks the port itself; port is
    // then the one it is expected to choose.
    SimBox(const WorldRoot &root, std::vector<std::string> args, int port = 1, bool bPortOption = true)
    {
        logPath = (root.path / ("box_sim." + std::to_string(port) + ".log")).string();
        link = root.Device(port);
        if (bPortOption)
            args.insert(args.begin(), {"--port", std::to_string(port)});
        args.insert(args.begin(), {BOX_SIM_PROG, "--root", root.path.string()});
        pid = fork();
        if (pid == 0) {
            int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                close(fd);
            }
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Ready once the port device is there.
        const auto start = std::chrono::steady_clock::now();
        struct stat st;
        while (lstat(link.c_str(), &st) != 0 && MsSince(start) < 5000)
            usleep(5000);
    }
    ~SimBox() { Stop(); }
    bool Ready() const
    {
        struct stat st;
        return pid > 0 && lstat(link.c_str(), &st) == 0;
    }
    // SIGTERM and the exit status (-1 when already stopped or killed).
    int Stop()
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        return WaitExit(5000);
    }
    // Waits for the simulator to end by itself; its exit status, or -1 when
    // it was killed or is still running after timeoutMs (it is then killed).
    int WaitExit(int timeoutMs)
    {
        if (pid <= 0)
            return -1;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (MsSince(start) > timeoutMs) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            usleep(5000);
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const
    {
        std::ifstream in(logPath);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Number of log lines holding text.
    int CountInLog(const std::string &text) const
    {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++n;
        return n;
    }
};
#endif

}  // namespace boxtest
