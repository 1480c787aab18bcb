// Profile (INI) file reader and writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "resources/PrivateProFile.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixture for the profile readers and writers: each test gets its own temporary directory from
// tmp_, and SetUp points path_ at test.ini inside it, a file that does not exist until a test
// writes it. The helpers read and write in binary mode, so "\r\n" and a lone "\n" reach the disk
// and come back byte for byte, which lets every test compare exact file content.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, so no test runs with an empty
        // dir_ or path_.
        ASSERT_TRUE(tmp_.Ok());
        dir_ = tmp_.path.string();
        path_ = dir_ + "/test.ini";
    }

    void Write(const std::string &content) const { Write(path_, content); }
    static void Write(const std::string &path, const std::string &content)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // it, so the bytes are on disk before the next call opens the file. Opening truncates, so
        // each write replaces the whole content.
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string Read() const { return Read(path_); }
    static std::string Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // Copies the file byte for byte; if the file cannot be opened, the stream reads nothing
        // and the result is an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // F_OK only asks whether the path exists, so this is true for a directory as well as for a
    // file.
    bool Exists(const std::string &path) const { return access(path.c_str(), F_OK) == 0; }

    // The string reader into a zero-cleared buffer, as callers use it.
    std::string GetString(const char *section, const char *key, const char *def = "DEF") const
    {
        // The buffer is 128 zeroed bytes and the size passed below is 100. A found value is copied
        // without a terminating zero, so the zeros left after at most 100 copied bytes always end
        // the returned string.
        char buf[128] = {};
        GetPrivateProFileString(section, key, def, buf, 100, path_.c_str());
        return buf;
    }
    int GetInt(const char *section, const char *key, int def = -99) const
    {
        // The default of -99 lets the read table tell a fallback apart from a found value that
        // parses as 0.
        return GetPrivateProFileInt(section, key, def, path_.c_str());
    }

    // Constructed with the fixture, before SetUp runs; dir_ and path_ are only valid after SetUp
    // has checked it.
    testsupport::TempDir tmp_{"profile_test"};
    std::string dir_;
    std::string path_;
};

// Reading: the format rules, one file per case.
struct ReadCase {
    const char *name;
    // Written verbatim, so each "\r\n" versus "\n" in it is part of what the row tests.
    const char *content;
    const char *section;
    const char *key;
    const char *string;  // expected string value ("DEF" = the default)
    int integer;         // expected integer value (-99 = the default)
};

// Each row goes through both readers. Where the expected string is "DEF" but the integer is not
// -99, the readers disagree: for "[A]\r\nk=42" with no line end, the string reader falls back
// while the integer reader parses 42. A found value without digits reads as integer 0, not the
// default. Out-of-range numbers clamp, so "99999999999" gives INT_MAX while the string reader
// returns the text unchanged.
const ReadCase kReadCases[] = {
    {"plain CR LF", "[UserSetup]\r\nPort=2\r\nBodyDownVoice=1\r\n", "UserSetup", "BodyDownVoice", "1", 1},
    {"first key", "[UserSetup]\r\nPort=2\r\nBodyDownVoice=1\r\n", "UserSetup", "Port", "2", 2},
    {"comment after value", "[A]\r\nk=12;the comment\r\n", "A", "k", "12", 12},
    {"blanks round = belong to the name", "[A]\r\nk = 5\r\n", "A", "k", "DEF", -99},
    {"blank before the value", "[A]\r\nk= 5\r\n", "A", "k", "DEF", -99},
    {"name with its blank, value with its blank", "[A]\r\nk = 5\r\n", "A", "k ", "DEF", -99},
    {"letters are integer 0", "[A]\r\nk=abc\r\n", "A", "k", "abc", 0},
    {"empty value", "[A]\r\nk=\r\n", "A", "k", "DEF", -99},
    {"empty value at end of file", "[A]\r\nk=", "A", "k", "DEF", -99},
    {"missing key", "[A]\r\nk=1\r\n", "A", "x", "DEF", -99},
    {"missing section", "[A]\r\nk=1\r\n", "B", "k", "DEF", -99},
    {"section names are case-sensitive", "[A]\r\nk=1\r\n", "a", "k", "DEF", -99},
    {"key names are case-sensitive", "[A]\r\nKey=1\r\n", "A", "key", "DEF", -99},
    {"next header without empty line continues the body", "[A]\r\nx=1\r\n[B]\r\nk=7\r\n", "A", "k", "7", 7},
    {"empty CR LF line ends the body", "[A]\r\nx=1\r\n\r\n[B]\r\nk=7\r\n", "A", "k", "DEF", -99},
    {"the later section is still found", "[A]\r\nx=1\r\n\r\n[B]\r\nk=7\r\n", "B", "k", "7", 7},
    {"empty LF line does not end the body", "[A]\nx=1\n\nk=3\n", "A", "k", "3", 3},
    {"LF line ends", "[A]\nk=hello\n", "A", "k", "hello", 0},
    {"line starting with a blank ends the body", "[A]\r\nx=1\r\n y=2\r\nk=3\r\n", "A", "k", "DEF", -99},
    {"line starting with a tab ends the body", "[A]\r\nx=1\r\n\ty=2\r\nk=3\r\n", "A", "k", "DEF", -99},
    {"last line without line end", "[A]\r\nk=42", "A", "k", "DEF", 42},
    {"string value ended by ; at end of file", "[A]\r\nk=42;x", "A", "k", "42", 42},
    {"signs and trailing text", "[A]\r\nk=-17\r\nm=+8x\r\n", "A", "m", "+8x", 8},
    {"negative", "[A]\r\nk=-17\r\n", "A", "k", "-17", -17},
    {"] ends an integer but not a string", "[A]\r\nk=5]x\r\n", "A", "k", "5]x", 5},
    {"header with a comment", "[A];setup\r\nk=1\r\n", "A", "k", "1", 1},
    {"first of two equal sections", "[A]\r\nk=1\r\n\r\n[A]\r\nk=2\r\n", "A", "k", "1", 1},
    {"first of two equal keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1", 1},
    {"a line without = is no key line", "[A]\r\nk;note\r\nk=9\r\n", "A", "k", "9", 9},
    {"a bare name is no key line", "[A]\r\nk\r\nj=1\r\n", "A", "k", "DEF", -99},
    {"keys before any section are not in it", "k=1\r\n[A]\r\nj=2\r\n", "A", "k", "DEF", -99},
    {"[ inside a line is no header", "[A]\r\nx=[B]\r\nk=4\r\n", "B", "k", "DEF", -99},
    {"integer above the int range is clamped", "[A]\r\nk=99999999999\r\n", "A", "k", "99999999999", INT_MAX},
    {"integer below the int range is clamped", "[A]\r\nk=-99999999999\r\n", "A", "k", "-99999999999", INT_MIN},
    {"integer text longer than 32 characters",
     "[A]\r\nk=0000000000000000000000000000000000000005\r\n", "A", "k",
     "0000000000000000000000000000000000000005", 5},
    {"empty file", "", "A", "k", "DEF", -99},
};

TEST_F(ProfileTest, ReadsValuesByTheFormatRules)
{
    // All rows share path_, and Write truncates, so each row sees only its own content.
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        Write(c.content);
        EXPECT_EQ(GetString(c.section, c.key), c.string);
        EXPECT_EQ(GetInt(c.section, c.key), c.integer);
        // Reading must leave the bytes of the file exactly as they were written.
        EXPECT_EQ(Read(), c.content) << "a reader changed the file";
    }
}

TEST_F(ProfileTest, ReadersGiveTheDefaultForAMissingFileAndCreateNothing)
{
    EXPECT_EQ(GetString("A", "k", "fallback"), "fallback");
    EXPECT_EQ(GetInt("A", "k", 1234), 1234);
    // Checked after both reads, so neither reader created the file.
    EXPECT_FALSE(Exists(path_));
    // A directory is no readable file.
    EXPECT_EQ(GetPrivateProFileInt("A", "k", 7, dir_.c_str()), 7);
}

TEST_F(ProfileTest, StringReaderCopiesAtMostSizeBytesAndNoTerminator)
{
    Write("[A]\r\nk=abcdefgh\r\n");
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    // The return value is the caller's buffer. With size 3, the 8-byte value is cut to "abc" and
    // buf[3] keeps its '#': a found value gets no terminating zero, even when it is cut.
    EXPECT_EQ(GetPrivateProFileString("A", "k", "d", buf, 3, path_.c_str()), buf);
    EXPECT_EQ(std::string(buf, 4), "abc#");

    // A value shorter than size: its bytes only, the caller's zeros end it.
    std::memset(buf, '#', sizeof buf);
    // Size 12 leaves room, yet only the 8 value bytes are written and buf[8] stays '#'.
    GetPrivateProFileString("A", "k", "d", buf, 12, path_.c_str());
    EXPECT_EQ(std::string(buf, 9), "abcdefgh#");
}

// The default is copied differently from a found value: it gets its zero when there is room for
// one, and it is cut at size just like a value.
TEST_F(ProfileTest, StringReaderDefaultNeverRunsPastSize)
{
    Write("[A]\r\nk=1\r\n");
    // Shorter than size: copied with its terminating zero.
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    // "dflt" has 4 characters and size is 8, so 5 bytes are written, the fifth being the zero;
    // buf[5] stays '#'.
    GetPrivateProFileString("A", "missing", "dflt", buf, 8, path_.c_str());
    EXPECT_EQ(std::string(buf, 6), std::string("dflt\0#", 6));

    // Exactly size characters: no room for the zero, none is written.
    std::memset(buf, '#', sizeof buf);
    // Size 4 equals the length of "dflt", so exactly those 4 bytes are written and buf[4] keeps
    // its '#'.
    GetPrivateProFileString("A", "missing", "dflt", buf, 4, path_.c_str());
    EXPECT_EQ(std::string(buf, 5), "dflt#");

    // Longer than size: the first size characters.
    std::memset(buf, '#', sizeof buf);
    // Size 3 cuts "default" to "def".
    GetPrivateProFileString("A", "missing", "default", buf, 3, path_.c_str());
    EXPECT_EQ(std::string(buf, 4), "def#");

    // No buffer or no room: nothing is written and nothing crashes.
    EXPECT_EQ(GetPrivateProFileString("A", "k", "d", nullptr, 8, path_.c_str()), nullptr);
    std::memset(buf, '#', sizeof buf);
    // Size 0 writes nothing, even though the key exists.
    GetPrivateProFileString("A", "k", "d", buf, 0, path_.c_str());
    EXPECT_EQ(buf[0], '#');
    // A null default reads as an empty text.
    std::memset(buf, '#', sizeof buf);
    // With a null default and a missing key, buf[0] receives a zero.
    GetPrivateProFileString("A", "missing", nullptr, buf, 8, path_.c_str());
    EXPECT_EQ(buf[0], '\0');
}

// A file written from nothing starts with an empty CR LF line before the header. A new section
// appended to an existing file gets the same shape.
TEST_F(ProfileTest, WritingToAMissingFileCreatesSectionAndKey)
{
    EXPECT_EQ(SetPrivateProFileString("UserSetup", "Port", "1", path_.c_str()), 0);
    EXPECT_EQ(Read(), "\r\n[UserSetup]\r\nPort=1\r\n");
    EXPECT_EQ(GetInt("UserSetup", "Port"), 1);
}

// Writing: file before, the call, file after.
struct WriteCase {
    const char *name;
    // Written verbatim before the call; after is the exact content expected once the call returns
    // 0.
    const char *before;
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

// The rows pin down where the writer puts text. A new key goes just before the empty CR LF line
// that closes its section, or at the end if its section is last. A changed value replaces only the
// bytes between '=' and the first ';', ']' or line end, so "k=1;note" with "22" becomes
// "k=22;note". Lines the writer adds end in CR LF even in an LF file, and a line without '=' is
// not taken as the key.
const WriteCase kWriteCases[] = {
    {"new key lands before the empty line closing its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k",
     "5", "[A]\r\nx=1\r\nk=5\r\n\r\n[B]\r\ny=2\r\n"},
    {"new key in the last section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "B", "k", "5",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nk=5\r\n"},
    {"new section is appended after an empty line", "[A]\r\nx=1\r\n", "B", "k", "v",
     "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"shorter value", "[A]\r\nk=123\r\nz=9\r\n", "A", "k", "7", "[A]\r\nk=7\r\nz=9\r\n"},
    {"longer value", "[A]\r\nk=1\r\nz=9\r\n", "A", "k", "12345", "[A]\r\nk=12345\r\nz=9\r\n"},
    {"same length value", "[A]\r\nk=111\r\nz=9\r\n", "A", "k", "222", "[A]\r\nk=222\r\nz=9\r\n"},
    {"equal value leaves the content", "[A]\r\nk=abc;c\r\n", "A", "k", "abc", "[A]\r\nk=abc;c\r\n"},
    {"comment stays behind the new value", "[A]\r\nk=1;note\r\n", "A", "k", "22", "[A]\r\nk=22;note\r\n"},
    {"text after ] stays behind the new value", "[A]\r\nk=1]x\r\n", "A", "k", "5", "[A]\r\nk=5]x\r\n"},
    {"empty value is filled in", "[A]\r\nk=\r\nz=9\r\n", "A", "k", "4", "[A]\r\nk=4\r\nz=9\r\n"},
    {"LF-only file keeps its line ends", "[A]\nx=1\n", "A", "k", "2", "[A]\nx=1\nk=2\r\n"},
    {"a line without = is left alone", "[A]\r\nk;note\r\n", "A", "k", "3", "[A]\r\nk;note\r\nk=3\r\n"},
    {"only the first of two equal sections changes", "[A]\r\nk=1\r\n\r\n[A]\r\nk=1\r\n", "A", "k", "2",
     "[A]\r\nk=2\r\n\r\n[A]\r\nk=1\r\n"},
    {"empty file", "", "S", "k", "v", "\r\n[S]\r\nk=v\r\n"},
};

TEST_F(ProfileTest, WritesValuesByTheFormatRules)
{
    for (const WriteCase &c : kWriteCases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        // 0 is the writer's success result; the failure result, PROFILE_ERR_FILE, appears in the
        // tests below.
        EXPECT_EQ(SetPrivateProFileString(c.section, c.key, c.value, path_.c_str()), 0);
        EXPECT_EQ(Read(), c.after);
    }
}

// Writing into a file whose last line has no line end: the new or changed
// line ends up on a line of its own with a line end, nothing already in the
// file is altered, and both readers read the value written.
const WriteCase kEndOfFileCases[] = {
    {"key under an unterminated header that ends the file", "[S", "S", "k", "v", "[S\r\nk=v\r\n"},
    {"key under a header that ends the file", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"new section after an unterminated header", "[S", "T", "k", "v", "[S\r\n[T]\r\nk=v\r\n"},
    {"key after a last key line without line end", "[A]\r\nx=1", "A", "k", "5", "[A]\r\nx=1\r\nk=5\r\n"},
    {"key after a last line ending in a lone CR", "[A]\nx=1\r", "A", "k", "5", "[A]\nx=1\r\nk=5\r\n"},
    {"value on a last line without line end", "[A]\r\nk=1", "A", "k", "20", "[A]\r\nk=20\r\n"},
    {"equal value on a last line without line end", "[A]\r\nk=1", "A", "k", "1", "[A]\r\nk=1\r\n"},
    {"comment on a last line without line end", "[A]\r\nk=1;c", "A", "k", "2", "[A]\r\nk=2;c\r\n"},
    {"value on a last line ending in a lone CR", "[A]\r\nk=1\r", "A", "k", "3", "[A]\r\nk=3\r\n"},
};

TEST_F(ProfileTest, WritingAtTheEndOfAFileKeepsItWellFormed)
{
    for (const WriteCase &c : kEndOfFileCases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        EXPECT_EQ(SetPrivateProFileString(c.section, c.key, c.value, path_.c_str()), 0);
        EXPECT_EQ(Read(), c.after);
        // In the read row "last line without line end", the string reader gave the default. The
        // value now has a line end after it, so the string reader finds it.
        EXPECT_EQ(GetString(c.section, c.key), c.value);
        // atoi agrees with the integer reader for these rows: "v" gives 0, as the reader does for
        // a found value without digits, and "20" gives 20.
        EXPECT_EQ(GetInt(c.section, c.key), std::atoi(c.value));
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack)
{
    // Two sections, the first closed by an empty CR LF line, so a new key for the first section
    // has a defined place before that line.
    Write("[UserSetup]\r\nShowCortalixVersion=1\r\n\r\n[Communication]\r\nPort=0\r\n");
    EXPECT_EQ(SetPrivateProFileInt("UserSetup", "ShowCortalixVersion", 0, path_.c_str()), 0);
    EXPECT_EQ(SetPrivateProFileInt("Communication", "Port", -3, path_.c_str()), 0);
    // The new key lands before the empty line that ends the first section, as the final content
    // below shows.
    EXPECT_EQ(SetPrivateProFileInt("UserSetup", "ButtonDownVoice", 1, path_.c_str()), 0);
    // These reads come after all three writes, so they show that no later write undid an earlier
    // one.
    EXPECT_EQ(GetInt("UserSetup", "ShowCortalixVersion"), 0);
    EXPECT_EQ(GetInt("Communication", "Port"), -3);
    EXPECT_EQ(GetInt("UserSetup", "ButtonDownVoice"), 1);
    EXPECT_EQ(Read(),
              "[UserSetup]\r\nShowCortalixVersion=0\r\nButtonDownVoice=1\r\n\r\n[Communication]\r\nPort=-3\r\n");
}

TEST_F(ProfileTest, LongValuesAndPathsAreHandledWhole)
{
    // A path far beyond 31 characters.
    std::string deep = dir_ + "/a_rather_long_directory_name/and_another_one_below_it";
    // create_directories returns true only when it created the directories, so this also checks
    // that the nested path is new.
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    const std::string path = deep + "/1040515093012.ini";
    const std::string longValue(300, 'v');
    const std::string otherValue(400, 'w');
    // The file does not exist yet, so this first write creates it, starting with the empty CR LF
    // line checked at the end.
    EXPECT_EQ(SetPrivateProFileString("storage", "C1", longValue.c_str(), path.c_str()), 0);
    EXPECT_EQ(SetPrivateProFileString("storage", "U1", "rpm", path.c_str()), 0);
    // Replacing an old value of more than 255 characters.
    EXPECT_EQ(SetPrivateProFileString("storage", "C1", otherValue.c_str(), path.c_str()), 0);
    char buf[512] = {};
    // Passing sizeof buf - 1 as the size keeps the last byte zero. The 400-byte value is copied
    // without its own terminator, so that byte still ends it as a string.
    GetPrivateProFileString("storage", "C1", "", buf, sizeof buf - 1, path.c_str());
    EXPECT_EQ(std::string(buf), otherValue);
    // The replacement kept the key in place: C1 stays before U1 and no second C1 line appears.
    EXPECT_EQ(Read(path), "\r\n[storage]\r\nC1=" + otherValue + "\r\nU1=rpm\r\n");
}

TEST_F(ProfileTest, EverySectionOfAFileWithManySectionsIsReachable)
{
    std::string content;
    for (int i = 0; i < 40; ++i)
        content += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n\r\n";
    Write(content);
    EXPECT_EQ(GetInt("S39", "k"), 39);
    EXPECT_EQ(GetString("S35", "k"), "35");
    // Writing into a late section changes it in place instead of adding a twin.
    EXPECT_EQ(SetPrivateProFileInt("S35", "k", 350, path_.c_str()), 0);
    EXPECT_EQ(GetInt("S35", "k"), 350);
    const std::string after = Read();
    // Only "35" became "350", one byte longer, so the file grew by exactly one byte.
    EXPECT_EQ(after.size(), content.size() + 1);
    // The first and last occurrences of "[S35]" coincide only when the header appears once, so no
    // new section was appended.
    EXPECT_EQ(after.find("[S35]"), after.rfind("[S35]"));
}

TEST_F(ProfileTest, NamesLongerThan32CharactersAreNeitherReadNorWritten)
{
    const std::string name32(32, 'n');
    const std::string name33(33, 'n');
    // Holds a 33-character section name and 33-character key names, both in that section and in
    // [A].
    Write("[" + name33 + "]\r\n" + name33 + "=1\r\n\r\n[A]\r\n" + name33 + "=2\r\n");
    const std::string before = Read();
    EXPECT_EQ(GetInt(name33.c_str(), name33.c_str()), -99);
    EXPECT_EQ(GetInt("A", name33.c_str()), -99);
    EXPECT_EQ(GetString("A", name33.c_str()), "DEF");
    // A refused name gives PROFILE_ERR_FILE, the same result as a file error.
    EXPECT_EQ(SetPrivateProFileString("A", name33.c_str(), "3", path_.c_str()), PROFILE_ERR_FILE);
    EXPECT_EQ(SetPrivateProFileString(name33.c_str(), "k", "3", path_.c_str()), PROFILE_ERR_FILE);
    // Neither refused call changed a byte.
    EXPECT_EQ(Read(), before);
    // 32 characters are fine.
    EXPECT_EQ(SetPrivateProFileString(name32.c_str(), name32.c_str(), "4", path_.c_str()), 0);
    EXPECT_EQ(GetInt(name32.c_str(), name32.c_str()), 4);
}

TEST_F(ProfileTest, WritersRefuseTextsThatWouldBreakTheFileApart)
{
    // Every refused call below must leave this content unchanged.
    Write("[A]\r\nk=1\r\n");
    const struct {
        const char *section, *key, *value;
    } bad[] = {
        {"A", "k", "1\r\n[B]\r\nx=2"},  // a value injecting lines
        {"A", "k", "line\nbreak"},
        {"A", "a=b", "1"},              // '=' ends a key name
        {"A", "a;b", "1"},              // ';' ends a key name
        {"A", " k", "1"},               // a line starting with a blank ends the body
        {"A", "\tk", "1"},
        {"A", "[k", "1"},               // would read as a section header
        {"A]", "k", "1"},               // ']' ends a section name
        {"A\r\n", "k", "1"},
        {nullptr, "k", "1"},
        {"A", nullptr, "1"},
        {"A", "k", nullptr},
    };
    for (const auto &b : bad) {
        // The trace guards against the rows with a null key or value, which cannot be streamed as
        // text.
        SCOPED_TRACE(std::string(b.key ? b.key : "(null)") + " / " + (b.value ? b.value : "(null)"));
        EXPECT_EQ(SetPrivateProFileString(b.section, b.key, b.value, path_.c_str()), PROFILE_ERR_FILE);
        EXPECT_EQ(Read(), "[A]\r\nk=1\r\n");
    }
    // A null path is refused by the writer.
    EXPECT_EQ(SetPrivateProFileString("A", "k", "1", nullptr), PROFILE_ERR_FILE);
    // For the integer reader, a null section, key or path each gives the caller's default.
    EXPECT_EQ(GetPrivateProFileInt(nullptr, "k", 5, path_.c_str()), 5);
    EXPECT_EQ(GetPrivateProFileInt("A", nullptr, 5, path_.c_str()), 5);
    EXPECT_EQ(GetPrivateProFileInt("A", "k", 5, nullptr), 5);
}

TEST_F(ProfileTest, FileErrorsAreReported)
{
    // No such directory: nothing can be created.
    const std::string missing = dir_ + "/no/such/dir/x.ini";
    // The directory chain does not exist, so the file cannot be created and the writer returns
    // PROFILE_ERR_FILE.
    EXPECT_EQ(SetPrivateProFileString("A", "k", "1", missing.c_str()), PROFILE_ERR_FILE);
    // The failed call left no file behind.
    EXPECT_FALSE(Exists(missing));
    // The integer writer reports success whatever happened.
    EXPECT_EQ(SetPrivateProFileInt("A", "k", 1, missing.c_str()), 0);
    // A directory cannot be loaded.
    EXPECT_EQ(SetPrivateProFileString("A", "k", "1", dir_.c_str()), PROFILE_ERR_FILE);
}

TEST_F(ProfileTest, AFailedWriteBackIsReportedAndKeepsTheFile)
{
    // A file name so long that no temporary file can be made beside it: the
    // file loads, but writing it back fails.
    const std::string path = dir_ + "/" + std::string(250, 'f');
    const std::string content = "[A]\r\nk=1\r\n";
    Write(path, content);
    // First confirms that a file with this 250-character name can itself be written and read.
    ASSERT_EQ(Read(path), content);
    // Replacing a value, inserting a key and appending a section all reach the failing write-back,
    // and each reports PROFILE_ERR_FILE.
    EXPECT_EQ(SetPrivateProFileString("A", "k", "2", path.c_str()), PROFILE_ERR_FILE);  // replace
    EXPECT_EQ(SetPrivateProFileString("A", "j", "2", path.c_str()), PROFILE_ERR_FILE);  // insert
    EXPECT_EQ(SetPrivateProFileString("B", "j", "2", path.c_str()), PROFILE_ERR_FILE);  // new section
    // The file still holds its first content, and the reader still finds k=1.
    EXPECT_EQ(Read(path), content);
    EXPECT_EQ(GetPrivateProFileInt("A", "k", 0, path.c_str()), 1);
}

TEST_F(ProfileTest, WritingKeepsTheFileMode)
{
    Write("[A]\r\nk=1\r\n");
    // A distinct mode of 0600 lets the check below see whether the rewritten file kept it.
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(SetPrivateProFileString("A", "k", "2", path_.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // Only the permission bits are compared; st_mode also holds the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    std::vector<std::string> entries;
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
        entries.push_back(entry.path().filename().string());
    // After the write, the directory holds test.ini and nothing else.
    EXPECT_EQ(entries, std::vector<std::string>{"test.ini"});
}

}  // namespace

namespace {

// ---------------------------------------------------------------- settings files
// The looser rules of hand-written settings files, one file per case.
struct SettingCase {
    const char *name;
    const char *content;
    const char *section;
    const char *key;
    const char *value;  // null: not found
};

// The settings reader trims blanks round names and values, compares names without case, and skips
// lines that start, after blanks, with ';' or '#'. It keeps reading past empty lines until the
// next header. A later header with the same name, such as "[Device]" after "[device]", is searched
// too. An unterminated "[broken" header leaves the current section, so the keys after it belong to
// none.
const SettingCase kSettingCases[] = {
    {"plain", "[device]\nscale=3\n", "device", "scale", "3"},
    {"blanks round names and values", "[ device ]\n  scale \t=  3 \n", "device", "scale", "3"},
    {"CR LF line ends", "[device]\r\nscale=3\r\n", "device", "scale", "3"},
    {"last line without line end", "[device]\nscale=3", "device", "scale", "3"},
    {"names compare without case", "[DEVICE]\nScale=3\n", "device", "SCALE", "3"},
    {"';' and '#' comment lines", "[device]\n; scale=1\n  # scale=2\nscale=3\n", "device", "scale", "3"},
    {"';' and '=' inside a value belong to it", "[device]\nfont_dir=/a=b;c # d\n", "device", "font_dir",
     "/a=b;c # d"},
    {"empty value is found", "[device]\nscale=\n", "device", "scale", ""},
    {"empty lines do not end a section", "[device]\n\n\nscale=3\n", "device", "scale", "3"},
    {"the next header ends a section", "[device]\nx=1\n[other]\nscale=3\n", "device", "scale", nullptr},
    {"a later section of the same name", "[device]\nx=1\n[other]\n[Device]\nscale=3\n", "device", "scale", "3"},
    {"first of two equal keys", "[device]\nscale=3\nscale=4\n", "device", "scale", "3"},
    {"keys before any section are in none", "scale=9\n[device]\n", "device", "scale", nullptr},
    {"an unterminated header leaves the section", "[device]\n[broken\nscale=3\n", "device", "scale", nullptr},
    {"text after ] is ignored", "[device] ; the simulator\nscale=3\n", "device", "scale", "3"},
    {"lines without a name or = are skipped", "[device]\n=orphan\nscale\nscale=3\n", "device", "scale", "3"},
    {"a key is not a prefix match", "[device]\nscale_x=3\n", "device", "scale", nullptr},
    {"missing section", "[other]\nscale=3\n", "device", "scale", nullptr},
    {"empty file", "", "device", "scale", nullptr},
};

TEST_F(ProfileTest, SettingsAreReadByTheLooserRules)
{
    for (const SettingCase &c : kSettingCases) {
        SCOPED_TRACE(c.name);
        Write(c.content);
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        // n is the full length of the found value, or PROFILE_NOT_FOUND.
        const int n = GetProFileSetting(c.section, c.key, buf, sizeof buf, path_.c_str());
        if (c.value == nullptr) {
            EXPECT_EQ(n, PROFILE_NOT_FOUND);
            // A miss writes nothing, so the '#' fill survives.
            EXPECT_EQ(buf[0], '#') << "the buffer was written";
        } else {
            // For the empty value the length is 0 and buf holds an empty string, which tells
            // "found but empty" apart from a miss.
            EXPECT_EQ(n, (int)std::strlen(c.value));
            EXPECT_STREQ(buf, c.value);
        }
        EXPECT_EQ(Read(), c.content) << "the reader changed the file";
    }
}

TEST_F(ProfileTest, SettingLongerThanTheBufferIsCutAndMeasured)
{
    const std::string value(5000, 'v');
    Write("[device]\nflash_image=" + value + "\n");
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // The result is the value's full length, 5000, not the number of bytes copied.
    EXPECT_EQ(GetProFileSetting("device", "flash_image", buf, sizeof buf, path_.c_str()), 5000);
    // Unlike GetPrivateProFileString, this reader terminates the copy: with 8 bytes it copies 7
    // and writes the zero into the last one.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(7, 'v') + '\0');
    // Only the length is wanted.
    EXPECT_EQ(GetProFileSetting("device", "flash_image", nullptr, 0, path_.c_str()), 5000);
}

TEST_F(ProfileTest, SettingsReaderReportsFileErrorsAndCreatesNothing)
{
    char buf[8] = {};
    // A missing file gives PROFILE_ERR_FILE, distinct from PROFILE_NOT_FOUND, and the reader does
    // not create it.
    EXPECT_EQ(GetProFileSetting("device", "scale", buf, sizeof buf, path_.c_str()), PROFILE_ERR_FILE);
    EXPECT_FALSE(Exists(path_));
    EXPECT_EQ(GetProFileSetting("device", "scale", buf, sizeof buf, dir_.c_str()), PROFILE_ERR_FILE);
    Write("[device]\nscale=3\n");
    // With the file in place, a null section, a null key or an empty key is a miss, not a file
    // error.
    EXPECT_EQ(GetProFileSetting(nullptr, "scale", buf, sizeof buf, path_.c_str()), PROFILE_NOT_FOUND);
    EXPECT_EQ(GetProFileSetting("device", nullptr, buf, sizeof buf, path_.c_str()), PROFILE_NOT_FOUND);
    EXPECT_EQ(GetProFileSetting("device", "", buf, sizeof buf, path_.c_str()), PROFILE_NOT_FOUND);
    // A null path, unlike a null name, is a file error.
    EXPECT_EQ(GetProFileSetting("device", "scale", buf, sizeof buf, nullptr), PROFILE_ERR_FILE);
}

// What a scan reports: kind, line number, section, name, value.
std::string Describe(const ProFileLine *l)
{
    // Indexed by iKind, so the labels must follow the kinds the scanner reports: 1 section, 2 key,
    // 3 bad header, 4 bad line, with 0 shown as "?".
    static const char *const kKinds[] = {"?", "section", "key", "bad-header", "bad"};
    // The format is "kind@line section|name|value|text", with "-" for a null field, for example
    // "key@4 make|program|small|program = small".
    std::string s = std::string(kKinds[l->iKind]) + "@" + std::to_string(l->iLine) + " ";
    s += l->pSection ? l->pSection : "-";
    s += "|" + std::string(l->pName ? l->pName : "-") + "|" + (l->pValue ? l->pValue : "-") + "|" + l->pText;
    return s;
}

int Collect(const ProFileLine *l, void *ctx)
{
    // ctx must point to a std::vector<std::string>; returning 0 lets the scan go on to the next
    // line.
    static_cast<std::vector<std::string> *>(ctx)->push_back(Describe(l));
    return 0;
}

TEST_F(ProfileTest, ScanReportsEveryLineWithItsNumberAndSection)
{
    Write("; a make\r\nk=0\r\n[make]\r\nprogram = small \r\n\r\nicon_shape\r\n[broken\r\nx=1\r\n[ other ]x\r\n=v\r\ny=");
    std::vector<std::string> lines;
    // 0 is the result when the callback never asks to stop.
    EXPECT_EQ(ScanProFileSettings(path_.c_str(), Collect, &lines), 0);
    const std::vector<std::string> expected = {
        "key@2 -|k|0|k=0",
        "section@3 -|make|-|[make]",
        "key@4 make|program|small|program = small",
        "bad@6 make|-|-|icon_shape",
        "bad-header@7 -|-|-|[broken",
        "key@8 -|x|1|x=1",
        "section@9 -|other|-|[ other ]x",
        "bad@10 other|-|-|=v",
        "key@11 other|y||y=",
    };
    EXPECT_EQ(lines, expected);
}

// Stops at the line number in the context and calls the module itself.
int StopAtLine(const ProFileLine *l, void *ctx)
{
    // ctx carries the line to stop at and the path of the file being scanned.
    const auto *stop = static_cast<const std::pair<int, std::string> *>(ctx);
    char buf[8] = {};
    // A settings read of the same file from inside the callback must work while the scan runs; it
    // finds b=2, whose length is 1.
    EXPECT_EQ(GetProFileSetting("A", "b", buf, sizeof buf, stop->second.c_str()), 1);
    EXPECT_STREQ(buf, "2");
    return l->iLine == stop->first ? 7 : 0;
}

TEST_F(ProfileTest, ScanStopsWhenTheCallbackSaysSoAndAllowsNestedCalls)
{
    Write("[A]\na=1\nb=2\nc=3\n");
    const std::pair<int, std::string> stop{3, path_};
    EXPECT_EQ(ScanProFileSettings(path_.c_str(), StopAtLine, (void *)&stop), 7);
    // A null callback is refused as PROFILE_ERR_FILE even though the file exists.
    EXPECT_EQ(ScanProFileSettings(path_.c_str(), nullptr, nullptr), PROFILE_ERR_FILE);
    // A missing file fails before any callback runs, so the null ctx is never used.
    EXPECT_EQ(ScanProFileSettings((dir_ + "/none.ini").c_str(), Collect, nullptr), PROFILE_ERR_FILE);
}

}  // namespace
