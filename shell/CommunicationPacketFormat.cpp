// Packet frames, channel keys and the signal wait shared by every process.
// The frame writers are called from signal handlers too: they only copy bytes.
#include "shell/CommunicationPacketFormat.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds box information; StartInformationWrite and StartInformationRead copy BOX_INFORMATION_SIZE
// bytes of it to and from the start channel.
char g_BoxInformation[BOX_INFORMATION_SIZE];

// Adds a decimal offset taken from the environment to a base key; for example, "12" gives base +
// 12. An unset or empty value gives the base silently. A non-digit, or a value above
// IPC_KEY_OFFSET_MAX, gives the base after a message.
key_t ChannelKey(key_t base)
{
    const char *value = getenv(IPC_KEY_OFFSET_ENV);
    if (value == nullptr || *value == '\0')
        return base;
    bool ok = true;
    long offset = 0;
    for (const char *p = value; *p != '\0'; ++p) {
        // The check comes before the multiply, so however long the digit string is, offset grows
        // to at most 10·max + 9 before the loop stops.
        if (*p < '0' || *p > '9' || offset > IPC_KEY_OFFSET_MAX) {
            ok = false;
            break;
        }
        offset = offset * 10 + (*p - '0');
    }
    // This check catches the final digit pushing the value over the limit.
    if (!ok || offset > IPC_KEY_OFFSET_MAX) {
        printf("%s=\"%s\" is not a key offset from 0 to %ld; using 0\n", IPC_KEY_OFFSET_ENV, value,
               IPC_KEY_OFFSET_MAX);
        return base;
    }
    return static_cast<key_t>(base + offset);
}

// ---------------------------------------------------------------- numbers
unsigned GetBigEndian16(const unsigned char *p)
{
    // High byte first: the bytes 0x01 0x02 give 258.
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

void PutBigEndian16(unsigned char *p, unsigned value)
{
    p[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(value & 0xFF);
}

uint32_t GetBigEndian32(const unsigned char *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void PutBigEndian32(unsigned char *p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// The value is copied with memcpy in host byte order, so p need not be aligned; the start channel
// uses these.
int32_t GetNative32(const unsigned char *p)
{
    int32_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

void PutNative32(unsigned char *p, int32_t value)
{
    memcpy(p, &value, sizeof value);
}

// ---------------------------------------------------------------- packet frame
int PacketBegin(unsigned char *area, size_t areaSize, unsigned char ucPacketID, unsigned char ucCode)
{
    if (area == nullptr || areaSize < PACKET_HEADER_SIZE)
        return -1;
    // The length is the header size alone, which makes an empty frame that PacketAppend can
    // extend.
    PutBigEndian16(area + PACKET_LENGTH, PACKET_HEADER_SIZE);
    area[PACKET_ID] = ucPacketID;
    area[PACKET_CODE] = ucCode;
    return 0;
}

int PacketLength(const unsigned char *area, size_t areaSize)
{
    if (area == nullptr || areaSize < PACKET_HEADER_SIZE)
        return -1;
    unsigned length = GetBigEndian16(area + PACKET_LENGTH);
    // A length below the header or beyond the area is rejected; every reader here relies on this
    // to keep its offsets inside the area.
    if (length < PACKET_HEADER_SIZE || length > areaSize)
        return -1;
    return static_cast<int>(length);
}

int PacketAppend(unsigned char *area, size_t areaSize, const void *data, size_t len)
{
    int length = PacketLength(area, areaSize);
    if (length < 0)
        return -1;
    // Appending nothing returns the current length and allows a null data pointer.
    if (len == 0)
        return length;
    if (data == nullptr)
        return -1;
    size_t end = static_cast<size_t>(length) + len;
    // The length field is 16 bits, hence the 0xFFFF cap. Both length and len are at most areaSize,
    // so their sum cannot wrap.
    if (len > areaSize || end > areaSize || end > 0xFFFF)
        return -1;
    memcpy(area + length, data, len);
    PutBigEndian16(area + PACKET_LENGTH, static_cast<unsigned>(end));
    return static_cast<int>(end);
}

int PacketWrite(unsigned char *area, size_t areaSize, unsigned char ucPacketID, unsigned char ucCode,
                const void *data, size_t len)
{
    // Everything is checked before PacketBegin, so on -1 the area is left as it was, and the
    // append below cannot fail.
    if (area == nullptr || areaSize < PACKET_HEADER_SIZE || len > areaSize - PACKET_HEADER_SIZE ||
        len > 0xFFFF - PACKET_HEADER_SIZE)
        return -1;
    if (len > 0 && data == nullptr)
        return -1;
    PacketBegin(area, areaSize, ucPacketID, ucCode);
    return PacketAppend(area, areaSize, data, len);
}

const unsigned char *PacketPayload(const unsigned char *area, size_t areaSize, size_t *pSize)
{
    int length = PacketLength(area, areaSize);
    if (pSize != nullptr)
        *pSize = length < 0 ? 0 : static_cast<size_t>(length) - PACKET_HEADER_SIZE;
    return length < 0 ? nullptr : area + PACKET_PAYLOAD;
}

// ---------------------------------------------------------------- print channel
int PrintLineWrite(unsigned char *channel, size_t channelSize, unsigned char ucCode, const void *text,
                   size_t len)
{
    // A null text writes an empty line.
    if (text == nullptr)
        len = 0;
    if (len > PRINT_LINE_MAX_PAYLOAD || channel == nullptr ||
        channelSize < PRINT_LINE_AREA + PACKET_HEADER_SIZE + len)
        return -1;
    unsigned char *area = channel + PRINT_LINE_AREA;
    // The length bytes are zeroed first and written last, so while the text is copied the length
    // reads 0, below the header size, and PrintLineText returns an empty string instead of a
    // partial line.
    area[0] = 0;
    area[1] = 0;
    area[2] = 0;
    area[3] = ucCode;
    if (len > 0)
        memcpy(area + PACKET_PAYLOAD, text, len);
    PutBigEndian16(area, static_cast<unsigned>(len + PACKET_HEADER_SIZE));
    return 0;
}

std::string PrintLineText(const unsigned char *channel, size_t channelSize)
{
    if (channel == nullptr || channelSize <= PRINT_LINE_AREA)
        return std::string();
    size_t payloadSize = 0;
    const unsigned char *payload =
        PacketPayload(channel + PRINT_LINE_AREA, channelSize - PRINT_LINE_AREA, &payloadSize);
    if (payload == nullptr)
        return std::string();
    const char *text = reinterpret_cast<const char *>(payload);
    // strnlen stops at the first zero byte or at the payload end, whichever comes first.
    return std::string(text, strnlen(text, payloadSize));
}

// ---------------------------------------------------------------- start information
int StartInformationWrite(unsigned char *channel, size_t channelSize, const StartInformation &info)
{
    size_t n = strnlen(info.szPath, DIAGNOSE_PATH_SIZE);
    // The path has no fixed slot: it ends with one zero byte and the box information follows right
    // after it. For example, a 10-character path puts the box information at START_INFO_PATH + 11.
    if (channel == nullptr || n >= DIAGNOSE_PATH_SIZE ||
        channelSize < START_INFO_PATH + n + 1 + BOX_INFORMATION_SIZE)
        return -1;
    PutNative32(channel + START_INFO_SHOW_PID, info.iShowProcessID);
    PutNative32(channel + START_INFO_DIAGNOSTIC_PID, info.iDiagnosticProcessID);
    PutNative32(channel + START_INFO_LANGUAGE, info.iLanguage);
    memcpy(channel + START_INFO_PATH, info.szPath, n);
    channel[START_INFO_PATH + n] = 0;
    memcpy(channel + START_INFO_PATH + n + 1, info.boxInformation, BOX_INFORMATION_SIZE);
    return 0;
}

int StartInformationRead(const unsigned char *channel, size_t channelSize, StartInformation *pInfo)
{
    if (channel == nullptr || pInfo == nullptr || channelSize <= START_INFO_PATH)
        return -1;
    size_t limit = channelSize - START_INFO_PATH;
    if (limit > DIAGNOSE_PATH_SIZE)
        limit = DIAGNOSE_PATH_SIZE;
    const char *path = reinterpret_cast<const char *>(channel + START_INFO_PATH);
    size_t n = strnlen(path, limit);
    // n == limit means no zero byte was found within the channel or within the path size, so the
    // box information's position is unknown.
    if (n >= DIAGNOSE_PATH_SIZE || n == limit ||
        START_INFO_PATH + n + 1 + BOX_INFORMATION_SIZE > channelSize)
        return -1;
    pInfo->iShowProcessID = GetNative32(channel + START_INFO_SHOW_PID);
    pInfo->iDiagnosticProcessID = GetNative32(channel + START_INFO_DIAGNOSTIC_PID);
    pInfo->iLanguage = GetNative32(channel + START_INFO_LANGUAGE);
    // The whole buffer is zeroed so that szPath is terminated after the n copied bytes.
    memset(pInfo->szPath, 0, sizeof pInfo->szPath);
    memcpy(pInfo->szPath, path, n);
    memcpy(pInfo->boxInformation, channel + START_INFO_PATH + n + 1, BOX_INFORMATION_SIZE);
    return 0;
}

// ---------------------------------------------------------------- the signal wait
ChannelWait::ChannelWait(int iSignal) : m_iSignal(iSignal), m_bWasBlocked(false)
{
    // Blocks the signal and keeps the previous mask, noting whether the signal was already
    // blocked; the sleep mask is the previous mask with the signal let through.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, iSignal);
    sigprocmask(SIG_BLOCK, &block, &m_sleepMask);
    m_bWasBlocked = sigismember(&m_sleepMask, iSignal) == 1;
    sigdelset(&m_sleepMask, iSignal);
}

// Returns 0 once *pFlag differs from waiting, 1 on abort, and -1 once the absolute CLOCK_REALTIME
// deadline has passed. Because the signal stays blocked between the checks and the sleep, a signal
// that arrives after a check stays pending and ends the sleep at once.
int ChannelWait::Suspend(volatile sig_atomic_t *pFlag, sig_atomic_t waiting, const volatile sig_atomic_t *pAbort,
                         const struct timespec *pDeadline)
{
    for (;;) {
        if (*pFlag != waiting)
            return 0;
        if (pAbort != nullptr && *pAbort != 0)
            return 1;
        if (pDeadline == nullptr) {
            sigsuspend(&m_sleepMask);
            continue;
        }
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec > pDeadline->tv_sec ||
            (now.tv_sec == pDeadline->tv_sec && now.tv_nsec >= pDeadline->tv_nsec))
            return -1;
        struct timespec left;
        left.tv_sec = pDeadline->tv_sec - now.tv_sec;
        left.tv_nsec = pDeadline->tv_nsec - now.tv_nsec;
        // Borrows a second: with a deadline of 5.1 s and now at 4.9 s, the difference is 1 s and
        // -0.8e9 ns, which becomes 0 s and 0.2e9 ns.
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1000000000L;
            --left.tv_sec;
        }
        // Sleeps with the channel signal let through, like sigsuspend, but
        // no longer than the deadline.
        ppoll(nullptr, 0, &left, &m_sleepMask);
    }
}

void ChannelWait::Unblock()
{
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, m_iSignal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void ChannelWait::Restore()
{
    // The signal is unblocked only if it was unblocked before construction.
    if (!m_bWasBlocked)
        Unblock();
}

int ChannelSignalWait(volatile sig_atomic_t *pFlag, int iSignal, bool bSignalPeer, pid_t peer,
                      const volatile sig_atomic_t *pAbort)
{
    ChannelWait wait(iSignal);
    *pFlag = 1;
    // A peer that is not positive, or a failed kill, drops the flag back to 0 and returns -1
    // without waiting.
    if (bSignalPeer && (peer <= 0 || kill(peer, iSignal) != 0)) {
        *pFlag = 0;
        return -1;
    }
    return wait.Suspend(pFlag, 1, pAbort);
}
