// Text drawing: placement by DrawTextEx formats, wrapping and clipping,
// charsets and glyphs, Arabic widths, logical fonts.  Everything is drawn
// into memory DCs and checked on their pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gui.h"
#include "platform/internal.h"

namespace {

constexpr gal_pixel kWhite = 0xFFFF;
constexpr gal_pixel kInk = 0x001F;  // blue, never the background
constexpr gal_pixel kBk = 0xF800;   // red

// A white memory DC with blue transparent text.
struct Canvas {
    HDC hdc = HDC_INVALID;
    int w, h;
    Canvas(int width = 200, int height = 120) : w(width), h(height)
    {
        hdc = CreateCompatibleDCEx(HDC_SCREEN, w, h);
        SetBrushColor(hdc, kWhite);
        FillBox(hdc, 0, 0, w, h);
        SetTextColor(hdc, kInk);
        SetBkColor(hdc, kBk);
        SetBkMode(hdc, BM_TRANSPARENT);
    }
    ~Canvas() { DeleteCompatibleDC(hdc); }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    std::vector<gal_pixel> pixels() const
    {
        std::vector<gal_pixel> v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back(GetPixel(hdc, x, y));
        return v;
    }
    // Bounding box of the pixels of a colour; empty (0,0,0,0) when none.
    RECT box(gal_pixel c = kInk) const
    {
        RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(hdc, x, y) == c) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        if (r.left == INT_MAX)
            return {0, 0, 0, 0};
        return r;
    }
    int count(gal_pixel c = kInk) const
    {
        int n = 0;
        for (gal_pixel p : pixels())
            n += p == c;
        return n;
    }
};

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SetTextCharset("ISO-8859-1"), 0); }
};

// Pixels of one text drawn alone at the top-left corner of a small canvas.
std::vector<gal_pixel> glyph_pixels(const std::string &text)
{
    Canvas c(24, 12);
    TextOutLen(c.hdc, 0, 0, text.data(), static_cast<int>(text.size()));
    return c.pixels();
}

// ---------------------------------------------------------------- DrawTextEx placement
struct PlaceCase {
    const char *name;
    UINT format;
    int x, y;  // where the 12-pixel wide text "Hi" must start
};

TEST_F(TextTest, DrawTextFormatsPlaceTextWhereTheySay)
{
    // Rectangle 10,20 - 130,60: 120 x 40.  "Hi" is 12 x 12.
    const PlaceCase cases[] = {
        {"0x115 centre, vcentre, wordbreak", 0x115, 64, 34},
        {"0x121 centre, top", 0x121, 64, 20},
        {"0x124 left, vcentre", 0x124, 10, 34},
        {"0x125 centre, vcentre", 0x125, 64, 34},
        {"0x126 right, vcentre", 0x126, 118, 34},
        {"single line, bottom", DT_SINGLELINE | DT_BOTTOM, 10, 48},
        {"single line, bottom, right", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 118, 48},
        {"left, top, clipped", DT_SINGLELINE, 10, 20},
        {"multi-line bottom", DT_BOTTOM, 10, 48},
        {"multi-line vcentre, right", DT_VCENTER | DT_RIGHT, 118, 34},
    };
    for (const PlaceCase &pc : cases) {
        SCOPED_TRACE(pc.name);
        Canvas got, want;
        RECT rc{10, 20, 130, 60};
        EXPECT_EQ(DrawTextEx(got.hdc, "Hi", -1, &rc, 0, pc.format), 12);
        EXPECT_EQ(TextOutLen(want.hdc, pc.x, pc.y, "Hi", -1), 12);
        ASSERT_GT(want.count(), 10);
        EXPECT_EQ(got.pixels(), want.pixels());
    }
}

TEST_F(TextTest, WordBreakWrapsAtBlanksAndSplitsLongWords)
{
    // Rectangle 30 pixels wide: five single-byte characters per line.
    Canvas got, want;
    RECT rc{4, 2, 34, 100};
    EXPECT_EQ(DrawTextEx(got.hdc, "abc def abcdefghij", -1, &rc, 0, DT_WORDBREAK), 48);
    TextOut(want.hdc, 4, 2, "abc");
    TextOut(want.hdc, 4, 14, "def");
    TextOut(want.hdc, 4, 26, "abcde");
    TextOut(want.hdc, 4, 38, "fghij");
    EXPECT_EQ(got.pixels(), want.pixels());

    // Blanks at a break belong to no line: centring sees "ab", not "ab   ".
    Canvas centred, wantCentred;
    EXPECT_EQ(DrawTextEx(centred.hdc, "ab   cd", -1, &rc, 0, DT_WORDBREAK | DT_CENTER), 24);
    TextOut(wantCentred.hdc, 13, 2, "ab");
    TextOut(wantCentred.hdc, 13, 14, "cd");
    EXPECT_EQ(centred.pixels(), wantCentred.pixels());
}

TEST_F(TextTest, WordBreakKeepsDoubleByteCharactersWhole)
{
    ASSERT_EQ(SetTextCharset("GB2312"), 0);
    // Three Chinese characters (36 px) in 30 px: two fit, the third moves down.
    const char *text = "\xD6\xD0\xCE\xC4\xD7\xD6";
    Canvas got, want;
    RECT rc{0, 0, 30, 100};
    EXPECT_EQ(DrawTextEx(got.hdc, text, -1, &rc, 0, DT_WORDBREAK | DT_NOCLIP), 24);
    TextOutLen(want.hdc, 0, 0, text, 4);
    TextOutLen(want.hdc, 0, 12, text + 4, 2);
    EXPECT_EQ(got.pixels(), want.pixels());
}

TEST_F(TextTest, LinesBreakAtLineEndsAndTheBlockIsCentredVertically)
{
    Canvas got, want;
    RECT rc{10, 20, 130, 60};
    // Two lines, 24 px, centred in 40 px: first line at 28.
    EXPECT_EQ(DrawTextEx(got.hdc, "ab\r\ncdef\n", -1, &rc, 0, DT_VCENTER | DT_CENTER), 24);
    TextOut(want.hdc, 64, 28, "ab");
    TextOut(want.hdc, 58, 40, "cdef");
    EXPECT_EQ(got.pixels(), want.pixels());
}

TEST_F(TextTest, IndentShiftsOnlyTheFirstLine)
{
    Canvas got, want;
    RECT rc{0, 0, 60, 50};
    EXPECT_EQ(DrawTextEx(got.hdc, "ab cd ef", -1, &rc, 30, DT_WORDBREAK), 24);
    // First line 30 px wide after the indent: "ab cd" (30 px) fits.
    TextOut(want.hdc, 30, 0, "ab cd");
    TextOut(want.hdc, 0, 12, "ef");
    EXPECT_EQ(got.pixels(), want.pixels());
}

TEST_F(TextTest, TextIsClippedToTheRectangleUnlessNoClip)
{
    const char *text = "WWWWWWWW";  // 48 px
    RECT rc{20, 20, 40, 40};
    Canvas clipped, free;
    DrawTextEx(clipped.hdc, text, -1, &rc, 0, DT_SINGLELINE);
    DrawTextEx(free.hdc, text, -1, &rc, 0, DT_SINGLELINE | DT_NOCLIP);
    const RECT in = clipped.box(), out = free.box();
    EXPECT_GE(in.left, 20);
    EXPECT_LE(in.right, 40);
    EXPECT_GT(clipped.count(), 0);
    EXPECT_GT(out.right, 60);
    // Inside the rectangle both are the same.
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(GetPixel(clipped.hdc, x, y), GetPixel(free.hdc, x, y)) << x << "," << y;
}

TEST_F(TextTest, DrawTextHandlesDegenerateInput)
{
    Canvas c;
    RECT rc{0, 0, 0, 0};
    EXPECT_EQ(DrawTextEx(c.hdc, "abc def", -1, &rc, 0, DT_WORDBREAK), 72);  // one character per line
    EXPECT_EQ(DrawTextEx(c.hdc, nullptr, -1, &rc, 0, 0), 0);
    EXPECT_EQ(DrawTextEx(c.hdc, "abc", -1, nullptr, 0, 0), 0);
    EXPECT_EQ(DrawTextEx(HDC_INVALID, "abc", -1, &rc, 0, 0), 0);
    EXPECT_EQ(DrawTextEx(c.hdc, "", -1, &rc, 0, 0), 0);
    // An empty line in a text without terminator, in a rectangle with no room.
    const std::vector<char> unterminated{'a', '\n', '\n'};
    EXPECT_EQ(DrawTextEx(c.hdc, unterminated.data(), 3, &rc, 5, DT_WORDBREAK), 24);
    RECT far{INT_MAX - 10, INT_MIN + 5, INT_MAX, INT_MAX};
    DrawTextEx(c.hdc, "abc", -1, &far, INT_MAX, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    EXPECT_EQ(c.count(), 0);
}

// ---------------------------------------------------------------- TextOutLen
TEST_F(TextTest, OpaqueModeFillsTheCellsWithTheBackgroundColour)
{
    Canvas c;
    SetBkMode(c.hdc, BM_OPAQUE);
    EXPECT_EQ(TextOutLen(c.hdc, 5, 7, "Ab", -1), 12);
    EXPECT_EQ(c.box(kBk).left, 5);
    EXPECT_EQ(c.box(kBk).top, 7);
    EXPECT_EQ(c.count(kBk) + c.count(kInk), 12 * 12);
    EXPECT_GT(c.count(kInk), 0);

    Canvas t;
    TextOutLen(t.hdc, 5, 7, "Ab", -1);
    EXPECT_EQ(t.count(kBk), 0);
    EXPECT_EQ(t.count(kInk), c.count(kInk));
}

TEST_F(TextTest, LengthAndTerminatorLimitTheText)
{
    Canvas c;
    EXPECT_EQ(TextOutLen(c.hdc, 0, 0, "abcdef", 2), 12);
    EXPECT_LE(c.box().right, 12);
    EXPECT_EQ(TextOutLen(c.hdc, 0, 20, "ab\0cd", 5), 12);  // stops at the zero
    EXPECT_EQ(GetTextExtentLen(c.hdc, "abcdef", -1), 36);
    EXPECT_EQ(TextOutLen(c.hdc, 0, 0, nullptr, 3), 0);
    EXPECT_EQ(TextOutLen(HDC_INVALID, 0, 0, "abc", -1), 0);
}

TEST_F(TextTest, DrawingOutsideTheContextIsClippedSafely)
{
    Canvas c(30, 20);
    EXPECT_EQ(TextOutLen(c.hdc, -9, -4, "abcdefgh", -1), 48);
    EXPECT_GT(c.count(), 0);
    EXPECT_EQ(TextOutLen(c.hdc, INT_MAX - 5, INT_MAX - 5, "abc", -1), 18);
    EXPECT_EQ(TextOutLen(c.hdc, INT_MIN, INT_MIN, "abc", -1), 18);
}

// ---------------------------------------------------------------- charsets and glyphs
struct Sample {
    const char *charset;
    std::vector<std::string> chars;  // distinct characters, in the charset's bytes
    int width;                       // of all of them together
};

TEST_F(TextTest, SampleTextsOfEveryLanguageDrawRealDistinctGlyphs)
{
    const Sample samples[] = {
        {"ASCII", {"H", "e", "l", "p", "0", "%"}, 36},
        {"GB2312", {"\xD6\xD0", "\xCE\xC4", "A", "\xA3\xC1"}, 42},  // zhong wen, A, full-width A
        {"BIG5", {"\xA4\xA4", "\xA4\xE5", "\xC1\x63"}, 36},          // zhong wen, a Big5 trail byte < 0x80
        {"EUC-JP", {"\xC6\xFC", "\xCB\xDC", "\xB8\xEC", "\xA4\xA2"}, 48},  // ri ben yu, hiragana a
        {"ISO-8859-1", {"\xE4", "\xF6", "\xDF", "\xE9"}, 24},
        {"ISO-8859-2", {"\xB1", "\xEA", "\xB3"}, 18},
        {"ISO-8859-5", {"\xBF", "\xE0", "\xD8", "\xD2"}, 24},  // Privet
        {"ISO-8859-7", {"\xC3", "\xE5", "\xE9"}, 18},
        {"ISO-8859-9", {"\xFD", "\xDE", "\xF0"}, 18},
    };
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.charset);
        ASSERT_EQ(SetTextCharset(s.charset), 0);
        std::string all;
        for (const std::string &ch : s.chars)
            all += ch;
        EXPECT_EQ(text_missing_glyphs(all.data(), -1), 0);
        Canvas c;
        EXPECT_EQ(GetTextExtentLen(c.hdc, all.data(), -1), s.width);
        std::vector<std::vector<gal_pixel>> seen;
        for (const std::string &ch : s.chars) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(GetTextExtentLen(c.hdc, ch.data(), -1), ch.size() == 2 ? 12 : 6);
            std::vector<gal_pixel> px = glyph_pixels(ch);
            int ink = 0;
            for (gal_pixel p : px)
                ink += p == kInk;
            EXPECT_GT(ink, 3);
            for (const auto &other : seen)
                EXPECT_NE(px, other);
            seen.push_back(px);
        }
    }
}

TEST_F(TextTest, ArabicSampleHasNoMissingGlyphs)
{
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    const char *salam = "\xD3\xE4\xC7\xE5";  // sin lam alef mim
    EXPECT_EQ(text_missing_glyphs(salam, -1), 0);
    // Letters alone are distinct.
    const std::string letters[] = {"\xD3", "\xE4", "\xC7", "\xE5", "\xC8"};
    std::vector<std::vector<gal_pixel>> seen;
    for (const std::string &l : letters) {
        const auto px = glyph_pixels(l);
        for (const auto &other : seen)
            EXPECT_NE(px, other);
        seen.push_back(px);
    }
}

struct BadCase {
    const char *charset;
    const char *text;
    int missing;
    int width;
};

TEST_F(TextTest, UndecodableBytesDrawReplacementBoxes)
{
    const BadCase cases[] = {
        {"ASCII", "a\x80z", 1, 18},
        {"GB2312", "\xFF\xFF", 1, 12},          // no such character
        {"GB2312", "A\xD6", 1, 12},             // lone lead byte at the end
        {"EUC-JP", "\x8F\xA1", 1, 12},          // half of a three-byte character
        {"ISO-8859-6", "\xA1", 1, 6},           // undefined in ISO 8859-6
        {"ISO-8859-1", "\x01", 1, 6},           // a control without a glyph
    };
    for (const BadCase &bc : cases) {
        SCOPED_TRACE(std::string(bc.charset) + " " + bc.text);
        ASSERT_EQ(SetTextCharset(bc.charset), 0);
        EXPECT_EQ(text_missing_glyphs(bc.text, -1), bc.missing);
        Canvas c;
        EXPECT_EQ(TextOutLen(c.hdc, 0, 0, bc.text, -1), bc.width);
        EXPECT_GT(c.count(), 0);
    }
}

TEST_F(TextTest, ReplacementBoxIsAFrameInItsCell)
{
    ASSERT_EQ(SetTextCharset("GB2312"), 0);
    for (int cell : {6, 12}) {
        SCOPED_TRACE(cell);
        Canvas c(40, 20);
        TextOutLen(c.hdc, 10, 5, cell == 6 ? "\xD6" : "\xFF\xFF", -1);
        const RECT b = c.box();
        EXPECT_EQ(b.left, 10);
        EXPECT_EQ(b.right, 10 + cell - 1);
        EXPECT_EQ(b.top, 6);
        EXPECT_EQ(b.bottom, 16);
        const int fw = cell - 1, fh = 10;
        EXPECT_EQ(c.count(), 2 * fw + 2 * fh - 4);  // a frame, nothing inside
        EXPECT_EQ(GetPixel(c.hdc, 10, 10), kInk);
        EXPECT_EQ(GetPixel(c.hdc, 10 + cell / 2, 10), kWhite);
    }
}

TEST_F(TextTest, CharsetNamesAreChecked)
{
    EXPECT_STREQ(GetTextCharset(), "ISO-8859-1");
    EXPECT_EQ(SetTextCharset("NO-SUCH-CHARSET"), -1);
    EXPECT_EQ(SetTextCharset(nullptr), -1);
    EXPECT_STREQ(GetTextCharset(), "ISO-8859-1");
    EXPECT_EQ(SetTextCharset("big5"), 0);
    EXPECT_STREQ(GetTextCharset(), "big5");
    Canvas c;
    EXPECT_EQ(GetTextExtentLen(c.hdc, "\xA4\xA4" "a", -1), 18);  // double-byte rule known by any spelling
}

// The fonts are opened once per process, so this runs in a fresh one.
TEST_F(TextTest, WithoutFontsEveryCharacterIsABox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("CORTALIX_FONT_DIR", "/nonexistent-font-folder", 1);
            setenv("CORTALIX_ARABIC_FONT", "/nonexistent-font-folder/a.ttf", 1);
            SetTextCharset("GB2312");
            Canvas c;
            const bool ok = text_missing_glyphs("ab\xD6\xD0", -1) == 3 &&
                            TextOutLen(c.hdc, 0, 0, "ab\xD6\xD0", -1) == 24 && c.count() > 0 &&
                            getArabStringLen("\xD3\xE4") == 12;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- Arabic
TEST_F(TextTest, ArabicWidthIsTheDrawnWidth)
{
    const char *salam = "\xD3\xE4\xC7\xE5";
    ASSERT_EQ(SetTextCharset("GB2312"), 0);
    const int len = getArabStringLen(salam);  // whatever the current charset
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    Canvas c;
    EXPECT_EQ(TextOutLen(c.hdc, 20, 10, salam, -1), len);
    EXPECT_EQ(GetTextExtentLen(c.hdc, salam, -1), len);
    EXPECT_EQ(getArabStringLen(salam), len);
    EXPECT_GT(len, 12);
    const RECT b = c.box();
    EXPECT_GE(b.left, 20);
    EXPECT_LE(b.left, 22);
    EXPECT_LE(b.right, 20 + len);
    EXPECT_GE(b.right, 20 + len - 2);
    EXPECT_GE(b.top, 10);
    EXPECT_LE(b.bottom, 22);
}

TEST_F(TextTest, LamAlefLigatureAddsNoFillerWidth)
{
    const int lam = getArabStringLen("\xE4");
    const int alef = getArabStringLen("\xC7");
    const int lamAlef = getArabStringLen("\xE4\xC7");
    EXPECT_GT(lamAlef, 0);
    EXPECT_LT(lamAlef, lam + alef);  // one ligature glyph, no filler cell
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    EXPECT_EQ(text_missing_glyphs("\xE4\xC7", -1), 0);
    // Within a word, too.
    EXPECT_LT(getArabStringLen("\xD3\xE4\xC7\xE5"),
              getArabStringLen("\xD3\xE4") + getArabStringLen("\xC7\xE5"));
}

TEST_F(TextTest, ArabicFillerBytesAreBlanksOfFixedWidths)
{
    const int widths[] = {0, 1, 2, 6, 12};
    for (int i = 0; i < 5; ++i) {
        const char text[2] = {static_cast<char>(0x80 + i), 0};
        EXPECT_EQ(getArabStringLen(text), widths[i]) << i;
    }
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    EXPECT_EQ(text_missing_glyphs("\x80\x81\x82\x83\x84", -1), 0);
    Canvas c;
    SetBkMode(c.hdc, BM_TRANSPARENT);
    EXPECT_EQ(TextOutLen(c.hdc, 0, 0, "\x84\x83\x82\x81\x80", -1), 21);
    EXPECT_EQ(c.count(), 0);
}

TEST_F(TextTest, ArabicReadsRightToLeftWithPaddingOnTheLeft)
{
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    const int sin = getArabStringLen("\xD3");
    // Logical "sin 1": the digit comes out on the left, from the bitmap font.
    Canvas got;
    EXPECT_EQ(TextOutLen(got.hdc, 0, 0, "\xD3" "1", -1), sin + 6);
    Canvas digit;
    TextOut(digit.hdc, 0, 0, "1");
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(GetPixel(got.hdc, x, y), GetPixel(digit.hdc, x, y)) << x << "," << y;
    // Padding after a text lies to its left.
    Canvas padded;
    EXPECT_EQ(TextOutLen(padded.hdc, 0, 0, "\xD3\x84", -1), sin + 12);
    EXPECT_GE(padded.box().left, 12);
}

// A row of two columns joined by filler glyphs keeps its columns in their
// places from the right, also when the first column ends in Latin letters
// and the second begins with a digit: "sin A", filler, "1" shows the 1 on
// the left, the filler, then "A" and sin on the right.
TEST_F(TextTest, ArabicFillersKeepTheColumnsOfARow)
{
    ASSERT_EQ(SetTextCharset("ISO-8859-6"), 0);
    const int sin = getArabStringLen("\xD3");
    Canvas got;
    EXPECT_EQ(TextOutLen(got.hdc, 0, 0, "\xD3 A\x84" "1", -1), sin + 6 + 6 + 12 + 6);
    Canvas digit, letter;
    TextOut(digit.hdc, 0, 0, "1");
    TextOut(letter.hdc, 0, 0, "A");
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 6; ++x) {
            ASSERT_EQ(GetPixel(got.hdc, x, y), GetPixel(digit.hdc, x, y)) << "the value: " << x << "," << y;
            ASSERT_EQ(GetPixel(got.hdc, 18 + x, y), GetPixel(letter.hdc, x, y)) << "the name: " << x << "," << y;
        }
}

// ---------------------------------------------------------------- fonts
struct NameCase {
    const char *name;
    int width, height;
};

TEST(FontNames, WidthAndHeightFieldsAreParsedSafely)
{
    const NameCase cases[] = {
        {"rbf-fixed-rrncnn-8-16-ISO8859-1", 8, 16},
        {"rbf-song-rrncnn-12-12-GB2312", 12, 12},
        {"a-b-c-24-24-x", 24, 24},
        {"a-b-c-8-16", 8, 16},
        {"a-b-c-8", 8, -1},
        {"a-b-c-x-16-y", -1, 16},
        {"a-b-c-8x-16-y", -1, 16},
        {"a-b-c--16-y", -1, 16},
        {"a-b-c-123456-16-y", -1, 16},
        {"a-b-c-8-+16-y", 8, -1},
        {"a-b-c", -1, -1},
        {"rbf", -1, -1},
        {"", -1, -1},
        {"----", -1, -1},
    };
    for (const NameCase &nc : cases) {
        SCOPED_TRACE(nc.name);
        EXPECT_EQ(fontGetWidthFromName(nc.name), nc.width);
        EXPECT_EQ(fontGetHeightFromName(nc.name), nc.height);
    }
    EXPECT_EQ(fontGetWidthFromName(nullptr), -1);
    EXPECT_EQ(fontGetHeightFromName(nullptr), -1);
}

TEST(FontNames, OnlyCompleteNamesMakeFonts)
{
    for (const char *bad : {"a-b-c-8-16", "a-b-c-8-16-", "a-b-c-0-16-x", "a-b-c-8-0-x", "a-b-c-999-16-x",
                            "a-b-c-x-16-y", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(CreateLogFontByName(bad), nullptr);
    }
    EXPECT_EQ(CreateLogFontByName(nullptr), nullptr);
    PLOGFONT f = CreateLogFontByName("rbf-fixed-rrncnn-8-16-ISO8859-1");
    ASSERT_NE(f, nullptr);
    DestroyLogFont(f);
    DestroyLogFont(nullptr);
}

TEST_F(TextTest, LogicalFontDrawsTheSameGlyphsInItsCell)
{
    PLOGFONT f = CreateLogFontByName("rbf-fixed-rrncnn-8-16-ISO8859-1");
    ASSERT_NE(f, nullptr);
    Canvas big, sys;
    EXPECT_EQ(SelectFont(big.hdc, f), nullptr);
    EXPECT_EQ(GetTextExtentLen(big.hdc, "ab", -1), 16);
    EXPECT_EQ(TextOutLen(big.hdc, 0, 0, "a", -1), 8);
    TextOutLen(sys.hdc, 1, 2, "a", -1);  // centred: (8-6)/2 and (16-12)/2
    EXPECT_EQ(big.pixels(), sys.pixels());

    RECT rc{0, 0, 100, 100};
    EXPECT_EQ(DrawTextEx(big.hdc, "a\nb", -1, &rc, 0, 0), 32);

    ASSERT_EQ(SetTextCharset("GB2312"), 0);
    EXPECT_EQ(GetTextExtentLen(big.hdc, "\xD6\xD0" "a", -1), 24);

    // A destroyed font still selected draws as the system font.
    DestroyLogFont(f);
    EXPECT_EQ(GetTextExtentLen(big.hdc, "ab", -1), 12);
    DestroyLogFont(f);  // twice: ignored
}

TEST(SysFont, CellSizes)
{
    EXPECT_EQ(GetSysCharWidth(), 6);
    EXPECT_EQ(GetSysCCharWidth(), 12);
    EXPECT_EQ(GetSysCharHeight(), 12);
}

}  // namespace
