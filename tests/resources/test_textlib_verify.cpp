// textlib verify: a good library passes; each kind of damage is reported
// with exit status 1 and a message naming it.
#include "tests/resources/test_textlib_support.h"

#include <functional>

using namespace textlib_test;

namespace {

// Byte positions of an enciphered library as the writer lays it out.
const size_t kVersionAt = 3, kKeyIdAt = 4, kIndexOffsetAt = 17;
// The writer puts the index straight after the header, so the damage cases pass kIndexAt as the
// old plain value of the index-offset field. The ID-length byte at kIndexAt + 4 has the plain
// value 4.
const size_t kIndexAt = GAG_HEADER_END;                       // count (4) and ID length (1)
// Each index entry is a 4-byte ID followed by a 4-byte record offset. With the offsets the verify
// messages report, IdAt(3) is 50, so kEntriesAt is 26 and the header ends at 21, right after the
// 4-byte index offset at 17.
const size_t kEntriesAt = kIndexAt + GAG_INDEX_HEADER_SIZE;   // 8 bytes per entry
size_t IdAt(size_t k) { return kEntriesAt + k * 8; }
size_t OffsetAt(size_t k) { return IdAt(k) + 4; }

// The fields are enciphered by XOR with a keystream, so XORing the stored
// bytes with (old plain value ^ new plain value) sets a new plain value.
void SetPlain32(Bytes &file, size_t at, uint32_t oldValue, uint32_t newValue)
{
    // The plain value is big-endian, so the first byte takes the top 8 bits of delta. For example,
    // old 5 and new 1000 give delta 0x3ED, and the four bytes are XORed with 00 00 03 ED.
    const uint32_t delta = oldValue ^ newValue;
    for (int i = 0; i < 4; i++)
        file[at + static_cast<size_t>(i)] ^= static_cast<unsigned char>(delta >> (24 - 8 * i));
}

// Builds one five-entry library with the default options, which verify reports as WCX and
// enciphered. It keeps the library's bytes and the deciphered record offsets, so each case can
// damage a fresh copy.
class TextlibVerify : public TextlibTool {
protected:
    void SetUp() override
    {
        TextlibTool::SetUp();
        library = dir.File("GOOD.GAG");
        // The tab in ID 4's text is the source form of a zero byte inside a text. That entry holds
        // two strings.
        ASSERT_EQ(0, Run({"build", Source("src.txt",
                                          "00000001\tone\n00000002\ttwo\n00000003\tthree\n"
                                          "00000004\tP0100\tfour\n00000005\tfive\n"),
                          library})
                         .exitCode);
        good = ReadAll(library);
        // The plain record offsets, in index order.
        FileIssue *pHandle = SearchIdOpenFile(library.c_str());
        ASSERT_NE(nullptr, pHandle);
        GagIndex index;
        // The offsets are read through the reader, which deciphers them. The damage cases need
        // these plain values to compute an XOR delta.
        ASSERT_EQ(0, GagReadIndexHeader(pHandle, &index));
        ASSERT_EQ(5u, index.ulCount);
        for (uint32_t k = 0; k < index.ulCount; k++) {
            uint32_t offset = 0;
            ASSERT_EQ(0, GagReadEntryOffset(pHandle, index, k, &offset));
            offsets.push_back(offset);
        }
        SearchIdCloseFile(pHandle);
    }

    std::string library;
    Bytes good;
    std::vector<uint32_t> offsets;
};

TEST_F(TextlibVerify, AcceptsGoodLibrariesOfEveryLayout)
{
    ToolResult result = Run({"verify", library});
    EXPECT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(library + ": OK: 5 entries, signature WCX, enciphered\n", result.out);
    EXPECT_EQ("", result.err);

    // ID 00000009 has an empty text. The output must contain a note about it, and the exit status
    // must still be 0.
    const std::string source = Source("empty.txt", "00000009\t\n0000000A\tx\n");
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--plain"},
                                                    std::vector<std::string>{"--signature", "LAH"}}) {
        // Both option sets write the same path, so each build replaces the previous library before
        // verify runs.
        const std::string other = dir.File("OTHER.GAG");
        std::vector<std::string> args = {"build"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {source, other});
        ASSERT_EQ(0, Run(args).exitCode);
        result = Run({"verify", other});
        EXPECT_EQ(0, result.exitCode) << result.err;
        EXPECT_NE(std::string::npos, result.out.find("OK: 2 entries")) << result.out;
        // An empty text is legal but worth a note: it reads as not found.
        EXPECT_NE(std::string::npos, result.out.find("note: ID 00000009 has an empty text")) << result.out;
    }
    // A library without entries is good too.
    ASSERT_EQ(0, Run({"build", Source("none.txt", "# nothing\n"), dir.File("NONE.GAG")}).exitCode);
    result = Run({"verify", dir.File("NONE.GAG")});
    EXPECT_EQ(0, result.exitCode) << result.err;
    EXPECT_NE(std::string::npos, result.out.find("OK: 0 entries")) << result.out;
}

TEST_F(TextlibVerify, ReportsDamage)
{
    // The records follow the index in source order, so the last one in the
    // file is that of ID 5, "five": 6 bytes with its length.
    size_t last = offsets.size();
    for (size_t k = 0; k < offsets.size(); k++)
        if (offsets[k] == good.size() - 6)
            last = k;
    ASSERT_LT(last, offsets.size());

    // A case holds a name for failure messages, an edit of the file bytes, and a piece of the
    // message verify must print.
    struct Case {
        const char *name;
        std::function<void(Bytes &)> damage;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"cut in the header", [](Bytes &f) { f.resize(10); }, "header incomplete"},
        {"unknown version", [](Bytes &f) { f[kVersionAt] = 2; }, "unknown format version 2"},
        {"unknown key", [](Bytes &f) { f[kKeyIdAt] = 9; }, "unknown key id 9"},
        {"index beyond the end",
         [](Bytes &f) { SetPlain32(f, kIndexOffsetAt, kIndexAt, static_cast<uint32_t>(f.size())); },
         "index header at offset"},
        {"index inside the header", [](Bytes &f) { SetPlain32(f, kIndexOffsetAt, kIndexAt, 8); },
         "index offset 8 lies inside the header"},
        {"ID length 5", [](Bytes &f) { f[kIndexAt + 4] ^= 4 ^ 5; }, "ID length 5"},
        {"ID length 0", [](Bytes &f) { f[kIndexAt + 4] ^= 4; }, "ID length 0"},
        {"too many entries", [](Bytes &f) { SetPlain32(f, kIndexAt, 5, 1000); },
         "index announces 1000 entries"},
        {"cut in the last record", [](Bytes &f) { f.pop_back(); }, "runs past the end of the file"},
        {"IDs out of order",
         [](Bytes &f) {
             // Swapping the stored ID bytes of entries 1 and 2 breaks the ascending order. verify
             // must name entry 2 as the first entry out of order.
             for (size_t i = 0; i < 4; i++)
                 std::swap(f[IdAt(1) + i], f[IdAt(2) + i]);
         },
         "index out of order at entry 2"},
        {"ID twice", [](Bytes &f) { std::copy_n(f.begin() + IdAt(0), 4, f.begin() + IdAt(1)); },
         "entries 0 and 1 hold the same ID"},
        {"record offset 0", [this](Bytes &f) { SetPlain32(f, OffsetAt(3), offsets[3], 0); },
         "(entry 3): record offset 0"},
        {"record offset beyond the end",
         [this](Bytes &f) { SetPlain32(f, OffsetAt(2), offsets[2], 0x7FFFFFF0); },
         "(entry 2): record offset 2147483632 is outside the file"},
        {"record inside the index",
         [this](Bytes &f) { SetPlain32(f, OffsetAt(1), offsets[1], static_cast<uint32_t>(IdAt(3))); },
         "(entry 1): record at offset 50 lies inside the index"},
        {"record inside the header", [this](Bytes &f) { SetPlain32(f, OffsetAt(1), offsets[1], 3); },
         "(entry 1): record at offset 3 lies inside the header"},
        {"record length below 2",
         [this, last](Bytes &f) { f[offsets[last] + 1] ^= 6 ^ 1; },  // length 6 becomes 1
         "is below 2"},
    };
    // Every case starts from an unchanged copy of the good bytes, so exactly one kind of damage is
    // checked at a time. The same DAMAGED.GAG path is overwritten on each pass.
    for (const Case &c : cases) {
        Bytes file = good;
        c.damage(file);
        const std::string damaged = dir.File("DAMAGED.GAG");
        WriteAll(damaged, file);
        const ToolResult result = Run({"verify", damaged});
        // Damage must give exit status 1. The message goes to standard error with the file path as
        // its prefix, and standard output must not say OK.
        EXPECT_EQ(1, result.exitCode) << c.name << ": " << result.out;
        EXPECT_NE(std::string::npos, result.err.find(damaged + ": ")) << c.name;
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << c.name << ": " << result.err;
        EXPECT_EQ(std::string::npos, result.out.find("OK")) << c.name;
    }
}

TEST_F(TextlibVerify, UsageAndUnreadableFiles)
{
    // Usage errors give exit status 2: no file, two files, or an option verify does not take.
    EXPECT_EQ(2, Run({"verify"}).exitCode);
    EXPECT_EQ(2, Run({"verify", library, library}).exitCode);
    EXPECT_EQ(2, Run({"verify", "--encoding", "GB2312", library}).exitCode);
    const ToolResult missing = Run({"verify", dir.File("missing.GAG")});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("cannot open")) << missing.err;
    // A directory and a missing file both give exit status 1, the same as a damaged library.
    EXPECT_EQ(1, Run({"verify", dir.path}).exitCode) << "a directory";
    // A file that is no library at all.
    const ToolResult text = Run({"verify", Source("notes.txt", "hello, world\n")});
    EXPECT_EQ(1, text.exitCode);
    EXPECT_NE(std::string::npos, text.err.find("1 problem(s)")) << text.err;
    // A two-byte file is reported as too short, not as an incomplete header.
    const ToolResult tiny = Run({"verify", Source("tiny.GAG", "ab")});
    EXPECT_EQ(1, tiny.exitCode);
    EXPECT_NE(std::string::npos, tiny.err.find("too short")) << tiny.err;
}

} // namespace
