// Drawing primitives on memory device contexts (no window or screen needed).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/support/pixel_art.h"

namespace {

using Art = std::vector<std::string>;

// A white memory DC that is deleted at the end of the test.
struct MemDC {
    // Public so a test can swap in another handle; the destructor frees whatever it holds last,
    // and deleting HDC_INVALID is harmless because bad handles are ignored.
    HDC hdc;
    // Always made against HDC_SCREEN; a zero or negative size leaves hdc as HDC_INVALID.
    MemDC(int w, int h) : hdc(CreateCompatibleDCEx(HDC_SCREEN, w, h)) {}
    ~MemDC() { DeleteCompatibleDC(hdc); }
    // Lets a MemDC be passed straight to any drawing call that takes an HDC.
    operator HDC() const { return hdc; }
};

TEST(GdiContext, NewMemoryDCIsWhiteAndHasItsSize)
{
    MemDC dc(5, 3);
    ASSERT_NE(dc.hdc, HDC_INVALID);
    int w = 0, h = 0;
    ASSERT_TRUE(GetDCSize(dc, &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // PixelArt shows white as '.', black as '#' and any other colour as '?'.
    EXPECT_EQ(PixelArt(dc, 5, 3), (Art{".....", ".....", "....."}));

    // A zero size gives HDC_INVALID, which is then replaced by a context copied from dc, so the
    // copy takes dc's 5 by 3 size.
    MemDC same(0, 0);
    same.hdc = CreateCompatibleDC(dc);
    ASSERT_NE(same.hdc, HDC_INVALID);
    ASSERT_TRUE(GetDCSize(same, &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
}

TEST(GdiContext, RefusesBadSizesAndHandles)
{
    EXPECT_EQ(CreateCompatibleDCEx(HDC_SCREEN, 0, 10), HDC_INVALID);
    EXPECT_EQ(CreateCompatibleDCEx(HDC_SCREEN, 10, -1), HDC_INVALID);
    // Width times height would overflow an int, and that must be refused too.
    EXPECT_EQ(CreateCompatibleDCEx(HDC_SCREEN, INT_MAX, INT_MAX), HDC_INVALID);
    EXPECT_EQ(CreateCompatibleDCEx(HDC_INVALID, 10, 10), HDC_INVALID);
    EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(0x12345678)), HDC_INVALID);
}

TEST(GdiContext, DeletedOrMadeUpHandlesAreIgnored)
{
    HDC hdc = CreateCompatibleDCEx(HDC_SCREEN, 4, 4);
    ASSERT_NE(hdc, HDC_INVALID);
    DeleteCompatibleDC(hdc);
    // The sentinel shows that a failed GetDCSize writes nothing, and the null height pointer shows
    // that either output may be left out.
    int w = -7;
    EXPECT_FALSE(GetDCSize(hdc, &w, nullptr));
    EXPECT_EQ(w, -7);
    int local = 0;
    // Three kinds of bad handle: one already freed, a small made-up number, and the address of a
    // stack variable. Every call must be a no-op for each.
    for (HDC bad : {hdc, static_cast<HDC>(0x10), reinterpret_cast<HDC>(&local)}) {
        EXPECT_EQ(SetPenColor(bad, 5), 0u);
        EXPECT_EQ(GetPenColor(bad), 0u);
        EXPECT_EQ(GetPixel(bad, 0, 0), 0u);
        FillBox(bad, 0, 0, 4, 4);
        SetPixel(bad, 1, 1, 0);
        LineTo(bad, 3, 3);
        Rectangle(bad, 0, 0, 3, 3);
        BitBlt(bad, 0, 0, 0, 0, bad, 0, 0, 0);
        // Deleting the freed handle a second time must be ignored too.
        DeleteCompatibleDC(bad);
    }
    // Nothing may have been written through the stack address posing as a context.
    EXPECT_EQ(local, 0);
}

TEST(GdiContext, SettersReturnTheOldValue)
{
    MemDC dc(2, 2);
    // Defaults: black pen and text, white brush and background, opaque background mode.
    EXPECT_EQ(SetPenColor(dc, 0x1234), 0u);  // default pen black
    EXPECT_EQ(SetPenColor(dc, 0x4321), 0x1234u);
    EXPECT_EQ(GetPenColor(dc), 0x4321u);
    EXPECT_EQ(SetBrushColor(dc, 0x00F0), 0xFFFFu);  // default brush white
    EXPECT_EQ(GetBrushColor(dc), 0x00F0u);
    EXPECT_EQ(SetTextColor(dc, 7), 0u);
    EXPECT_EQ(GetTextColor(dc), 7u);
    EXPECT_EQ(SetBkColor(dc, 9), 0xFFFFu);
    EXPECT_EQ(GetBkColor(dc), 9u);
    EXPECT_EQ(SetBkMode(dc, BM_TRANSPARENT), BM_OPAQUE);
    // An unknown mode still returns the current one and leaves it in place.
    EXPECT_EQ(SetBkMode(dc, 77), BM_TRANSPARENT);  // unknown mode: unchanged
    EXPECT_EQ(GetBkMode(dc), BM_TRANSPARENT);
    // A made-up address: SelectFont and GetCurFont are expected to hand the pointer back without
    // the test making a real font.
    PLOGFONT f = reinterpret_cast<PLOGFONT>(0x1000);
    EXPECT_EQ(SelectFont(dc, f), nullptr);
    EXPECT_EQ(GetCurFont(dc), f);
    EXPECT_EQ(SelectFont(dc, nullptr), f);
}

TEST(GdiColour, PaletteAndConversions)
{
    // Entry 16 lies past the sixteen colours and reads 0.
    EXPECT_EQ(SysPixelIndex[0], 0u);
    EXPECT_EQ(SysPixelIndex[15], 0xFFFFu);
    EXPECT_EQ(SysPixelIndex[16], 0u);
    EXPECT_EQ(SysPixelIndex[7], RGB2Pixel(HDC_SCREEN, 128, 128, 128));
    EXPECT_EQ(SysPixelIndex[7], 0x8410u);
    EXPECT_EQ(SysPixelIndex[8], 0xC618u);
    EXPECT_EQ(SysPixelIndex[12], 0xF800u);
    EXPECT_EQ(SysPixelIndex[10], 0x07E0u);
    EXPECT_EQ(SysPixelIndex[9], 0x001Fu);
    EXPECT_EQ(SysPixelIndex[1], 0x0010u);

    uint8_t r, g, b;
    Pixel2RGB(HDC_SCREEN, 0xFFFF, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
    Pixel2RGB(HDC_SCREEN, 0x8410, &r, &g, &b);
    // 0x8410 splits into 5-6-5 fields 16, 32 and 16. Each field is widened by repeating its top
    // bits, so 16 gives 128 + 4 = 132 and 32 gives 128 + 2 = 130.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{132, 130, 132}));
    // Every 16-bit value must survive the trip to RGB and back, so RGB2Pixel has to invert
    // Pixel2RGB exactly.
    for (gal_pixel p = 0; p <= 0xFFFF; ++p) {
        Pixel2RGB(HDC_SCREEN, p, &r, &g, &b);
        ASSERT_EQ(RGB2Pixel(HDC_SCREEN, r, g, b), p);
    }
}

// ------------------------------------------------------------------ FillBox
struct FillCase {
    // Label passed to SCOPED_TRACE so a failure names its case.
    const char *what;
    // Origin and size for FillBox; Rectangle reads the same four numbers as two corners.
    int x, y, w, h;
    // Expected rows of the 6 by 4 context, top first.
    Art expect;
};

TEST(GdiFillBox, ClippedToTheContext)
{
    // Example: -2, -1, 4, 2 covers x -2..1 and y -1..0, which clips to x 0..1 on row 0. In the
    // last case -2000000000 + 2000000003 = 3, so columns 0..2 of row 3 fill. In the huge case x +
    // w overflows an int and must give nothing.
    const FillCase cases[] = {
        {"inside", 1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
        {"over the left and top edges", -2, -1, 4, 2, {"##....", "......", "......", "......"}},
        {"over the right and bottom edges", 4, 2, 10, 10, {"......", "......", "....##", "....##"}},
        {"covering everything", -100, -100, 1000, 1000, {"######", "######", "######", "######"}},
        {"zero width", 1, 1, 0, 2, {"......", "......", "......", "......"}},
        {"negative height", 1, 1, 2, -2, {"......", "......", "......", "......"}},
        {"wholly outside", 6, 0, 3, 3, {"......", "......", "......", "......"}},
        {"huge coordinates", INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX,
         {"......", "......", "......", "......"}},
        {"far left, reaching in", -2000000000, 3, 2000000003, 1, {"......", "......", "......", "###..."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh white context for each case, so no case sees another's pixels.
        MemDC dc(6, 4);
        SetBrushColor(dc, 0);
        FillBox(dc, c.x, c.y, c.w, c.h);
        EXPECT_EQ(PixelArt(dc, 6, 4), c.expect);
    }
}

// ------------------------------------------------------------------ Rectangle
TEST(GdiRectangle, OutlineWithInclusiveCorners)
{
    // Corners are inclusive: 1, 0 to 4, 3 draws columns 1..4 and rows 0..3. In the partly outside
    // case the left side at x = -1 and the bottom at y = 10 are clipped away.
    const FillCase cases[] = {
        // x, y, w, h are x0, y0, x1, y1 here.
        {"plain", 1, 0, 4, 3, {".####.", ".#..#.", ".#..#.", ".####."}},
        {"corners swapped", 4, 3, 1, 0, {".####.", ".#..#.", ".#..#.", ".####."}},
        {"single pixel", 2, 2, 2, 2, {"......", "......", "..#...", "......"}},
        {"one row", 0, 1, 5, 1, {"......", "######", "......", "......"}},
        {"partly outside", -1, 1, 2, 10, {"......", "###...", "..#...", "..#..."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemDC dc(6, 4);
        SetPenColor(dc, 0);
        // Any filled interior would show as '?', so the art proves only the outline is drawn.
        SetBrushColor(dc, 0x1234);  // must not be used
        Rectangle(dc, c.x, c.y, c.w, c.h);
        EXPECT_EQ(PixelArt(dc, 6, 4), c.expect);
    }
}

// ------------------------------------------------------------------ lines
struct LineCase {
    const char *what;
    int x0, y0, x1, y1;
    Art expect;
};

TEST(GdiLine, BothEndPointsDrawn)
{
    // Flat slope: 0, 0 to 5, 2 covers six columns, two per row. In the INT_MIN to INT_MAX case the
    // end-point difference overflows an int, yet the visible row must still be whole.
    const LineCase cases[] = {
        {"horizontal", 1, 1, 4, 1, {"......", ".####.", "......", "......", "......"}},
        {"horizontal backwards", 4, 1, 1, 1, {"......", ".####.", "......", "......", "......"}},
        {"vertical", 2, 0, 2, 4, {"..#...", "..#...", "..#...", "..#...", "..#..."}},
        {"vertical upwards", 2, 4, 2, 0, {"..#...", "..#...", "..#...", "..#...", "..#..."}},
        {"diagonal", 0, 0, 4, 4, {"#.....", ".#....", "..#...", "...#..", "....#."}},
        {"anti-diagonal", 5, 0, 1, 4, {".....#", "....#.", "...#..", "..#...", ".#...."}},
        {"flat slope", 0, 0, 5, 2, {"##....", "..##..", "....##", "......", "......"}},
        {"steep", 0, 0, 2, 4, {"#.....", "#.....", ".#....", ".#....", "..#..."}},
        {"steep upwards", 2, 4, 0, 0, {"#.....", "#.....", ".#....", ".#....", "..#..."}},
        {"one point", 3, 3, 3, 3, {"......", "......", "......", "...#..", "......"}},
        {"clipped at the edges", -2, 2, 10, 2, {"......", "......", "######", "......", "......"}},
        {"far-away end points", INT_MIN, 3, INT_MAX, 3, {"......", "......", "......", "######", "......"}},
        {"far-away diagonal", -1000000000, -1000000000, 1000000000, 1000000000,
         {"#.....", ".#....", "..#...", "...#..", "....#."}},
        {"wholly outside", -5, -5, -1, 10, {"......", "......", "......", "......", "......"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemDC dc(6, 5);
        SetPenColor(dc, 0);
        MoveTo(dc, c.x0, c.y0);
        // Both the point set by MoveTo and the end point given to LineTo are drawn.
        LineTo(dc, c.x1, c.y1);
        EXPECT_EQ(PixelArt(dc, 6, 5), c.expect);
    }
}

// Each LineTo starts where the last one ended, so three calls draw a connected outline and the
// corners are shared.
TEST(GdiLine, LineToMovesTheCurrentPosition)
{
    MemDC dc(5, 4);
    SetPenColor(dc, 0);
    MoveTo(dc, 0, 0);
    LineTo(dc, 4, 0);
    LineTo(dc, 4, 3);
    LineTo(dc, 0, 3);
    EXPECT_EQ(PixelArt(dc, 5, 4), (Art{"#####", "....#", "....#", "#####"}));
}

// ------------------------------------------------------------------ pixels
TEST(GdiPixel, SetAndGetRoundTrip)
{
    MemDC dc(4, 3);
    SetPixel(dc, 0, 0, 0x1234);
    SetPixel(dc, 3, 2, 0xABCD);
    // Writes outside the 4 by 3 context are dropped.
    SetPixel(dc, 4, 0, 0);   // outside: ignored
    SetPixel(dc, -1, 1, 0);  // outside: ignored
    EXPECT_EQ(GetPixel(dc, 0, 0), 0x1234u);
    EXPECT_EQ(GetPixel(dc, 3, 2), 0xABCDu);
    EXPECT_EQ(GetPixel(dc, 1, 1), 0xFFFFu);
    EXPECT_EQ(PixelArt(dc, 4, 3), (Art{"?...", "....", "...?"}));
    // Reads outside the context give 0, the same value as black.
    EXPECT_EQ(GetPixel(dc, 4, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 0, 3), 0u);
    EXPECT_EQ(GetPixel(dc, INT_MIN, INT_MAX), 0u);
}

TEST(GdiPixel, XorInversionTwiceRestoresTheCell)
{
    MemDC dc(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(dc, x, y, static_cast<gal_pixel>(x * 0x0841 + y * 0x1003));
    std::vector<gal_pixel> before;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            before.push_back(GetPixel(dc, x, y));
    // Bounds are inclusive on both ends; XOR with 0xFFFF flips every bit of a 16-bit pixel.
    auto invert = [&](int l, int t, int r, int b) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                SetPixel(dc, x, y, GetPixel(dc, x, y) ^ 0xFFFF);
    };
    invert(2, 1, 5, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 4;
            const gal_pixel orig = before[y * 8 + x];
            ASSERT_EQ(GetPixel(dc, x, y), inside ? (orig ^ 0xFFFF) : orig) << x << "," << y;
        }
    invert(2, 1, 5, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), before[y * 8 + x]) << x << "," << y;
}

// ------------------------------------------------------------------ BitBlt
// Source pattern: a distinct value per pixel.
gal_pixel Pattern(int x, int y) { return static_cast<gal_pixel>(0x100 + y * 16 + x); }

void FillPattern(HDC hdc, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(hdc, x, y, Pattern(x, y));
}

// A zero sw or sh means the rest of the source from sx or sy.
struct BltCase {
    const char *what;
    int sx, sy, sw, sh, dx, dy;
};

TEST(GdiBitBlt, MemoryToMemoryWithClipping)
{
    // Destination pixel (x, y) must hold the source pixel (x - dx + sx,
    // y - dy + sy) when that lies in the copied part of the source, else stay white.
    const BltCase cases[] = {
        {"whole source at the origin", 0, 0, 0, 0, 0, 0},
        {"part of it, moved", 1, 1, 3, 2, 2, 3},
        {"negative destination", 0, 0, 6, 5, -2, -3},
        {"negative source", -2, -1, 4, 4, 1, 1},
        {"rest of the source from an offset", 2, 1, 0, 0, 0, 0},
        {"past the destination's far edges", 0, 0, 6, 5, 5, 4},
        {"wholly outside", 0, 0, 6, 5, 100, 0},
        {"far-away coordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemDC src(6, 5), dst(7, 6);
        FillPattern(src, 6, 5);
        BitBlt(src, c.sx, c.sy, c.sw, c.sh, dst, c.dx, c.dy, 0);
        // A width or height of 0 or less becomes the rest of the 6 by 5 source; for example sx = 2
        // gives sw = 4.
        const int64_t sw = c.sw > 0 ? c.sw : 6 - c.sx, sh = c.sh > 0 ? c.sh : 5 - c.sy;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) {
                // 64-bit arithmetic, because the far-away case would overflow int.
                const int64_t qx = int64_t(x) - c.dx + c.sx, qy = int64_t(y) - c.dy + c.sy;
                // Negative source: sx = -2, sw = 4 names columns -2..1. Only 0..1 exist, and qx =
                // x - 3, so they land at x 3..4 rather than moving to dx.
                const bool copied = qx >= c.sx && qx < c.sx + sw && qy >= c.sy && qy < c.sy + sh &&
                                    qx >= 0 && qx < 6 && qy >= 0 && qy < 5;
                ASSERT_EQ(GetPixel(dst, x, y), copied ? Pattern(int(qx), int(qy)) : 0xFFFFu)
                    << "at " << x << "," << y;
            }
    }
}

// Source and destination overlap, so every pixel must be read before it is overwritten. A plain
// left-to-right copy shifting right by one would smear column 0 across the row.
TEST(GdiBitBlt, OverlappingCopyWithinOneContext)
{
    const BltCase cases[] = {
        {"right by one", 0, 0, 5, 5, 1, 0},
        {"left by one", 1, 0, 5, 5, 0, 0},
        {"down by two", 0, 0, 6, 3, 0, 2},
        {"up and left", 2, 2, 4, 3, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemDC dc(6, 5);
        FillPattern(dc, 6, 5);
        BitBlt(dc, c.sx, c.sy, c.sw, c.sh, dc, c.dx, c.dy, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int qx = x - c.dx + c.sx, qy = y - c.dy + c.sy;
                // Here the copied area is the destination rectangle dx..dx+sw; the source is
                // always inside the context.
                const bool copied = x >= c.dx && x < c.dx + c.sw && y >= c.dy && y < c.dy + c.sh &&
                                    qx >= 0 && qx < 6 && qy >= 0 && qy < 5;
                // Pixels outside the copy keep their own pattern value.
                ASSERT_EQ(GetPixel(dc, x, y), copied ? Pattern(qx, qy) : Pattern(x, y))
                    << "at " << x << "," << y;
            }
    }
}

}  // namespace
