// The box version dialog against the box simulator: the waiting screen, the
// information screen with the box's record, the communication error screen
// with RETRY / CANCEL, and the check box that writes ShowCortalixVersion.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "box/BoxInterface.h"
#include "info/Version.h"
#include "resources/PrivateProFile.h"
#include "shell/main.h"
#include "tests/support/headless_fixture.h"
#include "widgets/ListCtrl.h"

#ifndef BOX_SIM_PROG
// Drives the box version dialog through a scripted user. A hidden driver window's timer pops
// queued steps from s_Steps, each waiting until its predicate holds on the dialog's globals, and
// then posts taps or calls the dialog's handlers. RunDialog returns only once the dialog has
// ended, after which each test checks what the steps recorded and what the box simulator logged.
// The queue and tick counters are shared by every test, so each test resets them before a dialog
// runs.
#define BOX_SIM_PROG TEST_BINARY_DIR "/sim/box_sim"
#endif
#include "tests/box/BoxTestSupport.h"

namespace {

using namespace version_dialog;
using boxtest::SimBox;
using boxtest::WorldRoot;

// One act of the scripted user: waits until ready() holds (and at least
// `ticks` timer ticks after the act before), then runs act().
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
    int ticks = 1;
};
std::deque<Step> s_Steps;
int s_iTicksSinceAct = 0;
int s_iTotalTicks = 0;
bool s_bTimedOut = false;

// Ticks arriving while no dialog window exists are ignored. So steps never act before the dialog
// is built or after it has closed, and those ticks do not count toward a step's wait or the time
// limit.
int DriverProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_TIMER)
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    if (g_hDlgVersion == 0)
        return 0;
    ++s_iTicksSinceAct;
    if (++s_iTotalTicks > 3000) {  // about 30 s: end the dialog so the test fails instead of hanging
        s_bTimedOut = true;
        PostMessage(g_hDlgVersion, MSG_CLOSE, 0, 0);
        return 0;
    }
    // A step needs both its tick count, counted from the previous act, and its predicate; ready()
    // is polled again on every later tick until it holds.
    if (s_Steps.empty() || s_iTicksSinceAct < s_Steps.front().ticks || !s_Steps.front().ready())
        return 0;
    // The step is copied out and popped before act() runs, so the tick count for the next step
    // starts from this act.
    Step step = s_Steps.front();
    s_Steps.pop_front();
    s_iTicksSinceAct = 0;
    step.act();
    return 0;
}

void Press(int x, int y)
{
    // Packs the point as the taps expect: y in the high 16 bits, x in the low. For example,
    // Press(120, 270) gives (270 << 16) | 120. The messages are posted, so the dialog handles them
    // later in its own loop.
    const LPARAM at = static_cast<LPARAM>((y << 16) | x);
    PostMessage(g_hDlgVersion, MSG_LBUTTONDOWN, 0, at);
    PostMessage(g_hDlgVersion, MSG_LBUTTONUP, 0, at);
}

std::string BodyText(void)
{
    // Gives an empty string when there is no body list, no item, or no text, so the predicates can
    // be polled at any moment of the dialog.
    if (pBodyData == nullptr || pBodyData->iItemNum < 1 || !pBodyData->ItemText[0])
        return std::string();
    return pBodyData->ItemText[0].get();
}

bool Waiting(void)
{
    // Tells the waiting screen apart from the error screen, which shows a body together with
    // buttons.
    return ucShowBody && !ucShowButton && BodyText() == "Processing,please wait...";
}
bool InformationShown(void)
{
    // The information screen is the one with the check box and a single OK button.
    return ucShowSelect && pButtonData != nullptr && pButtonData->iItemNum == 1;
}
bool ErrorShown(void)
{
    // Two buttons and no check box mark the RETRY / CANCEL screen.
    return ucShowButton && !ucShowSelect && pButtonData != nullptr && pButtonData->iItemNum == 2;
}

class VersionDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Clears what an earlier test may have left, since the driver reads these globals on every
        // tick.
        s_Steps.clear();
        s_iTicksSinceAct = 0;
        s_iTotalTicks = 0;
        s_bTimedOut = false;
        if (access(BOX_SIM_PROG, X_OK) != 0)
            GTEST_SKIP() << "box simulator not built";
    }
    void RunDialog(const std::string &workDir)
    {
        WorkIn(workDir);
        if (HasFatalFailure())
            return;
        // The owner window covers the screen, and the driver window is a 1x1 window that only
        // receives timer ticks.
        HWND owner = MakeWindow(DefaultMainWinProc, RECT{0, 0, 240, 300});
        HWND driver = MakeWindow(DriverProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
        SetTimer(driver, 1, 1);
        PumpFor(20);
        // This call returns only after the dialog has ended, so every check below sees the dialog
        // as it was left.
        CreateVersionDialog(owner);
        KillTimer(driver, 0);
        EXPECT_FALSE(s_bTimedOut);
        // Leftover steps mean a predicate never held before the dialog closed.
        EXPECT_TRUE(s_Steps.empty()) << s_Steps.size() << " steps of the script did not happen";
        EXPECT_EQ(g_hDlgVersion, 0u);
        EXPECT_EQ(ExitVersion, 1);
    }
};

TEST_F(VersionDialogTest, InformationScreenShowsTheBoxRecordInAlignedRowsAndOkCloses)
{
    WorldRoot root;
    SimBox sim(root, {"--software", "5.6", "--hardware", "7.8", "--serial", "CX2024000099"});
    ASSERT_TRUE(sim.Ready());
    std::string text;
    int iWidth = 0;
    s_Steps = {
        {InformationShown,
         [&] {
             text = BodyText();
             // The body is one string of fixed-width rows, iColNum characters each; row(r) below
             // cuts out characters r*iWidth to r*iWidth+iWidth-1. With a width of 30, row 2 starts
             // at offset 60.
             iWidth = pBodyData->iColNum;
             Press(120, 270);
         }},
    };
    RunDialog(root.path.string());

    ASSERT_GT(iWidth, 0);
    ASSERT_GE(text.size(), static_cast<size_t>(7 * iWidth));
    auto row = [&](int r) { return text.substr(static_cast<size_t>(r * iWidth), static_cast<size_t>(iWidth)); };
    struct Expect {
        int row;
        const char *label;
        const char *value;
    };
    for (const Expect &e : {Expect{0, "Software version :", "5.6"}, Expect{2, "Hardware version :", "7.8"},
                            Expect{4, "Serial number    :", "CX2024000099"}, Expect{6, "Produce date     :", ""}}) {
        SCOPED_TRACE(e.label);
        EXPECT_EQ(row(e.row).find(e.label), 0u) << row(e.row);
        if (*e.value) {
            EXPECT_NE(row(e.row).find(e.value), std::string::npos) << row(e.row);
        }
    }
    // Values start in one column, and an empty row separates the entries.
    const size_t col = row(0).find("5.6");
    EXPECT_EQ(row(2).find("7.8"), col);
    EXPECT_EQ(row(4).find("CX2024000099"), col);
    for (int r : {1, 3, 5})
        EXPECT_EQ(row(r).find_first_not_of(' '), std::string::npos) << "row " << r << ": " << row(r);
    // The box is asked for its record exactly once for one showing of the information screen.
    EXPECT_EQ(sim.CountInLog("system request"), 1);
}

TEST_F(VersionDialogTest, CommunicationErrorOffersRetryWhichWaitsAndAsksAgainThenCancelCloses)
{
    WorldRoot root;
    SimBox sim(root, {"--fault", "no-answer:info"});
    ASSERT_TRUE(sim.Ready());
    std::string firstError;
    bool bRetryWaits = false;
    s_Steps = {
        {ErrorShown,
         [&] {
             firstError = BodyText();
             // RETRY: the waiting screen is built first; the box is asked only
             // after it has been painted.
             OnLButtonUp_RETRYCANCEL(0);
             SendMessage(g_hDlgVersion, MSG_VERSION_REFRESH, 0, 0);
             bRetryWaits = Waiting() && ShowWaiting == 1;
         }},
        {ErrorShown, [] { Press(180, 270); }},  // CANCEL
    };
    RunDialog(root.path.string());
    EXPECT_NE(firstError.find("Communication error"), std::string::npos) << firstError;
    EXPECT_TRUE(bRetryWaits) << "RETRY shows the waiting screen before the box is asked again";
    // The fault stays active, so RETRY leads to a second request and a second error screen, which
    // CANCEL then closes.
    EXPECT_EQ(sim.CountInLog("system request"), 2);
}

// No serial device at all (the box is unplugged): the error screen, and the
// dialog ends normally on CANCEL; plugged in again, RETRY finds the box.
TEST_F(VersionDialogTest, MissingPortShowsTheErrorScreenAndRetryFindsTheBoxOnceItIsBack)
{
    // Each round runs a complete dialog in its own world, so the queue and the total tick count
    // are reset per round.
    for (bool bPlugIn : {false, true}) {
        SCOPED_TRACE(bPlugIn ? "plugged in, RETRY" : "CANCEL");
        s_Steps.clear();
        s_iTotalTicks = 0;
        WorldRoot root;  // no dev/ttyS1
        std::unique_ptr<SimBox> sim;
        std::string error;
        std::string information;
        s_Steps = {{ErrorShown, [&] { error = BodyText(); }}};
        if (bPlugIn) {
            s_Steps.push_back({[] { return true; },
                               [&] {
                                   // The simulator is started inside the dialog, between the first
                                   // error and the RETRY press; in the CANCEL round sim stays
                                   // null.
                                   sim = std::make_unique<SimBox>(root, std::vector<std::string>{"--serial",
                                                                                                 "CX2024000123"});
                                   Press(60, 270);  // RETRY
                               }});
            s_Steps.push_back({InformationShown, [&] {
                                   information = BodyText();
                                   Press(120, 270);  // OK
                               }});
        } else {
            s_Steps.push_back({[] { return true; }, [] { Press(180, 270); }});  // CANCEL
        }
        RunDialog(root.path.string());
        EXPECT_NE(error.find("Communication error"), std::string::npos) << error;
        if (bPlugIn) {
            ASSERT_TRUE(sim != nullptr && sim->Ready());
            EXPECT_NE(information.find("CX2024000123"), std::string::npos) << information;
        }
    }
}

TEST_F(VersionDialogTest, CheckBoxTogglesShowCortalixVersionInTheProfile)
{
    struct Case {
        const char *initial;  // nullptr: no profile file
        int first, second;    // values after the first and the second press
    };
    // GetPrivateProFileInt gives -1 when the key is missing. From no file, the first press writes
    // 0; from "0", it writes 1.
    for (const Case &c : {Case{nullptr, 0, 1}, Case{"0", 1, 0}, Case{"1", 0, 1}}) {
        SCOPED_TRACE(c.initial ? c.initial : "no file");
        s_Steps.clear();
        s_iTotalTicks = 0;
        WorldRoot root;
        SimBox sim(root, {});
        ASSERT_TRUE(sim.Ready());
        const std::string ini = (root.path / SHELL_PROFILE).string();
        if (c.initial != nullptr)
            SetPrivateProFileString(SHELL_SECTION_USER, SHELL_KEY_SHOW_VERSION, c.initial, ini.c_str());
        auto value = [ini] { return GetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_SHOW_VERSION, -1, ini.c_str()); };
        auto pressBox = [] {
            const RECT &rc = pSelectData->rcArea;
            Press((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        };
        // -2 tells "step never ran" apart from the -1 of a missing key.
        int afterFirst = -2, afterSecond = -2;
        s_Steps = {
            {InformationShown, pressBox, 5},
            {[&] { return value() == c.first; }, [&] { afterFirst = value(); }},
            {[] { return true; }, pressBox, 10},  // after a repaint has read the new value
            {[&] { return value() == c.second; }, [&] { afterSecond = value(); }},
            {[] { return true; }, [] { Press(120, 270); }},
        };
        RunDialog(root.path.string());
        EXPECT_EQ(afterFirst, c.first);
        EXPECT_EQ(afterSecond, c.second);
    }
}

}  // namespace
