// List control: contents, marks, paging, hit testing and pen input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "list_ctrl_support.h"
#include "platform/device.h"
#include "platform/internal.h"
#include "resources/Language.h"
#include "widgets/ListCtrl.h"

using namespace listctrl_test;

namespace {

// Item indexes passed to the button-up callback, in call order. They are cleared in SetUp, and
// again per case where one test runs several lists.
std::vector<int> s_vecCalls;
// Callback given to MakeList. Tests compare s_vecCalls to see that it fires only when the press
// and release land on the same enabled item.
void RecordButtonUp(int iItem)
{
    s_vecCalls.push_back(iItem);
}

class ListCtrlTest : public InTempDir {
protected:
    void SetUp() override
    {
        // The base setup runs first; the language and the call record are reset after it.
        InTempDir::SetUp();
        SetLanguage(LANG_EN);
        s_vecCalls.clear();
    }
};

// The selected marks of the first n items as a string of 0 and 1.
std::string Marks(ListCtrl *p, int n)
{
    // Builds one character per item from the Selected bit array, read through ListCtrlIsSet.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += ListCtrlIsSet(&p->Selected, i) ? '1' : '0';
    return s;
}

TEST_F(ListCtrlTest, CreationFields)
{
    ListHolder titled = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    ASSERT_TRUE(titled);
    // The character count per row is the width left after 5 pixels, divided by the character width
    // of 6: (239 - 2 - 3) / 6 = 39.
    EXPECT_EQ(titled->iColNum, (239 - 2 - 3) / 6);
    EXPECT_EQ(titled->iCharHeight, GetSysCharHeight());
    EXPECT_EQ(titled->uItemFormat, 0x124u);
    EXPECT_EQ(titled->uTitleFormat, 0x125u);
    EXPECT_EQ(titled->iTitleHeight, 24);
    EXPECT_EQ(titled->iFirstLineItem, -1);
    EXPECT_EQ(titled->iPressedItem, -1);
    // A new list has no item slots until the first add, and no first line item or pressed item
    // (-1).
    EXPECT_EQ(titled->iCapacity, 0);

    ListHolder bar = MakeList(0, 223, 239, 261, 0, 2);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->uItemFormat, 0x115u);

    // Arabic rows lose two characters at creation.
    SetLanguage(LANG_AR);
    ListHolder arabic = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    // Arabic gives 39 - 2 = 37 characters per row.
    EXPECT_EQ(arabic->iColNum, (239 - 2 - 3) / 6 - 2);
    SetLanguage(LANG_EN);

    RECT rc;
    SetRect(&rc, 0, 0, 10, 10);
    // An invalid parent handle or a missing rectangle makes creation fail with nullptr.
    EXPECT_EQ(ListCtrlCreate(static_cast<HWND>(-1), &rc, 0, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(ListCtrlCreate(0, nullptr, 0, 1, nullptr, nullptr), nullptr);
}

TEST_F(ListCtrlTest, FontAndColumnCount)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    PLOGFONT font = CreateLogFontByName("rbf-fixed-rrncnn-8-16-ISO8859-1");
    ASSERT_NE(font, nullptr);
    // Setting the item font recomputes the row metrics: a height of 16, and (239 - 5) / 8 = 29
    // characters per row.
    ListCtrlSetFont(p.get(), nullptr, font);
    EXPECT_EQ(p->iCharHeight, 16);
    EXPECT_EQ(p->iColNum, (239 - 2 - 3) / 8);
    // ListCtrlSetColNum only lowers the count: 50 is above 29 and is ignored, while 10 is taken.
    ListCtrlSetColNum(p.get(), 50);  // never raised
    EXPECT_EQ(p->iColNum, (239 - 2 - 3) / 8);
    ListCtrlSetColNum(p.get(), 10);
    EXPECT_EQ(p->iColNum, 10);
    // A title font alone changes nothing of the rows.
    ListCtrlSetFont(p.get(), font, nullptr);
    EXPECT_EQ(p->iColNum, 10);
    // The call with a null item font leaves pItemFont null, yet the count of 10 is not recomputed.
    EXPECT_EQ(p->pItemFont, nullptr);
    DestroyLogFont(font);
}

TEST_F(ListCtrlTest, ContentsAndMarks)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    ListCtrlSetColNum(p.get(), 10);
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(ListCtrlAddItem(p.get(), "item"), 0);
    EXPECT_EQ(p->iItemNum, 9);
    // Capacity grows in steps: 9 items get 16 slots, with 2 bytes of marks at one bit per slot.
    EXPECT_EQ(p->iCapacity, 16);
    EXPECT_EQ(p->Selected.size(), 2u);
    // New items are enabled and visible; unused slots disabled, visible, marked.
    EXPECT_FALSE(ListCtrlIsSet(&p->Disabled, 8));
    // Slot 9 holds no item yet, so it starts disabled.
    EXPECT_TRUE(ListCtrlIsSet(&p->Disabled, 9));
    EXPECT_TRUE(ListCtrlIsSet(&p->Visible, 8));
    // A null text or a null control is rejected with -1, and nothing is added.
    EXPECT_EQ(ListCtrlAddItem(p.get(), nullptr), -1);
    EXPECT_EQ(ListCtrlAddItem(nullptr, "x"), -1);

    // Row counts follow the characters per row.
    ListCtrlAddItem(p.get(), std::string(25, 'b').c_str());
    // 25 characters at 10 per row need 3 rows; the update to "short" recomputes this to 1.
    EXPECT_EQ(p->RowNum[9], 3);
    ListCtrlUpdateItem(p.get(), 9, "short");
    EXPECT_EQ(p->RowNum[9], 1);
    EXPECT_STREQ(p->ItemText[9].get(), "short");
    ListCtrlUpdateItem(p.get(), 12, "no item there");  // empty slot: nothing
    EXPECT_EQ(p->ItemText[12], nullptr);
    // Index 400 is beyond the 16 slots and is ignored.
    ListCtrlUpdateItem(p.get(), 400, "beyond the slots");

    // Adding clears every out-of-bounds mark; updating does not.
    ListCtrlStreamBound(p.get(), 0);
    ListCtrlStreamBound(p.get(), 3);
    ListCtrlUpdateItem(p.get(), 0, "changed");
    EXPECT_TRUE(ListCtrlIsSet(&p->StreamBound, 0));
    ListCtrlAddItem(p.get(), "eleventh");
    EXPECT_FALSE(ListCtrlIsSet(&p->StreamBound, 0));
    EXPECT_FALSE(ListCtrlIsSet(&p->StreamBound, 3));
    ListCtrlStreamBound(p.get(), 2);
    ListCtrlUnStreamBound(p.get(), 2);
    EXPECT_FALSE(ListCtrlIsSet(&p->StreamBound, 2));

    // Selected marks.
    EXPECT_EQ(ListCtrlGetSelectedItem(p.get()), -1);
    ListCtrlSelectItem(p.get(), 9);
    ListCtrlSelectItem(p.get(), 4);
    // GetSelectedItem returns the lowest marked index, so 4 wins over 9.
    EXPECT_EQ(ListCtrlGetSelectedItem(p.get()), 4);
    const unsigned char marks[2] = {0x40, 0x80};  // items 1 and 8
    // The mark bytes are copied most significant bit first: 0x40 in byte 0 is item 1, and 0x80 in
    // byte 1 is item 8.
    ListCtrlSetSelectedItem(p.get(), marks);
    EXPECT_EQ(Marks(p.get(), 11), "01000000100");
    const unsigned char one[1] = {0x01};  // only one byte given: byte 1 is kept
    // With a length of 1, only byte 0 is replaced. Its 0x01 marks item 7, and item 8 from the old
    // byte 1 remains.
    ListCtrlSetSelectedItem(p.get(), one, 1);
    EXPECT_EQ(Marks(p.get(), 11), "00000001100");

    // Disabling all and enabling all.
    ListCtrlDisableAllItem(p.get());
    EXPECT_TRUE(ListCtrlIsSet(&p->Disabled, 0));
    ListCtrlEnableAllItem(p.get());
    // EnableAllItem also clears the disabled bit of slot 10, which holds the eleventh item.
    EXPECT_FALSE(ListCtrlIsSet(&p->Disabled, 10));
    ListCtrlDisableItem(p.get(), 5);
    EXPECT_TRUE(ListCtrlIsSet(&p->Disabled, 5));

    // Indexes beyond the slots are ignored (never written).
    ListCtrlDisableItem(p.get(), -1);
    ListCtrlHideItem(p.get(), 1000);
    ListCtrlSelectItem(p.get(), 16);
    ListCtrlStreamBound(p.get(), 99999);
    // The lowest mark is still 7, so ListCtrlSelectItem(16), one past the last slot, set nothing.
    EXPECT_EQ(ListCtrlGetSelectedItem(p.get()), 7);

    // Deleting all resets every mark for the next items; the first line item
    // and the message page stay.
    ListCtrlSetFirstLineItem(p.get(), 3);
    ListCtrlSetPageNumber(p.get(), 1);
    // DeleteAllItem frees the slots and returns 0. A second call finds no item array and returns
    // -1.
    EXPECT_EQ(ListCtrlDeleteAllItem(p.get()), 0);
    EXPECT_EQ(p->iItemNum, 0);
    EXPECT_EQ(p->iCapacity, 0);
    EXPECT_EQ(p->iFirstLineItem, 3);
    EXPECT_EQ(p->iMessagePage, 1);
    EXPECT_EQ(ListCtrlDeleteAllItem(p.get()), -1);  // no items array any more
    ListCtrlAddItem(p.get(), "fresh");
    // The slots created by the next add start clean: enabled and not selected. The add also resets
    // the message page to 0.
    EXPECT_FALSE(ListCtrlIsSet(&p->Disabled, 0));
    EXPECT_EQ(ListCtrlGetSelectedItem(p.get()), -1);
    EXPECT_EQ(p->iMessagePage, 0);

    // UpdateAllItem replaces the whole contents with the given count of texts and returns that
    // count.
    EXPECT_EQ(ListCtrlUpdateAllItem(p.get(), 3, "a", "b", "c"), 3);
    EXPECT_EQ(p->iItemNum, 3);
    EXPECT_STREQ(p->ItemText[2].get(), "c");
}

TEST_F(ListCtrlTest, MissingControlIsIgnored)
{
    // Every entry point is called with a null control: each returns its failure value (-1 or 0) or
    // does nothing.
    EXPECT_EQ(ListCtrlSetTitle(nullptr, "x"), -1);
    EXPECT_EQ(ListCtrlSetCtrlID(nullptr, 1), -1);
    EXPECT_EQ(ListCtrlSetColNum(nullptr, 1), -1);
    EXPECT_EQ(ListCtrlGetSelectedItem(nullptr), -1);
    EXPECT_EQ(ListCtrlDeleteAllItem(nullptr), -1);
    EXPECT_EQ(ListCtrlIsEnablePageUpDown(nullptr, 1), 0);
    EXPECT_EQ(ListCtrlPtIn(nullptr, 1, 1), -1);
    ListCtrlDestroy(nullptr);
    ListCtrlDisableItem(nullptr, 0);
    ListCtrlPageUpDown(nullptr, 1);
    OnLButtonDown(Pos(1, 1), nullptr);
    OnLButtonUp(Pos(1, 1), nullptr);
    ListCtrlDraw(HDC_INVALID, nullptr);
    EXPECT_EQ(ListCtrlIsSet(nullptr, 0), 0);
    ListCtrlChangeState(nullptr, 0);

    // The title is for titled lists only.
    ListHolder bar = MakeList(0, 0, 100, 20, 0, 2);
    // A list without LCS_TITLED refuses a title with -1; a titled one stores it.
    EXPECT_EQ(ListCtrlSetTitle(bar.get(), "x"), -1);
    ListHolder titled = MakeList(0, 0, 100, 100, LCS_TITLED, 2);
    EXPECT_EQ(ListCtrlSetTitle(titled.get(), "TITLE"), 0);
    EXPECT_STREQ(titled->pTitle.get(), "TITLE");
}

TEST_F(ListCtrlTest, BitOrderIsMostSignificantFirst)
{
    // Two bytes hold 16 bits, and ListCtrlChangeState toggles one. Bit 0 is 0x80 of byte 0 and bit
    // 9 is 0x40 of byte 1. Index 16 reads as 0, and toggling it neither writes nor grows the
    // array.
    ListCtrlBits bits(2, 0);
    ListCtrlChangeState(&bits, 0);
    ListCtrlChangeState(&bits, 9);
    EXPECT_EQ(bits[0], 0x80);
    EXPECT_EQ(bits[1], 0x40);
    ListCtrlChangeState(&bits, 0);
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(ListCtrlIsSet(&bits, 9), 1);
    EXPECT_EQ(ListCtrlIsSet(&bits, 16), 0);  // beyond the array
    ListCtrlChangeState(&bits, 16);
    EXPECT_EQ(bits.size(), 2u);
}

// ---------------------------------------------------------------- bars

TEST_F(ListCtrlTest, BarColumnsStayEqualWithFewerItems)
{
    // A full bar and a bar one item short are both checked against the same 4 columns.
    for (int items : {4, 3}) {
        SCOPED_TRACE(items);
        ListHolder bar = MakeList(0, 223, 239, 261, 0, 4);
        for (int i = 0; i < items; ++i)
            ListCtrlAddItem(bar.get(), "B");
        // The short bar still lays out 4 slots, so its columns keep the same width as the full
        // one.
        EXPECT_EQ(ShowItemNumber(bar.get(), -1), 4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ListCtrlPtIn(bar.get(), 30 + 60 * k, 240), k);
            // Column edges: 0, 59, 119, 179, 239 (width (right - left) / 4).
            EXPECT_EQ(ListCtrlPtIn(bar.get(), k == 0 ? 0 : 59 + 60 * (k - 1) + 1, 224), k);
        }
        // The right and bottom edges belong to the control; x = 240 and y = 222 fall outside and
        // give -1.
        EXPECT_EQ(ListCtrlPtIn(bar.get(), 239, 261), 3);
        EXPECT_EQ(ListCtrlPtIn(bar.get(), 240, 240), -1);
        EXPECT_EQ(ListCtrlPtIn(bar.get(), 100, 222), -1);
        // The empty fourth slot takes no press.
        OnLButtonDown(Pos(210, 240), bar.get());
        EXPECT_EQ(bar->iPressedItem, items == 4 ? 3 : -1);
    }
}

// ---------------------------------------------------------------- pen input

TEST_F(ListCtrlTest, PushButtonReleaseAndSlideOff)
{
    // A style of 0 makes a bar of push buttons that report through RecordButtonUp.
    ListHolder bar = MakeList(0, 223, 239, 261, 0, 4, RecordButtonUp);
    for (const char *label : {"A", "B", "C", "D"})
        ListCtrlAddItem(bar.get(), label);

    // Pressed: inverted while the pen is down.
    OnLButtonDown(Pos(90, 240), bar.get());
    // While the pen is down, the pressed item is shown inverted through its Selected mark.
    EXPECT_EQ(bar->iPressedItem, 1);
    EXPECT_EQ(Marks(bar.get(), 4), "0100");
    // Slide off to the next button: nothing is called, nothing stays inverted.
    OnLButtonUp(Pos(150, 240), bar.get());
    EXPECT_TRUE(s_vecCalls.empty());
    EXPECT_EQ(Marks(bar.get(), 4), "0000");
    // Slide off the control entirely.
    OnLButtonDown(Pos(90, 240), bar.get());
    // The release at y = 100 is outside the bar.
    OnLButtonUp(Pos(90, 100), bar.get());
    EXPECT_TRUE(s_vecCalls.empty());
    EXPECT_EQ(Marks(bar.get(), 4), "0000");

    // Released on the same button: called once, not inverted any more.
    OnLButtonDown(Pos(150, 240), bar.get());
    // A release at another y inside the same column still counts as the same button.
    OnLButtonUp(Pos(150, 250), bar.get());
    EXPECT_EQ(s_vecCalls, std::vector<int>{2});
    EXPECT_EQ(Marks(bar.get(), 4), "0000");

    // Display-only controls take no press at all.
    ListHolder shown = MakeList(0, 223, 239, 261, LCS_DISPLAYONLY, 4, RecordButtonUp);
    ListCtrlAddItem(shown.get(), "A");
    OnLButtonDown(Pos(30, 240), shown.get());
    OnLButtonUp(Pos(30, 240), shown.get());
    EXPECT_EQ(shown->iPressedItem, -1);
    // The count is still the 1 call from the earlier release; the display-only list added none.
    EXPECT_EQ(s_vecCalls.size(), 1u);
}

TEST_F(ListCtrlTest, DisabledItemClicksNothing)
{
    ListHolder bar = MakeList(0, 223, 239, 261, 0, 4, RecordButtonUp);
    for (const char *label : {"A", "B", "C", "D"})
        ListCtrlAddItem(bar.get(), label);
    ListCtrlDisableItem(bar.get(), 2);
    ListCtrlSelectItem(bar.get(), 0);

    // device_beep_count counts key clicks. A press on the disabled item gives no click, no pressed
    // item and no change of marks, and its release makes no call.
    const int beeps = device_beep_count();
    OnLButtonDown(Pos(150, 240), bar.get());
    EXPECT_EQ(device_beep_count(), beeps);
    EXPECT_EQ(bar->iPressedItem, -1);
    EXPECT_EQ(Marks(bar.get(), 4), "1000");
    OnLButtonUp(Pos(150, 240), bar.get());
    EXPECT_TRUE(s_vecCalls.empty());

    // An enabled one clicks (no profile: key clicks are on).
    OnLButtonDown(Pos(90, 240), bar.get());
    // The press on the enabled item 1 gives exactly one click.
    EXPECT_EQ(device_beep_count(), beeps + 1);
}

// The settings are read once per process, so the checks run in a fresh
// process (a re-executed test program) that has read nothing yet; the exit
// code tells which check failed.
int KeyClickChecks(const std::filesystem::path &dir)
{
    // This file is written before any click, so the first read of the settings in this process
    // gets these values.
    std::ofstream(dir / "revuvi.ini", std::ios::binary) << "[UserSetup]\r\nButtonDownVoice=0\r\nBodyDownVoice=1\r\n";
    ListHolder bar = MakeList(0, 223, 239, 261, 0, 1, RecordButtonUp);
    ListCtrlAddItem(bar.get(), "A");
    const int beeps = device_beep_count();
    OnLButtonDown(Pos(30, 240), bar.get());
    // Each failed step returns its own code from 1 to 4, so the exit code shows which check broke.
    if (bar->iPressedItem != 0)
        return 1;
    if (device_beep_count() != beeps)
        return 2;  // the button click is off
    ListCtrlBodyDownVoice();
    if (device_beep_count() != beeps + 1)
        return 3;  // the body click is on
    // Read once per process: a later change of the file is not seen.
    std::ofstream(dir / "revuvi.ini", std::ios::binary) << "[UserSetup]\r\nButtonDownVoice=1\r\nBodyDownVoice=0\r\n";
    // After the file is rewritten, the values read earlier still apply: the button call stays
    // silent and the body call clicks, for a total of beeps + 2.
    ListCtrlButtonDownVoice();
    ListCtrlBodyDownVoice();
    if (device_beep_count() != beeps + 2)
        return 4;
    return 0;
}

TEST_F(ListCtrlTest, KeyClickCanBeSwitchedOff)
{
    // The threadsafe style runs the test in a freshly started program, so the child has not read
    // the settings yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Plain copies of the paths are used inside the child. The child restores the old directory
    // and removes the temporary one itself, because _exit ends it at once, without its TearDown.
    const std::filesystem::path dir = m_dir;
    const std::filesystem::path old = m_old;
    EXPECT_EXIT(
        {
            const int code = KeyClickChecks(dir);
            std::error_code ec;
            std::filesystem::current_path(old, ec);
            std::filesystem::remove_all(dir, ec);
            _exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

struct SelectCase {
    const char *name;
    uint32_t style;
    std::vector<int> presses;  // slots pressed and released in place
    std::string marks;         // marks of items 0..4 afterwards
};

TEST_F(ListCtrlTest, SelectionStyles)
{
    // Worked example: single style 0x24 with presses 2, 4, 4 marks 2, moves the mark to 4, then
    // clears 4. Multiple style 0x06 toggles 3 twice, leaving 1 and 4. Push style 0x04 keeps no
    // mark. The callback fires for every press in every style.
    const std::vector<SelectCase> cases = {
        {"single: press marks only that one", 0x24, {2}, "00100"},
        {"single: another press moves the mark", 0x24, {2, 4}, "00001"},
        {"single: pressing the marked item clears it", 0x24, {2, 4, 4}, "00000"},
        {"multiple: presses toggle and stay", 0x06, {1, 3, 4, 3}, "01001"},
        {"push buttons: nothing stays", 0x04, {1, 3}, "00000"},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.name);
        s_vecCalls.clear();
        ListHolder p = MakeList(0, 0, 239, 220, c.style, 8, RecordButtonUp);
        for (int i = 0; i < 5; ++i)
            ListCtrlAddItem(p.get(), "row");
        for (int k : c.presses) {
            const int y = SlotMiddleY(p.get(), k);
            OnLButtonDown(Pos(100, y), p.get());
            OnLButtonUp(Pos(100, y), p.get());
        }
        EXPECT_EQ(Marks(p.get(), 5), c.marks);
        EXPECT_EQ(s_vecCalls, c.presses);
    }
}

TEST_F(ListCtrlTest, SingleSelectionSlideOffClearsTheNewMark)
{
    ListHolder p = MakeList(0, 0, 239, 220, 0x24, 8, RecordButtonUp);
    for (int i = 0; i < 5; ++i)
        ListCtrlAddItem(p.get(), "row");
    ListCtrlSelectItem(p.get(), 1);
    // The mark moves from 1 to 3 as soon as the pen goes down.
    OnLButtonDown(Pos(100, SlotMiddleY(p.get(), 3)), p.get());
    EXPECT_EQ(Marks(p.get(), 5), "00010");
    // Releasing over item 4 clears the new mark, does not restore item 1, and makes no call.
    OnLButtonUp(Pos(100, SlotMiddleY(p.get(), 4)), p.get());
    EXPECT_EQ(Marks(p.get(), 5), "00000");
    EXPECT_TRUE(s_vecCalls.empty());
}

TEST_F(ListCtrlTest, HitTestSkipsHiddenItemsAndTheTitle)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 4);
    for (int i = 0; i < 6; ++i)
        ListCtrlAddItem(p.get(), "row");
    ListCtrlHideItem(p.get(), 1);
    // Page: 0, (1 hidden), 2, 3, 4.
    EXPECT_EQ(ShowItemNumber(p.get(), -1), 5);
    EXPECT_EQ(ListCtrlPtIn(p.get(), 100, 10), -1);  // title bar
    // The 24-pixel title leaves 221 - 24 = 197 pixels for 4 slots. The middles of rows 0, 1 and 3
    // map to items 0, 2 and 4, because hidden item 1 is skipped.
    const int h = (221 - 24) / 4;
    EXPECT_EQ(ListCtrlPtIn(p.get(), 100, 24 + h / 2), 0);
    EXPECT_EQ(ListCtrlPtIn(p.get(), 100, 24 + h + h / 2), 2);
    EXPECT_EQ(ListCtrlPtIn(p.get(), 100, 24 + 3 * h + h / 2), 4);
}

// ---------------------------------------------------------------- paging

struct VariableCase {
    const char *name;
    int rowsPerItem;
    int items;
    int slots;
    int partial;
    int spare;
    int next;  // first item of the following page
};

TEST_F(ListCtrlTest, VariableRowPages)
{
    // Free height 221 - 24 = 197 pixels.
    const std::vector<VariableCase> cases = {
        {"all fit: empty 24-pixel rows fill the rest", 1, 3, 3 + 125 / 24, 0, 125 % 24, 0},
        {"partly visible item with 29 pixels stays", 3, 6, 5, 1, 0, 4},
        {"17 pixels left: page ends before the item", 2, 8, 6, 0, 17, 6},
        {"an item taller than the page", 20, 2, 1, 1, 0, 1},
    };
    for (const VariableCase &c : cases) {
        SCOPED_TRACE(c.name);
        ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
        for (int i = 0; i < c.items; ++i)
            ListCtrlAddItem(p.get(), Rows(p.get(), c.rowsPerItem).c_str());
        ListCtrlSetFirstLineItem(p.get(), 0);
        // partial is 1 when the last slot holds an item that is only partly visible. spare is the
        // pixels left below the rows, and next is where the following page starts.
        EXPECT_EQ(ShowItemNumber(p.get(), -1), c.slots);
        EXPECT_EQ(p->iLastItemPartial, c.partial);
        EXPECT_EQ(p->iSparePixels, c.spare);
        EXPECT_EQ(NextPageFirstLineItem(p.get(), 0), c.next);
        int sum = 0;
        int minH = 1 << 30, maxH = 0;
        for (int k = 0; k < c.slots; ++k) {
            const int h = ShowRowHeight(p.get(), k);
            sum += h;
            // Only full items are compared here; empty filler rows and a cut-off last item are
            // left out.
            if (k < c.items && k < c.slots - c.partial) {
                minH = std::min(minH, h);
                maxH = std::max(maxH, h);
            }
        }
        if (!c.partial) {
            // With no item cut off, the rows fill all 197 pixels, and the spare pixels spread so
            // that item heights differ by at most one.
            EXPECT_EQ(sum, 197);  // rows fill the height exactly
            EXPECT_LE(maxH - minH, 1);  // spare pixels spread evenly
        }
    }
}

TEST_F(ListCtrlTest, FixedRowHeightsFillThePage)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 4);
    for (int i = 0; i < 3; ++i)
        ListCtrlAddItem(p.get(), "row");
    EXPECT_EQ(ShowItemNumber(p.get(), -1), 4);  // one empty slot
    // H = 197 / 4 = 49.25: 49, 49, 49, 50.
    EXPECT_EQ(ShowRowHeight(p.get(), 0), 49);
    EXPECT_EQ(ShowRowHeight(p.get(), 1), 49);
    EXPECT_EQ(ShowRowHeight(p.get(), 2), 49);
    EXPECT_EQ(ShowRowHeight(p.get(), 3), 50);
}

TEST_F(ListCtrlTest, HiddenItemsAfterTheLastRowBelongToThePage)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 3);
    for (int i = 0; i < 9; ++i)
        ListCtrlAddItem(p.get(), "row");
    ListCtrlHideItem(p.get(), 3);
    ListCtrlHideItem(p.get(), 4);
    ListCtrlHideItem(p.get(), 7);
    // Hidden items right after the last shown row belong to this page, so the next page starts at
    // 5, not 3.
    EXPECT_EQ(ShowItemNumber(p.get(), 0), 5);  // 0, 1, 2 and the hidden 3, 4
    EXPECT_EQ(NextPageFirstLineItem(p.get(), 0), 5);
    // 5, 6, (7 hidden), 8: the last page.
    EXPECT_EQ(ShowItemNumber(p.get(), 5), 4);
    // On the last page, NextPageFirstLineItem returns the page's own first item, which is how
    // there being no following page shows.
    EXPECT_EQ(NextPageFirstLineItem(p.get(), 5), 5);
}

// Pages forward until the end, then back: the same first items in reverse.
void CheckRoundTrip(ListCtrl *p)
{
    // The first items are recorded while paging forward, and each must be larger than the last;
    // 200 steps is the limit on either walk.
    std::vector<int> forward{p->iFirstLineItem};
    while (ListCtrlIsEnablePageUpDown(p, 1)) {
        ListCtrlPageUpDown(p, 1);
        ASSERT_GT(p->iFirstLineItem, forward.back());
        forward.push_back(p->iFirstLineItem);
        ASSERT_LT(forward.size(), 200u);
    }
    // More than two pages are needed for the round trip to test anything.
    ASSERT_GT(forward.size(), 2u);
    std::vector<int> back{p->iFirstLineItem};
    while (ListCtrlIsEnablePageUpDown(p, 0)) {
        ListCtrlPageUpDown(p, 0);
        back.push_back(p->iFirstLineItem);
        ASSERT_LT(back.size(), 200u);
    }
    std::vector<int> reversed(forward.rbegin(), forward.rend());
    // Paging back must visit exactly the same first items as paging forward, in reverse order.
    EXPECT_EQ(back, reversed);
}

TEST_F(ListCtrlTest, PagingForwardAndBackReturnsToTheSameItems)
{
    {
        SCOPED_TRACE("variable rows with cut-off items");
        ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
        // Mixed row counts make items get cut off at page ends.
        const int pattern[] = {1, 3, 2, 5, 1, 1, 4, 2, 6, 1, 3, 3};
        for (int i = 0; i < 40; ++i)
            ListCtrlAddItem(p.get(), Rows(p.get(), pattern[i % 12]).c_str());
        ListCtrlSetFirstLineItem(p.get(), 0);
        CheckRoundTrip(p.get());
    }
    {
        SCOPED_TRACE("fixed rows with hidden items");
        ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 4);
        for (int i = 0; i < 30; ++i)
            ListCtrlAddItem(p.get(), "row");
        for (int i : {2, 5, 6, 13, 21})
            ListCtrlHideItem(p.get(), i);
        ListCtrlSetFirstLineItem(p.get(), 0);
        CheckRoundTrip(p.get());
    }
    {
        SCOPED_TRACE("bar of 4 columns");
        ListHolder p = MakeList(0, 261, 239, 299, 0, 4);
        for (int i = 0; i < 11; ++i)
            ListCtrlAddItem(p.get(), "B");
        ListCtrlSetFirstLineItem(p.get(), 0);
        CheckRoundTrip(p.get());
    }
}

TEST_F(ListCtrlTest, CutOffItemStartsTheNextPage)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    for (int i = 0; i < 6; ++i)
        ListCtrlAddItem(p.get(), Rows(p.get(), 3).c_str());  // 42 pixels each
    ListCtrlSetFirstLineItem(p.get(), 0);
    ListCtrlPageUpDown(p.get(), 1);
    // Four items of 42 pixels use 168 of 197, so item 4 is only partly shown and starts the next
    // page.
    EXPECT_EQ(p->iFirstLineItem, 4);  // item 4 was cut off on page 0
    // The second page shows items 4 and 5 (84 pixels) and (197 - 84) / 24 = 4 empty rows.
    EXPECT_EQ(ShowItemNumber(p.get(), -1), 2 + (197 - 84) / 24);
    EXPECT_EQ(p->iLastItemPartial, 0);
    EXPECT_EQ(ListCtrlIsEnablePageUpDown(p.get(), 1), 0);
    ListCtrlPageUpDown(p.get(), 1);  // no following page
    EXPECT_EQ(p->iFirstLineItem, 4);
    ListCtrlPageUpDown(p.get(), 0);
    EXPECT_EQ(p->iFirstLineItem, 0);
    ListCtrlPageUpDown(p.get(), 7);  // not a direction
    EXPECT_EQ(p->iFirstLineItem, 0);
}

TEST_F(ListCtrlTest, PageUpFromAnUnalignedFirstItemNeverGoesForward)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 3);
    for (int i = 0; i < 12; ++i)
        ListCtrlAddItem(p.get(), "row");
    // Pages start at 0, 3, 6, 9; the first line item is set between them.
    ListCtrlSetFirstLineItem(p.get(), 5);
    // For a first item between page starts, the result always lies before it: 5 and 4 both give 3,
    // and 1 gives 0. It is never a later start such as 6.
    EXPECT_EQ(PrevPageFirstLineItem(p.get()), 3);
    ListCtrlSetFirstLineItem(p.get(), 4);
    EXPECT_EQ(PrevPageFirstLineItem(p.get()), 3);  // first - 1 reached
    ListCtrlSetFirstLineItem(p.get(), 1);
    EXPECT_EQ(PrevPageFirstLineItem(p.get()), 0);
}

TEST_F(ListCtrlTest, FitFirstLineItemAlignsToAPage)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 3);
    for (int i = 0; i < 10; ++i)
        ListCtrlAddItem(p.get(), "row");
    ListCtrlSetFirstLineItem(p.get(), 4);
    // The first line item moves back to the start of its page (3), and the start of the following
    // page (6) is returned.
    EXPECT_EQ(ListCtrlFitFirstLineItem(p.get()), 6);
    EXPECT_EQ(p->iFirstLineItem, 3);

    // A hidden first line item: the first visible one after it is kept in view.
    ListCtrlHideItem(p.get(), 4);
    ListCtrlHideItem(p.get(), 5);
    ListCtrlSetFirstLineItem(p.get(), 4);
    // Pages: 0-2, 3-7 (3, 6, 7 visible), 8-9.
    EXPECT_EQ(ListCtrlFitFirstLineItem(p.get()), 8);
    // Hidden items 4 and 5 belong to the page that starts at 3, so that page ends at 7.
    EXPECT_EQ(p->iFirstLineItem, 3);

    ListCtrlSetFirstLineItem(p.get(), 9);
    EXPECT_EQ(ListCtrlFitFirstLineItem(p.get()), 8);  // the last page has no successor
    // Item 9 is moved back to the start of its page, which is 8.
    EXPECT_EQ(p->iFirstLineItem, 8);
}

TEST_F(ListCtrlTest, MessagePages)
{
    struct Case {
        int rows;
        int lastPage;
    };
    for (const Case &c : {Case{40, 2}, Case{17, 1}, Case{16, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.rows);
        // At 10 characters per row, each run of 10 'm's is one text row. The cases show 16 rows
        // per message page: 16 rows end on page 0, 17 reach page 1, and 40 reach page 2.
        ListHolder p = MakeList(0, 0, 239, 239, 5, 1);
        ListCtrlSetColNum(p.get(), 10);
        ListCtrlAddItem(p.get(), std::string(static_cast<size_t>(c.rows) * 10, 'm').c_str());
        EXPECT_EQ(p->iLastMessagePage, c.lastPage);
        EXPECT_EQ(p->iMessagePage, 0);
        EXPECT_EQ(ListCtrlIsMassgeBoxEnablePageUpDown(p.get(), 0), 0);
        EXPECT_EQ(ListCtrlIsMassgeBoxEnablePageUpDown(p.get(), 1), c.lastPage > 0 ? 1 : 0);
        // Paging forward five times stops at the last page, and paging back stops at 0.
        for (int k = 0; k < 5; ++k)
            ListCtrlMassgeBoxPageUpDown(p.get(), 1);
        EXPECT_EQ(p->iMessagePage, c.lastPage);  // never past the last page
        EXPECT_EQ(ListCtrlIsMassgeBoxEnablePageUpDown(p.get(), 1), 0);
        ListCtrlMassgeBoxPageUpDown(p.get(), 0);
        EXPECT_EQ(p->iMessagePage, c.lastPage > 0 ? c.lastPage - 1 : 0);
        for (int k = 0; k < 5; ++k)
            ListCtrlMassgeBoxPageUpDown(p.get(), 0);
        EXPECT_EQ(p->iMessagePage, 0);  // never below 0
        // Each add starts on page 0 again.
        ListCtrlSetPageNumber(p.get(), 1);
        // An add resets the message page and recomputes the last page, which is 0 for the single
        // row "x".
        ListCtrlAddItem(p.get(), "x");
        EXPECT_EQ(p->iMessagePage, 0);
        EXPECT_EQ(p->iLastMessagePage, 0);
    }
}

}  // namespace
