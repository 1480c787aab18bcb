// Language choice, date and time texts, data file names.
// Each test case runs in its own process, so the language starts undetermined.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui.h"
#include "resources/Language.h"

namespace {

// Checks the language module: device values map onto language numbers, each language has a code, a
// charset and a double-byte flag, the first GetLanguage reads the device value from the
// CORTALIX_LANGUAGE variable and keeps it unless SetLanguage came first, and SetLanguage switches
// the text charset. Date and time helpers format per language into fixed buffers, and InitFileName
// builds language-suffixed data file names under a make directory beside help and INI names that
// depend on the language alone. Tests that need the language undetermined run their body in a
// child process and report through its exit code.
TEST(Language, DeviceValuesMapToLanguageNumbers)
{
    // Device values 0 and 1 both mean English; 2 to 16 follow a device order that differs from the
    // language numbers.
    const int expected[17] = {LANG_EN, LANG_EN, LANG_CN, LANG_HK, LANG_JP, LANG_DE, LANG_FR, LANG_IT, LANG_RU,
                              LANG_ES, LANG_PT, LANG_PL, LANG_TR, LANG_NL, LANG_AR, LANG_GR, LANG_HU};
    for (int v = 0; v < 17; ++v)
        EXPECT_EQ(DeviceLanguageToLanguage(v), expected[v]) << "device value " << v;
    // Anything outside 0 to 16, negative or large, falls back to English.
    for (int v : {-1, 17, 18, 255, -1000})
        EXPECT_EQ(DeviceLanguageToLanguage(v), LANG_EN) << "device value " << v;
}

TEST(Language, CodesAndCharsets)
{
    // Indexed by language number, whose order (EN, CN, JP, DE, HK, ...) is not the device order.
    const char *codes[LANGUAGE_COUNT] = {"EN", "CN", "JP", "DE", "HK", "FR", "PT", "RU",
                                         "IT", "ES", "PL", "TR", "NL", "GR", "HU", "AR"};
    const char *charsets[LANGUAGE_COUNT] = {"ISO-8859-1", "GB2312",     "EUC-JP",     "ISO-8859-1",
                                            "BIG5",       "ISO-8859-1", "ISO-8859-1", "ISO-8859-5",
                                            "ISO-8859-1", "ISO-8859-1", "ISO-8859-2", "ISO-8859-9",
                                            "ISO-8859-1", "ISO-8859-7", "ISO-8859-2", "ISO-8859-6"};
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        EXPECT_STREQ(GetLanguageCode(l), codes[l]);
        EXPECT_STREQ(GetLanguageCharset(l), charsets[l]);
        // Only CN, JP and HK are double-byte.
        EXPECT_EQ(IsDoubleByteLanguage(l), l == LANG_CN || l == LANG_JP || l == LANG_HK);
    }
    // Numbers outside the table give "EN".
    EXPECT_STREQ(GetLanguageCode(16), "EN");
    EXPECT_STREQ(GetLanguageCode(-1), "EN");
}

// Runs statement in a new process of this test program, started afresh, so
// that the language is still undetermined there, and expects it to exit with
// the given code.
#define EXPECT_EXIT_IN_FRESH_PROCESS(statement, code)                          \
    do {                                                                       \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                        \
        EXPECT_EXIT(statement, ::testing::ExitedWithCode(code), "");           \
    } while (0)

TEST(Language, FirstGetAsksTheDevice)
{
    // setenv runs only in the child, so the parent's environment and language are left as they
    // were.
    EXPECT_EXIT_IN_FRESH_PROCESS(
        {
            setenv("CORTALIX_LANGUAGE", "14", 1);  // device value 14: Arabic
            int first = GetLanguage();
            bool charset = std::strcmp(GetTextCharset(), "ISO-8859-6") == 0;
            // The answer is kept: the device is not asked again.
            setenv("CORTALIX_LANGUAGE", "2", 1);
            std::exit(first == LANG_AR && charset && GetLanguage() == LANG_AR ? 0 : 1);
        },
        0);
}

TEST(Language, DeviceValuesThroughTheFirstGet)
{
    const struct {
        const char *device;
        int language;
    } cases[] = {{"0", LANG_EN}, {"1", LANG_EN}, {"3", LANG_HK}, {"4", LANG_JP},
                 {"14", LANG_AR}, {"15", LANG_GR}, {"16", LANG_HU}};
    // Each child exits with GetLanguage() as its code, so the parent compares language numbers
    // directly; English gives 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EXIT_IN_FRESH_PROCESS(
            {
                setenv("CORTALIX_LANGUAGE", c.device, 1);
                std::exit(GetLanguage());
            },
            c.language);
    }
    // Device value 3 must yield the HK code and the Big5 text charset together.
    EXPECT_EXIT_IN_FRESH_PROCESS(
        {
            setenv("CORTALIX_LANGUAGE", "3", 1);
            std::exit(std::strcmp(GetLanguageCode(GetLanguage()), "HK") == 0 &&
                              std::strcmp(GetTextCharset(), "BIG5") == 0
                          ? 0
                          : 1);
        },
        0);
}

TEST(Language, SetLanguageBeforeTheFirstGetWins)
{
    // The variable names Arabic, but SetLanguage has already fixed the language, so the device
    // value is not read.
    setenv("CORTALIX_LANGUAGE", "14", 1);
    SetLanguage(LANG_RU);
    EXPECT_EQ(GetLanguage(), LANG_RU);
    EXPECT_STREQ(GetTextCharset(), "ISO-8859-5");
}

TEST(Language, NumbersFromSixteenOnAreIgnored)
{
    SetLanguage(LANG_GR);
    // 16 and 1000 are out of range and leave Greek in place.
    SetLanguage(16);
    SetLanguage(1000);
    EXPECT_EQ(GetLanguage(), LANG_GR);
    EXPECT_STREQ(GetTextCharset(), "ISO-8859-7");
}

TEST(Language, ANegativeNumberOtherThanMinusOneFallsBackToEnglish)
{
    setenv("CORTALIX_LANGUAGE", "14", 1);
    SetLanguage(LANG_PL);
    // -5 sets English rather than reading device value 14.
    SetLanguage(-5);
    EXPECT_EQ(GetLanguage(), LANG_EN);  // not the device's Arabic
    EXPECT_STREQ(GetTextCharset(), "ISO-8859-1");
}

TEST(Language, EveryLanguageSwitchesTheTextCharset)
{
    for (int l = 0; l < LANGUAGE_COUNT; ++l) {
        // Each setting must move the text charset along with it.
        SetLanguage(l);
        EXPECT_EQ(GetLanguage(), l);
        EXPECT_STREQ(GetTextCharset(), GetLanguageCharset(l)) << "language " << l;
    }
}

std::string Date(int lang, int y, int m, int d)
{
    SetLanguage(lang);
    char buf[DATE_STRING_SIZE];
    // With the '#' fill, any text returned, terminator included, was written by SetDateString.
    std::memset(buf, '#', sizeof buf);
    SetDateString(buf, y, m, d);
    return buf;
}

TEST(Language, DateFormats)
{
    const struct {
        int lang;
        const char *text;  // 5 March 2004
    } cases[] = {
        {LANG_EN, "3/5/2004"},   {LANG_CN, "2004.3.5"},   {LANG_JP, "2004/03/05"}, {LANG_DE, "05.03.2004"},
        {LANG_HK, "2004/3/5"},   {LANG_FR, "05/03/2004"}, {LANG_PT, "05-03-2004"}, {LANG_RU, "05.03.2004"},
        {LANG_IT, "05/03/2004"}, {LANG_ES, "05/03/2004"}, {LANG_PL, "2004-3-5"},   {LANG_TR, "05.03.2004"},
        {LANG_NL, "5-3-2004"},   {LANG_GR, "3/5/2004"},   {LANG_HU, "2004.3.5"},   {LANG_AR, "3/5/2004"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Date(c.lang, 2004, 3, 5), c.text) << "language " << c.lang;
    // English puts the month first, Japanese the year first with two-digit month and day.
    EXPECT_EQ(Date(LANG_EN, 2012, 12, 31), "12/31/2012");
    EXPECT_EQ(Date(LANG_JP, 2012, 12, 31), "2012/12/31");
    // Out-of-range values never run past the buffer.
    EXPECT_EQ(Date(LANG_DE, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1),
              "-2147483648.-2147483648.-2147483648");
    // With a null buffer the call must return without writing.
    SetDateString(nullptr, 2004, 3, 5);  // nothing to write to
}

std::string Time(int lang, int h, int m, int s)
{
    SetLanguage(lang);
    char buf[TIME_STRING_SIZE];
    std::memset(buf, '#', sizeof buf);
    // SetTimeString returns the buffer it was given.
    EXPECT_EQ(SetTimeString(buf, h, m, s), buf);
    return buf;
}

TEST(Language, TimeFormats)
{
    const std::string hkMorning = "\xA4\x57\xA4\xC8", hkAfternoon = "\xA4\x55\xA4\xC8";
    const struct {
        int lang, h, m, s;
        std::string text;
    } cases[] = {
        {LANG_EN, 14, 7, 9, "2:07:09 PM"},
        {LANG_EN, 0, 30, 0, "0:30:00 AM"},
        {LANG_EN, 12, 0, 0, "12:00:00 PM"},
        {LANG_EN, 11, 59, 59, "11:59:59 AM"},
        {LANG_AR, 23, 5, 0, "11:05:00 PM"},
        {LANG_CN, 9, 5, 1, "9:05:01"},
        {LANG_JP, 14, 7, 9, "14:07:09"},
        {LANG_PT, 9, 5, 1, "9:05:01"},
        {LANG_RU, 0, 0, 0, "0:00:00"},
        {LANG_ES, 14, 7, 9, "14:07:09"},
        {LANG_NL, 9, 5, 1, "9:05:01"},
        {LANG_HU, 9, 5, 1, "9:05:01"},
        {LANG_DE, 9, 5, 1, "09:05:01"},
        {LANG_FR, 14, 7, 9, "14:07:09"},
        {LANG_PL, 9, 5, 1, "09:05:01"},
        {LANG_TR, 0, 0, 0, "00:00:00"},
        {LANG_IT, 14, 7, 9, "14.07.09"},
        {LANG_IT, 9, 5, 1, "9.05.01"},
        {LANG_HK, 9, 5, 1, hkMorning + "09:05:01"},
        {LANG_HK, 14, 7, 9, hkAfternoon + "02:07:09"},
        {LANG_HK, 12, 0, 0, hkAfternoon + "12:00:00"},
        {LANG_GR, 9, 5, 1, "9.05.01 \xF0\xEC"},
        {LANG_GR, 14, 7, 9, "2.07.09 \xEC\xEC"},
    };
    // English, Arabic and Greek use a 12-hour clock where hour 0 stays 0 and 12 is PM; HK puts a
    // morning or afternoon mark first and pads the hour; Italian and Greek separate with dots;
    // German, Polish and Turkish pad hours to two digits.
    for (const auto &c : cases)
        EXPECT_EQ(Time(c.lang, c.h, c.m, c.s), c.text) << "language " << c.lang << " " << c.h << ":" << c.m;
    // A null buffer gives null back.
    EXPECT_EQ(SetTimeString(nullptr, 1, 2, 3), nullptr);
    // Extreme values are still cut to fit TIME_STRING_SIZE.
    EXPECT_EQ(Time(LANG_HK, 2147483647, -2147483647 - 1, 2147483647).size() < TIME_STRING_SIZE, true);
}

TEST(Language, StartUpFileNamesFollowTheLanguage)
{
    SetLanguage(LANG_AR);
    // "/m" fills the make slots; the second call with nullptr returns 0 and leaves those names in
    // place.
    ASSERT_EQ(InitFileName("/m"), 0);
    EXPECT_EQ(InitFileName(nullptr), 0);
    EXPECT_STREQ(FileName[FN_HELP], "HELP/HELP_AR.GAG");
    EXPECT_STREQ(FileName[FN_INI], "INI_AR");
    // The make's names are not touched.
    EXPECT_STREQ(FileName[FN_TEXT], "/m/TEXT_AR.GAG");
}

TEST(Language, MakeFileNames)
{
    SetLanguage(LANG_RU);
    ASSERT_EQ(InitFileName(nullptr), 0);
    // Every make file takes the language suffix except DSTREAM_BOUNDS and PICTURE; BMP is a
    // directory ending in a slash, and help and INI names carry no directory.
    const std::string d = "/mnt/GAG/CORTALIX/VEHICLES/KOVO";
    EXPECT_EQ(InitFileName(d.c_str()), 0);
    const struct {
        int slot;
        std::string name;
    } expected[] = {
        {FN_TEXT, d + "/TEXT_RU.GAG"},        {FN_TCODE, d + "/TCODE_RU.GAG"},
        {FN_TCODES, d + "/TCODES_RU.GAG"},    {FN_TCODEH, d + "/TCODEH_RU.GAG"},
        {FN_DSTREAM, d + "/DSTREAM_RU.GAG"},  {FN_DSTREAM_BOUNDS, d + "/DSTREAM_BOUNDS.GAG"},
        {FN_DSTREAMH, d + "/DSTREAMH_RU.GAG"}, {FN_DSTREAMU, d + "/DSTREAMU_RU.GAG"},
        {FN_PICTURE, d + "/PICTURE.GAG"},     {FN_BMP, d + "/BMP/"},
        {FN_HELP, "HELP/HELP_RU.GAG"},        {FN_INI, "INI_RU"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(FileName[e.slot], e.name) << "slot " << e.slot;
}

TEST(Language, AMakeDirectoryTooLongForItsSlotsLeavesThemEmpty)
{
    SetLanguage(LANG_EN);
    InitFileName(nullptr);
    ASSERT_EQ(InitFileName("/short"), 0);
    ASSERT_STREQ(FileName[FN_TCODE], "/short/TCODE_EN.GAG");

    // 80 characters plus "/DSTREAM_BOUNDS.GAG" fill a slot exactly.
    const std::string fits(80, 'd');
    // "/DSTREAM_BOUNDS.GAG" is 19 characters, so 80 + 19 = 99 = FILENAME_SIZE - 1, the longest
    // name that still fits.
    EXPECT_EQ(InitFileName(fits.c_str()), 0);
    EXPECT_EQ(std::string(FileName[FN_DSTREAM_BOUNDS]), fits + "/DSTREAM_BOUNDS.GAG");
    EXPECT_EQ(std::strlen(FileName[FN_DSTREAM_BOUNDS]), FILENAME_SIZE - 1u);

    // One more and no make name is filled: no stale or cut-off names remain.
    const std::string tooLong(81, 'd');
    // 81 characters make that name 100 long with no room for the terminator, so the call returns
    // -1.
    EXPECT_EQ(InitFileName(tooLong.c_str()), -1);
    for (int slot : {FN_TEXT, FN_TCODE, FN_TCODES, FN_TCODEH, FN_DSTREAM, FN_DSTREAM_BOUNDS, FN_DSTREAMH,
                     FN_DSTREAMU, FN_PICTURE, FN_BMP})
        EXPECT_STREQ(FileName[slot], "") << "slot " << slot;
    // The names that depend on the language alone are kept.
    EXPECT_STREQ(FileName[FN_HELP], "HELP/HELP_EN.GAG");
    EXPECT_STREQ(FileName[FN_INI], "INI_EN");

    const std::string huge(5000, 'x');
    // A far longer directory is refused the same way.
    EXPECT_EQ(InitFileName(huge.c_str()), -1);
    EXPECT_STREQ(FileName[FN_TEXT], "");
}

}  // namespace
