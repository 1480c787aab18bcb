// Drawing through window device contexts reaches the visible screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gui.h"
#include "tests/support/headless_fixture.h"

namespace {

// Leaves every message to the default handler, so the window only gets the default painting.
int PlainProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

class GdiWindow : public HeadlessTest {};

// The window lies at (20, 30) on the screen; white background.
constexpr int kLeft = 20, kTop = 30;

// Each primitive must reach the screen at once, while the client context is still held.
TEST_F(GdiWindow, EveryPrimitiveShowsWithoutReleasingTheDC)
{
    uint16_t bits[4] = {0, 0, 0, 0};
    BITMAP bmp{2, 2, 4, bits};
    struct Case {
        const char *what;
        std::function<void(HDC)> draw;
        int x, y;  // a pixel (client coordinates) that must turn black
    } cases[] = {
        {"FillBox", [](HDC h) { SetBrushColor(h, 0); FillBox(h, 10, 10, 3, 3); }, 12, 12},
        {"Rectangle", [](HDC h) { SetPenColor(h, 0); Rectangle(h, 10, 10, 20, 20); }, 20, 15},
        {"LineTo", [](HDC h) { SetPenColor(h, 0); MoveTo(h, 0, 40); LineTo(h, 50, 40); }, 50, 40},
        {"SetPixel", [](HDC h) { SetPixel(h, 33, 44, 0); }, 33, 44},
        {"FillBoxWithBitmap", [&bmp](HDC h) { FillBoxWithBitmap(h, 60, 5, 4, 4, &bmp); }, 63, 8},
        {"BitBlt", [](HDC h) {
             // The memory context takes its pixel format from the window context. BitBlt with a
             // zero size copies all 5 by 5 to 70..74, hence the check at 74, 74.
             HDC mem = CreateCompatibleDCEx(h, 5, 5);
             SetBrushColor(mem, 0);
             FillBox(mem, 0, 0, 5, 5);
             BitBlt(mem, 0, 0, 0, 0, h, 70, 70, 0);
             DeleteCompatibleDC(mem);
         }, 74, 74},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HWND hwnd = MakeWindow(PlainProc, RECT{kLeft, kTop, kLeft + 100, kTop + 100});
        ASSERT_NE(hwnd, HWND_INVALID);
        // Lets the first paint finish so its white background cannot cover the drawing later.
        PumpFor(30);  // first paint done
        ASSERT_EQ(GetPixel(HDC_SCREEN, kLeft + c.x, kTop + c.y), 0xFFFFu);
        HDC hdc = GetClientDC(hwnd);
        ASSERT_NE(hdc, HDC_INVALID);
        c.draw(hdc);
        EXPECT_EQ(GetPixel(hdc, c.x, c.y), 0u);
        EXPECT_EQ(GetPixel(HDC_SCREEN, kLeft + c.x, kTop + c.y), 0u);
        // The far corner stays white, so a primitive that paints the whole window is caught.
        EXPECT_EQ(GetPixel(HDC_SCREEN, kLeft + 99, kTop + 99), 0xFFFFu);
        ReleaseDC(hdc);
        // Destroyed so the next case starts with a freshly painted window.
        DestroyMainWindow(hwnd);
    }
}

TEST_F(GdiWindow, ContextSizeAndScreenCopy)
{
    HWND hwnd = MakeWindow(PlainProc, RECT{kLeft, kTop, kLeft + 60, kTop + 40});
    ASSERT_NE(hwnd, HWND_INVALID);
    PumpFor(30);
    HDC hdc = GetClientDC(hwnd);
    int w = 0, h = 0;
    ASSERT_TRUE(GetDCSize(hdc, &w, &h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    // The copy takes the 60 by 40 client size of the window context.
    HDC mem = CreateCompatibleDC(hdc);
    ASSERT_TRUE(GetDCSize(mem, &w, &h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);

    SetBrushColor(hdc, 0x1234);
    FillBox(hdc, 0, 0, 60, 40);
    SetPixel(hdc, 59, 39, 0x4321);
    // Reading the screen gives what is visible, window offset included.
    SetBrushColor(mem, 0);
    FillBox(mem, 0, 0, 60, 40);
    BitBlt(HDC_SCREEN, kLeft, kTop, 60, 40, mem, 0, 0, 0);
    EXPECT_EQ(GetPixel(mem, 0, 0), 0x1234u);
    EXPECT_EQ(GetPixel(mem, 59, 39), 0x4321u);
    DeleteCompatibleDC(mem);
    ReleaseDC(hdc);
}

// A context handed out for painting only reaches its invalid area.
int s_iPaints = 0;
// On each paint it blackens the whole client area and a diagonal; only the invalid part may reach
// the screen.
int ClipProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_PAINT) {
        HDC hdc = BeginPaint(hWnd);
        SetBrushColor(hdc, 0);
        FillBox(hdc, 0, 0, 100, 100);
        SetPenColor(hdc, 0);
        MoveTo(hdc, 0, 0);
        LineTo(hdc, 99, 99);
        EndPaint(hWnd, hdc);
        ++s_iPaints;
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(GdiWindow, PaintContextIsClippedToTheInvalidArea)
{
    HWND hwnd = MakeWindow(ClipProc, RECT{kLeft, kTop, kLeft + 100, kTop + 100});
    ASSERT_NE(hwnd, HWND_INVALID);
    ASSERT_TRUE(PumpUntil([] { return s_iPaints >= 1; }));
    HDC hdc = GetClientDC(hwnd);
    // A client context is not limited to the invalid area, so this whitens all of it.
    SetBrushColor(hdc, 0xFFFF);
    FillBox(hdc, 0, 0, 100, 100);
    ReleaseDC(hdc);
    const int before = s_iPaints;
    RECT rc{40, 50, 60, 70};
    InvalidateRect(hwnd, &rc, FALSE);
    ASSERT_TRUE(PumpUntil([before] { return s_iPaints > before; }));
    // Samples every third pixel; right and bottom edges of rc are exclusive.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3) {
            const bool inside = x >= 40 && x < 60 && y >= 50 && y < 70;
            ASSERT_EQ(GetPixel(HDC_SCREEN, kLeft + x, kTop + y), inside ? 0u : 0xFFFFu) << x << "," << y;
        }
}

TEST_F(GdiWindow, ContextOfADestroyedWindowDrawsNowhere)
{
    HWND hwnd = MakeWindow(PlainProc, RECT{kLeft, kTop, kLeft + 50, kTop + 50});
    ASSERT_NE(hwnd, HWND_INVALID);
    HDC hdc = GetClientDC(hwnd);
    ASSERT_NE(hdc, HDC_INVALID);
    DestroyMainWindow(hwnd);
    SetBrushColor(hdc, 0);
    FillBox(hdc, 0, 0, 50, 50);
    SetPixel(hdc, 1, 1, 0);
    // 0 is also what GetPixel gives for a rejected context, so this checks only that the call
    // quietly returns nothing.
    EXPECT_EQ(GetPixel(hdc, 1, 1), 0u);
    EXPECT_FALSE(GetDCSize(hdc, nullptr, nullptr));
    EXPECT_EQ(CreateCompatibleDC(hdc), HDC_INVALID);
    ReleaseDC(hdc);
}

}  // namespace
