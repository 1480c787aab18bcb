// The 44-byte box information record: formatting from the box identity and
// reading its fields safely, also when a record from outside is not
// terminated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "box/BoxInterface.h"
#include "resources/Language.h"

namespace {

using Info = std::vector<unsigned char>;

// Identity bytes: hardware, software, serial, six date digits, one unused.
Info MakeInfo(unsigned char hwMajor, unsigned char hwMinor, unsigned char swMajor, unsigned char swMinor,
              const std::string &serial, const Info &date)
{
    // The bytes go in the order the cases rely on: four version bytes, the serial's characters,
    // the date digits, then one filler byte. A 12-character serial gives 4 + 12 + 6 + 1 = 23
    // bytes, and a 10-character one gives 21.
    Info info;
    info.reserve(4 + serial.size() + date.size() + 1);
    for (unsigned char b : {hwMajor, hwMinor, swMajor, swMinor})
        info.push_back(b);
    for (char ch : serial)
        info.push_back(static_cast<unsigned char>(ch));
    for (unsigned char d : date)
        info.push_back(d);
    info.push_back(0xEE);
    return info;
}

// Because of the '#' prefill, a field only matches when GetBoxInformationText wrote a terminator.
// The strlen check also ties its return value to the length of the text it wrote.
std::string Field(const char *record, int field)
{
    char text[64];
    std::memset(text, '#', sizeof text);
    const int n = GetBoxInformationText(record, field, text, sizeof text);
    EXPECT_GE(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(text));
    return text;
}

}  // namespace

TEST(BoxRecord, FormatsBothInformationLengths)
{
    // The date text follows the global language. In English the digits {2,4,0,3,1,5} read as year
    // 24, month 3, day 15, giving "3/15/2024". In the widest case each pair becomes 255 * 10 + 255
    // = 2805, so the year is 2000 + 2805 = 4805.
    SetLanguage(LANG_EN);
    const struct {
        const char *name;
        Info info;
        const char *software, *hardware, *date, *serial;
    } cases[] = {
        {"23 bytes", MakeInfo(1, 2, 3, 4, "CX2024000017", {2, 4, 0, 3, 1, 5}), "3.4", "1.2", "3/15/2024",
         "CX2024000017"},
        {"21 bytes", MakeInfo(0, 9, 12, 0, "AB12345678", {0, 1, 1, 2, 3, 1}), "12.0", "0.9", "12/31/2001",
         "AB12345678"},
        // A zero inside the serial number ends it there.
        {"short serial", MakeInfo(2, 0, 2, 1, std::string("AB\0DEFGHIJKL", 12), {1, 0, 0, 1, 0, 9}), "2.1", "2.0",
         "1/9/2010", "AB"},
        // Nothing checks the box's bytes: the widest values still fit.
        {"widest values", MakeInfo(255, 255, 255, 255, "ZZZZZZZZZZZZ", Info(6, 255)), "255.255", "255.255",
         "2805/2805/4805", "ZZZZZZZZZZZZ"},
    };
    for (const auto &c : cases) {
        char record[BOX_INFORMATION_LENGTH];
        // The '~' prefill shows up any record byte that FormatBoxInformation leaves unwritten,
        // which the memchr check below catches.
        std::memset(record, '~', sizeof record);
        ASSERT_EQ(FormatBoxInformation(c.info.data(), static_cast<int>(c.info.size()), record), 0) << c.name;
        EXPECT_EQ(Field(record, BOX_INFO_SOFTWARE_VERSION), c.software) << c.name;
        EXPECT_EQ(Field(record, BOX_INFO_HARDWARE_VERSION), c.hardware) << c.name;
        EXPECT_EQ(Field(record, BOX_INFO_PRODUCTION_DATE), c.date) << c.name;
        EXPECT_EQ(Field(record, BOX_INFO_SERIAL_NUMBER), c.serial) << c.name;
        EXPECT_EQ(std::memchr(record, '~', sizeof record), nullptr) << c.name << ": old bytes left behind";
        // Read the plain C way, as the version dialog and the channel do.
        EXPECT_STREQ(record + BOX_INFO_SOFTWARE_OFFSET, c.software);
        // The serial room is the last one, from 31 to 44, so this plain read only stops inside the
        // record if the field was terminated.
        EXPECT_STREQ(record + BOX_INFO_SERIAL_OFFSET, c.serial);
    }
}

TEST(BoxRecord, DateFollowsTheLanguage)
{
    // The digits give year 23, month 11, day 2. English drops the day's leading zero, German keeps
    // two-digit day and month, and Chinese puts the year first.
    const Info info = MakeInfo(1, 0, 1, 0, "SN0000000001", {2, 3, 1, 1, 0, 2});
    const struct {
        int language;
        const char *date;
    } cases[] = {{LANG_EN, "11/2/2023"}, {LANG_DE, "02.11.2023"}, {LANG_CN, "2023.11.2"}};
    for (const auto &c : cases) {
        SetLanguage(c.language);
        char record[BOX_INFORMATION_LENGTH] = {};
        ASSERT_EQ(FormatBoxInformation(info.data(), static_cast<int>(info.size()), record), 0);
        EXPECT_EQ(Field(record, BOX_INFO_PRODUCTION_DATE), c.date) << c.language;
    }
    // The language is process-wide, so it is put back to English for the tests that follow.
    SetLanguage(LANG_EN);
}

TEST(BoxRecord, ShortInformationIsRefusedAndTheRecordKept)
{
    char record[BOX_INFORMATION_LENGTH];
    std::memset(record, '~', sizeof record);
    // Twenty bytes is one short of the 21-byte form that FormatsBothInformationLengths accepts.
    const Info info(20, 1);
    EXPECT_EQ(FormatBoxInformation(info.data(), 20, record), -1);
    EXPECT_EQ(FormatBoxInformation(nullptr, 23, record), -1);
    EXPECT_EQ(FormatBoxInformation(info.data(), 23, nullptr), -1);
    for (char ch : record)
        ASSERT_EQ(ch, '~');
}

TEST(BoxRecord, UnterminatedFieldsAreReadWithinTheirRoom)
{
    // A record from outside (a channel, a start block) with no zero at all.
    char record[BOX_INFORMATION_LENGTH];
    // Letters cycling through 'A'..'Z' leave no zero anywhere, so each read must stop at the end
    // of its field's room.
    for (int i = 0; i < BOX_INFORMATION_LENGTH; ++i)
        record[i] = static_cast<char>('A' + i % 26);
    // The rooms 8 + 8 + 15 + 13 cover the 44-byte record without gaps, at offsets 0, 8, 16 and 31.
    const struct {
        int field;
        int offset;
        int size;
    } fields[] = {
        {BOX_INFO_SOFTWARE_VERSION, 0, 8},
        {BOX_INFO_HARDWARE_VERSION, 8, 8},
        {BOX_INFO_PRODUCTION_DATE, 16, 15},
        {BOX_INFO_SERIAL_NUMBER, 31, 13},
    };
    for (const auto &f : fields)
        EXPECT_EQ(Field(record, f.field), std::string(record + f.offset, static_cast<size_t>(f.size))) << f.field;

    // A small buffer gets a cut, terminated text.
    char small[4];
    std::memset(small, '#', sizeof small);
    // Four bytes of room hold three characters and the terminator, and the return value counts
    // those three.
    EXPECT_EQ(GetBoxInformationText(record, BOX_INFO_SERIAL_NUMBER, small, sizeof small), 3);
    EXPECT_STREQ(small, std::string(record + 31, 3).c_str());

    // Bad requests leave the buffer alone.
    std::memset(small, '#', sizeof small);
    // Field numbers BOX_INFO_FIELDS and -1, a null record and a zero size each return -1 without
    // writing, so the first byte stays '#'.
    EXPECT_EQ(GetBoxInformationText(record, BOX_INFO_FIELDS, small, sizeof small), -1);
    EXPECT_EQ(GetBoxInformationText(record, -1, small, sizeof small), -1);
    EXPECT_EQ(GetBoxInformationText(nullptr, 0, small, sizeof small), -1);
    EXPECT_EQ(GetBoxInformationText(record, 0, small, 0), -1);
    EXPECT_EQ(small[0], '#');
}
