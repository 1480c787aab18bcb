// The cache of recently used texts of the general text library: hits,
// eviction order, fixed slots, and GetTextFromTextLib on top of it.
#include "tests/resources/test_textlib_support.h"

#include "resources/Language.h"

#include <cstdio>
#include <cstring>

using namespace textlib_test;

namespace {

// Builds the text stored under each ID of the fixture library, e.g. ID 7 gives "text of 00000007".
// Cached compares the cache against this same form, so both must build it the same way.
std::string TextOf(uint32_t id)
{
    char text[32];
    snprintf(text, sizeof text, "text of %08X", id);
    return text;
}

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the cache first so that texts cached by an earlier test cannot answer lookups in
        // this one.
        DelIdBuffer();
        std::vector<GagEntry> entries;
        // IDs 1 to 60 give more texts than the 30 recent slots the tests fill, and the one
        // 500-byte text under 0xABCD0000 serves the test of cut texts.
        for (uint32_t id = 1; id <= 60; id++)
            entries.push_back(Entry(id, TextOf(id)));
        entries.push_back(Entry(0xABCD0000u, std::string(500, 'W')));
        path = dir.File("TEXT_EN.GAG");
        WriteAll(path, BuildLibrary(entries, "WCX"));
        // Points FN_TEXT at the new library, which GetTextFromTextLib reads on a cache miss.
        snprintf(FileName[FN_TEXT], FILENAME_SIZE, "%s", path.c_str());
    }
    void TearDown() override
    {
        DelIdBuffer();
        // An empty name keeps a later test from reading this test's deleted library.
        FileName[FN_TEXT][0] = '\0';
    }

    // The library goes away: from now on only the cache answers.
    void RemoveLibrary() { ASSERT_EQ(0, remove(path.c_str())); }

    // The return value of GetTextFromTextLib is the length, so texts with zero bytes survive. A
    // result of zero or less becomes "", which makes "not found" and "empty" look the same.
    static std::string Get(uint32_t id, int size = 256)
    {
        std::vector<char> buffer(static_cast<size_t>(size), 0);
        const int n = GetTextFromTextLib(id, buffer.data(), size);
        return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
    }
    // Asks the cache alone, never the library. It is a hit only for a positive length and a text
    // equal to TextOf(id). The buffer is zeroed, so a text shorter than 256 bytes ends with a
    // terminator.
    static bool Cached(uint32_t id)
    {
        unsigned char bytes[4];
        SearchIdMakeId(id, bytes);
        char buffer[256] = {};
        return SearchIdFromBuffer(bytes, buffer, sizeof buffer) > 0 && TextOf(id) == buffer;
    }

    TempDir dir;
    std::string path;
};

} // namespace

TEST_F(TextCacheTest, FoundTextsAreAnsweredFromTheCache)
{
    EXPECT_EQ(TextOf(7), Get(7));
    EXPECT_EQ("", Get(0x00FF00FFu)) << "absent ID";
    RemoveLibrary();
    EXPECT_EQ(TextOf(7), Get(7));
    EXPECT_EQ("", Get(8)) << "never looked up, library gone";
    EXPECT_EQ("", Get(0x00FF00FFu)) << "a text not found must not be cached";

    // A cached text is cut to the caller's size.
    char small[4] = {'#', '#', '#', '#'};
    // ID 7 written most significant byte first. This test expects that form to find the text that
    // Get(7) cached.
    unsigned char id[4] = {0, 0, 0, 7};
    EXPECT_EQ(3, SearchIdFromBuffer(id, small, 3));
    // Exactly three bytes are copied and no terminator is added: the fourth '#' is untouched.
    EXPECT_EQ(0, memcmp(small, "tex#", 4));
}

TEST_F(TextCacheTest, LeastRecentlyUsedTextIsEvictedAndHitsBecomeMostRecent)
{
    // After this loop the order runs from 1, the oldest, to 30, the newest, and all 30 recent
    // slots are full.
    for (uint32_t id = 1; id <= 30; id++)
        ASSERT_EQ(TextOf(id), Get(id));
    EXPECT_EQ(TextOf(1), Get(1));   // hit: 1 becomes the most recent, 2 the oldest
    EXPECT_EQ(TextOf(31), Get(31)); // the 31st text pushes out 2
    RemoveLibrary();
    EXPECT_FALSE(Cached(2));
    for (uint32_t id = 1; id <= 31; id++)
        EXPECT_EQ(id != 2, Cached(id)) << id;
}

TEST_F(TextCacheTest, AddRefusesEmptyOrMissingTexts)
{
    unsigned char id[4] = {1, 2, 3, 4};
    // Zero length, null text and null ID are each refused with -1. The search below shows that
    // none of them stored anything.
    EXPECT_EQ(-1, AddIdToBuffer(id, "x", 0));
    EXPECT_EQ(-1, AddIdToBuffer(id, nullptr, 3));
    EXPECT_EQ(-1, AddIdToBuffer(nullptr, "abc", 3));
    char buffer[8] = {};
    EXPECT_EQ(0, SearchIdFromBuffer(id, buffer, sizeof buffer));
    EXPECT_EQ(0, AddIdToBuffer(id, "abc", 3));
    EXPECT_EQ(3, SearchIdFromBuffer(id, buffer, sizeof buffer));
    EXPECT_STREQ("abc", buffer);
}

TEST_F(TextCacheTest, FixedTextsAreNeverEvicted)
{
    // With a count of zero no fixed IDs are set and the result is 0.
    EXPECT_EQ(0, SetFixTextIdBuffer(0));
    // The count comes first, then the IDs. All three are counted, even 0x0BADBAD, which the
    // library lacks. 40 and 41 enter the cache here without ever going through Get.
    EXPECT_EQ(3, SetFixTextIdBuffer(3, 40u, 41u, 0x0BADBADu));
    for (uint32_t id = 1; id <= 35; id++)
        ASSERT_EQ(TextOf(id), Get(id));
    RemoveLibrary();
    EXPECT_TRUE(Cached(40));
    EXPECT_TRUE(Cached(41));
    EXPECT_EQ("", Get(0x0BADBADu)) << "a fixed ID without text gives nothing";
    // 30 recent slots behind the fixed ones: 6 to 35 are kept.
    EXPECT_FALSE(Cached(5));
    for (uint32_t id = 6; id <= 35; id++)
        EXPECT_TRUE(Cached(id)) << id;
    // A full round of new texts pushes out every recent one, no fixed one.
    for (uint32_t id = 100; id < 130; id++) {
        unsigned char bytes[4];
        SearchIdMakeId(id, bytes);
        ASSERT_EQ(0, AddIdToBuffer(bytes, "recent", 6));
    }
    EXPECT_FALSE(Cached(35));
    EXPECT_TRUE(Cached(40));
    EXPECT_TRUE(Cached(41));
}

TEST_F(TextCacheTest, NewFixedSetReplacesTheOldAndKeepsRecentTexts)
{
    ASSERT_EQ(TextOf(1), Get(1));
    ASSERT_EQ(TextOf(2), Get(2));
    // The second call replaces the whole fixed set: 50 and 51 are gone, only 52 is kept, and the
    // recent texts 1 and 2 stay.
    ASSERT_EQ(2, SetFixTextIdBuffer(2, 50u, 51u));
    ASSERT_EQ(1, SetFixTextIdBuffer(1, 52u));
    RemoveLibrary();
    EXPECT_FALSE(Cached(50));
    EXPECT_FALSE(Cached(51));
    EXPECT_TRUE(Cached(52));
    EXPECT_TRUE(Cached(1));
    EXPECT_TRUE(Cached(2));
    // Without a library nothing changes.
    EXPECT_EQ(0, SetFixTextIdBuffer(1, 53u));
    EXPECT_TRUE(Cached(52));
    EXPECT_FALSE(Cached(53));
}

TEST_F(TextCacheTest, DelIdBufferForgetsEverything)
{
    ASSERT_EQ(1, SetFixTextIdBuffer(1, 9u));
    ASSERT_EQ(TextOf(10), Get(10));
    // Drops both the fixed and the recent texts. The next Get builds the cache again.
    DelIdBuffer();
    EXPECT_FALSE(Cached(9));
    EXPECT_FALSE(Cached(10));
    EXPECT_EQ(TextOf(11), Get(11)) << "the cache is created again";
    RemoveLibrary();
    EXPECT_TRUE(Cached(11));
}

TEST_F(TextCacheTest, TextCutByASmallBufferIsNotCached)
{
    // Only the first 100 bytes fit. The 1024-byte call must then read the library again, because a
    // cut text is not cached.
    EXPECT_EQ(std::string(100, 'W'), Get(0xABCD0000u, 100));
    EXPECT_EQ(std::string(500, 'W'), Get(0xABCD0000u, 1024)) << "a cut text was served from the cache";
    RemoveLibrary();
    // The library is gone, so the whole 500 bytes cached by the second call must answer.
    EXPECT_EQ(std::string(500, 'W'), Get(0xABCD0000u, 1024));
}

TEST_F(TextCacheTest, GetTextWithoutLibraryOrBuffer)
{
    // With no library name, lookups return nothing, a null buffer gives 0, and no fixed IDs are
    // set.
    FileName[FN_TEXT][0] = '\0';
    EXPECT_EQ("", Get(1));
    EXPECT_EQ(0, GetTextFromTextLib(1, nullptr, 10));
    EXPECT_EQ(0, SetFixTextIdBuffer(1, 1u));
}
