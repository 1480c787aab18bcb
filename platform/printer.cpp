// The printer's status, on the device and in the simulator world.
//
// On the device "/dev/lp0" is the parallel-port printer driver and its status
// word comes from the LPGETSTATUS ioctl.  In the simulator world "/dev/lp0" is
// a named pipe that the printer simulator (sim/printer_sim) reads; a pipe has
// no status ioctl, so the status is taken from the simulator's status file,
// one word: "ready" or "paper-out".  The simulator writes the file when it
// starts and when its status is switched (printer_sim --status ...), and
// removes it when it ends, so a missing file means that no printer answers.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/device.h"

namespace {

// Linux printer status request (<linux/lp.h>).
constexpr unsigned long kLpGetStatus = 0x060B;

// The status file is one short word; anything longer is not one.
constexpr size_t kMaxStatusText = 64;

// Reads the simulator's status file; -1 when it is missing or not a status.
int simulator_status_word(void)
{
    std::string path = PrinterStatusFile();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    char text[kMaxStatusText + 1];
    size_t got = 0;
    while (got < kMaxStatusText) {
        ssize_t r = read(fd, text + got, kMaxStatusText - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    close(fd);
    text[got] = '\0';
    return PrinterStatusWordFromText(text);
}

}  // namespace

std::string PrinterStatusFile(void)
{
    return DeviceSetting("printer_status", DevicePath("/sim/printer.status").c_str());
}

int PrinterStatusWordFromText(const char *text)
{
    if (text == nullptr)
        return -1;
    std::string t(text);
    size_t b = 0;
    size_t e = t.size();
    while (b < e && std::isspace(static_cast<unsigned char>(t[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1])))
        --e;
    t = t.substr(b, e - b);
    if (t == "ready")
        return PRINTER_STATUS_READY_WORD;
    if (t == "paper-out")
        return PRINTER_STATUS_PAPER_OUT_WORD;
    return -1;
}

int PrinterGetStatus(int fd, int *status)
{
    if (fd < 0 || status == nullptr)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    if (S_ISCHR(st.st_mode)) {
        int word = 0;
        if (ioctl(fd, kLpGetStatus, &word) == 0) {
            *status = word;
            return 0;
        }
        // A character device without the printer request (a terminal, say)
        // stands for the simulator's printer like a pipe does.
        if (errno != ENOTTY && errno != EINVAL && errno != ENOTSUP)
            return -1;
    } else if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        // A plain file keeps what is written to it: always ready.
        if (S_ISREG(st.st_mode)) {
            *status = PRINTER_STATUS_READY_WORD;
            return 0;
        }
        return -1;
    }
    int word = simulator_status_word();
    if (word < 0)
        return -1;
    *status = word;
    return 0;
}

bool PrinterDeviceAttached(const char *hostPath)
{
    if (hostPath == nullptr || hostPath[0] == '\0')
        return false;
    struct stat st;
    if (stat(hostPath, &st) != 0)
        return false;
    if (!S_ISFIFO(st.st_mode))
        return true;
    // Opening a pipe for writing without blocking fails (ENXIO) when nobody
    // has it open for reading.
    int fd = open(hostPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
