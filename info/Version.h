// The box version dialog: resets the interface box, reads its version
// information and shows it, with the check box that decides whether the
// dialog opens before every vehicle selection.
#pragma once

#include "platform/gui.h"

struct ListCtrl;

// The refresh message: build the next screen (waiting, or the box's answer).
#define MSG_VERSION_REFRESH (MSG_USER + 1)  // 2049
// The check mark of the check box, and the name tried when it is missing.
#define VERSION_SELECT_BITMAP "res/select.bmp"
#define VERSION_SELECT_BITMAP_2 "RES/SELECT.BMP"

extern HWND g_hDlgVersion;       // the open dialog; 0 when closed

// Dialog state (one dialog at a time), in a namespace of its own: other
// screens keep lists of the same names.
namespace version_dialog {
extern int ShowWaiting;          // 1: show the waiting screen before the next box request
extern unsigned char ucShowBody, ucShowButton, ucShowSelect;  // lists shown and given pen input
extern ListCtrl *pBodyData;      // the body (title and text)
extern ListCtrl *pButtonData;    // OK, or RETRY / CANCEL
extern ListCtrl *pSelectData;    // the check box
extern int ExitVersion;          // 1 once the dialog closed
}  // namespace version_dialog

// Runs the dialog modally over the owner window; returns when it ends.
void CreateVersionDialog(HWND hOwner);
int DialogVersionProc(HWND hDlg, int message, WPARAM wParam, LPARAM lParam);

// List callbacks.
void OnLButtonUp_OK(int iItem);
void OnLButtonUp_RETRYCANCEL(int iItem);
void OnPreDraw_Select(ListCtrl *pList);
void OnLButtonUp_Select(int iItem);

// Longest length / sum of the lengths of four texts (null counts as empty).
int MaxStrLen(const char *p1, const char *p2, const char *p3, const char *p4);
int SumStrLen(const char *p1, const char *p2, const char *p3, const char *p4);
