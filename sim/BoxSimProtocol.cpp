// The simulated interface box: protocol state machine and command table.
#include "sim/BoxSimProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "box/BoxInterface.h"
#include "box/Communication.h"

namespace {

// A packet that stops arriving for this long is dropped half-way.
constexpr long kStallMs = 300;
// Longest wait for the shell's input flush after a data packet.
constexpr long kFlushWaitMs = 100;
// Stray bytes of the garbage fault: a lone byte, 0x55 followed by something
// other than 0xAA (twice), and never a 0x55 at the end.
const unsigned char kGarbage[] = {0x13, 0x55, 0x00, 0xFF, 0x55, 0x01};
// The one byte of the stray fault: neither an answer nor a start byte.
constexpr unsigned char kStray = 0x13;
// A refused packet is answered with its command plus this.
constexpr unsigned char kRefused = 0x80;

// Formats a byte as "0x" plus at least two upper-case hex digits for log lines, so 5 gives "0x05"
// and 0x1A3 gives "0x1A3".
std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// ---------------------------------------------------------------- data commands
// A diagnostic program's requests while the box runs its program.  The first
// data byte names the command; the answer is one data packet.  Add commands
// here; unknown ones are answered with 0x7F and the command.
using DataHandler = std::vector<unsigned char> (*)(BoxSimProtocol &box, const std::vector<unsigned char> &request,
                                                   long nowMs);

// One row of kDataCommands: the first request byte it answers, the name written to the log, and
// the function that builds the answer data.
struct DataCommand {
    unsigned char code;
    const char *name;
    DataHandler handler;
};

// Refused and unknown requests get a two-byte answer: 0x7F, then the request's own command byte.
std::vector<unsigned char> Refusal(unsigned char code)
{
    return {0x7F, code};
}

// Sends the whole request back unchanged, command byte included.
std::vector<unsigned char> DoEcho(BoxSimProtocol &, const std::vector<unsigned char> &request, long)
{
    return request;
}

// The answer starts with the command code 0x02 and is followed by the same identity bytes that the
// system request returns.
std::vector<unsigned char> DoIdentity(BoxSimProtocol &box, const std::vector<unsigned char> &, long)
{
    std::vector<unsigned char> answer{0x02};
    const std::vector<unsigned char> info = box.Information();
    answer.insert(answer.end(), info.begin(), info.end());
    return answer;
}

// The answer is 0x10, a one-byte count, then each code high byte first. With the three codes the
// constructor sets up, it is 0x10, 3, 0x01, 0x01, 0x03, 0x00, 0x04, 0x20. The count is one byte,
// so at most 255 codes are sent.
std::vector<unsigned char> DoReadCodes(BoxSimProtocol &box, const std::vector<unsigned char> &, long)
{
    std::vector<unsigned char> answer{0x10};
    const size_t n = std::min<size_t>(box.troubleCodes.size(), 255);
    answer.push_back(static_cast<unsigned char>(n));
    for (size_t i = 0; i < n; ++i) {
        answer.push_back(static_cast<unsigned char>(box.troubleCodes[i] >> 8));
        answer.push_back(static_cast<unsigned char>(box.troubleCodes[i] & 0xFF));
    }
    return answer;
}

// Clears every stored code, so later reads report a count of 0 until the box is built again.
std::vector<unsigned char> DoClearCodes(BoxSimProtocol &box, const std::vector<unsigned char> &, long)
{
    box.troubleCodes.clear();
    return {0x11, 0x00};
}

// Live values that move with time, as a running engine's would.
int LiveValue(int item, long nowMs)
{
    // Seconds since the simulation's time origin, used as the phase of the sine curves below.
    const double t = static_cast<double>(nowMs) / 1000.0;
    switch (item) {
    case 0:  // engine speed, rpm
        return 800 + static_cast<int>(std::lround(50.0 * std::sin(t * 1.5)));
    case 1:  // coolant temperature, degrees C
        // Steps one degree every 5 s through 88 to 91, then wraps round. At 12000 ms, 12000/5000 =
        // 2, which gives 90.
        return 88 + static_cast<int>((nowMs / 5000) % 4);
    case 2:  // battery voltage, tenths of a volt
        // Stays between 136 and 140, that is 13.6 to 14.0 V.
        return 138 + static_cast<int>(std::lround(2.0 * std::sin(t * 0.7)));
    case 3:  // vehicle speed, km/h
        return 0;
    case 4: {  // throttle position, percent (10 s up and down)
        const long phase = nowMs % 10000;
        // A triangle wave: 2500 ms gives 2500/50 = 50, 5000 ms reaches 100, and 7500 ms gives
        // (10000-7500)/50 = 50 again.
        return static_cast<int>(phase < 5000 ? phase / 50 : (10000 - phase) / 50);
    }
    default:
        return item * 10;
    }
}

// HandleDataPacket never passes an empty request, so request[0] exists here even when the item
// byte is missing. The value is sent high byte first: 800 rpm goes out as 0x03, 0x20.
std::vector<unsigned char> DoReadItem(BoxSimProtocol &, const std::vector<unsigned char> &request, long nowMs)
{
    if (request.size() < 2)
        return Refusal(request[0]);
    const int value = LiveValue(request[1], nowMs);
    return {0x12, request[1], static_cast<unsigned char>((value >> 8) & 0xFF), static_cast<unsigned char>(value & 0xFF)};
}

// Only the low four bits of the item byte pick the slot, so 0x12 writes slot 2. The answer still
// echoes the unmasked item byte and the value.
std::vector<unsigned char> DoActuate(BoxSimProtocol &box, const std::vector<unsigned char> &request, long)
{
    if (request.size() < 3)
        return Refusal(request[0]);
    box.actuators[request[1] & 15] = request[2];
    return {0x13, request[1], request[2]};
}

// Searched linearly by HandleDataPacket. If two rows had the same code, the later row would win.
const DataCommand kDataCommands[] = {
    {0x01, "echo", DoEcho},
    {0x02, "identity", DoIdentity},
    {0x10, "read trouble codes", DoReadCodes},
    {0x11, "clear trouble codes", DoClearCodes},
    {0x12, "read data item", DoReadItem},
    {0x13, "actuate", DoActuate},
};

// A fault aimed at Any hits every kind of answer. Any other target hits only its own kind.
bool Matches(BoxSimAnswer target, BoxSimAnswer kind)
{
    return target == BoxSimAnswer::Any || target == kind;
}

// Counts each answer that the fault could hit, starting at 1. It fires from the from-th such
// answer for count answers, or forever when count is 0. With from 3 and count 2 it fires on the
// 3rd and 4th answers only.
bool Hit(BoxSimFault &f)
{
    ++f.seen;
    return f.seen >= f.from && (f.count == 0 || f.seen < f.from + f.count);
}

// Accepts only plain digits, with no sign. The limit of nine digits keeps atoi inside the range of
// int, and empty text is rejected.
bool ParseInt(const std::string &text, int *pValue)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *pValue = std::atoi(text.c_str());
    return true;
}

}  // namespace

// Reads "kind[:target[:from[:count]]]", for example "slow:data:2:3". Fields left out keep the
// values of a default BoxSimFault. *pFault is written only on success, while *pError is filled on
// failure when a pointer is given.
bool ParseBoxSimFault(const std::string &text, BoxSimFault *pFault, std::string *pError)
{
    // Splitting on every colon means a trailing colon makes an empty last field. Empty text still
    // gives one empty part, so parts[0] always exists and is then reported as an unknown fault.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    BoxSimFault f;
    static const struct {
        const char *name;
        BoxSimFaultKind kind;
    } kinds[] = {{"no-answer", BoxSimFaultKind::NoAnswer},
                 {"bad-checksum", BoxSimFaultKind::BadChecksum},
                 {"garbage", BoxSimFaultKind::Garbage},
                 {"stray", BoxSimFaultKind::Stray},
                 {"slow", BoxSimFaultKind::Slow},
                 {"refuse", BoxSimFaultKind::Refuse}};
    static const struct {
        const char *name;
        BoxSimAnswer target;
    } targets[] = {{"all", BoxSimAnswer::Any},
                   {"handshake", BoxSimAnswer::Handshake},
                   {"info", BoxSimAnswer::Info},
                   {"loader", BoxSimAnswer::Loader},
                   {"data", BoxSimAnswer::Data}};
    bool found = false;
    for (const auto &k : kinds)
        if (parts[0] == k.name) {
            f.kind = k.kind;
            found = true;
        }
    // More than four fields are rejected, just as an unknown kind is.
    if (!found || parts.size() > 4) {
        if (pError)
            *pError = "unknown fault \"" + text + "\"";
        return false;
    }
    if (parts.size() > 1) {
        found = false;
        for (const auto &t : targets)
            if (parts[1] == t.name) {
                f.target = t.target;
                found = true;
            }
        if (!found) {
            if (pError)
                *pError = "unknown fault target \"" + parts[1] + "\"";
            return false;
        }
    }
    // The from field counts from 1, so 0 is refused. A count of 0 is allowed and, through Hit,
    // means "no end".
    if ((parts.size() > 2 && (!ParseInt(parts[2], &f.from) || f.from < 1)) ||
        (parts.size() > 3 && !ParseInt(parts[3], &f.count))) {
        if (pError)
            *pError = "bad fault range in \"" + text + "\"";
        return false;
    }
    *pFault = f;
    return true;
}

// Starts with three stored trouble codes. The box starts in the loader or in normal mode as the
// configuration says.
BoxSimProtocol::BoxSimProtocol(const BoxSimConfig &config)
    : troubleCodes{0x0101, 0x0300, 0x0420},
      m_config(config),
      m_mode(config.startInLoader ? BoxSimMode::Loader : BoxSimMode::Normal)
{
}

// Layout: two hardware bytes, two software bytes, then the serial padded with 0 or cut to 10 bytes
// (12 when the info length is not SYSTEM_INFORMATION_SHORT). After that come six date digits as
// values 0 to 9, where a non-digit or missing digit gives 0, and one spare byte. The total is 21
// or 23 bytes. A date of "12" yields 1, 2, 0, 0, 0, 0.
std::vector<unsigned char> BoxSimProtocol::Information(void) const
{
    const bool bLong = m_config.infoLength != SYSTEM_INFORMATION_SHORT;
    const size_t serialLength = bLong ? 12 : 10;
    std::vector<unsigned char> info;
    info.push_back(m_config.hardware[0]);
    info.push_back(m_config.hardware[1]);
    info.push_back(m_config.software[0]);
    info.push_back(m_config.software[1]);
    for (size_t i = 0; i < serialLength; ++i)
        info.push_back(i < m_config.serial.size() ? static_cast<unsigned char>(m_config.serial[i]) : 0);
    for (size_t i = 0; i < 6; ++i) {
        const char c = i < m_config.date.size() ? m_config.date[i] : '0';
        info.push_back(c >= '0' && c <= '9' ? static_cast<unsigned char>(c - '0') : 0);
    }
    info.push_back(0);  // not used
    return info;
}

void BoxSimProtocol::Log(const std::string &line)
{
    m_log.push_back(line);
}

// Hands over every logged line in order and leaves the log empty, so each line is returned only
// once.
std::vector<std::string> BoxSimProtocol::TakeLog(void)
{
    std::vector<std::string> out;
    out.swap(m_log);
    return out;
}

// Reports each finished download once: the flag is cleared even when pImage is null and the image
// is not copied.
bool BoxSimProtocol::TakeDownloadedImage(std::vector<unsigned char> *pImage)
{
    if (!m_bImageReady)
        return false;
    m_bImageReady = false;
    if (pImage != nullptr)
        *pImage = m_image;
    return true;
}

// Gives the earliest time at which something changes by itself, or -1 when nothing is pending. It
// takes the earliest due time of any queued answer (held ones included), and the stall limit when
// a packet is half read.
long BoxSimProtocol::NextDeadlineMs(void) const
{
    long next = -1;
    for (const Pending &p : m_output)
        if (next < 0 || p.dueMs < next)
            next = p.dueMs;
    if (m_state != State::Idle && m_state != State::After55) {
        const long stall = m_lastByteMs + kStallMs;
        if (next < 0 || stall < next)
            next = stall;
    }
    return next;
}

// Releases the held answers so that each leaves its own delay after the flush rather than after
// the fixed wait. Example: a held answer with a 20 ms delay and a flush at 40 ms becomes due at 60
// ms.
void BoxSimProtocol::InputFlushed(long nowMs)
{
    m_lastFlushMs = nowMs;
    for (Pending &p : m_output)
        if (p.bHeld) {
            p.bHeld = false;
            p.dueMs = nowMs + p.delayMs;
        }
    // Keep the order of departure.
    for (size_t i = 1; i < m_output.size(); ++i)
        if (m_output[i].dueMs < m_output[i - 1].dueMs)
            m_output[i].dueMs = m_output[i - 1].dueMs;
}

// Stops at the first entry that is not due yet, because entries are kept in order of their due
// times.
std::vector<unsigned char> BoxSimProtocol::TakeDueOutput(long nowMs)
{
    // Answers leave in the order they were made: one that is due waits for
    // any older one that is not.
    std::vector<unsigned char> out;
    size_t i = 0;
    while (i < m_output.size() && m_output[i].dueMs <= nowMs) {
        out.insert(out.end(), m_output[i].bytes.begin(), m_output[i].bytes.end());
        ++i;
    }
    m_output.erase(m_output.begin(), m_output.begin() + static_cast<long>(i));
    return out;
}

// Idle and After55 hold no partial packet, so only the other states can go stale. A packet whose
// last byte came 300 ms or more ago is thrown away.
void BoxSimProtocol::Tick(long nowMs)
{
    if (m_state != State::Idle && m_state != State::After55 && nowMs - m_lastByteMs >= kStallMs) {
        Log("incomplete packet dropped (" + std::to_string(m_packet.size()) + " bytes)");
        m_state = State::Idle;
        m_packet.clear();
    }
}

void BoxSimProtocol::Receive(const unsigned char *pData, size_t iLength, long nowMs)
{
    // A stale partial packet is dropped before the new bytes are parsed, so they start a fresh
    // packet instead of being appended.
    Tick(nowMs);
    for (size_t i = 0; i < iLength; ++i)
        Byte(pData[i], nowMs);
}

// Keeps the last RESET_TEXT_LENGTH bytes seen and compares them with the two reset texts. On a
// match it returns the parser, the queued output and the loader's repeat memory to their start.
// The valid-program flag and the downloaded image are kept.
bool BoxSimProtocol::CheckReset(unsigned char b, long nowMs)
{
    m_recent.push_back(static_cast<char>(b));
    if (m_recent.size() > RESET_TEXT_LENGTH)
        m_recent.erase(0, m_recent.size() - RESET_TEXT_LENGTH);
    BoxSimMode mode;
    if (m_recent == RESET_TEXT_NORMAL)
        mode = BoxSimMode::Normal;
    else if (m_recent == RESET_TEXT_LOADER)
        mode = BoxSimMode::Loader;
    else
        return false;
    m_recent.clear();
    m_mode = mode;
    m_state = State::Idle;
    m_packet.clear();
    m_output.clear();  // a rebooting box sends nothing it had queued
    m_bReceiving = false;
    m_lastLoaderPacket.clear();
    m_bLastAnswerSpoiled = false;
    // The box then ignores input for bootMs, as a real box does while it starts up.
    m_bootUntilMs = nowMs + m_config.bootMs;
    if (mode == BoxSimMode::Loader)
        Log("reset: program loader");
    else
        Log(m_bProgramValid ? "reset: program running" : "reset: no valid program, box stays silent");
    return true;
}

// Every byte goes to the reset check first, unless it is inside a loader block.
void BoxSimProtocol::Byte(unsigned char b, long nowMs)
{
    // Clearing the window inside a block means image bytes never cause a reset. It also means a
    // reset text cannot match across the end of a block.
    if (m_state == State::LoaderBody)
        m_recent.clear();  // image bytes may hold anything
    else if (CheckReset(b, nowMs))
        return;
    // A negative boot time means no start-up wait. Bytes arriving while the box is deaf do not
    // update m_lastByteMs, so they do not hold off the stall limit.
    if (m_bootUntilMs >= 0 && nowMs < m_bootUntilMs)
        return;  // still starting up: deaf
    m_lastByteMs = nowMs;
    Parse(b, nowMs);
}

// A byte-at-a-time framing state machine. Data packets begin with the ready request followed by
// the second start byte. Loader and system packets begin straight away with a two-byte length
// whose high byte is 0 or 1.
void BoxSimProtocol::Parse(unsigned char b, long nowMs)
{
    switch (m_state) {
    case State::Idle:
        // The ready request is answered at once, before the next byte is seen.
        if (b == COMM_READY_REQUEST) {
            Answer(BoxSimAnswer::Handshake, {COMM_READY_ANSWER}, nowMs, 0);
            m_state = State::After55;
        } else if (b == 0x00 || b == 0x01) {
            m_packet.assign(1, b);
            m_state = State::LoaderLow;
        }
        break;  // anything else is noise
    case State::After55:
        if (b == COMM_PACKET_START2) {
            m_packetStartMs = nowMs;
            m_packet.clear();
            m_need = 4;
            m_state = State::DataHeader;
        } else {
            // Any other byte is handled again as if in Idle, so a second ready request is answered
            // with another handshake.
            m_state = State::Idle;
            Parse(b, nowMs);
        }
        break;
    // The header holds L high, L low, then their bit-wise complements, which must match.
    case State::DataHeader:
        m_packet.push_back(b);
        if (--m_need == 0) {
            if (m_packet[2] != static_cast<unsigned char>(~m_packet[0]) ||
                m_packet[3] != static_cast<unsigned char>(~m_packet[1])) {
                Log("data packet: length complement wrong, dropped");
                m_state = State::Idle;
                break;
            }
            const int L = (m_packet[0] << 8) | m_packet[1];
            if (L < 5) {
                Log("data packet: length " + std::to_string(L) + " below 5, dropped");
                m_state = State::Idle;
                break;
            }
            // L counts five framing bytes besides the data. L = 7 therefore leaves 2 data bytes
            // plus the checksum, so 3 more bytes are read.
            m_need = static_cast<size_t>(L - 5) + 1;  // data and checksum
            m_state = State::DataBody;
        }
        break;
    case State::DataBody:
        m_packet.push_back(b);
        if (--m_need == 0) {
            m_state = State::Idle;
            HandleDataPacket(nowMs);
        }
        break;
    case State::LoaderLow: {
        m_packet.push_back(b);
        // N = 2 is a system request with a command and a checksum. For N from 3 to
        // LOADER_BLOCK_SIZE + 3, the packet carries N - 3 data bytes, so N = 3 is a command with
        // no data. Any other N drops the packet at once.
        const int N = (m_packet[0] << 8) | m_packet[1];
        if (N == 2) {
            m_need = 2;  // command and checksum
            m_state = State::SystemBody;
        } else if (N >= 3 && N <= LOADER_BLOCK_SIZE + 3) {
            m_need = static_cast<size_t>(N - 1);  // command, data and checksum
            m_state = State::LoaderBody;
        } else {
            m_state = State::Idle;  // no length the box knows: noise
        }
        break;
    }
    case State::LoaderBody:
        m_packet.push_back(b);
        if (--m_need == 0) {
            m_state = State::Idle;
            HandleLoaderPacket(nowMs);
        }
        break;
    case State::SystemBody:
        m_packet.push_back(b);
        if (--m_need == 0) {
            m_state = State::Idle;
            HandleSystemPacket(nowMs);
        }
        break;
    }
}

// Applies the matching faults in configuration order and then queues the answer. Several faults
// can stack on one answer. A NoAnswer fault drops the answer outright, and faults listed after it
// are not counted for this answer.
void BoxSimProtocol::Answer(BoxSimAnswer kind, std::vector<unsigned char> bytes, long nowMs, long delayMs,
                            bool bAfterFlush)
{
    bool spoiled = false;
    for (BoxSimFault &f : m_config.faults) {
        // Refuse faults are decided earlier by RefuseHit, and Hit is reached only for faults aimed
        // at this kind, so each fault counts only the answers it could affect.
        if (f.kind == BoxSimFaultKind::Refuse || !Matches(f.target, kind) || !Hit(f))
            continue;
        switch (f.kind) {
        case BoxSimFaultKind::NoAnswer:
            Log("fault: answer held back");
            if (kind == BoxSimAnswer::Loader)
                m_bLastAnswerSpoiled = true;
            return;
        case BoxSimFaultKind::BadChecksum:
            // For identity replies the flipped byte is the command byte after the length, not the
            // last byte.
            if (kind == BoxSimAnswer::Info && bytes.size() > 2)
                bytes[2] ^= 0x02;  // the identity marker
            else
                bytes.back() ^= 0x5A;
            Log("fault: answer spoiled");
            spoiled = true;
            break;
        case BoxSimFaultKind::Garbage:
            bytes.insert(bytes.begin(), std::begin(kGarbage), std::end(kGarbage));
            Log("fault: garbage before the answer");
            spoiled = true;
            break;
        case BoxSimFaultKind::Stray:
            bytes.insert(bytes.begin(), kStray);
            Log("fault: stray byte before the answer");
            spoiled = true;
            break;
        case BoxSimFaultKind::Slow:
            delayMs += m_config.slowMs;
            Log("fault: slow answer");
            spoiled = true;
            break;
        case BoxSimFaultKind::Refuse:
            break;
        }
    }
    // Remembers whether the last loader answer was spoiled or dropped, so that HandleLoaderPacket
    // can accept the shell's repeat as a duplicate.
    if (kind == BoxSimAnswer::Loader)
        m_bLastAnswerSpoiled = spoiled;
    // The flush may have been noticed while the packet was still being read.
    const bool bHeld = bAfterFlush && m_lastFlushMs < m_packetStartMs;
    long due = nowMs + (bHeld ? kFlushWaitMs + delayMs : delayMs);
    // A new answer never gets an earlier due time than the one queued before it, which keeps the
    // queue in order.
    if (!m_output.empty() && m_output.back().dueMs > due)
        due = m_output.back().dueMs;
    m_output.push_back({due, std::move(bytes), bHeld, delayMs});
}

// Goes through every Refuse fault without stopping at the first hit, so each matching fault still
// advances its count.
bool BoxSimProtocol::RefuseHit(BoxSimAnswer kind)
{
    bool refuse = false;
    for (BoxSimFault &f : m_config.faults)
        if (f.kind == BoxSimFaultKind::Refuse && Matches(f.target, kind) && Hit(f))
            refuse = true;
    return refuse;
}

void BoxSimProtocol::HandleDataPacket(long nowMs)
{
    // m_packet: L high, L low, complements, data, checksum.
    const unsigned char sum = XorBytes(m_packet.data(), m_packet.size() - 1);
    if (sum != m_packet.back()) {
        Log("data packet: checksum wrong, dropped");
        return;
    }
    // Data requests are ignored without any answer in loader mode, and when no downloaded program
    // is valid.
    if (m_mode != BoxSimMode::Normal || !m_bProgramValid) {
        Log("data packet ignored: no program running");
        return;
    }
    const std::vector<unsigned char> request(m_packet.begin() + 4, m_packet.end() - 1);
    std::vector<unsigned char> answer;
    // An empty request still gets a data packet, one that carries no data.
    if (request.empty()) {
        Log("data packet: empty, answered empty");
    } else if (RefuseHit(BoxSimAnswer::Data)) {
        Log("fault: data request " + Hex(request[0]) + " refused");
        answer = Refusal(request[0]);
    } else {
        const DataCommand *cmd = nullptr;
        for (const DataCommand &c : kDataCommands)
            if (c.code == request[0])
                cmd = &c;
        if (cmd == nullptr) {
            Log("data request " + Hex(request[0]) + ": unknown");
            answer = Refusal(request[0]);
        } else {
            Log(std::string("data request ") + Hex(request[0]) + ": " + cmd->name);
            answer = cmd->handler(*this, request, nowMs);
        }
    }
    std::vector<unsigned char> packet = MakeDataPacket(answer.data(), static_cast<int>(answer.size()));
    // The last argument makes this answer wait for the shell's input flush.
    Answer(BoxSimAnswer::Data, std::move(packet), nowMs, m_config.answerDelayMs, true);
}

void BoxSimProtocol::HandleSystemPacket(long nowMs)
{
    // m_packet: 0x00, 0x02, command, checksum.
    const unsigned char command = m_packet[2];
    // Only command 0x01, the identity request, is understood. It is answered in either mode and
    // whether or not a program is valid.
    if (m_packet[3] != XorBytes(m_packet.data(), 3) || command != 0x01) {
        Log("system request " + Hex(command) + ": not understood, dropped");
        return;
    }
    const std::vector<unsigned char> info = Information();
    // The second byte counts the command byte plus the info: 21 info bytes give 22.
    std::vector<unsigned char> reply{0x00, static_cast<unsigned char>(info.size() + 1), 0x01};
    reply.insert(reply.end(), info.begin(), info.end());
    Log("system request: identity (" + std::to_string(info.size()) + " bytes)");
    Answer(BoxSimAnswer::Info, std::move(reply), nowMs, m_config.answerDelayMs);
}

void BoxSimProtocol::LoaderAnswer(unsigned char ucCommand, bool bAcknowledge, long nowMs)
{
    // A refusal sets the kRefused bit, so command 0x03 is answered as 0x83.
    const unsigned char answered = bAcknowledge ? ucCommand : static_cast<unsigned char>(ucCommand | kRefused);
    Answer(BoxSimAnswer::Loader, MakeLoaderAnswer(answered), nowMs, m_config.answerDelayMs);
}

void BoxSimProtocol::HandleLoaderPacket(long nowMs)
{
    // m_packet: N high, N low, command, data, checksum.
    const unsigned char command = m_packet[2];
    // The packet holds N high, N low, the command and the checksum besides the data, hence the 4.
    const size_t dataLength = m_packet.size() - 4;
    const unsigned char *data = m_packet.data() + 3;
    // In normal mode loader packets get no answer at all.
    if (m_mode != BoxSimMode::Loader) {
        Log("loader command " + std::to_string(command) + " ignored: the program is running");
        return;
    }
    if (m_packet.back() != XorBytes(m_packet.data(), m_packet.size() - 1)) {
        Log("loader command " + std::to_string(command) + ": checksum wrong, refused");
        // Forgetting the last packet makes the shell's resend be checked again from the start
        // rather than treated as a repeat.
        m_lastLoaderPacket.clear();
        LoaderAnswer(command, false, nowMs);
        return;
    }
    if (RefuseHit(BoxSimAnswer::Loader)) {
        Log("fault: loader command " + std::to_string(command) + " refused");
        m_lastLoaderPacket.clear();
        LoaderAnswer(command, false, nowMs);
        // Answer may have set the flag through another fault. Clearing it ensures a refused packet
        // is never acknowledged as a repeat.
        m_bLastAnswerSpoiled = false;
        return;
    }
    // The shell sends a packet again when it did not get a good answer; when
    // this box's answer was the one spoiled, the repeat is not new data.
    if (m_bLastAnswerSpoiled && m_packet == m_lastLoaderPacket) {
        Log("loader command " + std::to_string(command) + " repeated, acknowledged again");
        LoaderAnswer(command, true, nowMs);
        return;
    }
    m_lastLoaderPacket = m_packet;

    bool ok = false;
    switch (command) {
    case LOADER_BLOCK_COUNT:
        // The count is a single byte, so at most 255 blocks can be announced.
        ok = dataLength == 1;
        if (ok) {
            m_announcedBlocks = data[0];
            Log("loader: " + std::to_string(m_announcedBlocks) + " blocks announced");
        }
        break;
    case LOADER_BEGIN:
        // Begin needs two zero data bytes. It empties the image and marks the program invalid
        // until a good end arrives.
        ok = dataLength == 2 && data[0] == 0 && data[1] == 0;
        if (ok) {
            m_image.clear();
            m_bReceiving = true;
            m_bProgramValid = false;
            Log("loader: transfer begins");
        }
        break;
    case LOADER_BLOCK:
        // A block is refused before a begin, when its length is wrong, or once the announced
        // number of blocks has been received.
        ok = dataLength == LOADER_BLOCK_SIZE && m_bReceiving &&
             static_cast<int>(m_image.size() / LOADER_BLOCK_SIZE) < m_announcedBlocks;
        if (ok) {
            m_image.insert(m_image.end(), data, data + LOADER_BLOCK_SIZE);
            Log("loader: block " + std::to_string(m_image.size() / LOADER_BLOCK_SIZE));
        } else {
            Log("loader: block refused");
        }
        break;
    case LOADER_END:
        // End succeeds only when exactly the announced number of blocks has arrived.
        ok = dataLength == 0 && m_bReceiving &&
             static_cast<int>(m_image.size() / LOADER_BLOCK_SIZE) == m_announcedBlocks;
        if (ok) {
            m_bProgramValid = true;
            m_bImageReady = true;
            Log("loader: download complete, " + std::to_string(m_announcedBlocks) + " blocks");
        } else if (!m_bReceiving) {
            Log("loader: end without a transfer");
        } else {
            Log("loader: download incomplete, " + std::to_string(m_image.size() / LOADER_BLOCK_SIZE) + " of " +
                std::to_string(m_announcedBlocks) + " blocks");
        }
        // Every end closes the transfer, even a failed one, so further blocks need a new begin.
        m_bReceiving = false;
        break;
    default:
        Log("loader command " + std::to_string(command) + ": unknown");
        break;
    }
    // Unknown commands leave ok false and are therefore answered as refused.
    LoaderAnswer(command, ok, nowMs);
}
