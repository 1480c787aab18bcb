// A serial port for tests that reset the interface box without one: a
// pseudo-terminal whose terminal side is linked as "<root>/dev/ttyS<n>".
// What the code under test writes to the port can be read back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class SerialPortStandIn {
public:
    SerialPortStandIn(const std::string &strRoot, int iPort)
        : m_link(std::filesystem::path(strRoot) / "dev" / ("ttyS" + std::to_string(iPort)))
    {
        m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_iMaster < 0 || grantpt(m_iMaster) != 0 || unlockpt(m_iMaster) != 0)
            return;
        const char *pName = ptsname(m_iMaster);
        if (pName == nullptr)
            return;
        std::error_code ec;
        std::filesystem::create_directories(m_link.parent_path(), ec);
        std::filesystem::remove(m_link, ec);
        std::filesystem::create_symlink(pName, m_link, ec);
        m_bReady = !ec;
    }
    ~SerialPortStandIn()
    {
        std::error_code ec;
        if (m_bReady)
            std::filesystem::remove(m_link, ec);
        if (m_iMaster >= 0)
            close(m_iMaster);
    }
    SerialPortStandIn(const SerialPortStandIn &) = delete;
    SerialPortStandIn &operator=(const SerialPortStandIn &) = delete;

    bool Ready() const { return m_bReady; }

    // Everything written to the port so far (waits up to timeoutMs for the
    // first byte).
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

private:
    std::filesystem::path m_link;
    int m_iMaster = -1;
    bool m_bReady = false;
};
