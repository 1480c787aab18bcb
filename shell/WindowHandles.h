// Windows that the signal handlers of the show process send the packet-ready
// message to.  Each is 0 while its window does not exist; the module that owns
// the window sets and clears it.
#pragma once

#include "platform/gui.h"

extern HWND g_hWndMain;      // the main window (start-up module)
extern HWND g_hShowWnd;      // the show window of the diagnostic screens
extern HWND g_hDlgDownload;  // the download dialog
