// Arabic printing: letter forms, lam-alef ligatures, right-to-left order and
// lines laid out from the right edge with the built-in fonts.
#include <string>
#include <vector>

#include "PrintTestSupport.h"
#include "print/ArabicFonts.h"
#include "print/soft-print.h"

using namespace printtest;

namespace {

using Bytes = std::vector<unsigned char>;

// A glyph of a built-in font as dots, read through the font's tables.
Glyph FontGlyph(const ARABIC_PRINTER_FONT &font, unsigned char ch)
{
    Glyph g;
    g.width = font.width[ch];
    g.rows = font.height;
    g.dots.assign(static_cast<size_t>(g.width * g.rows), 0);
    const int stride = (g.width + 7) / 8;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (font.bits[font.offset[ch] + y * stride + x / 8] & (0x80 >> (x % 8)))
                g.dots[static_cast<size_t>(y * g.width + x)] = 1;
    return g;
}

TEST(ArabicFonts, RecordsCarryTheirNamesMetricsAndLigatures)
{
    const char *names[4] = {"vbf-bp-rrncnn-23-24-ISO8859-6-a", "vbf-bp-rrncnn-23-24-ISO8859-6-f",
                            "vbf-bp-rrncnn-23-24-ISO8859-6-m", "vbf-bp-rrncnn-23-24-ISO8859-6-e"};
    const ARABIC_PRINTER_FONT *records[4] = {&vbf_8859_6_24_a, &vbf_8859_6_24_f, &vbf_8859_6_24_m,
                                             &vbf_8859_6_24_e};
    for (int f = 0; f < 4; ++f) {
        const ARABIC_PRINTER_FONT &font = *pincore_vbfonts[f];
        EXPECT_EQ(&font, records[f]);
        EXPECT_STREQ(font.name, names[f]);
        EXPECT_EQ(font.max_width, 23);
        EXPECT_EQ(font.ave_width, 13);
        EXPECT_EQ(font.height, 24);
        EXPECT_EQ(font.descent, 0);
        EXPECT_EQ(font.first_char, 0);
        EXPECT_EQ(font.last_char, 255);
        EXPECT_EQ(font.def_char, 255);
        EXPECT_EQ(font.font_size, 0);
        for (int c = 0; c < 256; ++c) {
            ASSERT_LE(font.width[c], 23) << c;
            const unsigned end = font.offset[c] + 24u * ((font.width[c] + 7u) / 8u);
            ASSERT_LE(end, font.bits_size) << c;
        }
        // Every letter and every lam-alef has dots.
        for (int c : {0xC7, 0xC8, 0xE4, 0xEA, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA})
            EXPECT_GT(FontGlyph(font, static_cast<unsigned char>(c)).Count(), 0) << f << " " << c;
    }
    // Joining letters change shape with the form; the lam-alef bytes do not.
    EXPECT_NE(FontGlyph(vbf_8859_6_24_a, 0xC8).dots, FontGlyph(vbf_8859_6_24_f, 0xC8).dots);
    EXPECT_NE(FontGlyph(vbf_8859_6_24_a, 0xF9).dots, FontGlyph(vbf_8859_6_24_a, 0xFA).dots);
    EXPECT_EQ(FontGlyph(vbf_8859_6_24_a, 0xF9).dots, FontGlyph(vbf_8859_6_24_e, 0xF9).dots);
}

TEST(ArabicForms, FormFollowsTheNeighbours)
{
    struct {
        Bytes text;
        int i;
        int form;
    } cases[] = {
        {{0xC8}, 0, 1},                   // alone
        {{0xC8, 0xC8}, 0, 2},             // word start, Arabic follows
        {{0x20, 0xC8}, 1, 1},             // last, after a space
        {{0xC8, 0xC8}, 1, 4},             // last, after a letter
        {{0xC7, 0xC8}, 1, 4},             // last: any Arabic byte before gives final
        {{0xC8, 0xC8, 0xC8}, 1, 3},       // between joining letters
        {{0xC8, 0xC8, 0x20}, 1, 4},       // joined before, space after
        {{0xC7, 0xC8, 0xC8}, 1, 2},       // alef does not join to the left
        {{0xD2, 0xC8, 0x20}, 1, 1},       // neither side joins
        {{0x41, 0xC8, 0xC8}, 1, 2},       // after a Latin letter
        {{0xC8, 0x20}, 0, 1},             // start, space after
    };
    for (const auto &c : cases)
        EXPECT_EQ(pr_panaly_char_pos_int_word(c.text.data(), c.i, static_cast<int>(c.text.size())), c.form)
            << "index " << c.i << " of " << c.text.size();
}

TEST(ArabicLigatures, LamAlefBecomesOneByte)
{
    struct {
        Bytes run;
        Bytes result;
        int count;
    } cases[] = {
        {{0xE4, 0xC7}, {0xF9, 0x00}, 1},              // word start: isolated
        {{0xC8, 0xE4, 0xC7}, {0xC8, 0xFA, 0x00}, 1},  // after beh: final
        {{0xE4, 0xC2}, {0xF3, 0x00}, 1},
        {{0xE4, 0xC3}, {0xF5, 0x00}, 1},
        {{0xE4, 0xC5}, {0xF7, 0x00}, 1},
        {{0xE1, 0xE4, 0xC3}, {0xE1, 0xF6, 0x00}, 1},  // after feh: final
        {{0xC7, 0xE4, 0xC7}, {0xC7, 0xF9, 0x00}, 1},  // after alef: isolated
        {{0x20, 0xE4, 0xC7}, {0x20, 0xF9, 0x00}, 1},
        {{0xE4, 0xC7, 0xE4, 0xC7}, {0xF9, 0xF9, 0x00, 0x00}, 2},
        {{0xE4, 0xC8, 0xC7}, {0xE4, 0xC8, 0xC7}, 0},  // lam + beh: no ligature
        {{0xE4}, {0xE4}, 0},                          // lam at the end of the run
    };
    for (const auto &c : cases) {
        Bytes run = c.run;
        EXPECT_EQ(pr_replaceArabStr(run.data(), static_cast<int>(run.size())), c.count);
        EXPECT_EQ(run, c.result);
    }
}

TEST(ArabicOrder, RunsAreReorderedForPrintingFromTheRight)
{
    struct {
        Bytes text;
        Bytes result;
    } cases[] = {
        // Latin runs are reversed, Arabic runs keep their order.
        {{'A', 'B', ' ', 0xC8, 0xC7}, {' ', 'B', 'A', 0xC8, 0xC7}},
        {{0xC8, ' ', '1', '2', ' ', 0xC7}, {0xC8, ' ', '2', '1', ' ', 0xC7}},
        // The ligature shortens the text; freed bytes are cleared.
        {{'A', 'B', ' ', 0xC8, 0xE4, 0xC7}, {' ', 'B', 'A', 0xC8, 0xFA}},
        {{0xE4, 0xC7, ' ', 'x', 'y'}, {0xF9, 'y', 'x', ' '}},
        // A newline bounds the runs and keeps its place.
        {{'a', 'b', '\n', 'c', 'd', 0xC8}, {'b', 'a', '\n', 'd', 'c', 0xC8}},
        // A numbered line: the "." moves before the number.
        {{'1', '2', '.', ' ', 0xC8}, {' ', '2', '1', '.', 0xC8}},
        {{'3', '.', ' ', 0xC8}, {' ', '3', '.', 0xC8}},
        // Not followed by Arabic: no change to the number.
        {{'1', '.', ' ', 'A'}, {'A', ' ', '.', '1'}},
    };
    for (const auto &c : cases) {
        Bytes text = c.text;
        const int n = pr_swapArabStr(text.data(), static_cast<int>(text.size()));
        ASSERT_EQ(n, static_cast<int>(c.result.size()));
        EXPECT_EQ(Bytes(text.begin(), text.begin() + n), c.result);
        for (size_t i = static_cast<size_t>(n); i < text.size(); ++i)
            EXPECT_EQ(text[i], 0);
    }
}

class ArabicPrint : public PrinterWorld {
protected:
    void SetUp() override
    {
        PrinterWorld::SetUp();
        SetDeviceLanguage(14);
    }
};

TEST_F(ArabicPrint, LamAlefPrintsAsOneLigatureAtTheRightEdge)
{
    {
        PrinterStream s;
        PrinterRoll roll = PrintAndDecode("\xE4\xC7", &s);
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{48}));
        Glyph g = FontGlyph(vbf_8859_6_24_a, 0xF9);
        EXPECT_TRUE(RollShows(roll, 384 - g.width, 0, g));
        EXPECT_TRUE(RollBlank(roll, 0, 0, 384 - g.width, 24));
    }
    {
        // Beh (initial) first, at the right edge; the final ligature left of it.
        PrinterStream s;
        PrinterRoll roll = PrintAndDecode("\xC8\xE4\xC7", &s);
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{48}));
        Glyph beh = FontGlyph(vbf_8859_6_24_f, 0xC8);
        Glyph lamAlef = FontGlyph(vbf_8859_6_24_e, 0xFA);
        EXPECT_TRUE(RollShows(roll, 384 - beh.width, 0, beh));
        EXPECT_TRUE(RollShows(roll, 384 - beh.width - lamAlef.width, 0, lamAlef));
        EXPECT_TRUE(RollBlank(roll, 0, 0, 384 - beh.width - lamAlef.width, 24));
    }
}

TEST_F(ArabicPrint, LatinTextReadsLeftToRightFromTheRightEdge)
{
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode("AB", &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{48}));
    Glyph a = FontGlyph(vbf_8859_6_24_a, 'A');
    Glyph b = FontGlyph(vbf_8859_6_24_a, 'B');
    ASSERT_EQ(a.width, 12);
    EXPECT_TRUE(RollShows(roll, 360, 0, a));
    EXPECT_TRUE(RollShows(roll, 372, 0, b));
}

TEST_F(ArabicPrint, EveryLineIsSentFullWidthAndLongTextsAreCut)
{
    // 400 bytes are cut to 383: 11 lines of 32 and one of 31, all 48 units.
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode(std::string(400, 'A'), &s);
    EXPECT_EQ(PrintedWidths(s), std::vector<int>(12, 48));
    EXPECT_TRUE(RollBlank(roll, 0, 11 * 24, 12, 24));
    EXPECT_FALSE(RollBlank(roll, 12, 11 * 24, 12, 24));
}

}  // namespace
