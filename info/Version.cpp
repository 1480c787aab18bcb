// The box version dialog.
#include "info/Version.h"

#include <cstring>
#include <string>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "resources/ShellProfile.h"
#include "widgets/SharedFonts.h"
#include "widgets/ListCtrl.h"
#include "widgets/ListCtrlFormat.h"

// Set on MSG_INITDIALOG and reset to 0 on MSG_CLOSE, so the button callbacks post nothing once the
// dialog is gone.
HWND g_hDlgVersion = 0;

namespace version_dialog {
// Set to 1 by CreateVersionDialog and by Retry. A refresh that sees 1 builds the waiting screen.
// OnPaint clears it and posts a second refresh, which sees 0 and queries the box.
int ShowWaiting = 0;
// Each flag gates both drawing and pen input for its list; DestroyAll zeroes them all.
unsigned char ucShowBody = 0, ucShowButton = 0, ucShowSelect = 0;
ListCtrl *pBodyData = nullptr;
ListCtrl *pButtonData = nullptr;
ListCtrl *pSelectData = nullptr;
int ExitVersion = 0;
}  // namespace version_dialog
using namespace version_dialog;

namespace {

int s_iSelectFlag = 1;  // ShowCortalixVersion as read at the last drawing of the check box

// The body and button areas share the window width, with a gap from row 239 to row 242 between
// them.
constexpr RECT WHOLE_AREA = {0, 0, 239, 299};
constexpr RECT BODY_AREA = {0, 0, 239, 239};
constexpr RECT BUTTON_AREA = {0, 242, 239, 299};
constexpr int BODY_ITEM_INTERVAL = 3;
constexpr UINT VERSION_ITEM_FORMAT = 0x121;  // centred, single line, top-aligned
constexpr int VERSION_TOP_SPACE = 48;
// Size of the buffer for the formatted body text.
constexpr int TEXT_SIZE = 2048;

// Takes the row's entry in the column of the current language.
const char *Text(int iRow)
{
    return ShowText[iRow][GetLanguage()];
}

// Each pointer is nulled even if it was already null. Every screen rebuild starts here, so lists
// never outlive their screen.
void DestroyAll(void)
{
    for (ListCtrl **pp : {&pBodyData, &pButtonData, &pSelectData}) {
        if (*pp != nullptr)
            ListCtrlDestroy(*pp);
        *pp = nullptr;
    }
    ucShowBody = ucShowButton = ucShowSelect = 0;
}

// A titled, display-only, one-column list using the menu fonts. Callers must check the result for
// null.
ListCtrl *MakeBody(HWND hDlg, const RECT &rc)
{
    ListCtrl *pList = ListCtrlCreate(hDlg, &rc, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr, nullptr);
    if (pList != nullptr) {
        ListCtrlSetFont(pList, pFontMenuTitle, pFontMenuText);
        ListCtrlSetItemInterval(pList, BODY_ITEM_INTERVAL);
        ListCtrlSetTitle(pList, Text(ST_BOX_VERSION));
    }
    return pList;
}

// A plain list of iColumns buttons. pUp receives the released item index, and pPre is called
// before drawing.
ListCtrl *MakeBar(HWND hDlg, const RECT &rc, int iColumns, ListCtrlButtonUpProc pUp, ListCtrlPreDrawProc pPre)
{
    ListCtrl *pList = ListCtrlCreate(hDlg, &rc, 0, iColumns, pUp, pPre);
    if (pList != nullptr)
        ListCtrlSetFont(pList, pFontButtonText, pFontButtonText);
    return pList;
}

// One item fills the whole window. ucShowBody is set even if creation failed, because OnPaint and
// the pen handlers also check for null.
void OnCreateWaiting(HWND hDlg)
{
    DestroyAll();
    pBodyData = MakeBody(hDlg, WHOLE_AREA);
    if (pBodyData != nullptr) {
        ListCtrlSetContainStyle(pBodyData, LISTCTRL_TITLE_FORMAT);  // centred both ways
        ListCtrlAddItem(pBodyData, Text(ST_PROCESSING));
    }
    ucShowBody = 1;
}

void OnCreateVersion(HWND hDlg)
{
    OpenCommunicationPort(SHELL_PROFILE);
    // Without a port there is no box to ask: the error screen comes at once.
    int iResult = ResetBox(1);
    if (iResult != COMM_ERR_OPEN)
        iResult = GetBoxVersionInfomation(g_BoxInformation);

    DestroyAll();
    pBodyData = MakeBody(hDlg, BODY_AREA);
    // The zero-filled buffer leaves a terminator after the strncpy of TEXT_SIZE - 1 bytes below.
    std::string strText(TEXT_SIZE, '\0');
    if (iResult != 0) {
        if (pBodyData != nullptr) {
            strncpy(strText.data(), Text(ST_COMMUNICATION_ERROR), TEXT_SIZE - 1);
            ListCtrlFormatText(strText.data(), TEXT_SIZE, pBodyData->iColNum);
            ListCtrlAddItem(pBodyData, strText.c_str());
        }
        // Item 0 is Retry and item 1 is Cancel, matching OnLButtonUp_RETRYCANCEL.
        pButtonData = MakeBar(hDlg, BUTTON_AREA, 2, OnLButtonUp_RETRYCANCEL, nullptr);
        if (pButtonData != nullptr) {
            ListCtrlAddItem(pButtonData, Text(ST_RETRY));
            ListCtrlAddItem(pButtonData, Text(ST_CANCEL));
        }
        ucShowBody = ucShowButton = 1;
    } else {
        const char *pLabels[4] = {Text(ST_SOFTWARE_VERSION), Text(ST_HARDWARE_VERSION), Text(ST_SERIAL_NUMBER),
                                  Text(ST_PRODUCE_DATE)};
        char values[4][BOX_INFORMATION_LENGTH + 1] = {};
        const int fields[4] = {BOX_INFO_SOFTWARE_VERSION, BOX_INFO_HARDWARE_VERSION, BOX_INFO_SERIAL_NUMBER,
                               BOX_INFO_PRODUCTION_DATE};
        for (int k = 0; k < 4; ++k)
            GetBoxInformationText(g_BoxInformation, fields[k], values[k], sizeof values[k]);
        // Width is the longest label plus the longest value plus 4. For example, a 16-character
        // label and a 12-character value give 32 columns.
        const int iColumns = MaxStrLen(pLabels[0], pLabels[1], pLabels[2], pLabels[3]) +
                             MaxStrLen(values[0], values[1], values[2], values[3]) + 4;
        int iColNum = iColumns;
        if (pBodyData != nullptr) {
            ListCtrlSetContainStyle(pBodyData, VERSION_ITEM_FORMAT);
            ListCtrlSetContainTopSpace(pBodyData, VERSION_TOP_SPACE);
            ListCtrlSetColNum(pBodyData, iColumns);
            // The check box is placed using the body's own column count when the body exists, else
            // the computed width.
            iColNum = pBodyData->iColNum;
            ListCtrlFormatVersion(strText.data(), TEXT_SIZE, reinterpret_cast<const unsigned char *>(g_BoxInformation),
                                  pLabels[0], pLabels[1], pLabels[2], pLabels[3]);
            ListCtrlAddItem(pBodyData, strText.c_str());
        }
        pButtonData = MakeBar(hDlg, BUTTON_AREA, 1, OnLButtonUp_OK, nullptr);
        if (pButtonData != nullptr)
            ListCtrlAddItem(pButtonData, Text(ST_OK));
        // The check box sits at the left edge of the centred text block.
        int x = (240 - iColNum * GetSysCharWidth()) / 2;
        // For example, 32 columns at a character width of 6 gives (240 - 192) / 2 = 24. Text wider
        // than 240 pixels gives a negative x, which is clamped to 0.
        if (x < 0)
            x = 0;
        // With a body bottom of 239, the box spans rows 203 to 214 and is 10 pixels wide.
        const RECT rcSelect = {x, BODY_AREA.bottom - 36, x + 10, BODY_AREA.bottom - 25};
        pSelectData = MakeBar(hDlg, rcSelect, 1, OnLButtonUp_Select, OnPreDraw_Select);
        if (pSelectData != nullptr)
            ListCtrlAddItem(pSelectData, "");
        ucShowBody = ucShowButton = ucShowSelect = 1;
    }
    const RECT rcAll = {0, 0, 240, 300};
    // Repaints the whole 240 by 300 window, so nothing of the waiting screen stays.
    InvalidateRect(hDlg, &rcAll, TRUE);
}

// Needs pSelectData to be non-null, which OnPaint checks. The second file name is tried only when
// the first fails to load. The label is drawn 3 pixels right of the box.
void DrawSelectDecoration(HDC hdc)
{
    const RECT &rc = pSelectData->rcArea;
    if (s_iSelectFlag == 1) {
        BITMAP bmp{};
        if (LoadBitmap(hdc, &bmp, VERSION_SELECT_BITMAP) == ERR_BMP_OK ||
            LoadBitmap(hdc, &bmp, VERSION_SELECT_BITMAP_2) == ERR_BMP_OK) {
            FillBoxWithBitmap(hdc, rc.left + 1, rc.top + 1, 10, 10, &bmp);
            UnloadBitmap(&bmp);
        }
    }
    SetBkMode(hdc, BM_TRANSPARENT);
    TextOut(hdc, rc.right + 3, rc.top + 1, Text(ST_DISPLAY_BEFORE_CHECKING));
}

void OnPaint(HWND hDlg)
{
    HDC hdc = BeginPaint(hDlg);
    if (ucShowBody && pBodyData != nullptr)
        ListCtrlDraw(hdc, pBodyData);
    if (ucShowButton && pButtonData != nullptr)
        ListCtrlDraw(hdc, pButtonData);
    if (ucShowSelect && pSelectData != nullptr) {
        ListCtrlDraw(hdc, pSelectData);
        DrawSelectDecoration(hdc);
    }
    EndPaint(hDlg, hdc);
    if (ShowWaiting == 1) {
        // The box is contacted only once the waiting screen is on display.
        ShowWaiting = 0;
        // This refresh sees ShowWaiting at 0, so it makes the blocking box request.
        PostMessage(hDlg, MSG_VERSION_REFRESH, 0, 0);
    }
}

}  // namespace

// Null pointers are skipped. For example, "abc", null, "de" and "" give 3.
int MaxStrLen(const char *p1, const char *p2, const char *p3, const char *p4)
{
    size_t n = 0;
    for (const char *p : {p1, p2, p3, p4})
        if (p != nullptr && strlen(p) > n)
            n = strlen(p);
    return static_cast<int>(n);
}

// Null pointers add nothing. For example, "abc", null, "de" and "" give 5.
int SumStrLen(const char *p1, const char *p2, const char *p3, const char *p4)
{
    size_t n = 0;
    for (const char *p : {p1, p2, p3, p4})
        if (p != nullptr)
            n += strlen(p);
    return static_cast<int>(n);
}

// Posting defers the close until this callback returns, because MSG_CLOSE destroys the lists, this
// one included.
void OnLButtonUp_OK(int iItem)
{
    if (iItem == 0 && g_hDlgVersion != 0)
        PostMessage(g_hDlgVersion, MSG_CLOSE, 0, 0);
}

void OnLButtonUp_RETRYCANCEL(int iItem)
{
    if (g_hDlgVersion == 0)
        return;
    if (iItem == 0) {
        // Set before posting, so the refresh shows the waiting screen first.
        ShowWaiting = 1;
        PostMessage(g_hDlgVersion, MSG_VERSION_REFRESH, 0, 0);
    } else if (iItem == 1) {
        PostMessage(g_hDlgVersion, MSG_CLOSE, 0, 0);
    }
}

void OnPreDraw_Select(ListCtrl *)
{
    // A missing key reads as 1, which shows the check mark.
    s_iSelectFlag = GetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_SHOW_VERSION, 1, SHELL_PROFILE);
}

void OnLButtonUp_Select(int iItem)
{
    if (iItem != 0)
        return;
    // Stores the opposite of the value read at the last drawing; the next drawing reads it back
    // through OnPreDraw_Select.
    SetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_SHOW_VERSION, s_iSelectFlag != 1 ? 1 : 0, SHELL_PROFILE);
}

int DialogVersionProc(HWND hDlg, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_INITDIALOG:
        g_hDlgVersion = hDlg;
        ExitVersion = 0;
        OnCreateWaiting(hDlg);
        return 1;
    case MSG_PAINT:
        OnPaint(hDlg);
        return 0;
    case MSG_VERSION_REFRESH:
        // Refreshes still queued after a close find g_hDlgVersion at 0 and are dropped.
        if (hDlg != g_hDlgVersion)
            return 0;
        if (ShowWaiting) {
            OnCreateWaiting(hDlg);
            InvalidateRect(hDlg, nullptr, TRUE);
        } else {
            OnCreateVersion(hDlg);
        }
        return 0;
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
        // Every shown, existing list gets the pen event, in the order body, buttons, check box.
        for (auto [bShown, pList] : {std::pair{ucShowBody, pBodyData}, std::pair{ucShowButton, pButtonData},
                                     std::pair{ucShowSelect, pSelectData}}) {
            if (!bShown || pList == nullptr)
                continue;
            if (message == MSG_LBUTTONDOWN)
                OnLButtonDown(lParam, pList);
            else
                OnLButtonUp(lParam, pList);
        }
        return 0;
    case MSG_CLOSE:
        if (hDlg != g_hDlgVersion)
            return 0;  // closed already
        // The lists are destroyed before the dialog ends. Zeroing g_hDlgVersion makes later
        // refreshes, closes and button callbacks do nothing.
        DestroyAll();
        EndDialog(hDlg, 0);
        g_hDlgVersion = 0;
        ExitVersion = 1;
        return 0;
    default:
        break;
    }
    return DefaultDialogProc(hDlg, message, wParam, lParam);
}

void CreateVersionDialog(HWND hOwner)
{
    // Set before the dialog runs, so the first paint of the waiting screen triggers the box
    // request.
    ShowWaiting = 1;
    DLGTEMPLATE tmpl = {0, 0, 0, 0, 240, 300, " ", PIXEL_lightwhite, 0};
    // Blocks in the nested dialog loop until MSG_CLOSE calls EndDialog.
    DialogBoxIndirectParam(&tmpl, hOwner, DialogVersionProc, 0);
}
