// The data-stream screen (codes 4, 13, 18, 19): built by its first page and
// updated in place by the following ones, answered before it is drawn,
// group paging, the display modes, value formats and bounds, what goes to
// the recorder, SAVE / STOP, and the printed report of the next pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "screens/ScreenCallouts.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/ShowDataStream.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "platform/internal.h"
#include "tests/support/screen_compare.h"

using namespace showtest;
using namespace std::string_literals;

namespace {

// One item of a page: the name ID, its value text and, for code 19 only, a unit ID that Page
// writes between the two.
struct Item {
    uint32_t id;
    std::string value;
    // 0x900 is the entry SetUp writes to the unit library as "km/h", so a code-19 row of Numbered
    // reads for example "400 km/h".
    uint32_t unit = 0x900;  // unit ID of code 19
};

// A page of any data-stream code.
Bytes Page(unsigned char ucCode, const std::vector<Item> &items)
{
    // Codes 4 and 13 carry a one-byte item count; codes 18 and 19 a two-byte count, high byte
    // first, so 300 items give {0x01, 0x2C}.
    Bytes b;
    if (ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM)
        b.push_back(static_cast<unsigned char>(items.size()));
    else
        b = {static_cast<unsigned char>(items.size() >> 8), static_cast<unsigned char>(items.size())};
    // Each item is its ID, for code 19 the unit ID, then its value text, which PutText ends with a
    // zero byte (the tests that cut a page drop that byte to end a value early).
    for (const Item &it : items) {
        PutID(b, it.id);
        if (ucCode == CPT_VW_DATA_STREAM)
            PutID(b, it.unit);
        PutText(b, it.value);
    }
    return b;
}

// n items 0x100 + k with the value k.
std::vector<Item> Numbered(int n, int offset = 0)
{
    // Items 0x100 + k have library names "ITEM k" with the unit "u", so Numbered(30, 100) reads
    // "100 u" in row 0 and "129 u" in row 29.
    std::vector<Item> items;
    for (int k = 0; k < n; ++k)
        items.push_back({0x100 + static_cast<uint32_t>(k), std::to_string(k + offset)});
    return items;
}

// What the recorder was handed.
struct Saved {
    // Filled from the save observer: the row's name, unit and value, its index and the page's item
    // count.
    std::string name, unit, value;
    int index, count;
    // Lets EXPECT_EQ compare whole vectors of Saved against the expected recorder calls.
    bool operator==(const Saved &o) const
    {
        return std::tie(name, unit, value, index, count) == std::tie(o.name, o.unit, o.value, o.index, o.count);
    }
};
// These counters are file statics because the observers set in SetUp are captureless lambdas;
// SetUp clears them before each test.
std::vector<Saved> s_saved;
int s_iSaveDialogs = 0;
int s_iStops = 0;

// What the screen showed when its answer went out (the answer's signal is
// handled at once, inside the answer).
int s_iKindAtAnswer = -1;
std::string s_strRowAtAnswer;
// Installed for SIGUSR1 in the answering test; it counts the answer itself and keeps what the
// screen held when the answer went out.
void RecordScreenAtAnswer(int)
{
    g_iDiagnosticAnswers = g_iDiagnosticAnswers + 1;
    // -1 stands for "no body list yet", which no window code uses.
    s_iKindAtAnswer = pBodyData != nullptr ? pBodyData->ucWndID : -1;
    // An empty string when there is no body, no rows or no text in the first row, so the handler
    // never reads a null pointer.
    s_strRowAtAnswer = pBodyData != nullptr && pBodyData->iItemNum > 0 && pBodyData->ItemText[0]
                           ? pBodyData->ItemText[0].get()
                           : "";
}

// Each test starts from fresh libraries, no recorder calls, no recording in progress and an empty
// print queue.
class DataStreamScreen : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        // The std::string literals keep the embedded zero that parts a name from its unit; a plain
        // char literal would stop at it. "GEAR POSITION" has no unit, so its value shows alone.
        std::vector<std::pair<uint32_t, std::string>> names = {
            {0x10, "ENGINE SPEED\0rpm"s}, {0x11, "COOLANT TEMP\0C"s},  {0x12, "GEAR POSITION"},
            {0x13, "BATTERY\0V"s},        {0x20, "PRESSURE\0kPa"s},    {0x21, "BAD LOWER"},
            {0x22, "NO UPPER"},           {0x23, "NO BOUNDS"},         {0x24, "NEGATIVE"},
        };
        // Sixty numbered entries 0x100 to 0x13B cover the largest Numbered count used below.
        for (uint32_t k = 0; k < 60; ++k)
            names.push_back({0x100 + k, "ITEM " + std::to_string(k) + "\0u"s});
        WriteLibrary(FileName[FN_DSTREAM], names);
        WriteLibrary(FileName[FN_DSTREAMU], {{0x900, "km/h"}, {0x901, "bar"}});
        // Each bound record is "lower\0upper". The literal is split after "\0" because "\06000"
        // would be read as an octal escape; 0x21 has a lower bound that is not a number, 0x22 only
        // a lower bound, 0x23 none and 0x24 negative bounds.
        WriteLibrary(FileName[FN_DSTREAM_BOUNDS], {{0x10, "600\0"s "6000"},
                                                   {0x20, "10\0"s "20"},
                                                   {0x21, "abc\0"s "20"},
                                                   {0x22, "10"},
                                                   {0x24, "-5.5\0"s "-1"}});
        s_saved.clear();
        s_iSaveDialogs = 0;
        s_iStops = 0;
        // Null arguments are stored as "(null)" so a comparison never builds a string from a null
        // pointer.
        g_pfSaveStreamObserver = [](const char *n, const char *u, const char *v, int i, int c) {
            s_saved.push_back({n ? n : "(null)", u ? u : "(null)", v ? v : "(null)", i, c});
        };
        g_pfSaveDlgObserver = [] { ++s_iSaveDialogs; };
        g_pfStopStreamObserver = [] { ++s_iStops; };
        // Not recording and the first frame pending; tests that need recording set these two
        // globals themselves.
        iStreamIsSave = 0;
        iStreamIsFirst = 1;
        DeleteAll_PrintQueue();
        bIsPrinting = 0;
        // Cleared so no box information left by another test reaches a printed report.
        memset(g_BoxInformation, 0, sizeof g_BoxInformation);
    }
    // The observers point at this file's statics and are removed so later tests do not reach them;
    // recording is also switched off.
    void TearDown() override
    {
        g_pfSaveStreamObserver = nullptr;
        g_pfSaveDlgObserver = nullptr;
        g_pfStopStreamObserver = nullptr;
        iStreamIsSave = 0;
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    // The ASSERTs return only from this helper; the calling test goes on after a failure here.
    void Show(unsigned char ucCode, const std::vector<Item> &items)
    {
        ASSERT_EQ(Request(ucCode, Page(ucCode, items)), 0);
        ASSERT_NE(pBodyData, nullptr);
        // A page of a data-stream code must leave a body list of that code behind, whether it
        // built the screen or updated it.
        ASSERT_EQ(pBodyData->ucWndID, ucCode);
        Paint();
    }

    // "(none)" marks a row index past the item count or a row without text.
    std::string Row(int i) const
    {
        return i < pBodyData->iItemNum && pBodyData->ItemText[i] ? pBodyData->ItemText[i].get() : "(none)";
    }
    // The value takes the last 13 columns and the name the rest; with 32 columns the name is
    // columns 0 to 18 and the value 19 to 31, as in the printed rows.
    std::string Name(int i) const { return Column(Row(i), pBodyData->iColNum, 0, pBodyData->iColNum - 13); }
    std::string Value(int i) const { return Column(Row(i), pBodyData->iColNum, pBodyData->iColNum - 13, 13); }

    // Disabled buttons of the data-stream bar after a drawing.
    std::set<int> Disabled()
    {
        // The whole window is invalidated and painted first because the bar's disabled flags and
        // the mode button's label are set when it is drawn.
        InvalidateRect(m_hShow, nullptr, FALSE);
        Paint();
        std::set<int> off;
        // The data-stream bar has four buttons: PAGE UP, PAGE DOWN, SAVE and the mode button.
        for (int i = 0; i < 4; ++i)
            if (ListCtrlIsSet(&pButtonData1->Disabled, i))
                off.insert(i);
        return off;
    }
    std::string Label(int i) const { return pButtonData1->ItemText[i].get(); }
    void Press(int i)
    {
        // Painting first makes the tap meet the bar as last drawn.
        Paint();
        TapItem(pButtonData1, i);
    }
};

TEST_F(DataStreamScreen, FirstPageBuildsTheScreen)
{
    // 0x77 is missing from the name library, so row 3 reads "ID undefined.".
    Show(CPT_DATA_STREAM_EX, {{0x10, "850"}, {0x12, "D"}, {0x11, "90.5"}, {0x77, "1"}});
    EXPECT_STREQ(pBodyData->pTitle.get(), "DATA STREAM");
    ASSERT_EQ(pBodyData->iItemNum, 4);
    EXPECT_EQ(Name(0), "ENGINE SPEED");
    EXPECT_EQ(Value(0), "850 rpm") << "the unit stands behind the name in its record";
    EXPECT_EQ(Name(1), "GEAR POSITION");
    EXPECT_EQ(Value(1), "D");
    EXPECT_EQ(Value(2), "90.5 C");
    EXPECT_EQ(Name(3), "ID undefined.") << "a name the library lacks";
    ASSERT_EQ(pButtonData1->iItemNum, 4);
    EXPECT_EQ(Label(0), "PAGE UP");
    EXPECT_EQ(Label(1), "PAGE DOWN");
    EXPECT_EQ(Label(2), "SAVE");
    // The mode button names the mode a press would switch to, not the one shown.
    EXPECT_EQ(Label(3), "GRAPHIC-1") << "relabelled with the next display mode";
    EXPECT_STREQ(pButtonData2->ItemText[TOOLBAR_HOME].get(), "HOME");
    EXPECT_EQ(iShowBody + iShowButton1 + iShowButton2, 3);
    EXPECT_EQ(iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic + iShowGraphicNum, 0);
    // The data stream object: one item per row, numeric ones with a format.
    ASSERT_NE(pSaveDataStream, nullptr);
    // Numeric values get a printf format with as many decimals as they carry ("850" gives "%0.0f",
    // "90.5" gives "%0.1f"); "D" is not numeric, so its row cannot be graphed.
    ASSERT_EQ(pSaveDataStream->iItemNum, 4);
    EXPECT_EQ(pSaveDataStream->Items[0].strFormat, "%0.0f");
    EXPECT_EQ(pSaveDataStream->Items[1].iGraphEnabled, 0);
    EXPECT_EQ(pSaveDataStream->Items[2].strFormat, "%0.1f");
    EXPECT_EQ(pSaveDataStream->iSampleNum, 1);
    // Samples lie in one ring per item of DATASTREAM_RING_SIZE entries; item 2's newest sample is
    // at 2 * DATASTREAM_RING_SIZE + iNewest.
    EXPECT_FLOAT_EQ(pSaveDataStream->Values[2 * DATASTREAM_RING_SIZE + pSaveDataStream->iNewest], 90.5f);

    // Code 19: names by the first ID, units by the second from their library.
    Show(CPT_VW_DATA_STREAM, {{0x10, "42", 0x900}, {0x13, "12.6", 0x901}, {0x11, "3", 0x999}});
    EXPECT_EQ(Name(0), "ENGINE SPEED");
    EXPECT_EQ(Value(0), "42 km/h");
    EXPECT_EQ(Value(1), "12.6 bar");
    // Unit 0x999 is missing from the unit library, so only the value is shown.
    EXPECT_EQ(Value(2), "3") << "a unit the library lacks is empty";
    // Codes 4 and 13: an 8-bit count.
    for (unsigned char code : {CPT_DATA_STREAM, CPT_AUDI_DATA_STREAM}) {
        Show(code, {{0x13, "12.6"}});
        ASSERT_EQ(pBodyData->iItemNum, 1);
        EXPECT_EQ(Value(0), "12.6 V");
    }
}

TEST_F(DataStreamScreen, PagesAreAnsweredBeforeTheyAreShown)
{
    // The handler is swapped for this test and the previous action is put back at its end.
    struct sigaction action = {}, old = {};
    action.sa_handler = RecordScreenAtAnswer;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &old);
    // The menu first, so the data-stream page builds a new screen over another one.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    g_iDiagnosticAnswers = 0;

    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, {{0x10, "850"}})), 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_DATA_STREAM_EX, {0}}));
    // The answer went out while the menu was still on screen, before the first page built the
    // data-stream screen.
    EXPECT_EQ(s_iKindAtAnswer, CPT_MENU) << "answered while the menu was still there";
    EXPECT_EQ(Value(0), "850 rpm");
    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, {{0x10, "900"}})), 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 2);
    // On a following page the first row still held the previous value when the answer was handled.
    EXPECT_EQ(Column(s_strRowAtAnswer, pBodyData->iColNum, pBodyData->iColNum - 13, 13), "850 rpm")
        << "answered before the row took the new value";
    EXPECT_EQ(Value(0), "900 rpm");
    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(DataStreamScreen, FollowingPagesUpdateInPlace)
{
    Show(CPT_DATA_STREAM_EX, Numbered(30));
    ListCtrl *pBody = pBodyData;
    ListCtrl *pBar = pButtonData1;
    DataStream *pStream = pSaveDataStream;
    Press(DATA_STREAM_PAGE_DOWN);
    const int iFirst = pBodyData->iFirstLineItem;
    ASSERT_GT(iFirst, 0);
    // A page, a selection and the list pointers are set up so the next page can be checked not to
    // disturb them.
    ListCtrlSelectItem(pBodyData, iFirst + 1);

    // The same item count: the rows take the new values; the lists, the
    // page, the selection and the object stay.
    Show(CPT_DATA_STREAM_EX, Numbered(30, 100));
    EXPECT_EQ(pBodyData, pBody);
    EXPECT_EQ(pButtonData1, pBar);
    EXPECT_EQ(pSaveDataStream, pStream);
    EXPECT_EQ(pBodyData->iFirstLineItem, iFirst);
    EXPECT_EQ(ListCtrlGetSelectedItem(pBodyData), iFirst + 1);
    EXPECT_STREQ(pBodyData->pTitle.get(), "DATA STREAM");
    EXPECT_EQ(pBodyData->iItemNum, 30);
    EXPECT_EQ(Value(0), "100 u");
    EXPECT_EQ(Value(29), "129 u");
    // Every page of the same item count adds one sample.
    EXPECT_EQ(pSaveDataStream->iSampleNum, 2);

    // Another item count changes nothing, but is answered.
    g_iDiagnosticAnswers = 0;
    // 29 items against 30 rows: answered, but neither rows nor samples change.
    Show(CPT_DATA_STREAM_EX, Numbered(29, 500));
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(pBodyData, pBody);
    EXPECT_EQ(pBodyData->iItemNum, 30);
    EXPECT_EQ(Value(0), "100 u");
    EXPECT_EQ(pSaveDataStream->iSampleNum, 2);
    // An empty page is answered "back" and leaves the screen as it is.
    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, {0, 0}), 0);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_DATA_STREAM_EX, {0xFF}}));
    EXPECT_EQ(pBodyData, pBody);
    EXPECT_EQ(pBodyData->ucWndID, CPT_DATA_STREAM_EX);
    // ... and the next page still updates it.
    Show(CPT_DATA_STREAM_EX, Numbered(30, 200));
    EXPECT_EQ(Value(0), "200 u");
    EXPECT_EQ(pSaveDataStream->iSampleNum, 3);

    // Any other screen in between: the next page builds a new screen.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    Show(CPT_DATA_STREAM_EX, Numbered(30, 300));
    EXPECT_EQ(pSaveDataStream->iSampleNum, 1);
    EXPECT_EQ(pBodyData->iFirstLineItem, 0);
    EXPECT_EQ(ListCtrlGetSelectedItem(pBodyData), -1);
    // So does a page of another code.
    Show(CPT_VW_DATA_STREAM, Numbered(30, 400));
    EXPECT_EQ(pSaveDataStream->iSampleNum, 1);
    EXPECT_EQ(Value(0), "400 km/h");
}

TEST_F(DataStreamScreen, PagingAndGroupRequests)
{
    // Codes 13 and 19 turn PAGE UP on the first page and PAGE DOWN on the last into group requests
    // answered 1 and 2 with the next page; codes 18 and 4 disable those buttons and answer 0.
    struct Case {
        const char *name;
        unsigned char code;
        int button;     // pressed at the end of the list it points to
        bool enabled;   // the button stays enabled there
        unsigned char answer;  // of the next page
    } cases[] = {
        {"code 19 before the first page", CPT_VW_DATA_STREAM, DATA_STREAM_PAGE_UP, true, 1},
        {"code 19 after the last page", CPT_VW_DATA_STREAM, DATA_STREAM_PAGE_DOWN, true, 2},
        {"code 13 before the first page", CPT_AUDI_DATA_STREAM, DATA_STREAM_PAGE_UP, true, 1},
        {"code 13 after the last page", CPT_AUDI_DATA_STREAM, DATA_STREAM_PAGE_DOWN, true, 2},
        {"code 18 before the first page", CPT_DATA_STREAM_EX, DATA_STREAM_PAGE_UP, false, 0},
        {"code 18 after the last page", CPT_DATA_STREAM_EX, DATA_STREAM_PAGE_DOWN, false, 0},
        {"code 4 after the last page", CPT_DATA_STREAM, DATA_STREAM_PAGE_DOWN, false, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
        // 30 items are more than one page of rows, so there is paging within the list.
        Show(c.code, Numbered(30));
        if (c.button == DATA_STREAM_PAGE_DOWN) {
            // PAGE DOWN is pressed until the list cannot page down any further, at most 30 times
            // so the loop always ends.
            for (int k = 0; k < 30 && ListCtrlIsEnablePageUpDown(pBodyData, 1); ++k)
                Press(DATA_STREAM_PAGE_DOWN);
            ASSERT_FALSE(ListCtrlIsEnablePageUpDown(pBodyData, 1)) << c.name;
        }
        EXPECT_EQ(ucBackStatus, 0) << c.name << ": paging inside the list asks for nothing";
        const int iFirst = pBodyData->iFirstLineItem;
        EXPECT_EQ(Disabled().count(c.button) == 0, c.enabled) << c.name;
        // Called directly, even where the button is greyed, to show that codes 18 and 4 ignore it
        // while codes 13 and 19 store a request.
        OnLButtonUp_PAGEUPDOWNGD(c.button);
        EXPECT_EQ(pBodyData->iFirstLineItem, iFirst) << c.name << ": the body does not move";
        g_iDiagnosticAnswers = 0;
        Show(c.code, Numbered(30));
        // The request goes out with the next page's answer, and only with that one.
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.code, {c.answer}})) << c.name;
        EXPECT_EQ(g_iDiagnosticAnswers, 1);
        EXPECT_EQ(ucBackStatus, 0) << c.name << ": reported once";
    }
}

// The next group of a code 13 or 19 screen has as many items as the one
// before but other ones: its rows are named anew (names, units, graphs and
// marks of the new items), while a page of the same items only updates.
TEST_F(DataStreamScreen, APageOfOtherItemsNamesItsRowsAnew)
{
    // Each case shows a group twice, then a group of the same size with other names, other units
    // or other items.
    struct Case {
        const char *name;
        unsigned char code;
        std::vector<Item> first, next;
        std::string nameAfter, valueAfter;
    } cases[] = {
        {"code 19: other names", CPT_VW_DATA_STREAM, {{0x100, "1"}, {0x101, "2"}}, {{0x105, "3"}, {0x106, "4"}},
         "ITEM 5", "3 km/h"},
        {"code 19: other units", CPT_VW_DATA_STREAM, {{0x100, "1"}, {0x101, "2"}},
         {{0x100, "3", 0x901}, {0x101, "4", 0x901}}, "ITEM 0", "3 bar"},
        {"code 13: other names", CPT_AUDI_DATA_STREAM, {{0x100, "1"}, {0x101, "2"}}, {{0x10, "850"}, {0x11, "90"}},
         "ENGINE SPEED", "850 rpm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
        Show(c.code, c.first);
        // Two pages of the same items: the second only updates the values, giving two samples.
        Show(c.code, c.first);
        EXPECT_EQ(pSaveDataStream->iSampleNum, 2) << "the same items update the screen";
        Show(c.code, c.next);
        EXPECT_EQ(Name(0), c.nameAfter);
        EXPECT_EQ(Value(0), c.valueAfter);
        // Once the rows are named anew, the samples gathered for the old items are dropped.
        EXPECT_EQ(pSaveDataStream->iSampleNum, 1) << "the samples of other items start anew";
        EXPECT_EQ(pSaveDataStream->Items[0].strName, c.nameAfter);
    }
}

TEST_F(DataStreamScreen, BackGoesWithTheNextPageAndNoGroupRequestReplacesIt)
{
    Show(CPT_VW_DATA_STREAM, Numbered(30));
    g_iDiagnosticAnswers = 0;
    // BACK stores 0xFF to send with the next page; nothing is answered yet.
    TapItem(pButtonData2, TOOLBAR_BACK);
    EXPECT_EQ(g_iDiagnosticAnswers, 0) << "nothing at once";
    EXPECT_EQ(ucBackStatus, 0xFF);
    // Answered: the group buttons no longer ask for groups.
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP}));
    // A group request made now must not replace the pending BACK.
    OnLButtonUp_PAGEUPDOWNGD(DATA_STREAM_PAGE_UP);
    EXPECT_EQ(ucBackStatus, 0xFF);
    Show(CPT_VW_DATA_STREAM, Numbered(30));
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_VW_DATA_STREAM, {0xFF}}));
}

TEST_F(DataStreamScreen, DisplayModeCycle)
{
    Show(CPT_DATA_STREAM_EX, {{0x10, "850"}, {0x12, "D"}, {0x11, "90.5"}, {0x13, "12.6"}});
    // The text screen's pixels are kept to compare with the same page after a full round of
    // display modes.
    const std::vector<uint16_t> text = [&] {
        HDC hdc = GetClientDC(m_hShow);
        Surface s = CaptureDC(hdc, 0, 0, 240, 221);
        ReleaseDC(hdc);
        return s.px;
    }();
    EXPECT_EQ(Label(DATA_STREAM_MODE), "GRAPHIC-1");
    // Four rows fit on one page, so both paging buttons are greyed.
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN}));

    // One graph a page: numeric rows without their values, text rows hidden.
    Press(DATA_STREAM_MODE);
    EXPECT_EQ(iShowGraphic, 1);
    EXPECT_EQ(iShowGraphicNum, 1);
    EXPECT_EQ(pBodyData->iShowRowOrColNum, 1);
    EXPECT_EQ(Value(0), "rpm");
    EXPECT_FALSE(ListCtrlIsSet(&pBodyData->Visible, 1));
    EXPECT_TRUE(ListCtrlIsSet(&pBodyData->Visible, 2));
    EXPECT_EQ(Label(DATA_STREAM_MODE), "GRAPHIC-1") << "relabelled when drawn";
    // Drawing relabels the button to the next mode; three numeric rows (0, 2, 3) leave pages for
    // PAGE DOWN, and SAVE is off in graph mode.
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_SAVE}))
        << "no recording in graph mode; three graphs to page through";
    EXPECT_EQ(Label(DATA_STREAM_MODE), "GRAPHIC-2");
    // Pages in graph mode feed the graphs, not the recorder.
    s_saved.clear();
    Show(CPT_DATA_STREAM_EX, {{0x10, "870"}, {0x12, "N"}, {0x11, "91.5"}, {0x13, "12.7"}});
    EXPECT_TRUE(s_saved.empty());
    EXPECT_EQ(Value(0), "rpm");
    EXPECT_EQ(pSaveDataStream->iSampleNum, 2);

    Press(DATA_STREAM_MODE);
    EXPECT_EQ(iShowGraphicNum, 2);
    EXPECT_EQ(pBodyData->iShowRowOrColNum, 2);
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_SAVE}));
    EXPECT_EQ(Label(DATA_STREAM_MODE), "DIGITAL");
    Show(CPT_DATA_STREAM_EX, {{0x10, "880"}, {0x12, "R"}, {0x11, "92.5"}, {0x13, "12.8"}});

    // Back to text: every row shows its latest value.
    Press(DATA_STREAM_MODE);
    EXPECT_EQ(iShowGraphic, 0);
    EXPECT_EQ(iShowGraphicNum, 0);
    EXPECT_EQ(pBodyData->iShowRowOrColNum, LISTCTRL_VARIABLE_ROWS);
    EXPECT_EQ(Value(0), "880 rpm");
    EXPECT_EQ(Value(1), "R");
    EXPECT_EQ(Value(2), "92.5 C");
    EXPECT_EQ(Value(3), "12.8 V");
    EXPECT_TRUE(ListCtrlIsSet(&pBodyData->Visible, 1));
    EXPECT_EQ(pBodyData->iFirstLineItem, 0);
    // The label reads "DIGITAL" until the next drawing switches it to "GRAPHIC-1".
    EXPECT_EQ(Label(DATA_STREAM_MODE), "DIGITAL");
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN}));
    EXPECT_EQ(Label(DATA_STREAM_MODE), "GRAPHIC-1");
    Show(CPT_DATA_STREAM_EX, {{0x10, "850"}, {0x12, "D"}, {0x11, "90.5"}, {0x13, "12.6"}});
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_EQ(CaptureDC(hdc, 0, 0, 240, 221).px, text) << "the text screen looks as before";
    ReleaseDC(hdc);
}

TEST_F(DataStreamScreen, GraphsNeedANumericItem)
{
    // Neither "D" nor "OK" is numeric, so the mode button is greyed.
    Show(CPT_DATA_STREAM_EX, {{0x12, "D"}, {0x11, "OK"}});
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN, DATA_STREAM_MODE}));
    // Only what lies from the first visible item on counts.
    std::vector<Item> items = Numbered(1);
    for (int k = 0; k < 30; ++k)
        items.push_back({0x12, "P"});
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    Show(CPT_DATA_STREAM_EX, items);
    EXPECT_EQ(Disabled().count(DATA_STREAM_MODE), 0u);
    Press(DATA_STREAM_PAGE_DOWN);
    EXPECT_EQ(Disabled().count(DATA_STREAM_MODE), 1u);
}

TEST_F(DataStreamScreen, TextPagesGoToTheRecorder)
{
    Show(CPT_VW_DATA_STREAM, {{0x10, "850", 0x900}, {0x12, "D", 0x999}});
    // The recorder gets name, unit, raw value, row index and item count; the unit 0x999 is
    // missing, so its unit is empty.
    const std::vector<Saved> first = {{"ENGINE SPEED", "km/h", "850", 0, 2}, {"GEAR POSITION", "", "D", 1, 2}};
    EXPECT_EQ(s_saved, first);
    s_saved.clear();
    Show(CPT_VW_DATA_STREAM, {{0x10, "900", 0x900}, {0x12, "N", 0x999}});
    const std::vector<Saved> second = {{"ENGINE SPEED", "km/h", "900", 0, 2}, {"GEAR POSITION", "", "N", 1, 2}};
    EXPECT_EQ(s_saved, second);
    // A page of another count is not shown and not recorded.
    s_saved.clear();
    // One item against two rows is ignored, so nothing is recorded.
    Show(CPT_VW_DATA_STREAM, {{0x10, "900", 0x900}});
    EXPECT_TRUE(s_saved.empty());
}

TEST_F(DataStreamScreen, SaveAndStop)
{
    Show(CPT_DATA_STREAM_EX, {{0x10, "850"}});
    Press(DATA_STREAM_SAVE);
    EXPECT_EQ(s_iSaveDialogs, 1);
    EXPECT_EQ(s_iStops, 0);
    // While recording: STOP, which stops first and opens the dialog again;
    // no graphs.
    iStreamIsSave = 1;
    iStreamIsFirst = 1;
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN, DATA_STREAM_SAVE,
                                          DATA_STREAM_MODE}))
        << "the first frame is being written";
    EXPECT_EQ(Label(DATA_STREAM_SAVE), "STOP");
    iStreamIsFirst = 0;
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN, DATA_STREAM_MODE}));
    // STOP calls the stop observer and then opens the save dialog again.
    Press(DATA_STREAM_SAVE);
    EXPECT_EQ(s_iStops, 1);
    EXPECT_EQ(s_iSaveDialogs, 2);
    // Graph mode stays off while recording.
    OnLButtonUp_PAGEUPDOWNGD(DATA_STREAM_MODE);
    EXPECT_EQ(iShowGraphic, 0) << "no graphs while recording";
    iStreamIsSave = 0;
    EXPECT_EQ(Disabled(), (std::set<int>{DATA_STREAM_PAGE_UP, DATA_STREAM_PAGE_DOWN}));
    EXPECT_EQ(Label(DATA_STREAM_SAVE), "SAVE");
    // Only the first page was answered; SAVE, STOP and the mode button answer nothing.
    EXPECT_EQ(g_iDiagnosticAnswers, 1) << "only the page was answered";
}

TEST_F(DataStreamScreen, ValuesOutsideTheirBoundsAreMarked)
{
    struct Case {
        uint32_t id;
        const char *value;
        bool marked;
    } cases[] = {
        {0x20, "5", true},       // below 10 .. 20
        {0x20, "25", true},      // above
        {0x20, "10", false},     // equal to the lower bound
        {0x20, "20", false},     // equal to the upper bound
        {0x20, "15.5", false},   // inside
        {0x20, "OK", true},      // not a number: 0
        {0x20, "21 bar", true},  // read as far as it is a number
        {0x21, "5", false},      // lower bound not a number
        {0x22, "5", false},      // no upper bound
        {0x23, "5", false},      // no bounds
        {0x24, "-6", true},      // -5.5 .. -1
        {0x24, "-3", false},
        {0x10, "7000", true},
    };
    // One row per case, in case order, so row k holds case k.
    std::vector<Item> items;
    for (const Case &c : cases)
        items.push_back({c.id, c.value});
    Show(CPT_DATA_STREAM_EX, items);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(ListCtrlIsSet(&pBodyData->StreamBound, static_cast<int>(k)) != 0, cases[k].marked)
            << std::hex << cases[k].id << " " << cases[k].value;
    // The next page moves every row in or out of its bounds.
    for (size_t k = 0; k < std::size(cases); ++k)
        items[k].value = cases[k].marked ? "15" : "-100";
    Show(CPT_DATA_STREAM_EX, items);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const bool hasBounds = cases[k].id == 0x20 || cases[k].id == 0x24 || cases[k].id == 0x10;
        // With 15, 0x20 falls inside 10 to 20 and is cleared, while 0x24 (above -1) and 0x10
        // (below 600) stay marked; with -100 every row that has both bounds falls below its lower
        // one, and 0x21, 0x22 and 0x23 are never marked.
        const bool marked = cases[k].marked ? (cases[k].id == 0x24 || cases[k].id == 0x10) : hasBounds;
        EXPECT_EQ(ListCtrlIsSet(&pBodyData->StreamBound, static_cast<int>(k)) != 0, marked)
            << std::hex << cases[k].id << " " << items[k].value;
    }
    // Code 19 looks its bounds up by the name ID.
    Show(CPT_VW_DATA_STREAM, {{0x20, "25", 0x900}, {0x23, "25", 0x20}});
    EXPECT_TRUE(ListCtrlIsSet(&pBodyData->StreamBound, 0));
    EXPECT_FALSE(ListCtrlIsSet(&pBodyData->StreamBound, 1));
    // IsBound(0) turns from 1 to 0 once the bounds file is removed.
    EXPECT_EQ(IsBound(0), 1);
    // Without the bounds library nothing is marked.
    ASSERT_EQ(remove(FileName[FN_DSTREAM_BOUNDS]), 0);
    EXPECT_EQ(IsBound(0), 0);
    // The menu first, so the next page builds a new screen.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    Show(CPT_DATA_STREAM_EX, {{0x20, "25"}});
    EXPECT_FALSE(ListCtrlIsSet(&pBodyData->StreamBound, 0));
}

TEST_F(DataStreamScreen, StreamFormat)
{
    // The format counts the digits after the dot, up to nine ("1.1234567890" still gives "%0.9f");
    // an empty value or a lone "-" gives "%0.0f"; a second dot, a second or trailing minus,
    // letters, a space or an exponent make the value not numeric.
    struct Case {
        const char *value;
        const char *format;  // null: not numeric
    } cases[] = {
        {"12.345", "%0.3f"}, {"-5", "%0.0f"},        {"0", "%0.0f"},     {"3.", "%0.0f"},
        {".5", "%0.1f"},     {"-0.25", "%0.2f"},     {"", "%0.0f"},      {"1.2.3", nullptr},
        {"--1", nullptr},    {"OK", nullptr},        {"12 V", nullptr},  {"5-", nullptr},
        {"1e5", nullptr},    {"1.1234567890", "%0.9f"}, {"1.123456789", "%0.9f"}, {"1.12345678", "%0.8f"},
        {"-", "%0.0f"},
    };
    for (const Case &c : cases) {
        // The buffer starts filled, so a format left unwritten would show.
        char format[STREAM_FORMAT_SIZE] = "xxxxxxx";
        const char *p = StreamFormat(c.value, format);
        if (c.format == nullptr) {
            EXPECT_EQ(p, nullptr) << c.value;
        } else {
            EXPECT_EQ(p, format) << c.value;
            EXPECT_STREQ(format, c.format) << c.value;
        }
    }
    char format[STREAM_FORMAT_SIZE];
    // A null value or a null buffer gives null.
    EXPECT_EQ(StreamFormat(nullptr, format), nullptr);
    EXPECT_EQ(StreamFormat("1", nullptr), nullptr);
}

TEST_F(DataStreamScreen, PrintReportsTheNextPages)
{
    memcpy(g_BoxInformation + 31, "SN0012345678", 12);
    // A report's rows begin seven lines after the line at `from` and run up to the next line of 30
    // '='.
    auto report = [](const std::vector<std::string> &lines, size_t from) {
        std::vector<std::string> rows;
        for (size_t k = from + 7; k < lines.size() && lines[k] != std::string(30, '='); ++k)
            rows.push_back(lines[k]);
        return rows;
    };
    Show(CPT_DATA_STREAM_EX, {{0x10, "850"}, {0x12, "D"}});
    // PRINT queues nothing at once; the report is made from the page that follows.
    TapItem(pButtonData2, TOOLBAR_PRINT);
    EXPECT_TRUE(DrainPrintQueue().empty()) << "printed from the next page";
    Show(CPT_DATA_STREAM_EX, {{0x10, "900"}, {0x12, "N"}});
    std::vector<std::string> lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 13u);
    // The heading line that opens each report's rows.
    EXPECT_EQ(lines[6], "DATA STREAM       VALUE/STATUS");
    const std::vector<std::string> rows = report(lines, 0);
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string &row : rows)
        EXPECT_EQ(row.size(), 32u) << row;
    EXPECT_EQ(Column(rows[0], 32, 0, 19), "ENGINE SPEED");
    EXPECT_EQ(Column(rows[0], 32, 19, 13), "900 rpm");
    EXPECT_EQ(Column(rows[1], 32, 19, 13), "N");
    EXPECT_EQ(bIsPrinting, 0);

    // Two presses: two reports, of the two pages that follow.
    TapItem(pButtonData2, TOOLBAR_PRINT);
    TapItem(pButtonData2, TOOLBAR_PRINT);
    Show(CPT_DATA_STREAM_EX, {{0x10, "910"}, {0x12, "N"}});
    Show(CPT_DATA_STREAM_EX, {{0x10, "920"}, {0x12, "N"}});
    Show(CPT_DATA_STREAM_EX, {{0x10, "930"}, {0x12, "N"}});
    lines = DrainPrintQueue();
    std::vector<std::string> values;
    // Each report's first row follows its heading line, so the value is read from the line after
    // it.
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k] == "DATA STREAM       VALUE/STATUS")
            values.push_back(Column(lines[k + 1], 32, 19, 13));
    EXPECT_EQ(values, (std::vector<std::string>{"910 rpm", "920 rpm"}));
    // A new screen forgets reports asked for on the old one.
    TapItem(pButtonData2, TOOLBAR_PRINT);
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    Show(CPT_DATA_STREAM_EX, {{0x10, "940"}});
    EXPECT_TRUE(DrainPrintQueue().empty());
}

TEST_F(DataStreamScreen, PagesThatEndBeforeTheirItems)
{
    // As many items as a full packet holds, under a count of 2000.
    std::vector<Item> many;
    // Items are added while a packet can hold one more, counting 6 bytes an item after the header
    // and the two-byte count.
    while (PACKET_HEADER_SIZE + 2 + (many.size() + 1) * 6 <= SHOW_CHANNEL_SIZE)
        many.push_back({0x10, "1"});
    Bytes big = Page(CPT_DATA_STREAM_EX, many);
    // The count is raised to 2000, beyond the items in the payload; only the items present become
    // rows.
    PutBigEndian16(big.data(), 2000);
    ASSERT_LE(big.size() + PACKET_HEADER_SIZE, SHOW_CHANNEL_SIZE);
    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, big), 0);
    EXPECT_EQ(pBodyData->iItemNum, static_cast<int>(many.size()));
    EXPECT_EQ(pSaveDataStream->iItemNum, static_cast<int>(many.size()));
    Paint();
    // The last text without its zero: the page ends before that item.
    Bytes cut = Page(CPT_DATA_STREAM_EX, {{0x10, "1"}, {0x11, "2"}, {0x13, "33"}});
    // Dropping the last zero ends the page inside the third item, so only two rows are built and
    // recorded.
    cut.pop_back();
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, cut), 0);
    EXPECT_EQ(pBodyData->iItemNum, 2);
    EXPECT_EQ(s_saved.back().count, 2);
    // A count that claims items with nothing behind it: an empty screen,
    // answered as a page.
    g_iDiagnosticAnswers = 0;
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {1})), 0);
    // A code-19 count of 5 with two bytes behind it builds an empty screen, answered 0 like any
    // page.
    ASSERT_EQ(Request(CPT_VW_DATA_STREAM, {0, 5, 0, 0}), 0);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_VW_DATA_STREAM, {0}}));
    EXPECT_EQ(pBodyData->ucWndID, CPT_VW_DATA_STREAM);
    EXPECT_EQ(pBodyData->iItemNum, 0);
    Paint();
    // With no rows there is nothing to graph, so the mode button does nothing.
    OnLButtonUp_PAGEUPDOWNGD(DATA_STREAM_MODE);
    EXPECT_EQ(iShowGraphic, 0) << "nothing to draw as a graph";
    Paint();
}

TEST_F(DataStreamScreen, Drawing)
{
    std::vector<Item> items = {{0x10, "850"}, {0x12, "D"}, {0x11, "90.5"}, {0x13, "12.6"}, {0x20, "25"}};
    Show(CPT_DATA_STREAM_EX, items);
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_data_stream"));
    // Graphs of a few pages of rising and falling values.
    const char *speeds[] = {"900", "1200", "1800", "2400", "2000", "1500"};
    const char *temps[] = {"91.0", "92.5", "94.0", "93.0", "95.5", "96.0"};
    // Six pages of rising and falling values fill the rings the graphs are drawn from.
    for (int k = 0; k < 6; ++k) {
        items[0].value = speeds[k];
        items[2].value = temps[k];
        Show(CPT_DATA_STREAM_EX, items);
    }
    Press(DATA_STREAM_MODE);
    Paint();
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_data_stream_graph1"));
    Press(DATA_STREAM_MODE);
    Paint();
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_data_stream_graph2"));
    ReleaseDC(hdc);
}

}  // namespace

// What a live page hands to the screen backend: nothing when nothing
// changed, the body only when values changed, the bars too once what their
// buttons show may have changed.
static std::vector<RECT> s_flushed;
// The backend's flush, kept so the recording wrapper can forward to it and the test can restore
// it.
static void (*s_pfFlush)(const Surface &, const RECT &) = nullptr;

TEST_F(DataStreamScreen, APageRedrawsOnlyWhatChanged)
{
    Show(CPT_DATA_STREAM_EX, Numbered(5));
    // The first page is flushed before recording, so only what each later page redraws is counted.
    screen_flush();
    s_pfFlush = g_ScreenHeadless.flush;
    // A captureless lambda fits the function pointer, hence the statics; it records each rectangle
    // and then forwards it.
    g_ScreenHeadless.flush = [](const Surface &screen, const RECT &rc) {
        s_flushed.push_back(rc);
        s_pfFlush(screen, rc);
    };
    // Returns the union of the non-empty rectangles that one page flushed, or an empty rectangle
    // when nothing was redrawn.
    const auto shown = [&](const std::vector<Item> &page) {
        s_flushed.clear();
        Show(CPT_DATA_STREAM_EX, page);
        screen_flush();
        RECT all = {0, 0, 0, 0};
        for (const RECT &rc : s_flushed) {
            if (IsRectEmpty(&rc))
                continue;
            all = IsRectEmpty(&all) ? rc
                                    : RECT{std::min(all.left, rc.left), std::min(all.top, rc.top),
                                           std::max(all.right, rc.right), std::max(all.bottom, rc.bottom)};
        }
        return all;
    };

    RECT rc = shown(Numbered(5));
    EXPECT_TRUE(IsRectEmpty(&rc)) << "the same values: nothing to redraw";
    rc = shown(Numbered(5, 10));
    EXPECT_FALSE(IsRectEmpty(&rc)) << "new values are shown";
    // The right and bottom edges are exclusive, so the union ends one line below the body.
    EXPECT_EQ(rc.bottom, SHOW_RC_BODY.bottom + 1) << "the body to its last line, and the bars did not change";
    // BACK greys the bars' answering buttons: the next page redraws them.
    TapItem(pButtonData2, TOOLBAR_BACK);
    // BACK's own redraw is flushed before recording starts, so only the next page's redraw is
    // measured.
    screen_flush();
    rc = shown(Numbered(5, 10));
    EXPECT_EQ(rc.bottom, SHOW_RC_BUTTON2.bottom + 1) << "the whole screen after the answered state changed";

    // The backend's flush is put back for later tests.
    g_ScreenHeadless.flush = s_pfFlush;
}
