// Commands of the interface box: identity record and program loader.
#include "box/BoxInterface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "box/Communication.h"
#include "resources/Language.h"

namespace {

// The byte range one field occupies in the 44-byte record.
struct FieldPlace {
    int offset;
    int size;
};

// Indexed by BoxInformationField, so the order must stay software, hardware, date, serial; the
// ranges 0+8, 8+8, 16+15 and 31+13 tile the 44 bytes.
const FieldPlace kFields[BOX_INFO_FIELDS] = {
    {BOX_INFO_SOFTWARE_OFFSET, BOX_INFO_SOFTWARE_SIZE},
    {BOX_INFO_HARDWARE_OFFSET, BOX_INFO_HARDWARE_SIZE},
    {BOX_INFO_DATE_OFFSET, BOX_INFO_DATE_SIZE},
    {BOX_INFO_SERIAL_OFFSET, BOX_INFO_SERIAL_SIZE},
};

// Copies a text of at most iLength bytes (less when a zero comes first) into
// a field, cut to the field's room and terminated.
void PutField(char *pRecord, int iField, const char *pText, size_t iLength)
{
    const FieldPlace &f = kFields[iField];
    char *dst = pRecord + f.offset;
    // Clearing the whole field first means a shorter text leaves none of the old bytes behind, and
    // the field always keeps a final zero; the 13-byte serial field, for example, holds at most 12
    // characters.
    std::memset(dst, 0, static_cast<size_t>(f.size));
    size_t n = strnlen(pText, iLength);
    if (n > static_cast<size_t>(f.size) - 1)
        n = static_cast<size_t>(f.size) - 1;
    std::memcpy(dst, pText, n);
}

}  // namespace

// ---------------------------------------------------------------- the record

int GetBoxInformationText(const char *pRecord, int iField, char *pBuffer, int iSize)
{
    if (pRecord == nullptr || pBuffer == nullptr || iSize < 1 || iField < 0 || iField >= BOX_INFO_FIELDS)
        return -1;
    const FieldPlace &f = kFields[iField];
    // The scan is bounded by the field size because a field that fills its room has no zero; with
    // a 15-byte date field and iSize 8, at most 7 characters are copied.
    size_t n = strnlen(pRecord + f.offset, static_cast<size_t>(f.size));
    if (n > static_cast<size_t>(iSize) - 1)
        n = static_cast<size_t>(iSize) - 1;
    std::memcpy(pBuffer, pRecord + f.offset, n);
    pBuffer[n] = '\0';
    return static_cast<int>(n);
}

int FormatBoxInformation(const unsigned char *pInformation, int iLength, char *pRecord)
{
    if (pInformation == nullptr || pRecord == nullptr || iLength < SYSTEM_INFORMATION_SHORT)
        return -1;
    // The 23-byte form has its date at byte 16; any other length has it at byte 14, which leaves a
    // serial of 12 or 10 bytes.
    const bool bLong = iLength == SYSTEM_INFORMATION_SIZE;
    const int dateAt = bLong ? 16 : 14;
    char text[DATE_STRING_SIZE];

    // Bytes 2 and 3 give the software version and bytes 0 and 1 the hardware version; {1,0,2,5}
    // yields "2.5" and "1.0".
    std::snprintf(text, sizeof text, "%d.%d", pInformation[2], pInformation[3]);
    PutField(pRecord, BOX_INFO_SOFTWARE_VERSION, text, sizeof text);
    std::snprintf(text, sizeof text, "%d.%d", pInformation[0], pInformation[1]);
    PutField(pRecord, BOX_INFO_HARDWARE_VERSION, text, sizeof text);

    const unsigned char *d = pInformation + dateAt;
    // Each date digit is a separate byte; for example, digits {2,3,0,7,1,5} give the year 2023,
    // month 7 and day 15.
    const int year = 2000 + 10 * d[0] + d[1];
    const int month = 10 * d[2] + d[3];
    const int day = 10 * d[4] + d[5];
    // The buffer is zeroed, and its last byte forced to zero after SetDateString, so the text
    // PutField receives is terminated within the buffer.
    std::memset(text, 0, sizeof text);
    SetDateString(text, year, month, day);
    text[sizeof text - 1] = '\0';
    PutField(pRecord, BOX_INFO_PRODUCTION_DATE, text, sizeof text);

    // The serial number runs from byte 4 up to the date (or a zero before it).
    PutField(pRecord, BOX_INFO_SERIAL_NUMBER, reinterpret_cast<const char *>(pInformation + 4),
             static_cast<size_t>(dateAt - 4));
    return 0;
}

int GetBoxVersionInfomation(char *pRecord)
{
    unsigned char information[SYSTEM_INFORMATION_SIZE];
    std::memset(information, 0, sizeof information);
    const int length = GetSystemInformation(information);
    if (length < 0)
        return length;
    if (pRecord != nullptr)
        FormatBoxInformation(information, length, pRecord);
    return 0;
}

// ---------------------------------------------------------------- the loader

std::vector<unsigned char> MakeLoaderPacket(unsigned char ucCommand, const unsigned char *pData, int iLength)
{
    std::vector<unsigned char> packet;
    if (iLength < 0 || iLength > LOADER_MAX_DATA || (pData == nullptr && iLength > 0))
        return packet;
    // N counts the two length bytes, the command and the data, but not the checksum; a one-byte
    // block count therefore goes out as 00 04 04 count checksum.
    const unsigned int N = static_cast<unsigned int>(iLength) + 3;
    packet.reserve(static_cast<size_t>(iLength) + 4);
    packet.push_back(static_cast<unsigned char>(N >> 8));
    packet.push_back(static_cast<unsigned char>(N & 0xFF));
    packet.push_back(ucCommand);
    if (iLength > 0)
        packet.insert(packet.end(), pData, pData + iLength);
    // The checksum is the XOR of every byte already pushed: the length, the command and the data.
    packet.push_back(XorBytes(packet.data(), packet.size()));
    return packet;
}

std::vector<unsigned char> MakeLoaderAnswer(unsigned char ucCommand)
{
    // Because 0x00 ^ 0x02 is 0x02, the checksum equals the command XOR 0x02.
    return {0x00, 0x02, ucCommand, static_cast<unsigned char>(0x00 ^ 0x02 ^ ucCommand)};
}

int DownloadBlockCount(long lSize)
{
    if (lSize < 0)
        return -1;
    // The division rounds up: 300 bytes need 2 blocks and 0 bytes need 0 blocks, and 255 * 256 =
    // 65280 bytes is the largest accepted image.
    const long blocks = lSize / LOADER_BLOCK_SIZE + (lSize % LOADER_BLOCK_SIZE > 0 ? 1 : 0);
    return blocks > LOADER_MAX_BLOCKS ? -1 : static_cast<int>(blocks);
}

int DownloadPackage(unsigned char ucCommand, const unsigned char *pData, unsigned short usLength)
{
    // usLength can reach 65535, above LOADER_MAX_DATA, and the packet then comes back empty.
    const std::vector<unsigned char> packet = MakeLoaderPacket(ucCommand, pData, usLength);
    if (packet.empty())
        return COMM_ERR_TOO_LONG;
    for (unsigned char b : packet) {
        const int result = SendByte(b);
        if (result != COMM_OK)
            return result;
    }
    return COMM_OK;
}

static int ReadLoaderAnswer(void)
{
    unsigned char answer[4];
    for (int i = 0; i < 2; ++i)
        if (ReceiveByte(&answer[i]) != COMM_OK)
            return COMM_ERR_BYTE;
    // The length bytes are checked before the rest is read, so an answer of the wrong length
    // consumes no more bytes.
    if (answer[0] != 0x00 || answer[1] != 0x02)
        return COMM_ERR_LENGTH;
    for (int i = 2; i < 4; ++i)
        if (ReceiveByte(&answer[i]) != COMM_OK)
            return COMM_ERR_BYTE;
    if (answer[3] != XorBytes(answer, 3))
        return COMM_ERR_CHECKSUM;
    return answer[2];
}

int ReceivePackageReturnCommand(void)
{
    const int result = ReadLoaderAnswer();
    // Whatever comes back, whether a command number or an error code, is recorded.
    ErrorCode(result);
    return result;
}

int SendDownloadPackageGetAnswer(unsigned char ucCommand, const unsigned char *pData, unsigned short usLength)
{
    int result = COMM_ERR_BYTE;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        // A resend starts on an empty input queue: what is still there (a
        // stray byte, the rest of a spoiled or late answer) would otherwise
        // be read as the start of this attempt's acknowledgement, and every
        // later attempt would read one answer out of step.
        if (attempt > 1)
            ClearBuffer(0);
        result = DownloadPackage(ucCommand, pData, usLength);
        if (result == COMM_ERR_TOO_LONG)
            return result;  // no attempt can change that
        if (result != COMM_OK)
            continue;
        result = ReceivePackageReturnCommand();
        if (result == ucCommand)
            return COMM_OK;
        if (result == COMM_OK)
            result = -1;  // an acknowledgement of command 0 is still a wrong one
        // The wait happens only after a packet went out but its answer was missing or wrong; a
        // failed send retries at once.
        sleep(1);
    }
    return result;
}

int SendDownloadBlock(const unsigned char *pData, int iLength)
{
    if (iLength < 0 || iLength > LOADER_BLOCK_SIZE || (pData == nullptr && iLength > 0))
        return COMM_ERR_TOO_LONG;
    // A block is always sent as 256 bytes, so a 44-byte last piece goes out followed by 212 zero
    // bytes.
    unsigned char block[LOADER_BLOCK_SIZE];
    std::memset(block, 0, sizeof block);
    if (iLength > 0)
        std::memcpy(block, pData, static_cast<size_t>(iLength));
    return SendDownloadPackageGetAnswer(LOADER_BLOCK, block, LOADER_BLOCK_SIZE);
}

// The loader sequence on an open port and image.
static int SendImage(FILE *pFile, long lSize)
{
    const int blocks = DownloadBlockCount(lSize);
    if (blocks < 0)
        return COMM_ERR_DOWNLOAD_FILE;
    const unsigned char count = static_cast<unsigned char>(blocks);
    int result = SendDownloadPackageGetAnswer(LOADER_BLOCK_COUNT, &count, 1);
    if (result != COMM_OK)
        return result;
    static const unsigned char begin[2] = {0, 0};
    result = SendDownloadPackageGetAnswer(LOADER_BEGIN, begin, 2);
    if (result != COMM_OK)
        return result;
    unsigned char block[LOADER_BLOCK_SIZE];
    // Exactly lSize bytes are read; an empty image sends count 0, begin and end, with no blocks in
    // between.
    for (long left = lSize; left > 0;) {
        const size_t want = left >= LOADER_BLOCK_SIZE ? LOADER_BLOCK_SIZE : static_cast<size_t>(left);
        if (std::fread(block, 1, want, pFile) != want)
            return COMM_ERR_DOWNLOAD_FILE;  // the file shrank under us
        result = SendDownloadBlock(block, static_cast<int>(want));
        if (result != COMM_OK)
            return result;
        left -= static_cast<long>(want);
    }
    return SendDownloadPackageGetAnswer(LOADER_END, nullptr, 0);
}

int Download(const char *pFileName)
{
    // ResetBox(1) switches the box to its loader; only a port that cannot be opened stops here,
    // and any other reset result goes on to the handshake.
    if (ResetBox(1) == COMM_ERR_OPEN) {
        ErrorCode(COMM_ERR_OPEN);
        return COMM_ERR_OPEN;
    }
    OpenPort();
    int result = ReadyHandshake(10);
    if (result == COMM_OK) {
        FILE *file = pFileName != nullptr ? std::fopen(pFileName, "rb") : nullptr;
        struct stat st;
        // The size comes from fstat on the opened file, so it describes the file being read;
        // S_ISREG turns away directories and devices.
        if (file == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
            result = COMM_ERR_DOWNLOAD_FILE;
        } else {
            result = SendImage(file, static_cast<long>(st.st_size));
        }
        if (file != nullptr)
            std::fclose(file);
    }
    // The port is closed and the result recorded on every path once the port has been opened.
    ClosePort();
    ErrorCode(result);
    return result;
}
