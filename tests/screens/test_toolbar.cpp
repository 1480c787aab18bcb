// The home / back / print / help bar: BACK on every screen kind, which
// buttons are enabled, where help comes from, and the printed menu report
// with its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "info/Help.h"
#include "platform/device.h"
#include "print/PrintQueue.h"
#include "screens/ScreenCallouts.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/ShowMenu.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/serial_port_stand_in.h"

using namespace showtest;

namespace {

// Only the file's existence matters. Missing parent directories are created first, so any path
// under the test root works.
void Touch(const std::string &path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
}

class Toolbar : public ShowWindowTest {
protected:
    // The print queue and the printing flag are cleared so each test starts idle. The box
    // information is zeroed, then "SN0012345678" goes at offset 31, where the report's CORTALIX
    // line reads it. The memset leaves a zero after it.
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        DeleteAll_PrintQueue();
        bIsPrinting = 0;
        g_iExitThread = 0;
        memset(g_BoxInformation, 0, sizeof g_BoxInformation);
        memcpy(g_BoxInformation + 31, "SN0012345678", 12);
    }
    void TearDown() override
    {
        // Lines still queued are dropped so they do not appear in the next test's report.
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    // A body of the given screen kind with nine items (capacity 16) whose
    // page starts at item 3, under the toolbar.
    void Screen(int iKind)
    {
        ListCtrl *p = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_SINGLESELECT, 4, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        // Setting the window ID alone tells the toolbar handlers which screen kind they serve, so
        // no request is needed.
        ListCtrlSetWndID(p, iKind);
        for (int k = 0; k < 9; ++k)
            ListCtrlAddItem(p, ("ITEM " + std::to_string(k)).c_str());
        ListCtrlSetFirstLineItem(p, 3);
        ASSERT_NE(CreateHomeBackPrintHelpBar(), nullptr);
        SetShowFlags(1, 0, 0, 1, 0, 0, 0);
        // Each case starts as a screen that has not answered, with no answers counted.
        iForbidSendDataToDiagnose = 0;
        g_iDiagnosticAnswers = 0;
    }

    // Indices of the bar's disabled buttons after a drawing.
    std::set<int> Disabled()
    {
        // The window is repainted first, then the disabled bits of the bar's four buttons are
        // read.
        InvalidateRect(m_hShow, nullptr, FALSE);
        Paint();
        std::set<int> off;
        for (int i = 0; i < 4; ++i)
            if (ListCtrlIsSet(&pButtonData2->Disabled, i))
                off.insert(i);
        return off;
    }
};

TEST_F(Toolbar, BackAnswersByScreenKind)
{
    struct Case {
        int kind;
        bool answered;
        Bytes answer;
        bool pcLinkExit;
        unsigned char backStatus;
    } cases[] = {
        {CPT_MENU, true, {0xFF, 3}, false, 0},
        {CPT_TROUBLE_CODE, true, {0xFF}, false, 0},
        {CPT_TROUBLE_CODE_EX, true, {0xFF}, false, 0},
        {CPT_STREAM_SELECT, true, {3, 2, 0, 0}, true, 0},
        {CPT_STREAM_SELECT_EX, true, {0, 3, 0, 2, 0, 0}, true, 0},
        {CPT_DATA_STREAM, false, {}, false, 0xFF},
        {CPT_AUDI_DATA_STREAM, false, {}, false, 0xFF},
        {CPT_DATA_STREAM_EX, false, {}, false, 0xFF},
        {CPT_VW_DATA_STREAM, false, {}, false, 0xFF},
        {CPT_ACTIVE_TEST, false, {}, false, 0},
        {CPT_INPUT_STRING, false, {}, false, 0},
    };
    for (const Case &c : cases) {
        Screen(c.kind);
        ucBackStatus = 0;
        g_iExitThread = 0;
        std::fill(m_show.begin(), m_show.end(), 0);
        // Marks set on the screen do not go back with BACK.
        ListCtrlSelectItem(pBodyData, 4);
        OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_BACK);
        // Whatever the kind, BACK marks the screen as answered.
        EXPECT_EQ(iForbidSendDataToDiagnose, 1) << c.kind;
        EXPECT_EQ(g_iDiagnosticAnswers, c.answered ? 1 : 0) << c.kind;
        if (c.answered) {
            EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.kind, c.answer})) << c.kind;
        }
        EXPECT_EQ(g_iExitThread, c.pcLinkExit ? 1 : 0) << c.kind;
        EXPECT_EQ(ucBackStatus, c.backStatus) << c.kind;
        // Pressed again before the next request: nothing more.
        OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_BACK);
        EXPECT_EQ(g_iDiagnosticAnswers, c.answered ? 1 : 0) << c.kind;
    }
}

TEST_F(Toolbar, HomeSendsNothingAndRetiresTheScreen)
{
    // HOME resets the box on the default port.
    SerialPortStandIn port(m_strRoot, 1);
    // The port must be open before HOME resets the box on it.
    ASSERT_TRUE(port.Ready());
    Screen(CPT_MENU);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_HOME);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(iForbidSendDataToDiagnose, 1) << "the old screen answers nobody";
    // After HOME, the bar greys the same buttons as a menu that has already answered.
    EXPECT_EQ(Disabled(), (std::set<int>{TOOLBAR_BACK, TOOLBAR_HELP}));
}

TEST_F(Toolbar, ButtonsEnabledByKindStateHelpAndVariant)
{
    // All three help files exist, so help is never greyed for lack of a file; only the kind and
    // the answered state decide it.
    Touch(FileName[FN_HELP]);
    Touch(FileName[FN_TCODEH]);
    Touch(FileName[FN_DSTREAMH]);
    struct Case {
        int kind;
        bool forbidden;
        std::set<int> disabled;
    } cases[] = {
        {CPT_MENU, false, {}},
        {CPT_MENU, true, {TOOLBAR_BACK, TOOLBAR_HELP}},
        {CPT_TROUBLE_CODE, false, {}},
        {CPT_TROUBLE_CODE_EX, false, {}},
        {CPT_DATA_STREAM, false, {}},
        {CPT_AUDI_DATA_STREAM, false, {}},
        {CPT_DATA_STREAM_EX, false, {}},
        {CPT_VW_DATA_STREAM, true, {TOOLBAR_BACK, TOOLBAR_HELP}},
        {CPT_STREAM_SELECT, false, {TOOLBAR_PRINT}},
        {CPT_STREAM_SELECT_EX, false, {TOOLBAR_PRINT}},
        {CPT_ACTIVE_TEST, false, {TOOLBAR_PRINT, TOOLBAR_HELP}},
        {CPT_INPUT_NUMERIC, false, {TOOLBAR_PRINT, TOOLBAR_HELP}},
    };
    for (const Case &c : cases) {
        Screen(c.kind);
        iForbidSendDataToDiagnose = c.forbidden ? 1 : 0;
        EXPECT_EQ(Disabled(), c.disabled) << c.kind << (c.forbidden ? " answered" : "");
    }
    // On the device variant with the marker file nothing is printed.
    Touch(DevicePath("/usr/local/pda/brivel/zelo.cfg"));
    ASSERT_EQ(IsZelo(), 1);
    Screen(CPT_MENU);
    // On this variant only PRINT is greyed, even on a menu that has not answered.
    EXPECT_EQ(Disabled(), (std::set<int>{TOOLBAR_PRINT}));
    // Pressing PRINT through the handler anyway queues no lines and does not count a data stream
    // print.
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    EXPECT_TRUE(DrainPrintQueue().empty());
    Screen(CPT_DATA_STREAM_EX);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    EXPECT_EQ(s_iPrintDataStreamTimes, 0);
}

TEST_F(Toolbar, HelpFileOfEachScreenKind)
{
    struct Step {
        const char *create;  // file made before the check, or null
        std::vector<std::pair<int, int>> kinds;  // kind, expected NoHelpFile
    };
    const std::string help = FileName[FN_HELP], tcodeh = FileName[FN_TCODEH], dstreamh = FileName[FN_DSTREAMH];
    // Kinds 1, 3 and 17 use the general help file. Kinds 2 and 14 use the trouble code help file.
    // Kinds 4, 13, 18 and 19 use the data stream help file. Kind 9 finds none in every step. The
    // files are never removed, so each step only adds kinds.
    const std::vector<int> all = {1, 2, 3, 4, 13, 14, 17, 18, 19, 9};
    auto expect = [&](std::set<int> present) {
        for (int kind : all) {
            Screen(kind);
            // NoHelpFile is 0 for a kind whose file exists and 1 otherwise.
            EXPECT_EQ(NoHelpFile(), present.count(kind) ? 0 : 1) << "kind " << kind;
        }
    };
    expect({});
    Touch(help);
    expect({1, 3, 17});
    Touch(tcodeh);
    expect({1, 3, 17, 2, 14});
    Touch(dstreamh);
    expect({1, 3, 17, 2, 14, 4, 13, 18, 19});
}

TEST_F(Toolbar, PrintOnDataStreamPagesAsksForTheNextPages)
{
    Screen(CPT_DATA_STREAM_EX);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    // Each press counts one request for the next data stream pages, and nothing goes into the
    // print queue.
    EXPECT_EQ(s_iPrintDataStreamTimes, 2);
    EXPECT_TRUE(DrainPrintQueue().empty()) << "nothing is printed at once";
}

TEST_F(Toolbar, MenuReport)
{
    WriteLibrary(FileName[FN_TEXT], {{0x101, "ENGINE"},
                                     {0x102, "ABS"},
                                     {0x104, "TRANSMISSION CONTROL UNIT WITH A NAME LONGER THAN A LINE"}});
    // The third name is longer than a 30-character line, so the report has to wrap it.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102, 0x104})), 0);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    // Printing has finished by the time the handler returns.
    EXPECT_EQ(bIsPrinting, 0);
    std::vector<std::string> lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 14u);
    const std::string equals(30, '='), hyphens(30, '-');
    // The frame is a line of 30 '=', the header, 30 '-', the serial line, the date line, '-', the
    // title, '-', then the items. It ends with '=' and three lines of five spaces.
    EXPECT_EQ(lines[0], equals);
    EXPECT_EQ(lines[1], "KOVO DIAG Report        BRIVEL");
    EXPECT_EQ(lines[2], hyphens);
    EXPECT_EQ(lines[3], "CORTALIX: SN0012345678");
    EXPECT_EQ(lines[4].rfind("DATE: ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[4].back(), ' ');
    EXPECT_EQ(lines[5], hyphens);
    EXPECT_EQ(lines[6], "SELECT MENU") << "the title ID is not printed as an item";
    EXPECT_EQ(lines[7], hyphens);
    const std::vector<std::string> tail = {equals, "     ", "     ", "     "};
    ASSERT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail);
    // The items, laid out 30 characters wide.
    std::vector<std::string> items(lines.begin() + 8, lines.end() - 4);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(RightTrimmed(items[0]), "ENGINE");
    EXPECT_EQ(RightTrimmed(items[1]), "ABS");
    std::string joined;
    // Wrapped continuation lines are joined with single spaces, and the result must rebuild the
    // whole name.
    for (size_t k = 2; k < items.size(); ++k) {
        EXPECT_LE(items[k].size(), 30u) << items[k];
        joined += RightTrimmed(items[k]) + " ";
    }
    EXPECT_EQ(RightTrimmed(joined), "TRANSMISSION CONTROL UNIT WITH A NAME LONGER THAN A LINE");

    // A title missing from the library prints its ID bytes in capitals.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0x0001020A, {0x101})), 0);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_PRINT);
    lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 7u);
    // The title 0x0001020A is not in the library. Its bytes 00, 01, 02 and 0A print as "0", "1",
    // "2" and "A".
    EXPECT_EQ(lines[6], "ID 012A not found!!");
}

TEST_F(Toolbar, ReportLinesOfTheBoxAndTheDate)
{
    char line[128];
    // A null buffer or a one-byte buffer is refused with -50. A large buffer succeeds with 0.
    EXPECT_EQ(GetVersion(nullptr, 64), -50);
    EXPECT_EQ(GetVersion(line, 1), -50);
    EXPECT_EQ(GetVersion(line, sizeof line), 0);
    EXPECT_STREQ(line, "CORTALIX: SN0012345678");
    // A serial number filling its 13 bytes without a terminator stops there;
    // a small buffer cuts the line.
    memcpy(g_BoxInformation + 31, "ABCDEFGHIJKLM", 13);
    EXPECT_EQ(GetVersion(line, sizeof line), 0);
    EXPECT_STREQ(line, "CORTALIX: ABCDEFGHIJKLM");
    // An eight-byte buffer holds seven characters and the terminator.
    EXPECT_EQ(GetVersion(line, 8), 0);
    EXPECT_STREQ(line, "CORTALI");

    // A null buffer gives -50. A buffer too small for the date gives -2.
    EXPECT_EQ(GetLocalTime(nullptr, 64), -50);
    EXPECT_EQ(GetLocalTime(line, 8), -2);
    EXPECT_EQ(GetLocalTime(line, sizeof line), 0);
    const std::string date = line;
    EXPECT_EQ(date.rfind("DATE: ", 0), 0u) << date;
    EXPECT_EQ(date.back(), ' ');
}

TEST_F(Toolbar, ArabicReportWidths)
{
    SetLanguage(LANG_AR);
    // File names are rebuilt after the language switch, before the library is written to
    // FileName[FN_TEXT].
    InitFileName(m_strMake.c_str());
    WriteLibrary(FileName[FN_TEXT], {{0x101, std::string(70, 'x')}});
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101})), 0);
    ASSERT_EQ(PrintMenu(), 0);
    std::vector<std::string> lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 12u);
    std::vector<std::string> items(lines.begin() + 8, lines.end() - 4);
    ASSERT_FALSE(items.empty());
    // A 70-character name fills its first report row with 36 characters.
    EXPECT_EQ(items[0], std::string(36, 'x')) << "36 characters a row in Arabic";
    // English is restored so later tests read English texts.
    SetLanguage(LANG_EN);
}

// The help window opened by HELP is looked at and closed from a timer of
// another window while HELP waits for it.
std::string s_strHelpTitle, s_strHelpText;
// HELP does not return until its window closes, so this window's timer does the looking. On the
// first tick with a help window open, it saves the title and the first text line, posts a close
// and kills its timer, so it acts only once. Every message then goes to the default procedure.
int HelpCloser(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TIMER && g_hHelpWnd != 0) {
        ListCtrl *pText = HelpTextList();
        s_strHelpTitle = pText && pText->pTitle ? pText->pTitle.get() : "";
        s_strHelpText = pText && pText->iItemNum > 0 ? pText->ItemText[0].get() : "";
        PostMessage(g_hHelpWnd, MSG_CLOSE, 0, 0);
        KillTimer(hWnd, 1);
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(Toolbar, HelpOpensTheTopicOfTheScreen)
{
    WriteLibrary(FileName[FN_HELP], {{0x00000001, "How menus work"}, {0x00000003, "How selection works"}});
    WriteLibrary(FileName[FN_TCODEH], {{0x00000B02, "About code two"}});
    HWND hCloser = MakeWindow(HelpCloser, RECT{0, 0, 1, 1}, 0, 0, false);
    ASSERT_NE(hCloser, HWND_INVALID);
    auto pressHelp = [&]() {
        s_strHelpTitle.clear();
        s_strHelpText.clear();
        // The timer is armed before HELP, because HELP does not return while its window is open.
        SetTimer(hCloser, 1, 1);
        OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_HELP);
        EXPECT_EQ(g_hHelpWnd, 0u) << "closed when HELP returns";
        return Squeezed(s_strHelpText);
    };

    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101})), 0);
    EXPECT_EQ(pressHelp(), Squeezed("How menus work"));
    EXPECT_EQ(s_strHelpTitle, "HELP");

    // Stream selection with a 16-bit count uses the topic of the 8-bit one.
    Screen(CPT_STREAM_SELECT_EX);
    EXPECT_EQ(pressHelp(), Squeezed("How selection works"));

    // Trouble codes: the selected code's first ID, else the request to pick one.
    Bytes codes = {0, 2};
    PutID(codes, 0xA01);
    PutID(codes, 0xFFFFFFFF);
    PutText(codes, "");
    PutID(codes, 0xB02);
    PutID(codes, 0xFFFFFFFF);
    PutText(codes, "");
    ASSERT_EQ(Request(CPT_TROUBLE_CODE_EX, codes), 0);
    Screen(CPT_TROUBLE_CODE_EX);
    // With no code selected, HELP shows the prompt to pick one.
    EXPECT_EQ(pressHelp(), Squeezed(ShowText[ST_SELECT_TROUBLE_CODE_HELP][LANG_EN]));
    ListCtrlSelectItem(pBodyData, 1);
    // Selecting row 1 makes its ID 0xB02 the topic.
    EXPECT_EQ(pressHelp(), Squeezed("About code two"));

    // Not once the screen has answered, and not without a help file.
    iForbidSendDataToDiagnose = 1;
    s_strHelpText = "untouched";
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_HELP);
    EXPECT_EQ(s_strHelpText, "untouched");
    Screen(CPT_DATA_STREAM_EX);
    // The help text stays "untouched", which shows the help window never opened.
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_HELP);
    EXPECT_EQ(s_strHelpText, "untouched");
    KillTimer(hCloser, 1);
}

}  // namespace
