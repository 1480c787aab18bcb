// A test fixture for window tests on the headless screen: each test gets its
// own device root (so the control socket and files of parallel test runs do
// not collide) and helpers to create windows and run the message loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/support/temp_dir.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A main window; 0 when it could not be created.
    HWND MakeWindow(WNDPROC proc, RECT rc, gal_pixel bk = 0xFFFF, HWND host = 0, bool show = true);
    // Runs GetMessage/DispatchMessage until done() holds, or until timeoutMs
    // have passed; true when done() held.  A hidden helper window's 10 ms
    // timer keeps the loop turning meanwhile.
    bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000);
    // Runs the loop for about ms milliseconds.
    void PumpFor(int ms);
    // Makes dir the working directory until the test ends: TearDown goes
    // back to the one the test started in (after its windows are gone).
    void WorkIn(const std::string &dir);
    // True when the screen backend was opened before this test started (the
    // whole test program runs in one process): tests that need their own
    // control socket skip then.
    bool ScreenOpenedBefore() const { return m_bScreenOpenedBefore; }

    std::string m_strRoot;  // the temporary device root
    std::vector<HWND> m_vecWindows;

private:
    bool m_bScreenOpenedBefore = false;
    std::unique_ptr<testsupport::TempDir> m_pRoot;
    std::string m_strStartDir;  // set while the test works elsewhere
    HWND m_hGuard = 0;
};

// Milliseconds of a monotonic clock.
long long MonotonicMs();
