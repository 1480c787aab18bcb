// The message table ShowText: English texts, encodings and length limits.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/Language.h"

namespace {

// Every row's English text, in row order.
const struct {
    // Checks the ShowText message table, indexed by row and language: kEnglish holds each row's
    // expected English text in row order, the web-site row left null and checked on its own. Every
    // cell is decoded with iconv from its language's charset to prove it is valid there, and its
    // byte length is held to the row limit in ShowTextMaxLen. Further tests pin layout rules such
    // as fixed report widths, aligned result columns and colons, a format row with four hex
    // conversions, and the byte patterns of double-byte and Arabic texts.
    int row;
    const char *text;
} kEnglish[] = {
    {ST_ACTUATION_TEST, "ACTUATION TEST"},
    {ST_TROUBLE_CODE, "TROUBLE CODE"},
    {ST_SELECT_DATA_ITEM, "SELECT DATA ITEM"},
    {ST_PAGE_UP, "PAGE UP"},
    {ST_PAGE_DOWN, "PAGE DOWN"},
    {ST_OK, "OK"},
    {ST_HOME, "HOME"},
    {ST_BACK, "BACK"},
    {ST_PRINT, "PRINT"},
    {ST_HELP, "HELP"},
    {ST_BACK_SPACE, "BACK SPACE"},
    {ST_CANCEL, "CANCEL"},
    {ST_YES, "YES"},
    {ST_NO, "NO"},
    {ST_RETRY, "RETRY"},
    {ST_DIGITAL, "DIGITAL"},
    {ST_GRAPHIC, "GRAPHIC"},
    {ST_DATA_STREAM, "DATA STREAM"},
    {ST_INFORMATION, "INFORMATION"},
    {ST_PROCESSING, "Processing,please wait..."},
    {ST_ERROR, "ERROR"},
    {ST_INPUT_RANGE, "Please input a value between 0 and 4294967295."},
    {ST_QUIT, "QUIT"},
    {ST_BLANK_LABEL, "   "},
    {ST_START, "START"},
    {ST_SELECT_VEHICLE_MAKE, "SELECT VEHICLE MAKE"},
    {ST_SELECT_SOFTWARE_VER, "SELECT DIAG. SOFTWARE VER."},
    {ST_INITIALIZATION, "INITIALIZATION OF CORTALIX"},
    {ST_RESETTING, "Resetting CORTALIX..."},
    {ST_RESETTING_SUCCESS, "Resetting CORTALIX       [SUCCESS]"},
    {ST_CHECKING, "Checking CORTALIX... "},
    {ST_CHECKING_SUCCESS, "Checking CORTALIX        [SUCCESS]"},
    {ST_CHECKING_FAILURE, "Checking CORTALIX        [FAILURE]"},
    {ST_DOWNLOADING, "Downloading program... "},
    {ST_DOWNLOADING_SUCCESS, "Downloading program      [SUCCESS]"},
    {ST_DOWNLOADING_FAILURE, "Downloading program      [FAILURE]"},
    {ST_DOWNLOAD_NOT_FOUND, "Download file not found"},
    {ST_BOX_VERSION, "CORTALIX VERSION"},
    {ST_SOFTWARE_VERSION, "Software version : "},
    {ST_HARDWARE_VERSION, "Hardware version : "},
    {ST_SERIAL_NUMBER, "Serial number    : "},
    {ST_PRODUCE_DATE, "Produce date     : "},
    {ST_DISPLAY_BEFORE_CHECKING, "Display before checking"},
    {ST_COMMUNICATION_ERROR, "Communication error, please check the connection between host and CORTALIX."},
    {ST_BOX_INFO, "BOX INFO."},
    {ST_GRAPHIC_1, "GRAPHIC-1"},
    {ST_GRAPHIC_2, "GRAPHIC-2"},
    {ST_SELECT_TROUBLE_CODE_HELP, "Please select a trouble code to view its description."},
    {ST_SELECT_DATA_STREAM_HELP, "Please select a data stream to view its description"},
    {ST_NO_PAPER, "NO PAPER!"},
    {ST_NOT_ONLINE, "NOT ONLINE"},
    {ST_PRINTER_ERROR, "PRINTER ERROR"},
    {ST_SELECT_MENU, "SELECT MENU"},
    {ST_REPORT_TITLE, "KOVO DIAG Report        BRIVEL"},
    {ST_DATE, "DATE: "},
    {ST_TOTAL_CODES, "Total codes: "},
    {ST_CODE, "CODE"},
    {ST_STREAM_REPORT_HEADER, "DATA STREAM       VALUE/STATUS"},
    {ST_REALLY_QUIT, "Reallyquit?"},
    {ST_ID_UNDEFINED, "ID undefined."},
    {ST_DIAG_SOCKET_LOCATION, "Location of Diagnostic Socket"},
    {ST_NO_INFORMATION, "NO INFORMATION"},
    {ST_NO_HELP_TEXT, "Not found help text"},
    {ST_REFER_TO_MANUAL, "[%x,%x,%x,%x],Please refer to relevant technical manual"},
    {ST_VISIT_WEB_SITE, nullptr},  // our own wording, checked below
    {ST_OPEN, "OPEN"},
    {ST_SAVE_AS, "SAVE AS"},
    {ST_FILE_NAME, "File Name"},
    {ST_FILE_TYPE, "File type"},
    {ST_FILE_PATH, "File Path"},
    {ST_SAVE, "SAVE"},
    {ST_STREAM_SAVE, "STREAM SAVE"},
    {ST_SAVE_2, "SAVE"},
    {ST_STOP, "STOP"},
    {ST_DISPLAY, "DISPLAY"},
    {ST_DELETE, "DELETE"},
    {ST_ARROW_RIGHT, "->"},
    {ST_ARROW_LEFT, "<-"},
    {ST_STREAM_RECORD, "STREAM RECORD"},
    {ST_STREAM_DISPLAY, "STREAM DISPLAY"},
    {ST_CLEAR, "CLEAR"},
    {ST_CLEAR_RECORD, "CLEAR RECORD"},
    {ST_REALLY, "REALLY?"},
};

// English is checked as ASCII, stricter than its ISO 8859-1 text charset, so its texts may hold no
// byte of 0x80 or above.
const char *const kCharset[LANGUAGE_COUNT] = {"ASCII",      "GB2312",     "EUC-JP",     "ISO-8859-1",
                                              "BIG5",       "ISO-8859-1", "ISO-8859-1", "ISO-8859-5",
                                              "ISO-8859-1", "ISO-8859-1", "ISO-8859-2", "ISO-8859-9",
                                              "ISO-8859-1", "ISO-8859-7", "ISO-8859-2", "ISO-8859-6"};

// Decodes text from charset to UTF-8; false when it is not valid there.
bool Decode(const char *text, const char *charset, std::string &utf8)
{
    // An unknown charset name makes iconv_open return (iconv_t)-1, which counts as invalid.
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == (iconv_t)-1)
        return false;
    std::string in = text;
    // Room for 4 UTF-8 bytes per input byte covers any character these charsets decode to, so
    // output space cannot run out.
    std::vector<char> out(in.size() * 4 + 8);
    char *pin = in.data();
    size_t inLeft = in.size();
    char *pout = out.data();
    size_t outLeft = out.size();
    // A cut-off multibyte sequence can leave input unread, so besides a non-failing iconv every
    // byte must have been converted.
    bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != (size_t)-1 && inLeft == 0;
    iconv_close(cd);
    // The partial result is kept even on failure so the length message can show what did decode.
    utf8.assign(out.data(), (size_t)(pout - out.data()));
    return ok;
}

TEST(ShowText, EveryRowHoldsItsEnglishText)
{
    // The table must cover every row once, in order, so that row i is kEnglish[i].
    ASSERT_EQ(sizeof kEnglish / sizeof kEnglish[0], (size_t)SHOWTEXT_ROWS);
    for (size_t i = 0; i < SHOWTEXT_ROWS; ++i) {
        ASSERT_EQ(kEnglish[i].row, (int)i);
        if (kEnglish[i].text != nullptr) {
            EXPECT_STREQ(ShowText[i][LANG_EN], kEnglish[i].text) << "row " << i;
        }
    }
    // Rows other parts of the shell refer to by number.
    EXPECT_STREQ(ShowText[23][LANG_EN], "   ");
    EXPECT_STREQ(ShowText[52][LANG_EN], "SELECT MENU");
    EXPECT_STREQ(ShowText[58][LANG_EN], "Reallyquit?");
    EXPECT_STREQ(ShowText[82][LANG_EN], "REALLY?");
}

TEST(ShowText, WebSiteMessageNamesOurSite)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l)
        EXPECT_NE(std::strstr(ShowText[ST_VISIT_WEB_SITE][l], "www.cortalix-diag.example"), nullptr) << l;
    // It scrolls through a 200-byte line that starts with up to 40 blanks.
    for (int l = 0; l < LANGUAGE_COUNT; ++l)
        EXPECT_LE(std::strlen(ShowText[ST_VISIT_WEB_SITE][l]), 159u);
}

TEST(ShowText, EveryTextIsValidInItsLanguagesEncodingAndFitsItsRow)
{
    for (int r = 0; r < SHOWTEXT_ROWS; ++r) {
        for (int l = 0; l < LANGUAGE_COUNT; ++l) {
            const char *text = ShowText[r][l];
            // Every cell must be filled, since a null would crash the decoding and strlen below.
            ASSERT_NE(text, nullptr) << "row " << r << " language " << l;
            std::string utf8;
            EXPECT_TRUE(Decode(text, kCharset[l], utf8)) << "row " << r << " language " << l;
            EXPECT_LE(std::strlen(text), ShowTextMaxLen[r]) << "row " << r << " language " << l << ": " << utf8;
        }
    }
}

TEST(ShowText, RowLimitsMatchWhereTheTextsAreShown)
{
    // Buttons of four-column bars: 60 pixels, 9 single-byte characters.
    for (int r : {ST_PAGE_UP, ST_PAGE_DOWN, ST_OK, ST_HOME, ST_BACK, ST_PRINT, ST_HELP, ST_CANCEL, ST_YES, ST_NO,
                  ST_RETRY, ST_DIGITAL, ST_GRAPHIC, ST_QUIT, ST_BOX_INFO, ST_GRAPHIC_1, ST_GRAPHIC_2, ST_OPEN,
                  ST_SAVE, ST_SAVE_2, ST_STOP, ST_DISPLAY, ST_DELETE, ST_CLEAR, ST_ARROW_LEFT, ST_ARROW_RIGHT})
        EXPECT_LE(ShowTextMaxLen[r], 9) << "row " << r;
    // These two sit on wider buttons of up to 12 characters.
    for (int r : {ST_BACK_SPACE, ST_START})
        EXPECT_LE(ShowTextMaxLen[r], 12) << "row " << r;
    // Report lines keep their 30 columns in every language.
    for (int r : {ST_REPORT_TITLE, ST_STREAM_REPORT_HEADER}) {
        for (int l = 0; l < LANGUAGE_COUNT; ++l) {
            // Exactly 30 bytes, not at most 30.
            EXPECT_EQ(std::strlen(ShowText[r][l]), 30u) << "row " << r << " language " << l;
        }
    }
    // The date line "DATE: " + date + time stays within a 32-column report line.
    for (int l = 0; l < LANGUAGE_COUNT; ++l)
        EXPECT_LE(std::strlen(ShowText[ST_DATE][l]), 8u) << "language " << l;
    // Titles fit across the screen.
    for (int r : {ST_ACTUATION_TEST, ST_SELECT_VEHICLE_MAKE, ST_SELECT_SOFTWARE_VER, ST_DIAG_SOCKET_LOCATION})
        EXPECT_LE(ShowTextMaxLen[r], 38) << "row " << r;
}

TEST(ShowText, DownloadStatusLinesKeepTheirResultColumn)
{
    const int results[] = {ST_RESETTING_SUCCESS, ST_CHECKING_SUCCESS, ST_CHECKING_FAILURE,
                           ST_DOWNLOADING_SUCCESS, ST_DOWNLOADING_FAILURE};
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        const std::string first = ShowText[results[0]][l];
        // The column is where the last '[' sits in the reset line of that language; all five lines
        // must match its length and column.
        const size_t column = first.rfind('[');
        ASSERT_NE(column, std::string::npos) << "language " << l;
        for (int r : results) {
            const std::string line = ShowText[r][l];
            EXPECT_EQ(line.size(), first.size()) << "row " << r << " language " << l;
            EXPECT_EQ(line.rfind('['), column) << "row " << r << " language " << l;
            EXPECT_LE(line.size(), 36u);  // drawn from x = 20 on a 240-pixel screen
        }
        // Success and failure lines of one step differ only in the result.
        EXPECT_EQ(std::string(ShowText[ST_CHECKING_SUCCESS][l]).substr(0, column),
                  std::string(ShowText[ST_CHECKING_FAILURE][l]).substr(0, column));
        EXPECT_NE(std::string(ShowText[ST_CHECKING_SUCCESS][l]), ShowText[ST_CHECKING_FAILURE][l]);
    }
}

TEST(ShowText, VersionLabelsAlignTheirColons)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        const size_t len = std::strlen(ShowText[ST_SOFTWARE_VERSION][l]);
        for (int r : {ST_SOFTWARE_VERSION, ST_HARDWARE_VERSION, ST_SERIAL_NUMBER, ST_PRODUCE_DATE}) {
            const std::string label = ShowText[r][l];
            // All four labels match the software label's length and end in " : ", so values
            // printed after them start in one column.
            EXPECT_EQ(label.size(), len) << "row " << r << " language " << l;
            EXPECT_EQ(label.substr(label.size() - 3), " : ") << "row " << r << " language " << l;
        }
    }
}

TEST(ShowText, TheFormatRowFormatsInEveryLanguage)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        char buf[256];
        // The text fills only if each translation keeps four %x in the original order; it must
        // start with "[12,34,ab,cd]," and leave no '%' behind.
        std::snprintf(buf, sizeof buf, ShowText[ST_REFER_TO_MANUAL][l], 0x12, 0x34, 0xab, 0xcd);
        EXPECT_EQ(std::string(buf).rfind("[12,34,ab,cd],", 0), 0u) << "language " << l;
        EXPECT_EQ(std::strchr(buf, '%'), nullptr);
    }
}

TEST(ShowText, LanguagesAreTranslated)
{
    // A text repeats the English one only where that is right for the
    // language (product names, arrows, "OK" ...): a handful of rows at most.
    for (int l = 1; l < LANGUAGE_COUNT; ++l) {
        int same = 0;
        for (int r = 0; r < SHOWTEXT_ROWS; ++r)
            same += std::strcmp(ShowText[r][l], ShowText[r][LANG_EN]) == 0;
        // At most 8 rows per language may equal the English text.
        EXPECT_LE(same, 8) << "language " << l;
    }
    // Untranslatable rows repeat the English text.
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        // These three rows must be identical in every language.
        EXPECT_STREQ(ShowText[ST_ARROW_RIGHT][l], "->");
        EXPECT_STREQ(ShowText[ST_ARROW_LEFT][l], "<-");
        EXPECT_STREQ(ShowText[ST_BLANK_LABEL][l], "   ");
    }
}

TEST(ShowText, DoubleByteLanguagesUseTwoByteCharacters)
{
    for (int l : {LANG_CN, LANG_JP, LANG_HK}) {
        for (int r : {ST_TROUBLE_CODE, ST_PAGE_UP, ST_OK, ST_CANCEL, ST_PRINTER_ERROR}) {
            // Stepping two bytes at a time and requiring a nonzero second byte rules out a lone
            // lead byte at the end; a single-byte character would shift the pairing and fail too.
            const unsigned char *p = (const unsigned char *)ShowText[r][l];
            ASSERT_GE(p[0], 0x80) << "row " << r << " language " << l;
            // Every character is a lead byte followed by its trail byte.
            for (size_t i = 0; p[i] != 0; i += 2)
                ASSERT_NE(p[i + 1], 0) << "row " << r << " language " << l;
        }
    }
    // Known encodings of a few words.
    EXPECT_STREQ(ShowText[ST_OK][LANG_CN], "\xC8\xB7\xB6\xA8");   // GB2312 que ding
    EXPECT_STREQ(ShowText[ST_ERROR][LANG_JP], "\xA5\xA8\xA5\xE9\xA1\xBC");  // EUC-JP e ra -
    EXPECT_STREQ(ShowText[ST_CANCEL][LANG_HK], "\xA8\xFA\xAE\xF8");  // Big5 qu xiao
}

TEST(ShowText, ArabicRowsAreIso88596Arabic)
{
    for (int r = 0; r < SHOWTEXT_ROWS; ++r) {
        // Arrows and the blank label contain no letters.
        if (r == ST_ARROW_LEFT || r == ST_ARROW_RIGHT || r == ST_BLANK_LABEL)
            continue;
        std::string utf8;
        ASSERT_TRUE(Decode(ShowText[r][LANG_AR], "ISO-8859-6", utf8)) << "row " << r;
        // Arabic letters of ISO 8859-6 are 0xC1 to 0xF2; each translated row has some.
        int letters = 0;
        for (const unsigned char *p = (const unsigned char *)ShowText[r][LANG_AR]; *p; ++p)
            letters += *p >= 0xC1 && *p <= 0xF2;
        // Every other row must contain at least one byte in the Arabic letter range.
        EXPECT_GT(letters, 0) << "row " << r;
        // Decoded, they are Arabic-block characters (U+0600 to U+06FF: 0xD8..0xDB lead bytes).
        EXPECT_NE(utf8.find_first_of("\xD8\xD9"), std::string::npos) << "row " << r;
    }
    EXPECT_STREQ(ShowText[ST_YES][LANG_AR], "\xE6\xD9\xE5");  // na'am
}

TEST(ShowText, CurrentLanguageSelectsTheColumn)
{
    SetLanguage(LANG_DE);
    // GetLanguage() serves as the column index; "\xDC" is a separate literal because C would
    // otherwise be read as a further hex digit.
    EXPECT_STREQ(ShowText[ST_BACK][GetLanguage()], "ZUR\xDC" "CK");
    SetLanguage(LANG_RU);
    EXPECT_STREQ(ShowText[ST_YES][GetLanguage()], "\xB4\xB0");  // DA in ISO 8859-5
}

}  // namespace
