// Commands of the interface box: its identity (the 44-byte box information
// record) and the program loader that takes a program image in 256-byte
// blocks, each acknowledged by the box.
#pragma once

#include <vector>

// ---------------------------------------------------------------- the record
// Four zero-terminated texts: software version, hardware version, production
// date, serial number.
#define BOX_INFORMATION_LENGTH 44
#define BOX_INFO_SOFTWARE_OFFSET 0
#define BOX_INFO_SOFTWARE_SIZE 8
#define BOX_INFO_HARDWARE_OFFSET 8
#define BOX_INFO_HARDWARE_SIZE 8
#define BOX_INFO_DATE_OFFSET 16
#define BOX_INFO_DATE_SIZE 15
#define BOX_INFO_SERIAL_OFFSET 31
#define BOX_INFO_SERIAL_SIZE 13

enum BoxInformationField {
    BOX_INFO_SOFTWARE_VERSION = 0,
    BOX_INFO_HARDWARE_VERSION,
    BOX_INFO_PRODUCTION_DATE,
    BOX_INFO_SERIAL_NUMBER,
    BOX_INFO_FIELDS
};

// The record of this process (defined with the channel frames, which the
// diagnostic programs link as well).
extern char g_BoxInformation[BOX_INFORMATION_LENGTH];

// Copies one field of a record into pBuffer as a terminated text: at most the
// field's size in characters (a field that fills its room without a zero ends
// there) and at most iSize - 1.  Returns the text length, or -1 (buffer left
// alone) for a null record or buffer, iSize < 1 or an unknown field.
int GetBoxInformationText(const char *pRecord, int iField, char *pBuffer, int iSize);

// Formats the record from box identity information of 23 bytes (12-character
// serial number) or any other length (21 bytes, 10 characters): versions as
// "%d.%d", the date in the current language's format, every field cleared
// and terminated.  Returns 0, or -1 (record untouched) for null pointers or
// fewer than 21 bytes.
int FormatBoxInformation(const unsigned char *pInformation, int iLength, char *pRecord);

// Reads the box identity (GetSystemInformation) and formats the record.
// Returns 0, or the negative code of GetSystemInformation (the record is then
// left as it was).  The caller has chosen the port and sent ResetBox(1).
int GetBoxVersionInfomation(char *pRecord);

// ---------------------------------------------------------------- the loader
#define LOADER_BLOCK_COUNT 4  // data: 1 byte, number of blocks
#define LOADER_BEGIN 5        // data: 2 zero bytes
#define LOADER_BLOCK 6        // data: one 256-byte block
#define LOADER_END 7          // no data
#define LOADER_BLOCK_SIZE 256
// The block count is one byte: larger images cannot be announced.
#define LOADER_MAX_BLOCKS 255
// Longest data of a loader packet (its length field is N = data + 3).
#define LOADER_MAX_DATA 65532

// A loader packet: N = data length + 3 (big-endian), the command, the data,
// the XOR of every byte before it.  Empty when the data is too long.
std::vector<unsigned char> MakeLoaderPacket(unsigned char ucCommand, const unsigned char *pData, int iLength);
// The box's answer acknowledging a command: 0x00, 0x02, command, checksum.
std::vector<unsigned char> MakeLoaderAnswer(unsigned char ucCommand);
// Blocks an image of lSize bytes takes (the last one padded); -1 when the
// count cannot be announced (above 255) or the size is negative.
int DownloadBlockCount(long lSize);

// Sends one loader packet.  0, -14 (a byte failed) or -10 (data too long).
int DownloadPackage(unsigned char ucCommand, const unsigned char *pData, unsigned short usLength);
// Reads one loader answer: the acknowledged command 0 to 255, or -12 (length
// not 2), -13 (checksum), -14 (no byte).  Recorded with ErrorCode.
int ReceivePackageReturnCommand(void);
// Sends the packet and waits for its acknowledgement; up to 10 attempts, one
// second apart after a wrong or missing answer, each attempt after the first
// on an emptied input queue.  0 when acknowledged, otherwise the last answer
// or code (never 0).
int SendDownloadPackageGetAnswer(unsigned char ucCommand, const unsigned char *pData, unsigned short usLength);
// Sends one image block with command 6, padded with zero bytes to 256
// (iLength 0 to 256); the result as SendDownloadPackageGetAnswer.
int SendDownloadBlock(const unsigned char *pData, int iLength);
// The whole loader sequence for an image file, without progress reporting:
// reset to the loader, handshake (10 s), block count, begin, the blocks, end.
// 0, -11 (the port cannot be opened: nothing else is tried), -16 (no
// handshake), -17 (the image cannot be opened or read, or has more than 255
// blocks) or the failure of the first command not acknowledged.
int Download(const char *pFileName);
