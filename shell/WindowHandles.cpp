// Definitions of the window handles read by the show process's signal handlers.
#include "shell/WindowHandles.h"

HWND g_hWndMain = 0;
HWND g_hShowWnd = 0;
HWND g_hDlgDownload = 0;
