// Data-stream graphic: the sample rings, the axis rounding and the graphs
// drawn into a list control's area, checked on the pixels of a memory DC and
// against a reference image.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "list_ctrl_support.h"
#include "platform/gui.h"
#include "resources/Language.h"
#include "tests/support/screen_compare.h"
#include "widgets/DataStream.h"
#include "widgets/ListCtrl.h"
#include "widgets/ListCtrlFormat.h"
#include "widgets/SharedFonts.h"

using namespace listctrl_test;

namespace {

typedef std::unique_ptr<DataStream, decltype(&DataStreamDestroy)> StreamHolder;

StreamHolder MakeStream(int n)
{
    return StreamHolder(DataStreamCreate(n), &DataStreamDestroy);
}

// The values of item i from the oldest sample to the newest.
std::vector<float> RingInOrder(const DataStream *p, int i)
{
    std::vector<float> v;
    for (int m = 0; m < p->iSampleNum; ++m)
        v.push_back(p->Values[i * DATASTREAM_RING_SIZE + (p->iOldest + m) % DATASTREAM_RING_SIZE]);
    return v;
}

// ---------------------------------------------------------------- record and rings

TEST(DataStreamRecord, CreateAndSetItem)
{
    EXPECT_EQ(DataStreamCreate(-1), nullptr);
    StreamHolder empty = MakeStream(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->iItemNum, 0);
    EXPECT_EQ(DataStreamSetItem(empty.get(), 0, "A", "%0.2f", ""), -1);

    StreamHolder p = MakeStream(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->iItemNum, 3);
    EXPECT_EQ(p->iSampleNum, 0);
    EXPECT_EQ(p->iNewest, -1);
    EXPECT_EQ(p->iOldest, 0);
    EXPECT_EQ(p->Values.size(), 3u * DATASTREAM_RING_SIZE);

    struct Case {
        const char *name;
        DataStream *stream;
        int index;
        const char *itemName;
        int result;
    };
    const Case cases[] = {
        {"missing record", nullptr, 0, "A", -1},
        {"missing name", p.get(), 0, nullptr, -1},
        {"negative index", p.get(), -1, "A", -1},
        {"index past the items", p.get(), 3, "A", -1},
        {"last item", p.get(), 2, "RPM", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataStreamSetItem(c.stream, c.index, c.itemName, "%0.1f", "rpm"), c.result);
    }
    EXPECT_EQ(p->Items[2].strName, "RPM");
    EXPECT_EQ(p->Items[2].strFormat, "%0.1f");
    EXPECT_EQ(p->Items[2].strUnit, "rpm");
    EXPECT_EQ(p->Items[2].iGraphEnabled, 1);

    // Without a format the graph is disabled again; a missing unit is empty.
    EXPECT_EQ(DataStreamSetItem(p.get(), 2, "STATE", nullptr, nullptr), 0);
    EXPECT_EQ(p->Items[2].strName, "STATE");
    EXPECT_EQ(p->Items[2].strFormat, "");
    EXPECT_EQ(p->Items[2].strUnit, "");
    EXPECT_EQ(p->Items[2].iGraphEnabled, 0);

    // The texts are copies.
    std::string name = "TEMP";
    DataStreamSetItem(p.get(), 1, name.c_str(), "%0.0f", "C");
    name[0] = 'X';
    EXPECT_EQ(p->Items[1].strName, "TEMP");

    DataStreamDestroy(nullptr);
}

TEST(DataStreamRecord, TheThirtyFirstSampleDropsTheOldest)
{
    StreamHolder p = MakeStream(2);
    ASSERT_NE(p, nullptr);
    // Before the first slot is opened a value goes nowhere.
    DataStreamSetValue(p.get(), 0, 99.0f);
    EXPECT_EQ(p->iNewest, -1);
    EXPECT_EQ(p->iSampleNum, 0);

    for (int round = 1; round <= 31; ++round) {
        DataStreamCurrentPositonMoveBack(p.get());
        DataStreamSetValue(p.get(), 0, static_cast<float>(round));
        DataStreamSetValue(p.get(), 1, static_cast<float>(-round));
        DataStreamSetValue(p.get(), 2, 1000.0f);   // no such item: ignored
        DataStreamSetValue(p.get(), -1, 1000.0f);  // ignored
        if (round == 1) {
            EXPECT_EQ(p->iSampleNum, 1);
            EXPECT_EQ(p->iNewest, 0);
            EXPECT_EQ(p->iOldest, 0);
        }
        if (round == 30) {
            EXPECT_EQ(p->iSampleNum, 30);
            EXPECT_EQ(p->iNewest, 29);
            EXPECT_EQ(p->iOldest, 0);
        }
    }
    EXPECT_EQ(p->iSampleNum, 30);
    EXPECT_EQ(p->iNewest, 0);
    EXPECT_EQ(p->iOldest, 1);
    EXPECT_EQ(p->Values[p->iOldest], 2.0f);  // the second sample taken
    EXPECT_EQ(p->Values[p->iNewest], 31.0f);

    std::vector<float> expected0, expected1;
    for (int v = 2; v <= 31; ++v) {
        expected0.push_back(static_cast<float>(v));
        expected1.push_back(static_cast<float>(-v));
    }
    EXPECT_EQ(RingInOrder(p.get(), 0), expected0);
    EXPECT_EQ(RingInOrder(p.get(), 1), expected1);

    // Another round keeps advancing both ends.
    DataStreamCurrentPositonMoveBack(p.get());
    EXPECT_EQ(p->iNewest, 1);
    EXPECT_EQ(p->iOldest, 2);
    EXPECT_EQ(p->iSampleNum, 30);
    DataStreamCurrentPositonMoveBack(nullptr);
    DataStreamSetValue(nullptr, 0, 1.0f);
}

TEST(DataStreamRecord, IsEnableGraphic)
{
    struct Case {
        const char *name;
        std::vector<int> graphs;  // per record item: graph enabled
        int listItems;
        int firstLine;
        int result;
    };
    const Case cases[] = {
        {"an enabled item on the page", {0, 1, 0, 0}, 4, 0, 1},
        {"first line not yet set counts as item 0", {0, 1, 0, 0}, 4, -1, 1},
        {"the enabled item is before the first line", {0, 1, 0, 0}, 4, 2, 0},
        {"no item enabled", {0, 0, 0, 0}, 4, 0, 0},
        {"an item without a record is met first", {0, 0}, 4, 0, 0},
        {"the enabled item comes before the missing records", {0, 1}, 4, 0, 1},
        {"an empty list", {1}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamHolder p = MakeStream(static_cast<int>(c.graphs.size()));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.graphs.size(); ++i)
            DataStreamSetItem(p.get(), static_cast<int>(i), "X", c.graphs[i] ? "%0.2f" : nullptr, "");
        ListHolder list = MakeList(0, 0, 239, 220, LCS_TITLED, 2);
        for (int i = 0; i < c.listItems; ++i)
            ListCtrlAddItem(list.get(), "X");
        ListCtrlSetFirstLineItem(list.get(), c.firstLine);
        EXPECT_EQ(DataStreamIsEnableGraphic(p.get(), list.get()), c.result);
    }
    ListHolder list = MakeList(0, 0, 239, 220, LCS_TITLED, 2);
    StreamHolder p = MakeStream(1);
    EXPECT_EQ(DataStreamIsEnableGraphic(nullptr, list.get()), 0);
    EXPECT_EQ(DataStreamIsEnableGraphic(p.get(), nullptr), 0);
}

// ---------------------------------------------------------------- rounding and axis

TEST(DataStreamAxis, NearIntRounding)
{
    struct Case {
        double x;
        int big;
        int small;
    };
    const Case cases[] = {
        {2.5, 3, 2},
        {3.0, 3, 3},
        {3.0000001, 3, 3},  // a fraction below 0.000001 does not count
        {3.00001, 4, 3},
        {0.0, 0, 0},
        {0.3, 1, 0},
        {-0.3, 0, -1},
        {-2.5, -2, -3},
        {-3.0, -3, -3},
        {-3.0000001, -3, -3},
        {-3.00001, -3, -4},
        {1e20, INT_MAX, INT_MAX},
        {-1e20, INT_MIN, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FloatToNearBigInt(c.x), c.big);
        EXPECT_EQ(FloatToNearSmallInt(c.x), c.small);
    }
}

TEST(DataStreamAxis, RangesScaleToWholeUnits)
{
    struct Case {
        const char *name;
        float min, max;
        const char *format;
        double top, bottom;
        int divisions;
    };
    const Case cases[] = {
        {"0 to 250: scale 0.01", 0.0f, 250.0f, "%0.0f", 300, 0, 3},
        {"0.2 to 0.45: scale 10", 0.2f, 0.45f, "%0.2f", 0.5, 0.2, 3},
        {"1 to 5: scale 1", 1.0f, 5.0f, "%0.0f", 5, 1, 4},
        {"10 to 20: a range of 10 is not scaled", 10.0f, 20.0f, "%0.0f", 20, 10, 10},
        {"negative: -250 to 0", -250.0f, 0.0f, "%0.0f", 0, -300, 3},
        {"across zero", -3.5f, 2.25f, "%0.2f", 3, -4, 6},
        {"constant 5, two decimals", 5.0f, 5.0f, "%0.2f", 5.01, 4.99, 2},
        {"constant 5, no decimals", 5.0f, 5.0f, "%0.0f", 6, 4, 2},
        {"constant 0", 0.0f, 0.0f, "%0.1f", 0.1, -0.1, 2},
        {"nearly flat within one unit", 1.0f, 1.0000005f, "%0.0f", 2, 0, 2},
        {"nearly flat, ends a unit of the last decimal apart", 1.0f, 1.0000005f, "%0.6f", 1.000001, 1.0, 1},
        {"a format that is not %0.Nf counts as two decimals", 5.0f, 5.0f, "%s%n", 5.01, 4.99, 2},
        {"a longer format counts as two decimals", 5.0f, 5.0f, "%0.12f", 5.01, 4.99, 2},
        {"no format", 5.0f, 5.0f, nullptr, 5.01, 4.99, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DataStreamAxisRange a = DataStreamAxis(c.min, c.max, c.format);
        EXPECT_NEAR(a.dTop, c.top, 1e-9);
        EXPECT_NEAR(a.dBottom, c.bottom, 1e-9);
        EXPECT_EQ(a.iDivisions, c.divisions);
    }
}

TEST(DataStreamAxis, ExtremeSamplesStillGiveAnAxis)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        float min, max;
        const char *format;
    };
    const Case cases[] = {
        {"largest floats", -FLT_MAX, FLT_MAX, "%0.2f"},
        {"infinities", -inf, inf, "%0.2f"},
        {"NaN", nan, nan, "%0.2f"},
        {"constant largest float, nine decimals", FLT_MAX, FLT_MAX, "%0.9f"},
        {"constant tiny value", 1e-30f, 1e-30f, "%0.9f"},
        {"reversed ends", 5.0f, 1.0f, "%0.0f"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DataStreamAxisRange a = DataStreamAxis(c.min, c.max, c.format);
        EXPECT_TRUE(std::isfinite(a.dTop));
        EXPECT_TRUE(std::isfinite(a.dBottom));
        EXPECT_GT(a.dTop, a.dBottom);
        EXPECT_GE(a.iDivisions, 1);
        EXPECT_LE(a.iDivisions, 20);
    }
}

// ---------------------------------------------------------------- drawing

// A white 240 x 300 memory DC with black text and pen, like a freshly erased
// window.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(LANG_EN);
        pFontCoordinateText = nullptr;
        hdc = CreateCompatibleDCEx(HDC_SCREEN, 240, 300);
        ASSERT_NE(hdc, HDC_INVALID);
        SetBrushColor(hdc, PIXEL_lightwhite);
        FillBox(hdc, 0, 0, 240, 300);
        SetTextColor(hdc, PIXEL_black);
        SetPenColor(hdc, PIXEL_black);
    }
    void TearDown() override
    {
        pFontCoordinateText = nullptr;
        DeleteCompatibleDC(hdc);
    }

    struct ItemDesc {
        const char *name;
        const char *format;  // null: not numeric
        const char *unit;
    };

    // The data stream body in graph mode as the screen sets it up: titled,
    // graphsPerPage rows per page, item interval 3, centred single-line names
    // at the top of each row, non-numeric items hidden.
    void MakePage(const std::vector<ItemDesc> &items, int graphsPerPage, bool hideText = true)
    {
        list = MakeList(0, 0, 239, 220, LCS_TITLED | LCS_SINGLESELECT, graphsPerPage);
        ASSERT_NE(list, nullptr);
        ListCtrlSetTitle(list.get(), "DATA STREAM");
        ListCtrlSetItemInterval(list.get(), 3);
        ListCtrlSetContainStyle(list.get(), 0x121);
        ListCtrlSetContainTopSpace(list.get(), 3);
        stream = MakeStream(static_cast<int>(items.size()));
        ASSERT_NE(stream, nullptr);
        for (size_t i = 0; i < items.size(); ++i) {
            const ItemDesc &it = items[i];
            ASSERT_EQ(DataStreamSetItem(stream.get(), static_cast<int>(i), it.name, it.format, it.unit), 0);
            char row[LISTCTRL_LOOKUP_SIZE];
            ListCtrlFormatDataStream(it.name, nullptr, it.unit, row, sizeof row, list->iColNum);
            ASSERT_EQ(ListCtrlAddItem(list.get(), row), 0);
            if (hideText && it.format == nullptr)
                ListCtrlHideItem(list.get(), static_cast<int>(i));
        }
    }

    // One sampling round: values[i] for item i.
    void Sample(const std::vector<float> &values)
    {
        DataStreamCurrentPositonMoveBack(stream.get());
        for (size_t i = 0; i < values.size(); ++i)
            DataStreamSetValue(stream.get(), static_cast<int>(i), values[i]);
    }

    void Draw()
    {
        ListCtrlDraw(hdc, list.get());
        ListCtrlDrawGraphic(hdc, list.get(), stream.get());
    }

    gal_pixel At(int x, int y) const { return GetPixel(hdc, x, y); }
    int Count(gal_pixel c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += GetPixel(hdc, x, y) == c;
        return n;
    }
    // Rows in [y0, y1] holding a pixel of colour c between x0 and x1.
    std::vector<int> RowsWith(gal_pixel c, int x0, int y0, int x1, int y1) const
    {
        std::vector<int> rows;
        for (int y = y0; y <= y1; ++y)
            if (Count(c, x0, y, x1, y) > 0)
                rows.push_back(y);
        return rows;
    }
    // Runs of pixels of colour c (black when 0), at least 20 long (longer
    // than any glyph stroke), down column x inside the list (rows 0 to 220):
    // the vertical edges of plot frames.  Each run as {first row, last row}.
    std::vector<std::pair<int, int>> VerticalRuns(int x, gal_pixel c = 0) const
    {
        if (c == 0)
            c = PIXEL_black;
        std::vector<std::pair<int, int>> runs;
        int start = -1;
        for (int y = 0; y <= 221; ++y) {
            const bool on = y < 221 && GetPixel(hdc, x, y) == c;
            if (on && start < 0)
                start = y;
            if (!on && start >= 0) {
                if (y - start >= 20)
                    runs.push_back({start, y - 1});
                start = -1;
            }
        }
        return runs;
    }

    HDC hdc = HDC_INVALID;
    ListHolder list{nullptr, &ListCtrlDestroy};
    StreamHolder stream{nullptr, &DataStreamDestroy};
};

// Geometry of the two-graph page above (list 0, 0, 239, 220; rows of
// (220 - 24) / 2 = 98 pixels; one name row of 12 pixels):
//   graph 0: slot 24 + 3 .. 122, plot rows 27 + 12 + 9 = 48 .. 122 - 6 = 116
//   graph 1: slot 122 + 3 .. 220, plot rows 146 .. 214
// The plot's right edge is 239 - 3 = 236; its left edge 6 * (longest label) + 6.
constexpr int kPlot0Top = 48, kPlot0Bottom = 116;
constexpr int kPlot1Top = 146, kPlot1Bottom = 214;
constexpr int kPlotRight = 236;

TEST(DataStreamDots, DashesOfThreeGapsOfFour)
{
    struct Case {
        const char *name;
        int x0, x1;
        std::string pattern;  // pixels 0 .. 29 of the row, '#' drawn
    };
    const Case cases[] = {
        {"left to right, the last dash cut at x1", 2, 17, "..###....###....##............"},
        {"right to left", 17, 2, "..##....###....###............"},
        {"one pixel", 5, 5, ".....#........................"},
        {"ends on a dash", 0, 9, "###....###...................."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HDC h = CreateCompatibleDCEx(HDC_SCREEN, 30, 3);
        ASSERT_NE(h, HDC_INVALID);
        SetPenColor(h, PIXEL_black);
        DrawHorizenDotLine(h, c.x0, 1, c.x1);
        std::string row;
        for (int x = 0; x < 30; ++x)
            row += GetPixel(h, x, 1) == PIXEL_black ? '#' : '.';
        EXPECT_EQ(row, c.pattern);
        for (int x = 0; x < 30; ++x) {
            EXPECT_NE(GetPixel(h, x, 0), PIXEL_black);
            EXPECT_NE(GetPixel(h, x, 2), PIXEL_black);
        }
        DeleteCompatibleDC(h);
    }
}

TEST_F(GraphTest, ConstantValueDrawsAFlatLineOnTheMiddleGridRow)
{
    MakePage({{"BATTERY", "%0.2f", "V"}}, 2);
    for (int round = 0; round < 30; ++round)
        Sample({5.0f});
    Draw();

    // Labels 5.01, 5.00, 4.99: 4 characters, plot left 6 * 4 + 6 = 30.
    const int left = 30;
    EXPECT_EQ(At(left, kPlot0Top), PIXEL_black);
    EXPECT_EQ(At(kPlotRight, kPlot0Bottom), PIXEL_black);
    EXPECT_EQ(At(left - 1, 80), PIXEL_lightwhite);
    const std::vector<std::pair<int, int>> edge = VerticalRuns(kPlotRight);
    ASSERT_FALSE(edge.empty());
    EXPECT_EQ(edge[0], std::make_pair(kPlot0Top, kPlot0Bottom));

    // Inside the frame everything black lies on one row: 48 + 69 / 2 = 82,
    // the middle grid line, which the curve fills solid across the width.
    const std::vector<int> rows = RowsWith(PIXEL_black, left + 1, kPlot0Top + 1, kPlotRight - 1, kPlot0Bottom - 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], 82);
    EXPECT_EQ(Count(PIXEL_black, left + 1, 82, kPlotRight - 1, 82), kPlotRight - 1 - left);

    // Three labels left of the plot, centred on the top, the grid and the bottom.
    for (int y : {kPlot0Top, 82, kPlot0Bottom}) {
        SCOPED_TRACE(y);
        EXPECT_GT(Count(PIXEL_black, 3, y - 6, left - 3, y + 5), 0);
    }
    EXPECT_EQ(Count(PIXEL_black, 3, kPlot0Top + 7, left - 1, 82 - 7), 0);
    // Nothing of a second graph: the page has one numeric item.
    EXPECT_EQ(edge.size(), 1u);
}

TEST_F(GraphTest, OneSampleDrawsFrameGridAndLabelsButNoCurve)
{
    MakePage({{"BATTERY", "%0.2f", "V"}}, 2);
    Sample({5.0f});
    Draw();
    const int left = 30;
    const std::vector<std::pair<int, int>> edge = VerticalRuns(kPlotRight);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0], std::make_pair(kPlot0Top, kPlot0Bottom));
    EXPECT_EQ(VerticalRuns(left)[0], std::make_pair(kPlot0Top, kPlot0Bottom));

    // The grid row is dotted from the left edge: 3 on, 4 off.
    std::string dots;
    for (int x = left; x < left + 14; ++x)
        dots += At(x, 82) == PIXEL_black ? '#' : '.';
    EXPECT_EQ(dots, "###....###....");
    // No other ink inside the plot.
    const std::vector<int> rows = RowsWith(PIXEL_black, left + 1, kPlot0Top + 1, kPlotRight - 1, kPlot0Bottom - 1);
    EXPECT_EQ(rows, std::vector<int>{82});
    for (int y : {kPlot0Top, 82, kPlot0Bottom})
        EXPECT_GT(Count(PIXEL_black, 3, y - 6, left - 3, y + 5), 0) << y;
}

TEST_F(GraphTest, ValuesOutsideTheAxisStayInsideThePlot)
{
    // Ends within 0.000001 of a whole unit are not rounded outwards, so
    // these samples lie a little beyond the axis: above its top (3.0000005
    // with top 3) or below its bottom (-2.0000005 with bottom -2).
    struct Case {
        const char *name;
        float low, high;
    };
    const Case cases[] = {
        {"above the top", 0.0f, 3.0000005f},
        {"below the bottom", -2.0000005f, 5.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetBrushColor(hdc, PIXEL_lightwhite);
        FillBox(hdc, 0, 0, 240, 300);
        MakePage({{"A", "%0.0f", ""}, {"B", "%0.0f", ""}}, 2);
        const DataStreamAxisRange axis = DataStreamAxis(c.low, c.high, "%0.0f");
        ASSERT_TRUE(c.high > axis.dTop || c.low < axis.dBottom);
        for (int round = 0; round < 30; ++round) {
            const float v = round % 2 ? c.high : c.low;
            Sample({v, v});
        }
        Draw();
        // Find the plot frames: the right edges of both graphs.
        const std::vector<std::pair<int, int>> edge = VerticalRuns(kPlotRight);
        ASSERT_EQ(edge.size(), 2u);
        EXPECT_EQ(edge[0], std::make_pair(kPlot0Top, kPlot0Bottom));
        EXPECT_EQ(edge[1], std::make_pair(kPlot1Top, kPlot1Bottom));
        for (const auto &e : edge) {
            // Between the name row and the frame, and between the frame and
            // the slot's bottom, nothing is drawn right of the labels.
            EXPECT_EQ(Count(PIXEL_black, 20, e.first - 5, 238, e.first - 1), 0);
            EXPECT_EQ(Count(PIXEL_black, 20, e.second + 1, 238, e.second + 5), 0);
            // The curve touches the top and the bottom edge of the plot.
            EXPECT_GT(Count(PIXEL_black, 20, e.first + 1, kPlotRight - 1, e.first + 1), 0);
            EXPECT_GT(Count(PIXEL_black, 20, e.second - 1, kPlotRight - 1, e.second - 1), 0);
        }
    }
}

TEST_F(GraphTest, ASampleOnTheAxisBottomLiesOnThePlotsBottomEdge)
{
    MakePage({{"LOAD", "%0.0f", "%"}}, 2);
    // 0 to 250: axis 300 .. 0, labels "300" .. "0", plot left 6 * 3 + 6 = 24.
    for (int round = 0; round < 30; ++round)
        Sample({round < 15 ? 0.0f : 250.0f});
    Draw();
    const int left = 24;
    EXPECT_EQ(VerticalRuns(left)[0], std::make_pair(kPlot0Top, kPlot0Bottom));
    // Grid at 48 + 69 / 3 = 71 and 48 + 138 / 3 = 94; 250 at 48 + 50 / 300 * 69 = 59.
    // The first half of the curve runs on the bottom edge: the row above it
    // is white there except for the vertical step at the middle.
    EXPECT_EQ(Count(PIXEL_black, left + 1, kPlot0Bottom - 1, left + 90, kPlot0Bottom - 1), 0);
    EXPECT_EQ(Count(PIXEL_black, left + 1, 59, left + 90, 59), 0);
    EXPECT_EQ(Count(PIXEL_black, left + 130, 59, kPlotRight - 1, 59), kPlotRight - 1 - (left + 130) + 1);
    // Labels of the four grid values, the skipped overlap rule keeps all
    // four (23 pixels apart).
    for (int y : {48, 71, 94, 116})
        EXPECT_GT(Count(PIXEL_black, 3, y - 6, left - 3, y + 5), 0) << y;
}

TEST_F(GraphTest, WrappedRingDrawsFromTheOldestSampleAcrossTheWidth)
{
    MakePage({{"RAMP", "%0.0f", ""}}, 2);
    for (int round = 1; round <= 31; ++round)
        Sample({static_cast<float>(round)});
    Draw();
    // Samples 2 .. 31: axis 40 .. 0 with 3 divisions, labels of 2
    // characters: plot left 18.  y(v) = 48 + (40 - v) / 40 * 69:
    // y(2) = 113, y(31) = 63.
    const int left = 18;
    EXPECT_EQ(VerticalRuns(left)[0], std::make_pair(kPlot0Top, kPlot0Bottom));
    const int grid1 = 48 + 69 / 3, grid2 = 48 + 138 / 3;
    // Curve pixels of a column, leaving out the grid rows.
    auto curveRows = [&](int x) {
        std::vector<int> rows;
        for (int y = kPlot0Top + 1; y < kPlot0Bottom; ++y)
            if (y != grid1 && y != grid2 && At(x, y) == PIXEL_black)
                rows.push_back(y);
        return rows;
    };
    // The oldest sample on the left, the newest at the right edge.
    const std::vector<int> first = curveRows(left + 1);
    ASSERT_FALSE(first.empty());
    EXPECT_GE(first.front(), 111);
    EXPECT_LE(first.back(), 113);
    const std::vector<int> last = curveRows(kPlotRight - 1);
    ASSERT_FALSE(last.empty());
    EXPECT_GE(last.front(), 63);
    EXPECT_LE(last.back(), 65);
    // Sample 14 (value 16) at x = 18 + 14 * 218 / 29 = 123, y = 89.
    const std::vector<int> middle = curveRows(123);
    ASSERT_FALSE(middle.empty());
    EXPECT_GE(middle.front(), 88);
    EXPECT_LE(middle.back(), 90);
}

TEST_F(GraphTest, NonNumericItemsGetNoGraph)
{
    // As the screen shows it: text items hidden, the numeric ones take the
    // two graph slots in order.
    MakePage({{"GEAR", nullptr, ""}, {"SPEED", "%0.0f", "km/h"}, {"MODE", nullptr, ""}, {"RPM", "%0.0f", "rpm"}},
             2);
    for (int round = 0; round < 5; ++round)
        Sample({0.0f, 10.0f * round, 0.0f, 700.0f + round});
    Draw();
    const std::vector<std::pair<int, int>> edge = VerticalRuns(kPlotRight);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[0], std::make_pair(kPlot0Top, kPlot0Bottom));
    EXPECT_EQ(edge[1], std::make_pair(kPlot1Top, kPlot1Bottom));

    // A page of text items only: rows but no plot.
    SetBrushColor(hdc, PIXEL_lightwhite);
    FillBox(hdc, 0, 0, 240, 300);
    MakePage({{"GEAR", nullptr, ""}, {"MODE", nullptr, ""}}, 2, false);
    Sample({1.0f, 2.0f});
    Draw();
    EXPECT_TRUE(VerticalRuns(kPlotRight).empty());
    EXPECT_EQ(Count(PIXEL_black, 1, kPlot0Top - 3, 238, 121), 0);
}

TEST_F(GraphTest, MissingRecordsAndWholeHeightPage)
{
    // Nothing for a missing list or record.
    MakePage({{"A", "%0.0f", ""}}, 2);
    Sample({1.0f});
    ListCtrlDrawGraphic(hdc, nullptr, stream.get());
    ListCtrlDrawGraphic(hdc, list.get(), nullptr);
    EXPECT_EQ(Count(PIXEL_black, 0, 0, 239, 299), 0);

    // List items beyond the record's items are skipped; rows per page of
    // -1 give one graph over the whole height: slot 27 .. 220, plot 48 .. 214.
    list = MakeList(0, 0, 239, 220, LCS_TITLED, -1);
    ListCtrlSetItemInterval(list.get(), 3);
    for (const char *name : {"A", "B", "C"})
        ListCtrlAddItem(list.get(), name);
    stream = MakeStream(1);
    DataStreamSetItem(stream.get(), 0, "A", "%0.0f", "");
    Sample({1.0f});
    Sample({2.0f});
    ListCtrlDrawGraphic(hdc, list.get(), stream.get());
    const std::vector<std::pair<int, int>> edge = VerticalRuns(kPlotRight);
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0], std::make_pair(kPlot0Top, 214));
}

TEST_F(GraphTest, SelectedItemIsDrawnWhiteAndTheContextIsRestored)
{
    MakePage({{"SPEED", "%0.0f", "km/h"}, {"RPM", "%0.0f", "rpm"}}, 2);
    for (int round = 0; round < 30; ++round)
        Sample({static_cast<float>(round), 800.0f + 5 * round});
    ListCtrlSelectItem(list.get(), 1);
    PLOGFONT before = GetCurFont(hdc);
    ListCtrlDraw(hdc, list.get());
    SetBkMode(hdc, BM_OPAQUE);
    ListCtrlDrawGraphic(hdc, list.get(), stream.get());
    EXPECT_EQ(GetPenColor(hdc), PIXEL_black);
    EXPECT_EQ(GetTextColor(hdc), PIXEL_black);
    EXPECT_EQ(GetCurFont(hdc), before);
    EXPECT_EQ(GetBkMode(hdc), BM_OPAQUE);

    // Graph 0 black on white, graph 1 white on the selected row's black.
    EXPECT_EQ(VerticalRuns(kPlotRight, PIXEL_black)[0], std::make_pair(kPlot0Top, kPlot0Bottom));
    const std::vector<std::pair<int, int>> white = VerticalRuns(kPlotRight, PIXEL_lightwhite);
    ASSERT_FALSE(white.empty());
    EXPECT_EQ(white.back(), std::make_pair(kPlot1Top, kPlot1Bottom));
    // Its labels and curve are white too.
    EXPECT_GT(Count(PIXEL_lightwhite, 3, kPlot1Top - 6, 20, kPlot1Bottom + 5), 0);
    EXPECT_GT(Count(PIXEL_lightwhite, 60, kPlot1Top + 1, 200, kPlot1Bottom - 1), 20);
}

TEST_F(GraphTest, CoordinateFontDrawsTheLabels)
{
    // Labels "5.01" right-aligned at x = 27: 24 pixels wide in the system
    // font, 32 in an 8-pixel font (reaching further left).
    auto leftmostLabelInk = [&]() {
        for (int x = 0; x < 28; ++x)
            if (Count(PIXEL_black, x, kPlot0Top - 6, x, kPlot0Top + 5) > 0)
                return x;
        return -1;
    };
    MakePage({{"BATTERY", "%0.2f", "V"}}, 2);
    Sample({5.0f});
    ListCtrlDrawGraphic(hdc, list.get(), stream.get());
    const int systemLeft = leftmostLabelInk();
    EXPECT_GE(systemLeft, 3);

    FillBox(hdc, 0, 0, 240, 300);
    PLOGFONT font = CreateLogFontByName("rbf-fixed-rrncnn-8-16-ISO8859-1");
    ASSERT_NE(font, nullptr);
    pFontCoordinateText = font;
    PLOGFONT before = GetCurFont(hdc);
    ListCtrlDrawGraphic(hdc, list.get(), stream.get());
    EXPECT_LT(leftmostLabelInk(), systemLeft);
    EXPECT_EQ(GetCurFont(hdc), before);
    pFontCoordinateText = nullptr;
    DestroyLogFont(font);
}

TEST_F(GraphTest, TwoGraphPageMatchesTheReference)
{
    MakePage({{"ENGINE SPEED", "%0.0f", "rpm"},
              {"AMBIENT TEXT", nullptr, ""},
              {"COOLANT TEMPERATURE", "%0.1f", "C"}},
             2);
    for (int round = 0; round < 34; ++round) {
        const float rpm = 800.0f + 600.0f * static_cast<float>(std::sin(round * 0.35));
        const float temp = 82.0f + 0.25f * static_cast<float>(round % 13);
        Sample({rpm, 0.0f, temp});
    }
    Draw();
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 221, "datastream_two_graphs"));
}

}  // namespace
