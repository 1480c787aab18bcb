// The help window: where each topic's text comes from, pages of 19 rows
// with their page buttons, and the window's own message loop, which ends
// with OK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "info/Help.h"
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/help_window_probe.h"
#include "tests/support/text_library_writer.h"
#include "widgets/ListCtrl.h"

namespace {


// n lines joined by the "\n" escapes of help texts.
std::string Lines(int n)
{
    std::string text;
    for (int k = 1; k <= n; ++k) {
        // The escape goes only between lines, so n lines carry n - 1 escapes and none at the end.
        if (k > 1)
            text += "\\n";
        text += "LINE " + std::to_string(k);
    }
    return text;
}

// Each test writes its libraries at the paths in FileName, then opens the help window with Open
// and checks it from inside the window's own loop.
class HelpWindow : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        WorkIn(m_strRoot);
        SetLanguage(LANG_EN);
        // The file names are set before any test writes a library, because WriteLibrary uses the
        // paths in FileName.
        InitFileName(nullptr);
        InitFileName((m_strRoot + "/make").c_str());
        // The owner's 240x300 rectangle is the one WindowAndItsLists expects the help window to
        // cover.
        m_hOwner = MakeWindow(DefaultMainWinProc, RECT{0, 0, 240, 300});
        // A hidden 1x1 window whose procedure runs the inspect callback. Open cannot work without
        // it, so a failure to create it stops the test.
        m_hInspector = MakeWindow(helpprobe::ProbeProc, RECT{0, 0, 1, 1}, 0, 0, false);
        ASSERT_NE(m_hInspector, HWND_INVALID);
    }
    // Opens the help window and runs inspect inside its loop.
    void Open(unsigned char ucType, const unsigned char *pID, std::function<void()> inspect)
    {
        // The callback must end the loop itself: each test's callback ends by tapping OK (button
        // 2).
        EXPECT_TRUE(helpprobe::OpenHelpAndInspect(m_hInspector, m_hOwner, ucType, pID, std::move(inspect)))
            << "the window's loop runs other windows' messages";
        // After the loop ends, the window handle and the text list must both be cleared, so no
        // state from one test reaches the next.
        EXPECT_EQ(g_hHelpWnd, 0u);
        EXPECT_EQ(HelpTextList(), nullptr);
    }

    static std::set<int> DisabledButtons()
    {
        // Forces a synchronous repaint before the bar's disabled flags are read, so they match the
        // page now shown.
        InvalidateRect(g_hHelpWnd, nullptr, FALSE);
        UpdateWindow(g_hHelpWnd);
        std::set<int> off;
        // There are three buttons, indexed 0, 1 and 2 as in TapButton.
        for (int i = 0; i < 3; ++i)
            if (ListCtrlIsSet(&HelpButtonBar()->Disabled, i))
                off.insert(i);
        return off;
    }

    // Taps button k (0 PAGE UP, 1 PAGE DOWN, 2 OK) of the bar.
    static void TapButton(int k)
    {
        // x is 40, 120 or 200, spread across the 240-pixel width. y is 280, near the bottom of the
        // 300-pixel-high window, where the button bar is.
        const LPARAM at = MAKELONG(40 + 80 * k, 280);
        // A press followed by a release makes one tap.
        SendMessage(g_hHelpWnd, MSG_LBUTTONDOWN, 0, at);
        SendMessage(g_hHelpWnd, MSG_LBUTTONUP, 0, at);
    }

    HWND m_hOwner = HWND_INVALID, m_hInspector = HWND_INVALID;
};

TEST_F(HelpWindow, NineteenRowsMakeOnePage)
{
    // Nineteen rows fill exactly one page, so both page buttons are disabled and PAGE DOWN leaves
    // the first shown item at 0.
    WriteLibrary(FileName[FN_HELP], {{1, Lines(19)}});
    Open(1, nullptr, [] {
        ListCtrl *pText = HelpTextList();
        ASSERT_NE(pText, nullptr);
        ASSERT_EQ(pText->iItemNum, 1);
        EXPECT_EQ(pText->RowNum[0], 19);
        EXPECT_EQ(DisabledButtons(), (std::set<int>{0, 1}));
        TapButton(1);
        EXPECT_EQ(pText->iFirstLineItem, 0);
        TapButton(2);
    });
}

TEST_F(HelpWindow, TwentyRowsMakeTwoPages)
{
    WriteLibrary(FileName[FN_HELP], {{3, Lines(20)}});
    Open(3, nullptr, [] {
        ListCtrl *pText = HelpTextList();
        ASSERT_NE(pText, nullptr);
        ASSERT_EQ(pText->iItemNum, 2);
        EXPECT_EQ(pText->RowNum[0], 19);
        EXPECT_EQ(pText->RowNum[1], 1);
        EXPECT_EQ(std::string(pText->ItemText[1].get()).substr(0, 7), "LINE 20");
        EXPECT_EQ(DisabledButtons(), (std::set<int>{0})) << "first page: only PAGE DOWN";
        TapButton(1);
        EXPECT_EQ(pText->iFirstLineItem, 1);
        EXPECT_EQ(DisabledButtons(), (std::set<int>{1})) << "second page: only PAGE UP";
        TapButton(0);
        EXPECT_EQ(pText->iFirstLineItem, 0);
        TapButton(2);
    });
}

TEST_F(HelpWindow, WindowAndItsLists)
{
    WriteLibrary(FileName[FN_HELP], {{98, "Main window help"}});
    HWND hOwner = m_hOwner;
    // The owner is captured by value because the callback runs inside the help window's loop.
    Open(98, nullptr, [hOwner] {
        RECT rc;
        ASSERT_TRUE(GetWindowRect(g_hHelpWnd, &rc));
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(RECTW(rc), 240);
        EXPECT_EQ(RECTH(rc), 300);
        EXPECT_EQ(GetActiveWindow(), g_hHelpWnd) << "over its owner";
        EXPECT_TRUE(IsWindow(hOwner));
        ListCtrl *pText = HelpTextList();
        ListCtrl *pBar = HelpButtonBar();
        ASSERT_NE(pText, nullptr);
        ASSERT_NE(pBar, nullptr);
        EXPECT_STREQ(pText->pTitle.get(), "HELP");
        EXPECT_EQ(std::string(pText->ItemText[0].get()), "Main window help");
        ASSERT_EQ(pBar->iItemNum, 3);
        EXPECT_STREQ(pBar->ItemText[0].get(), "PAGE UP");
        EXPECT_STREQ(pBar->ItemText[1].get(), "PAGE DOWN");
        EXPECT_STREQ(pBar->ItemText[2].get(), "OK");
        // One help window at a time: a second call returns at once.
        const HWND hOpen = g_hHelpWnd;
        // Topic 1 has no text in this library, but the call returns before any lookup because a
        // window is already open.
        CreateHelpWnd(hOwner, 1, nullptr);
        EXPECT_EQ(g_hHelpWnd, hOpen);
        // Taps on the text do nothing.
        SendMessage(g_hHelpWnd, MSG_LBUTTONDOWN, 0, MAKELONG(120, 100));
        SendMessage(g_hHelpWnd, MSG_LBUTTONUP, 0, MAKELONG(120, 100));
        EXPECT_EQ(g_hHelpWnd, hOpen);
        TapButton(2);
    });
    // Closing the help window with OK must not destroy its owner.
    EXPECT_TRUE(IsWindow(m_hOwner)) << "the owner stays";
}

TEST_F(HelpWindow, TextOfEachTopic)
{
    const std::string notFound = ShowText[ST_NO_HELP_TEXT][LANG_EN];
    const std::string pickCode = ShowText[ST_SELECT_TROUBLE_CODE_HELP][LANG_EN];
    const std::string pickStream = ShowText[ST_SELECT_DATA_STREAM_HELP][LANG_EN];
    // Topics 96-98 read IDs 0x60-0x62, and topics 21 and 25 read 0x101 and 0x105. Entry 0x1A is
    // present but is not returned for topic 26.
    WriteLibrary(FileName[FN_HELP], {{0x00000001, "menus"},
                                     {0x0000000B, "pictures"},
                                     {0x00000060, "makes"},
                                     {0x00000061, "versions"},
                                     {0x00000062, "main"},
                                     {0x00000101, "save dialog"},
                                     {0x00000105, "clear dialog"},
                                     {0x0000001A, "never asked for"}});
    WriteLibrary(FileName[FN_TCODEH], {{0x00000A01, "code help"}});
    WriteLibrary(FileName[FN_DSTREAMH], {{0x00000500, "stream help"}});
    // IDs are four bytes, high byte first, so {0, 0, 0x0A, 0x01} matches entry 0x00000A01.
    const unsigned char code[4] = {0, 0, 0x0A, 0x01};
    const unsigned char stream[4] = {0, 0, 0x05, 0x00};
    const unsigned char other[4] = {0, 0, 0x09, 0x99};
    struct Case {
        unsigned char type;
        const unsigned char *id;
        std::string text;
    } cases[] = {
        {1, nullptr, "menus"},
        {1, other, "menus"},   // these topics take no ID
        {3, nullptr, notFound},
        {11, nullptr, "pictures"},
        {96, nullptr, "makes"},
        {97, nullptr, "versions"},
        {98, nullptr, "main"},
        {21, nullptr, "save dialog"},
        {25, nullptr, "clear dialog"},
        {22, nullptr, notFound},
        {2, nullptr, pickCode},
        {14, nullptr, pickCode},
        {14, code, "code help"},
        {2, other, notFound},
        {4, nullptr, pickStream},
        {13, stream, "stream help"},
        {4, code, notFound},
        {26, nullptr, ""},
        {0, nullptr, ""},
        {99, nullptr, ""},
        {255, nullptr, ""},
    };
    // The topic number is printed on failure so the failing row can be found.
    for (const Case &c : cases)
        EXPECT_EQ(HelpTextOf(c.type, c.id), c.text) << int(c.type);
    // A library that is missing.
    std::filesystem::remove(FileName[FN_HELP]);
    // Without the help library, topic 1 falls back to the no-help text, while code help still
    // comes from its own library.
    EXPECT_EQ(HelpTextOf(1, nullptr), notFound);
    EXPECT_EQ(HelpTextOf(14, code), "code help");
}

TEST_F(HelpWindow, UnknownTopicOpensAnEmptyPage)
{
    // No library is written for topic 200, yet the window still opens, with one empty item and
    // both page buttons disabled.
    Open(200, nullptr, [] {
        ListCtrl *pText = HelpTextList();
        ASSERT_NE(pText, nullptr);
        ASSERT_EQ(pText->iItemNum, 1);
        EXPECT_STREQ(pText->ItemText[0].get(), "");
        EXPECT_EQ(DisabledButtons(), (std::set<int>{0, 1}));
        TapButton(2);
    });
}

TEST_F(HelpWindow, LongTextIsCutIntoPagesInOrder)
{
    WriteLibrary(FileName[FN_HELP], {{1, Lines(60)}});
    Open(1, nullptr, [] {
        ListCtrl *pText = HelpTextList();
        ASSERT_NE(pText, nullptr);
        // 60 lines make three full pages of 19 plus a fourth page of 3 rows.
        ASSERT_EQ(pText->iItemNum, 4);  // 19 + 19 + 19 + 3 rows
        for (int p = 0; p < 4; ++p) {
            const std::string first = "LINE " + std::to_string(19 * p + 1);
            EXPECT_EQ(std::string(pText->ItemText[p].get()).substr(0, first.size()), first) << p;
        }
        EXPECT_EQ(pText->RowNum[3], 3);
        TapButton(2);
    });
}

}  // namespace
