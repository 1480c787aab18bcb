// The help window: one titled text list holding the help text a page per
// item, and a PAGE UP / PAGE DOWN / OK bar.
#include "info/Help.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resources/Language.h"
#include "resources/SearchID.h"
#include "widgets/SharedFonts.h"
#include "widgets/FormatText.h"
#include "widgets/ListCtrlFormat.h"

HWND g_hHelpWnd = 0;

static ListCtrl *pBodyData = nullptr;
static ListCtrl *pButtonData = nullptr;
static unsigned char ucShowBody = 0;
static unsigned char ucShowButton = 0;
static int s_iExitHelp = 0;

static const RECT kTextArea = {0, 0, 239, 258};
static const RECT kButtonArea = {0, 261, 239, 299};
static const UINT kPageFormat = 0x121;  // centred, single line, top-aligned, not clipped
// Room for the laid-out help text: every line end of a 4096-byte text may
// start a row of its own.
static const int HELP_LAYOUT_SIZE = 1 << 17;

static void DestroyHelpLists(void)
{
    ListCtrlDestroy(pBodyData);
    ListCtrlDestroy(pButtonData);
    pBodyData = nullptr;
    pButtonData = nullptr;
    ucShowBody = 0;
    ucShowButton = 0;
}

// ---------------------------------------------------------------- the text
// The text of an ID in a library; empty when the library or the ID is
// missing.
static std::string LookUp(const char *pLibrary, const unsigned char *pID)
{
    std::vector<char> buffer(HELP_TEXT_SIZE + 1, '\0');
    FileIssue *pLib = SearchIdOpenFile(pLibrary);
    int n = IdSearch(pID, buffer.data(), HELP_TEXT_SIZE, pLib);
    SearchIdCloseFile(pLib);
    if (n <= 0)
        return std::string();
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(n)));
}

static std::string Message(int iRow)
{
    return ShowText[iRow][GetLanguage()];
}

std::string HelpTextOf(unsigned char ucType, const unsigned char *pID)
{
    unsigned char id[4] = {0, 0, 0, ucType};
    const char *pLibrary = FileName[FN_HELP];
    switch (ucType) {
    case 1:
    case 3:
    case HELP_TOPIC_PICTURE:
    case HELP_TOPIC_MAKE_LIST:
    case HELP_TOPIC_VERSION_LIST:
    case HELP_TOPIC_MAIN_WINDOW:
        break;
    case 2:
    case 14:
        if (pID == nullptr)
            return Message(ST_SELECT_TROUBLE_CODE_HELP);
        memcpy(id, pID, sizeof id);
        pLibrary = FileName[FN_TCODEH];
        break;
    case 4:
    case 13:
        if (pID == nullptr)
            return Message(ST_SELECT_DATA_STREAM_HELP);
        memcpy(id, pID, sizeof id);
        pLibrary = FileName[FN_DSTREAMH];
        break;
    default:
        if (ucType >= HELP_TOPIC_RECORD_FIRST && ucType <= HELP_TOPIC_RECORD_LAST) {
            id[2] = 1;
            id[3] = static_cast<unsigned char>(ucType - 20);
            break;
        }
        return std::string();
    }
    std::string text = LookUp(pLibrary, id);
    if (text.empty())
        return Message(ST_NO_HELP_TEXT);
    return text;
}

// The text laid out in rows of iCols characters as list items are (the
// backslash-n escapes become line ends; a text that fits one row stays as
// it is).
// Unlike the table layout, whose result is limited to a few rows more than
// two pages, the whole text is laid out: every page of a long help text
// is shown.
static std::string LayOutHelpText(const std::string &text, int iCols)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const int iLength = ChangeChar(buffer.data());
    if (iLength <= iCols && strchr(buffer.data(), '\n') == nullptr)
        return buffer.data();
    trim(buffer.data());
    std::vector<char> rows(HELP_LAYOUT_SIZE);
    const int iRows = InitColumn00(buffer.data(), iCols, rows.data(), static_cast<int>(rows.size()));
    return std::string(rows.data(), static_cast<size_t>(std::max(iRows, 0)) * static_cast<size_t>(iCols));
}

// ---------------------------------------------------------------- the bar
static void OnLButtonUp_PAGEUPDOWNOK(int iItem)
{
    if (iItem == 0 || iItem == 1)
        ListCtrlPageUpDown(pBodyData, iItem);
    else if (iItem == 2 && g_hHelpWnd != 0)
        PostMessage(g_hHelpWnd, MSG_CLOSE, 0, 0);
}

static void OnPreDraw_PAGEUPDOWNOK(ListCtrl *pList)
{
    ListCtrlEnableAllItem(pList);
    if (!ListCtrlIsEnablePageUpDown(pBodyData, 0))
        ListCtrlDisableItem(pList, 0);
    if (!ListCtrlIsEnablePageUpDown(pBodyData, 1))
        ListCtrlDisableItem(pList, 1);
}

// ---------------------------------------------------------------- content
int OnCreateHelp(unsigned char ucType, const unsigned char *pID)
{
    if (g_hHelpWnd == 0)
        return -1;
    DestroyHelpLists();
    pBodyData = ListCtrlCreate(g_hHelpWnd, &kTextArea, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr, nullptr);
    pButtonData = ListCtrlCreate(g_hHelpWnd, &kButtonArea, 0, 3, OnLButtonUp_PAGEUPDOWNOK, OnPreDraw_PAGEUPDOWNOK);
    if (pBodyData == nullptr || pButtonData == nullptr) {
        DestroyHelpLists();
        return -1;
    }
    ListCtrlSetFont(pBodyData, pFontMenuTitle, nullptr);
    ListCtrlSetItemInterval(pBodyData, 3);
    ListCtrlSetContainStyle(pBodyData, kPageFormat);
    ListCtrlSetContainTopSpace(pBodyData, 3);
    ListCtrlSetTitle(pBodyData, ShowText[ST_HELP][GetLanguage()]);

    // The text laid out at the list's width, cut into pages of 19 rows, each
    // page one item.
    const int iCols = std::max(pBodyData->iColNum, 1);
    const std::string laid = LayOutHelpText(HelpTextOf(ucType, pID), iCols);
    const int iRows = ListCtrlGetTextRowNum(laid.c_str(), iCols);
    const int iPages = std::max(1, (iRows + HELP_PAGE_ROWS - 1) / HELP_PAGE_ROWS);
    const size_t iPageBytes = static_cast<size_t>(HELP_PAGE_ROWS) * static_cast<size_t>(iCols);
    for (int p = 0; p < iPages; ++p) {
        const size_t iStart = std::min(laid.size(), static_cast<size_t>(p) * iPageBytes);
        ListCtrlAddItem(pBodyData, laid.substr(iStart, iPageBytes).c_str());
    }

    ListCtrlSetFont(pButtonData, nullptr, pFontButtonText);
    const int iLanguage = GetLanguage();
    ListCtrlAddItem(pButtonData, ShowText[ST_PAGE_UP][iLanguage]);
    ListCtrlAddItem(pButtonData, ShowText[ST_PAGE_DOWN][iLanguage]);
    ListCtrlAddItem(pButtonData, ShowText[ST_OK][iLanguage]);

    ucShowBody = 1;
    ucShowButton = 1;
    InvalidateRect(g_hHelpWnd, nullptr, TRUE);
    return iPages;
}

// ---------------------------------------------------------------- the window
void InitHelpCreateWndInfo(PMAINWINCREATE pCreateInfo, HWND hOwner)
{
    if (pCreateInfo == nullptr)
        return;
    *pCreateInfo = MAINWINCREATE{};
    pCreateInfo->dwStyle = WS_NONE;
    pCreateInfo->dwExStyle = WS_EX_NONE;
    pCreateInfo->spCaption = " ";
    pCreateInfo->hHosting = hOwner;
    pCreateInfo->MainWindowProc = HelpWndProc;
    pCreateInfo->lx = 0;
    pCreateInfo->ty = 0;
    pCreateInfo->rx = SCREEN_WIDTH;
    pCreateInfo->by = SCREEN_HEIGHT;
    pCreateInfo->iBkColor = PIXEL_lightwhite;
}

int HelpWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LBUTTONDOWN:
        if (ucShowBody)
            OnLButtonDown(lParam, pBodyData);
        if (ucShowButton)
            OnLButtonDown(lParam, pButtonData);
        return 0;
    case MSG_LBUTTONUP:
        if (ucShowBody)
            OnLButtonUp(lParam, pBodyData);
        if (ucShowButton)
            OnLButtonUp(lParam, pButtonData);
        return 0;
    case MSG_PAINT: {
        HDC hdc = BeginPaint(hWnd);
        if (ucShowBody)
            ListCtrlDraw(hdc, pBodyData);
        if (ucShowButton)
            ListCtrlDraw(hdc, pButtonData);
        EndPaint(hWnd, hdc);
        return 0;
    }
    case MSG_CLOSE:
        DestroyHelpLists();
        DestroyMainWindow(hWnd);
        if (g_hHelpWnd == hWnd)
            g_hHelpWnd = 0;
        s_iExitHelp = 1;
        return 0;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

void CreateHelpWnd(HWND hOwner, unsigned char ucType, const unsigned char *pID)
{
    if (g_hHelpWnd != 0)
        return;
    // The caller's ID may lie in a packet that a request handled by the loop
    // below replaces: keep a copy.
    unsigned char id[4] = {};
    const unsigned char *pKeptID = nullptr;
    if (pID != nullptr) {
        memcpy(id, pID, sizeof id);
        pKeptID = id;
    }
    MAINWINCREATE info;
    InitHelpCreateWndInfo(&info, hOwner);
    HWND hWnd = CreateMainWindow(&info);
    if (hWnd == HWND_INVALID)
        return;
    g_hHelpWnd = hWnd;
    s_iExitHelp = 0;
    ShowWindow(hWnd, SW_SHOWNORMAL);
    OnCreateHelp(ucType, pKeptID);

    MSG msg;
    while (s_iExitHelp == 0) {
        if (!GetMessage(&msg, hWnd))
            break;  // the application is quitting: the outer loop sees it too
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    s_iExitHelp = 0;
    if (g_hHelpWnd == hWnd) {
        DestroyHelpLists();
        DestroyMainWindow(hWnd);
        g_hHelpWnd = 0;
    }
    MainWindowThreadCleanup(hWnd);
}

ListCtrl *HelpTextList(void)
{
    return g_hHelpWnd != 0 ? pBodyData : nullptr;
}

ListCtrl *HelpButtonBar(void)
{
    return g_hHelpWnd != 0 ? pButtonData : nullptr;
}
