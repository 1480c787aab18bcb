// Loading BMP files of every supported kind, refusing bad ones, and drawing
// bitmaps at their own size and scaled.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// Owns a memory DC of w by h pixels made from the screen DC and deletes it on scope exit. It
// converts to HDC so it can be passed straight to the drawing calls. The border checks below
// expect a fresh one to read 0xFFFF at every pixel.
struct MemDC {
    HDC hdc;
    MemDC(int w, int h) : hdc(CreateCompatibleDCEx(HDC_SCREEN, w, h)) {}
    ~MemDC() { DeleteCompatibleDC(hdc); }
    operator HDC() const { return hdc; }
};

// The BITMAP starts zeroed, so the destructor's UnloadBitmap runs even when loading failed or an
// ASSERT left the test early.
struct Loaded {
    BITMAP bmp{};
    ~Loaded() { UnloadBitmap(&bmp); }
};

// Splits 0xRRGGBB into bytes and lets the screen DC convert them. For example, 0xFF0000 becomes
// 0xF800, as FromFileAndUnload expects.
gal_pixel Rgb(uint32_t rgb) { return RGB2Pixel(HDC_SCREEN, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Widens 5 bits to 6 the usual way (high bits repeated).
unsigned Widen5to6(unsigned v) { return (v << 1) | (v >> 4); }

// Builds n colours as 0xRRGGBB from the index, with each channel masked to one byte. For example,
// i = 2 gives red 32, green 237 and blue 74, which is 0x20ED4A.
std::vector<uint32_t> Palette(int n)
{
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t((i * 16) & 0xFF) << 16 | uint32_t((255 - i * 9) & 0xFF) << 8 | uint32_t((i * 37) & 0xFF));
    return p;
}

// Describes one BMP layout. The test requires the loaded bitmap, and the drawn copy, to hold
// expect(value(x, y)) at each pixel.
struct DepthCase {
    const char *what;
    BmpSpec shape;
    std::function<uint32_t(int, int)> value;     // stored value
    std::function<gal_pixel(uint32_t)> expect;   // RGB565 of a stored value
};

std::vector<DepthCase> DepthCases()
{
    std::vector<DepthCase> cases;
    // used = 0 means a full palette of 1 << bpp entries; otherwise exactly used entries are
    // written and colorsUsed is set. hdr selects a 40-byte or a 12-byte info header. The palette
    // is copied into pal so the expectation does not depend on s once it is returned.
    auto indexed = [](const char *what, int bpp, int w, int h, bool topDown, uint32_t used, uint32_t hdr) {
        BmpSpec s;
        s.bpp = bpp;
        s.width = w;
        s.height = h;
        s.topDown = topDown;
        s.headerSize = hdr;
        // For example, 4 bits with used 0 gives n = 16, and 8 bits with used 20 gives n = 20.
        const int n = used ? int(used) : 1 << bpp;
        s.colorsUsed = used;
        s.palette = Palette(n);
        std::vector<uint32_t> pal = s.palette;
        // The modulo keeps every index inside the palette. For example, (2, 1) with n = 16 gives
        // (10 + 3) % 16 = 13.
        return DepthCase{what, s, [n](int x, int y) { return uint32_t((x * 5 + y * 3) % n); },
                         [pal](uint32_t v) { return Rgb(pal[v]); }};
    };
    // Each layout is produced twice, first bottom-up and then top-down.
    for (bool td : {false, true}) {
        // Widths leave part of the last byte or word unused. Eleven 1-bit pixels take two bytes in
        // a row padded to four, and seven 4-bit pixels take three and a half bytes.
        cases.push_back(indexed(td ? "1 bit, top-down" : "1 bit", 1, 11, 3, td, 0, 40));
        cases.push_back(indexed(td ? "4 bits, top-down" : "4 bits", 4, 7, 3, td, 0, 40));
        cases.push_back(indexed(td ? "8 bits, top-down" : "8 bits", 8, 5, 4, td, 0, 40));
        cases.push_back(indexed(td ? "8 bits, 20 colours, top-down" : "8 bits, 20 colours", 8, 6, 3, td, 20, 40));

        BmpSpec s16;
        s16.bpp = 16;
        s16.width = 3;
        s16.height = 4;
        s16.topDown = td;
        // A plain 16-bit layout packs red in bits 10-14, green in 5-9 and blue in 0-4. The largest
        // fields here are 25, 22 and 29, so each fits in 5 bits.
        cases.push_back({td ? "16 bits 555, top-down" : "16 bits 555", s16,
                         [](int x, int y) { return uint32_t((x * 11 + 3) << 10 | (y * 7 + 1) << 5 | (x + y * 9)); },
                         [](uint32_t v) {
                             // Red moves to bits 11-15, green is widened to 6 bits (31 becomes 63)
                             // and blue stays.
                             return gal_pixel(((v >> 10) & 31) << 11 | Widen5to6((v >> 5) & 31) << 5 | (v & 31));
                         }});
        // Compression 3 with 565 masks means the stored value already is the 16-bit pixel, so the
        // expectation is the value itself.
        BmpSpec s565 = s16;
        s565.compression = 3;
        s565.masks[0] = 0xF800;
        s565.masks[1] = 0x07E0;
        s565.masks[2] = 0x001F;
        cases.push_back({td ? "16 bits 565 masks, top-down" : "16 bits 565 masks", s565,
                         [](int x, int y) { return uint32_t(0x1234 + x * 0x0F37 + y * 0x3311) & 0xFFFF; },
                         [](uint32_t v) { return gal_pixel(v); }});

        BmpSpec s24;
        s24.bpp = 24;
        s24.width = 5;  // rows of 15 bytes padded to 16
        s24.height = 3;
        s24.topDown = td;
        // Channels stay within a byte for 5 x 3: red up to 200, green up to 187, blue down to 255
        // - 80 = 175.
        auto rgbValue = [](int x, int y) { return uint32_t(x * 50) << 16 | uint32_t(y * 90 + 7) << 8 | uint32_t(255 - x * y * 10); };
        cases.push_back({td ? "24 bits, top-down" : "24 bits", s24, rgbValue, [](uint32_t v) { return Rgb(v); }});

        BmpSpec s32 = s24;
        s32.bpp = 32;
        // The top byte is set to 0xA5, and the expectation drops it, so that byte must not reach
        // the result.
        cases.push_back({td ? "32 bits, top-down" : "32 bits", s32,
                         [rgbValue](int x, int y) { return 0xA5000000u | rgbValue(x, y); },
                         [](uint32_t v) { return Rgb(v & 0xFFFFFF); }});
        // With these masks the bytes are stored as red in the low byte, then green, then blue.
        BmpSpec s32m = s32;
        s32m.compression = 3;
        s32m.masks[0] = 0x000000FF;  // red in the low byte
        s32m.masks[1] = 0x0000FF00;
        s32m.masks[2] = 0x00FF0000;
        cases.push_back({td ? "32 bits RGBx masks, top-down" : "32 bits RGBx masks", s32m, rgbValue,
                         [](uint32_t v) {
                             // Swaps the low and third bytes back into 0xRRGGBB before converting.
                             return Rgb((v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF));
                         }});

        // Same 565 data as above, but with a 108-byte header, so the masks are read from inside
        // the header.
        BmpSpec v4 = s565;
        v4.headerSize = 108;
        cases.push_back({td ? "header of 108 bytes, masks inside, top-down" : "header of 108 bytes, masks inside",
                         v4, [](int x, int y) { return uint32_t(0xF81F ^ (x * 0x0421 + y * 0x1800)) & 0xFFFF; },
                         [](uint32_t v) { return gal_pixel(v); }});
        BmpSpec v5 = s24;
        v5.headerSize = 124;
        cases.push_back({td ? "header of 124 bytes, top-down" : "header of 124 bytes", v5, rgbValue,
                         [](uint32_t v) { return Rgb(v); }});
    }
    // Core headers of 12 bytes are tried only bottom-up and only with palettes.
    cases.push_back(indexed("core header, 4 bits", 4, 5, 3, false, 0, 12));
    cases.push_back(indexed("core header, 8 bits", 8, 3, 2, false, 0, 12));
    return cases;
}

TEST(BitmapLoad, EveryDepthAndRowOrder)
{
    for (const auto &c : DepthCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = MakeBmp(c.shape, c.value);
        Loaded l;
        ASSERT_EQ(LoadBitmapFromMem(HDC_SCREEN, &l.bmp, file.data(), file.size()), ERR_BMP_OK);
        ASSERT_EQ(l.bmp.bmWidth, c.shape.width);
        ASSERT_EQ(l.bmp.bmHeight, c.shape.height);
        // Pixels are stored as 16-bit values, so a row needs at least two bytes each; the pitch
        // may be larger.
        ASSERT_GE(l.bmp.bmPitch, c.shape.width * 2);
        ASSERT_NE(l.bmp.bmBits, nullptr);

        MemDC dc(c.shape.width + 4, c.shape.height + 3);
        // Width and height 0 draw the bitmap at its own size. The DC leaves a margin of two
        // columns and one row on the left and top.
        ASSERT_TRUE(FillBoxWithBitmap(dc, 2, 1, 0, 0, &l.bmp));
        for (int y = 0; y < c.shape.height; ++y)
            for (int x = 0; x < c.shape.width; ++x) {
                const gal_pixel want = c.expect(c.value(x, y));
                // Rows are found through bmPitch in bytes, because a row may be longer than the
                // width times two.
                const auto *row = reinterpret_cast<const uint16_t *>(
                    reinterpret_cast<const uint8_t *>(l.bmp.bmBits) + y * l.bmp.bmPitch);
                ASSERT_EQ(row[x], want) << "bits at " << x << "," << y;
                ASSERT_EQ(GetPixel(dc, 2 + x, 1 + y), want) << "drawn at " << x << "," << y;
            }
        // Nothing drawn around it.
        for (int x = 0; x < c.shape.width + 4; ++x) {
            // Row 0 above the bitmap and row height + 1 below it must stay white.
            EXPECT_EQ(GetPixel(dc, x, 0), 0xFFFFu);
            EXPECT_EQ(GetPixel(dc, x, c.shape.height + 1), 0xFFFFu);
        }
        for (int y = 0; y < c.shape.height + 3; ++y) {
            // Column 1 left of the bitmap and column width + 2 right of it must stay white.
            EXPECT_EQ(GetPixel(dc, 1, y), 0xFFFFu);
            EXPECT_EQ(GetPixel(dc, c.shape.width + 2, y), 0xFFFFu);
        }
    }
}

TEST(BitmapLoad, FromFileAndUnload)
{
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    // BmpSpec's default is 24 bits, as the truncation test's 12-byte rows also assume. Red sits on
    // the diagonal and blue elsewhere, so bits[0] is red and bits[1] is blue.
    const auto file = MakeBmp(s, [](int x, int y) { return x == y ? 0xFF0000u : 0x0000FFu; });
    testsupport::TempDir tmp("bitmap_test");
    ASSERT_TRUE(tmp.Ok());
    const std::string dirName = tmp.path.string();
    const char *dir = dirName.c_str();
    const std::string path = tmp.File("ICON.BMP");
    ASSERT_TRUE(WriteFileBytes(path, file));

    BITMAP bmp;
    ASSERT_EQ(LoadBitmap(HDC_SCREEN, &bmp, path.c_str()), ERR_BMP_OK);
    EXPECT_EQ(bmp.bmWidth, 2);
    EXPECT_EQ(bmp.bmBits[0], 0xF800u);
    EXPECT_EQ(bmp.bmBits[1], 0x001Fu);
    // Unloading frees the bits and zeroes the fields; a second call on the zeroed bitmap must do
    // nothing harmful.
    UnloadBitmap(&bmp);
    EXPECT_EQ(bmp.bmBits, nullptr);
    EXPECT_EQ(bmp.bmWidth, 0);
    UnloadBitmap(&bmp);  // a second unload is harmless

    // The 0x5A fill shows that a failed load clears the fields itself rather than leaving them as
    // they were.
    std::memset(&bmp, 0x5A, sizeof bmp);
    EXPECT_EQ(LoadBitmap(HDC_SCREEN, &bmp, (std::string(dir) + "/MISSING.BMP").c_str()), ERR_BMP_FILEIO);
    EXPECT_EQ(bmp.bmBits, nullptr);
    EXPECT_EQ(bmp.bmWidth, 0);
    std::memset(&bmp, 0x5A, sizeof bmp);
    EXPECT_EQ(LoadBitmap(HDC_SCREEN, &bmp, dir), ERR_BMP_FILEIO);  // a directory
    EXPECT_EQ(bmp.bmBits, nullptr);
    EXPECT_EQ(LoadBitmap(HDC_SCREEN, &bmp, nullptr), ERR_BMP_FILEIO);

}

// ------------------------------------------------------------------ bad files
BmpSpec Base8()
{
    // A 4 x 2, 8-bit image with four palette entries. The bad-file edits below poke at fixed
    // offsets in this file.
    BmpSpec s;
    s.bpp = 8;
    s.width = 4;
    s.height = 2;
    s.palette = Palette(4);
    s.colorsUsed = 4;
    return s;
}

// Each pixel's index equals its column, so every index is inside the four-entry palette.
std::vector<uint8_t> Base8File() { return MakeBmp(Base8(), [](int x, int) { return uint32_t(x); }); }

struct BadCase {
    const char *what;
    std::function<std::vector<uint8_t>()> make;
    int error;
};

TEST(BitmapLoad, BadFilesAreRefusedAndLeaveTheBitmapZeroed)
{
    using Bytes = std::vector<uint8_t>;
    // Wraps a mutation into a generator that applies it to a fresh copy of the intact file, so
    // cases never affect each other.
    auto edit = [](std::function<void(Bytes &)> f) {
        return [f]() {
            Bytes b = Base8File();
            f(b);
            return b;
        };
    };
    // Offsets follow the BMP layout of a 14-byte file header then the info header: 10 is the pixel
    // offset, 14 the header size, 18 and 22 the width and height, 28 the bit count, 30 the
    // compression and 46 the colour count. A count of 257 is beyond the 256 limit for 8 bits,
    // while 256 is allowed but overruns the four entries actually present.
    const BadCase cases[] = {
        {"empty file", [] { return Bytes{}; }, ERR_BMP_TRUNCATED},
        {"short header", edit([](Bytes &b) { b.resize(10); }), ERR_BMP_TRUNCATED},
        {"ends inside the info header", edit([](Bytes &b) { b.resize(30); }), ERR_BMP_TRUNCATED},
        {"bad magic", edit([](Bytes &b) { b[0] = 'X'; }), ERR_BMP_FORMAT},
        {"not a BMP at all", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a'}; }, ERR_BMP_FORMAT},
        {"header size 0", edit([](Bytes &b) { Put32(b, 14, 0); }), ERR_BMP_FORMAT},
        {"header size 64", edit([](Bytes &b) { Put32(b, 14, 64); }), ERR_BMP_FORMAT},
        {"header size huge", edit([](Bytes &b) { Put32(b, 14, 0xFFFFFFF0u); }), ERR_BMP_FORMAT},
        {"pixel offset past the end", edit([](Bytes &b) { Put32(b, 10, 100000); }), ERR_BMP_TRUNCATED},
        {"pixel offset at 0xFFFFFFFF", edit([](Bytes &b) { Put32(b, 10, 0xFFFFFFFFu); }), ERR_BMP_TRUNCATED},
        {"pixel offset inside the header", edit([](Bytes &b) { Put32(b, 10, 20); }), ERR_BMP_FORMAT},
        {"palette count too large", edit([](Bytes &b) { Put32(b, 46, 257); }), ERR_BMP_FORMAT},
        {"palette count past the end", edit([](Bytes &b) { Put32(b, 46, 256); }), ERR_BMP_TRUNCATED},
        {"width 0", edit([](Bytes &b) { Put32(b, 18, 0); }), ERR_BMP_FORMAT},
        {"height 0", edit([](Bytes &b) { Put32(b, 22, 0); }), ERR_BMP_FORMAT},
        {"negative width", edit([](Bytes &b) { Put32(b, 18, uint32_t(-4)); }), ERR_BMP_FORMAT},
        {"huge width", edit([](Bytes &b) { Put32(b, 18, 100000); }), ERR_BMP_FORMAT},
        {"huge height", edit([](Bytes &b) { Put32(b, 22, 0x7FFFFFFF); }), ERR_BMP_FORMAT},
        {"most negative height", edit([](Bytes &b) { Put32(b, 22, 0x80000000u); }), ERR_BMP_FORMAT},
        {"dimensions beyond the file", edit([](Bytes &b) { Put32(b, 18, 4000); Put32(b, 22, 4000); }),
         ERR_BMP_TRUNCATED},
        {"pixel data short by one byte", edit([](Bytes &b) { b.pop_back(); }), ERR_BMP_TRUNCATED},
        {"RLE8", edit([](Bytes &b) { Put32(b, 30, 1); }), ERR_BMP_FORMAT},
        {"RLE4", edit([](Bytes &b) { Put32(b, 30, 2); }), ERR_BMP_FORMAT},
        {"unknown compression", edit([](Bytes &b) { Put32(b, 30, 0x80000000u); }), ERR_BMP_FORMAT},
        {"masks on 8 bits", edit([](Bytes &b) { Put32(b, 30, 3); }), ERR_BMP_FORMAT},
        {"negative bit count", edit([](Bytes &b) { Put16(b, 28, 0xFFFF); }), ERR_BMP_FORMAT},
        {"bit count 0", edit([](Bytes &b) { Put16(b, 28, 0); }), ERR_BMP_FORMAT},
        {"bit count 2", edit([](Bytes &b) { Put16(b, 28, 2); }), ERR_BMP_FORMAT},
        {"scattered mask",
         [] {
             // The red mask 0xF00F is not one run of bits.
             BmpSpec s;
             s.bpp = 16;
             s.compression = 3;
             s.masks[0] = 0xF00F;
             s.masks[1] = 0x07E0;
             s.masks[2] = 0x0010;
             return MakeBmp(s, [](int, int) { return 0u; });
         },
         ERR_BMP_FORMAT},
        {"16-bit mask wider than 16 bits",
         [] {
             // The red mask 0xF8000 reaches bit 19, beyond a 16-bit pixel.
             BmpSpec s;
             s.bpp = 16;
             s.compression = 3;
             s.masks[0] = 0xF8000;
             s.masks[1] = 0x07E0;
             s.masks[2] = 0x001F;
             return MakeBmp(s, [](int, int) { return 0u; });
         },
         ERR_BMP_FORMAT},
        {"masks missing after the header",
         [] {
             // Cutting to 14 + 40 + 4 bytes keeps only the first of the three 4-byte masks that
             // follow a 40-byte header.
             BmpSpec s;
             s.bpp = 16;
             s.compression = 3;
             Bytes b = MakeBmp(s, [](int, int) { return 0u; });
             b.resize(14 + 40 + 4);
             return b;
         },
         ERR_BMP_TRUNCATED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = c.make();
        // Copied into a buffer of exactly its size so that ASan sees any over-read.
        std::vector<uint8_t> exact(file);
        exact.shrink_to_fit();
        BITMAP bmp;
        std::memset(&bmp, 0x5A, sizeof bmp);
        EXPECT_EQ(LoadBitmapFromMem(HDC_SCREEN, &bmp, exact.data(), exact.size()), c.error);
        // On every failure all four fields must read zero, whatever the error code.
        EXPECT_EQ(bmp.bmBits, nullptr);
        EXPECT_EQ(bmp.bmWidth, 0);
        EXPECT_EQ(bmp.bmHeight, 0);
        EXPECT_EQ(bmp.bmPitch, 0);
    }
}

// Every prefix of two valid files, from 0 bytes up to one byte short, must be refused with the
// bits left null. Then the whole file must load.
TEST(BitmapLoad, EveryTruncationIsRefused)
{
    BmpSpec s24;
    s24.width = 4;  // 12 bytes a row: no padding, so every byte counts
    s24.height = 3;
    const std::vector<std::vector<uint8_t>> files = {
        MakeBmp(s24, [](int x, int y) { return uint32_t(x * 0x102030 + y); }),
        Base8File(),
    };
    for (const auto &file : files) {
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(n);
            // Each prefix gets a buffer of exactly n bytes, so a read past it lands outside the
            // allocation.
            std::vector<uint8_t> cut(file.begin(), file.begin() + n);
            cut.shrink_to_fit();
            BITMAP bmp;
            std::memset(&bmp, 0x5A, sizeof bmp);
            EXPECT_NE(LoadBitmapFromMem(HDC_SCREEN, &bmp, cut.data(), cut.size()), ERR_BMP_OK);
            ASSERT_EQ(bmp.bmBits, nullptr);
        }
        Loaded whole;
        EXPECT_EQ(LoadBitmapFromMem(HDC_SCREEN, &whole.bmp, file.data(), file.size()), ERR_BMP_OK);
    }
}

TEST(BitmapLoad, OutOfRangePaletteIndexGivesBlack)
{
    BmpSpec s = Base8();  // four colours
    // Column 3 stores index 200 while the palette has only four entries.
    const auto file = MakeBmp(s, [](int x, int) { return x == 3 ? 200u : uint32_t(x); });
    Loaded l;
    ASSERT_EQ(LoadBitmapFromMem(HDC_SCREEN, &l.bmp, file.data(), file.size()), ERR_BMP_OK);
    EXPECT_EQ(l.bmp.bmBits[2], Rgb(s.palette[2]));
    // The out-of-range index becomes 0, while column 2 keeps its palette colour.
    EXPECT_EQ(l.bmp.bmBits[3], 0u);
}

// ------------------------------------------------------------------ drawing
// A 3 x 2 bitmap with distinct pixels.
struct Small {
    // Pixels are row-major with three per row. The BITMAP is 3 wide, 2 high, with a pitch of 6
    // bytes, which is 3 pixels times 2 bytes.
    uint16_t px[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    BITMAP bmp{3, 2, 6, px};
    gal_pixel at(int x, int y) const { return px[y * 3 + x]; }
};

TEST(BitmapDraw, ScaledWithNearestPixels)
{
    struct Case {
        const char *what;
        int w, h;
    } cases[] = {
        {"twice the size", 6, 4},
        {"three times as wide, own height", 9, 0},
        {"own width, twice as high", -1, 4},
        {"shrunk to one pixel", 1, 1},
        {"odd scale", 5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Small s;
        MemDC dc(12, 8);
        ASSERT_TRUE(FillBoxWithBitmap(dc, 1, 1, c.w, c.h, &s.bmp));
        // A size of zero or less means the bitmap's own size, so the -1 and 0 cases use 3 and 2.
        const int w = c.w > 0 ? c.w : 3, h = c.h > 0 ? c.h : 2;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool in = x >= 1 && x < 1 + w && y >= 1 && y < 1 + h;
                // Nearest pixel by floor division. For "odd scale", destination columns 0-4 take
                // source columns 0, 0, 1, 1, 2, and rows 0-2 take source rows 0, 0, 1.
                const gal_pixel want = in ? s.at((x - 1) * 3 / w, (y - 1) * 2 / h) : 0xFFFF;
                ASSERT_EQ(GetPixel(dc, x, y), want) << x << "," << y;
            }
    }
    // Twice the size, spelled out: each pixel becomes a 2 x 2 block.
    Small s;
    MemDC dc(6, 4);
    FillBoxWithBitmap(dc, 0, 0, 6, 4, &s.bmp);
    const gal_pixel want[4][6] = {{0x1111, 0x1111, 0x2222, 0x2222, 0x3333, 0x3333},
                                  {0x1111, 0x1111, 0x2222, 0x2222, 0x3333, 0x3333},
                                  {0x4444, 0x4444, 0x5555, 0x5555, 0x6666, 0x6666},
                                  {0x4444, 0x4444, 0x5555, 0x5555, 0x6666, 0x6666}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(GetPixel(dc, x, y), want[y][x]) << x << "," << y;
}

TEST(BitmapDraw, ClippedAtTheEdges)
{
    Small s;
    MemDC dc(2, 2);
    // Placed at (-1, -1), pixel (0, 0) shows source (1, 1). Row 1 lies below the 2-row bitmap and
    // stays white.
    ASSERT_TRUE(FillBoxWithBitmap(dc, -1, -1, 0, 0, &s.bmp));
    EXPECT_EQ(GetPixel(dc, 0, 0), s.at(1, 1));
    EXPECT_EQ(GetPixel(dc, 1, 0), s.at(2, 1));
    EXPECT_EQ(GetPixel(dc, 0, 1), 0xFFFFu);
    // The 6 x 4 stretch at (1, 1) covers only pixel (1, 1) of the 2 x 2 DC, which maps to source
    // (0, 0).
    ASSERT_TRUE(FillBoxWithBitmap(dc, 1, 1, 6, 4, &s.bmp));  // only its top-left corner fits
    EXPECT_EQ(GetPixel(dc, 1, 1), s.at(0, 0));
    // INT_MAX - 2 plus the width 3 is one past INT_MAX. The call must still report success and
    // draw nothing.
    EXPECT_TRUE(FillBoxWithBitmap(dc, INT_MAX - 2, INT_MIN, 0, 0, &s.bmp));  // far away: nothing
    EXPECT_TRUE(FillBoxWithBitmap(dc, -2000000000, 0, 2000000001, 1, &s.bmp));
    // Column 0 is destination index 2000000000 of the stretch. Since 2000000000 * 3 / 2000000001
    // rounds down to 2, it shows source column 2; the product needs more than 32 bits.
    EXPECT_EQ(GetPixel(dc, 0, 0), s.at(2, 0));  // the last column of a very wide stretch
}

TEST(BitmapDraw, RefusesMissingOrBrokenBitmaps)
{
    // Refused cases are a null bitmap, a zeroed one, a pitch of 2 bytes that is shorter than three
    // 16-bit pixels, and a handle that is not a DC. None of them may touch the DC.
    Small s;
    MemDC dc(4, 4);
    BITMAP empty{};
    BITMAP badPitch{3, 2, 2, s.px};
    EXPECT_FALSE(FillBoxWithBitmap(dc, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(FillBoxWithBitmap(dc, 0, 0, 0, 0, &empty));
    EXPECT_FALSE(FillBoxWithBitmap(dc, 0, 0, 0, 0, &badPitch));
    EXPECT_FALSE(FillBoxWithBitmap(static_cast<HDC>(0x42), 0, 0, 0, 0, &s.bmp));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(dc, x, y), 0xFFFFu);
}

}  // namespace
