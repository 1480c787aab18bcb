// A few thousand double-byte texts through the textlib tool and back through
// the lookup: every ID found with its exact bytes, dump reproduces the
// source, verify accepts the library.
#include "tests/resources/test_textlib_support.h"

#include <iconv.h>

#include <map>
#include <random>

using namespace textlib_test;

namespace {

// Converts bytes between encodings; fails the test when they do not convert.
std::string Iconv(const std::string &text, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd) << from << " -> " << to;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string out(text.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(text.data());
    size_t left = text.size();
    char *dst = out.data();
    size_t room = out.size();
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    EXPECT_NE(static_cast<size_t>(-1), r) << "conversion " << from << " -> " << to << " stopped";
    out.resize(out.size() - room);
    return out;
}

struct DoubleByteCode {
    const char *language;
    const char *charset;
    unsigned char leadFirst, leadLast;  // lead bytes with every trail byte assigned
    std::vector<std::pair<unsigned char, unsigned char>> trails;  // trail byte ranges
};

void PrintTo(const DoubleByteCode &code, std::ostream *os)
{
    *os << code.language << " (" << code.charset << ")";
}

// A text in the language's encoding: double-byte characters mixed with ASCII
// words, punctuation, backslashes, line feeds and, for some, a second string
// after a zero byte.  Big5 characters whose second byte is the backslash
// byte (0x5C) are drawn on purpose.
std::string MakeText(std::mt19937 &rng, const DoubleByteCode &code)
{
    auto pick = [&rng](int lo, int hi) { return static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)) + lo; };
    static const char *const words[] = {"ECU", "P0100", "rpm", "km/h", "(1)", "O2", "A/F", "100%", "\\", "\n"};
    std::string text;
    const int pieces = pick(1, 12);
    for (int p = 0; p < pieces; p++) {
        if (pick(0, 2) == 0) {
            text += words[pick(0, 9)];
            if (pick(0, 1) == 0)
                text += ' ';
            continue;
        }
        const int chars = pick(1, 8);
        for (int c = 0; c < chars; c++) {
            const auto &range = code.trails[static_cast<size_t>(pick(0, static_cast<int>(code.trails.size()) - 1))];
            text += static_cast<char>(pick(code.leadFirst, code.leadLast));
            text += static_cast<char>(pick(range.first, range.second));
        }
    }
    if (pick(0, 4) == 0) {
        text += '\0';
        text += "unit";
    }
    return text;
}

// The source form of a library text that is UTF-8 already.
std::string SourceText(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        const char c = utf8[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += i + 1 < utf8.size() ? "\t" : "\\0";
        else
            out += c;
    }
    return out;
}

class TextlibRoundTrip : public TextlibTool, public ::testing::WithParamInterface<DoubleByteCode> {};

TEST_P(TextlibRoundTrip, EveryIdIsFoundWithItsExactBytes)
{
    const DoubleByteCode &code = GetParam();
    const size_t kEntries = 3000;
    std::mt19937 rng(20240611);
    std::map<uint32_t, std::string> texts;  // ID -> bytes in the library's encoding
    texts[0x00000000] = MakeText(rng, code);
    texts[0xFFFFFFFF] = MakeText(rng, code);
    while (texts.size() < kEntries)
        texts[static_cast<uint32_t>(rng())] = MakeText(rng, code);

    // The source, in ID order, which is also the order dump lists.
    std::string source;
    for (const auto &[id, text] : texts) {
        char idText[16];
        snprintf(idText, sizeof idText, "%08X\t", id);
        source += idText + SourceText(Iconv(text, "UTF-8", code.charset)) + "\n";
    }
    const std::string sourcePath = Source("texts.txt", source);
    const std::string library = dir.File("TEXT.GAG");
    const ToolResult built = Run({"build", "--language", code.language, sourcePath, library});
    ASSERT_EQ(0, built.exitCode) << built.err;

    FileIssue *pHandle = SearchIdOpenFile(library.c_str());
    ASSERT_NE(nullptr, pHandle);
    size_t mismatches = 0;
    for (const auto &[id, text] : texts) {
        int result = 0;
        const std::string found = Lookup(pHandle, id, 4096, &result);
        if (found != text && ++mismatches <= 5)
            ADD_FAILURE() << std::hex << "ID " << id << ": result " << std::dec << result;
    }
    EXPECT_EQ(0u, mismatches);
    // IDs that are not there are not found.
    std::mt19937 other(7);
    for (int i = 0; i < 200; i++) {
        const uint32_t id = static_cast<uint32_t>(other());
        if (texts.count(id) == 0) {
            int result = -1;
            Lookup(pHandle, id, 4096, &result);
            EXPECT_EQ(0, result) << std::hex << id;
        }
    }
    SearchIdCloseFile(pHandle);

    // dump gives the source back exactly; verify accepts the library.
    const ToolResult dump = Run({"dump", "--language", code.language, library});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_TRUE(dump.out == source) << "dump differs from the source";
    const ToolResult verify = Run({"verify", library});
    EXPECT_EQ(0, verify.exitCode) << verify.err;
    EXPECT_NE(std::string::npos, verify.out.find("OK: 3000 entries, signature WCX")) << verify.out;
}

INSTANTIATE_TEST_SUITE_P(
    DoubleByte, TextlibRoundTrip,
    ::testing::Values(DoubleByteCode{"CN", "GB2312", 0xB0, 0xD6, {{0xA1, 0xFE}}},
                      DoubleByteCode{"HK", "BIG5", 0xA4, 0xC5, {{0x40, 0x7E}, {0xA1, 0xFE}, {0x5C, 0x5C}}}),
    [](const ::testing::TestParamInfo<DoubleByteCode> &info) { return std::string(info.param.language); });

} // namespace
