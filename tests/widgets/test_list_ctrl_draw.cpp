// List control drawing: geometry, colours and text placement, checked on the
// pixels of a memory device context and against reference images.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "list_ctrl_support.h"
#include "platform/gui.h"
#include "resources/Language.h"
#include "tests/support/screen_compare.h"
#include "widgets/ListCtrl.h"

using namespace listctrl_test;

namespace {

// A white 240 x 300 memory DC with black text, like a freshly erased window.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(LANG_EN);
        hdc = CreateCompatibleDCEx(HDC_SCREEN, 240, 300);
        ASSERT_NE(hdc, HDC_INVALID);
        SetBrushColor(hdc, PIXEL_lightwhite);
        FillBox(hdc, 0, 0, 240, 300);
        SetTextColor(hdc, PIXEL_black);
        SetPenColor(hdc, PIXEL_black);
    }
    void TearDown() override { DeleteCompatibleDC(hdc); }

    gal_pixel At(int x, int y) const { return GetPixel(hdc, x, y); }
    // Pixels of a colour inside [x0, x1] x [y0, y1].
    int Count(gal_pixel c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += GetPixel(hdc, x, y) == c;
        return n;
    }
    // Rows inside [y0, y1] holding any pixel that is not the colour bg,
    // between x0 and x1.
    std::vector<int> InkRows(gal_pixel bg, int x0, int y0, int x1, int y1) const
    {
        std::vector<int> rows;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (GetPixel(hdc, x, y) != bg) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    HDC hdc = HDC_INVALID;
};

int s_iPreDrawCalls = 0;
void PreDrawDisableThird(ListCtrl *p)
{
    ++s_iPreDrawCalls;
    ListCtrlEnableAllItem(p);
    ListCtrlDisableItem(p, 2);
}

TEST_F(DrawTest, TitledListGeometryAndColours)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, 4);
    ListCtrlSetTitle(p.get(), "MENU");
    ListCtrlAddItem(p.get(), "ENGINE");
    ListCtrlAddItem(p.get(), "ABS");
    ListCtrlAddItem(p.get(), "AIRBAG");
    ListCtrlSelectItem(p.get(), 1);
    ListCtrlStreamBound(p.get(), 2);
    const gal_pixel brushBefore = GetBrushColor(hdc);
    SetTextColor(hdc, PIXEL_black);
    ListCtrlDraw(hdc, p.get());
    EXPECT_EQ(p->iFirstLineItem, 0);  // set by the first drawing

    // Frame round the control and the title bar's bottom line.
    for (int y : {5, 60, 150, 219}) {
        EXPECT_EQ(At(0, y), PIXEL_black) << y;
        EXPECT_EQ(At(239, y), PIXEL_black) << y;
    }
    EXPECT_EQ(At(120, 0), PIXEL_black);
    EXPECT_EQ(At(120, 220), PIXEL_black);
    EXPECT_EQ(At(236, 24), PIXEL_black);
    // Row lines at 24 + trunc(k * 49.25): 73, 122, 171; nothing in between.
    for (int y : {73, 122, 171})
        EXPECT_EQ(At(236, y), PIXEL_black) << y;
    EXPECT_EQ(At(236, 50), PIXEL_lightwhite);
    EXPECT_EQ(At(236, 72), PIXEL_lightwhite);

    // The title is drawn in the title bar.
    EXPECT_GT(Count(PIXEL_black, 1, 1, 238, 23), 0);

    // Row 0: black text on white, vertically centred: 49 - (12 - 1) = 38,
    // 38 / 2 + 1 = 20 below the row's top.
    const std::vector<int> ink0 = InkRows(PIXEL_lightwhite, 1, 25, 238, 72);
    ASSERT_FALSE(ink0.empty());
    EXPECT_GE(ink0.front(), 24 + 20);
    EXPECT_LT(ink0.back(), 24 + 20 + 12);
    // It starts at the left margin.
    EXPECT_EQ(Count(PIXEL_black, 1, 25, 2, 72), 0);
    EXPECT_GT(Count(PIXEL_black, 3, 25, 9, 72), 0);

    // Row 1 selected: black with white text.
    EXPECT_EQ(At(236, 100), PIXEL_black);
    EXPECT_EQ(At(2, 74), PIXEL_black);
    EXPECT_GT(Count(PIXEL_lightwhite, 3, 74, 60, 121), 0);

    // Row 2 out of bounds: dark grey text, no black text.
    EXPECT_GT(Count(PIXEL_darkgray, 3, 123, 60, 170), 0);
    EXPECT_EQ(Count(PIXEL_black, 3, 123, 60, 170), 0);

    // The empty slot is framed, not filled, and has no text.
    EXPECT_EQ(Count(PIXEL_black, 1, 172, 238, 219), 0);

    // Colours of the device context are restored.
    EXPECT_EQ(GetTextColor(hdc), PIXEL_black);
    EXPECT_EQ(GetBrushColor(hdc), brushBefore);

    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 221, "listctrl_titled"));
}

TEST_F(DrawTest, BarGeometryAndColours)
{
    s_iPreDrawCalls = 0;
    ListHolder p = MakeList(0, 261, 239, 299, 0, 4, nullptr, PreDrawDisableThird);
    for (const char *label : {"HOME", "BACK", "PRINT", "HELP"})
        ListCtrlAddItem(p.get(), label);
    ListCtrlSelectItem(p.get(), 0);
    ListCtrlDraw(hdc, p.get());
    EXPECT_EQ(s_iPreDrawCalls, 1);

    // Columns of width 240 / 4 framed at 0, 60, 120, 180 and 239.
    for (int x : {0, 60, 120, 180, 239})
        EXPECT_EQ(At(x, 265), PIXEL_black) << x;
    for (int x : {30, 90, 150, 210}) {
        EXPECT_EQ(At(x, 261), PIXEL_black) << x;
        EXPECT_EQ(At(x, 299), PIXEL_black) << x;
    }
    EXPECT_EQ(At(59, 265), PIXEL_black);  // inside the selected column
    EXPECT_EQ(At(61, 265), PIXEL_lightwhite);
    // Nothing drawn above the bar.
    EXPECT_EQ(Count(PIXEL_black, 0, 255, 239, 260), 0);

    // Selected column: black with white text; others black text on white;
    // the column disabled by the pre-draw procedure in dark grey.
    EXPECT_GT(Count(PIXEL_lightwhite, 1, 262, 59, 298), 0);
    EXPECT_GT(Count(PIXEL_black, 61, 262, 119, 298), 0);
    EXPECT_GT(Count(PIXEL_darkgray, 121, 262, 179, 298), 0);
    EXPECT_EQ(Count(PIXEL_black, 121, 262, 179, 298), 0);

    // Labels are centred vertically in the column (the rectangle reaches 5
    // pixels below the bar, so the centre is a little lower).
    const std::vector<int> ink = InkRows(PIXEL_lightwhite, 61, 262, 119, 298);
    ASSERT_FALSE(ink.empty());
    const int middle = (ink.front() + ink.back()) / 2;
    EXPECT_GE(middle, 280 - 1);
    EXPECT_LE(middle, 283 + 1);

    EXPECT_TRUE(DCMatchesReference(hdc, 0, 255, 240, 45, "listctrl_bar"));
}

TEST_F(DrawTest, BarWithFewerItemsKeepsItsColumns)
{
    ListHolder p = MakeList(0, 223, 239, 261, 0, 4);
    for (const char *label : {"A", "B", "C"})
        ListCtrlAddItem(p.get(), label);
    ListCtrlDraw(hdc, p.get());
    for (int x : {0, 60, 120, 180, 239})
        EXPECT_EQ(At(x, 240), PIXEL_black) << x;
    // The fourth column is empty.
    EXPECT_EQ(Count(PIXEL_black, 181, 224, 238, 260), 0);
}

TEST_F(DrawTest, VariableRowsAndItemInterval)
{
    ListHolder p = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    ListCtrlSetItemInterval(p.get(), 3);
    ListCtrlAddItem(p.get(), Rows(p.get(), 2, 'x').c_str());  // 30 pixels
    ListCtrlAddItem(p.get(), "y");                            // 24 pixels
    ListCtrlDraw(hdc, p.get());
    // With an interval there is no frame round the whole control.
    EXPECT_EQ(At(0, 10), PIXEL_black);  // the title bar has its own frame
    // Rows: 24..54 and 54..78 (+ spare shares); each frame starts 3 pixels
    // below the previous row's bottom.
    const int spare = p->iSparePixels;
    const int slots = ShowItemNumber(p.get(), -1);
    EXPECT_EQ(slots, 2 + (197 - 54) / 24);
    EXPECT_EQ(spare, (197 - 54) % 24);
    const int h0 = ShowRowHeight(p.get(), 0);
    EXPECT_EQ(At(120, 24 + 3), PIXEL_black);        // top line of row 0
    EXPECT_EQ(At(120, 24 + 1), PIXEL_lightwhite);   // the gap
    EXPECT_EQ(At(120, 24 + h0), PIXEL_black);       // its bottom line
    EXPECT_EQ(At(120, 24 + h0 + 3), PIXEL_black);   // top line of row 1
    EXPECT_EQ(At(120, 24 + h0 + 2), PIXEL_lightwhite);
    // Two text rows in the first item.
    const std::vector<int> ink = InkRows(PIXEL_lightwhite, 3, 24 + 4, 236, 24 + h0 - 1);
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.back() - ink.front(), 12);
}

TEST_F(DrawTest, MessagePagesShowTheirRows)
{
    struct Case {
        const char *name;
        int rows;
        int page;
        int shownRows;
    };
    const Case cases[] = {
        {"first page of 40 rows: as many as fit", 40, 0, 17},
        {"middle page of 40 rows", 40, 1, 17},
        {"last page of 40 rows: rows 34 to 39", 40, 2, 6},
        {"last page of exactly 17 rows: nothing", 17, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetBrushColor(hdc, PIXEL_lightwhite);
        FillBox(hdc, 0, 0, 240, 300);
        ListHolder p = MakeList(0, 0, 239, 239, 5, 1);
        ListCtrlSetItemInterval(p.get(), 3);
        ListCtrlSetContainStyle(p.get(), 0x125);
        ListCtrlSetColNum(p.get(), 10);
        // Row r of the text is ten copies of a letter; rows 34 on are
        // 'W', earlier ones '-', so a wrong row shows a different shape.
        std::string text;
        for (int r = 0; r < c.rows; ++r)
            text += std::string(10, r >= 34 ? 'W' : '-');
        ListCtrlAddItem(p.get(), text.c_str());
        ListCtrlSetPageNumber(p.get(), c.page);
        ListCtrlDraw(hdc, p.get());
        // Text rows are 12 pixels apart from y = 27 + 1 (the row's top
        // after the interval, offset 0 since the text is taller).
        int bands = 0;
        for (int r = 0; r < 18; ++r) {
            const int y0 = 28 + 12 * r;
            if (y0 + 11 > 238)
                break;
            if (Count(PIXEL_black, 1, y0, 238, y0 + 11) > 0)
                bands = r + 1;
            else
                break;
        }
        EXPECT_EQ(bands, c.shownRows);
        // Nothing at all below the shown rows.
        EXPECT_EQ(Count(PIXEL_black, 1, 28 + 12 * c.shownRows, 238, 238), 0);
        if (c.page == 2) {
            // The rows shown are the text's rows 34 to 39 ('W' is wider ink
            // than '-': it reaches the top half of its cell).
            EXPECT_GT(Count(PIXEL_black, 1, 28, 238, 28 + 4), 0);
        }
    }
}

TEST_F(DrawTest, TextCursorAfterTheFirstItem)
{
    ListHolder p = MakeList(10, 40, 200, 70, 5, 1);
    ListCtrlAddItem(p.get(), "abc");
    SetPenColor(hdc, PIXEL_black);
    ListCtrlDrawCursor(hdc, p.get());
    const int x = 10 + 3 + 6 * 3 + 2;
    for (int dx = -2; dx <= 3; ++dx) {
        EXPECT_EQ(At(x + dx, 46), PIXEL_black) << dx;
        EXPECT_EQ(At(x + dx, 58), PIXEL_black) << dx;
    }
    for (int y = 46; y <= 58; ++y)
        EXPECT_EQ(At(x, y), PIXEL_black) << y;
    EXPECT_EQ(At(x - 3, 46), PIXEL_lightwhite);
    EXPECT_EQ(At(x + 1, 50), PIXEL_lightwhite);
}

}  // namespace
