// The actuation test screen (code 9): built by its first page and renewed
// in place by the following ones, the pressed button reported with the next
// page's answer, button rows that scroll between two arrows, the printed
// report of the next page, and pages that do not hold what they announce.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/ShowActiveTest.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;
using namespace std::string_literals;

namespace {

struct Item {
    uint32_t id;
    std::string value;
};

constexpr uint32_t NO_TITLE = 0;

// A code-9 payload: the buttons, the items and, unless NO_TITLE, the title ID.
Bytes Page(const std::vector<uint32_t> &buttons, const std::vector<Item> &items, uint32_t title = NO_TITLE)
{
    Bytes b = {static_cast<unsigned char>(buttons.size())};
    for (uint32_t id : buttons)
        PutID(b, id);
    b.push_back(static_cast<unsigned char>(items.size()));
    for (const Item &it : items) {
        PutID(b, it.id);
        PutText(b, it.value);
    }
    if (title != NO_TITLE)
        PutID(b, title);
    return b;
}

// n items 0x100 + k with the value k + offset.
std::vector<Item> Numbered(int n, int offset = 0)
{
    std::vector<Item> items;
    for (int k = 0; k < n; ++k)
        items.push_back({0x100 + static_cast<uint32_t>(k), std::to_string(k + offset)});
    return items;
}

// The eight buttons of an engine test: seven parts and EXIT.
const std::vector<uint32_t> kEightButtons = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

// The first row of the body at the moment the answer went out (the
// answer's signal is handled at once, inside the answer).
std::string s_strRowAtAnswer;
void RecordRowAtAnswer(int)
{
    g_iDiagnosticAnswers = g_iDiagnosticAnswers + 1;
    s_strRowAtAnswer = pBodyData != nullptr && pBodyData->iItemNum > 0 && pBodyData->ItemText[0]
                           ? pBodyData->ItemText[0].get()
                           : "";
}

class ActiveTestScreen : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        WriteLibrary(FileName[FN_TEXT], {{0xB0, "FUEL PUMP"},
                                         {0xB1, "EGR"},
                                         {0xB2, "FAN"},
                                         {0xB3, "INJ 1"},
                                         {0xB4, "INJ 2"},
                                         {0xB5, "INJ 3"},
                                         {0xB6, "INJ 4"},
                                         {0xB7, "EXIT"},
                                         {0x500, "ENGINE ACTUATORS"},
                                         {0x501, "OTHER TITLE"}});
        std::vector<std::pair<uint32_t, std::string>> names = {
            {0x10, "PUMP RELAY\0"s}, {0x11, "FUEL PRESSURE\0kPa"s}, {0x12, "FAN SPEED\0%"s}};
        for (uint32_t k = 0; k < 40; ++k)
            names.push_back({0x100 + k, "ITEM " + std::to_string(k) + "\0u"s});
        WriteLibrary(FileName[FN_DSTREAM], names);
        DeleteAll_PrintQueue();
        bIsPrinting = 0;
        memset(g_BoxInformation, 0, sizeof g_BoxInformation);
    }
    void TearDown() override
    {
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    void ShowMenu() { ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0); }

    // Sends a page and returns its answer byte (-1 when the page was not
    // answered with one byte of code 9 exactly once).
    int Show(const Bytes &payload)
    {
        const int iBefore = g_iDiagnosticAnswers;
        std::fill(m_show.begin(), m_show.end(), 0);
        EXPECT_EQ(Request(CPT_ACTIVE_TEST, payload), 0);
        Paint();
        const std::pair<int, Bytes> a = Answer();
        if (g_iDiagnosticAnswers != iBefore + 1 || a.first != CPT_ACTIVE_TEST || a.second.size() != 1)
            return -1;
        return a.second[0];
    }

    std::string Row(int i) const
    {
        return i < pBodyData->iItemNum && pBodyData->ItemText[i] ? pBodyData->ItemText[i].get() : "(none)";
    }
    std::string Name(int i) const { return Column(Row(i), pBodyData->iColNum, 0, pBodyData->iColNum - 13); }
    std::string Value(int i) const { return Column(Row(i), pBodyData->iColNum, pBodyData->iColNum - 13, 13); }

    std::vector<std::string> Labels(ListCtrl *pList) const
    {
        std::vector<std::string> labels;
        for (int i = 0; i < pList->iItemNum; ++i)
            labels.push_back(pList->ItemText[i] ? pList->ItemText[i].get() : "(null)");
        return labels;
    }
    // Disabled items of a list after a drawing.
    std::set<int> Disabled(ListCtrl *pList)
    {
        InvalidateRect(m_hShow, nullptr, FALSE);
        Paint();
        std::set<int> off;
        for (int i = 0; i < pList->iItemNum; ++i)
            if (ListCtrlIsSet(&pList->Disabled, i))
                off.insert(i);
        return off;
    }
    // The test buttons in view, by index.
    std::vector<int> InView()
    {
        Paint();
        std::vector<int> shown;
        for (int i = 0; i < pButtonData2->iItemNum; ++i)
            if (PointOf(pButtonData2, i).x >= 0)
                shown.push_back(i);
        return shown;
    }
    void Press(ListCtrl *pList, int iItem)
    {
        Paint();
        TapItem(pList, iItem);
    }
};

TEST_F(ActiveTestScreen, FirstPageBuildsTheScreen)
{
    ShowMenu();
    ASSERT_EQ(Show(Page({0xB0, 0xB1, 0xBF}, {{0x10, "ON"}, {0x11, "350"}, {0x77, "1"}}, 0x500)), 0xFF);
    ASSERT_NE(pBodyData, nullptr);
    EXPECT_EQ(pBodyData->ucWndID, CPT_ACTIVE_TEST);
    EXPECT_STREQ(pBodyData->pTitle.get(), "ENGINE ACTUATORS");
    ASSERT_EQ(pBodyData->iItemNum, 3);
    EXPECT_EQ(Name(0), "PUMP RELAY");
    EXPECT_EQ(Value(0), "ON");
    EXPECT_EQ(Name(1), "FUEL PRESSURE");
    EXPECT_EQ(Value(1), "350 kPa") << "the unit stands behind the name in its record";
    EXPECT_EQ(Row(2), "ID undefined.") << "an item the library lacks";
    EXPECT_EQ(Labels(pButtonData1), (std::vector<std::string>{"PAGE UP", "PAGE DOWN", "PRINT"}));
    EXPECT_EQ(Labels(pButtonData2), (std::vector<std::string>{"FUEL PUMP", "EGR", ""}))
        << "a button the library lacks has no text";
    EXPECT_EQ(pButtonData2->iShowRowOrColNum, 3);
    EXPECT_EQ(pButtonData2->rcArea.left, 0);
    EXPECT_EQ(pButtonData2->rcArea.right, 239);
    EXPECT_EQ(Disabled(pButtonData2), std::set<int>{}) << "an empty text among others can be pressed";
    EXPECT_EQ(Disabled(pButtonData1), (std::set<int>{0, 1})) << "one page of rows, something to print";
    EXPECT_EQ(iShowBody + iShowButton1 + iShowButton2, 3);
    EXPECT_EQ(iShowInputBox + iShowButton3 + iShowGraphic + iShowArrow, 0);
    EXPECT_EQ(ActiveTestButtons(), 3);
}

TEST_F(ActiveTestScreen, PressIsReportedWithTheNextPageOnce)
{
    struct sigaction action = {}, old = {};
    action.sa_handler = RecordRowAtAnswer;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &old);
    ShowMenu();
    const std::vector<uint32_t> buttons = {0xB0, 0xB1, 0xB7};
    EXPECT_EQ(Show(Page(buttons, {{0x11, "300"}})), 0xFF) << "the first page after another screen";
    EXPECT_EQ(Show(Page(buttons, {{0x11, "310"}})), 0xFF) << "nothing pressed";
    EXPECT_EQ(Column(s_strRowAtAnswer, pBodyData->iColNum, pBodyData->iColNum - 13, 13), "300 kPa")
        << "answered before the page was shown";
    EXPECT_EQ(Value(0), "310 kPa");

    // A press answers nothing now and greys the buttons.
    const int iAnswers = g_iDiagnosticAnswers;
    Press(pButtonData2, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, iAnswers);
    EXPECT_EQ(Disabled(pButtonData2), (std::set<int>{0, 1, 2}));
    // Nothing else is taken before the next page: neither a tap on the
    // greyed bar nor a press that comes before the bar is drawn greyed.
    TapItem(pButtonData2, 2);
    OnLButtonUp_ActiveTestButton(0);
    EXPECT_EQ(ucActiveTestButton, 1);
    EXPECT_EQ(Show(Page(buttons, {{0x11, "320"}})), 1);
    EXPECT_EQ(Disabled(pButtonData2), std::set<int>{}) << "taken: the buttons are enabled again";
    EXPECT_EQ(Show(Page(buttons, {{0x11, "330"}})), 0xFF) << "reported once";

    // A press followed by another screen is dropped.
    Press(pButtonData2, 2);
    ShowMenu();
    EXPECT_EQ(Show(Page(buttons, {{0x11, "340"}})), 0xFF);
    // A request without a screen leaves the buttons greyed: the page on
    // display no longer belongs to the request in flight.
    ASSERT_EQ(Request(CPT_FILE_DIALOG, {0}), 0);
    EXPECT_EQ(Disabled(pButtonData2), (std::set<int>{0, 1, 2}));
    OnLButtonUp_ActiveTestButton(0);
    EXPECT_EQ(ucActiveTestButton, 0xFF);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(ActiveTestScreen, MoreButtonsThanOneRowScrollBetweenArrows)
{
    ShowMenu();
    ASSERT_EQ(Show(Page(kEightButtons, Numbered(3))), 0xFF);
    EXPECT_EQ(iShowArrow, 1);
    ASSERT_NE(pLeftArrowData, nullptr);
    ASSERT_NE(pRightArrowData, nullptr);
    EXPECT_EQ(Labels(pLeftArrowData), std::vector<std::string>{"<"});
    EXPECT_EQ(Labels(pRightArrowData), std::vector<std::string>{">"});
    EXPECT_EQ(pButtonData2->rcArea.left, 14);
    EXPECT_EQ(pButtonData2->rcArea.right, 225);
    EXPECT_EQ(pButtonData2->iItemNum, 8);
    EXPECT_EQ(InView(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Disabled(pLeftArrowData), std::set<int>{0}) << "at the start";
    EXPECT_EQ(Disabled(pRightArrowData), std::set<int>{});

    // To the second row: one button a step, no further than the last four.
    for (int k = 0; k < 6; ++k)
        Press(pRightArrowData, 0);
    EXPECT_EQ(InView(), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(Disabled(pRightArrowData), std::set<int>{0});
    EXPECT_EQ(Disabled(pLeftArrowData), std::set<int>{});
    OnLButtonUp_RightArrow(0);
    EXPECT_EQ(InView(), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(g_iDiagnosticAnswers, 1) << "scrolling answers nothing";

    // A button of that row: its own index goes back with the next page.
    Press(pButtonData2, 6);
    EXPECT_EQ(Show(Page(kEightButtons, Numbered(3))), 6);
    EXPECT_EQ(InView(), (std::vector<int>{4, 5, 6, 7})) << "the page keeps the row";
    // Only a button in view counts.
    OnLButtonUp_ActiveTestButton(1);
    OnLButtonUp_ActiveTestButton(8);
    EXPECT_EQ(ucActiveTestButton, 0xFF);
    Press(pLeftArrowData, 0);
    EXPECT_EQ(InView(), (std::vector<int>{3, 4, 5, 6}));
    Press(pButtonData2, 3);
    EXPECT_EQ(Show(Page(kEightButtons, Numbered(3))), 3);

    // Four buttons fit one row: no arrows.
    ShowMenu();
    ASSERT_EQ(Show(Page({0xB0, 0xB1, 0xB2, 0xB3}, Numbered(3))), 0xFF);
    EXPECT_EQ(iShowArrow, 0);
    EXPECT_EQ(pButtonData2->iShowRowOrColNum, 4);
    EXPECT_EQ(pButtonData2->rcArea.left, 0);
    EXPECT_EQ(InView(), (std::vector<int>{0, 1, 2, 3}));

    // Right to left: the arrows' labels are exchanged; a new test starts at
    // its first button.
    SetLanguage(LANG_AR);
    ShowMenu();
    ASSERT_EQ(Show(Page(kEightButtons, Numbered(3))), 0xFF);
    EXPECT_EQ(iShowArrow, 1);
    EXPECT_EQ(Labels(pLeftArrowData), std::vector<std::string>{">"});
    EXPECT_EQ(Labels(pRightArrowData), std::vector<std::string>{"<"});
    EXPECT_EQ(InView(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Disabled(pLeftArrowData), std::set<int>{0});
}

TEST_F(ActiveTestScreen, LaterPagesRenewTheRowsInPlace)
{
    ShowMenu();
    ASSERT_EQ(Show(Page(kEightButtons, Numbered(30), 0x500)), 0xFF);
    ListCtrl *pBody = pBodyData;
    ListCtrl *pButtons = pButtonData2;
    ListCtrl *pBar = pButtonData1;
    Press(pButtonData1, 1);  // PAGE DOWN
    const int iFirst = pBodyData->iFirstLineItem;
    ASSERT_GT(iFirst, 0);
    Press(pRightArrowData, 0);

    // Another title and other buttons on a later page change neither.
    const std::vector<uint32_t> other = {0xB7, 0xB6, 0xB5, 0xB4, 0xB3, 0xB2};
    ASSERT_EQ(Show(Page(other, Numbered(30, 100), 0x501)), 0xFF);
    EXPECT_EQ(pBodyData, pBody);
    EXPECT_EQ(pButtonData2, pButtons);
    EXPECT_EQ(pButtonData1, pBar);
    EXPECT_STREQ(pBodyData->pTitle.get(), "ENGINE ACTUATORS");
    EXPECT_EQ(pBodyData->iFirstLineItem, iFirst);
    EXPECT_EQ(InView(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(pButtonData2->ItemText[1].get(), "EGR"s);
    EXPECT_EQ(iShowArrow, 1);
    ASSERT_EQ(pBodyData->iItemNum, 30);
    EXPECT_EQ(Value(0), "100 u");
    EXPECT_EQ(Value(29), "129 u");

    // Other item counts: the rows follow, on the same page while it exists.
    ASSERT_EQ(Show(Page(kEightButtons, Numbered(35, 200))), 0xFF);
    ASSERT_EQ(pBodyData->iItemNum, 35);
    EXPECT_EQ(pBodyData->iFirstLineItem, iFirst);
    EXPECT_EQ(Value(34), "234 u");
    ASSERT_EQ(Show(Page(kEightButtons, Numbered(3, 300))), 0xFF);
    ASSERT_EQ(pBodyData->iItemNum, 3);
    EXPECT_EQ(pBodyData->iFirstLineItem, 0) << "the rows got fewer than the page";
    EXPECT_EQ(Value(2), "302 u");
    EXPECT_EQ(Disabled(pButtonData1), (std::set<int>{0, 1}));
    ASSERT_EQ(Show(Page(kEightButtons, {})), 0xFF);
    EXPECT_EQ(pBodyData->iItemNum, 0);
    EXPECT_EQ(Disabled(pButtonData1), (std::set<int>{0, 1, 2})) << "nothing to print";
    EXPECT_STREQ(pBodyData->pTitle.get(), "ENGINE ACTUATORS");

    // After another screen the next page builds anew.
    ShowMenu();
    ASSERT_EQ(Show(Page(other, Numbered(30), 0x501)), 0xFF);
    EXPECT_STREQ(pBodyData->pTitle.get(), "OTHER TITLE");
    EXPECT_EQ(pBodyData->iFirstLineItem, 0);
    EXPECT_EQ(InView(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pButtonData2->ItemText[0].get(), "EXIT"s);
}

TEST_F(ActiveTestScreen, PrintReportsTheNextPage)
{
    memcpy(g_BoxInformation + 31, "SN0012345678", 12);
    // The rows of each report in the print lines (between its header and
    // its closing line).
    auto reports = [](const std::vector<std::string> &lines) {
        std::vector<std::vector<std::string>> out;
        for (size_t k = 0; k + 6 < lines.size(); ++k) {
            if (lines[k] != std::string(30, '=') || lines[k + 2] != std::string(30, '-'))
                continue;
            std::vector<std::string> rows = {lines[k + 6]};  // the title
            for (k += 7; k < lines.size() && lines[k] != std::string(30, '='); ++k)
                rows.push_back(lines[k]);
            out.push_back(rows);
        }
        return out;
    };
    ShowMenu();
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "OFF"}, {0x11, "300"}}, 0x500)), 0xFF);
    Press(pButtonData1, 2);
    EXPECT_TRUE(DrainPrintQueue().empty()) << "printed from the next page";
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "ON"}, {0x11, "350"}}, 0x501)), 0xFF);
    std::vector<std::vector<std::string>> printed = reports(DrainPrintQueue());
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed[0].size(), 3u);
    EXPECT_EQ(printed[0][0], "ENGINE ACTUATORS") << "the screen's title";
    for (size_t k = 1; k < 3; ++k)
        EXPECT_EQ(printed[0][k].size(), 32u) << printed[0][k];
    EXPECT_EQ(Column(printed[0][1], 32, 0, 19), "PUMP RELAY");
    EXPECT_EQ(Column(printed[0][1], 32, 19, 13), "ON");
    EXPECT_EQ(Column(printed[0][2], 32, 19, 13), "350 kPa");
    EXPECT_EQ(bIsPrinting, 0);
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "ON"}})), 0xFF);
    EXPECT_TRUE(DrainPrintQueue().empty()) << "one request, one report";

    // Two presses: two reports of the next page.
    Press(pButtonData1, 2);
    Press(pButtonData1, 2);
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "OFF"}})), 0xFF);
    printed = reports(DrainPrintQueue());
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], printed[1]);
    EXPECT_EQ(Column(printed[1][1], 32, 19, 13), "OFF");

    // A request still pending when another screen comes is dropped.
    Press(pButtonData1, 2);
    ShowMenu();
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "OFF"}})), 0xFF);
    EXPECT_TRUE(DrainPrintQueue().empty());

    // In Arabic the rows are 38 characters wide.
    SetLanguage(LANG_AR);
    ShowMenu();
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "OFF"}}, 0x500)), 0xFF);
    Press(pButtonData1, 2);
    ASSERT_EQ(Show(Page({0xB0}, {{0x10, "OFF"}})), 0xFF);
    printed = reports(DrainPrintQueue());
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed[0].size(), 2u);
    EXPECT_EQ(printed[0][1].size(), 38u);
}

TEST_F(ActiveTestScreen, PagesThatDoNotHoldWhatTheyAnnounce)
{
    auto ids = [](int n) {
        std::vector<uint32_t> v;
        for (int k = 0; k < n; ++k)
            v.push_back(0xB0 + static_cast<uint32_t>(k % 8));
        return v;
    };
    auto concat = [](Bytes a, const Bytes &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Bytes unterminated = Page({0xB0}, {{0x10, "ON"}});
    unterminated.back() = 'X';  // the last value runs to the end
    Bytes cutButtons = {5};
    PutID(cutButtons, 0xB0);
    PutID(cutButtons, 0xB1);
    Bytes cutID = Page({0xB0}, {{0x10, "ON"}});
    cutID[5] = 2;  // a second item of which only two ID bytes are there
    cutID.push_back(0);
    cutID.push_back(0);
    Bytes itemsBeyond = Page({0xB0}, {{0x10, "ON"}, {0x11, "5"}});
    itemsBeyond[5] = 200;
    struct Case {
        const char *name;
        Bytes payload;
        int buttons;    // test buttons on the screen
        int rows;
        const char *title;
    } cases[] = {
        {"no payload", {}, 0, 0, "ACTUATION TEST"},
        {"no buttons, no items", {0, 0}, 0, 0, "ACTUATION TEST"},
        {"no item count", {0}, 0, 0, "ACTUATION TEST"},
        {"button count beyond the payload", cutButtons, 2, 0, "ACTUATION TEST"},
        {"item count beyond the payload", itemsBeyond, 1, 2, "ACTUATION TEST"},
        {"value without its terminator", unterminated, 1, 0, "ACTUATION TEST"},
        {"item ID cut", cutID, 1, 1, "ACTUATION TEST"},
        {"title ID cut", concat(Page({0xB0}, {{0x10, "ON"}}), {0, 0, 5}), 1, 1, "ACTUATION TEST"},
        {"title not in the library", Page({0xB0}, {{0x10, "ON"}}, 0x777), 1, 1, "IDS_ACTIVE_TEST_TITLE"},
        {"title behind no items", Page({}, {}, 0x500), 0, 0, "ENGINE ACTUATORS"},
        {"255 buttons", Page(ids(255), {}), 255, 0, "ACTUATION TEST"},
        {"255 buttons and items", Page(ids(255), Numbered(3), 0x500), 255, 3, "ENGINE ACTUATORS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShowMenu();
        g_iDiagnosticAnswers = 0;
        ASSERT_EQ(Show(c.payload), 0xFF);
        ASSERT_NE(pBodyData, nullptr);
        EXPECT_EQ(pBodyData->ucWndID, CPT_ACTIVE_TEST);
        EXPECT_EQ(ActiveTestButtons(), c.buttons);
        EXPECT_EQ(pBodyData->iItemNum, c.rows);
        EXPECT_STREQ(pBodyData->pTitle.get(), c.title);
        EXPECT_EQ(iShowArrow, c.buttons > 4 ? 1 : 0);
        if (c.buttons == 0) {
            // One empty button that cannot be pressed.
            EXPECT_EQ(Labels(pButtonData2), std::vector<std::string>{""});
            EXPECT_EQ(Disabled(pButtonData2), std::set<int>{0});
            for (int x = 0; x < 240; x += 10)
                Tap(x, 280);
            OnLButtonUp_ActiveTestButton(0);
            EXPECT_EQ(ucActiveTestButton, 0xFF);
        } else {
            // The last button can be reached and is reported as itself.
            for (int k = 0; k < c.buttons; ++k)
                OnLButtonUp_RightArrow(0);
            Press(pButtonData2, c.buttons - 1);
        }
        EXPECT_EQ(Show(c.payload), c.buttons == 0 ? 0xFF : c.buttons - 1);
        EXPECT_EQ(pBodyData->iItemNum, c.rows);
        EXPECT_EQ(g_iDiagnosticAnswers, 2) << "each page answered once";
        // Printing such a page reads nothing outside it either.
        Press(pButtonData1, 2);
        EXPECT_EQ(Show(c.payload), 0xFF);
        std::vector<std::string> lines = DrainPrintQueue();
        EXPECT_EQ(lines.empty(), c.rows == 0);
    }
}

TEST_F(ActiveTestScreen, Drawing)
{
    ShowMenu();
    ASSERT_EQ(Show(Page(kEightButtons, {{0x10, "ON"}, {0x11, "350"}, {0x12, "40"}}, 0x500)), 0xFF);
    Press(pRightArrowData, 0);
    InvalidateRect(m_hShow, nullptr, FALSE);
    Paint();
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_active_test"));
    ReleaseDC(hdc);
}

}  // namespace
