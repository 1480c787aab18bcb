// The printer font tool: file sizes, glyph indexing and glyph shapes compared
// with FreeType's rendering of the source fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/wait.h>

#include <string>
#include <vector>

#include "PrintTestSupport.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

using namespace printtest;

namespace {

// Source bitmap fonts: h24.pcf.gz and f24.pcf.gz are loaded from here by FreeType.
const char *kFontDir = "/usr/share/fonts/X11/misc";

// A glyph cut down to the box around its dots, so that shapes can be compared
// wherever they sit in their cell.
struct Shape {
    // A blank glyph gives w = h = 0 and no dots.
    int w = 0, h = 0;
    std::vector<uint8_t> dots;
    bool operator==(const Shape &o) const { return w == o.w && h == o.h && dots == o.dots; }
};

Shape Trim(const std::vector<uint8_t> &dots, int width, int rows)
{
    // The box starts inverted, with x0=width and x1=-1, so the first set dot narrows it. If x1 is
    // still negative, no dot was set and an empty Shape is returned. Example: in a 3x3 grid with
    // only (1,1) set, the result is w=h=1 with dots {1}.
    int x0 = width, y0 = rows, x1 = -1, y1 = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (dots[static_cast<size_t>(y * width + x)]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    Shape s;
    if (x1 < 0)
        return s;
    s.w = x1 - x0 + 1;
    s.h = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            s.dots.push_back(dots[static_cast<size_t>(y * width + x)]);
    return s;
}

// FreeType's rendering of a code point in one of the source fonts.
Shape FreeTypeShape(const std::string &font, unsigned int code)
{
    FT_Library lib;
    // Every FreeType failure yields an empty Shape. The test catches this with ASSERT_GT on w.
    if (FT_Init_FreeType(&lib) != 0)
        return {};
    FT_Face face;
    Shape s;
    if (FT_New_Face(lib, font.c_str(), 0, &face) == 0) {
        // PCF fonts are bitmap strikes, so the first fixed size is selected before loading.
        if (face->num_fixed_sizes > 0)
            FT_Select_Size(face, 0);
        // The Unicode charmap makes code a Unicode code point.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_Bitmap &bm = face->glyph->bitmap;
            const int w = static_cast<int>(bm.width);
            const int h = static_cast<int>(bm.rows);
            std::vector<uint8_t> dots(static_cast<size_t>(w * h), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    dots[static_cast<size_t>(y * w + x)] = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
            s = Trim(dots, w, h);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return s;
}

class PrinterFontTool : public ::testing::Test {
protected:
    testsupport::TempDir dir{"printer_fonts"};
    fs::path out = dir.path;
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }
    // Runs the tool with args: its exit status.
    static int RunTool(std::vector<std::string> args)
    {
        // The tool path becomes argv[0].
        args.insert(args.begin(), PRINTER_FONTS_PROG);
        return testsupport::RunProgram(args).exitCode;
    }
};

TEST_F(PrinterFontTool, WritesTheNineFilesWithGlyphsAtTheirIndexes)
{
    ASSERT_EQ(RunTool({(out / "fonts").string()}), 0);
    // 12-dot rows take 2 bytes, giving 48 per glyph; 24-dot rows take 3, giving 72. 8836 is 94*94.
    // b524ming adds 94*63 more glyphs. ISO files start at code 32 (224 glyphs), except 8859-2,
    // which starts at code 1 (255 glyphs).
    const struct {
        const char *name;
        uintmax_t size;
    } files[] = {
        {"12x24.bin", 256 * 48},           {"12x24ISO8859-1.bin", 224 * 48}, {"12x24ISO8859-2.bin", 255 * 48},
        {"12x24ISO8859-3.bin", 224 * 48},  {"12x24ISO8859-5.bin", 224 * 48}, {"12x24ISO8859-7.bin", 224 * 48},
        {"gb24song.bin", 8836 * 72},       {"jp24.bin", 8836 * 72},          {"b524ming.bin", (8836 + 94 * 63) * 72},
    };
    for (const auto &f : files)
        EXPECT_EQ(fs::file_size(out / "fonts" / f.name), f.size) << f.name;

    const std::string h24 = std::string(kFontDir) + "/h24.pcf.gz";
    const std::string f24 = std::string(kFontDir) + "/f24.pcf.gz";
    // Indexes: 12x24.bin is indexed by the code itself. The double-byte files use
    // (lead-0xA1)*94+(trail-0xA1). b524ming's second part uses 8836+(lead-0xA1)*63+(trail-0x40).
    // Example: A4 42 gives 8836+189+2=9027.
    const struct {
        const char *file;
        long index;
        int width;
        const std::string &font;
        unsigned int code;
    } glyphs[] = {
        {"12x24.bin", 'A', 12, h24, 'A'},
        {"12x24.bin", 0xE9, 12, h24, 0xE9},
        {"12x24ISO8859-1.bin", 0xE9 - 32, 12, h24, 0xE9},
        {"12x24ISO8859-2.bin", 0xA3 - 1, 12, h24, 0x0141},  // L with stroke
        {"12x24ISO8859-3.bin", 0xD0 - 32, 12, h24, 0x011E}, // Turkish G breve
        {"12x24ISO8859-5.bin", 0xB6 - 32, 12, h24, 0x0416}, // ZHE
        {"12x24ISO8859-7.bin", 0xE1 - 32, 12, h24, 0x03B1}, // alpha
        {"gb24song.bin", (0xD6 - 0xA1) * 94 + (0xD0 - 0xA1), 24, f24, 0x4E2D},
        {"jp24.bin", (0xC6 - 0xA1) * 94 + (0xFC - 0xA1), 24, f24, 0x65E5},
        {"jp24.bin", (0xA4 - 0xA1) * 94 + (0xA2 - 0xA1), 24, f24, 0x3042},  // hiragana a
        {"b524ming.bin", (0xA4 - 0xA1) * 94 + (0xA4 - 0xA1), 24, f24, 0x4E2D},
        {"b524ming.bin", 8836 + (0xA4 - 0xA1) * 63 + (0x40 - 0x40), 24, f24, 0x4E00},
        {"b524ming.bin", 8836 + (0xA4 - 0xA1) * 63 + (0x42 - 0x40), 24, f24, 0x4E01},
    };
    for (const auto &g : glyphs) {
        Glyph file = FileGlyph(out / "fonts" / g.file, g.index, g.width);
        Shape expected = FreeTypeShape(g.font, g.code);
        ASSERT_GT(expected.w, 0) << std::hex << g.code;
        // Both shapes are trimmed to their boxes, so where a glyph sits in its 24-row cell does
        // not affect the comparison.
        EXPECT_TRUE(Trim(file.dots, g.width, 24) == expected) << g.file << " glyph " << g.index;
    }
    // The build wrote the same files for the other tests.
    EXPECT_EQ(ReadBytes(out / "fonts/gb24song.bin"), ReadBytes(fs::path(PRINTER_FONT_FILES_DIR) / "gb24song.bin"));
}

TEST_F(PrinterFontTool, BadArgumentsAndMissingSourceFontsFail)
{
    // Usage errors exit with 2. Missing source fonts exit with 1, and no gb24song.bin is left in
    // out.
    EXPECT_EQ(RunTool({}), 2);
    EXPECT_EQ(RunTool({"--bogus", out.string()}), 2);
    EXPECT_EQ(RunTool({out.string(), "--font-dir", (out / "no-fonts").string()}), 1);
    EXPECT_FALSE(fs::exists(out / "gb24song.bin"));
}

}  // namespace
