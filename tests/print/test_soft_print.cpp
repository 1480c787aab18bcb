// Rendering texts into bit-image lines: what reaches the printer is decoded
// back into dots and compared with the font files.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "PrintTestSupport.h"
#include "platform/device.h"
#include "platform/internal.h"
#include "print/soft-print.h"

using namespace printtest;

namespace {

// Prints texts through the soft-print path with fonts installed by the PrinterWorld fixture,
// decodes the bytes sent to the printer back into a dot roll, and compares regions of that roll
// with glyphs read straight from the font files. Printed widths are counted in bytes of 8 dots,
// rounded up, on a 384-dot line of 48 bytes; single-byte glyphs are 12 dots wide, double-byte ones
// 24, both 24 rows high. The last tests call the glyph loading, column turning and line joining
// functions one at a time. kZhongIndex counts 94 cells per row from 0xA1: 53*94 + 47 = 5029.
const std::string kZhong = "\xD6\xD0";  // GB2312 U+4E2D
const long kZhongIndex = (0xD6 - 0xA1) * 94 + (0xD0 - 0xA1);

class SoftPrint : public PrinterWorld {};

TEST_F(SoftPrint, TwelveDotLineHoldsThirtyTwoCharacters)
{
    // The FontCase table below shows this value printing from the ISO 8859-1 file, where glyph
    // index is byte minus 32.
    SetDeviceLanguage(5);  // German
    InstallFonts({"12x24ISO8859-1.bin"});
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg";  // 33 characters
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode(text, &s);
    // 32 characters fill 32*12 = 384 dots (48 bytes); the 33rd wraps alone and its 12 dots round
    // up to 2 bytes.
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{48, 2}));
    // Two image lines of 24 rows each.
    ASSERT_EQ(roll.Rows(), 48);
    for (size_t i = 0; i < text.size(); ++i) {
        // Characters 0 to 31 sit at x = i*12 on the first line; the 33rd starts the second line at
        // x = 0, y = 24.
        const int x = i < 32 ? static_cast<int>(i) * 12 : 0;
        const int y = i < 32 ? 0 : 24;
        Glyph g = FileGlyph(BuiltFont("12x24ISO8859-1.bin"), static_cast<unsigned char>(text[i]) - 32, 12);
        // A glyph without dots would match any blank area, so each compared glyph must have some.
        ASSERT_GT(g.Count(), 0);
        EXPECT_TRUE(RollShows(roll, x, y, g)) << "character " << i;
    }
    EXPECT_TRUE(s.messages.empty());
}

// The font file and glyph index each language prints a byte with.
struct FontCase {
    int deviceValue;
    unsigned char byte;
    const char *file;
    // Offset subtracted from the byte to get the glyph index: 0xC6 with base 32 is glyph 166, with
    // base 1 glyph 197.
    int base;
};

TEST_F(SoftPrint, EachLanguagePrintsWithItsFontFile)
{
    const FontCase cases[] = {
        {5, 0xC6, "12x24ISO8859-1.bin", 32},   // German: AE
        {13, 0xE9, "12x24ISO8859-1.bin", 32},  // Dutch: e acute
        {8, 0xC6, "12x24ISO8859-5.bin", 32},   // Russian: TSE
        {11, 0xC6, "12x24ISO8859-2.bin", 1},   // Polish: C acute
        {16, 0xF5, "12x24ISO8859-2.bin", 1},   // Hungarian: o double acute
        {12, 0xD0, "12x24ISO8859-3.bin", 32},  // Turkish: G breve
        {15, 0xC6, "12x24ISO8859-7.bin", 32},  // Greek: ZETA
        {2, 'A', "12x24.bin", 0},              // Chinese, below 0x80
        {3, 'A', "12x24.bin", 0},              // Chinese traditional
        {4, 'A', "12x24.bin", 0},              // Japanese
        {0, 'A', "12x24.bin", 0},              // English with the GB font
        {17, 'A', "12x24.bin", 0},             // unknown value: English
    };
    InstallAllFonts();
    for (const FontCase &c : cases) {
        SCOPED_TRACE(std::string("device value ") + std::to_string(c.deviceValue));
        SetDeviceLanguage(c.deviceValue);
        PrinterStream s;
        // Two copies of the byte let the test find the glyph at both x = 0 and x = 12; together
        // they span 24 dots, 3 bytes.
        PrinterRoll roll = PrintAndDecode(std::string(2, static_cast<char>(c.byte)), &s);
        // For the Chinese and English cases 'A' is below 0x80 and comes from the single-byte
        // 12x24.bin at index 65, base 0.
        Glyph g = FileGlyph(BuiltFont(c.file), c.byte - c.base, 12);
        ASSERT_GT(g.Count(), 0);
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{3}));
        EXPECT_TRUE(RollShows(roll, 0, 0, g));
        EXPECT_TRUE(RollShows(roll, 12, 0, g));
    }
}

TEST_F(SoftPrint, SixteenDoubleByteCharactersFillALine)
{
    SetDeviceLanguage(2);
    InstallFonts({"12x24.bin", "gb24song.bin"});
    std::string text;
    // 17 characters: 16*24 = 384 dots fill the first line and the 17th wraps, its 24 dots giving 3
    // bytes.
    for (int i = 0; i < 17; ++i)
        text += kZhong;
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode(text, &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{48, 3}));
    Glyph g = FileGlyph(BuiltFont("gb24song.bin"), kZhongIndex, 24);
    ASSERT_GT(g.Count(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(RollShows(roll, i * 24, 0, g)) << i;
    EXPECT_TRUE(RollShows(roll, 0, 24, g));
}

TEST_F(SoftPrint, WideCharacterAtDot372StartsTheNextLine)
{
    SetDeviceLanguage(2);
    InstallFonts({"12x24.bin", "gb24song.bin"});
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode(std::string(31, 'A') + kZhong, &s);
    // 31 x 12 = 372 dots: sent 47 units (376 dots) wide.
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{47, 3}));
    // The wide character opens the second line at x = 0.
    EXPECT_TRUE(RollShows(roll, 0, 24, FileGlyph(BuiltFont("gb24song.bin"), kZhongIndex, 24)));
    // The 12 dots left at the end of the first line stay blank rather than holding part of the
    // character.
    EXPECT_TRUE(RollBlank(roll, 372, 0, 12, 24));
}

TEST_F(SoftPrint, Big5AndJapaneseCharactersComeFromTheirFiles)
{
    InstallAllFonts();
    struct {
        int deviceValue;
        std::string text;
        const char *file;
        long index;
    } cases[] = {
        {3, "\xA4\x40", "b524ming.bin", 8836 + (0xA4 - 0xA1) * 63 + 0},          // trail below 0x80
        {3, "\xA4\xA4", "b524ming.bin", (0xA4 - 0xA1) * 94 + (0xA4 - 0xA1)},      // trail 0xA1 and above
        {4, "\xC6\xFC", "jp24.bin", (0xC6 - 0xA1) * 94 + (0xFC - 0xA1)},          // EUC-JP
    };
    for (const auto &c : cases) {
        SetDeviceLanguage(c.deviceValue);
        PrinterStream s;
        // The leading "A" puts the double-byte glyph at x = 12, and 12 + 24 = 36 dots round up to
        // 5 bytes.
        PrinterRoll roll = PrintAndDecode("A" + c.text, &s);
        // 8836 = 94*94 row-cell entries come before the 63-column block, so 0xA4 0x40 is 8836 +
        // 3*63 = 9025; 0xA4 0xA4 is 3*94 + 3 = 285 and the EUC-JP code 37*94 + 91 = 3569.
        Glyph g = FileGlyph(BuiltFont(c.file), c.index, 24);
        ASSERT_GT(g.Count(), 0);
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{5}));
        EXPECT_TRUE(RollShows(roll, 12, 0, g)) << c.file << " " << c.index;
    }
}

TEST_F(SoftPrint, TabAdvances128DotsAndWrapsLikeAGlyph)
{
    SetDeviceLanguage(5);
    InstallFonts({"12x24ISO8859-1.bin"});
    const Glyph b = FileGlyph(BuiltFont("12x24ISO8859-1.bin"), 'B' - 32, 12);
    {
        PrinterStream s;
        PrinterRoll roll = PrintAndDecode("A\tB", &s);
        // The tab takes 128 dots after the 12 of A, so B starts at x = 140.
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{19}));  // 152 dots
        EXPECT_TRUE(RollBlank(roll, 12, 0, 128, 24));
        EXPECT_TRUE(RollShows(roll, 140, 0, b));
    }
    {
        // At 312 dots a tab does not fit: it opens the next line.
        PrinterStream s;
        PrinterRoll roll = PrintAndDecode(std::string(26, 'A') + "\tB", &s);
        // 26 A are 312 dots (39 bytes); 312 + 128 passes 384, so the tab opens line two and B ends
        // at 140 dots, 18 bytes.
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{39, 18}));
        EXPECT_TRUE(RollShows(roll, 128, 24, b));
    }
}

TEST_F(SoftPrint, LineFeeds)
{
    SetDeviceLanguage(5);
    InstallFonts({"12x24ISO8859-1.bin"});
    // A lone newline is one line-feed byte and no image.
    EXPECT_EQ(PrintText("\n"), (std::vector<uint8_t>{0x0A}));

    PrinterStream s;
    // The newline after AB closes its image line with no separate line feed; the second newline
    // has no text before it and becomes the one LineFeed event; the last newline closes the line
    // of C.
    PrintAndDecode("AB\n\nC\n", &s);
    std::vector<PrinterEvent::Kind> kinds;
    for (const PrinterEvent &e : s.events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<PrinterEvent::Kind>{PrinterEvent::DefineImage, PrinterEvent::PrintImage,
                                                      PrinterEvent::LineFeed, PrinterEvent::DefineImage,
                                                      PrinterEvent::PrintImage}));
    // 24 dots for AB, and 12 for C rounded up to 16.
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{3, 2}));
}

TEST_F(SoftPrint, OtherControlCharactersAreSkipped)
{
    SetDeviceLanguage(5);
    InstallFonts({"12x24ISO8859-1.bin"});
    PrinterStream s;
    // 0x01, carriage return and 0x7F take no width, so B lands at x = 12 and the line is 24 dots.
    PrinterRoll roll = PrintAndDecode("A\x01\r\x7F" "B", &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{3}));
    EXPECT_TRUE(RollShows(roll, 12, 0, FileGlyph(BuiltFont("12x24ISO8859-1.bin"), 'B' - 32, 12)));
}

TEST_F(SoftPrint, WithoutTheGbFontTextGoesOutAsPlainBytes)
{
    const std::string text = "Report 12\xB0\n line";
    // No font is installed yet, so for device values 0, 1 and 2 the text, its 0xB0 byte and
    // newline included, reaches the printer byte for byte.
    for (int value : {0, 1, 2}) {
        SetDeviceLanguage(value);
        EXPECT_EQ(have_gb_soft_font(), 0);
        std::vector<uint8_t> bytes = PrintText(text);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << "device value " << value;
    }
    // With the font the same language prints images.
    InstallFonts({"12x24.bin", "gb24song.bin"});
    EXPECT_EQ(have_gb_soft_font(), 1);
    SetDeviceLanguage(0);
    PrinterStream s;
    // With 12x24.bin and gb24song.bin present, device value 0 is rendered as an image as well.
    PrintAndDecode("AB", &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{3}));
}

TEST_F(SoftPrint, MissingOrShortFontFilesLeaveGlyphsBlank)
{
    SetDeviceLanguage(5);
    {
        PrinterStream s;
        // Without any font file the glyphs read blank yet each still takes its 12 dots, so the
        // width stays 3 bytes.
        PrinterRoll roll = PrintAndDecode("AB", &s);
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{3}));
        EXPECT_TRUE(RollBlank(roll, 0, 0, 384, roll.Rows()));
    }
    // A file cut inside the glyph of 'B' (index 34): 'A' is whole, 'B' and
    // 'Z' lie (partly) beyond the end.
    std::vector<uint8_t> font = ReadBytes(BuiltFont("12x24ISO8859-1.bin"));
    // A glyph is 48 bytes (24 rows of 2); 'A' is glyph 33, bytes 1584 to 1631, all kept, and the
    // file stops 20 bytes into glyph 34.
    font.resize(34 * 48 + 20);
    WriteBytes(FontDir() / "12x24ISO8859-1.bin", font);
    PrinterStream s;
    PrinterRoll roll = PrintAndDecode("ABZ", &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{5}));
    EXPECT_TRUE(RollShows(roll, 0, 0, FileGlyph(BuiltFont("12x24ISO8859-1.bin"), 'A' - 32, 12)));
    // B and Z cover x = 12 to 36 and read blank, while ABZ still spans 36 dots, 5 bytes.
    EXPECT_TRUE(RollBlank(roll, 12, 0, 24, 24));
}

TEST_F(SoftPrint, DoubleByteCharacterWithoutTrailByteIsBlank)
{
    SetDeviceLanguage(2);
    InstallFonts({"12x24.bin", "gb24song.bin"});
    PrinterStream s;
    // A lead byte at the end of the text still takes a blank 24-dot cell: 12 + 24 = 36 dots, 5
    // bytes.
    PrinterRoll roll = PrintAndDecode("A\xD6", &s);
    EXPECT_EQ(PrintedWidths(s), (std::vector<int>{5}));
    EXPECT_TRUE(RollBlank(roll, 12, 0, 24, 24));
}

TEST_F(SoftPrint, PprintfFormatsAndCutsLongTextsAtWholeCharacters)
{
    InstallFonts({"12x24ISO8859-1.bin", "12x24.bin", "gb24song.bin"});
    // The device file is emptied before each call so PrinterDecode sees only that call's output.
    WriteBytes(Device(), {});
    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);

    SetDeviceLanguage(5);
    EXPECT_EQ(pprintf(p, "%s-%d\n", "X", 42), 0);
    {
        PrinterStream s;
        PrinterDecode(ReadBytes(Device()), &s);
        // "X-42" is 4 characters, 48 dots, and the newline just ends the line.
        EXPECT_EQ(PrintedWidths(s), (std::vector<int>{6}));  // 4 characters
    }

    // 300 characters: the first 255 are printed (7 lines of 32, then 31).
    WriteBytes(Device(), {});
    EXPECT_EQ(pprintf(p, "%s", std::string(300, 'A').c_str()), 0);
    {
        PrinterStream s;
        PrinterDecode(ReadBytes(Device()), &s);
        // 255 characters give 7 lines of 32 (224) and 31 more, 372 dots, 47 bytes.
        std::vector<int> expected(7, 48);
        expected.push_back(47);
        EXPECT_EQ(PrintedWidths(s), expected);
    }

    // "AA" and 150 two-byte characters: byte 255 would split one, so the text
    // ends after 126 of them (254 bytes): 2 + 15 on the first line, then 6
    // lines of 16 and 15 on the last.
    SetDeviceLanguage(2);
    WriteBytes(Device(), {});
    std::string text = "AA";
    for (int i = 0; i < 150; ++i)
        text += kZhong;
    EXPECT_EQ(pprintf(p, "%s", text.c_str()), 0);
    {
        PrinterStream s;
        PrinterRoll roll = PrinterDecode(ReadBytes(Device()), &s);
        std::vector<int> expected(7, 48);
        // 15 wide characters on the last line make 360 dots, 45 bytes.
        expected.push_back(45);
        EXPECT_EQ(PrintedWidths(s), expected);
        // The 126th wide character is the 15th of the eighth line: x = 14*24 = 336, y = 7*24 =
        // 168.
        EXPECT_TRUE(RollShows(roll, 14 * 24, 7 * 24, FileGlyph(BuiltFont("gb24song.bin"), kZhongIndex, 24)));
    }
    close_printer(p);
}

TEST_F(SoftPrint, NoPrinterSoundsTheToneAndReturnsAtOnce)
{
    const int before = device_beep_count();
    const auto start = std::chrono::steady_clock::now();
    // With no printer each call returns -1 without waiting and sounds the tone once, so the count
    // rises by 2.
    EXPECT_EQ(string_print(nullptr, "A"), -1);
    EXPECT_EQ(pprintf(nullptr, "%s\n", "A"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(device_beep_count(), before + 2);
}

// ---- the building blocks ----

TEST(SoftPrintGlyphs, EnglishGlyphIsPackedIntoABitStreamAndTurnedIntoColumns)
{
    testsupport::TempDir tmp("print_glyph");
    ASSERT_TRUE(tmp.Ok());
    const fs::path file = tmp.path / "font.bin";
    // Glyph 1 of the file: row r has dot r % 12 set; glyph 0 is all black.
    std::vector<uint8_t> data(2 * 48, 0xFF);
    for (int r = 0; r < 24; ++r) {
        // The row word is big-endian with dot 0 in bit 15; row r sets dot r % 12, and 0xF0 clears
        // the 4 bits past dot 11.
        const unsigned bits = 0x8000u >> (r % 12);
        data[48 + 2 * r] = static_cast<uint8_t>(bits >> 8);
        data[48 + 2 * r + 1] = static_cast<uint8_t>(bits & 0xF0);
    }
    WriteBytes(file, data);
    const unsigned char ch = 33;  // base 32: glyph 1
    unsigned char glyph[EN_GLYPH_BITS_BYTES];
    // Byte 33 with base 32 reads the second 48-byte glyph; rows come out packed at 12 bits each,
    // most significant bit first, without padding, 288 bits in all.
    ASSERT_EQ(get_enchar_data(&ch, glyph, sizeof glyph, file.c_str(), 32), 0);
    for (int r = 0; r < 24; ++r) {
        for (int x = 0; x < 12; ++x) {
            const int bit = r * 12 + x;
            EXPECT_EQ((glyph[bit / 8] >> (7 - bit % 8)) & 1, x == r % 12 ? 1 : 0) << r << "," << x;
        }
    }
    // Turns the row bit stream in place into 12 columns of 3 bytes, the top row in the highest bit
    // of the first byte.
    chardata2picdata(glyph, 12, 24);
    // Column x: dots in rows x and x + 12.
    for (int x = 0; x < 12; ++x) {
        const uint32_t column = static_cast<uint32_t>(glyph[3 * x]) << 16 | glyph[3 * x + 1] << 8 | glyph[3 * x + 2];
        // Since row r sets dot r % 12, column x holds rows x and x + 12.
        EXPECT_EQ(column, (0x800000u >> x) | (0x800000u >> (x + 12))) << x;
    }
    // Bytes below the file's first glyph and past its end read blank.
    const unsigned char low = 31;
    const unsigned char high = 40;
    memset(glyph, 0xAA, sizeof glyph);
    // 31 lies below the base and 40 is glyph 8 of a 2-glyph file; both return -1 and zero the
    // whole buffer over its 0xAA fill.
    EXPECT_EQ(get_enchar_data(&low, glyph, sizeof glyph, file.c_str(), 32), -1);
    EXPECT_EQ(std::count(glyph, glyph + sizeof glyph, 0), static_cast<long>(sizeof glyph));
    memset(glyph, 0xAA, sizeof glyph);
    EXPECT_EQ(get_enchar_data(&high, glyph, sizeof glyph, file.c_str(), 32), -1);
    EXPECT_EQ(std::count(glyph, glyph + sizeof glyph, 0), static_cast<long>(sizeof glyph));
    // A buffer too small is refused before anything is written.
    unsigned char small[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(get_enchar_data(&ch, small, sizeof small, file.c_str(), 32), -1);
    // The last byte still holding 1 shows nothing was written.
    EXPECT_EQ(small[7], 1);
}

TEST(SoftPrintGlyphs, DoubleByteCodesOutsideTheFontAreBlank)
{
    const char *font = PRINTER_FONT_FILES_DIR "/b524ming.bin";
    unsigned char glyph[CN_GLYPH_BYTES];
    // Each code has a lead or trail byte outside the ranges the Big5 indexing accepts, so each
    // must give -1 and a zeroed buffer.
    const unsigned char bad[][2] = {{0xA4, 0x30}, {0xA4, 0x90}, {0x90, 0xA4}, {0xA4, 0xFF}};
    for (const auto &c : bad) {
        memset(glyph, 0xAA, sizeof glyph);
        EXPECT_EQ(get_cnchar_data(c, glyph, sizeof glyph, font, CN_INDEX_BIG5), -1);
        EXPECT_EQ(std::count(glyph, glyph + sizeof glyph, 0), static_cast<long>(sizeof glyph));
    }
    // The 63-column block exists only for Big5.
    const unsigned char low[2] = {0xA4, 0x40};
    EXPECT_EQ(get_cnchar_data(low, glyph, sizeof glyph, font, CN_INDEX_BIG5), 0);
    // In row-cell mode the same code has a trail byte below 0xA1 and is refused.
    EXPECT_EQ(get_cnchar_data(low, glyph, sizeof glyph, PRINTER_FONT_FILES_DIR "/gb24song.bin", CN_INDEX_ROW_CELL), -1);
}

TEST(SoftPrintGlyphs, LinkCharDataRefusesGlyphsPastTheLine)
{
    std::vector<unsigned char> line(PRINTER_LINE_BYTES, 0);
    std::vector<unsigned char> glyph(24 * 3, 0xFF);
    // A 24-dot glyph at column 360 ends exactly at 384; the return is the next free column, bytes
    // go 3 per column from 360*3, and column 359 stays untouched.
    EXPECT_EQ(link_char_data(line.data(), PRINTER_LINE_BYTES, glyph.data(), 360, 24, 24), 384);
    EXPECT_EQ(line[360 * 3], 0xFF);
    EXPECT_EQ(line[359 * 3 + 2], 0);
    // At 361 it would end at 385, so nothing is written and the column comes back unchanged.
    EXPECT_EQ(link_char_data(line.data(), PRINTER_LINE_BYTES, glyph.data(), 361, 24, 24), 361);
    // A line buffer smaller than the line is never overrun.
    std::vector<unsigned char> shortLine(10 * 3, 0);
    // A 10-column buffer cannot take a 12-column glyph at column 0, so 0 comes back.
    EXPECT_EQ(link_char_data(shortLine.data(), static_cast<int>(shortLine.size()), glyph.data(), 0, 12, 24), 0);
}

}  // namespace
