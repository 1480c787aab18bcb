// Row builders against a real enciphered text library in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "widgets/FormatText.h"
#include "widgets/ListCtrlFormat.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Pad(const std::string &s, size_t n)
{
    std::string out = s;
    out.resize(n, ' ');
    return out;
}

GagEntry Entry(uint32_t id, const std::string &text)
{
    GagEntry e;
    e.ulId = id;
    e.text.assign(text.begin(), text.end());
    return e;
}

const unsigned char kMenu[4] = {0, 0, 0, 0x01};
const unsigned char kCode[4] = {0, 0, 0, 0x10};
const unsigned char kStatus[4] = {0, 0, 0, 0x20};
const unsigned char kTest[4] = {0, 0, 0, 0x30};
const unsigned char kMissing[4] = {0, 0, 0, 0x99};
const unsigned char kNoStatus[4] = {0xFF, 0xFF, 0xFF, 0xFF};

class RowBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(LANG_EN);
        ASSERT_TRUE(m_tmp.Ok());
        m_dir = m_tmp.path;
        const std::vector<GagEntry> entries = {
            Entry(0x01, "ENGINE CONTROL MODULE"),
            Entry(0x10, std::string("P0101\0Mass air flow circuit range problem", 41)),
            Entry(0x20, "Current"),
            Entry(0x30, std::string("Fuel pump relay\0rpm", 19)),
        };
        GagWriteOptions options;
        options.szSignature = "WCX";
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(GagBuildLibrary(entries, options, bytes, error)) << error;
        const std::string path = (m_dir / "TEXT_EN.GAG").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        m_lib = SearchIdOpenFile(path.c_str());
        ASSERT_NE(m_lib, nullptr);
    }
    void TearDown() override
    {
        SearchIdCloseFile(m_lib);
    }

    testsupport::TempDir m_tmp{"rowbuilder_test"};
    std::filesystem::path m_dir;
    FileIssue *m_lib = nullptr;
    char m_buf[1024] = {};
};

TEST_F(RowBuilderTest, MenuAndStreamName)
{
    EXPECT_EQ(ListCtrlFormatMenu(kMenu, m_lib, m_buf, sizeof m_buf, 20), 40);
    EXPECT_EQ(std::string(m_buf), Pad("ENGINE CONTROL ", 20) + Pad("MODULE", 20));
    ListCtrlFormatStreamName(kMenu, m_lib, m_buf, sizeof m_buf, 30);
    EXPECT_EQ(std::string(m_buf), Pad("ENGINE CONTROL MODULE", 30));

    // Not found, or no library: the message as it is, not laid out.
    for (FileIssue *lib : {m_lib, static_cast<FileIssue *>(nullptr)}) {
        ListCtrlFormatMenu(kMissing, lib, m_buf, sizeof m_buf, 20);
        EXPECT_STREQ(m_buf, "ID undefined.");
        ListCtrlFormatStreamName(kMissing, lib, m_buf, sizeof m_buf, 20);
        EXPECT_STREQ(m_buf, "ID undefined.");
    }
    // A small destination is never overrun.
    char small[8];
    memset(small, '@', sizeof small);
    ListCtrlFormatMenu(kMenu, m_lib, small, 6, 20);
    EXPECT_STREQ(small, "ENGIN");
    EXPECT_EQ(small[6], '@');
    ListCtrlFormatMenu(kMissing, m_lib, small, 4, 20);
    EXPECT_STREQ(small, "ID ");
}

TEST_F(RowBuilderTest, TroubleCodeWithoutStatusLibrary)
{
    ListCtrlFormatTroubleCode(kCode, kStatus, m_lib, nullptr, m_buf, sizeof m_buf, 30, "IGNORED");
    EXPECT_EQ(std::string(m_buf), "P0101 " + Pad("Mass air flow circuit ", 23) + " " + "      " +
                                      Pad("range problem", 23) + " ");

    // Code not in the library: the program's code text and the fallback
    // description with the ID's bytes.
    ListCtrlFormatTroubleCode(kMissing, kStatus, m_lib, nullptr, m_buf, sizeof m_buf, 60, "P1234");
    EXPECT_EQ(std::string(m_buf),
              "P1234 " + Pad("[0,0,0,99],Please refer to relevant technical manual", 53) + " ");

    // Neither found nor given: the message as it is.
    for (const char *codeText : {static_cast<const char *>(nullptr), ""}) {
        ListCtrlFormatTroubleCode(kMissing, kStatus, m_lib, nullptr, m_buf, sizeof m_buf, 30, codeText);
        EXPECT_STREQ(m_buf, "ID undefined.");
    }
}

TEST_F(RowBuilderTest, TroubleCodeWithStatusLibrary)
{
    // Columns 6, 40 - 16 = 24 and 10.
    ListCtrlFormatTroubleCode(kCode, kStatus, m_lib, m_lib, m_buf, sizeof m_buf, 40, nullptr);
    EXPECT_EQ(std::string(m_buf), "P0101 " + Pad("Mass air flow circuit ", 23) + " " + Pad("Current", 9) + " " +
                                      "      " + Pad("range problem", 23) + " " + Pad("", 9) + " ");

    // No status: a blank.
    ListCtrlFormatTroubleCode(kCode, kNoStatus, m_lib, m_lib, m_buf, sizeof m_buf, 40, nullptr);
    ASSERT_EQ(strlen(m_buf), 80u);
    EXPECT_EQ(std::string(m_buf + 30, 10), Pad("", 10));

    // Status not found: "ID undefined." in the status column.
    ListCtrlFormatTroubleCode(kCode, kMissing, m_lib, m_lib, m_buf, sizeof m_buf, 40, nullptr);
    ASSERT_EQ(strlen(m_buf), 120u);
    EXPECT_EQ(std::string(m_buf + 30, 10), Pad("ID ", 10));
    EXPECT_EQ(std::string(m_buf + 70, 10), Pad("undefined", 10));
    EXPECT_EQ(std::string(m_buf + 110, 10), Pad(".", 10));

    // Code neither found nor given: empty code, the message as description.
    ListCtrlFormatTroubleCode(kMissing, kStatus, m_lib, m_lib, m_buf, sizeof m_buf, 40, "");
    EXPECT_EQ(std::string(m_buf), Pad("", 6) + Pad("ID undefined.", 24) + Pad("Current", 10));
}

TEST_F(RowBuilderTest, DataStream)
{
    ListCtrlFormatDataStream("Engine speed", "850", "rpm", m_buf, sizeof m_buf, 39);
    EXPECT_EQ(std::string(m_buf), Pad("Engine speed", 26) + Pad("850 rpm", 13));
    // Graph mode: no value, only the unit.
    ListCtrlFormatDataStream("Engine speed", nullptr, "rpm", m_buf, sizeof m_buf, 39);
    EXPECT_EQ(std::string(m_buf), Pad("Engine speed", 26) + Pad("rpm", 13));
    // A long name wraps; the value stays on the first row.
    ListCtrlFormatDataStream("Intake manifold absolute pressure sensor", "101.3", "kPa", m_buf, sizeof m_buf,
                             39);
    EXPECT_EQ(std::string(m_buf), Pad("Intake manifold absolute ", 26) + Pad("101.3 kPa", 13) +
                                      Pad("pressure sensor", 26) + Pad("", 13));
    // The value column keeps a '/' at a row end (mode 1, kind 1).
    ListCtrlFormatDataStream("Ratio", "12345678901/", "", m_buf, sizeof m_buf, 39);
    EXPECT_EQ(std::string(m_buf, 39), Pad("Ratio", 26) + "12345678901/ ");
}

TEST_F(RowBuilderTest, DataStreamInArabicUsesAFillerBetweenValueAndUnit)
{
    SetLanguage(LANG_AR);
    ListCtrlFormatDataStream("\xC7", "5", "\xC8", m_buf, sizeof m_buf, 39);
    SetLanguage(LANG_EN);
    ASSERT_EQ(strlen(m_buf), 39u);
    EXPECT_EQ(std::string(m_buf + 26, 3), "5\x83\xC8");
    EXPECT_EQ(static_cast<unsigned char>(m_buf[25]), ARABIC_FILL_4);  // separator
}

TEST_F(RowBuilderTest, ActiveTest)
{
    ListCtrlFormatActiveTest(kTest, "ON", m_lib, m_buf, sizeof m_buf, 39);
    EXPECT_EQ(std::string(m_buf), Pad("Fuel pump relay", 26) + Pad("ON rpm", 13));
    ListCtrlFormatActiveTest(kMissing, "ON", m_lib, m_buf, sizeof m_buf, 39);
    EXPECT_STREQ(m_buf, "ID undefined.");
    // A record without a unit: the value and a blank.
    ListCtrlFormatActiveTest(kStatus, "12", m_lib, m_buf, sizeof m_buf, 39);
    EXPECT_EQ(std::string(m_buf), Pad("Current", 26) + Pad("12", 13));
}

TEST_F(RowBuilderTest, PlainText)
{
    char text[64] = "Line one\\nLine two";
    ListCtrlFormatText(text, sizeof text, 20);
    EXPECT_EQ(std::string(text), Pad("Line one ", 20) + Pad("Line two", 20));

    char fits[64] = "  OK  ";
    EXPECT_EQ(ListCtrlFormatText(fits, sizeof fits, 20), 6);
    EXPECT_STREQ(fits, "  OK  ");  // short and single-line: left as it is
    char zero[16] = "two\\nlines";
    ListCtrlFormatText(zero, sizeof zero, 0);
    EXPECT_STREQ(zero, "two \nlines");  // no width: escapes changed, text kept

    // Laid out in its own buffer, never beyond it.
    char buf[24];
    memset(buf, '@', sizeof buf);
    strcpy(buf, "aaaa bbbb cccc dddd");
    ListCtrlFormatText(buf, 20, 5);
    EXPECT_STREQ(buf, "aaaa bbbb cccc dddd");  // 20 bytes laid out: cut to 19
    EXPECT_EQ(buf[20], '@');
}

TEST_F(RowBuilderTest, VersionPage)
{
    unsigned char info[44];
    memset(info, 0, sizeof info);
    memcpy(info + 0, "V1.00", 5);
    memcpy(info + 8, "H2.0", 4);
    memcpy(info + 16, "2004-03-05", 10);
    memcpy(info + 31, "SN12345678901", 13);  // fills its field: no zero
    ListCtrlFormatVersion(m_buf, sizeof m_buf, info, "Software version : ", "Hardware version : ",
                          "Serial number    : ", "Produce date     : ");
    // Labels 19 + 1 wide, values 13 + 3 wide: rows of 36 bytes, 7 rows.
    const std::string expect = Pad("Software version :", 20) + Pad("V1.00", 16) + Pad("", 36) +
                               Pad("Hardware version :", 20) + Pad("H2.0", 16) + Pad("", 36) +
                               Pad("Serial number    :", 20) + Pad("SN12345678901", 16) + Pad("", 36) +
                               Pad("Produce date     :", 20) + Pad("2004-03-05", 16);
    EXPECT_EQ(std::string(m_buf), expect);
}

}  // namespace
