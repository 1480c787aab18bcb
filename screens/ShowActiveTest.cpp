// The actuation test screen.
#include "screens/ShowActiveTest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "resources/SearchID.h"
#include "screens/ScreenCallouts.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/DisplayLayout.h"
#include "widgets/ListCtrlFormat.h"
#include "widgets/SharedFonts.h"

// The test's buttons when they scroll, between their two arrows; otherwise
// they take the whole second bar.
static const RECT RC_SCROLLING_BUTTONS = {14, 261, 225, 299};
static const RECT RC_LEFT_ARROW = {0, 261, 14, 299};
static const RECT RC_RIGHT_ARROW = {225, 261, 239, 299};
static const char TITLE_NOT_FOUND[] = "IDS_ACTIVE_TEST_TITLE";

// The screen's title and its test buttons, fixed by its first page.
static std::string s_strTitle;
static int s_iButtons = 0;

const char *ActiveTestTitle(void)
{
    return s_strTitle.c_str();
}

int ActiveTestButtons(void)
{
    return s_iButtons;
}

// ---------------------------------------------------------------- packets
// The payload of a code-9 packet and its size; false for any other packet.
static bool ActiveTestPayload(const unsigned char *pPacket, const unsigned char **ppPayload, size_t *pnPayload)
{
    if (pPacket == nullptr || pPacket[PACKET_CODE] != CPT_ACTIVE_TEST)
        return false;
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pEnd == nullptr)
        return false;
    *ppPayload = pPacket + PACKET_PAYLOAD;
    *pnPayload = static_cast<size_t>(pEnd - *ppPayload);
    return true;
}

int ActiveTestPageButtons(const unsigned char *pPacket)
{
    const unsigned char *pPayload = nullptr;
    size_t nPayload = 0;
    if (!ActiveTestPayload(pPacket, &pPayload, &nPayload) || nPayload < 1)
        return 0;
    const size_t n = pPayload[ACTIVE_TEST_BUTTON_COUNT];
    const size_t nInside = (nPayload - ACTIVE_TEST_BUTTONS) / DISPLAY_ID_SIZE;
    return static_cast<int>(std::min(n, nInside));
}

const unsigned char *ActiveTestItemID(const unsigned char *pPacket, int k)
{
    const unsigned char *pPayload = nullptr;
    size_t nPayload = 0;
    if (k < 0 || !ActiveTestPayload(pPacket, &pPayload, &nPayload) || nPayload < 1)
        return nullptr;
    return PacketID(pPacket, pPayload[ACTIVE_TEST_BUTTON_COUNT] + k);
}

int ActiveTestPageItems(const unsigned char *pPacket)
{
    const unsigned char *pPayload = nullptr;
    size_t nPayload = 0;
    if (!ActiveTestPayload(pPacket, &pPayload, &nPayload) || nPayload < 1)
        return 0;
    const size_t nCountOffset = ActiveTestItemCountOffset(pPayload[ACTIVE_TEST_BUTTON_COUNT]);
    if (nCountOffset >= nPayload)
        return 0;  // the buttons run off the packet: no item count
    const int m = pPayload[nCountOffset];
    int k = 0;
    while (k < m && ActiveTestItemID(pPacket, k) != nullptr && PacketText(pPacket, k) != nullptr)
        ++k;
    return k;
}

const unsigned char *ActiveTestTitleID(const unsigned char *pPacket)
{
    const unsigned char *pPayload = nullptr;
    size_t nPayload = 0;
    if (!ActiveTestPayload(pPacket, &pPayload, &nPayload) || nPayload < 1)
        return nullptr;
    const size_t n = pPayload[ACTIVE_TEST_BUTTON_COUNT];
    const size_t nCountOffset = ActiveTestItemCountOffset(n);
    if (nCountOffset >= nPayload)
        return nullptr;
    const int m = pPayload[nCountOffset];
    if (ActiveTestPageItems(pPacket) != m)
        return nullptr;  // the items run off the packet: nothing follows them
    const unsigned char *pAfter = pPayload + ActiveTestItemsOffset(n);
    if (m > 0) {
        const char *pLast = PacketText(pPacket, m - 1);
        pAfter = reinterpret_cast<const unsigned char *>(pLast + strlen(pLast) + 1);
    }
    return pPayload + nPayload - pAfter >= static_cast<ptrdiff_t>(DISPLAY_ID_SIZE) ? pAfter : nullptr;
}

// The title of a first page: the text of its title ID, a fixed text when
// the library lacks it, or the standard title when the page has none.
static std::string TitleOf(const unsigned char *pPacket)
{
    const unsigned char *pID = ActiveTestTitleID(pPacket);
    if (pID == nullptr)
        return ShowText[ST_ACTUATION_TEST][GetLanguage()];
    std::vector<char> buffer(ACTIVE_TEST_TEXT_SIZE + 1, '\0');
    if (GetTextFromTextLib(GetBigEndian32(pID), buffer.data(), ACTIVE_TEST_TEXT_SIZE) <= 0)
        return TITLE_NOT_FOUND;
    return buffer.data();
}

// ---------------------------------------------------------------- building
static ListCtrl *CreateBody(void)
{
    ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_DISPLAYONLY,
                                      LISTCTRL_VARIABLE_ROWS, nullptr, nullptr);
    if (pBody == nullptr)
        return nullptr;
    ListCtrlSetWndID(pBody, CPT_ACTIVE_TEST);
    ListCtrlSetFont(pBody, pFontMenuTitle, nullptr);
    ListCtrlSetTitle(pBody, s_strTitle.c_str());
    return pBody;
}

// The rows of a page: renewed in place when the page has as many items as
// the body has rows, else laid out anew on the same page of rows (or the
// last one, when the rows got fewer).
static void FillRows(ListCtrl *pBody, const unsigned char *pPacket)
{
    const int m = ActiveTestPageItems(pPacket);
    const bool bSameRows = pBody->iItemNum == m;
    const int iFirst = pBody->iFirstLineItem;
    if (!bSameRows)
        ListCtrlDeleteAllItem(pBody);
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_DSTREAM]);
    std::vector<char> buffer(ACTIVE_TEST_ROW_SIZE);
    for (int k = 0; k < m; ++k) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        ListCtrlFormatActiveTest(ActiveTestItemID(pPacket, k), PacketText(pPacket, k), pLib, buffer.data(),
                                 ACTIVE_TEST_ROW_SIZE, pBody->iColNum);
        if (bSameRows)
            ListCtrlUpdateItem(pBody, k, buffer.data());
        else
            ListCtrlAddItem(pBody, buffer.data());
    }
    SearchIdCloseFile(pLib);
    if (bSameRows)
        return;
    if (pBody->iItemNum == 0) {
        ListCtrlSetFirstLineItem(pBody, -1);
    } else if (iFirst >= pBody->iItemNum) {
        ListCtrlSetFirstLineItem(pBody, pBody->iItemNum - 1);
        ListCtrlFitFirstLineItem(pBody);
    }
}

static ListCtrl *CreateArrow(ListCtrl **ppArrow, const RECT &rcArea, ListCtrlButtonUpProc pButtonUp,
                             ListCtrlPreDrawProc pPreDraw, const char *pLabel)
{
    // Kept from an earlier test: relabelled (the language may differ).
    if (*ppArrow != nullptr && (*ppArrow)->iItemNum == 1) {
        ListCtrlUpdateItem(*ppArrow, 0, pLabel);
        return *ppArrow;
    }
    ListCtrl *pArrow = ShowReplaceList(ppArrow, rcArea, 0, 1, pButtonUp, pPreDraw);
    if (pArrow != nullptr) {
        ListCtrlSetFont(pArrow, nullptr, pFontButtonText);
        ListCtrlAddItem(pArrow, pLabel);
    }
    return pArrow;
}

// The two bars of a first page, and the arrows when the buttons scroll.
static void CreateBars(const unsigned char *pPacket)
{
    const int iLanguage = GetLanguage();
    if (ListCtrl *pBar = ShowReplaceList(&pButtonData1, SHOW_RC_BUTTON1, 0, 3, OnLButtonUp_PAGEUPDOWNPRINT,
                                         OnPreDraw_PAGEUPDOWNPRINT)) {
        ListCtrlSetFont(pBar, nullptr, pFontButtonText);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_UP][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_DOWN][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_PRINT][iLanguage]);
    }

    const int n = ActiveTestPageButtons(pPacket);
    const bool bScroll = n > ACTIVE_TEST_BAR_COLUMNS;
    s_iButtons = 0;
    ListCtrl *pBar = ShowReplaceList(&pButtonData2, bScroll ? RC_SCROLLING_BUTTONS : SHOW_RC_BUTTON2, 0,
                                     bScroll ? ACTIVE_TEST_BAR_COLUMNS : std::max(n, 1),
                                     OnLButtonUp_ActiveTestButton, OnPreDraw_ActiveTestButton);
    if (pBar == nullptr)
        return;
    ListCtrlSetFont(pBar, nullptr, pFontButtonText);
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_TEXT]);
    std::vector<char> buffer(ACTIVE_TEST_TEXT_SIZE + 1);
    for (int i = 0; i < n; ++i) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        IdSearch(PacketID(pPacket, i), buffer.data(), ACTIVE_TEST_TEXT_SIZE, pLib);
        if (ListCtrlAddItem(pBar, buffer.data()) != 0)
            break;
    }
    SearchIdCloseFile(pLib);
    s_iButtons = pBar->iItemNum;
    if (s_iButtons == 0) {
        ListCtrlAddItem(pBar, "");
        ListCtrlDisableItem(pBar, 0);
    }
    ListCtrlSetFirstLineItem(pBar, 0);

    if (s_iButtons > ACTIVE_TEST_BAR_COLUMNS) {
        // Right to left: the arrows point the other way.
        const bool bMirror = iLanguage == LANG_AR;
        CreateArrow(&pLeftArrowData, RC_LEFT_ARROW, OnLButtonUp_LeftArrow, OnPreDraw_LeftArrow,
                    bMirror ? ">" : "<");
        CreateArrow(&pRightArrowData, RC_RIGHT_ARROW, OnLButtonUp_RightArrow, OnPreDraw_RightArrow,
                    bMirror ? "<" : ">");
    }
}

void OnCreateActiveTest(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr || pPacket[PACKET_CODE] != CPT_ACTIVE_TEST || PayloadEnd(pPacket) == nullptr)
        return;
    WriteActiveTestDataToPipe(pPacket);
    // A page that finds no screen of its own (another screen in between, or
    // lists that could not be made) starts one.
    const bool bFirst = iFirstActiveTestPack == 1 || pBodyData == nullptr ||
                        pBodyData->ucWndID != CPT_ACTIVE_TEST || pButtonData1 == nullptr ||
                        pButtonData2 == nullptr || pButtonData2->pButtonUpProc != OnLButtonUp_ActiveTestButton;
    if (bFirst) {
        s_strTitle = TitleOf(pPacket);
        s_iPrintActiveTestTimes = 0;
        if (CreateBody() == nullptr) {
            SetShowFlags(0, 0, 0, 0, 0, 0, 0);
            InvalidateRect(g_hShowWnd, nullptr, FALSE);
            return;  // the next page tries again
        }
    }
    // Reports of this page, one for each PRINT since the last one.
    while (s_iPrintActiveTestTimes > 0) {
        --s_iPrintActiveTestTimes;
        PrintActiveTest();
    }
    FillRows(pBodyData, pPacket);
    if (bFirst)
        CreateBars(pPacket);
    SetShowFlags(1, 0, 1, 1, 0, 0, s_iButtons > ACTIVE_TEST_BAR_COLUMNS ? 1 : 0);
    iFirstActiveTestPack = 0;
    InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

// ---------------------------------------------------------------- buttons
// The first test button in view.
static int FirstButtonInView(void)
{
    return pButtonData2 != nullptr ? std::max(pButtonData2->iFirstLineItem, 0) : 0;
}

void OnLButtonUp_ActiveTestButton(int iItem)
{
    // Only a button of the test page in flight, and once a page: a second
    // press before the next page (before the bar is greyed) is dropped.
    if (iForbidSendDataToDiagnose == 1 || pBodyData == nullptr || pBodyData->ucWndID != CPT_ACTIVE_TEST ||
        ucShowType != CPT_ACTIVE_TEST || pButtonData2 == nullptr)
        return;
    const int iFirst = FirstButtonInView();
    const int iColumns = std::max(pButtonData2->iShowRowOrColNum, 1);
    if (iItem < 0 || iItem >= s_iButtons || iItem < iFirst || iItem >= iFirst + iColumns)
        return;
    iForbidSendDataToDiagnose = 1;
    ucActiveTestButton = static_cast<unsigned char>(iItem);
    InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

void OnPreDraw_ActiveTestButton(ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    const bool bLoneEmpty = pList->iItemNum == 1 && (!pList->ItemText[0] || pList->ItemText[0][0] == '\0');
    if (iForbidSendDataToDiagnose == 1 || bLoneEmpty || s_iButtons == 0)
        ListCtrlDisableAllItem(pList);
    else
        ListCtrlEnableAllItem(pList);
}

// ---------------------------------------------------------------- arrows
// The buttons in view can move one to the left (iStep -1) or right (+1).
static bool CanScroll(int iStep)
{
    if (pButtonData2 == nullptr || s_iButtons <= ACTIVE_TEST_BAR_COLUMNS)
        return false;
    const int iFirst = FirstButtonInView();
    return iStep < 0 ? iFirst > 0 : iFirst + ACTIVE_TEST_BAR_COLUMNS < s_iButtons;
}

static void Scroll(int iStep)
{
    if (!CanScroll(iStep))
        return;
    ListCtrlSetFirstLineItem(pButtonData2, FirstButtonInView() + iStep);
    InvalidateRect(g_hShowWnd, &SHOW_RC_BUTTON2, FALSE);
}

static void PreDrawArrow(ListCtrl *pList, int iStep)
{
    ListCtrlEnableAllItem(pList);
    if (!CanScroll(iStep))
        ListCtrlDisableItem(pList, 0);
}

void OnLButtonUp_LeftArrow(int)
{
    Scroll(-1);
}

void OnPreDraw_LeftArrow(ListCtrl *pList)
{
    PreDrawArrow(pList, -1);
}

void OnLButtonUp_RightArrow(int)
{
    Scroll(+1);
}

void OnPreDraw_RightArrow(ListCtrl *pList)
{
    PreDrawArrow(pList, +1);
}
