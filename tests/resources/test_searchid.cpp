// Lookup of texts by ID in text libraries: round trips for every layout, the
// binary search's reads, the cipher's properties and corrupt libraries.
#include "tests/resources/test_textlib_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

using namespace textlib_test;

namespace {

// Distinct IDs (including both extremes) with texts of varied lengths, some
// equal to each other and some holding a zero byte.
std::vector<GagEntry> SampleEntries(size_t count, unsigned seed, bool bExtremes = true)
{
    // Seeded, so a given seed yields the same entries on every run.
    std::mt19937 rng(seed);
    // An ordered set keeps the IDs distinct, and 1 and 0x80000000 are always among them.
    std::set<uint32_t> ids = {0x00000001u, 0x80000000u};
    if (bExtremes)
        ids.insert({0x00000000u, 0xFFFFFFFFu});
    // A random draw that repeats an ID adds nothing to the set, so the loop runs until count
    // distinct IDs exist.
    while (ids.size() < count)
        ids.insert(static_cast<uint32_t>(rng()));
    std::vector<GagEntry> entries;
    size_t i = 0;
    // The set is walked in ascending order, so i is each ID's rank.
    for (uint32_t id : ids) {
        std::string text;
        // Ranks 0, 7, 14 and so on get the same text, so the library holds several equal texts.
        if (i % 7 == 0) {
            text = "SAME TEXT";
        } else {
            text = "text " + std::to_string(id) + std::string(rng() % 60, 'x');
            // Ranks divisible by 5 but not by 7, such as 5 and 10, get a zero byte in the middle,
            // so lookups must return the full length rather than stop at the zero.
            if (i % 5 == 0)
                text += std::string(1, '\0') + "second";
        }
        entries.push_back(Entry(id, text));
        i++;
    }
    // The builder receives the entries in no particular order and must sort the index itself.
    std::shuffle(entries.begin(), entries.end(), rng);
    return entries;
}

// Owns a library handle for one scope and closes it on destruction, also when opening failed and
// pHandle is null. Copying is deleted, so the handle is closed only once.
struct OpenLibrary {
    explicit OpenLibrary(const std::string &path) : pHandle(SearchIdOpenFile(path.c_str())) {}
    ~OpenLibrary() { SearchIdCloseFile(pHandle); }
    OpenLibrary(const OpenLibrary &) = delete;
    OpenLibrary &operator=(const OpenLibrary &) = delete;
    FileIssue *pHandle;
};

// The 4-byte form from SearchIdMakeId is enciphered with the handle's cipher and read back
// big-endian. This gives the value as it is stored and ordered in the index.
uint32_t StoredId(FileIssue *pHandle, uint32_t id)
{
    unsigned char bytes[GAG_ID_SIZE];
    SearchIdMakeId(id, bytes);
    EncryptNumber(bytes, GAG_ID_SIZE, pHandle);
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// The parameter is the layout signature; "" stands for the plain layout without a header.
class LayoutTest : public ::testing::TestWithParam<const char *> {
protected:
    TempDir dir;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::Values("", "WCX", "LAH"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // A parameter name may not be empty, so "" is reported as "Plain".
                             return std::string(*info.param ? info.param : "Plain");
                         });

TEST_P(LayoutTest, EveryStoredIdIsFoundAndAbsentIdsAreNot)
{
    const std::string signature = GetParam();
    // Without IDs 0 and FFFFFFFF, so that in every layout absent IDs exist
    // whose stored form is below or above all stored ones.
    const std::vector<GagEntry> entries = SampleEntries(300, 7, false);
    const std::string path = dir.File("TEXT_EN.GAG");
    const Bytes file = BuildLibrary(entries, signature);
    WriteAll(path, file);
    // A plain library must not happen to begin with "WCX"; a signed one begins with its three
    // signature bytes.
    if (signature.empty())
        EXPECT_NE(0, memcmp(file.data(), "WCX", 3));
    else
        EXPECT_EQ(0, memcmp(file.data(), signature.data(), 3));

    OpenLibrary library(path);
    ASSERT_NE(nullptr, library.pHandle);
    std::set<uint32_t> present;
    for (const GagEntry &entry : entries) {
        int result = 0;
        const std::string text = Lookup(library.pHandle, entry.ulId, 1024, &result);
        // The result counts every byte of the text, including those after an embedded zero.
        EXPECT_EQ(static_cast<int>(entry.text.size()), result) << std::hex << entry.ulId;
        EXPECT_EQ(std::string(entry.text.begin(), entry.text.end()), text);
        present.insert(entry.ulId);
    }

    // Absent IDs, among them ones whose stored form is below or above
    // every stored ID: the search must end inside the index.
    uint32_t minStored = 0xFFFFFFFFu, maxStored = 0;
    for (uint32_t id : present) {
        minStored = std::min(minStored, StoredId(library.pHandle, id));
        maxStored = std::max(maxStored, StoredId(library.pHandle, id));
    }
    // The plain IDs of the stored forms just outside the stored range.
    std::vector<uint32_t> outside;
    // The guards keep minStored - 1 and maxStored + 1 from wrapping round when a bound is already
    // 0 or 0xFFFFFFFF.
    if (minStored > 0)
        outside.push_back(minStored - 1);
    if (maxStored < 0xFFFFFFFFu)
        outside.push_back(maxStored + 1);
    std::vector<uint32_t> absent = {0x00000002u, 0x12345678u, 0xFFFFFFFEu};
    // Each stored value just outside the range is deciphered into the plain ID that would be
    // stored as it, and the assert checks the round trip.
    for (uint32_t stored : outside) {
        unsigned char bytes[4];
        SearchIdMakeId(stored, bytes);
        DecryptNumber(bytes, 4, library.pHandle);
        absent.push_back((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]);
        ASSERT_EQ(stored, StoredId(library.pHandle, absent.back()));
    }
    GagIndex index;
    ASSERT_EQ(0, GagReadIndexHeader(library.pHandle, &index));
    // Each index entry is 8 bytes, a 4-byte stored ID followed by a 4-byte record offset, so the
    // entries end count * 8 bytes after their start.
    const long long llIndexEnd = index.llEntries + static_cast<long long>(index.ulCount) * 8;
    for (uint32_t id : absent) {
        // A fixed or derived ID that happens to be stored is skipped.
        if (present.count(id))
            continue;
        // Collects the reads made while it is alive, as (offset, length) pairs.
        ReadLog log;
        int result = -99;
        Lookup(library.pHandle, id, 1024, &result);
        EXPECT_EQ(0, result) << std::hex << id;
        // Every read stays between the index offset and the end of the entries, so a search for an
        // ID beyond either end stops inside the index.
        for (const auto &read : ReadLog::Reads()) {
            EXPECT_GE(read.first, static_cast<long long>(library.pHandle->ulIndexOffset));
            EXPECT_LE(read.first + static_cast<long long>(read.second), llIndexEnd);
        }
    }
}

TEST_P(LayoutTest, EmptyLibraryFindsNothing)
{
    const std::string path = dir.File("EMPTY.GAG");
    WriteAll(path, BuildLibrary({}, GetParam()));
    OpenLibrary library(path);
    ASSERT_NE(nullptr, library.pHandle);
    // The extremes 0 and 0xFFFFFFFF are included, since an empty index has nothing to bound the
    // search.
    for (uint32_t id : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        int result = -99;
        Lookup(library.pHandle, id, 64, &result);
        EXPECT_EQ(0, result);
    }
}

TEST_P(LayoutTest, LongTextIsCutToTheBufferSize)
{
    const std::string path = dir.File("LONG.GAG");
    const std::string longText(3000, 'L');
    WriteAll(path, BuildLibrary({Entry(0x01020304, longText), Entry(0x01020305, "short")}, GetParam()));
    OpenLibrary library(path);
    ASSERT_NE(nullptr, library.pHandle);

    // 120 bytes filled with '#', so any byte written past the 100 allowed shows up.
    std::vector<char> buffer(120, '#');
    unsigned char id[4] = {1, 2, 3, 4};
    // The result is the number of bytes placed in the buffer, 100, not the text's 3000, and no
    // terminator is added.
    EXPECT_EQ(100, IdSearch(id, buffer.data(), 100, library.pHandle));
    EXPECT_EQ(std::string(100, 'L'), std::string(buffer.data(), 100));
    EXPECT_EQ(std::string(20, '#'), std::string(buffer.data() + 100, 20)) << "bytes past size were written";

    int result = 0;
    // With enough room, the whole 3000-byte text comes back.
    EXPECT_EQ(longText, Lookup(library.pHandle, 0x01020304, 4096, &result));
    EXPECT_EQ(3000, result);
}

TEST(SearchIdSearch, ReadsOnlyLogarithmicallyManyIndexEntries)
{
    TempDir dir;
    const std::vector<GagEntry> entries = SampleEntries(1000, 11);
    const std::string path = dir.File("BIG.GAG");
    WriteAll(path, BuildLibrary(entries, "WCX"));
    OpenLibrary library(path);
    ASSERT_NE(nullptr, library.pHandle);
    GagIndex index;
    ASSERT_EQ(0, GagReadIndexHeader(library.pHandle, &index));
    const long long llIndexEnd = index.llEntries + static_cast<long long>(index.ulCount) * 8;
    // ceil(log2(1000)) is 10, so a lookup may read at most 11 index entries.
    const size_t maxProbes = static_cast<size_t>(std::ceil(std::log2(1000.0))) + 1;

    for (const GagEntry &entry : entries) {
        ReadLog log;
        // The lookup runs inside the lambda so its result can be checked with ASSERT_EQ in one
        // expression.
        ASSERT_EQ(static_cast<int>(entry.text.size()) , [&] {
            int result = 0;
            Lookup(library.pHandle, entry.ulId, 1024, &result);
            return result;
        }());
        size_t probes = 0, others = 0, bytes = 0;
        for (const auto &read : ReadLog::Reads()) {
            bytes += read.second;
            // A probe is a read of one stored ID inside the index entries; every other read counts
            // toward the limit checked below.
            if (read.first >= index.llEntries && read.first < llIndexEnd && read.second == GAG_ID_SIZE)
                probes++;
            else
                others++;
        }
        EXPECT_LE(probes, maxProbes) << std::hex << entry.ulId;
        // The index header, the record offset, the record length and text.
        EXPECT_LE(others, 4u);
        // The bound adds 5 bytes of index header, 4 bytes per probe, a 4-byte record offset, a
        // 2-byte record length and the text plus one. For a 20-byte text that is 5 + 44 + 4 + 2 +
        // 21 = 76, so fewer than 76 bytes may be read.
        EXPECT_LT(bytes, 5 + maxProbes * 4 + 4 + 2 + entry.text.size() + 1);
    }
}

TEST(SearchIdCipher, EqualTextsDoNotLookEqualOnDisk)
{
    for (const char *signature : {"WCX", "LAH"}) {
        // Records follow the index in the order of the entries.
        const std::string same = "IDENTICAL TEXT";
        const Bytes file = BuildLibrary({Entry(0x10, same), Entry(0x20, same)}, signature);
        // The first record starts after the file header, the index header and two 8-byte entries.
        const size_t first = GAG_HEADER_END + GAG_INDEX_HEADER_SIZE + 2 * 8;
        // Each record is a 2-byte length followed by its text.
        const size_t second = first + 2 + same.size();
        // The file ends right after the second record, so a and b cover both records exactly.
        ASSERT_EQ(file.size(), second + 2 + same.size());
        const Bytes a(file.begin() + first, file.begin() + second);
        const Bytes b(file.begin() + second, file.end());
        // The same length and text must encipher differently at the two positions.
        EXPECT_NE(a, b) << signature;
        EXPECT_EQ(file.end(), std::search(file.begin(), file.end(), same.begin(), same.end()))
            << "text stored in clear";
        // The same source gives different files: each has its own nonce.
        EXPECT_NE(file, BuildLibrary({Entry(0x10, same), Entry(0x20, same)}, signature));
    }
    // Without a header the library is stored as it is.
    const Bytes plain = BuildLibrary({Entry(0x10, "IDENTICAL TEXT")}, "");
    const std::string same = "IDENTICAL TEXT";
    // The plain layout keeps the text readable.
    EXPECT_NE(plain.end(), std::search(plain.begin(), plain.end(), same.begin(), same.end()));
}

TEST(SearchIdCipher, StoredIdIsAKeyedBijection)
{
    GagState state, other;
    // The two nonces differ only in their first and last bytes.
    const unsigned char nonce[GAG_NONCE_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const unsigned char nonce2[GAG_NONCE_SIZE] = {12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1};
    ASSERT_TRUE(GagMakeState(&state, GAG_PRODUCT_KEY_ID, nonce));
    ASSERT_TRUE(GagMakeState(&other, GAG_PRODUCT_KEY_ID, nonce2));
    // A key id outside those known is rejected.
    EXPECT_FALSE(GagMakeState(&other, 0x77, nonce2)) << "unknown key id accepted";

    // Lengths 1 and 2 exhaustively: a permutation of all values.
    for (int length : {1, 2}) {
        const uint32_t values = 1u << (8 * length);
        std::vector<bool> seen(values, false);
        for (uint32_t v = 0; v < values; v++) {
            unsigned char bytes[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
            // p points at the last length bytes, so with length 1 only the low byte of v is
            // permuted.
            unsigned char *p = bytes + (2 - length);
            GagPermuteId(state, p, length, false);
            const uint32_t stored = length == 1 ? p[0] : (uint32_t(p[0]) << 8) | p[1];
            // No stored value is produced twice over all inputs, so the mapping is a permutation
            // of the full range.
            EXPECT_FALSE(seen[stored]) << "collision at length " << length;
            seen[stored] = true;
        }
    }
    // Four bytes on a sample: no collisions, the inverse restores, a
    // different nonce gives a different mapping, not the identity.
    std::mt19937 rng(3);
    std::set<uint32_t> stored;
    int unchanged = 0, sameAcrossNonces = 0;
    const int samples = 200000;
    for (int i = 0; i < samples; i++) {
        // The first 1000 inputs are 0 to 999; the rest are random draws.
        const uint32_t v = i < 1000 ? static_cast<uint32_t>(i) : static_cast<uint32_t>(rng());
        unsigned char bytes[4], bytes2[4];
        SearchIdMakeId(v, bytes);
        SearchIdMakeId(v, bytes2);
        GagPermuteId(state, bytes, 4, false);
        GagPermuteId(other, bytes2, 4, false);
        const uint32_t s = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        unchanged += s == v;
        sameAcrossNonces += memcmp(bytes, bytes2, 4) == 0;
        stored.insert(s);
        // Passing true applies the inverse, which must restore the input bytes.
        GagPermuteId(state, bytes, 4, true);
        unsigned char expect[4];
        SearchIdMakeId(v, expect);
        ASSERT_EQ(0, memcmp(bytes, expect, 4)) << "inverse failed for " << v;
    }
    // Fewer than 10 of the 200000 inputs may map to themselves, or map alike under both nonces.
    EXPECT_LT(unchanged, 10);
    EXPECT_LT(sameAcrossNonces, 10);
    // The sample has a few duplicate random inputs; outputs must collide
    // exactly as often as inputs do.
    std::set<uint32_t> inputs;
    // Reseeding with 3 draws the same random inputs again, so inputs and stored can be compared by
    // size.
    std::mt19937 again(3);
    for (int i = 0; i < samples; i++)
        inputs.insert(i < 1000 ? static_cast<uint32_t>(i) : static_cast<uint32_t>(again()));
    // Equal sizes mean the outputs collide only where the inputs repeat.
    EXPECT_EQ(inputs.size(), stored.size());
}

TEST(SearchIdCipher, IndexIsSortedByStoredForm)
{
    TempDir dir;
    for (const char *signature : {"", "WCX", "LAH"}) {
        const std::vector<GagEntry> entries = SampleEntries(200, 5);
        const std::string path = dir.File(std::string("SORT") + signature + ".GAG");
        WriteAll(path, BuildLibrary(entries, signature));
        OpenLibrary library(path);
        ASSERT_NE(nullptr, library.pHandle);
        GagIndex index;
        ASSERT_EQ(0, GagReadIndexHeader(library.pHandle, &index));
        ASSERT_EQ(200u, index.ulCount);
        ASSERT_EQ(4, index.iIdLength);
        std::vector<Bytes> stored;
        std::vector<uint32_t> plain;
        for (uint32_t k = 0; k < index.ulCount; k++) {
            Bytes id(4);
            // Reads the stored form of entry k as it sits in the index.
            ASSERT_EQ(0, GagReadEntryId(library.pHandle, index, k, id.data()));
            stored.push_back(id);
            DecryptNumber(id.data(), 4, library.pHandle);
            plain.push_back((uint32_t(id[0]) << 24) | (uint32_t(id[1]) << 16) | (uint32_t(id[2]) << 8) | id[3]);
        }
        // vector<unsigned char> compares lexicographically, which for big-endian bytes is numeric
        // order. With no equal neighbours, the stored IDs are strictly ascending.
        EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()) &&
                    std::adjacent_find(stored.begin(), stored.end()) == stored.end())
            << signature;
        // Enciphered indexes are not in the order of the plain IDs.
        EXPECT_EQ(*signature == '\0', std::is_sorted(plain.begin(), plain.end())) << signature;
    }
}

TEST(SearchIdOpen, MissingFilesAndHandles)
{
    TempDir dir;
    // A missing file, a directory and a null path each give a null handle.
    EXPECT_EQ(nullptr, SearchIdOpenFile(dir.File("NONE.GAG").c_str()));
    EXPECT_EQ(nullptr, SearchIdOpenFile(dir.path.c_str())) << "a directory opened as a library";
    EXPECT_EQ(nullptr, SearchIdOpenFile(nullptr));
    // Closing a null handle must not crash.
    SearchIdCloseFile(nullptr);

    unsigned char id[4] = {0, 0, 0, 1};
    char buffer[16] = {};
    // A null handle finds nothing and returns 0.
    EXPECT_EQ(0, IdSearch(id, buffer, sizeof buffer, nullptr));
    // The path-based lookup returns 0 when the file is missing.
    EXPECT_EQ(0, FromIdGetBinaryString(id, buffer, sizeof buffer, dir.File("NONE.GAG").c_str()));

    WriteAll(dir.File("T.GAG"), BuildLibrary({Entry(1, "one")}, "WCX"));
    // FromIdGetBinaryString opens the library itself, looks the ID up and returns the text's
    // length, 3.
    EXPECT_EQ(3, FromIdGetBinaryString(id, buffer, sizeof buffer, dir.File("T.GAG").c_str()));
    EXPECT_STREQ("one", buffer);
}

TEST(SearchIdOpen, UnsignedFileIsReadWithItsIndexAtOffsetZero)
{
    TempDir dir;
    // Written by hand: count 1, ID length 4, ID 00 00 00 2A, record at 13.
    const Bytes file = {0, 0, 0, 1, 4, 0, 0, 0, 0x2A, 0, 0, 0, 13, 0, 7, 'h', 'e', 'l', 'l', 'o'};
    WriteAll(dir.File("RAW.GAG"), file);
    char buffer[16] = {};
    const unsigned char id[4] = {0, 0, 0, 0x2A};
    // The lookup returns the length 5 and the text.
    EXPECT_EQ(5, FromIdGetBinaryString(id, buffer, sizeof buffer, dir.File("RAW.GAG").c_str()));
    EXPECT_STREQ("hello", buffer);
    // The builder's plain layout produces exactly these bytes.
    EXPECT_EQ(file, BuildLibrary({Entry(0x2A, "hello")}, "")) << "the writer's plain layout differs";
}

TEST(SearchIdOpen, LahHeaderIsRememberedOnlyForTheSameUnchangedFile)
{
    TempDir dir;
    const std::string path = dir.File("HELP_EN.GAG");
    WriteAll(path, BuildLibrary({Entry(5, "first library")}, "LAH"));
    // Counts the reads that start right after the signature, where the header is read.
    auto headerReads = [] {
        return std::count_if(ReadLog::Reads().begin(), ReadLog::Reads().end(),
                             [](const auto &read) { return read.first == GAG_SIGNATURE_SIZE; });
    };
    {
        ReadLog log;
        OpenLibrary first(path);
        ASSERT_NE(nullptr, first.pHandle);
        // The first open reads the header once.
        EXPECT_EQ(1, headerReads());
        log.Clear();
        // Reopening the same unchanged LAH file must reuse what the first open read.
        OpenLibrary again(path);
        ASSERT_NE(nullptr, again.pHandle);
        EXPECT_EQ(0, headerReads()) << "header of the same LAH library read again";
        EXPECT_EQ("first library", Lookup(again.pHandle, 5));
    }
    // Rewritten in place with the same size but a new nonce: the remembered
    // header must not be used for it.
    Bytes second = BuildLibrary({Entry(5, "other library")}, "LAH");
    WriteAll(path, second);
    // Sets the modification time to a fixed value, unlike the one the first open saw; UTIME_OMIT
    // leaves the access time alone. The size is unchanged, so only the time and the content tell
    // the two files apart.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    {
        OpenLibrary reopened(path);
        ASSERT_NE(nullptr, reopened.pHandle);
        // The new text shows the header was read afresh rather than taken from before.
        EXPECT_EQ("other library", Lookup(reopened.pHandle, 5));
    }
    // "WCX" headers are read every time.
    const std::string wcx = dir.File("TEXT_EN.GAG");
    WriteAll(wcx, BuildLibrary({Entry(5, "x")}, "WCX"));
    ReadLog log;
    { OpenLibrary a(wcx); }
    { OpenLibrary b(wcx); }
    // Each of the two WCX opens reads the header.
    EXPECT_EQ(2, headerReads());
}

// ---------------------------------------------------------------- corrupt
namespace {

// A WCX library with three entries; fields are patched through the cipher.
struct CorruptCase {
    const char *name;
    // Changes the built file's bytes before they are written to disk.
    void (*mutate)(Bytes &file);
    int expected;   // IdSearch result for ID 2, or 1 for "open fails"
};

// Rebuilds the cipher state from the key byte at offset 4 and the nonce that follows it at offset
// 5.
GagState StateOf(const Bytes &file)
{
    GagState state;
    EXPECT_TRUE(GagMakeState(&state, file[4], file.data() + 5));
    return state;
}

// Encodes value big-endian in len bytes, enciphers them as the given field kind at their own file
// offset and copies them in, so the library deciphers exactly value there.
void PatchBE(Bytes &file, size_t at, int kind, uint32_t value, size_t len)
{
    unsigned char bytes[4];
    for (size_t i = 0; i < len; i++)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (len - 1 - i)));
    GagCryptAt(StateOf(file), kind, static_cast<long long>(at), bytes, len);
    std::copy(bytes, bytes + len, file.begin() + static_cast<long>(at));
}

// The index header begins where the file header ends; the entries follow the index header.
const size_t kIndex = GAG_HEADER_END;
const size_t kEntries = kIndex + GAG_INDEX_HEADER_SIZE;
// Offset of the index-offset field: past the signature, the two bytes the cases patch as version
// and key, and the nonce.
const size_t kOffsetField = GAG_SIGNATURE_SIZE + 2 + GAG_NONCE_SIZE;

void PatchIndexHeader(Bytes &file, uint32_t count, unsigned char idLength)
{
    // Four count bytes, then the one-byte ID length, enciphered together as a length field at the
    // index offset.
    Bytes header = {static_cast<unsigned char>(count >> 24), static_cast<unsigned char>(count >> 16),
                    static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count), idLength};
    GagCryptAt(StateOf(file), GAG_FIELD_LENGTH, kIndex, header.data(), header.size());
    std::copy(header.begin(), header.end(), file.begin() + kIndex);
}

// File offset of the index entry of an ID, found by deciphering the
// stored IDs (their order is not the order of the plain IDs).
size_t EntryOf(const Bytes &file, uint32_t id)
{
    GagState state = StateOf(file);
    // The library built for these cases has three entries.
    for (size_t k = 0; k < 3; k++) {
        unsigned char stored[4] = {file[kEntries + k * 8], file[kEntries + k * 8 + 1], file[kEntries + k * 8 + 2],
                                   file[kEntries + k * 8 + 3]};
        // Passing true deciphers the stored ID into its plain form.
        GagPermuteId(state, stored, 4, true);
        // The IDs of these cases are below 256, so the last byte alone identifies them.
        if (stored[3] == id)
            return kEntries + k * 8;
    }
    // Marks the test failed and falls back to the first entry, so the mutation can still run.
    ADD_FAILURE() << "entry not found";
    return kEntries;
}

uint32_t RecordOf(const Bytes &file, uint32_t id)
{
    // The record offset is the second half of the 8-byte entry.
    const size_t entry = EntryOf(file, id) + 4;
    unsigned char bytes[4] = {file[entry], file[entry + 1], file[entry + 2], file[entry + 3]};
    // The same GagCryptAt call that PatchBE uses to encipher recovers the plain offset here.
    GagCryptAt(StateOf(file), GAG_FIELD_OFFSET, static_cast<long long>(entry), bytes, 4);
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// An expected value of 1 means the open must fail; -17 means the open succeeds and the search for
// ID 2 reports the error. "CountOneEntryPastEnd" sets a count one higher than the number of 8-byte
// entries the bytes after kEntries can hold. "TextCutByEndOfFile" keeps the 2 length bytes and 3
// of the 11 text bytes of ID 2.
const CorruptCase s_CorruptCases[] = {
    {"TruncatedHeader", [](Bytes &f) { f.resize(10); }, 1},
    {"SignatureOnly", [](Bytes &f) { f.resize(3); }, 1},
    {"UnknownVersion", [](Bytes &f) { f[3] = 9; }, 1},
    {"UnknownKey", [](Bytes &f) { f[4] = 0; }, 1},
    {"IndexOffsetPastEnd", [](Bytes &f) { PatchBE(f, kOffsetField, GAG_FIELD_OFFSET, 0x7FFFFFF0u, 4); }, -17},
    {"IndexOffsetAtLastByte",
     [](Bytes &f) { PatchBE(f, kOffsetField, GAG_FIELD_OFFSET, static_cast<uint32_t>(f.size() - 2), 4); }, -17},
    {"CountLargerThanFile", [](Bytes &f) { PatchBE(f, kIndex, GAG_FIELD_LENGTH, 0x10000000u, 4); }, -17},
    {"CountOneEntryPastEnd",
     [](Bytes &f) { PatchBE(f, kIndex, GAG_FIELD_LENGTH, static_cast<uint32_t>((f.size() - kEntries) / 8 + 1), 4); },
     -17},
    {"IdLengthZero", [](Bytes &f) { PatchIndexHeader(f, 3, 0); }, -17},
    {"IdLengthFive", [](Bytes &f) { PatchIndexHeader(f, 3, 5); }, -17},
    {"RecordOffsetZero", [](Bytes &f) { PatchBE(f, EntryOf(f, 2) + 4, GAG_FIELD_OFFSET, 0, 4); }, -17},
    {"RecordOffsetPastEnd", [](Bytes &f) { PatchBE(f, EntryOf(f, 2) + 4, GAG_FIELD_OFFSET, 0xFFFFFFF0u, 4); }, -17},
    {"RecordOffsetAtLastByte",
     [](Bytes &f) { PatchBE(f, EntryOf(f, 2) + 4, GAG_FIELD_OFFSET, static_cast<uint32_t>(f.size() - 1), 4); }, -17},
    {"RecordLengthPastEnd", [](Bytes &f) { PatchBE(f, RecordOf(f, 2), GAG_FIELD_LENGTH, 0xFFFF, 2); }, -17},
    {"RecordLengthBelowTwo", [](Bytes &f) { PatchBE(f, RecordOf(f, 2), GAG_FIELD_LENGTH, 1, 2); }, -17},
    {"TextCutByEndOfFile", [](Bytes &f) { f.resize(RecordOf(f, 2) + 5); }, -17},
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CorruptCase &c, std::ostream *os)
{
    *os << c.name;
}

class CorruptLibraryTest : public ::testing::TestWithParam<CorruptCase> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, CorruptLibraryTest, ::testing::ValuesIn(s_CorruptCases),
                         [](const ::testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });

TEST_P(CorruptLibraryTest, GivesTheErrorResultWithoutReadingPastTheFile)
{
    TempDir dir;
    // ID 2's text is the last record, so cutting the file cuts only it.
    Bytes file = BuildLibrary({Entry(1, "one"), Entry(3, "three"), Entry(2, "two two two")}, "WCX");
    GetParam().mutate(file);
    const std::string path = dir.File("BAD.GAG");
    WriteAll(path, file);

    FileIssue *pHandle = SearchIdOpenFile(path.c_str());
    const unsigned char id[4] = {0, 0, 0, 2};
    char buffer[64] = {};
    if (GetParam().expected == 1) {
        EXPECT_EQ(nullptr, pHandle);
        // The path-based lookup gives 0 when the file cannot be opened.
        EXPECT_EQ(0, FromIdGetBinaryString(id, buffer, sizeof buffer, path.c_str()));
    } else {
        ASSERT_NE(nullptr, pHandle);
        ReadLog log;
        EXPECT_EQ(GetParam().expected, IdSearch(id, buffer, sizeof buffer, pHandle));
        // Also when the few bytes asked for would still be inside the file.
        EXPECT_EQ(GetParam().expected, IdSearch(id, buffer, 2, pHandle));
        // No read may run past the end of the file.
        for (const auto &read : ReadLog::Reads())
            EXPECT_LE(read.first + static_cast<long long>(read.second), static_cast<long long>(file.size()));
        // The path-based lookup reports the same error.
        EXPECT_EQ(GetParam().expected, FromIdGetBinaryString(id, buffer, sizeof buffer, path.c_str()));
        std::vector<GagEntry> all;
        // Reading every entry fails with -17 as well.
        EXPECT_EQ(-17, GagReadAllEntries(pHandle, all));
    }
    SearchIdCloseFile(pHandle);
}

TEST(SearchIdMessages, WrongIdLengthAndBadOffsetAreReported)
{
    TempDir dir;
    struct {
        Bytes file;
        const char *message;
    } cases[] = {
        // Plain layout: count 1, ID length 0.
        {{0, 0, 0, 1, 0, 0, 0, 0, 0}, "Wrong ID length!\n"},
        // Plain layout: ID 00000002 with record offset 0.
        {{0, 0, 0, 1, 4, 0, 0, 0, 2, 0, 0, 0, 0}, "WARNING:wrong string length!\n"},
    };
    for (const auto &c : cases) {
        const std::string path = dir.File("M.GAG");
        WriteAll(path, c.file);
        const unsigned char id[4] = {0, 0, 0, 2};
        char buffer[8];
        // The messages go to stdout, so it is captured around the call.
        testing::internal::CaptureStdout();
        const int result = FromIdGetBinaryString(id, buffer, sizeof buffer, path.c_str());
        // Flushed so buffered output reaches the capture before it ends.
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(-17, result);
        // Each case's message must appear in what was printed.
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    }
}
