// Window system of the shell: main windows, dialogs, the message loop, timers,
// device contexts, drawing, bitmaps and text.  Everything the shell and its
// screens draw or receive passes through these calls; the screen behind them
// (a desktop window or the headless screen) is chosen inside the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uintptr_t HWND;
typedef uintptr_t HDC;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int BOOL;
typedef uint32_t gal_pixel;  // a 16-bit RGB565 value held in 32 bits

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define HWND_INVALID ((HWND)0)
#define HWND_DESKTOP ((HWND)0)
#define HDC_INVALID ((HDC)0)
#define HDC_SCREEN ((HDC)1)  // the whole visible screen

// ---------------------------------------------------------------- geometry
typedef struct RECT {
    int left, top, right, bottom;  // right and bottom are exclusive
} RECT, *PRECT;

typedef struct POINT {
    int x, y;
} POINT, *PPOINT;

BOOL PtInRect(const RECT *prc, int x, int y);
void SetRect(RECT *prc, int left, int top, int right, int bottom);
BOOL IntersectRect(RECT *pdst, const RECT *psrc1, const RECT *psrc2);
BOOL IsRectEmpty(const RECT *prc);
#define RECTW(rc) ((rc).right - (rc).left)
#define RECTH(rc) ((rc).bottom - (rc).top)

// ---------------------------------------------------------------- messages
#define MSG_LBUTTONDOWN 0x0001  // lParam: x in the low 16 bits, y in the high 16 bits
#define MSG_LBUTTONUP 0x0002
#define MSG_MOUSEMOVE 0x0003
#define MSG_KEYDOWN 0x0010      // wParam: scan code
#define MSG_CHAR 0x0011         // wParam: character byte
#define MSG_KEYUP 0x0012
#define MSG_CREATE 0x0060       // 96
#define MSG_DESTROY 0x0062
#define MSG_CLOSE 0x0066        // 102
#define MSG_PAINT 0x00B1        // 177
#define MSG_ERASEBKGND 0x00B2
#define MSG_COMMAND 0x0120      // 288
#define MSG_INITDIALOG 0x0123   // 291: lParam = the dialog parameter
#define MSG_IDLE 0x0142         // 322
#define MSG_TIMER 0x0144        // 324: wParam = timer id
#define MSG_QUIT 0x0150
#define MSG_USER 0x0800         // 2048: first private message

#define SCANCODE_ESCAPE 1
#define SCANCODE_BACKSPACE 14
#define SCANCODE_ENTER 28

#define LOSWORD(l) ((int16_t)((DWORD)(l) & 0xFFFF))
#define HISWORD(l) ((int16_t)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LPARAM)(DWORD)(((DWORD)(uint16_t)(lo)) | (((DWORD)(uint16_t)(hi)) << 16)))

typedef struct MSG {
    HWND hwnd;
    int message;
    WPARAM wParam;
    LPARAM lParam;
} MSG, *PMSG;

typedef int (*WNDPROC)(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// Sleeps until a message is there.  Returns 0 once the quit message is taken.
int GetMessage(PMSG pMsg, HWND hWnd);
BOOL TranslateMessage(PMSG pMsg);
int DispatchMessage(PMSG pMsg);
// Queued; returns 0 on success, -1 when the window is unknown or the queue is full.
int PostMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure now and returns its result (-1 for an unknown window).
int SendMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);
// Queued without waiting; async-signal-safe (no allocation, no lock), so signal
// handlers may call it.  Returns 0 on success, -1 when its ring is full.
int SendNotifyMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);
int PostQuitMessage(HWND hWnd);

// ---------------------------------------------------------------- windows
#define WS_NONE 0x00000000
#define WS_VISIBLE 0x08000000
#define WS_CAPTION 0x20000000
#define WS_BORDER 0x00400000
#define WS_EX_NONE 0x00000000

#define SW_HIDE 0x0000
#define SW_SHOW 0x0010
#define SW_SHOWNORMAL 0x0100

typedef struct MAINWINCREATE {
    DWORD dwStyle;
    DWORD dwExStyle;
    const char *spCaption;
    HWND hHosting;          // the window this one stacks above (0: none)
    WNDPROC MainWindowProc;
    int lx, ty, rx, by;     // rectangle in screen coordinates
    gal_pixel iBkColor;
    DWORD dwAddData;
} MAINWINCREATE, *PMAINWINCREATE;

HWND CreateMainWindow(PMAINWINCREATE pCreateInfo);  // HWND_INVALID on failure
BOOL ShowWindow(HWND hWnd, int iCmdShow);
BOOL DestroyMainWindow(HWND hWnd);
void MainWindowThreadCleanup(HWND hMainWnd);
int DefaultMainWinProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);
BOOL InvalidateRect(HWND hWnd, const RECT *prc, BOOL bEraseBkgnd);  // prc null: whole client
BOOL UpdateWindow(HWND hWnd);  // paints now when an update is pending
void ScreenToClient(HWND hWnd, int *x, int *y);
void ClientToScreen(HWND hWnd, int *x, int *y);
BOOL GetClientRect(HWND hWnd, PRECT prc);
BOOL GetWindowRect(HWND hWnd, PRECT prc);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
DWORD GetWindowAdditionalData(HWND hWnd);
DWORD SetWindowAdditionalData(HWND hWnd, DWORD dwData);
gal_pixel GetWindowBkColor(HWND hWnd);
HWND GetActiveWindow(void);  // the topmost shown main window

// Timers: period in units of 10 ms.  One timer per window and id; setting an
// existing one restarts it with the new period.
BOOL SetTimer(HWND hWnd, int id, unsigned int speed);
int KillTimer(HWND hWnd, int id);  // 0 for every timer of the window; returns the number killed

// ---------------------------------------------------------------- dialogs
typedef struct DLGTEMPLATE {
    DWORD dwStyle;
    DWORD dwExStyle;
    int x, y, w, h;
    const char *caption;
    gal_pixel iBkColor;
    DWORD dwAddData;
} DLGTEMPLATE, *PDLGTEMPLATE;

// Runs a modal loop until EndDialog and returns the value given to it.
// The procedure receives MSG_INITDIALOG with lParam first.
int DialogBoxIndirectParam(PDLGTEMPLATE pDlgTemplate, HWND hOwner, WNDPROC DlgProc, LPARAM lParam);
BOOL EndDialog(HWND hDlg, int endCode);
int DefaultDialogProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- colours
// System palette: 0 transparent, 1 dark blue, 2 dark green, 3 dark cyan,
// 4 dark red, 5 dark magenta, 6 dark yellow, 7 dark grey, 8 light grey, 9 blue,
// 10 green, 11 cyan, 12 red, 13 magenta, 14 yellow, 15 light white, 16 black.
extern gal_pixel SysPixelIndex[17];
#define PIXEL_darkgray (SysPixelIndex[7])
#define PIXEL_lightwhite (SysPixelIndex[15])
#define PIXEL_black (SysPixelIndex[16])

gal_pixel RGB2Pixel(HDC hdc, uint8_t r, uint8_t g, uint8_t b);
void Pixel2RGB(HDC hdc, gal_pixel pixel, uint8_t *r, uint8_t *g, uint8_t *b);

// ---------------------------------------------------------------- device contexts
HDC BeginPaint(HWND hWnd);
void EndPaint(HWND hWnd, HDC hdc);
HDC GetClientDC(HWND hWnd);  // origin at the client area
HDC GetDC(HWND hWnd);        // origin at the window
void ReleaseDC(HDC hdc);
HDC CreateCompatibleDC(HDC hdc);                          // same size as hdc
HDC CreateCompatibleDCEx(HDC hdc, int width, int height); // memory DC of the given size
void DeleteCompatibleDC(HDC hdc);
BOOL GetDCSize(HDC hdc, int *width, int *height);

// Copies a rectangle; sw/sh of 0 or less mean the whole source.
void BitBlt(HDC hsdc, int sx, int sy, int sw, int sh, HDC hddc, int dx, int dy, DWORD dwRop);

gal_pixel SetPenColor(HDC hdc, gal_pixel pixel);  // each setter returns the old value
gal_pixel GetPenColor(HDC hdc);
gal_pixel SetBrushColor(HDC hdc, gal_pixel pixel);
gal_pixel GetBrushColor(HDC hdc);
gal_pixel SetTextColor(HDC hdc, gal_pixel pixel);
gal_pixel GetTextColor(HDC hdc);
gal_pixel SetBkColor(HDC hdc, gal_pixel pixel);
gal_pixel GetBkColor(HDC hdc);
#define BM_TRANSPARENT 1
#define BM_OPAQUE 2
int SetBkMode(HDC hdc, int bkmode);
int GetBkMode(HDC hdc);

void FillBox(HDC hdc, int x, int y, int w, int h);            // brush colour
void Rectangle(HDC hdc, int x0, int y0, int x1, int y1);      // pen colour, corners inclusive
void MoveTo(HDC hdc, int x, int y);
void LineTo(HDC hdc, int x, int y);                           // pen colour, both ends drawn
void SetPixel(HDC hdc, int x, int y, gal_pixel pixel);
gal_pixel GetPixel(HDC hdc, int x, int y);                    // 0 outside the context

// ---------------------------------------------------------------- bitmaps
typedef struct BITMAP {
    int bmWidth;
    int bmHeight;
    int bmPitch;        // bytes per row of bmBits
    uint16_t *bmBits;   // RGB565 pixels, top row first
} BITMAP, *PBITMAP;

#define ERR_BMP_OK 0
#define ERR_BMP_FILEIO (-1)      // missing or unreadable file
#define ERR_BMP_FORMAT (-2)      // not a BMP file, or one we do not read
#define ERR_BMP_TRUNCATED (-3)   // the file ends before its pixels do
#define ERR_BMP_MEM (-4)

// Windows BMP, 1, 4, 8, 16 and 24 bits, bottom-up or top-down.  0 on success.
int LoadBitmap(HDC hdc, PBITMAP pBitmap, const char *spFileName);
int LoadBitmapFromMem(HDC hdc, PBITMAP pBitmap, const void *pData, size_t size);
// w and h of 0 or less draw the bitmap at its own size, otherwise scaled to w x h.
BOOL FillBoxWithBitmap(HDC hdc, int x, int y, int w, int h, const BITMAP *pBitmap);
void UnloadBitmap(PBITMAP pBitmap);

// ---------------------------------------------------------------- text
// Texts are byte strings in the current charset (see SetTextCharset).
typedef struct LOGFONT LOGFONT, *PLOGFONT;

int GetSysCharWidth(void);   // 6: cell of a single-byte character
int GetSysCharHeight(void);  // 12
int GetSysCCharWidth(void);  // 12: cell of a double-byte character
// Device font names look like "type-family-style-width-height-charset"
// (for example "rbf-fixed-rrncnn-8-16-ISO8859-1").  -1 when the name has no such field.
int fontGetWidthFromName(const char *name);
int fontGetHeightFromName(const char *name);
PLOGFONT CreateLogFontByName(const char *name);  // null when the name is malformed
void DestroyLogFont(PLOGFONT pLogFont);
PLOGFONT SelectFont(HDC hdc, PLOGFONT pLogFont);  // null selects the system font; returns the old one
PLOGFONT GetCurFont(HDC hdc);

// Charset of texts, as an iconv name ("ASCII", "GB2312", "EUC-JP", "BIG5",
// "ISO-8859-1" ... "ISO-8859-6").  Double-byte charsets: a byte of 0x80 or
// above begins a two-byte character.  Returns 0, or -1 for an unknown name.
// The charset is the device's (SetDeviceCharset, which the language module
// calls): drawing follows whichever of the two set it last.
int SetTextCharset(const char *iconvName);
const char *GetTextCharset(void);

// Width in pixels of an ISO 8859-6 text exactly as the drawing layer draws it.
int getArabStringLen(const char *text);

// ---------------------------------------------------------------- beeper
// Beeps, played by the open screen.  Tone is always called with 1000 and 100
// by the shell (Hz, ms).
void Tone(int frequency, int duration);
void Ping(void);

// Draws len bytes (-1: up to the terminating zero) with its top-left corner at x, y.
// Returns the width drawn in pixels.
int TextOutLen(HDC hdc, int x, int y, const char *spText, int len);
#define TextOut(hdc, x, y, text) TextOutLen((hdc), (x), (y), (text), -1)
int GetTextExtentLen(HDC hdc, const char *spText, int len);  // width in pixels

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
// Draws text into the rectangle with the given format; returns the height drawn.
int DrawTextEx(HDC hdc, const char *pText, int nCount, RECT *pRect, int nIndent, UINT nFormat);
#define DrawText(hdc, text, n, rc, fmt) DrawTextEx((hdc), (text), (n), (rc), 0, (fmt))

// ---------------------------------------------------------------- start-up and server
BOOL SetSysCharset(const char *charset);
BOOL InitMiniGUIExt(void);  // TRUE on success
void MiniGUIExtCleanUp(void);
BOOL SetDesktopRect(int lx, int ty, int rx, int by);

typedef struct REQUEST {
    int id;
    const void *data;
    size_t len_data;
} REQUEST, *PREQUEST;
#define REQID_IMEMESSAGE 11
#define REQID_SYSVERSION 200
// 0 on success with the answer in result; -1 for an unknown request.
int cli_request(PREQUEST request, void *result, int len_rslt);

// Screen size and screenshots.
#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 300
int SaveScreenPNG(const char *path);  // the visible screen as a PNG file; 0 on success
