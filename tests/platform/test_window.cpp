// Main windows: creation, stacking, input routing, the compositor, painting
// and erasing, and modal dialogs.
#include <vector>

#include "tests/support/headless_fixture.h"
#include "platform/internal.h"

namespace {

// A message code in the user range that OwnerProc uses for its own posts, told apart by wParam 5
// (posted before the dialog opens) and 6 (posted after it returns).
constexpr int MSG_TEST = MSG_USER + 20;
constexpr gal_pixel kRed = 0xF800;
constexpr gal_pixel kGreen = 0x07E0;
constexpr gal_pixel kBlue = 0x001F;
constexpr gal_pixel kWhite = 0xFFFF;
constexpr gal_pixel kGrey = 0x8410;

const RECT kFull{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// Shared log that the window procedures append to; SetUp clears it before each test, and tests
// clear it again just before an action so that Of() sees only the messages caused by that action.
std::vector<MSG> g_vecLog;

// Logs every message except MSG_IDLE, which keeps arriving while the tests pump and would swamp
// the log, then hands it on to default processing so the window still erases and paints.
int RecordProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_IDLE)
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

// Picks the logged messages of one window and code, in the order they were logged; they are
// copies, so callers can keep them while the log grows.
std::vector<MSG> Of(HWND h, int message)
{
    std::vector<MSG> out;
    for (const MSG &m : g_vecLog) {
        if (m.hwnd == h && m.message == message)
            out.push_back(m);
    }
    return out;
}

// Draws through the client DC, so x and y are client coordinates; a failed ASSERT_NE returns only
// from this helper, and the test goes on.
void Fill(HWND h, int x, int y, int w, int hgt, gal_pixel c)
{
    HDC hdc = GetClientDC(h);
    ASSERT_NE(hdc, HDC_INVALID);
    SetBrushColor(hdc, c);
    FillBox(hdc, x, y, w, hgt);
    ReleaseDC(hdc);
}

// Reads through HDC_SCREEN, so the result is what the compositor shows, not what a window holds in
// its own pixels.
gal_pixel Screen(int x, int y)
{
    return GetPixel(HDC_SCREEN, x, y);
}

class WindowTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The log is a global that outlives each test, so it is emptied here.
        g_vecLog.clear();
    }
};

// ---------------------------------------------------------------- creation

int RefuseProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    // Returning -1 from MSG_CREATE makes CreateMainWindow fail with HWND_INVALID, as the test
    // below expects.
    if (message == MSG_CREATE)
        return -1;
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

int g_iCreateSeen = 0;
DWORD g_dwCreateData = 0;
// Accepts creation only when lParam points at the create struct with lx 20, so the same procedure
// with lx 21 gets its timer set and is then refused.
int CreateProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_CREATE) {
        ++g_iCreateSeen;
        // The window works already while it is being created.
        g_dwCreateData = GetWindowAdditionalData(hWnd);
        SetTimer(hWnd, 1, 100);
        const auto *ci = reinterpret_cast<const MAINWINCREATE *>(lParam);
        return ci && ci->lx == 20 ? 0 : -1;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreationSendsCreateAndARefusalFailsIt)
{
    MAINWINCREATE ci{};
    ci.MainWindowProc = CreateProc;
    ci.lx = 20;
    ci.ty = 30;
    ci.rx = 120;
    ci.by = 80;
    ci.iBkColor = kBlue;
    ci.dwAddData = 0xABCD;
    HWND h = CreateMainWindow(&ci);
    m_vecWindows.push_back(h);
    ASSERT_NE(h, HWND_INVALID);
    EXPECT_EQ(g_iCreateSeen, 1);
    EXPECT_EQ(g_dwCreateData, 0xABCDu);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_FALSE(IsWindowVisible(h)) << "shown only by ShowWindow or WS_VISIBLE";
    RECT rc;
    ASSERT_TRUE(GetWindowRect(h, &rc));
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.bottom, 80);
    // The window spans 120 - 20 = 100 by 80 - 30 = 50, and the client area is expected to cover
    // all of it from (0, 0), so right is 100 and bottom is 50.
    ASSERT_TRUE(GetClientRect(h, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 100);
    EXPECT_EQ(rc.bottom, 50);
    // Screen (25, 35) minus the window origin (20, 30) gives client (5, 5); ClientToScreen adds
    // the origin back.
    int x = 25, y = 35;
    ScreenToClient(h, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    ClientToScreen(h, &x, &y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 35);
    EXPECT_EQ(GetWindowBkColor(h), kBlue);
    // The setter returns the previous value, here the 0xABCD passed in dwAddData.
    EXPECT_EQ(SetWindowAdditionalData(h, 7), 0xABCDu);
    EXPECT_EQ(GetWindowAdditionalData(h), 7u);

    ci.MainWindowProc = RefuseProc;
    // RefuseProc does not touch g_iCreateSeen, so the count moves from 1 to 2 only through the
    // refused lx 21 call below.
    EXPECT_EQ(CreateMainWindow(&ci), HWND_INVALID);
    // The refused one's timer set during MSG_CREATE is gone with it.
    ci.MainWindowProc = CreateProc;
    ci.lx = 21;
    EXPECT_EQ(CreateMainWindow(&ci), HWND_INVALID);
    EXPECT_EQ(g_iCreateSeen, 2);

    // Zero width (rx equal to lx), negative height (by below ty), an oversized width and a null
    // procedure must each make creation fail.
    struct Bad {
        int lx, ty, rx, by;
        WNDPROC proc;
    } bad[] = {{0, 0, 0, 10, CreateProc}, {0, 0, 10, -5, CreateProc}, {0, 0, 100000, 10, CreateProc},
               {0, 0, 10, 10, nullptr}};
    for (const Bad &b : bad) {
        MAINWINCREATE c{};
        c.lx = b.lx;
        c.ty = b.ty;
        c.rx = b.rx;
        c.by = b.by;
        c.MainWindowProc = b.proc;
        EXPECT_EQ(CreateMainWindow(&c), HWND_INVALID) << b.rx << "x" << b.by;
    }
    EXPECT_EQ(CreateMainWindow(nullptr), HWND_INVALID);
    EXPECT_FALSE(IsWindow(0));
    // A handle value that CreateMainWindow never returned must not count as a window.
    EXPECT_FALSE(IsWindow(h + 16));
}

TEST_F(WindowTest, VisibleStyleShowsAtCreationAndBackgroundFillsTheWindow)
{
    MAINWINCREATE ci{};
    // With WS_VISIBLE the window is composited during creation, so the screen is checked without
    // pumping; right and bottom are exclusive, so (49, 39) is the last pixel inside and (50, 40)
    // lies outside.
    ci.dwStyle = WS_VISIBLE;
    ci.MainWindowProc = RecordProc;
    ci.lx = 10;
    ci.ty = 10;
    ci.rx = 50;
    ci.by = 40;
    ci.iBkColor = kGreen;
    HWND h = CreateMainWindow(&ci);
    m_vecWindows.push_back(h);
    ASSERT_NE(h, HWND_INVALID);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(Screen(10, 10), kGreen);
    EXPECT_EQ(Screen(49, 39), kGreen);
    EXPECT_NE(Screen(50, 40), kGreen) << "nothing outside the window";
    // MSG_PAINT still comes later, through the queue, and not during creation.
    ASSERT_TRUE(PumpUntil([h] { return !Of(h, MSG_PAINT).empty(); }));
}

// ---------------------------------------------------------------- stacking and input

TEST_F(WindowTest, InputGoesToTheTopmostShownWindowInItsClientCoordinates)
{
    HWND a = MakeWindow(RecordProc, kFull, kWhite);
    HWND b = MakeWindow(RecordProc, RECT{40, 50, 200, 150}, kGrey, a);
    ASSERT_NE(b, HWND_INVALID);
    EXPECT_EQ(GetActiveWindow(), b);

    struct Case {
        int x, y;
        int cx, cy;  // what b receives
    } cases[] = {{50, 60, 10, 10}, {40, 50, 0, 0}, {5, 280, -35, 230}};
    for (const Case &c : cases) {
        g_vecLog.clear();
        // Press and release are both queued before pumping; waiting for the release makes sure
        // both have been delivered.
        input_pen(true, c.x, c.y);
        input_pen(false, c.x, c.y);
        ASSERT_TRUE(PumpUntil([b] { return !Of(b, MSG_LBUTTONUP).empty(); }));
        std::vector<MSG> down = Of(b, MSG_LBUTTONDOWN), up = Of(b, MSG_LBUTTONUP);
        ASSERT_EQ(down.size(), 1u);
        // LOSWORD and HISWORD sign-extend, so negative client coordinates such as -35 come back
        // intact.
        EXPECT_EQ(LOSWORD(down[0].lParam), c.cx);
        EXPECT_EQ(HISWORD(down[0].lParam), c.cy);
        EXPECT_EQ(LOSWORD(up[0].lParam), c.cx);
        EXPECT_TRUE(Of(a, MSG_LBUTTONDOWN).empty()) << "the covered window gets no pen";
    }
    g_vecLog.clear();
    // Keys and characters go to the active window, which is b.
    input_key(SCANCODE_ENTER);
    input_char('A');
    ASSERT_TRUE(PumpUntil([b] { return !Of(b, MSG_CHAR).empty(); }));
    ASSERT_EQ(Of(b, MSG_KEYDOWN).size(), 1u);
    EXPECT_EQ(Of(b, MSG_KEYDOWN)[0].wParam, static_cast<WPARAM>(SCANCODE_ENTER));
    EXPECT_EQ(Of(b, MSG_CHAR)[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_TRUE(Of(a, MSG_KEYDOWN).empty());

    // Hidden, the upper window no longer takes input.
    ShowWindow(b, SW_HIDE);
    // Hiding b makes a active; a covers the full screen from (0, 0), so its client coordinates
    // equal the screen ones and the press comes in as x 50.
    EXPECT_EQ(GetActiveWindow(), a);
    g_vecLog.clear();
    input_pen(true, 50, 60);
    ASSERT_TRUE(PumpUntil([a] { return !Of(a, MSG_LBUTTONDOWN).empty(); }));
    EXPECT_EQ(LOSWORD(Of(a, MSG_LBUTTONDOWN)[0].lParam), 50);
    EXPECT_TRUE(Of(b, MSG_LBUTTONDOWN).empty());
}

TEST_F(WindowTest, CoveredDrawingStaysInvisibleAndClosingTheTopRepaintsBeneath)
{
    HWND a = MakeWindow(RecordProc, kFull, kWhite);
    HWND b = MakeWindow(RecordProc, RECT{40, 50, 200, 150}, kGrey, a);
    // Pending paints from creation are handled first so that they cannot cover the fills below.
    PumpFor(30);

    // a's client (60..80, 70..90) lies inside b's area (40..200, 50..150), so the screen keeps
    // showing b's grey at (70, 80).
    Fill(a, 60, 70, 20, 20, kRed);   // under b
    Fill(a, 10, 200, 20, 20, kRed);  // uncovered
    EXPECT_EQ(Screen(70, 80), kGrey) << "covered drawing reached the screen";
    EXPECT_EQ(Screen(15, 205), kRed);
    // b's client origin is screen (40, 50), so its 5x5 box lands on (40..45, 50..55), which
    // contains (42, 52).
    Fill(b, 0, 0, 5, 5, kBlue);
    EXPECT_EQ(Screen(42, 52), kBlue);

    g_vecLog.clear();
    // Destroying b composites at once: the red that a drew while covered reappears, so a's pixels
    // were kept under b, and b's blue is replaced by a's white.
    ASSERT_TRUE(DestroyMainWindow(b));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Screen(70, 80), kRed) << "the window beneath shows again";
    EXPECT_EQ(Screen(42, 52), kWhite);
    // MSG_DESTROY is sent during DestroyMainWindow and is logged under b's handle, while a's
    // repaint still comes through the queue.
    ASSERT_EQ(Of(b, MSG_DESTROY).size(), 1u);
    ASSERT_TRUE(PumpUntil([a] { return !Of(a, MSG_PAINT).empty(); }));
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(WindowTest, NewerWindowsStackAboveOlderOnesAndShowingDoesNotRaise)
{
    // b, created later, overlaps a on (50..100, 50..100) and shows on top there.
    HWND a = MakeWindow(RecordProc, RECT{0, 0, 100, 100}, kRed);
    HWND b = MakeWindow(RecordProc, RECT{50, 50, 150, 150}, kGreen);
    EXPECT_EQ(Screen(75, 75), kGreen);
    ShowWindow(a, SW_HIDE);
    // With a hidden, (10, 10) is covered by no window and reads 0.
    EXPECT_EQ(Screen(10, 10), 0u) << "nothing where no window is";
    // Showing a again keeps it below b and leaves b active.
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(Screen(75, 75), kGreen);
    EXPECT_EQ(Screen(10, 10), kRed);
    EXPECT_EQ(GetActiveWindow(), b);
}

// ---------------------------------------------------------------- painting

int EraseProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    // Unlike RecordProc, this logs idle messages too; the test counts only MSG_PAINT and
    // MSG_ERASEBKGND.
    g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowTest, InvalidateWithEraseFillsOnlyTheInvalidAreaWithTheBackground)
{
    HWND h = MakeWindow(EraseProc, RECT{0, 0, 100, 100}, kWhite);
    PumpFor(30);
    // Red covers the whole client, so any erased part shows up as the white background.
    Fill(h, 0, 0, 100, 100, kRed);

    // Right and bottom are exclusive: an erase covers (10..29, 20..39), so (29, 39) turns white
    // while (30, 39) and (9, 20) just outside stay red.
    RECT r{10, 20, 30, 40};
    InvalidateRect(h, &r, FALSE);
    // The log is cleared after invalidating, because the paint and erase happen only while
    // pumping.
    g_vecLog.clear();
    ASSERT_TRUE(PumpUntil([h] { return !Of(h, MSG_PAINT).empty(); }));
    EXPECT_TRUE(Of(h, MSG_ERASEBKGND).empty());
    EXPECT_EQ(Screen(15, 25), kRed) << "no erase asked";

    InvalidateRect(h, &r, TRUE);
    g_vecLog.clear();
    ASSERT_TRUE(PumpUntil([h] { return !Of(h, MSG_PAINT).empty(); }));
    EXPECT_EQ(Of(h, MSG_ERASEBKGND).size(), 1u);
    EXPECT_EQ(Screen(10, 20), kWhite);
    EXPECT_EQ(Screen(29, 39), kWhite);
    EXPECT_EQ(Screen(30, 39), kRed);
    EXPECT_EQ(Screen(9, 20), kRed);

    // UpdateWindow paints at once when an update waits, else does nothing.
    InvalidateRect(h, nullptr, TRUE);
    g_vecLog.clear();
    ASSERT_TRUE(UpdateWindow(h));
    EXPECT_EQ(Of(h, MSG_PAINT).size(), 1u);
    EXPECT_EQ(Screen(50, 50), kWhite);
    // With no update left, the second call still returns TRUE but sends no paint, so the count
    // stays 1.
    ASSERT_TRUE(UpdateWindow(h));
    EXPECT_EQ(Of(h, MSG_PAINT).size(), 1u);
}

// A paint handler that never calls BeginPaint must not get MSG_PAINT forever.
int g_iLazyPaints = 0;
// Counts paints and returns without validating; the test expects one paint from creation and
// exactly one more for each InvalidateRect.
int LazyPaintProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_PAINT) {
        ++g_iLazyPaints;
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowTest, PaintWithoutBeginPaintIsNotRepeated)
{
    HWND h = MakeWindow(LazyPaintProc, RECT{0, 0, 50, 50});
    g_iLazyPaints = 0;
    PumpFor(100);
    EXPECT_EQ(g_iLazyPaints, 1);
    InvalidateRect(h, nullptr, FALSE);
    PumpFor(50);
    EXPECT_EQ(g_iLazyPaints, 2);
}

TEST_F(WindowTest, DrawingContextOutlivingItsWindowDrawsNowhere)
{
    HWND h = MakeWindow(RecordProc, RECT{0, 0, 50, 50}, kGreen);
    // The DC is taken before the window is destroyed and released only afterwards.
    HDC hdc = GetClientDC(h);
    ASSERT_NE(hdc, HDC_INVALID);
    ASSERT_TRUE(DestroyMainWindow(h));
    SetBrushColor(hdc, kRed);
    FillBox(hdc, 0, 0, 50, 50);  // must not touch freed pixels (the sanitizer build checks)
    // Reading through the DC of the destroyed window gives 0.
    EXPECT_EQ(GetPixel(hdc, 1, 1), 0u);
    ReleaseDC(hdc);
    // (1, 1) is neither red nor green: the window's green is gone, and the red fill did not reach
    // the screen.
    EXPECT_NE(Screen(1, 1), kRed);
    EXPECT_NE(Screen(1, 1), kGreen);
}

// ---------------------------------------------------------------- dialogs

int g_iDialogIdle = 0;
// Counts the owner's idle messages; MSG_INITDIALOG resets it, so the value copied at the pen press
// counts only idles during the dialog.
int g_iOwnerIdle = 0;
// -1 stays if the dialog never receives the pen press.
int g_iOwnerIdleInDialog = -1;
LPARAM g_lInitParam = 0;
HWND g_hDialog = 0;

int DialogProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_INITDIALOG:
        g_hDialog = hWnd;
        g_lInitParam = lParam;
        g_iOwnerIdle = 0;
        // Every 5 ms the timer injects a pen press at (100, 100), inside the dialog at (20..220,
        // 20..220), but only once it is active and visible.
        SetTimer(hWnd, 1, 5);
        return 0;
    case MSG_IDLE:
        ++g_iDialogIdle;
        return 0;
    case MSG_TIMER:
        // The dialog is shown and on top while its loop runs: the pen reaches it.
        if (GetActiveWindow() == hWnd && IsWindowVisible(hWnd))
            input_pen(true, 100, 100);
        return 0;
    case MSG_LBUTTONDOWN:
        g_iOwnerIdleInDialog = g_iOwnerIdle;
        // 42 becomes the return value of DialogBoxIndirectParam in OwnerProc.
        EndDialog(hWnd, 42);
        return 0;
    default:
        return DefaultDialogProc(hWnd, message, wParam, lParam);
    }
}

int g_iDialogResult = -100;
bool g_bDialogReturned = false;
int g_iEarlyMessages = 0;

int OwnerProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_IDLE:
        ++g_iOwnerIdle;
        return 0;
    case MSG_COMMAND: {
        // Posted before the dialog's own loop starts; g_iEarlyMessages checks that the nested loop
        // neither loses nor repeats it.
        PostMessage(hWnd, MSG_TEST, 5, 0);  // posted before the dialog opens
        DLGTEMPLATE t{};
        t.x = 20;
        t.y = 20;
        t.w = 200;
        t.h = 200;
        t.caption = " ";
        t.iBkColor = kGrey;
        // Blocks inside the MSG_COMMAND handler while the dialog's loop runs; 1234 reaches
        // DialogProc as the lParam of MSG_INITDIALOG.
        g_iDialogResult = DialogBoxIndirectParam(&t, hWnd, DialogProc, 1234);
        g_bDialogReturned = true;
        // Posted after the dialog returns, to show that the outer loop still delivers messages.
        PostMessage(hWnd, MSG_TEST, 6, 0);
        return 0;
    }
    case MSG_TEST:
        if (wParam == 5)
            ++g_iEarlyMessages;
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
        return 0;
    default:
        // Every other message, including MSG_PAINT, is logged, so the repaint after the dialog
        // closes can be awaited.
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    }
}

TEST_F(WindowTest, ModalDialogReturnsEndDialogValueAndTheOuterLoopCarriesOn)
{
    HWND owner = MakeWindow(OwnerProc, kFull, kWhite);
    PumpFor(30);
    g_iDialogIdle = 0;
    // The pump dispatches this command and then stays inside the dialog's loop until EndDialog.
    PostMessage(owner, MSG_COMMAND, 1, 0);
    ASSERT_TRUE(PumpUntil([owner] { return g_bDialogReturned && !Of(owner, MSG_PAINT).empty(); }));
    EXPECT_EQ(g_iDialogResult, 42);
    EXPECT_EQ(g_lInitParam, 1234);
    EXPECT_FALSE(IsWindow(g_hDialog)) << "the dialog is destroyed when it ends";
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(Screen(100, 100), kWhite) << "the owner shows again";
    EXPECT_EQ(g_iDialogIdle, 0) << "dialogs get no idle messages";
    EXPECT_GT(g_iOwnerIdleInDialog, 0) << "the main window's idle work goes on under the dialog";
    // The outer loop goes on: the message posted before the dialog was
    // delivered once, and one posted after it arrives too.
    ASSERT_TRUE(PumpUntil([owner] {
        for (const MSG &m : Of(owner, MSG_TEST)) {
            if (m.wParam == 6)
                return true;
        }
        return false;
    }));
    EXPECT_EQ(g_iEarlyMessages, 1);
}

int QuitDialogProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_INITDIALOG) {
        // The quit is posted while the dialog starts; the test expects it to close the dialog,
        // which then returns 0, and to reach the outer loop as well.
        PostQuitMessage(hWnd);
        return 0;
    }
    if (message == MSG_CLOSE)
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultDialogProc(hWnd, message, wParam, lParam);
}

int QuitOwnerProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_COMMAND) {
        DLGTEMPLATE t{};
        t.w = 100;
        t.h = 100;
        g_iDialogResult = DialogBoxIndirectParam(&t, hWnd, QuitDialogProc, 0);
        g_bDialogReturned = true;
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowTest, QuitInsideADialogClosesItAndReachesTheOuterLoop)
{
    HWND owner = MakeWindow(QuitOwnerProc, kFull);
    // The 1 ms timer keeps messages coming, so a lost quit runs the loop to 1000 and fails instead
    // of blocking in GetMessage.
    SetTimer(owner, 1, 1);  // a lost quit fails the loop count below instead of hanging
    g_bDialogReturned = false;
    PostMessage(owner, MSG_COMMAND, 0, 0);
    MSG msg;
    int n = 0;
    // GetMessage returns 0 once the quit arrives, which ends the loop.
    while (GetMessage(&msg, owner)) {
        DispatchMessage(&msg);
        ASSERT_LT(++n, 1000);
    }
    EXPECT_TRUE(g_bDialogReturned);
    EXPECT_EQ(g_iDialogResult, 0) << "DefaultDialogProc ends with 0 on MSG_CLOSE";
    // QuitDialogProc logs only MSG_CLOSE, so exactly one entry means the dialog was closed exactly
    // once.
    ASSERT_EQ(g_vecLog.size(), 1u);
    EXPECT_EQ(g_vecLog[0].message, MSG_CLOSE);
    EXPECT_FALSE(IsWindow(g_vecLog[0].hwnd));
}

TEST_F(WindowTest, DialogArgumentsAreChecked)
{
    DLGTEMPLATE t{};
    t.w = 10;
    t.h = 10;
    // A null template, a null procedure and zero width each return -1 without opening a dialog;
    // EndDialog on handle 0 returns false.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, 0, DialogProc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParam(&t, 0, nullptr, 0), -1);
    t.w = 0;
    EXPECT_EQ(DialogBoxIndirectParam(&t, 0, DialogProc, 0), -1);
    EXPECT_FALSE(EndDialog(0, 1));
}

}  // namespace
