// Start-up calls and the client requests to the window system's server.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gui.h"
#include "platform/internal.h"

namespace {

// Packs each 32-bit value into 4 bytes in host byte order, so {-1, 342} becomes an 8-byte buffer
// and a seven-value list becomes a 28-byte request record.
std::vector<unsigned char> words(std::initializer_list<int32_t> list)
{
    std::vector<unsigned char> out(list.size() * 4);
    size_t i = 0;
    for (int32_t w : list) {
        std::memcpy(out.data() + i, &w, 4);
        i += 4;
    }
    return out;
}

// Sends `arg` as a 4-byte REQID_SYSVERSION payload with a 4-byte result buffer and returns
// cli_request's status, which these tests expect to be 0 when accepted and -1 when refused.
int version_request(int32_t arg, int32_t *version)
{
    REQUEST req{REQID_SYSVERSION, &arg, sizeof arg};
    return cli_request(&req, version, sizeof *version);
}

TEST(Startup, CharsetExtensionsAndDesktopRect)
{
    EXPECT_STREQ(startup_sys_charset(), "");
    EXPECT_EQ(SetSysCharset("BG"), TRUE);
    EXPECT_STREQ(startup_sys_charset(), "BG");
    // A null charset is refused and the previously set "BG" stays in place.
    EXPECT_EQ(SetSysCharset(nullptr), FALSE);
    EXPECT_STREQ(startup_sys_charset(), "BG");

    EXPECT_FALSE(startup_ext_inited());
    EXPECT_EQ(InitMiniGUIExt(), TRUE);
    EXPECT_TRUE(startup_ext_inited());
    MiniGUIExtCleanUp();
    EXPECT_FALSE(startup_ext_inited());

    RECT rc{};
    EXPECT_EQ(startup_desktop_rect(&rc), FALSE);
    // Zero-width and reversed rectangles are refused without being stored, so the query below
    // still reports no desktop rectangle.
    EXPECT_EQ(SetDesktopRect(0, 0, 0, 300), FALSE);
    EXPECT_EQ(SetDesktopRect(10, 10, 5, 300), FALSE);
    EXPECT_EQ(startup_desktop_rect(&rc), FALSE);
    EXPECT_EQ(SetDesktopRect(0, 0, 240, 300), TRUE);
    EXPECT_EQ(startup_desktop_rect(&rc), TRUE);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 240);
    EXPECT_EQ(rc.bottom, 300);
}

TEST(Startup, VersionRequest)
{
    int32_t version = 0;
    // Argument 7 is the only one shown to be accepted; the returned version must exceed 20040621.
    ASSERT_EQ(version_request(7, &version), 0);
    EXPECT_GT(version, 20040621);

    // Another argument, short data, null data, a result too small.
    version = 0;
    // A refused request must leave the caller's result untouched.
    EXPECT_EQ(version_request(6, &version), -1);
    EXPECT_EQ(version, 0);
    int32_t arg = 7;
    // Declares a 2-byte payload, shorter than the 4-byte argument it points to.
    REQUEST shortReq{REQID_SYSVERSION, &arg, 2};
    EXPECT_EQ(cli_request(&shortReq, &version, 4), -1);
    REQUEST nullReq{REQID_SYSVERSION, nullptr, 4};
    EXPECT_EQ(cli_request(&nullReq, &version, 4), -1);
    REQUEST good{REQID_SYSVERSION, &arg, sizeof arg};
    unsigned char small[3] = {0, 0, 0};
    // A 3-byte result buffer is too small for the version, and the next check shows none of its
    // bytes are written.
    EXPECT_EQ(cli_request(&good, small, 3), -1);
    EXPECT_EQ(small[0] | small[1] | small[2], 0);
    EXPECT_EQ(cli_request(&good, nullptr, 4), -1);
}

TEST(Startup, EnglishEntryRequestSequence)
{
    // The way the input screens ask for English entry: check the version,
    // then send message 342 twice.
    EXPECT_FALSE(startup_text_entry_on());
    int32_t version = 0;
    ASSERT_EQ(version_request(7, &version), 0);
    ASSERT_GT(version, 20040621);
    // Seven words, 28 bytes: message 342 with third word 1 turns text entry on, and the second
    // record (4, 0) leaves it on.
    auto rec = words({-1, 342, 1, 1, 0, 0, 0});
    REQUEST ime{REQID_IMEMESSAGE, rec.data(), rec.size()};
    // IME messages carry no reply, so a null result buffer of size 0 is accepted.
    EXPECT_EQ(cli_request(&ime, nullptr, 0), 0);
    EXPECT_TRUE(startup_text_entry_on());
    auto rec2 = words({-1, 342, 4, 0, 0, 0, 0});
    REQUEST ime2{REQID_IMEMESSAGE, rec2.data(), rec2.size()};
    EXPECT_EQ(cli_request(&ime2, nullptr, 0), 0);
    EXPECT_TRUE(startup_text_entry_on());
}

TEST(Startup, MalformedRequestsAreRefused)
{
    const struct {
        const char *what;
        int id;
        std::vector<unsigned char> data;
        bool nullData;
    } cases[] = {
        {"six words", REQID_IMEMESSAGE, words({-1, 342, 1, 1, 0, 0}), false},
        {"eight words", REQID_IMEMESSAGE, words({-1, 342, 1, 1, 0, 0, 0, 0}), false},
        {"27 bytes", REQID_IMEMESSAGE, std::vector<unsigned char>(27, 0), false},
        {"null data", REQID_IMEMESSAGE, words({-1, 342, 1, 1, 0, 0, 0}), true},
        {"unknown id", 12, words({-1, 342, 1, 1, 0, 0, 0}), false},
        {"negative id", -1, words({7}), false},
    };
    for (const auto &c : cases) {
        // For the null-data case the declared size stays 28 bytes, so only the null pointer can
        // cause the refusal.
        REQUEST req{c.id, c.nullData ? nullptr : c.data.data(), c.data.size()};
        int32_t result = 0;
        EXPECT_EQ(cli_request(&req, &result, sizeof result), -1) << c.what;
        EXPECT_FALSE(startup_text_entry_on()) << c.what;
    }
    EXPECT_EQ(cli_request(nullptr, nullptr, 0), -1);

    // A well-formed record of another message is taken but changes nothing.
    auto other = words({-1, 341, 1, 1, 0, 0, 0});
    REQUEST req{REQID_IMEMESSAGE, other.data(), other.size()};
    // Message 341 is accepted because its record is well formed, yet text entry stays off.
    EXPECT_EQ(cli_request(&req, nullptr, 0), 0);
    EXPECT_FALSE(startup_text_entry_on());
}

}  // namespace
