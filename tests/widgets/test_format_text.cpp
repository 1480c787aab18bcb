// Text layout: wrapping rules, table layout, helpers and the Arabic rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gui.h"
#include "resources/Language.h"
#include "widgets/FormatText.h"

namespace {

// The rows a wrapping function writes, as one string.
std::string Wrap(int (*fn)(const char *, int, char *, int), const std::string &text, int width, int *pRows = nullptr,
                 int outSize = FORMAT_COLUMN_SIZE)
{
    // The buffer is 16 bytes larger than outSize and is prefilled with '@', so any byte written
    // past the claimed rows, including past outSize itself, shows up in the check below.
    std::vector<char> out(static_cast<size_t>(outSize) + 16, '@');
    // The wrapper returns a row count and each row is exactly width bytes, so rows * width is the
    // number of bytes it claims to have written.
    const int rows = fn(text.c_str(), width, out.data(), outSize);
    if (pRows)
        *pRows = rows;
    // Nothing may be written beyond the rows.
    for (size_t i = static_cast<size_t>(rows) * width; i < out.size(); ++i)
        EXPECT_EQ(out[i], '@') << "byte " << i << " written beyond the rows";
    // Only the claimed rows are returned, with no terminator, so an empty text gives zero rows and
    // an empty string.
    return std::string(out.data(), static_cast<size_t>(rows) * width);
}

// SetLanguage is global state and several tests change it, so each test here starts again from
// English.
class FormatTextTest : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(LANG_EN); }
};

// The two wrappers get the same input and width. The cases show where they differ: a slash at a
// row end, and blanks that follow a full row.
struct WrapCase {
    const char *name;
    std::string text;
    int width;
    std::string rows00;  // InitColumn00
    std::string rows11;  // InitColumn11
};

TEST_F(FormatTextTest, WrapsByTheRules)
{
    // Every expected string is rows * width bytes, padded with blanks. For example, "ab cdef" at
    // width 5 leaves only 2 bytes after "ab ", which cannot hold the 4-byte "cdef", so the rows
    // are "ab   " and "cdef ". For "abc/def" at width 4, InitColumn00 drops the slash ("abc " "def
    // "), but InitColumn11 keeps it as the fourth byte of row 0.
    const std::vector<WrapCase> cases = {
        {"blank after a word ends the row", "abc def", 4, "abc def ", "abc def "},
        {"word longer than the width is cut", "abcdefgh", 5, "abcdefgh  ", "abcdefgh  "},
        {"word moves to the next row", "ab cdef", 5, "ab   cdef ", "ab   cdef "},
        {"soft break dropped at the row end", "abc/def", 4, "abc def ", "abc/def "},
        {"soft break dropped at the row start", "abcd/ef", 4, "abcdef  ", "abcdef  "},
        {"soft break inside a row is kept", "a/b", 4, "a/b ", "a/b "},
        {"line end right after a full row", "abcd\nefgh", 4, "abcdefgh", "abcdefgh"},
        {"CR LF right after a full row", "abcd\r\nefgh", 4, "abcdefgh", "abcdefgh"},
        {"empty line gives an empty row", "ab\n\ncd", 4, "ab      cd  ", "ab      cd  "},
        {"a line of only a slash gives an empty row", "ab\n/\ncd", 4, "ab      cd  ", "ab      cd  "},
        {"only a slash", "/", 3, "   ", "   "},
        {"digit 0 is a break byte", "abc0efg", 5, "abc0 efg  ", "abc0 efg  "},
        {"digits 1 to 9 are not", "abc1efg", 5, "abc1efg   ", "abc1efg   "},
        {"blanks after a full row", "abcd   ef", 4, "abcdef  ", "abcd    ef  "},
        {"full row then blank then word", "abc  de", 3, "abcde ", "abc   de "},
        {"text ending with a line end", "ab\n", 4, "ab  ", "ab  "},
        {"empty text", "", 4, "", ""},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        int rows = -1;
        EXPECT_EQ(Wrap(InitColumn00, c.text, c.width, &rows), c.rows00);
        // The row count must agree with the length of the text, so rows made only of padding are
        // counted too.
        EXPECT_EQ(rows * c.width, static_cast<int>(c.rows00.size()));
        EXPECT_EQ(Wrap(InitColumn11, c.text, c.width, &rows), c.rows11);
        EXPECT_EQ(rows * c.width, static_cast<int>(c.rows11.size()));
    }
}

// Bytes of 0x80 and above are halves of characters in the double-byte
// languages and letters in the one-byte ones, where a word keeps them.
TEST_F(FormatTextTest, HighBytesFollowTheLanguagesEncoding)
{
    // Each case sets its own language, and only InitColumn00 is checked.
    struct LanguageCase {
        const char *name;
        int language;
        std::string text;
        int width;
        std::string rows00;
    };
    const std::string cn5 = "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5";  // five GB2312 characters
    const std::string ru = "\xBF\xE0\xDE\xD2\xD5\xE0\xDA\xD0 \xD1\xDB\xDE\xDA\xD0";  // two ISO 8859-5 words
    // Worked example for the first case: a width of 5 holds two double-byte characters (4 bytes),
    // because a fifth byte would split one. The five characters therefore take 4, 4 and 2 bytes,
    // and each row is padded with blanks to 5.
    const std::vector<LanguageCase> cases = {
        {"double-byte never split", LANG_CN, cn5, 5,
         cn5.substr(0, 4) + " " + cn5.substr(4, 4) + " " + cn5.substr(8, 2) + "   "},
        {"a double-byte character is a place to break", LANG_CN, "\xB0\xA1" "abcd", 4, "\xB0\xA1  abcd"},
        {"umlaut inside a German word", LANG_DE, "Die Pr\xFC" "fung l\xE4uft", 8,
         "Die     Pr\xFC" "fung l\xE4uft   "},
        {"umlaut at the row end", LANG_DE, "ab Ger\xE4t", 7, "ab     Ger\xE4t  "},
        {"Cyrillic words", LANG_RU, ru, 11, ru.substr(0, 9) + "  " + ru.substr(9) + "      "},
        {"a one-byte word longer than the row is cut", LANG_RU, ru, 6,
         ru.substr(0, 6) + ru.substr(6, 3) + "   " + ru.substr(9) + " "},
    };
    for (const LanguageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The language stays changed after the loop, and the fixture's SetUp puts English back for
        // the next test.
        SetLanguage(c.language);
        int rows = -1;
        EXPECT_EQ(Wrap(InitColumn00, c.text, c.width, &rows), c.rows00);
    }
}

TEST_F(FormatTextTest, DoubleByteTextNeverSplitsACharacter)
{
    SetLanguage(LANG_CN);
    // An ASCII prefix shifts the characters against the row ends.
    std::string text = "ab";
    // The text is 2 ASCII bytes followed by 20 copies of one double-byte character, 42 bytes in
    // all.
    for (int k = 0; k < 20; ++k)
        text += "\xD6\xD0";
    // Widths from 2 to 9 cover both even and odd row sizes, so the characters meet the row ends at
    // every offset.
    for (int width = 2; width <= 9; ++width) {
        SCOPED_TRACE(width);
        int rows = 0;
        const std::string out = Wrap(InitColumn00, text, width, &rows);
        std::string joined;
        for (int r = 0; r < rows; ++r) {
            std::string row = out.substr(static_cast<size_t>(r) * width, width);
            // Each row holds whole characters: its double-byte run is even.
            int high = 0;
            for (unsigned char ch : row)
                high += ch >= 0x80;
            EXPECT_EQ(high % 2, 0) << "row " << r;
            // Trailing padding is removed before the rows are joined. On an all-blank row,
            // find_last_not_of gives npos and npos + 1 wraps to 0, so the whole row is erased.
            row.erase(row.find_last_not_of(' ') + 1);
            joined += row;
        }
        // The text has no blanks, so the joined rows must equal it byte for byte: nothing dropped
        // and nothing doubled.
        EXPECT_EQ(joined, text);
    }
}

TEST_F(FormatTextTest, WrappingStopsAtTheOutputSize)
{
    int rows = 0;
    // Four rows are needed, only two whole rows fit in 9 bytes.
    const std::string out = Wrap(InitColumn00, "aaaa bbbb cccc dddd", 4, &rows, 9);
    // Nine bytes hold two 4-byte rows and one spare byte. The partial third row is not written,
    // and Wrap checks that byte 8 onwards is still '@'.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(out, "aaaabbbb");
    // Degenerate widths write nothing.
    char buf[8] = {'@', '@', '@', '@', '@', '@', '@', '@'};
    // A width of zero or below returns 0 rows, and buf[0] keeps its '@', so nothing was written.
    EXPECT_EQ(InitColumn00("abc", 0, buf, sizeof buf), 0);
    EXPECT_EQ(InitColumn11("abc", -3, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '@');
}

TEST_F(FormatTextTest, DoubleByteCharacterInAOneByteColumnStillAdvances)
{
    SetLanguage(LANG_CN);
    int rows = 0;
    // A 1-byte row cannot hold the two-byte character whole, so its bytes go onto two rows; the
    // count of 2 shows the wrapper still advances.
    const std::string out = Wrap(InitColumn00, "\xB0\xA1", 1, &rows);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(out, "\xB0\xA1");
}

TEST_F(FormatTextTest, TableJoinsColumnsWithSeparators)
{
    // Each column width includes one trailing separator byte. Column 0 gives 5 text bytes plus a
    // blank, column 1 gives 19 plus a blank, so every table row is 26 bytes. The description wraps
    // onto three rows, and column 0 is padded with 6 blanks on rows 2 and 3.
    TABLEFORMAT fmt{};
    fmt.iMode = 1;
    fmt.iColumnNum = 2;
    fmt.iColumnKind[0] = 1;
    fmt.iColumnWidth[0] = 6;
    fmt.iColumnWidth[1] = 20;
    char dest[256];
    FormatTable(&fmt, dest, sizeof dest, "P0101", "Mass air flow circuit range problem");
    const std::string expect = std::string("P0101 ") + "Mass air flow      " + " " + "      " +
                               "circuit range      " + " " + "      " + "problem            " + " ";
    EXPECT_EQ(std::string(dest), expect);
    EXPECT_EQ(strlen(dest) % 26, 0u);
}

TEST_F(FormatTextTest, TableEdgeCases)
{
    char dest[64];
    TABLEFORMAT one{};
    one.iColumnNum = 1;
    one.iColumnWidth[0] = 5;

    // Column 0 is trimmed; the caller's text is not changed.
    char text[] = "  ab  ";
    // "  ab  " is trimmed to "ab" and padded to the 5-byte column. The trim works on a copy, as
    // the check on text shows.
    FormatTable(&one, dest, sizeof dest, text);
    EXPECT_STREQ(dest, "ab   ");
    EXPECT_STREQ(text, "  ab  ");

    // Longer than the destination: cut to size - 1 and terminated.
    memset(dest, '@', sizeof dest);
    // The single row would be "aaaa " "bbbb " "cccc " (15 bytes). With a size of 8 it is cut to 7
    // bytes and terminated at dest[7], and dest[8] stays '@'.
    FormatTable(&one, dest, 8, "aaaa bbbb cccc");
    EXPECT_STREQ(dest, "aaaa bb");
    EXPECT_EQ(dest[8], '@');

    // Exactly as long as the destination: still cut, never one byte over.
    memset(dest, '@', sizeof dest);
    // The two rows make exactly 10 bytes, but with the terminator only 9 fit, so the last blank is
    // dropped and dest[9] holds the terminator.
    FormatTable(&one, dest, 10, "aaaa bbbb");
    EXPECT_STREQ(dest, "aaaa bbbb");
    EXPECT_EQ(dest[10], '@');

    // Bad column counts give an empty text.
    TABLEFORMAT bad{};
    bad.iColumnNum = 25;
    // "old" is set first, so the check proves dest is rewritten as empty rather than left
    // unchanged.
    strcpy(dest, "old");
    FormatTable(&bad, dest, sizeof dest, "x");
    EXPECT_STREQ(dest, "");
    bad.iColumnNum = 0;
    strcpy(dest, "old");
    FormatTable(&bad, dest, sizeof dest);
    EXPECT_STREQ(dest, "");

    // Mode 0 ignores the kind: a column of kind 1 still drops its end slash.
    TABLEFORMAT two{};
    two.iMode = 0;
    two.iColumnNum = 2;
    two.iColumnKind[0] = 1;
    two.iColumnWidth[0] = 5;
    two.iColumnWidth[1] = 3;
    FormatTable(&two, dest, sizeof dest, "abc/def", "x");
    EXPECT_STREQ(dest, "abc  x  def     ");
    // With mode 1, the kind-1 column keeps the slash at its row end ("abc/"), as InitColumn11
    // does; with mode 0 it was dropped, as InitColumn00 does.
    two.iMode = 1;
    FormatTable(&two, dest, sizeof dest, "abc/def", "x");
    EXPECT_STREQ(dest, "abc/ x  def     ");
}

TEST_F(FormatTextTest, TableIsBoundedByTheJoinArea)
{
    // 24 columns, each 1024 bytes of text: far more than the join area.
    TABLEFORMAT fmt{};
    fmt.iColumnNum = FORMAT_MAX_COLUMNS;
    std::string big(3000, 'x');
    std::vector<const char *> texts;
    for (int c = 0; c < FORMAT_MAX_COLUMNS; ++c) {
        fmt.iColumnWidth[c] = 2000;  // wider than a column area
        texts.push_back(big.c_str());
    }
    // The destination is 8192 bytes, so its size is not what limits the result. The length of
    // FORMAT_JOIN_SIZE - 1 shows that the internal join area caps the table.
    std::vector<char> dest(8192, '@');
    FormatTableArray(&fmt, dest.data(), static_cast<int>(dest.size()), texts.data());
    EXPECT_EQ(strlen(dest.data()), static_cast<size_t>(FORMAT_JOIN_SIZE - 1));
}

TEST_F(FormatTextTest, Helpers)
{
    char a[] = " \t a b \t ";
    // trim removes blanks and tabs at both ends in place and returns the new start; an all-blank
    // string becomes empty.
    EXPECT_STREQ(trim(a), "a b");
    char b[] = "   ";
    EXPECT_STREQ(trim(b), "");

    char c[] = "one\\ntwo\\n\\x";
    // Each backslash-n pair becomes a blank and a line end, so the length stays 12. Other escapes,
    // such as backslash-x, are left as they are, and the return value is the length.
    EXPECT_EQ(ChangeChar(c), 12);
    EXPECT_STREQ(c, "one \ntwo \n\\x");
    char d[] = "end\\";
    // A backslash at the very end has nothing after it and is left unchanged.
    EXPECT_EQ(ChangeChar(d), 4);
    EXPECT_STREQ(d, "end\\");

    // The row count is the length divided by the width, rounded up: 5 characters at width 5 give 1
    // row, 6 give 2. An empty text or a width of 0 gives 0.
    EXPECT_EQ(ListCtrlGetTextRowNum("", 5), 0);
    EXPECT_EQ(ListCtrlGetTextRowNum("abcde", 5), 1);
    EXPECT_EQ(ListCtrlGetTextRowNum("abcdef", 5), 2);
    EXPECT_EQ(ListCtrlGetTextRowNum("abc", 0), 0);

    char buf[8] = {};
    // Row r of width w starts at byte r * w. Row 1 of width 4 is "efgh", row 2 is the 2-byte
    // remainder "ij", and row 3 starts past the end, so it copies nothing. The return value is the
    // number of bytes copied.
    EXPECT_EQ(ListCtrlGetRowText("abcdefghij", buf, sizeof buf, 1, 4), 4);
    EXPECT_STREQ(buf, "efgh");
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(ListCtrlGetRowText("abcdefghij", buf, sizeof buf, 2, 4), 2);
    EXPECT_STREQ(buf, "ij");
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(ListCtrlGetRowText("abcdefghij", buf, sizeof buf, 3, 4), 0);
    EXPECT_STREQ(buf, "");
    // The buffer bounds the copy and stays terminated.
    char small[4] = {};
    // A 4-byte buffer holds 3 bytes plus the terminator, so the 8-byte row is cut to "abc" and 3
    // is returned.
    EXPECT_EQ(ListCtrlGetRowText("abcdefghij", small, sizeof small, 0, 8), 3);
    EXPECT_STREQ(small, "abc");
}

// ---------------------------------------------------------------- Arabic

class ArabicLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(LANG_AR); }
    // Restoring English keeps the Arabic setting from leaking into tests that rely on the default
    // language.
    void TearDown() override { SetLanguage(LANG_EN); }
    // An Arabic word (ISO 8859-6 letters).
    const std::string word = "\xC7\xE4\xD3\xC7\xC8";  // 5 letters
};

TEST_F(ArabicLayoutTest, RowIsPaddedToItsWidthWithFillerGlyphs)
{
    const int width = 20;
    // The word must have a nonzero pixel width, or the padding checks below would prove nothing.
    ASSERT_GT(GetArabicStringDotNumber(word.c_str()), 0);
    char out[FORMAT_COLUMN_SIZE];
    memset(out, '@', sizeof out);
    const int rows = InitColumn00(word.c_str(), width, out, sizeof out);
    ASSERT_EQ(rows, 1);
    EXPECT_EQ(std::string(out, word.size()), word);
    // In Arabic the padding after the word is made of filler glyphs from ARABIC_FILL_4 up to
    // ARABIC_FILL_0, not blanks.
    for (int i = static_cast<int>(word.size()); i < width; ++i) {
        const unsigned char ch = static_cast<unsigned char>(out[i]);
        EXPECT_TRUE(ch >= ARABIC_FILL_4 && ch <= ARABIC_FILL_0) << "byte " << i << " = " << int(ch);
    }
    // The byte at the width is still '@', so exactly one row was written.
    EXPECT_EQ(out[width], '@');
    // The fillers bring the row to the width of width system characters.
    const std::string row(out, width);
    // The fillers are chosen so that the row's pixel width exactly equals width system characters.
    EXPECT_EQ(GetArabicStringDotNumber(row.c_str()), width * GetSysCharWidth());
    // The widest fillers come first.
    EXPECT_EQ(static_cast<unsigned char>(out[word.size()]), ARABIC_FILL_0);
}

TEST_F(ArabicLayoutTest, WrappedRowsFitTheirPixelWidth)
{
    std::string text;
    // The text is eight 5-letter words, each followed by a blank, 48 bytes in all.
    for (int k = 0; k < 8; ++k)
        text += word + " ";
    const int width = 12;
    char out[FORMAT_COLUMN_SIZE];
    const int rows = InitColumn00(text.c_str(), width, out, sizeof out);
    ASSERT_GT(rows, 1);
    std::string letters;
    for (int r = 0; r < rows; ++r) {
        std::string row(out + r * width, width);
        // Rows are limited by pixel width, not only by byte count, so no row may be wider than
        // width system characters.
        EXPECT_LE(GetArabicStringDotNumber(row.c_str()), width * GetSysCharWidth()) << "row " << r;
        // Bytes above ARABIC_FILL_0 that are not blanks count as letters; fillers and blanks are
        // skipped.
        for (unsigned char ch : row)
            if (ch > ARABIC_FILL_0 && ch != ' ')
                letters += static_cast<char>(ch);
    }
    std::string expect;
    for (char ch : text)
        if (ch != ' ')
            expect += ch;
    EXPECT_EQ(letters, expect);  // nothing lost, nothing doubled
}

TEST_F(ArabicLayoutTest, TablePaddingAndSeparatorUseFillers)
{
    TABLEFORMAT fmt{};
    fmt.iColumnNum = 2;
    fmt.iColumnWidth[0] = 4;
    fmt.iColumnWidth[1] = 6;
    char dest[64];
    // Column 1 has two rows, column 0 one: column 0 gets a padding row.
    FormatTable(&fmt, dest, sizeof dest, "\xC7", "\xC7\n\xC8");
    ASSERT_EQ(strlen(dest), 20u);
    // Row 2, column 0: 3 bytes of budget 15 -> 0x84 (12), 0x82 (2), 0x81 (1).
    EXPECT_EQ(static_cast<unsigned char>(dest[10]), 0x84);
    EXPECT_EQ(static_cast<unsigned char>(dest[11]), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(dest[12]), 0x81);
    // Separators after every column.
    EXPECT_EQ(static_cast<unsigned char>(dest[3]), ARABIC_FILL_4);
    EXPECT_EQ(static_cast<unsigned char>(dest[9]), ARABIC_FILL_4);
    EXPECT_EQ(static_cast<unsigned char>(dest[13]), ARABIC_FILL_4);
    EXPECT_EQ(static_cast<unsigned char>(dest[19]), ARABIC_FILL_4);
}

TEST_F(ArabicLayoutTest, FillArabicSpaceOnAnEmptyRow)
{
    char row[16] = {};
    // On an empty row, FillArabicSpace writes exactly 5 filler bytes and terminates them.
    FillArabicSpace(row, 5);
    EXPECT_EQ(strlen(row), 5u);
    // 30 pixels: 12 + 12 + 6, then zero-width fillers.
    EXPECT_EQ(GetArabicStringDotNumber(row), 5 * GetSysCharWidth());
    // The first filler written is the widest one, since its one-byte width equals that of 0x84
    // alone.
    EXPECT_EQ(GetArabicTextWidth(row, 1), GetArabicStringDotNumber("\x84"));
}

}  // namespace
