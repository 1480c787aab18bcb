// A small program on the headless screen for the control-socket tests: one
// full-screen white window with a "button" (60, 100)-(180, 160) that is grey
// at rest, red while the pen is down on it and green once released on it.
// Escape ends the program with status 0.
#include <cstdio>

#include "platform/gui.h"

namespace {

constexpr gal_pixel kWhite = 0xFFFF;
constexpr gal_pixel kGrey = 0x8410;
constexpr gal_pixel kRed = 0xF800;
constexpr gal_pixel kGreen = 0x07E0;
const RECT kButton{60, 100, 180, 160};

gal_pixel s_Color = kGrey;

void DrawButton(HDC hdc)
{
    SetBrushColor(hdc, s_Color);
    FillBox(hdc, kButton.left, kButton.top, RECTW(kButton), RECTH(kButton));
}

void Redraw(HWND hWnd, gal_pixel color)
{
    s_Color = color;
    HDC hdc = GetClientDC(hWnd);
    DrawButton(hdc);
    ReleaseDC(hdc);
}

int ButtonProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_PAINT: {
        HDC hdc = BeginPaint(hWnd);
        DrawButton(hdc);
        EndPaint(hWnd, hdc);
        return 0;
    }
    case MSG_LBUTTONDOWN:
        if (PtInRect(&kButton, LOSWORD(lParam), HISWORD(lParam)))
            Redraw(hWnd, kRed);
        return 0;
    case MSG_LBUTTONUP:
        if (s_Color == kRed && PtInRect(&kButton, LOSWORD(lParam), HISWORD(lParam)))
            Redraw(hWnd, kGreen);
        return 0;
    case MSG_KEYDOWN:
        if (wParam == SCANCODE_ESCAPE)
            PostQuitMessage(hWnd);
        return 0;
    default:
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    }
}

}  // namespace

int main()
{
    MAINWINCREATE ci{};
    ci.spCaption = "button";
    ci.MainWindowProc = ButtonProc;
    ci.rx = SCREEN_WIDTH;
    ci.by = SCREEN_HEIGHT;
    ci.iBkColor = kWhite;
    HWND hWnd = CreateMainWindow(&ci);
    if (hWnd == HWND_INVALID)
        return 1;
    ShowWindow(hWnd, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessage(&msg, hWnd)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    MainWindowThreadCleanup(hWnd);
    return 0;
}
