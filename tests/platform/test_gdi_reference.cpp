// A small scene compared with its reference image, PNG writing, and the
// comparison helper itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/gui.h"
#include "platform/internal.h"
#include "tests/support/screen_compare.h"
#include "tests/support/temp_dir.h"

namespace {

struct MemDC {
    HDC hdc;
    MemDC(int w, int h) : hdc(CreateCompatibleDCEx(HDC_SCREEN, w, h)) {}
    ~MemDC() { DeleteCompatibleDC(hdc); }
    operator HDC() const { return hdc; }
};

using testsupport::TempDir;

// Frames, a grid cell inverted the way a selection is shown, lines of every
// slope, a bitmap at its own size and doubled, and a copy between contexts.
void DrawScene(HDC hdc)
{
    SetBrushColor(hdc, SysPixelIndex[8]);
    FillBox(hdc, 0, 0, 64, 48);
    SetPenColor(hdc, PIXEL_black);
    Rectangle(hdc, 0, 0, 63, 47);
    SetBrushColor(hdc, PIXEL_lightwhite);
    FillBox(hdc, 2, 2, 28, 20);
    SetPenColor(hdc, SysPixelIndex[4]);
    for (int i = 0; i <= 4; ++i) {
        MoveTo(hdc, 4, 4);
        LineTo(hdc, 27, 4 + i * 4);
        MoveTo(hdc, 4, 4);
        LineTo(hdc, 4 + i * 5, 20);
    }

    uint16_t px[4 * 3];
    for (int i = 0; i < 12; ++i)
        px[i] = static_cast<uint16_t>(SysPixelIndex[1 + i]);
    BITMAP bmp{4, 3, 8, px};
    FillBoxWithBitmap(hdc, 34, 3, 0, 0, &bmp);
    FillBoxWithBitmap(hdc, 40, 3, 8, 6, &bmp);
    FillBoxWithBitmap(hdc, 50, 3, 12, 9, &bmp);

    // Selected cell: every pixel inverted.
    for (int y = 24; y < 44; ++y)
        for (int x = 34; x < 60; ++x)
            SetPixel(hdc, x, y, GetPixel(hdc, x, y) ^ 0xFFFF);

    MemDC off(20, 12);
    SetPenColor(off, SysPixelIndex[9]);
    Rectangle(off, 0, 0, 19, 11);
    SetPenColor(off, SysPixelIndex[2]);
    MoveTo(off, 0, 11);
    LineTo(off, 19, 0);
    BitBlt(off, 0, 0, 0, 0, hdc, 6, 28, 0);
    SetPenColor(hdc, SysPixelIndex[7]);
    MoveTo(hdc, 2, 45);
    LineTo(hdc, 61, 45);
}

TEST(GdiReference, SceneMatchesTheReferenceImage)
{
    MemDC dc(64, 48);
    ASSERT_NE(dc.hdc, HDC_INVALID);
    DrawScene(dc);
    EXPECT_TRUE(DCMatchesReference(dc, 0, 0, 64, 48, "gdi_scene"));
}

TEST(GdiReference, PngRoundTrip)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    Surface s;
    s.resize(17, 5);
    for (size_t i = 0; i < s.px.size(); ++i)
        s.px[i] = static_cast<uint16_t>(i * 3853u);  // a spread of values
    s.px[0] = 0xFFFF;
    s.px[1] = 0;
    const std::string path = dir.path.string() + "/out.png";
    ASSERT_EQ(png_write_rgb565(path.c_str(), s), 0);
    Surface back;
    ASSERT_TRUE(ReadPngRgb565(path, &back));
    EXPECT_EQ(back.w, 17);
    EXPECT_EQ(back.h, 5);
    EXPECT_EQ(back.px, s.px);

    EXPECT_EQ(png_write_rgb565((dir.path.string() + "/no/such/dir/x.png").c_str(), s), -1);
    Surface empty;
    EXPECT_EQ(png_write_rgb565((dir.path.string() + "/out.png").c_str(), empty), -1);
    EXPECT_FALSE(ReadPngRgb565(dir.path.string() + "/missing.png", &back));
}

TEST(GdiReference, ComparisonReportsAndSavesDifferences)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    unsetenv("UPDATE_REFERENCE_IMAGES");
    Surface img;
    img.resize(8, 4, 0xFFFF);
    img.px[5] = 0;

    // No reference yet: a failure that says so; the actual image is kept.
    ::testing::AssertionResult r = ImageMatchesReferenceIn(img, "scene", dir.path, dir.path);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("no reference"), std::string::npos) << r.message();

    // Writing the reference on request, then a match.
    setenv("UPDATE_REFERENCE_IMAGES", "1", 1);
    EXPECT_TRUE(ImageMatchesReferenceIn(img, "scene", dir.path, dir.path));
    unsetenv("UPDATE_REFERENCE_IMAGES");
    EXPECT_TRUE(ImageMatchesReferenceIn(img, "scene", dir.path, dir.path));

    // Three pixels changed: the count is reported, actual and diff images written.
    Surface changed = img;
    changed.px[0] = 0x1234;
    changed.px[5] = 0xFFFF;
    changed.px[31] = 0;
    unlink((dir.path.string() + "/scene.actual.png").c_str());
    r = ImageMatchesReferenceIn(changed, "scene", dir.path, dir.path);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(": 3 pixel(s) differ"), std::string::npos) << r.message();
    Surface actual, diff;
    ASSERT_TRUE(ReadPngRgb565(dir.path.string() + "/scene.actual.png", &actual));
    EXPECT_EQ(actual.px, changed.px);
    ASSERT_TRUE(ReadPngRgb565(dir.path.string() + "/scene.diff.png", &diff));
    EXPECT_EQ(diff.px[0], 0xF800u);
    EXPECT_EQ(diff.px[5], 0xF800u);
    EXPECT_EQ(diff.px[31], 0xF800u);
    EXPECT_EQ(diff.px[1], 0xFFFFu);  // unchanged white stays white

    // A different size is a mismatch too.
    Surface small;
    small.resize(4, 4, 0xFFFF);
    r = ImageMatchesReferenceIn(small, "scene", dir.path, dir.path);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("size"), std::string::npos) << r.message();
}

}  // namespace
