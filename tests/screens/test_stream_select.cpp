// The stream selection screen (codes 3 and 17): its rows and the marks of
// the items selected beforehand, the answer of OK (the first visible item
// and the body's bitmap of capacity / 8 bytes), and packets that end before
// their count or bitmap.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "screens/ShowDataStream.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

// A code-17 payload: first visible item, the IDs 0x10 + k of n items and
// the bitmap bytes as given (a bitmap of the wrong size too).
Bytes Select17(unsigned first, int n, const Bytes &bitmap)
{
    // The header is two big-endian 16-bit fields, the first visible item and then the count. The
    // count is written as given, so a test can later overwrite it with a number larger than the
    // IDs that follow.
    Bytes b(4);
    PutBigEndian16(b.data(), first);
    PutBigEndian16(b.data() + 2, static_cast<unsigned>(n));
    for (int k = 0; k < n; ++k)
        PutID(b, 0x10 + static_cast<uint32_t>(k));
    // The bitmap goes in unchecked, so callers can pass one that is too short, missing or longer
    // than the items need. This tests how the screen parses bitmaps whose size does not match the
    // count.
    b.insert(b.end(), bitmap.begin(), bitmap.end());
    return b;
}

// A code-3 payload: one byte for the first visible item, one byte for the count, then the IDs and
// the bitmap. The cast keeps only the low byte of n, so Select3(0, 2, {}) starts {0, 2}.
Bytes Select3(unsigned char first, int n, const Bytes &bitmap)
{
    Bytes b = {first, static_cast<unsigned char>(n)};
    for (int k = 0; k < n; ++k)
        PutID(b, 0x10 + static_cast<uint32_t>(k));
    b.insert(b.end(), bitmap.begin(), bitmap.end());
    return b;
}

class StreamSelect : public ShowWindowTest {
protected:
    // Every ID from 0x10 up to 0x10 + 39 gets the name "ITEM k", so any payload built here with up
    // to 40 items has a name for each ID. g_iExitThread starts at 0 because answering OK on code
    // 17 sets it to 1.
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        std::vector<std::pair<uint32_t, std::string>> names;
        for (uint32_t k = 0; k < 40; ++k)
            names.push_back({0x10 + k, "ITEM " + std::to_string(k)});
        WriteLibrary(FileName[FN_DSTREAM], names);
        g_iExitThread = 0;
    }

    // The request must succeed and must leave a body whose window ID equals the code. Only then is
    // it painted, so later checks read the state as drawn.
    void Show(unsigned char ucCode, const Bytes &payload)
    {
        ASSERT_EQ(Request(ucCode, payload), 0);
        ASSERT_NE(pBodyData, nullptr);
        ASSERT_EQ(pBodyData->ucWndID, ucCode);
        Paint();
    }

    // The scan covers the whole capacity, not just iItemNum. A bit set past the last item would
    // therefore show up here, and "bits beyond the items" relies on that.
    std::set<int> Marked() const
    {
        std::set<int> marks;
        for (int i = 0; i < pBodyData->iCapacity; ++i)
            if (ListCtrlIsSet(&pBodyData->Selected, i))
                marks.insert(i);
        return marks;
    }

    // The window is repainted before button 2 (OK) is read. This way the disabled bit reflects the
    // current marks rather than those of the previous drawing.
    bool OkEnabled()
    {
        InvalidateRect(m_hShow, nullptr, FALSE);
        Paint();
        return !ListCtrlIsSet(&pButtonData1->Disabled, 2);
    }
};

TEST_F(StreamSelect, RowsTitleBarsAndEarlierMarks)
{
    // Bits are read high bit first. 0x41 = 0100 0001 marks items 1 and 7, and 0x40 in the second
    // byte marks item 8 + 1 = 9.
    Show(CPT_STREAM_SELECT_EX, Select17(0, 10, {0x41, 0x40}));
    EXPECT_STREQ(pBodyData->pTitle.get(), "SELECT DATA ITEM");
    ASSERT_EQ(pBodyData->iItemNum, 10);
    EXPECT_EQ(RightTrimmed(pBodyData->ItemText[0].get()), "ITEM 0");
    EXPECT_EQ(RightTrimmed(pBodyData->ItemText[9].get()), "ITEM 9");
    EXPECT_EQ(Marked(), (std::set<int>{1, 7, 9}));
    ASSERT_EQ(pButtonData1->iItemNum, 3);
    EXPECT_STREQ(pButtonData1->ItemText[0].get(), "PAGE UP");
    EXPECT_STREQ(pButtonData1->ItemText[1].get(), "PAGE DOWN");
    EXPECT_STREQ(pButtonData1->ItemText[2].get(), "OK");
    ASSERT_NE(pButtonData2, nullptr);
    EXPECT_STREQ(pButtonData2->ItemText[TOOLBAR_BACK].get(), "BACK");
    // Exactly the body and the two button bars are visible. No input box, arrow or graphic is
    // shown.
    EXPECT_EQ(iShowBody + iShowButton1 + iShowButton2, 3);
    EXPECT_EQ(iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic, 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 0) << "the selection waits for OK or BACK";
    // Taps toggle marks and answer nothing.
    TapItem(pBodyData, 1);
    TapItem(pBodyData, 2);
    // The tap on row 1 cleared its mark and the tap on row 2 set one, while 7 and 9 are untouched.
    EXPECT_EQ(Marked(), (std::set<int>{2, 7, 9}));
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    // A name the library lacks.
    Bytes unknown = Select17(0, 1, {0x80});
    // This changes a byte of the only ID, so it no longer matches any of the 40 names in the
    // library.
    unknown[7] = 0x77;
    Show(CPT_STREAM_SELECT_EX, unknown);
    EXPECT_STREQ(pBodyData->ItemText[0].get(), "ID undefined.");
}

TEST_F(StreamSelect, OkAnswersTheFirstVisibleItemAndTheBitmap)
{
    struct Case {
        const char *name;
        unsigned char code;
        int items;
        Bytes bitmap;           // marks of the request
        int pagesDown;          // PAGE DOWN presses before the taps
        std::vector<int> taps;  // rows tapped (from the page's first)
        bool ok;                // OK can answer
        // Worked rows: "eight items" starts with 0x01 (item 7), and tapping row 0 adds 0x80,
        // giving 0x81. "short form" starts with 0x40, 0x40 (items 1 and 9), and tapping row 0
        // gives 0xC0, 0x40. "none by taps" clears its only mark, so OK stays off.
        Bytes marks;            // the answer's bitmap: capacity / 8 bytes
    } cases[] = {
        {"none", CPT_STREAM_SELECT_EX, 10, {0, 0}, 0, {}, false, {}},
        {"none by taps", CPT_STREAM_SELECT_EX, 10, {0x80, 0}, 0, {0}, false, {}},
        {"all", CPT_STREAM_SELECT_EX, 30, {0xFF, 0xFF, 0xFF, 0xFC}, 0, {}, true, {0xFF, 0xFF, 0xFF, 0xFC}},
        {"beyond the first page", CPT_STREAM_SELECT_EX, 30, {0, 0, 0, 0}, 1, {0, 2}, true, {}},
        {"eight items, one byte", CPT_STREAM_SELECT_EX, 8, {0x01}, 0, {0}, true, {0x81}},
        {"short form", CPT_STREAM_SELECT, 10, {0x40, 0x40}, 0, {0}, true, {0xC0, 0x40}},
        {"short form, second page", CPT_STREAM_SELECT, 30, {0, 0, 0, 0}, 1, {1}, true, {}},
    };
    for (const Case &c : cases) {
        // Both counters are reset per case because the previous case may have answered or set the
        // exit flag.
        g_iDiagnosticAnswers = 0;
        g_iExitThread = 0;
        Show(c.code, c.code == CPT_STREAM_SELECT ? Select3(0, c.items, c.bitmap) : Select17(0, c.items, c.bitmap));
        for (int k = 0; k < c.pagesDown; ++k)
            TapItem(pButtonData1, 1);
        Paint();
        const int first = pBodyData->iFirstLineItem;
        Bytes marks = c.marks;
        for (int t : c.taps) {
            TapItem(pBodyData, first + t);
            // After paging, the row a tap lands on depends on the page size, so the expected
            // bitmap is built from the real first item. It is padded with zeros to capacity / 8
            // bytes. Item i sets bit 0x80 >> (i % 8) of byte i / 8; for item 12 that is byte 1,
            // mask 0x08.
            if (c.pagesDown > 0) {
                marks.resize(static_cast<size_t>(pBodyData->iCapacity / 8), 0);
                marks[static_cast<size_t>(first + t) / 8] |= static_cast<unsigned char>(0x80 >> ((first + t) % 8));
            }
        }
        EXPECT_EQ(OkEnabled(), c.ok) << c.name;
        // OK is pressed directly through the handler even when it is greyed. The branch below
        // therefore checks that the handler itself sends nothing when no item is marked.
        OnLButtonUp_PAGEUPDOWNOK(2);
        if (!c.ok) {
            EXPECT_EQ(g_iDiagnosticAnswers, 0) << c.name << ": nothing marked, nothing sent";
            continue;
        }
        ASSERT_EQ(g_iDiagnosticAnswers, 1) << c.name;
        // The expected bitmap must be exactly capacity / 8 bytes long. This guards the case table
        // as well as the answer.
        ASSERT_EQ(marks.size(), static_cast<size_t>(pBodyData->iCapacity / 8)) << c.name;
        Bytes expected;
        // The short form answers the first item and the byte count in one byte each. Code 17
        // answers them as 16-bit big-endian fields.
        if (c.code == CPT_STREAM_SELECT) {
            expected = {static_cast<unsigned char>(first), static_cast<unsigned char>(marks.size())};
        } else {
            expected = Bytes(4);
            PutBigEndian16(expected.data(), static_cast<unsigned>(first));
            PutBigEndian16(expected.data() + 2, static_cast<unsigned>(marks.size()));
        }
        expected.insert(expected.end(), marks.begin(), marks.end());
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.code, expected})) << c.name;
        EXPECT_EQ(g_iExitThread, c.code == CPT_STREAM_SELECT_EX ? 1 : 0) << c.name;
        if (c.pagesDown > 0) {
            EXPECT_GT(first, 0) << c.name;
        }
        // Once per request.
        EXPECT_FALSE(OkEnabled()) << c.name;
        // OK is now greyed, and pressing it through the handler again must not add a second
        // answer.
        OnLButtonUp_PAGEUPDOWNOK(2);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << c.name;
    }
}

TEST_F(StreamSelect, FirstVisibleItemOfTheRequest)
{
    Show(CPT_STREAM_SELECT_EX, Select17(12, 30, Bytes(4, 0)));
    EXPECT_EQ(pBodyData->iFirstLineItem, 12);
    // At or beyond the end of the list: the last item.
    Show(CPT_STREAM_SELECT_EX, Select17(30, 30, Bytes(4, 0)));
    EXPECT_EQ(pBodyData->iFirstLineItem, 29);
    // A first item of 250 with five items is pulled back to item 4, the last one. The bitmap 0x08
    // marks item 4.
    Show(CPT_STREAM_SELECT, Select3(250, 5, {0x08}));
    EXPECT_EQ(pBodyData->iFirstLineItem, 4);
    ListCtrlSelectItem(pBodyData, 4);
    OnLButtonUp_PAGEUPDOWNOK(2);
    // The answer is first item 4, one bitmap byte (five items fit a capacity of 8), and 0x08, so
    // item 4 is still marked.
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_STREAM_SELECT, {4, 1, 0x08}}));
}

TEST_F(StreamSelect, PacketsThatEndEarly)
{
    struct Case {
        const char *name;
        unsigned char code;
        Bytes payload;
        int rows;
        std::set<int> marks;
    } cases[] = {
        // Bits beyond the items are no marks.
        {"bits beyond the items", CPT_STREAM_SELECT_EX, Select17(0, 3, {0xFF}), 3, {0, 1, 2}},
        {"bitmap missing", CPT_STREAM_SELECT_EX, Select17(0, 10, {}), 10, {}},
        {"bitmap cut", CPT_STREAM_SELECT_EX, Select17(0, 10, {0x81}), 10, {0, 7}},
        {"count beyond the IDs", CPT_STREAM_SELECT_EX,
         [] { Bytes b = Select17(0, 4, {}); PutBigEndian16(b.data() + 2, 2000); return b; }(), 4, {}},
        {"last ID cut", CPT_STREAM_SELECT_EX, [] { Bytes b = Select17(0, 4, {}); b.pop_back(); return b; }(), 3, {}},
        {"no count", CPT_STREAM_SELECT_EX, {0, 0}, 0, {}},
        {"no payload", CPT_STREAM_SELECT, {}, 0, {}},
        {"short form count beyond the IDs", CPT_STREAM_SELECT,
         [] { Bytes b = Select3(0, 2, {}); b[1] = 200; return b; }(), 2, {}},
    };
    // "count beyond the IDs" claims 2000 items but holds 4 IDs, so it shows 4 rows. Dropping the
    // last byte of the final ID leaves 3 whole IDs.
    for (const Case &c : cases) {
        Show(c.code, c.payload);
        EXPECT_EQ(pBodyData->iItemNum, c.rows) << c.name;
        EXPECT_EQ(Marked(), c.marks) << c.name;
        // A capacity that is a multiple of 8 lets capacity / 8 bytes hold a bit for every slot.
        EXPECT_EQ(pBodyData->iCapacity % 8, 0);
        // OK answers the body's own bytes, never more.
        if (!c.marks.empty()) {
            g_iDiagnosticAnswers = 0;
            OnLButtonUp_PAGEUPDOWNOK(2);
            ASSERT_EQ(g_iDiagnosticAnswers, 1) << c.name;
            // Only code-17 cases carry marks here, so the answer is the 4 header bytes plus one
            // bitmap byte per 8 slots of capacity.
            EXPECT_EQ(Answer().second.size(), 4u + static_cast<size_t>(pBodyData->iCapacity / 8)) << c.name;
        }
    }
}

TEST_F(StreamSelect, Drawing)
{
    // Twelve items with 0x50, 0x10 mark items 1, 3 and 11. The top 240 × 300 pixels are compared
    // with the stored "show_stream_select" image.
    Show(CPT_STREAM_SELECT_EX, Select17(0, 12, {0x50, 0x10}));
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_stream_select"));
    ReleaseDC(hdc);
}

}  // namespace
