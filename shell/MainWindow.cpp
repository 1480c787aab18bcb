// The main window of the shell: logos, START, the toolbar, the scrolling
// text line and the idle-time pump of the print queue; the shared fonts and
// the language set-up of system start.
#include <cstring>

#include "box/Communication.h"
#include "info/Help.h"
#include "info/Version.h"
#include "print/PrintQueue.h"
#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "shell/WindowHandles.h"
#include "shell/main.h"
#include "widgets/ListCtrl.h"

// The vehicle selection window (vehicles/SelectCar.h).  Its header is not
// included: the vehicle selection has a toolbar list and handler of its own
// under the same names as this window's (plistMainToolbar, OnMainToolbar),
// which stay private to this file.
void CreateSelectCarWnd(HWND hHosting);


static ListCtrl *plistStartButton = nullptr;
static ListCtrl *plistMainToolbar = nullptr;

// The scrolling line: w - 1 spaces, the web-site message and one space, where
// w characters fit across the screen; it enters from the right edge.
static char szText[MAIN_SCROLL_TEXT_SIZE];
static char *pShowingPositon = szText;

// Areas of the lists, right and bottom inclusive.
static const RECT s_rcStartButton = {0, 167, 239, 262};
static const RECT s_rcMainToolbar = {0, 262, 239, 299};

// Toolbar item -> command: QUIT, the blank item, BOX INFO., HELP.
static const int s_iToolbarCommand[4] = {MAIN_CMD_QUIT, MAIN_CMD_NONE, MAIN_CMD_BOX_INFO, MAIN_CMD_HELP};
static const int TOOLBAR_BLANK_ITEM = 1;

static const char *Text(int iRow)
{
    return ShowText[iRow][GetLanguage()];
}

static void OnMainToolbar(int iItem)
{
    if (iItem < 0 || iItem >= 4)
        return;
    PostMessage(g_hWndMain, MSG_COMMAND, static_cast<WPARAM>(s_iToolbarCommand[iItem]), 0);
}

static void OnStart(int)
{
    PostMessage(g_hWndMain, MSG_COMMAND, MAIN_CMD_START, 0);
}

void InitMainWndCreateInfo(PMAINWINCREATE pCreateInfo)
{
    if (pCreateInfo == nullptr)
        return;
    memset(pCreateInfo, 0, sizeof *pCreateInfo);
    pCreateInfo->dwStyle = WS_NONE;
    pCreateInfo->dwExStyle = WS_EX_NONE;
    pCreateInfo->spCaption = "asdfas";
    pCreateInfo->hHosting = HWND_DESKTOP;
    pCreateInfo->MainWindowProc = MainWndProc;
    pCreateInfo->lx = 0;
    pCreateInfo->ty = 0;
    pCreateInfo->rx = SCREEN_WIDTH;
    pCreateInfo->by = SCREEN_HEIGHT;
    pCreateInfo->iBkColor = PIXEL_lightwhite;
    pCreateInfo->dwAddData = 0;
}

void OnEnterSystem(void)
{
    InitFileName(nullptr);
    SetLanguage(GetLanguage());
    // The serial port of the profile, for the show process and the processes
    // it starts: the box reset of HOME runs in the show process, and on a
    // port that cannot be opened the reset ends the shell.
    OpenCommunicationPort(SHELL_PROFILE);
}

void OnExitSystem(void)
{
    for (PLOGFONT *ppFont : {&pFontMenuTitle, &pFontMenuText, &pFontButtonText, &pFontCoordinateText}) {
        if (*ppFont != nullptr)
            DestroyLogFont(*ppFont);
        *ppFont = nullptr;
    }
}

// ---------------------------------------------------------------- scrolling text
// Fills szText for w characters across the screen.  The message is cut to
// the room left, never inside a double-byte character.
static void PrepareScrollText(int w)
{
    const int iLanguage = GetLanguage();
    const bool bDoubleByte = IsDoubleByteLanguage(iLanguage);
    memset(szText, ' ', sizeof szText);
    const char *szMessage = ShowText[ST_VISIT_WEB_SITE][iLanguage];
    const size_t nRoom = static_cast<size_t>(MAIN_SCROLL_TEXT_SIZE - 1 - w);
    const size_t nMessage = strlen(szMessage);
    size_t n = 0;
    while (n < nMessage) {
        const size_t step =
            (bDoubleByte && (static_cast<unsigned char>(szMessage[n]) & 0x80) && n + 1 < nMessage) ? 2 : 1;
        if (n + step > nRoom)
            break;
        n += step;
    }
    char *pStart = szText + (w - 1);
    memcpy(pStart, szMessage, n);
    memset(pStart + n, 0, nRoom - n);
    if (n < nRoom)
        pStart[n] = ' ';  // the terminating zero after the message
    szText[MAIN_SCROLL_TEXT_SIZE - 1] = '\0';
    pShowingPositon = szText;
}

static void ResetScrollText(void)
{
    szText[0] = '\0';
    pShowingPositon = szText;
}

void MoveText(HDC hdc, int bAdvance)
{
    if (plistStartButton == nullptr)
        return;
    const int iCharWidth = GetSysCharWidth();
    int w = iCharWidth > 0 ? SCREEN_WIDTH / iCharWidth : 1;
    if (w < 1)
        w = 1;
    if (w > MAIN_SCROLL_TEXT_SIZE - 1)
        w = MAIN_SCROLL_TEXT_SIZE - 1;
    if (szText[0] != ' ')
        PrepareScrollText(w);

    const int iLanguage = GetLanguage();
    const RECT &rcList = plistStartButton->rcArea;
    // One pixel inside the list's sides, from 25 to 3 pixels above it
    // (inclusive bounds); DrawTextEx takes exclusive ones.
    RECT rc = {rcList.left + 1, rcList.top - 25, rcList.right - 1 + 1, rcList.top - 3 + 1};
    if (hdc != HDC_INVALID) {
        // The line gets shorter as it moves out: clear what the last one drew.
        const gal_pixel oldBrush = SetBrushColor(hdc, GetWindowBkColor(g_hWndMain));
        FillBox(hdc, rc.left, rc.top, RECTW(rc), RECTH(rc));
        SetBrushColor(hdc, oldBrush);
        const int oldMode = SetBkMode(hdc, BM_TRANSPARENT);
        const UINT uFormat = DT_SINGLELINE | DT_BOTTOM | (iLanguage == LANG_AR ? DT_RIGHT : DT_LEFT);
        DrawTextEx(hdc, pShowingPositon, -1, &rc, 0, uFormat);
        SetBkMode(hdc, oldMode);
    }

    if (bAdvance) {
        const unsigned char uc = static_cast<unsigned char>(*pShowingPositon);
        if (uc == 0)
            pShowingPositon = szText;
        else if (IsDoubleByteLanguage(iLanguage) && (uc & 0x80) && pShowingPositon[1] != '\0')
            pShowingPositon += 2;
        else
            pShowingPositon += 1;
    }
}

const char *MainWndScrollText(void)
{
    return szText;
}

int MainWndScrollPosition(void)
{
    return static_cast<int>(pShowingPositon - szText);
}

// ---------------------------------------------------------------- window procedure
static void DrawLogo(HDC hdc, const char *szFile, const char *szFile2, int x, int y, int w, int h)
{
    BITMAP bmp;
    memset(&bmp, 0, sizeof bmp);
    if (LoadBitmap(hdc, &bmp, szFile) != ERR_BMP_OK) {
        memset(&bmp, 0, sizeof bmp);
        if (LoadBitmap(hdc, &bmp, szFile2) != ERR_BMP_OK)
            return;
    }
    FillBoxWithBitmap(hdc, x, y, w, h, &bmp);
    UnloadBitmap(&bmp);
}

static void DestroyLists(void)
{
    ListCtrlDestroy(plistStartButton);
    plistStartButton = nullptr;
    ListCtrlDestroy(plistMainToolbar);
    plistMainToolbar = nullptr;
}

static void OnCreateMain(HWND hWnd)
{
    g_hWndMain = hWnd;
    DestroyLists();

    plistMainToolbar = ListCtrlCreate(hWnd, &s_rcMainToolbar, 0, 4, OnMainToolbar, nullptr);
    ListCtrlSetFont(plistMainToolbar, nullptr, pFontButtonText);
    ListCtrlAddItem(plistMainToolbar, Text(ST_QUIT));
    ListCtrlAddItem(plistMainToolbar, Text(ST_BLANK_LABEL));
    ListCtrlAddItem(plistMainToolbar, Text(ST_BOX_INFO));
    ListCtrlAddItem(plistMainToolbar, Text(ST_HELP));
    ListCtrlDisableItem(plistMainToolbar, TOOLBAR_BLANK_ITEM);

    plistStartButton = ListCtrlCreate(hWnd, &s_rcStartButton, 0, 1, OnStart, nullptr);
    ListCtrlSetFont(plistStartButton, nullptr, pFontButtonText);
    ListCtrlAddItem(plistStartButton, Text(ST_START));

    Init_PrintQueue();
    SetTimer(hWnd, MAIN_TIMER_ID, MAIN_TIMER_PERIOD);
    ResetScrollText();
    HDC hdc = GetClientDC(hWnd);
    MoveText(hdc, TRUE);
    ReleaseDC(hdc);
}

static void OnPaintMain(HWND hWnd)
{
    HDC hdc = BeginPaint(hWnd);
    DrawLogo(hdc, MAIN_LOGO1_FILE, MAIN_LOGO1_FILE_2, MAIN_LOGO1_X, MAIN_LOGO1_Y, MAIN_LOGO1_W, MAIN_LOGO1_H);
    DrawLogo(hdc, MAIN_LOGO2_FILE, MAIN_LOGO2_FILE_2, MAIN_LOGO2_X, MAIN_LOGO2_Y, 0, 0);
    ListCtrlDraw(hdc, plistStartButton);
    ListCtrlDraw(hdc, plistMainToolbar);
    MoveText(hdc, FALSE);
    EndPaint(hWnd, hdc);
}

static void OnCommandMain(HWND hWnd, int iCommand)
{
    switch (iCommand) {
    case MAIN_CMD_START:
        if (GetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_SHOW_VERSION, 1, SHELL_PROFILE) != 0)
            CreateVersionDialog(hWnd);
        CreateSelectCarWnd(hWnd);
        break;
    case MAIN_CMD_QUIT:
        PostQuitMessage(hWnd);
        break;
    case MAIN_CMD_BOX_INFO:
        CreateVersionDialog(hWnd);
        break;
    case MAIN_CMD_HELP:
        CreateHelpWnd(hWnd, MAIN_HELP_PAGE, nullptr);
        break;
    default:
        break;
    }
}

// Close and destroy: the timer, the lists and the queued lines go.
static void OnCloseMain(HWND hWnd)
{
    KillTimer(hWnd, MAIN_TIMER_ID);
    DestroyLists();
    DeleteAll_PrintQueue();
}

int MainWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_CREATE:
        OnCreateMain(hWnd);
        break;
    case MSG_LBUTTONDOWN:
        OnLButtonDown(lParam, plistStartButton);
        OnLButtonDown(lParam, plistMainToolbar);
        break;
    case MSG_LBUTTONUP:
        OnLButtonUp(lParam, plistStartButton);
        OnLButtonUp(lParam, plistMainToolbar);
        break;
    case MSG_PAINT:
        OnPaintMain(hWnd);
        break;
    case MSG_COMMAND:
        OnCommandMain(hWnd, static_cast<int>(wParam));
        break;
    case MSG_IDLE:
        OnIdle();
        break;
    case MSG_TIMER:
        if (static_cast<int>(wParam) == MAIN_TIMER_ID) {
            HDC hdc = GetClientDC(hWnd);
            MoveText(hdc, TRUE);
            ReleaseDC(hdc);
        }
        break;
    case MSG_CLOSE:
        OnCloseMain(hWnd);
        break;
    case MSG_DESTROY:
        // MainWindowThreadCleanup ends the window without a close message.
        OnCloseMain(hWnd);
        if (g_hWndMain == hWnd)
            g_hWndMain = 0;
        break;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}
