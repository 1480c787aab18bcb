// Device root, world settings, language, flash and beeps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gui.h"
#include "platform/internal.h"
#include "tests/support/temp_dir.h"

namespace {

// A throw-away simulator world: <dir>/sim/settings.ini and friends.  The
// environment variables the device library reads are cleared first and
// restored afterwards.
class DeviceWorld : public ::testing::Test {
protected:
    // Saves each variable, using the sentinel "\x01unset" to tell an unset variable from an empty
    // one, then clears it. It then makes the temporary root with its sim directory and points
    // CORTALIX_ROOT at it.
    void SetUp() override
    {
        for (const char *name : kVars) {
            const char *v = getenv(name);
            m_saved.emplace_back(name, v ? std::string(v) : std::string("\x01unset"));
            unsetenv(name);
        }
        m_pDir = std::make_unique<testsupport::TempDir>("devworld");
        ASSERT_TRUE(m_pDir->Ok());
        m_root = m_pDir->path.string();
        ASSERT_EQ(mkdir((m_root + "/sim").c_str(), 0755), 0);
        setenv("CORTALIX_ROOT", m_root.c_str(), 1);
    }
    // Restores every saved variable. Deleting the TempDir must remove the whole root, including
    // files the tests wrote.
    void TearDown() override
    {
        for (auto &[name, value] : m_saved) {
            if (value == "\x01unset")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        m_pDir.reset();
        EXPECT_FALSE(std::filesystem::exists(m_root));
    }
    // rel starts with '/' and is appended to the root as it stands.
    void writeFile(const std::string &rel, const std::string &content)
    {
        std::ofstream out(m_root + rel, std::ios::binary);
        out << content;
    }
    void writeSettings(const std::string &content) { writeFile("/sim/settings.ini", content); }

    static constexpr const char *kVars[] = {"CORTALIX_ROOT", "CORTALIX_LANGUAGE", "CORTALIX_SCALE",
                                            "CORTALIX_FLASH_IMAGE", "CORTALIX_SCREEN"};
    std::unique_ptr<testsupport::TempDir> m_pDir;
    std::string m_root;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// An unset, "/" or empty root leaves paths alone, and trailing slashes on the root are dropped.
// /proc and anything under it are not remapped, but /processes is, so the match is on whole
// components. Relative and empty paths come back unchanged, and a relative root is taken from the
// working directory.
TEST_F(DeviceWorld, DevicePathMapsAbsolutePathsUnderTheRoot)
{
    struct Case {
        const char *root;  // null: variable unset
        const char *path;
        std::string expect;
    };
    const std::string cwd = [] {
        char buf[4096];
        return std::string(getcwd(buf, sizeof buf));
    }();
    const Case cases[] = {
        {nullptr, "/mnt/GAG/CORTALIX", "/mnt/GAG/CORTALIX"},
        {"/", "/dev/ttyS0", "/dev/ttyS0"},
        {"", "/dev/lp0", "/dev/lp0"},
        {"/x/world", "/dev/ttyS1", "/x/world/dev/ttyS1"},
        {"/x/world/", "/usr/language/", "/x/world/usr/language/"},
        {"/x/world//", "/mnt", "/x/world/mnt"},
        {"/x/world", "/proc/self/status", "/proc/self/status"},
        {"/x/world", "/proc", "/proc"},
        {"/x/world", "/processes", "/x/world/processes"},
        {"/x/world", "relative/file.txt", "relative/file.txt"},
        {"/x/world", "", ""},
        {"rel/world", "/tmp/pipedata", cwd + "/rel/world/tmp/pipedata"},
    };
    for (const Case &c : cases) {
        if (c.root)
            setenv("CORTALIX_ROOT", c.root, 1);
        else
            unsetenv("CORTALIX_ROOT");
        EXPECT_EQ(DevicePath(c.path), c.expect) << "root " << (c.root ? c.root : "(unset)") << " path " << c.path;
    }
    // A null path gives an empty string rather than failing.
    EXPECT_EQ(DevicePath(nullptr), "");
}

// The root comes back without a trailing slash, and it falls back to "/" when the variable is
// unset.
TEST_F(DeviceWorld, DeviceRootFollowsTheEnvironment)
{
    EXPECT_EQ(DeviceRoot(), m_root);
    unsetenv("CORTALIX_ROOT");
    EXPECT_EQ(DeviceRoot(), "/");
    setenv("CORTALIX_ROOT", "/a/b/", 1);
    EXPECT_EQ(DeviceRoot(), "/a/b");
}

// The result after chdir("/") must equal the first one and lie under the original root. This means
// a relative root is fixed against the directory in effect at the first call.
TEST_F(DeviceWorld, RelativeRootStaysPutWhenTheWorkingDirectoryChanges)
{
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    std::string old = buf;
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    setenv("CORTALIX_ROOT", "sim", 1);
    std::string first = DevicePath("/dev/lp0");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(DevicePath("/dev/lp0"), first);
    EXPECT_EQ(first, m_root + "/sim/dev/lp0");
    // Returns to the old directory so later tests and TearDown see the usual working directory.
    ASSERT_EQ(chdir(old.c_str()), 0);
}

// Lookup order is the variable CORTALIX_ plus the upper-cased key, then the [device] section of
// settings.ini, then the default.
TEST_F(DeviceWorld, SettingsComeFromEnvironmentThenFileThenDefault)
{
    writeSettings("[device]\nlanguage = 5\nscale=3\n");
    EXPECT_EQ(DeviceSetting("language", "0"), "5");
    EXPECT_EQ(DeviceSetting("scale", "2"), "3");
    EXPECT_EQ(DeviceSetting("screen", "auto"), "auto");

    setenv("CORTALIX_LANGUAGE", "9", 1);
    EXPECT_EQ(DeviceSetting("language", "0"), "9");
    // An empty variable does not hide the file.
    setenv("CORTALIX_LANGUAGE", "", 1);
    EXPECT_EQ(DeviceSetting("language", "0"), "5");
    // Keys are upper-cased for the variable name.
    setenv("CORTALIX_FLASH_IMAGE", "/some/where.bin", 1);
    EXPECT_EQ(DeviceSetting("flash_image", ""), "/some/where.bin");
    // A null key gives the default. A null default does not matter when the file holds the key.
    EXPECT_EQ(DeviceSetting(nullptr, "d"), "d");
    EXPECT_EQ(DeviceSetting("scale", nullptr), "3");
}

TEST_F(DeviceWorld, MissingSettingsFileGivesDefaults)
{
    EXPECT_EQ(DeviceSetting("language", "7"), "7");
    // With no file and a null default, the result is an empty string.
    EXPECT_EQ(DeviceSetting("scale", nullptr), "");
}

// Expected rules: lines before a section or in another section are ignored. Header names are
// trimmed and CRLF is accepted. Lines starting with ';' or '#', lines without '=' and lines with
// an empty key are skipped. An unterminated header ends the current section. The first occurrence
// of a key wins. The value is everything after the first '='. A 5000-character key line must not
// disturb the lines after it.
TEST_F(DeviceWorld, SettingsReaderSkipsMalformedLinesAndOtherSections)
{
    writeSettings(
        "scale=9\n"                 // before any section
        "[other]\nlanguage=3\n"     // wrong section
        "[ device ]\r\n"            // spaced header, CRLF line ends
        "; language=4\n"            // comment
        "# language=4\n"
        "garbage without equals\n"
        "=orphan value\n"
        "[broken\n"                 // unterminated header leaves the section
        "screen=headless\n"
        "[device]\n"
        "language=12\r\n"
        "language=13\n"             // first one wins
        "font_dir=/a=b\n"           // '=' inside the value
        + std::string(5000, 'x') + "=long\n"
        "\n");
    EXPECT_EQ(DeviceSetting("language", "0"), "12");
    EXPECT_EQ(DeviceSetting("scale", "2"), "2");
    EXPECT_EQ(DeviceSetting("screen", "auto"), "auto");
    EXPECT_EQ(DeviceSetting("font_dir", ""), "/a=b");
    EXPECT_EQ(DeviceSetting("", "d"), "d");
}

// Section and key names are compared without regard to case, and a value over 3000 characters is
// returned whole.
TEST_F(DeviceWorld, SettingsNamesIgnoreCaseAndLongValuesComeWhole)
{
    const std::string longPath = "/" + std::string(3000, 'd') + "/flash.bin";
    writeSettings("[Device]\nSCALE = 4\nflash_image=" + longPath + "\n");
    EXPECT_EQ(DeviceSetting("scale", "2"), "4");
    EXPECT_EQ(DeviceSetting("flash_image", ""), longPath);
}

TEST_F(DeviceWorld, LanguageFromSettings)
{
    // Accepted values are 0 to 16, with surrounding spaces allowed. Anything else, including 17,
    // negatives, trailing letters, empty text and numbers too large for an int, yields 0.
    const struct {
        const char *value;
        int expect;
    } cases[] = {
        {"0", 0}, {"14", 14}, {" 16 ", 16}, {"17", 0}, {"-1", 0}, {"abc", 0}, {"3x", 0}, {"", 0},
        {"99999999999999999999", 0},
    };
    for (const auto &c : cases) {
        writeSettings(std::string("[device]\nlanguage=") + c.value + "\n");
        EXPECT_EQ(getLanguage(0), c.expect) << "value '" << c.value << "'";
    }
    unlink((m_root + "/sim/settings.ini").c_str());
    EXPECT_EQ(getLanguage(0), 0);
    setenv("CORTALIX_LANGUAGE", "8", 1);
    EXPECT_EQ(getLanguage(0), 8);
}

// The image holds bytes 1 to 10. A read returns the requested count. Bytes past the image read as
// 0xFF, and buffer bytes beyond the count keep their 0xAA.
TEST_F(DeviceWorld, FlashReadsImageAndErasedTail)
{
    std::string image;
    for (int i = 0; i < 10; ++i)
        image += static_cast<char>(i + 1);
    writeFile("/sim/flash.bin", image);

    unsigned char buf[8];
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(eg_FlashRead(buf, 2, 4), 4);
    const unsigned char inside[] = {3, 4, 5, 6, 0xAA, 0xAA};
    EXPECT_EQ(0, std::memcmp(buf, inside, sizeof inside));

    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(eg_FlashRead(buf, 8, 5), 5);
    const unsigned char across[] = {9, 10, 0xFF, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(0, std::memcmp(buf, across, sizeof across));

    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(eg_FlashRead(buf, 1000, 3), 3);
    const unsigned char beyond[] = {0xFF, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(0, std::memcmp(buf, beyond, sizeof beyond));

    EXPECT_EQ(eg_FlashRead(buf, 0, 0), 0);
    // buf[0] still holds the 0xFF from the previous read, so a zero-length read writes nothing.
    EXPECT_EQ(buf[0], 0xFF);  // untouched by a zero-length read
}

TEST_F(DeviceWorld, FlashImageSettingAndMissingFile)
{
    std::vector<unsigned char> buf(288, 0);
    // With no flash.bin at all, the whole range reads as 0xFF.
    EXPECT_EQ(eg_FlashRead(buf.data(), 688, 288), 288);
    for (unsigned char b : buf)
        ASSERT_EQ(b, 0xFF);

    writeFile("/other.bin", "XYZ");
    // flash_image replaces the default sim/flash.bin. Reading 4 bytes from offset 1 of "XYZ" gives
    // Y, Z and then two 0xFF.
    writeSettings("[device]\nflash_image=" + m_root + "/other.bin\n");
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(eg_FlashRead(buf.data(), 1, 4), 4);
    EXPECT_EQ(buf[0], 'Y');
    EXPECT_EQ(buf[1], 'Z');
    EXPECT_EQ(buf[2], 0xFF);
    EXPECT_EQ(buf[3], 0xFF);
}

TEST_F(DeviceWorld, FlashRejectsBadArguments)
{
    writeFile("/sim/flash.bin", "abc");
    unsigned char buf[4] = {1, 2, 3, 4};
    // A null buffer, a negative offset and a negative length each return -1 and leave the buffer
    // as it was.
    EXPECT_EQ(eg_FlashRead(nullptr, 0, 4), -1);
    EXPECT_EQ(eg_FlashRead(buf, -1, 4), -1);
    EXPECT_EQ(eg_FlashRead(buf, 0, -4), -1);
    const unsigned char same[] = {1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(buf, same, sizeof buf));
}

// Tone and Ping each add one to the beep count, and neither may open the screen.
TEST_F(DeviceWorld, BeepsAreCountedWithoutOpeningTheScreen)
{
    ASSERT_FALSE(screen_is_open());
    int before = device_beep_count();
    Tone(1000, 100);
    Ping();
    EXPECT_EQ(device_beep_count(), before + 2);
    EXPECT_FALSE(screen_is_open());
}

}  // namespace
