// A serial port without a box: a pseudo-terminal whose terminal side is
// linked as "<root>/dev/ttyS<n>".  The test reads what the code under test
// sends and writes what the box would answer on the other side.  The
// terminal side is held open (in raw mode) by the stand-in itself, so the
// line stays up while the code under test has its side closed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProcessTestSupport.h"

class SerialPortStandIn {
public:
    using Bytes = std::vector<unsigned char>;

    SerialPortStandIn(const std::filesystem::path &root, int iPort = 1)
        : m_link(root / "dev" / ("ttyS" + std::to_string(iPort)))
    {
        m_iMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_iMaster < 0 || grantpt(m_iMaster) != 0 || unlockpt(m_iMaster) != 0)
            return;
        const char *pName = ptsname(m_iMaster);
        if (pName == nullptr)
            return;
        m_iTerminal = open(pName, O_RDWR | O_NOCTTY | O_CLOEXEC);
        struct termios tio;
        if (m_iTerminal < 0 || tcgetattr(m_iTerminal, &tio) != 0)
            return;
        cfmakeraw(&tio);
        tcsetattr(m_iTerminal, TCSANOW, &tio);
        std::error_code ec;
        std::filesystem::create_directories(m_link.parent_path(), ec);
        std::filesystem::remove(m_link, ec);
        std::filesystem::create_symlink(pName, m_link, ec);
        m_bReady = !ec;
    }
    ~SerialPortStandIn() { Close(); }
    SerialPortStandIn(const SerialPortStandIn &) = delete;
    SerialPortStandIn &operator=(const SerialPortStandIn &) = delete;

    // The port is there: the link is made and the line is up.
    bool Ready() const { return m_bReady; }
    // The box's side of the line.
    int Master() const { return m_iMaster; }
    std::string Link() const { return m_link.string(); }

    // Takes the port away: the link is removed and the line closed.
    void Close()
    {
        std::error_code ec;
        if (m_bReady)
            std::filesystem::remove(m_link, ec);
        m_bReady = false;
        if (m_iMaster >= 0)
            close(m_iMaster);
        if (m_iTerminal >= 0)
            close(m_iTerminal);
        m_iMaster = m_iTerminal = -1;
    }

    // Sends bytes as the box.
    void Write(const Bytes &bytes) const
    {
        size_t done = 0;
        while (m_iMaster >= 0 && done < bytes.size()) {
            ssize_t w = write(m_iMaster, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
    }

    // Waits up to timeoutMs until bytes written with Write wait on the code's
    // side of the line (they are not taken).
    bool WaitUntilPending(int timeoutMs = 3000) const
    {
        return testproc::WaitFor(
            [&] {
                pollfd p{m_iTerminal, POLLIN, 0};
                return m_iTerminal >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
            },
            timeoutMs);
    }

    // Reads until n bytes came or nothing arrived for quietMs.
    Bytes Read(size_t n, int quietMs = 500) const
    {
        Bytes out;
        unsigned char buf[4096];
        while (m_iMaster >= 0 && out.size() < n) {
            pollfd p{m_iMaster, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN))
                break;
            ssize_t r = read(m_iMaster, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0)
                break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

    // Everything written to the port so far (waits up to timeoutMs for the
    // first byte, then takes what follows without a pause).
    std::string Written(int timeoutMs = 1000)
    {
        std::string out;
        pollfd p{m_iMaster, POLLIN, 0};
        int wait = timeoutMs;
        while (m_iMaster >= 0 && poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            ssize_t n = read(m_iMaster, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
            wait = 50;
        }
        return out;
    }

    // The line settings the code under test left on its side.
    struct termios Settings() const
    {
        struct termios tio;
        std::memset(&tio, 0, sizeof tio);
        tcgetattr(m_iTerminal, &tio);
        return tio;
    }

private:
    std::filesystem::path m_link;
    int m_iMaster = -1;
    int m_iTerminal = -1;  // keeps the line up while the code's side is closed
    bool m_bReady = false;
};
