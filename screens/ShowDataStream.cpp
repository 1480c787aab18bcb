// The stream selection and data-stream screens.
#include "screens/ShowDataStream.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "resources/SearchID.h"
#include "screens/ScreenCallouts.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/Toolbar.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/DisplayLayout.h"
#include "widgets/DataStream.h"
#include "widgets/ListCtrlFormat.h"
#include "widgets/SharedFonts.h"

// Item formats and spacing of the body in the two display modes.
static const UINT TEXT_MODE_ITEM_FORMAT = 0x124;   // left, single line, vertically centred
static const UINT GRAPH_MODE_ITEM_FORMAT = 0x121;  // left, single line, from the top
static const int GRAPH_MODE_ITEM_INTERVAL = 3;
static const int BODY_TOP_SPACE = 3;

// ---------------------------------------------------------------- packets
static bool IsDataStreamPacketCode(unsigned char ucCode)
{
    return ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM || ucCode == CPT_DATA_STREAM_EX ||
           ucCode == CPT_VW_DATA_STREAM;
}

// Codes whose pages are groups of a longer list.
static bool IsGroupCode(int iCode)
{
    return iCode == CPT_AUDI_DATA_STREAM || iCode == CPT_VW_DATA_STREAM;
}

const unsigned char *DataStreamNameID(const unsigned char *pPacket, int i)
{
    if (pPacket == nullptr || i < 0)
        return nullptr;
    return PacketID(pPacket, pPacket[PACKET_CODE] == CPT_VW_DATA_STREAM ? 2 * i : i);
}

// Item i lies wholly inside the packet: its IDs and its terminated text.
static bool WholeItem(const unsigned char *pPacket, int i)
{
    if (DataStreamNameID(pPacket, i) == nullptr || PacketText(pPacket, i) == nullptr)
        return false;
    return pPacket[PACKET_CODE] != CPT_VW_DATA_STREAM || PacketID(pPacket, 2 * i + 1) != nullptr;
}

int DataStreamPageItems(const unsigned char *pPacket)
{
    if (pPacket == nullptr || !IsDataStreamPacketCode(pPacket[PACKET_CODE]))
        return 0;
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pEnd == nullptr)
        return 0;
    const unsigned char *pPayload = pPacket + PACKET_PAYLOAD;
    const long lPayload = pEnd - pPayload;
    int iCount = 0;
    if (pPacket[PACKET_CODE] == CPT_DATA_STREAM || pPacket[PACKET_CODE] == CPT_AUDI_DATA_STREAM)
        iCount = lPayload >= 1 ? pPayload[DATA_STREAM_SHORT_COUNT] : 0;
    else
        iCount = lPayload >= 2 ? static_cast<int>(GetBigEndian16(pPayload + DATA_STREAM_COUNT)) : 0;
    // Items lie one after another: when item k is whole, so are those before
    // it, and the last whole one is found by halving.
    int iLow = 0, iHigh = iCount;
    while (iLow < iHigh) {
        const int iMid = iLow + (iHigh - iLow + 1) / 2;
        if (WholeItem(pPacket, iMid - 1))
            iLow = iMid;
        else
            iHigh = iMid - 1;
    }
    return iLow;
}

// The first (or, with bSecond, the second) zero-terminated string of the
// record of an ID; bFound tells whether the library holds the ID.
static std::string LibraryText(const unsigned char *pID, FileIssue *pLib, bool bSecond, bool *pbFound = nullptr)
{
    if (pbFound != nullptr)
        *pbFound = false;
    if (pID == nullptr || pLib == nullptr)
        return std::string();
    std::vector<char> buffer(DATA_STREAM_TEXT_SIZE + 1, '\0');
    const int iFound = IdSearch(pID, buffer.data(), DATA_STREAM_TEXT_SIZE, pLib);
    if (iFound <= 0)
        return std::string();
    if (pbFound != nullptr)
        *pbFound = true;
    const size_t n = strnlen(buffer.data(), static_cast<size_t>(iFound));
    if (!bSecond)
        return std::string(buffer.data(), n);
    if (n + 1 >= static_cast<size_t>(iFound))
        return std::string();
    return std::string(buffer.data() + n + 1);
}

// ---------------------------------------------------------------- stream selection
void OnCreateStreamSelect(void)
{
    const unsigned char *pPacket = pShareAddress;
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pPacket == nullptr || pEnd == nullptr)
        return;
    const unsigned char ucCode = pPacket[PACKET_CODE];
    const unsigned char *pPayload = pPacket + PACKET_PAYLOAD;
    const size_t nPayload = static_cast<size_t>(pEnd - pPayload);
    // First visible item, item count and where the bitmap of the items
    // selected beforehand begins.
    int iFirst = 0, iCount = 0;
    size_t nBitmap = 0;
    if (ucCode == CPT_STREAM_SELECT) {
        iFirst = nPayload >= 1 ? pPayload[0] : 0;
        iCount = nPayload >= 2 ? pPayload[1] : 0;
        nBitmap = 2 + DISPLAY_ID_SIZE * static_cast<size_t>(iCount);
    } else {
        iFirst = nPayload >= 2 ? static_cast<int>(GetBigEndian16(pPayload + STREAM_SELECT_FIRST_VISIBLE)) : 0;
        iCount = nPayload >= 4 ? static_cast<int>(GetBigEndian16(pPayload + STREAM_SELECT_COUNT)) : 0;
        nBitmap = STREAM_SELECT_IDS + DISPLAY_ID_SIZE * static_cast<size_t>(iCount);
    }
    WriteDataStreamSelectAllItemtoPipe(pPacket, g_iExitThread);

    const int iLanguage = GetLanguage();
    ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_MULTISELECT,
                                      LISTCTRL_VARIABLE_ROWS, nullptr, nullptr);
    if (pBody != nullptr) {
        ListCtrlSetWndID(pBody, ucCode);
        ListCtrlSetFont(pBody, pFontMenuTitle, nullptr);
        ListCtrlSetTitle(pBody, ShowText[ST_SELECT_DATA_ITEM][iLanguage]);
        FileIssue *pLib = SearchIdOpenFile(FileName[FN_DSTREAM]);
        std::vector<char> buffer(DATA_STREAM_ROW_SIZE);
        for (int i = 0; i < iCount; ++i) {
            const unsigned char *pID = PacketID(pPacket, i);
            if (pID == nullptr)
                break;  // the IDs end with the packet
            std::fill(buffer.begin(), buffer.end(), '\0');
            ListCtrlFormatStreamName(pID, pLib, buffer.data(), DATA_STREAM_ROW_SIZE, pBody->iColNum);
            ListCtrlAddItem(pBody, buffer.data());
        }
        SearchIdCloseFile(pLib);

        const int iItems = pBody->iItemNum;
        if (iItems > 0)
            ListCtrlSetFirstLineItem(pBody, std::min(iFirst, iItems - 1));
        // The marks: the bitmap bytes the packet holds, and no mark beyond
        // the items shown.
        std::vector<unsigned char> marks(pBody->Selected.size(), 0);
        if (nBitmap < nPayload) {
            const size_t nCopy = std::min(marks.size(), nPayload - nBitmap);
            std::copy(pPayload + nBitmap, pPayload + nBitmap + nCopy, marks.begin());
        }
        for (size_t i = static_cast<size_t>(iItems); i < marks.size() * 8; ++i)
            marks[i / 8] &= static_cast<unsigned char>(~(0x80u >> (i % 8)));
        ListCtrlSetSelectedItem(pBody, marks.data(), static_cast<int>(marks.size()));
    }

    CreateListScreenBars(true);
}

// ---------------------------------------------------------------- value formats
char *StreamFormat(const char *pValue, char *pFormat)
{
    if (pFormat == nullptr)
        return nullptr;
    strcpy(pFormat, "%0.2f");
    if (pValue == nullptr)
        return nullptr;
    bool bPoint = false;
    int iDecimals = 0;
    for (const char *p = pValue; *p != '\0'; ++p) {
        if (*p == '-') {
            if (p != pValue)
                return nullptr;
        } else if (*p == '.') {
            if (bPoint)
                return nullptr;
            bPoint = true;
        } else if (*p >= '0' && *p <= '9') {
            if (bPoint)
                ++iDecimals;
        } else {
            return nullptr;
        }
    }
    pFormat[3] = static_cast<char>('0' + std::min(iDecimals, 9));
    return pFormat;
}

// The decimals of a format made by StreamFormat.
static int FormatDecimals(const std::string &format)
{
    if (format.size() >= 4 && format[3] >= '0' && format[3] <= '9')
        return format[3] - '0';
    return 2;
}

// A value text as the number a graph takes: as far as it reads as a number,
// within the range of a float.
static float ValueOf(const char *pValue)
{
    const double d = pValue != nullptr ? strtod(pValue, nullptr) : 0.0;
    if (!(d == d))
        return 0.0f;
    return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// ---------------------------------------------------------------- bounds
// Marks or unmarks row i by the bounds of its item in the open bounds
// library (see IsBound).
static void MarkBound(const unsigned char *pPacket, int i, FileIssue *pBoundsLib)
{
    bool bFound = false;
    const unsigned char *pID = DataStreamNameID(pPacket, i);
    const std::string lower = LibraryText(pID, pBoundsLib, false, &bFound);
    if (!bFound)
        return;  // no bounds: the row stays as it is
    const std::string upper = LibraryText(pID, pBoundsLib, true);
    char *pLowerEnd = nullptr;
    char *pUpperEnd = nullptr;
    const double dLower = strtod(lower.c_str(), &pLowerEnd);
    const double dUpper = strtod(upper.c_str(), &pUpperEnd);
    if (pLowerEnd == lower.c_str() || pUpperEnd == upper.c_str()) {
        // Bounds that are not two numbers mark nothing.
        ListCtrlUnStreamBound(pBodyData, i);
        return;
    }
    const char *pValue = PacketText(pPacket, i);
    const double dValue = pValue != nullptr ? strtod(pValue, nullptr) : 0.0;
    if (dValue > dUpper || dValue < dLower)
        ListCtrlStreamBound(pBodyData, i);
    else
        ListCtrlUnStreamBound(pBodyData, i);
}

int IsBound(int iItem)
{
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_DSTREAM_BOUNDS]);
    if (pLib == nullptr)
        return 0;
    if (pBodyData != nullptr && iItem >= 0 && iItem < pBodyData->iItemNum)
        MarkBound(pShareAddress, iItem, pLib);
    SearchIdCloseFile(pLib);
    return 1;
}

// ---------------------------------------------------------------- rows
// Lays out row i: name, value (none in graph mode) and unit.
// Lays out row i anew; true when its text changed (or the row is new).
static bool UpdateRow(ListCtrl *pBody, int i, const DataStreamItem &item, const char *pValue)
{
    std::vector<char> buffer(DATA_STREAM_ROW_SIZE, '\0');
    ListCtrlFormatDataStream(item.strName.c_str(), pValue, item.strUnit.c_str(), buffer.data(), DATA_STREAM_ROW_SIZE,
                             pBody->iColNum);
    if (i >= pBody->iItemNum) {
        ListCtrlAddItem(pBody, buffer.data());
        return true;
    }
    const char *pOld = pBody->ItemText[static_cast<size_t>(i)].get();
    if (pOld != nullptr && strcmp(pOld, buffer.data()) == 0)
        return false;
    ListCtrlUpdateItem(pBody, i, buffer.data());
    return true;
}

static bool IsNumeric(const DataStreamItem &item)
{
    return item.iGraphEnabled != 0;
}

// The items of the data stream on display that have a row.
static int ScreenItems(void)
{
    if (pBodyData == nullptr || pSaveDataStream == nullptr)
        return 0;
    return std::min(pBodyData->iItemNum, pSaveDataStream->iItemNum);
}

// ---------------------------------------------------------------- data stream
// The IDs (name, and unit for code 19) of the items the screen was built for,
// four bytes each in packet order.
static std::vector<unsigned char> s_ScreenItemIDs;

static std::vector<unsigned char> PageItemIDs(const unsigned char *pPacket, int n)
{
    std::vector<unsigned char> ids;
    const bool bUnits = pPacket[PACKET_CODE] == CPT_VW_DATA_STREAM;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < (bUnits ? 2 : 1); ++k)
            if (const unsigned char *pID = PacketID(pPacket, bUnits ? 2 * i + k : i))
                ids.insert(ids.end(), pID, pID + 4);
    return ids;
}

// The first page: the data stream object with every item's name, print
// format and unit, the body and the bars.  False when the object cannot be
// made.
static bool BuildDataStreamScreen(const unsigned char *pPacket, int n)
{
    const unsigned char ucCode = pPacket[PACKET_CODE];
    s_iPrintDataStreamTimes = 0;
    DataStreamDestroy(pSaveDataStream);
    pSaveDataStream = DataStreamCreate(n);
    if (pSaveDataStream == nullptr)
        return false;

    FileIssue *pNameLib = SearchIdOpenFile(FileName[FN_DSTREAM]);
    FileIssue *pUnitLib = ucCode == CPT_VW_DATA_STREAM ? SearchIdOpenFile(FileName[FN_DSTREAMU]) : nullptr;
    const int iLanguage = GetLanguage();
    char szFormat[STREAM_FORMAT_SIZE];
    for (int i = 0; i < n; ++i) {
        const unsigned char *pNameID = DataStreamNameID(pPacket, i);
        bool bFound = false;
        std::string name = LibraryText(pNameID, pNameLib, false, &bFound);
        if (!bFound)
            name = ShowText[ST_ID_UNDEFINED][iLanguage];
        // Code 19 names its unit by a second ID; the other codes keep it
        // behind the name in the name's record.
        const std::string unit = ucCode == CPT_VW_DATA_STREAM ? LibraryText(PacketID(pPacket, 2 * i + 1), pUnitLib, false)
                                                              : LibraryText(pNameID, pNameLib, true);
        const char *pFormat = StreamFormat(PacketText(pPacket, i), szFormat);
        DataStreamSetItem(pSaveDataStream, i, name.c_str(), pFormat, unit.c_str());
    }
    SearchIdCloseFile(pUnitLib);
    SearchIdCloseFile(pNameLib);

    ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_SINGLESELECT,
                                      LISTCTRL_VARIABLE_ROWS, nullptr, nullptr);
    if (pBody != nullptr) {
        ListCtrlSetWndID(pBody, ucCode);
        ListCtrlSetFont(pBody, pFontMenuTitle, nullptr);
        ListCtrlSetTitle(pBody, ShowText[ST_DATA_STREAM][iLanguage]);
    }
    if (ListCtrl *pBar = ShowReplaceList(&pButtonData1, SHOW_RC_BUTTON1, 0, 4, OnLButtonUp_PAGEUPDOWNGD,
                                         OnPreDraw_PAGEUPDOWNGD)) {
        ListCtrlSetFont(pBar, nullptr, pFontButtonText);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_UP][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_DOWN][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_SAVE][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_DIGITAL][iLanguage]);
    }
    CreateHomeBackPrintHelpBar();
    iShowGraphicNum = 0;
    SetShowFlags(1, 0, 1, 1, 0, 0, 0);
    return pBody != nullptr;
}

// A page of the data stream's item count: the samples, then the rows.
static bool ShowDataStreamPage(const unsigned char *pPacket, int n, bool bFirst)
{
    DataStream *pStream = pSaveDataStream;
    ListCtrl *pBody = pBodyData;
    DataStreamCurrentPositonMoveBack(pStream);
    for (int i = 0; i < n; ++i)
        if (IsNumeric(pStream->Items[static_cast<size_t>(i)]))
            DataStreamSetValue(pStream, i, ValueOf(PacketText(pPacket, i)));

    if (iShowGraphic == 1 && !bFirst) {
        // The graphs are drawn from the samples; the rows keep name and unit.
        for (int i = 0; i < n && i < pBody->iItemNum; ++i)
            if (IsNumeric(pStream->Items[static_cast<size_t>(i)]))
                UpdateRow(pBody, i, pStream->Items[static_cast<size_t>(i)], nullptr);
        return true;  // every curve moved on by a sample
    }
    bool bChanged = false;
    for (int i = 0; i < n; ++i)
        bChanged = UpdateRow(pBody, i, pStream->Items[static_cast<size_t>(i)], PacketText(pPacket, i)) || bChanged;
    // Bounds after all rows are in place (adding a row clears every mark).
    const ListCtrlBits marksBefore = pBody->StreamBound;
    if (FileIssue *pBoundsLib = SearchIdOpenFile(FileName[FN_DSTREAM_BOUNDS])) {
        for (int i = 0; i < n && i < pBody->iItemNum; ++i)
            MarkBound(pPacket, i, pBoundsLib);
        SearchIdCloseFile(pBoundsLib);
    }
    bChanged = bChanged || pBody->StreamBound != marksBefore;
    for (int i = 0; i < n; ++i) {
        const DataStreamItem &item = pStream->Items[static_cast<size_t>(i)];
        SaveStream(item.strName.c_str(), item.strUnit.c_str(), PacketText(pPacket, i), i, n);
    }
    return bChanged;
}

// What the bars of a data-stream screen show depends on, packed into one
// number: the answered flag, the recording state and the body's paging.
static int s_iBarsStateDrawn = -1;

static int BarsState(void)
{
    return (iForbidSendDataToDiagnose != 0 ? 1 : 0) | (iStreamIsSave != 0 ? 2 : 0) | (iStreamIsFirst != 0 ? 4 : 0) |
           (ListCtrlIsEnablePageUpDown(pBodyData, 0) ? 8 : 0) | (ListCtrlIsEnablePageUpDown(pBodyData, 1) ? 16 : 0);
}

void OnCreateDataStream(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr || !IsDataStreamPacketCode(pPacket[PACKET_CODE]))
        return;
    const unsigned char ucCode = pPacket[PACKET_CODE];
    const int n = DataStreamPageItems(pPacket);
    // A page of another code than the screen's starts a screen of its own.
    // So does a page of other items than the screen's (the next group of
    // a code 13 or 19 screen): its rows are named anew.
    const std::vector<unsigned char> ids = PageItemIDs(pPacket, n);
    const bool bFirst = iFirstDataStreamPack == 1 || pSaveDataStream == nullptr || pBodyData == nullptr ||
                        pBodyData->ucWndID != ucCode || (n == pSaveDataStream->iItemNum && ids != s_ScreenItemIDs);
    WriteDataStreamDataToPipe(pPacket, bFirst ? 1 : 0, n);
    if (bFirst && !BuildDataStreamScreen(pPacket, n)) {
        InvalidateRect(g_hShowWnd, nullptr, FALSE);
        return;  // the next page tries again
    }
    if (bFirst)
        s_ScreenItemIDs = ids;
    // One pending report a page: several presses of PRINT give reports of
    // successive pages.
    if (s_iPrintDataStreamTimes > 0) {
        --s_iPrintDataStreamTimes;
        PrintDataStream();
    }
    // A page of another item count (with no other screen in between)
    // changes nothing.
    const bool bRowsChanged = n == pSaveDataStream->iItemNum && ShowDataStreamPage(pPacket, n, bFirst);
    iFirstDataStreamPack = 0;
    // A new screen is drawn whole.  A page that continues it redraws the
    // body when a row, a mark or a curve changed, and the bars only when
    // what their buttons show may have changed.
    const int iBars = BarsState();
    if (bFirst || iBars != s_iBarsStateDrawn)
        InvalidateRect(g_hShowWnd, nullptr, FALSE);
    else if (bRowsChanged) {
        // The list areas are inclusive, window rectangles exclusive.
        const RECT rcBody = {SHOW_RC_BODY.left, SHOW_RC_BODY.top, SHOW_RC_BODY.right + 1, SHOW_RC_BODY.bottom + 1};
        InvalidateRect(g_hShowWnd, &rcBody, FALSE);
    }
    s_iBarsStateDrawn = iBars;
}

// ---------------------------------------------------------------- display modes
// Text -> one graph a page -> two graphs a page -> text.
static void SwitchDisplayMode(void)
{
    ListCtrl *pBody = pBodyData;
    DataStream *pStream = pSaveDataStream;
    if (pBody == nullptr || pStream == nullptr)
        return;
    const int n = ScreenItems();
    if (iShowGraphicNum == 0 && !DataStreamIsEnableGraphic(pStream, pBody))
        return;  // nothing on this page can be drawn as a graph
    if (iShowGraphicNum < 2) {
        iShowGraphic = 1;
        ++iShowGraphicNum;
        ListCtrlSetShowRowOrColNumber(pBody, iShowGraphicNum);
        ListCtrlSetItemInterval(pBody, GRAPH_MODE_ITEM_INTERVAL);
        ListCtrlSetContainStyle(pBody, GRAPH_MODE_ITEM_FORMAT);
        ListCtrlSetContainTopSpace(pBody, BODY_TOP_SPACE);
        for (int i = 0; i < n; ++i) {
            const DataStreamItem &item = pStream->Items[static_cast<size_t>(i)];
            if (IsNumeric(item))
                UpdateRow(pBody, i, item, nullptr);
            else
                ListCtrlHideItem(pBody, i);
        }
    } else {
        iShowGraphic = 0;
        iShowGraphicNum = 0;
        ListCtrlSetShowRowOrColNumber(pBody, LISTCTRL_VARIABLE_ROWS);
        ListCtrlSetItemInterval(pBody, 0);
        ListCtrlSetContainStyle(pBody, TEXT_MODE_ITEM_FORMAT);
        ListCtrlSetContainTopSpace(pBody, BODY_TOP_SPACE);
        // Numeric items show their newest sample; the others the text of the
        // page on display.
        const unsigned char *pPage = pShareAddress;
        const bool bPageOfScreen = pPage != nullptr && pPage[PACKET_CODE] == pBody->ucWndID &&
                                   DataStreamPageItems(pPage) == pStream->iItemNum;
        for (int i = 0; i < n; ++i) {
            const DataStreamItem &item = pStream->Items[static_cast<size_t>(i)];
            if (IsNumeric(item) && pStream->iNewest >= 0) {
                const float fValue = pStream->Values[static_cast<size_t>(i) * DATASTREAM_RING_SIZE +
                                                     static_cast<size_t>(pStream->iNewest)];
                char szValue[64];
                snprintf(szValue, sizeof szValue, "%.*f", FormatDecimals(item.strFormat), static_cast<double>(fValue));
                UpdateRow(pBody, i, item, szValue);
            } else if (!IsNumeric(item) && bPageOfScreen) {
                UpdateRow(pBody, i, item, PacketText(pPage, i));
            }
            ListCtrlShowItem(pBody, i);
        }
        ListCtrlFitFirstLineItem(pBody);
    }
    InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

// ---------------------------------------------------------------- the bar
void OnLButtonUp_PAGEUPDOWNGD(int iItem)
{
    ListCtrl *pBody = pBodyData;
    if (pBody == nullptr)
        return;
    switch (iItem) {
    case DATA_STREAM_PAGE_UP:
    case DATA_STREAM_PAGE_DOWN:
        if (ListCtrlIsEnablePageUpDown(pBody, iItem)) {
            ListCtrlPageUpDown(pBody, iItem);
            InvalidateRect(g_hShowWnd, nullptr, FALSE);
        } else if (IsGroupCode(pBody->ucWndID) && iForbidSendDataToDiagnose == 0) {
            // Past the group's end: the previous or next group is asked for
            // with the answer to the next page (unless BACK came first).
            ucBackStatus = iItem == DATA_STREAM_PAGE_UP ? DATA_STREAM_PREVIOUS_GROUP : DATA_STREAM_NEXT_GROUP;
        }
        break;
    case DATA_STREAM_SAVE:
        if (iShowGraphic == 1)
            break;  // graphs are not recorded
        if (iStreamIsSave == 1)
            StopStream();
        OnCreateSaveDlg();
        InvalidateRect(g_hShowWnd, nullptr, FALSE);
        break;
    case DATA_STREAM_MODE:
        if (iStreamIsSave == 1)
            break;  // a recording takes text pages only
        SwitchDisplayMode();
        break;
    default:
        break;
    }
}

// Relabels a button when its text is not the label already.
static void Relabel(ListCtrl *pList, int iItem, const char *pLabel)
{
    if (iItem < pList->iItemNum && pList->ItemText[static_cast<size_t>(iItem)] &&
        strcmp(pList->ItemText[static_cast<size_t>(iItem)].get(), pLabel) != 0)
        ListCtrlUpdateItem(pList, iItem, pLabel);
}

void OnPreDraw_PAGEUPDOWNGD(ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    const int iLanguage = GetLanguage();
    ListCtrlEnableAllItem(pList);
    static const int NEXT_MODE_LABEL[3] = {ST_GRAPHIC_1, ST_GRAPHIC_2, ST_DIGITAL};
    Relabel(pList, DATA_STREAM_MODE, ShowText[NEXT_MODE_LABEL[std::clamp(iShowGraphicNum, 0, 2)]][iLanguage]);
    // Group pages keep their page buttons to ask for other groups, unless
    // the screen has answered already (BACK).
    const int iKind = pBodyData != nullptr ? pBodyData->ucWndID : 0;
    if (!IsGroupCode(iKind) || iForbidSendDataToDiagnose == 1) {
        if (!ListCtrlIsEnablePageUpDown(pBodyData, 0))
            ListCtrlDisableItem(pList, DATA_STREAM_PAGE_UP);
        if (!ListCtrlIsEnablePageUpDown(pBodyData, 1))
            ListCtrlDisableItem(pList, DATA_STREAM_PAGE_DOWN);
    }
    if (iStreamIsSave == 1) {
        Relabel(pList, DATA_STREAM_SAVE, ShowText[ST_STOP][iLanguage]);
        ListCtrlDisableItem(pList, DATA_STREAM_MODE);
        if (iStreamIsFirst == 1)
            ListCtrlDisableItem(pList, DATA_STREAM_SAVE);
    } else {
        Relabel(pList, DATA_STREAM_SAVE, ShowText[ST_SAVE][iLanguage]);
    }
    if (!DataStreamIsEnableGraphic(pSaveDataStream, pBodyData))
        ListCtrlDisableItem(pList, DATA_STREAM_MODE);
    if (iShowGraphic == 1)
        ListCtrlDisableItem(pList, DATA_STREAM_SAVE);
}
