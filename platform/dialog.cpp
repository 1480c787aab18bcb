// Modal dialogs.
//
// DialogBoxIndirectParam makes a main window from the template, hosted by
// the owner (so it stacks above it), sends MSG_INITDIALOG with the caller's
// parameter (dialogs get no MSG_CREATE), shows it and runs a nested message
// loop until EndDialog; then it destroys the dialog (the windows beneath
// repaint) and returns the value given to EndDialog.
//
// Other ways out of the loop:
//  - the dialog window is destroyed without EndDialog: returns -1;
//  - the quit message arrives: the dialog is sent MSG_CLOSE so that it can
//    tidy up (DefaultDialogProc ends it with 0), the quit stays pending for
//    the outer loop, and the dialog returns EndDialog's value, or -1 when
//    it did not end itself.
//
// DefaultDialogProc ends the dialog with 0 on MSG_CLOSE and treats every
// other message like DefaultMainWinProc.
#include <algorithm>
#include <vector>

#include "internal.h"

namespace {

struct Modal {
    HWND hwnd;
    bool ended;
    int code;
};

// Running dialogs, innermost last.  Entries are looked up by window, never
// held by reference across a call that may open another dialog.
std::vector<Modal> s_vecModal;

Modal *find_modal(HWND hwnd)
{
    for (Modal &m : s_vecModal) {
        if (m.hwnd == hwnd)
            return &m;
    }
    return nullptr;
}

bool ended(HWND hwnd)
{
    Modal *m = find_modal(hwnd);
    return m == nullptr || m->ended;
}

}  // namespace

int DialogBoxIndirectParam(PDLGTEMPLATE pDlgTemplate, HWND hOwner, WNDPROC DlgProc, LPARAM lParam)
{
    if (pDlgTemplate == nullptr || DlgProc == nullptr)
        return -1;
    MAINWINCREATE ci{};
    ci.dwStyle = pDlgTemplate->dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    ci.dwExStyle = pDlgTemplate->dwExStyle;
    ci.spCaption = pDlgTemplate->caption;
    ci.hHosting = IsWindow(hOwner) ? hOwner : 0;
    ci.MainWindowProc = DlgProc;
    ci.lx = pDlgTemplate->x;
    ci.ty = pDlgTemplate->y;
    ci.rx = pDlgTemplate->x + pDlgTemplate->w;
    ci.by = pDlgTemplate->y + pDlgTemplate->h;
    ci.iBkColor = pDlgTemplate->iBkColor;
    ci.dwAddData = pDlgTemplate->dwAddData;
    const HWND hDlg = window_create(&ci, true);
    if (hDlg == HWND_INVALID)
        return -1;

    s_vecModal.push_back(Modal{hDlg, false, -1});
    message_modal_enter();
    SendMessage(hDlg, MSG_INITDIALOG, 0, lParam);
    if (!ended(hDlg))
        ShowWindow(hDlg, SW_SHOWNORMAL);
    MSG msg;
    while (!ended(hDlg) && IsWindow(hDlg)) {
        if (!GetMessage(&msg, hDlg)) {
            // Quit: it stays pending for the outer loop (we are nested).
            if (IsWindow(hDlg) && !ended(hDlg))
                SendMessage(hDlg, MSG_CLOSE, 0, 0);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    message_modal_leave();

    int code = -1;
    auto it = std::find_if(s_vecModal.begin(), s_vecModal.end(), [hDlg](const Modal &m) { return m.hwnd == hDlg; });
    if (it != s_vecModal.end()) {
        if (it->ended)
            code = it->code;
        s_vecModal.erase(it);
    }
    if (IsWindow(hDlg))
        DestroyMainWindow(hDlg);
    MainWindowThreadCleanup(hDlg);
    return code;
}

BOOL EndDialog(HWND hDlg, int endCode)
{
    Modal *m = find_modal(hDlg);
    if (m == nullptr || m->ended)
        return FALSE;
    m->ended = true;
    m->code = endCode;
    return TRUE;
}

int DefaultDialogProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_CLOSE) {
        EndDialog(hWnd, 0);
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}
