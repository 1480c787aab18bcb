// Printed reports of the diagnostic screens and their common frame.
#include "screens/ScreenReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "print/PrintQueue.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "screens/ShowActiveTest.h"
#include "screens/ShowDataStream.h"
#include "screens/ShowMenu.h"
#include "screens/ShowTroubleCode.h"
#include "shell/CommunicationPacketFormat.h"
#include "widgets/FormatText.h"
#include "widgets/ListCtrlFormat.h"

// The opening line of every report's header and the closing line of its footer; REPORT_HYPHENS
// separates the header's parts.
static const char REPORT_EQUALS[] = "==============================";  // 30
static const char REPORT_HYPHENS[] = "------------------------------"; // 30
// SendPrintTail queues this line three times after the closing line.
static const char REPORT_FEED[] = "     ";
static const char REPORT_BOX_LABEL[] = "CORTALIX: ";
static const char MENU_REPORT_NOT_FOUND[] = "ID %X%X%X%X not found!!";
// The serial number is read from byte 31 of g_BoxInformation; strnlen with BOX_SERIAL_SIZE reads
// at most 13 bytes, so a serial with no terminator inside those bytes is still bounded.
static const size_t BOX_SERIAL_OFFSET = 31;
static const size_t BOX_SERIAL_SIZE = 13;

static bool IsArabic(void)
{
    return GetLanguage() == LANG_AR;
}

// Copies a text into a buffer of iSize bytes, cut to fit; 0, or -2 when it
// does not fit whole.
static int CopyLine(const std::string &line, char *pBuffer, int iSize, bool bCut)
{
    // With bCut set, a 40-character line in a 32-byte buffer keeps its first 31 characters and a
    // terminator; without it the buffer is left empty (when it has room for the terminator) and
    // nothing partial is returned.
    if (line.size() + 1 > static_cast<size_t>(iSize)) {
        if (!bCut) {
            if (iSize > 0)
                pBuffer[0] = '\0';
            return -2;
        }
        memcpy(pBuffer, line.data(), static_cast<size_t>(iSize) - 1);
        pBuffer[iSize - 1] = '\0';
        return 0;
    }
    memcpy(pBuffer, line.c_str(), line.size() + 1);
    return 0;
}

int GetVersion(char *pBuffer, int iSize)
{
    if (pBuffer == nullptr || iSize < 2)
        return -50;
    const char *pSerial = g_BoxInformation + BOX_SERIAL_OFFSET;
    std::string line = REPORT_BOX_LABEL;
    line.append(pSerial, strnlen(pSerial, BOX_SERIAL_SIZE));
    // The line is first cut to the report's box width, then CopyLine cuts it to the buffer as
    // well.
    const size_t iLimit = IsArabic() ? REPORT_BOX_LINE_WIDTH_ARABIC : REPORT_BOX_LINE_WIDTH;
    if (line.size() > iLimit)
        line.resize(iLimit);
    return CopyLine(line, pBuffer, iSize, true);
}

int GetLocalTime(char *pBuffer, int iSize)
{
    if (pBuffer == nullptr)
        return -50;
    time_t now = time(nullptr);
    struct tm local;
    // localtime_r fills the local struct given to it, so no shared static result is used.
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return -1;
    char szDate[DATE_STRING_SIZE] = {};
    char szTime[TIME_STRING_SIZE] = {};
    SetDateString(szDate, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    SetTimeString(szTime, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = ShowText[ST_DATE][GetLanguage()];
    line += szDate;
    line += ' ';
    line += szTime;
    line += ' ';
    // No cutting here: a buffer too small for the whole date line gives -2 rather than a clipped
    // date.
    return CopyLine(line, pBuffer, iSize, false);
}

void QueueReportRows(const char *pText, int iWidth)
{
    if (pText == nullptr || iWidth < 1)
        return;
    const int iRows = ListCtrlGetTextRowNum(pText, iWidth);
    // One byte more than the row width for the terminator; the buffer is zeroed before each row so
    // a shorter row carries nothing left over from the one before.
    std::vector<char> row(static_cast<size_t>(iWidth) + 1);
    for (int r = 0; r < iRows; ++r) {
        std::fill(row.begin(), row.end(), '\0');
        ListCtrlGetRowText(pText, row.data(), static_cast<int>(row.size()), r, iWidth);
        Add_PrintQueue(row.data());
    }
}

int SendPrintHead(const char *szTitle)
{
    // Set before the first line is queued and cleared only by SendPrintTail; every report in this
    // file calls SendPrintTail even when the header stopped early.
    bIsPrinting = 1;
    Add_PrintQueue(REPORT_EQUALS);
    Add_PrintQueue(ShowText[ST_REPORT_TITLE][GetLanguage()]);
    Add_PrintQueue(REPORT_HYPHENS);
    char szLine[128];
    int iResult = GetVersion(szLine, sizeof szLine);
    if (iResult != 0)
        return iResult;
    Add_PrintQueue(szLine);
    iResult = GetLocalTime(szLine, sizeof szLine);
    if (iResult != 0)
        return iResult;
    Add_PrintQueue(szLine);
    Add_PrintQueue(REPORT_HYPHENS);
    // A title longer than a report line is broken into rows.
    const int iWidth = IsArabic() ? REPORT_LINE_WIDTH_ARABIC : REPORT_LINE_WIDTH;
    // MENU_TEXT_SIZE + 1 zero bytes: strncpy copies at most MENU_TEXT_SIZE, so the last byte
    // always stays a terminator, and a null title leaves an empty line.
    std::vector<char> title(MENU_TEXT_SIZE + 1, '\0');
    if (szTitle != nullptr)
        strncpy(title.data(), szTitle, MENU_TEXT_SIZE);
    // With width 32, a 20-character title is queued as one line; a 50-character one is laid out in
    // place by ListCtrlFormatText and queued row by row.
    if (strlen(title.data()) <= static_cast<size_t>(iWidth)) {
        Add_PrintQueue(title.data());
    } else {
        ListCtrlFormatText(title.data(), static_cast<int>(title.size()), iWidth);
        QueueReportRows(title.data(), iWidth);
    }
    return 0;
}

void SendPrintTail(void)
{
    // The custom lines come before the closing line of equals signs.
    PrintCustomData();
    Add_PrintQueue(REPORT_EQUALS);
    for (int i = 0; i < 3; ++i)
        Add_PrintQueue(REPORT_FEED);
    bIsPrinting = 0;
}

int PrintMenu(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr || pPacket[PACKET_CODE] != CPT_MENU)
        return -1;
    const int iPayload = iShareLength - static_cast<int>(PACKET_HEADER_SIZE);
    // The item count is payload byte 2, read only when the payload has at least 3 bytes; otherwise
    // it is 0 and no items are printed.
    const int iCount = iPayload >= 3 ? pPacket[PACKET_PAYLOAD + 2] : 0;
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_TEXT]);
    // Entry 0 of the packet gives the title; items follow from entry 1.
    SendPrintHead(MenuTitleText(PacketID(pPacket, 0), pLib, MENU_REPORT_NOT_FOUND).c_str());
    Add_PrintQueue(REPORT_HYPHENS);
    const int iWidth = IsArabic() ? REPORT_MENU_WIDTH_ARABIC : REPORT_MENU_WIDTH;
    std::vector<char> buffer(MENU_TEXT_SIZE);
    // Items run from 1 to iCount - 1 and stop at the first entry for which PacketID gives null.
    for (int i = 1; i < iCount; ++i) {
        const unsigned char *pID = PacketID(pPacket, i);
        if (pID == nullptr)
            break;
        std::fill(buffer.begin(), buffer.end(), '\0');
        ListCtrlFormatMenu(pID, pLib, buffer.data(), MENU_TEXT_SIZE, iWidth);
        QueueReportRows(buffer.data(), iWidth);
    }
    SearchIdCloseFile(pLib);
    SendPrintTail();
    return 0;
}

int PrintTroubleCode(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr ||
        (pPacket[PACKET_CODE] != CPT_TROUBLE_CODE && pPacket[PACKET_CODE] != CPT_TROUBLE_CODE_EX))
        return -1;
    const int iLanguage = GetLanguage();
    const int iCount = TroubleCodeEntries(pPacket);
    char szNumber[16];
    // The count is padded to three digits: 7 codes give "007".
    snprintf(szNumber, sizeof szNumber, "%03d", iCount);
    SendPrintHead((std::string(ShowText[ST_TOTAL_CODES][iLanguage]) + szNumber).c_str());
    FileIssue *pCodeLib = SearchIdOpenFile(FileName[FN_TCODE]);
    FileIssue *pStatusLib = SearchIdOpenFile(FileName[FN_TCODES]);
    const int iWidth = IsArabic() ? REPORT_LINE_WIDTH_ARABIC : REPORT_LINE_WIDTH;
    std::vector<char> buffer(TROUBLE_CODE_ROW_SIZE);
    for (int k = 0; k < iCount; ++k) {
        const unsigned char *pCodeID = nullptr;
        const unsigned char *pStatusID = nullptr;
        const char *pCodeText = nullptr;
        // The loop ends at the first entry TroubleCodeEntry cannot give, so fewer codes than the
        // title's count may be printed.
        if (!TroubleCodeEntry(pPacket, k, &pCodeID, &pStatusID, &pCodeText))
            break;
        // Codes are numbered from 1: k = 0 prints "001:".
        snprintf(szNumber, sizeof szNumber, "%03d:", k + 1);
        Add_PrintQueue((std::string(ShowText[ST_CODE][iLanguage]) + szNumber).c_str());
        std::fill(buffer.begin(), buffer.end(), '\0');
        ListCtrlFormatTroubleCode(pCodeID, pStatusID, pCodeLib, pStatusLib, buffer.data(), TROUBLE_CODE_ROW_SIZE,
                                  iWidth, pCodeText);
        QueueReportRows(buffer.data(), iWidth);
    }
    // Both libraries are closed before the footer is queued.
    SearchIdCloseFile(pStatusLib);
    SearchIdCloseFile(pCodeLib);
    SendPrintTail();
    return 0;
}

int PrintDataStream(void)
{
    const unsigned char *pPacket = pShareAddress;
    DataStream *pStream = pSaveDataStream;
    // The body list must belong to a screen of this packet's code, so the saved names and units
    // match the page's values.
    if (pPacket == nullptr || pStream == nullptr || pBodyData == nullptr ||
        pBodyData->ucWndID != pPacket[PACKET_CODE])
        return -1;
    // n is the smallest of the three counts: 10 body items, 8 saved items and 12 page items print
    // 8, so k never passes the end of any of them.
    const int n = std::min({pBodyData->iItemNum, pStream->iItemNum, DataStreamPageItems(pPacket)});
    SendPrintHead(ShowText[ST_STREAM_REPORT_HEADER][GetLanguage()]);
    const int iWidth = IsArabic() ? REPORT_LINE_WIDTH_ARABIC : REPORT_LINE_WIDTH;
    std::vector<char> buffer(DATA_STREAM_ROW_SIZE);
    for (int k = 0; k < n; ++k) {
        const DataStreamItem &item = pStream->Items[static_cast<size_t>(k)];
        std::fill(buffer.begin(), buffer.end(), '\0');
        // Name and unit come from the saved stream, the value from the packet's text k.
        ListCtrlFormatDataStream(item.strName.c_str(), PacketText(pPacket, k), item.strUnit.c_str(), buffer.data(),
                                 DATA_STREAM_ROW_SIZE, iWidth);
        QueueReportRows(buffer.data(), iWidth);
    }
    SendPrintTail();
    return 0;
}

int PrintActiveTest(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr || pPacket[PACKET_CODE] != CPT_ACTIVE_TEST)
        return -1;
    SendPrintHead(ActiveTestTitle());
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_DSTREAM]);
    const int iWidth = IsArabic() ? REPORT_LINE_WIDTH_ARABIC : REPORT_LINE_WIDTH;
    // The item count comes from the packet alone; each item's ID and value text are read from it
    // by index.
    const int m = ActiveTestPageItems(pPacket);
    std::vector<char> buffer(ACTIVE_TEST_ROW_SIZE);
    for (int k = 0; k < m; ++k) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        ListCtrlFormatActiveTest(ActiveTestItemID(pPacket, k), PacketText(pPacket, k), pLib, buffer.data(),
                                 ACTIVE_TEST_ROW_SIZE, iWidth);
        QueueReportRows(buffer.data(), iWidth);
    }
    SearchIdCloseFile(pLib);
    SendPrintTail();
    return 0;
}
