// The frame of every packet that crosses the shared-memory channels of the
// process family (show, communication, print and diagnostic processes), the
// command codes, the two frames of the print channel, the start-information
// block handed to a diagnostic program, the channel keys and sizes, and the
// one signal wait used by every blocking exchange.
//
// This module is linked into the shell and into the display interface of the
// diagnostic programs: both sides read and write the channels through it.
// Every multi-byte field is written and read byte by byte; nothing here casts
// a structure onto channel memory.  Every function that reads a channel takes
// the size of the region and never looks past it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- channels
// Base keys of the two System V segments.  The key actually used is
// ChannelKey(base) (see below).
constexpr key_t SHOW_CHANNEL_KEY = 2468;
constexpr key_t PRINT_CHANNEL_KEY = 1268;
// Create-if-absent with permissions 0600.
constexpr int CHANNEL_SHM_FLAGS = 01600;

// The show channel holds one packet at offset 0; packets may grow to 4096
// bytes, so the segment is requested with 4096 bytes (one whole page).
constexpr size_t SHOW_CHANNEL_SIZE = 4096;
constexpr size_t PACKET_MAX_SIZE = 4096;

// The print channel: the message area at 0..299 and the print-line area from
// 300.  A print line may carry up to 724 payload bytes behind its 4-byte
// header (304 + 724 = 1028), so the segment is requested with 1028 bytes.
constexpr size_t PRINT_CHANNEL_SIZE = 1028;
constexpr size_t PRINT_MESSAGE_AREA = 0;
constexpr size_t PRINT_MESSAGE_AREA_SIZE = 300;
constexpr size_t PRINT_LINE_AREA = 300;
constexpr size_t PRINT_LINE_AREA_SIZE = PRINT_CHANNEL_SIZE - PRINT_LINE_AREA;  // 728
constexpr size_t PRINT_LINE_MAX_PAYLOAD = 724;  // length + 300 may not exceed 1024
constexpr size_t PRINT_LINE_CODE = 303;     // command code of the line
constexpr size_t PRINT_LINE_TEXT = 304;     // text; doubles as the "taken" status byte
constexpr size_t PRINT_LINE_TAKEN = 304;    // 0 once the print process dealt with the line
constexpr size_t PRINT_LINE_RESULT = 305;   // 0 printed, 1 printer not ready

// Environment variable that shifts both keys, so that several shells, test
// runs and simulator worlds can live side by side on one PC.  The device never
// sets it.
#define IPC_KEY_OFFSET_ENV "CORTALIX_IPC_KEY_OFFSET"
constexpr long IPC_KEY_OFFSET_MAX = 0x3FFFFFFF - 4096;

// base + the offset taken from IPC_KEY_OFFSET_ENV (0 when unset).  An offset
// that is not a plain decimal number from 0 to IPC_KEY_OFFSET_MAX is reported
// on the console and counts as 0.
key_t ChannelKey(key_t base);

// ---------------------------------------------------------------- command codes
constexpr unsigned char CPT_MENU = 1;
constexpr unsigned char CPT_TROUBLE_CODE = 2;
constexpr unsigned char CPT_STREAM_SELECT = 3;
constexpr unsigned char CPT_DATA_STREAM = 4;
constexpr unsigned char CPT_NO_BUTTON_BOX = 5;
constexpr unsigned char CPT_MESSAGE_BOX = 6;
constexpr unsigned char CPT_INPUT_INTEGER = 7;
constexpr unsigned char CPT_INPUT_STRING = 8;
constexpr unsigned char CPT_ACTIVE_TEST = 9;
constexpr unsigned char CPT_EXIT = 10;
constexpr unsigned char CPT_PICTURE = 11;
// 12 is not used.
constexpr unsigned char CPT_AUDI_DATA_STREAM = 13;
constexpr unsigned char CPT_TROUBLE_CODE_EX = 14;
constexpr unsigned char CPT_INPUT_NUMERIC = 15;
constexpr unsigned char CPT_INPUT_STRING_EX = 16;
constexpr unsigned char CPT_STREAM_SELECT_EX = 17;
constexpr unsigned char CPT_DATA_STREAM_EX = 18;
constexpr unsigned char CPT_VW_DATA_STREAM = 19;
constexpr unsigned char CPT_FILE_DIALOG = 20;
constexpr unsigned char CPT_DIAGNOSE_READY = 100;
constexpr unsigned char CPT_QUIT = 101;         // 'e'
constexpr unsigned char CPT_RUN_DIAGNOSE = 102; // 'f'
constexpr unsigned char CPT_DOWNLOAD = 103;     // 'g'
constexpr unsigned char CPT_PRINT_LINE = 105;   // 'i'
constexpr unsigned char CPT_PRINT_LINE_2 = 106; // 'j'
// Answer byte of a download progress packet: stop the download.
constexpr unsigned char DL_EXIT = 255;

// The packet-ready window message (MSG_USER + 1) queued by the signal handlers.
constexpr int MSG_PACKET_READY = 2049;

// ---------------------------------------------------------------- numbers
unsigned GetBigEndian16(const unsigned char *p);
void PutBigEndian16(unsigned char *p, unsigned value);
uint32_t GetBigEndian32(const unsigned char *p);
void PutBigEndian32(unsigned char *p, uint32_t value);
// The start-information block keeps its numbers in the machine's own order.
int32_t GetNative32(const unsigned char *p);
void PutNative32(unsigned char *p, int32_t value);

// ---------------------------------------------------------------- packet frame
// Offset 0: length (2 bytes, big-endian, header included); 2: packet ID;
// 3: command code; 4: payload.
constexpr size_t PACKET_HEADER_SIZE = 4;
constexpr size_t PACKET_LENGTH = 0;
constexpr size_t PACKET_ID = 2;
constexpr size_t PACKET_CODE = 3;
constexpr size_t PACKET_PAYLOAD = 4;

// Writes a header with length 4 into an area of areaSize bytes.  Returns 0, or
// -1 (nothing written) when the area is null or smaller than a header.
int PacketBegin(unsigned char *area, size_t areaSize, unsigned char ucPacketID, unsigned char ucCode);
// Appends len bytes at the current end of the packet and updates the length
// field.  Returns the new length, or -1 (nothing written) when the packet in
// the area is malformed or the data would not fit the area (or 65535 bytes).
// A null data pointer with len > 0 appends nothing and returns -1.
int PacketAppend(unsigned char *area, size_t areaSize, const void *data, size_t len);
// Begin and append in one: the whole packet or nothing.  Returns its length or -1.
int PacketWrite(unsigned char *area, size_t areaSize, unsigned char ucPacketID, unsigned char ucCode,
                const void *data, size_t len);
// The length field when the frame is sound (4 <= length <= areaSize), else -1.
int PacketLength(const unsigned char *area, size_t areaSize);
// The payload of a sound frame and its size; null (size 0) for a malformed one.
// A packet of length 4 gives a non-null pointer and size 0.
const unsigned char *PacketPayload(const unsigned char *area, size_t areaSize, size_t *pSize);

// ---------------------------------------------------------------- print channel
// Writes one print line: bytes 300..302 = length (payload + 4), 0; byte 303 =
// the code; the payload from 304.  A null text counts as length 0.  Returns 0,
// or -1 (nothing written) when length + 300 exceeds 1024 or the channel is too
// small.
int PrintLineWrite(unsigned char *channel, size_t channelSize, unsigned char ucCode, const void *text,
                   size_t len);
// The zero-terminated text of the print line, read within the bounds that its
// length field and the channel give; a text without its zero within them is
// cut there.  Empty for a malformed frame.
std::string PrintLineText(const unsigned char *channel, size_t channelSize);

// ---------------------------------------------------------------- start information
// Written by the communication process over the diagnostic program's ready
// packet (bytes 0..3 keep what stands there):
//   4: show process id, 8: diagnostic process id, 12: language (all 32-bit,
//   native order); 16: directory path, zero-terminated (n chars); 17 + n: the
//   44-byte box information record.
constexpr size_t START_INFO_SHOW_PID = 4;
constexpr size_t START_INFO_DIAGNOSTIC_PID = 8;
constexpr size_t START_INFO_LANGUAGE = 12;
constexpr size_t START_INFO_PATH = 16;
constexpr size_t DIAGNOSE_PATH_SIZE = 100;  // 99 characters and the zero
constexpr size_t BOX_INFORMATION_SIZE = 44;

struct StartInformation {
    int32_t iShowProcessID = 0;
    int32_t iDiagnosticProcessID = 0;
    int32_t iLanguage = 0;
    char szPath[DIAGNOSE_PATH_SIZE] = {};
    char boxInformation[BOX_INFORMATION_SIZE] = {};
};

// Returns 0, or -1 (nothing written) when the path is not terminated within 99
// characters or the block does not fit the channel.
int StartInformationWrite(unsigned char *channel, size_t channelSize, const StartInformation &info);
// Returns 0, or -1 when the path is not terminated within 99 characters or the
// block passes the end of the channel (info is then left unchanged).
int StartInformationRead(const unsigned char *channel, size_t channelSize, StartInformation *pInfo);

// The interface box information record of this process: software version 8,
// hardware version 8, production date 15, serial number 13 bytes, each a
// zero-terminated text.  One definition serves the shell and the diagnostic
// programs (both link this module).
extern char g_BoxInformation[BOX_INFORMATION_SIZE];

// ---------------------------------------------------------------- the signal wait
// The one wait of every blocking exchange:
//   1. block the channel signal (added to the current mask);
//   2. set the wait flag;
//   3. signal the peer (when the exchange has one);
//   4./5. sleep with the channel signal let through until the handler has
//      changed the flag.
// A reply that arrives before the sleep stays pending and ends the first
// sleep, so no reply is lost.  The channel signal stays blocked afterwards;
// Unblock() lets it through again.
//
// ChannelWait splits the steps for exchanges whose request is not a plain
// signal (a fork, for instance): construct (step 1), set the flag and make the
// request, then Suspend.
class ChannelWait {
public:
    explicit ChannelWait(int iSignal);
    ChannelWait(const ChannelWait &) = delete;
    ChannelWait &operator=(const ChannelWait &) = delete;

    // Sleeps while *pFlag == waiting.  Ends early (returning 1) when pAbort is
    // given and becomes non-zero (a peer that died), and with -1 when the
    // CLOCK_REALTIME deadline passes.  Returns 0 when the flag changed.
    int Suspend(volatile sig_atomic_t *pFlag, sig_atomic_t waiting,
                const volatile sig_atomic_t *pAbort = nullptr, const struct timespec *pDeadline = nullptr);
    // Removes the channel signal from the process's mask.
    void Unblock();
    // Blocks or lets through the channel signal as it was before step 1.
    void Restore();

private:
    int m_iSignal;
    bool m_bWasBlocked;
    sigset_t m_sleepMask;  // the mask before step 1, without the channel signal
};

// Steps 1 to 5 with the flag set to 1 and waited on until it is no longer 1.
// With bSignalPeer the request is kill(peer, iSignal); a peer id below 1 or a
// failing kill ends the exchange at once with -1 (the flag is set back to 0).
// Returns 0, 1 for an abort (see Suspend) or -1.
int ChannelSignalWait(volatile sig_atomic_t *pFlag, int iSignal, bool bSignalPeer, pid_t peer,
                      const volatile sig_atomic_t *pAbort = nullptr);
