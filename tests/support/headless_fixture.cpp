/*
 * Fixture and helpers for window tests on the headless screen. SetUp gives each test its own
 * temporary device root through the environment. MakeWindow records every window it creates so
 * that TearDown can destroy them. PumpUntil runs the message loop, and a hidden guard window's
 * timer keeps waking it. WorkIn remembers the first working directory so that TearDown can return
 * there after the windows are gone.
 */
#include "headless_fixture.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "platform/internal.h"

namespace {

constexpr int kGuardTimer = 1;

// Every message goes to the default procedure; only the timer's wake-ups matter.
int GuardProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

}  // namespace

long long MonotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 2 s and 500000000 ns give 2500 ms.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void HeadlessTest::SetUp()
{
    // This is recorded before the test changes anything.
    m_bScreenOpenedBefore = screen_is_open() != FALSE;
    m_pRoot = std::make_unique<testsupport::TempDir>();
    ASSERT_TRUE(m_pRoot->Ok());
    m_strRoot = m_pRoot->path.string();
    setenv("CORTALIX_ROOT", m_strRoot.c_str(), 1);
    setenv("CORTALIX_SCREEN", "headless", 1);
    // The variable is removed so that a value from the environment running the tests does not
    // carry into the test.
    unsetenv("CORTALIX_CONTROL_SOCKET");
}

void HeadlessTest::TearDown()
{
    for (HWND h : m_vecWindows) {
        if (IsWindow(h))
            DestroyMainWindow(h);
        // Cleanup also runs for windows the test has already destroyed.
        MainWindowThreadCleanup(h);
    }
    if (m_hGuard != 0) {
        DestroyMainWindow(m_hGuard);
        MainWindowThreadCleanup(m_hGuard);
    }
    if (!m_strStartDir.empty()) {
        EXPECT_EQ(chdir(m_strStartDir.c_str()), 0) << m_strStartDir;
    }
    // The temporary root is removed last, after the working directory has been moved back out of
    // it.
    m_pRoot.reset();
}

void HeadlessTest::WorkIn(const std::string &dir)
{
    if (m_strStartDir.empty()) {
        // Only the first call records the directory, so repeated WorkIn calls still return to the
        // starting one.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_strStartDir = cwd;
    }
    ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
}

HWND HeadlessTest::MakeWindow(WNDPROC proc, RECT rc, gal_pixel bk, HWND host, bool show)
{
    MAINWINCREATE ci{};
    ci.dwStyle = WS_NONE;
    ci.spCaption = "test";
    ci.hHosting = host;
    ci.MainWindowProc = proc;
    ci.lx = rc.left;
    ci.ty = rc.top;
    ci.rx = rc.right;
    ci.by = rc.bottom;
    ci.iBkColor = bk;
    HWND h = CreateMainWindow(&ci);
    // A window that failed to be created is neither recorded nor shown.
    if (h != HWND_INVALID) {
        m_vecWindows.push_back(h);
        if (show)
            ShowWindow(h, SW_SHOWNORMAL);
    }
    return h;
}

bool HeadlessTest::PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    // A hidden window whose timer wakes the loop, so done() is looked at
    // even when no other message comes.
    if (m_hGuard == 0 || !IsWindow(m_hGuard)) {
        MAINWINCREATE ci{};
        ci.spCaption = "guard";
        ci.MainWindowProc = GuardProc;
        ci.rx = 1;
        ci.by = 1;
        m_hGuard = CreateMainWindow(&ci);
    }
    const long long deadline = MonotonicMs() + timeoutMs;
    SetTimer(m_hGuard, kGuardTimer, 1);  // looks at done() at least every 10 ms
    // done() is checked before pumping, so a condition that already holds returns without waiting.
    bool ok = done();
    while (!ok && MonotonicMs() < deadline) {
        MSG msg;
        // A false GetMessage (quit) ends the loop early. The deadline is checked only between
        // messages, so one GetMessage may block until the guard timer fires.
        if (!GetMessage(&msg, 0))
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ok = done();
    }
    // The timer is stopped so the guard does not keep posting messages between pumps.
    KillTimer(m_hGuard, kGuardTimer);
    return ok;
}

void HeadlessTest::PumpFor(int ms)
{
    // done never holds, so the loop runs until the timeout.
    PumpUntil([] { return false; }, ms);
}
