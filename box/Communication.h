// Serial link to the interface box: the port and its two line settings,
// single bytes, the framed data packet, the ready handshake, the system
// information request, the box reset, time-outs and the error registers.
//
// One copy of the state per process; no locking.  The port is opened lazily
// by the first byte operation (or by OpenPort) and stays open until ClosePort
// or ResetBox.
#pragma once

#include <ctime>
#include <vector>

// ---------------------------------------------------------------- result codes
#define COMM_OK 0
#define COMM_ERR_TOO_LONG (-10)      // packet too long to send (or to receive into the buffer)
#define COMM_ERR_OPEN (-11)          // port cannot be opened; system information refused
#define COMM_ERR_LENGTH (-12)        // length complement wrong (or impossible length); bad loader answer length
#define COMM_ERR_CHECKSUM (-13)      // checksum mismatch
#define COMM_ERR_BYTE (-14)          // a byte could not be written, or none arrived in time
#define COMM_ERR_NOT_READY (-16)     // no answer to the ready handshake in time
#define COMM_ERR_DOWNLOAD_FILE (-17) // the download image cannot be used

// ---------------------------------------------------------------- line constants
#define COMM_PACKET_START1 0x55
#define COMM_PACKET_START2 0xAA
#define COMM_READY_REQUEST 0x55
#define COMM_READY_ANSWER 0xAA
// L = data length + 5 must stay below 65536.
#define COMM_MAX_DATA_LENGTH 65530
// Read time-outs of the two line settings.
#define COMM_READ_TIMEOUT_MS 2000
#define COMM_RESET_READ_TIMEOUT_MS 1000
// The system information: the request bytes and the two accepted lengths.
#define SYSTEM_INFORMATION_SIZE 23   // the longest information (buffer size)
#define SYSTEM_INFORMATION_SHORT 21
// Reset texts of the two modes (8 characters each, no terminator sent).
#define RESET_TEXT_NORMAL "5KAGCEPH"
#define RESET_TEXT_LOADER "7KVUEMES"
#define RESET_TEXT_LENGTH 8

// ---------------------------------------------------------------- state
// Time with milliseconds, counted on a clock that never jumps (the
// system-time settings of the user do not disturb time-outs).
struct CommTime {
    time_t time;             // whole seconds
    unsigned short millitm;  // milliseconds 0 to 999
};

extern int iErrorCode;   // result of the last recorded operation
extern int iErrorTimes;  // consecutive failed operations; 0 after a success
// Last port opening or last correctly received packet.
extern CommTime timebLastReceivePacket;

// The current time and the milliseconds elapsed since a time.
CommTime CommNow(void);
long CommElapsedMs(const CommTime &since);

// ---------------------------------------------------------------- port choice
// Port number selected by a profile file: key "Port" of section
// "Communication" (default "ttyS1"); 1 when the upper-cased value contains
// "TTYS1" or "COM2", else 0.
int CommunicationPortFromProfile(const char *pProfileName);
// Chooses the port from the profile file (SetCommunicationPort); returns 0.
int OpenCommunicationPort(const char *pProfileName);
// ClosePort; returns 0.
int CloseCommunicationPort(void);
void SetCommunicationPort(int iPort);
int GetCommunicationPort(void);

// ---------------------------------------------------------------- the port
// Closes an open port, notes the time, opens "/dev/ttyS<n>" (through the
// device root) with the normal settings (19200 baud, raw, 2 s read time-out),
// flushes the input queue and sleeps 80 ms.  0, or -11 when it cannot be opened.
int OpenPort(void);
void ClosePort(void);
// Flushes a queue of the open port: 0 input, 1 output, 2 both.
void ClearBuffer(int iQueue);
// Single bytes; the port is opened first when it is closed.  0 or -14 (the
// byte could not be written / no byte arrived within the read time-out).
int SendByte(unsigned char ucByte);
int ReceiveByte(unsigned char *pByte);

// ---------------------------------------------------------------- data packets
// The framed packet: 0x55 0xAA, L (big-endian, L = data length + 5), L with
// every bit inverted, the data, the XOR of everything from L on.  Empty when
// the data is too long.
std::vector<unsigned char> MakeDataPacket(const unsigned char *pData, int iLength);
// XOR of a run of bytes.
unsigned char XorBytes(const unsigned char *pData, size_t iLength, unsigned char ucStart = 0);

// Sends one packet byte by byte, then discards the input queue.  0, -10 (too
// long) or -14; the result is recorded with ErrorCode.
int SendData(const unsigned char *pData, int iLength);
// Receives one packet into pBuffer (iSize bytes).  Returns the data length;
// 0 on failure (GetErrorCode tells a good empty packet from a failure):
// -14 no byte in time, -12 bad length complement or a length below 5,
// -13 bad checksum, -10 a packet longer than the buffer (read whole and
// checked, nothing past the buffer is written).
int ReceiveData(unsigned char *pBuffer, int iSize);
// ReceiveData again while it fails with -14 and iTimeMs have not passed
// (checked between the calls, each of which may wait 2 s per byte).
int ReceiveDataByTime(unsigned char *pBuffer, int iSize, int iTimeMs);
// SendData, then ReceiveDataByTime; 0 when sending fails.
int SendDataToCortalixGetBinaryString(const unsigned char *pData, int iLength, unsigned char *pBuffer, int iSize,
                                      int iTimeMs);
// Milliseconds since timebLastReceivePacket.
long GetWaitTime(void);

// ---------------------------------------------------------------- box commands
// Ready handshake: sends 0x55 and reads one byte until the byte is 0xAA.
// Gives up with -16 when more than iSeconds whole seconds have passed
// (checked before each attempt); flushes both queues after a failed read.
int ReadyHandshake(int iSeconds);
// Reads the box identity: 21 or 23 information bytes into pBuffer (at least
// SYSTEM_INFORMATION_SIZE bytes).  Opens the port, runs the handshake (10 s),
// asks, closes the port.  Returns the information length or a negative code.
int GetSystemInformation(unsigned char *pBuffer);
// Sends the reset text of mode 0 (normal operation) or 1 (program loader) at
// the reset settings.  Leaves the normal port closed.  0 when sent, -14 when
// the text could not be written, -1 for another mode (nothing done), -11 when
// the port cannot be opened (a console message names the device; the calling
// process goes on and turns the code into a screen of its own).
int ResetBox(int iMode);

// ---------------------------------------------------------------- error registers
// Records a result: non-zero adds 1 to iErrorTimes, zero clears it.
void ErrorCode(int iCode);
void CleanErrorCode(void);
int GetErrorCode(void);
int GetErrorTimes(void);
