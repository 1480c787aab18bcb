// The interface box's side of the serial link, as a state machine without
// any I/O: bytes from the shell go in with the time they arrived, answers come
// out with the time they are due.  box_sim drives it over a pseudo-terminal.
//
// What the simulated box speaks:
//   - reset texts "5KAGCEPH" (run the program) and "7KVUEMES" (program
//     loader), recognised anywhere in the stream except inside an image block;
//   - the ready handshake: 0x55 is answered with 0xAA;
//   - the identity request 0x00 0x02 0x01 0x03, answered with 0x00, n, 0x01
//     and the 21 or 23 information bytes (n = 22 or 24);
//   - loader packets (block count, begin, blocks, end) in loader mode, each
//     acknowledged with 0x00 0x02 command checksum; a packet that fails its
//     checks is refused with the command's value plus 0x80;
//   - data packets (0x55 0xAA, length, complement, data, checksum) while the
//     box runs a program, dispatched on their first data byte through a small
//     command table (BoxSimProtocol.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class BoxSimMode { Normal, Loader };

// The kinds of answers a fault can aim at.
enum class BoxSimAnswer { Any, Handshake, Info, Loader, Data };

enum class BoxSimFaultKind {
    NoAnswer,     // the answer is not sent
    BadChecksum,  // the answer's check byte is spoiled (0xAA, identity marker, checksum)
    Garbage,      // a few stray bytes go before the answer
    Stray,        // one stray byte goes before the answer
    Slow,         // the answer comes slowMs later
    Refuse,       // loader and data packets are taken as damaged and refused
};

struct BoxSimFault {
    BoxSimFaultKind kind = BoxSimFaultKind::NoAnswer;
    BoxSimAnswer target = BoxSimAnswer::Any;
    int from = 1;   // first matching answer affected, counted from 1
    int count = 0;  // answers affected from there; 0 = all
    int seen = 0;   // matching answers so far
};

// Parses "KIND[:TARGET[:FROM[:COUNT]]]", KIND one of no-answer, bad-checksum,
// garbage, stray, slow, refuse; TARGET one of all, handshake, info, loader, data.
bool ParseBoxSimFault(const std::string &text, BoxSimFault *pFault, std::string *pError);

struct BoxSimConfig {
    int infoLength = 23;  // 23 (12-character serial number) or 21 (10)
    unsigned char hardware[2] = {1, 2};
    unsigned char software[2] = {3, 4};
    std::string serial = "CX2024000017";
    std::string date = "240315";  // YYMMDD
    int answerDelayMs = 20;       // line time before an answer starts
    int slowMs = 3000;            // extra delay of the slow fault
    int bootMs = 0;               // deaf time after a reset
    bool startInLoader = false;
    std::vector<BoxSimFault> faults;
};

class BoxSimProtocol {
public:
    explicit BoxSimProtocol(const BoxSimConfig &config);

    // Bytes from the shell, arrived at nowMs (a monotonic millisecond count).
    void Receive(const unsigned char *pData, size_t iLength, long nowMs);
    // The shell discarded its input queue (seen through the terminal's
    // packet mode).  The shell does that right after sending a data packet,
    // so the answer to one is held back until then: an answer that came
    // sooner would be thrown away with the queue.  Without the notice the
    // answer goes after kFlushWaitMs.
    void InputFlushed(long nowMs);
    // Lets time pass: drops a packet that stalled half-way.
    void Tick(long nowMs);
    // Earliest time something is due (an answer, a stall check); -1 none.
    long NextDeadlineMs(void) const;
    // The answer bytes due at nowMs, in order.
    std::vector<unsigned char> TakeDueOutput(long nowMs);
    // Trace lines since the last call.
    std::vector<std::string> TakeLog(void);
    // The image of a download that just completed.
    bool TakeDownloadedImage(std::vector<unsigned char> *pImage);

    BoxSimMode Mode(void) const { return m_mode; }
    bool ProgramValid(void) const { return m_bProgramValid; }
    // The identity information bytes the box reports.
    std::vector<unsigned char> Information(void) const;

    // State used by the data commands.
    std::vector<unsigned short> troubleCodes;
    unsigned char actuators[16] = {};

private:
    enum class State { Idle, After55, DataHeader, DataBody, LoaderLow, LoaderBody, SystemBody };

    void Byte(unsigned char b, long nowMs);
    void Parse(unsigned char b, long nowMs);
    bool CheckReset(unsigned char b, long nowMs);
    void Answer(BoxSimAnswer kind, std::vector<unsigned char> bytes, long nowMs, long delayMs, bool bAfterFlush = false);
    bool RefuseHit(BoxSimAnswer kind);
    void HandleDataPacket(long nowMs);
    void HandleLoaderPacket(long nowMs);
    void HandleSystemPacket(long nowMs);
    void LoaderAnswer(unsigned char ucCommand, bool bAcknowledge, long nowMs);
    void Log(const std::string &line);

    BoxSimConfig m_config;
    BoxSimMode m_mode;
    bool m_bProgramValid = true;
    State m_state = State::Idle;
    std::vector<unsigned char> m_packet;  // bytes of the packet being received
    size_t m_need = 0;                    // bytes still expected in this state
    long m_lastByteMs = 0;
    long m_packetStartMs = 0;
    long m_lastFlushMs = -1;
    long m_bootUntilMs = -1;
    std::string m_recent;  // last bytes, for the reset texts

    // Loader session.
    int m_announcedBlocks = -1;
    bool m_bReceiving = false;
    std::vector<unsigned char> m_image;
    std::vector<unsigned char> m_lastLoaderPacket;
    bool m_bLastAnswerSpoiled = false;
    bool m_bImageReady = false;

    struct Pending {
        long dueMs;  // while held: when it goes without the flush notice
        std::vector<unsigned char> bytes;
        bool bHeld;  // waits for the shell's input flush
        long delayMs;
    };
    std::vector<Pending> m_output;
    std::vector<std::string> m_log;
};
