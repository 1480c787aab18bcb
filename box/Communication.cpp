// Serial link to the interface box.
#include "box/Communication.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "resources/PrivateProFile.h"
#include "resources/ShellProfile.h"

int iErrorCode = 0;
int iErrorTimes = 0;
CommTime timebLastReceivePacket = {0, 0};

static int s_iComPort = 1;
static int s_iFileID = -1;

namespace {

// "Cannot open the serial port", GB2312.
const char kPortOpenFailedGB2312[] = "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xB4\xAE\xBF\xDA";

// Bytes of garbage the start search skips before it gives up: a line that
// babbles without ever starting a packet must not hold the receiver forever.
constexpr long kMaxSkippedBytes = 65536L + 6;

std::string PortPath(void)
{
    char name[32];
    std::snprintf(name, sizeof name, "/dev/ttyS%d", s_iComPort);
    return DevicePath(name);
}

// Opens the port device with raw settings at the given speed and read
// time-out (tenths of a second).  The descriptor, or -1.
int OpenLine(speed_t speed, int iTenths, int iExtraFlags)
{
    const std::string path = PortPath();
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | iExtraFlags);
    if (fd < 0)
        return -1;
    // Blocking from here on.
    int flags = fcntl(fd, F_GETFL);
    struct termios tio;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || tcgetattr(fd, &tio) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL;  // receive, and no modem lines on the box link
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = static_cast<cc_t>(iTenths);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return -1;
    }
    // Only what waits to be read is stale.  The output queue of a port just
    // opened holds nothing of ours on a real line (closing a port drains
    // it), but on a pseudo-terminal it holds what the other end has not read
    // yet, such as the reset text that was just sent: that must not be lost.
    tcflush(fd, TCIFLUSH);
    return fd;
}

// Waits until fd is ready for the events or iTimeoutMs pass; signals do not
// shorten the wait.  1 ready, 0 time-out, -1 hang-up or error.
int WaitFd(int fd, short events, int iTimeoutMs)
{
    const CommTime start = CommNow();
    for (;;) {
        long left = iTimeoutMs - CommElapsedMs(start);
        if (left < 0)
            left = 0;
        struct pollfd pfd = {fd, events, 0};
        int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            return 0;
        if (pfd.revents & events)
            return 1;
        return -1;  // POLLHUP, POLLERR, POLLNVAL without the event
    }
}

// The line is gone (the other end hung up): the descriptor is useless, so it
// is closed and the next byte operation opens the device again.  The caller
// still sees a plain time-out: the rest of the time-out is slept away, so a
// loop of reads never spins.
int LineLost(const CommTime &start, int iTimeoutMs)
{
    ClosePort();
    long left = iTimeoutMs - CommElapsedMs(start);
    while (left > 0) {
        poll(nullptr, 0, static_cast<int>(left));
        left = iTimeoutMs - CommElapsedMs(start);
    }
    return COMM_ERR_BYTE;
}

// Writes the reset text to a descriptor; 0 when all of it was written.
int WriteResetText(int fd, const char *pText)
{
    size_t done = 0;
    for (int attempt = 0; attempt < 3 && done < RESET_TEXT_LENGTH; ++attempt) {
        usleep(200);
        if (WaitFd(fd, POLLOUT, COMM_RESET_READ_TIMEOUT_MS) != 1)
            continue;
        ssize_t w = write(fd, pText + done, RESET_TEXT_LENGTH - done);
        if (w > 0)
            done += static_cast<size_t>(w);
    }
    return done == RESET_TEXT_LENGTH ? 0 : COMM_ERR_BYTE;
}

// Prints a GB2312 text on standard output in the console's character set;
// the bytes as they are when they cannot be converted.
void PrintConsoleGB2312(const char *pText, const char *pTail)
{
    std::string out;
    std::string savedCtype;
    if (const char *cur = std::setlocale(LC_CTYPE, nullptr))
        savedCtype = cur;
    const char *consoleSet = nullptr;
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        consoleSet = nl_langinfo(CODESET);
    if (consoleSet != nullptr && consoleSet[0] != '\0') {
        iconv_t cd = iconv_open(consoleSet, "GB2312");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            std::string in(pText);
            std::string buf(in.size() * 4 + 16, '\0');
            char *inp = in.data();
            size_t inLeft = in.size();
            char *outp = buf.data();
            size_t outLeft = buf.size();
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
                out.assign(buf.data(), buf.size() - outLeft);
            iconv_close(cd);
        }
    }
    if (!savedCtype.empty())
        std::setlocale(LC_CTYPE, savedCtype.c_str());
    if (out.empty())
        out = pText;
    std::printf("%s%s\n", out.c_str(), pTail);
    std::fflush(stdout);
}

}  // namespace

// ---------------------------------------------------------------- time

CommTime CommNow(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    CommTime t;
    t.time = ts.tv_sec;
    t.millitm = static_cast<unsigned short>(ts.tv_nsec / 1000000);
    return t;
}

long CommElapsedMs(const CommTime &since)
{
    const CommTime now = CommNow();
    return static_cast<long>(now.time - since.time) * 1000L +
           (static_cast<long>(now.millitm) - static_cast<long>(since.millitm));
}

// ---------------------------------------------------------------- port choice

int CommunicationPortFromProfile(const char *pProfileName)
{
    char szPort[100];
    std::memset(szPort, 0, sizeof szPort);
    GetPrivateProFileString(SHELL_SECTION_COMMUNICATION, SHELL_KEY_PORT, "ttyS1", szPort, 99, pProfileName);
    szPort[99] = '\0';
    for (char *p = szPort; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (std::strstr(szPort, "TTYS1") != nullptr || std::strstr(szPort, "COM2") != nullptr)
        return 1;
    return 0;
}

int OpenCommunicationPort(const char *pProfileName)
{
    SetCommunicationPort(CommunicationPortFromProfile(pProfileName));
    return 0;
}

int CloseCommunicationPort(void)
{
    ClosePort();
    return 0;
}

void SetCommunicationPort(int iPort)
{
    s_iComPort = iPort;
}

int GetCommunicationPort(void)
{
    return s_iComPort;
}

// ---------------------------------------------------------------- the port

int OpenPort(void)
{
    ClosePort();
    timebLastReceivePacket = CommNow();
    s_iFileID = OpenLine(B19200, COMM_READ_TIMEOUT_MS / 100, 0);
    usleep(80000);
    return s_iFileID < 0 ? COMM_ERR_OPEN : COMM_OK;
}

void ClosePort(void)
{
    if (s_iFileID >= 0)
        close(s_iFileID);
    s_iFileID = -1;
}

void ClearBuffer(int iQueue)
{
    if (s_iFileID < 0)
        return;
    switch (iQueue) {
    case 0:
        tcflush(s_iFileID, TCIFLUSH);
        break;
    case 1:
        tcflush(s_iFileID, TCOFLUSH);
        break;
    case 2:
        tcflush(s_iFileID, TCIOFLUSH);
        break;
    default:
        break;
    }
}

int SendByte(unsigned char ucByte)
{
    if (s_iFileID < 0)
        OpenPort();
    if (s_iFileID < 0)
        return COMM_ERR_BYTE;
    const CommTime start = CommNow();
    for (;;) {
        int ready = WaitFd(s_iFileID, POLLOUT, COMM_READ_TIMEOUT_MS);
        if (ready == 0)
            return COMM_ERR_BYTE;
        if (ready < 0)
            return LineLost(start, COMM_READ_TIMEOUT_MS);
        ssize_t w = write(s_iFileID, &ucByte, 1);
        if (w == 1)
            return COMM_OK;
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN)
            continue;
        return LineLost(start, COMM_READ_TIMEOUT_MS);
    }
}

int ReceiveByte(unsigned char *pByte)
{
    if (s_iFileID < 0)
        OpenPort();
    if (s_iFileID < 0)
        return COMM_ERR_BYTE;
    const CommTime start = CommNow();
    for (;;) {
        long left = COMM_READ_TIMEOUT_MS - CommElapsedMs(start);
        if (left < 0)
            left = 0;
        int ready = WaitFd(s_iFileID, POLLIN, static_cast<int>(left));
        if (ready == 0)
            return COMM_ERR_BYTE;
        if (ready < 0)
            return LineLost(start, COMM_READ_TIMEOUT_MS);
        unsigned char b = 0;
        ssize_t r = read(s_iFileID, &b, 1);
        if (r == 1) {
            if (pByte != nullptr)
                *pByte = b;
            return COMM_OK;
        }
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Readable but nothing read: the end of the line (hang-up), or EIO.
        return LineLost(start, COMM_READ_TIMEOUT_MS);
    }
}

// ---------------------------------------------------------------- data packets

unsigned char XorBytes(const unsigned char *pData, size_t iLength, unsigned char ucStart)
{
    unsigned char x = ucStart;
    for (size_t i = 0; i < iLength; ++i)
        x ^= pData[i];
    return x;
}

std::vector<unsigned char> MakeDataPacket(const unsigned char *pData, int iLength)
{
    std::vector<unsigned char> packet;
    if (iLength < 0 || iLength > COMM_MAX_DATA_LENGTH || (pData == nullptr && iLength > 0))
        return packet;
    const unsigned int L = static_cast<unsigned int>(iLength) + 5;
    packet.reserve(static_cast<size_t>(iLength) + 7);
    packet.push_back(COMM_PACKET_START1);
    packet.push_back(COMM_PACKET_START2);
    packet.push_back(static_cast<unsigned char>(L >> 8));
    packet.push_back(static_cast<unsigned char>(L & 0xFF));
    packet.push_back(static_cast<unsigned char>(~(L >> 8) & 0xFF));
    packet.push_back(static_cast<unsigned char>(~L & 0xFF));
    if (iLength > 0)
        packet.insert(packet.end(), pData, pData + iLength);
    packet.push_back(XorBytes(packet.data() + 2, packet.size() - 2));
    return packet;
}

int SendData(const unsigned char *pData, int iLength)
{
    int result = COMM_OK;
    const std::vector<unsigned char> packet = MakeDataPacket(pData, iLength);
    if (packet.empty()) {
        result = COMM_ERR_TOO_LONG;
    } else {
        for (unsigned char b : packet) {
            result = SendByte(b);
            if (result != COMM_OK)
                break;
        }
        ClearBuffer(0);
    }
    ErrorCode(result);
    return result;
}

// One packet; *pLength gets the data length on success.
static int ReceivePacket(unsigned char *pBuffer, int iSize, int *pLength)
{
    unsigned char b = 0;
    // 1. The start: 0x55 directly followed by 0xAA.
    long skipped = 0;
    for (;;) {
        if (ReceiveByte(&b) != COMM_OK)
            return COMM_ERR_BYTE;
        if (b == COMM_PACKET_START1) {
            if (ReceiveByte(&b) != COMM_OK)
                return COMM_ERR_BYTE;
            if (b == COMM_PACKET_START2)
                break;
        }
        if (++skipped > kMaxSkippedBytes)
            return COMM_ERR_BYTE;
    }
    // 2. The length and its complement.
    unsigned char head[4];
    for (unsigned char &h : head)
        if (ReceiveByte(&h) != COMM_OK)
            return COMM_ERR_BYTE;
    if (head[2] != static_cast<unsigned char>(~head[0]) || head[3] != static_cast<unsigned char>(~head[1]))
        return COMM_ERR_LENGTH;
    const int L = (head[0] << 8) | head[1];
    if (L < 5)
        return COMM_ERR_LENGTH;
    // 3. The data: what fits is stored, the rest read and checked only.
    const int dataLength = L - 5;
    unsigned char sum = XorBytes(head, sizeof head);
    for (int i = 0; i < dataLength; ++i) {
        if (ReceiveByte(&b) != COMM_OK)
            return COMM_ERR_BYTE;
        sum ^= b;
        if (i < iSize)
            pBuffer[i] = b;
    }
    // 4. The checksum.
    if (ReceiveByte(&b) != COMM_OK)
        return COMM_ERR_BYTE;
    if (b != sum)
        return COMM_ERR_CHECKSUM;
    if (dataLength > iSize)
        return COMM_ERR_TOO_LONG;
    *pLength = dataLength;
    return COMM_OK;
}

int ReceiveData(unsigned char *pBuffer, int iSize)
{
    if (pBuffer == nullptr || iSize < 0)
        iSize = 0;
    int length = 0;
    const int result = ReceivePacket(pBuffer, iSize, &length);
    ErrorCode(result);
    if (result != COMM_OK)
        return 0;
    timebLastReceivePacket = CommNow();
    return length;
}

int ReceiveDataByTime(unsigned char *pBuffer, int iSize, int iTimeMs)
{
    const CommTime start = CommNow();
    int length = ReceiveData(pBuffer, iSize);
    while (length == 0 && iErrorCode == COMM_ERR_BYTE && CommElapsedMs(start) < iTimeMs)
        length = ReceiveData(pBuffer, iSize);
    return length;
}

int SendDataToCortalixGetBinaryString(const unsigned char *pData, int iLength, unsigned char *pBuffer, int iSize,
                                      int iTimeMs)
{
    if (SendData(pData, iLength) != COMM_OK)
        return 0;
    return ReceiveDataByTime(pBuffer, iSize, iTimeMs);
}

long GetWaitTime(void)
{
    return CommElapsedMs(timebLastReceivePacket);
}

// ---------------------------------------------------------------- box commands

int ReadyHandshake(int iSeconds)
{
    const CommTime start = CommNow();
    for (;;) {
        if (CommElapsedMs(start) / 1000 > iSeconds)
            return COMM_ERR_NOT_READY;
        unsigned char b = 0;
        SendByte(COMM_READY_REQUEST);
        if (ReceiveByte(&b) != COMM_OK) {
            ClearBuffer(2);
            continue;
        }
        if (b == COMM_READY_ANSWER)
            return COMM_OK;
    }
}

static int ReadSystemInformation(unsigned char *pBuffer)
{
    int result = ReadyHandshake(10);
    if (result != COMM_OK)
        return result;
    static const unsigned char request[4] = {0x00, 0x02, 0x01, 0x03};
    for (unsigned char b : request)
        if (SendByte(b) != COMM_OK)
            return COMM_ERR_BYTE;
    unsigned char a = 0, b = 0;
    if (ReceiveByte(&a) != COMM_OK || ReceiveByte(&b) != COMM_OK)
        return COMM_ERR_BYTE;
    const int n = a * 10 + b;
    if (a != 0 || (n != SYSTEM_INFORMATION_SHORT + 1 && n != SYSTEM_INFORMATION_SIZE + 1))
        return COMM_ERR_OPEN;
    unsigned char reply[SYSTEM_INFORMATION_SIZE + 1];
    for (int i = 0; i < n; ++i)
        if (ReceiveByte(&reply[i]) != COMM_OK)
            return COMM_ERR_BYTE;
    if (reply[0] != 0x01)
        return COMM_ERR_OPEN;
    std::memcpy(pBuffer, reply + 1, static_cast<size_t>(n - 1));
    return n - 1;
}

int GetSystemInformation(unsigned char *pBuffer)
{
    if (pBuffer == nullptr)
        return COMM_ERR_OPEN;
    OpenPort();
    const int result = ReadSystemInformation(pBuffer);
    ErrorCode(result < 0 ? result : COMM_OK);
    ClosePort();
    return result;
}

int ResetBox(int iMode)
{
    const char *text = nullptr;
    if (iMode == 0)
        text = RESET_TEXT_NORMAL;
    else if (iMode == 1)
        text = RESET_TEXT_LOADER;
    else
        return -1;
    ClosePort();
    int fd = OpenLine(B2400, COMM_RESET_READ_TIMEOUT_MS / 100, O_SYNC);
    if (fd < 0) {
        // No box on this port (not plugged in, or no such device).  The
        // caller decides what the user sees; the process goes on.
        const std::string tail = " " + PortPath();
        PrintConsoleGB2312(kPortOpenFailedGB2312, tail.c_str());
        return COMM_ERR_OPEN;
    }
    const int result = WriteResetText(fd, text);
    close(fd);
    usleep(2000);
    return result;
}

// ---------------------------------------------------------------- error registers

void ErrorCode(int iCode)
{
    if (iCode != 0)
        ++iErrorTimes;
    else
        iErrorTimes = 0;
    iErrorCode = iCode;
}

void CleanErrorCode(void)
{
    iErrorCode = 0;
    iErrorTimes = 0;
}

int GetErrorCode(void)
{
    return iErrorCode;
}

int GetErrorTimes(void)
{
    return iErrorTimes;
}
