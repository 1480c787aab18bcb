// The textlib tool: sources to libraries in every layout and encoding, read
// back through the lookup; dump and get; the messages for bad sources.
#include "tests/resources/test_textlib_support.h"

using namespace textlib_test;

namespace {

const char *const s_szSource =
    "# menu texts\n"
    "\n"
    "00000001\tENGINE\n"
    "0000ABCD\tline one\\nline two\r\n"
    "FFFFFFFF\tlast ID\n"
    "12345678\tname\\0unit\n"
    "0A0B0C0D\ttab\\there, back\\\\slash, raw \\x80\\xFF\n"
    "00000000\t\n"
    "#00000002\tcommented out\n";

} // namespace

TEST_F(TextlibTool, BuildsLibrariesThatTheLookupReadsInEveryLayout)
{
    const std::string source = Source("src.txt", s_szSource);
    // Both the default and an explicit WCX give a "WCX" library. "LAH" sets its own signature, and
    // --plain writes none, starting instead with the index header checked below.
    struct {
        std::vector<std::string> options;
        const char *signature;  // expected first bytes, null for none
    } layouts[] = {
        {{}, "WCX"},
        {{"--signature", "WCX"}, "WCX"},
        {{"--signature", "LAH"}, "LAH"},
        {{"--plain"}, nullptr},
    };
    for (const auto &layout : layouts) {
        // Each layout overwrites the same library path, so the reads below see only the library
        // just built.
        const std::string library = dir.File("TEXT_EN.GAG");
        std::vector<std::string> args = {"build"};
        args.insert(args.end(), layout.options.begin(), layout.options.end());
        args.push_back(source);
        args.push_back(library);
        const ToolResult result = Run(args);
        ASSERT_EQ(0, result.exitCode) << result.err;
        const Bytes file = ReadAll(library);
        ASSERT_GE(file.size(), 3u);
        if (layout.signature != nullptr)
            EXPECT_EQ(std::string(layout.signature), std::string(file.begin(), file.begin() + 3));
        else
            EXPECT_EQ(Bytes({0, 0, 0, 6, 4}), Bytes(file.begin(), file.begin() + 5)) << "plain index header";

        EXPECT_EQ("ENGINE", Stored(library, 0x00000001));
        EXPECT_EQ("line one\nline two", Stored(library, 0x0000ABCD));
        EXPECT_EQ("last ID", Stored(library, 0xFFFFFFFF));
        EXPECT_EQ(std::string("name\0unit", 9), Stored(library, 0x12345678));
        EXPECT_EQ("tab\there, back\\slash, raw \x80\xFF", Stored(library, 0x0A0B0C0D));
        // ID 0 is stored with an empty text, yet reads like the commented-out ID 2 and the
        // never-listed ID 3.
        EXPECT_EQ("<0>", Stored(library, 0x00000000)) << "an empty text reads as not found";
        EXPECT_EQ("<0>", Stored(library, 0x00000002));
        EXPECT_EQ("<0>", Stored(library, 0x00000003));
        // A successful build leaves no ".tmp" file beside the library.
        EXPECT_FALSE(Exists(library + ".tmp"));
    }
}

TEST_F(TextlibTool, ConvertsTextsToTheTargetEncoding)
{
    // A null encoding means no --encoding option. That row expects the same bytes as the
    // ISO-8859-1 row, so ISO-8859-1 is the default.
    struct {
        const char *encoding;
        const char *utf8;
        const char *stored;
    } cases[] = {
        {nullptr, "Größe", "Gr\xF6\xDF" "e"},
        {"ISO-8859-1", "Größe", "Gr\xF6\xDF" "e"},
        {"GB2312", "中文", "\xD6\xD0\xCE\xC4"},
        {"EUC-JP", "日本", "\xC6\xFC\xCB\xDC"},
        {"BIG5", "中文", "\xA4\xA4\xA4\xE5"},
        {"ISO-8859-5", "Да", "\xB4\xD0"},
        {"ISO-8859-7", "Ωμ", "\xD9\xEC"},
        {"ISO-8859-6", "سلام", "\xD3\xE4\xC7\xE5"},
    };
    for (const auto &c : cases) {
        const std::string source = Source("enc.txt", std::string("00000010\t") + c.utf8 + "\n");
        const std::string library = dir.File("ENC.GAG");
        std::vector<std::string> args = {"build"};
        if (c.encoding != nullptr)
            args.insert(args.end(), {"--encoding", c.encoding});
        args.insert(args.end(), {source, library});
        const ToolResult result = Run(args);
        ASSERT_EQ(0, result.exitCode) << (c.encoding ? c.encoding : "default") << ": " << result.err;
        EXPECT_EQ(c.stored, Stored(library, 0x10)) << (c.encoding ? c.encoding : "default");

        // dump and get convert back to UTF-8.
        std::vector<std::string> dump = {"dump"};
        if (c.encoding != nullptr)
            dump.insert(dump.end(), {"--encoding", c.encoding});
        dump.push_back(library);
        const ToolResult listed = Run(dump);
        EXPECT_EQ(0, listed.exitCode) << listed.err;
        EXPECT_EQ(std::string("00000010\t") + c.utf8 + "\n", listed.out);
    }
}

TEST_F(TextlibTool, DumpOutputRebuildsTheSameTexts)
{
    const std::string source = Source("src.txt", s_szSource);
    const std::string library = dir.File("A.GAG");
    ASSERT_EQ(0, Run({"build", "--signature", "LAH", source, library}).exitCode);
    const ToolResult dump = Run({"dump", library});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    // dump lists the records in ascending ID order, including ID 0 with its empty text. The CRLF
    // ending is gone, and the inner zero byte comes out as a TAB. In ISO-8859-1, \x80 and \xFF are
    // characters, so they are written as UTF-8, not as escapes.
    EXPECT_EQ("00000000\t\n"
              "00000001\tENGINE\n"
              "0000ABCD\tline one\\nline two\n"
              "0A0B0C0D\ttab\\there, back\\\\slash, raw \xC2\x80\xC3\xBF\n"
              "12345678\tname\tunit\n"
              "FFFFFFFF\tlast ID\n",
              dump.out);
    // Bytes that are not text of the encoding come out as \xHH and go back
    // in unchanged.
    const std::string gbSource = Source("gb.txt", "00000005\tOK\\xFF\\x80end\n");
    const std::string gb = dir.File("GB.GAG");
    ASSERT_EQ(0, Run({"build", "--encoding", "GB2312", gbSource, gb}).exitCode);
    const ToolResult gbDump = Run({"dump", "--encoding", "GB2312", gb});
    EXPECT_EQ("00000005\tOK\\xFF\\x80end\n", gbDump.out);

    // The dump is built again in the default layout. The TAB that replaced the zero byte splits
    // the record into two strings, which restores that zero byte, so every compared text matches.
    const std::string rebuilt = Source("dumped.txt", dump.out);
    const std::string library2 = dir.File("B.GAG");
    ASSERT_EQ(0, Run({"build", rebuilt, library2}).exitCode);
    for (uint32_t id : {0x1u, 0xABCDu, 0xFFFFFFFFu, 0x12345678u, 0x0A0B0C0Du})
        EXPECT_EQ(Stored(library, id), Stored(library2, id)) << std::hex << id;
}

TEST_F(TextlibTool, GetPrintsOneText)
{
    const std::string library = dir.File("G.GAG");
    ASSERT_EQ(0, Run({"build", Source("src.txt", s_szSource), library}).exitCode);
    // The ID is accepted in lower case, and get prints the text in its escaped form, \n as two
    // characters, followed by a newline.
    ToolResult found = Run({"get", library, "0000abcd"});
    EXPECT_EQ(0, found.exitCode);
    EXPECT_EQ("line one\\nline two\n", found.out);
    ToolResult missing = Run({"get", library, "00000002"});
    // An absent ID exits with 1 and a message, and an ID that is not 8 hexadecimal digits exits
    // with 2.
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("ID 00000002 not found")) << missing.err;
    EXPECT_EQ(2, Run({"get", library, "12"}).exitCode);
}

TEST_F(TextlibTool, BadSourcesAreRefusedNamingTheLine)
{
    // Each case must fail with exit code 1, report "<source path>:<line>: message" and write no
    // library.
    struct {
        const char *name;
        std::vector<std::string> options;
        const char *source;
        const char *message;  // expected in the error output
    } cases[] = {
        {"duplicate", {}, "00000001\ta\n0000ABCD\tb\n# note\n0000abcd\tc\n", ":4: duplicate ID 0000ABCD (first on line 2)"},
        {"unconvertible", {}, "00000001\tok\n00000002\tprice 5 €\n", ":2: character \"€\" cannot be written in ISO-8859-1"},
        {"not in GB2312", {"--encoding", "GB2312"}, "00000001\t中文 ok\n00000002\tΩ\xF0\x9F\x98\x80\n",
         ":2: character \"\xF0\x9F\x98\x80\" cannot be written in GB2312"},
        {"bad UTF-8", {}, "00000001\tab\xC3\n", ":1: text is not valid UTF-8"},
        {"short ID", {}, "1234\tx\n", ":1: expected 8 hexadecimal digits"},
        {"no tab", {}, "00000001 x\n", ":1: expected 8 hexadecimal digits"},
        {"bad escape", {}, "00000001\tx\\q\n", ":1: unknown escape \\q"},
        {"bad hex escape", {}, "00000001\tx\\x4\n", ":1: \\x must be followed by two hexadecimal digits"},
        {"trailing backslash", {}, "00000001\tx\\\n", ":1: a backslash ends the text"},
    };
    for (const auto &c : cases) {
        const std::string source = Source("bad.txt", c.source);
        const std::string library = dir.File("BAD.GAG");
        std::vector<std::string> args = {"build"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {source, library});
        const ToolResult result = Run(args);
        EXPECT_EQ(1, result.exitCode) << c.name;
        EXPECT_NE(std::string::npos, result.err.find(source + c.message)) << c.name << ": " << result.err;
        EXPECT_FALSE(Exists(library)) << c.name << ": a library was written";
    }
    // Every bad line is reported, not only the first.
    const ToolResult two = Run({"build", Source("two.txt", "zz\tx\n00000001\t€\n"), dir.File("X.GAG")});
    EXPECT_NE(std::string::npos, two.err.find(":1:"));
    EXPECT_NE(std::string::npos, two.err.find(":2:"));
}

TEST_F(TextlibTool, UsageErrors)
{
    const std::string source = Source("src.txt", "00000001\tx\n");
    const std::string library = dir.File("U.GAG");
    // Exit code 2 marks usage errors: no command, an unknown command, a missing library argument,
    // --plain together with --signature, an unknown signature, an unknown encoding and an unknown
    // option.
    EXPECT_EQ(2, Run({}).exitCode);
    EXPECT_EQ(2, Run({"frobnicate"}).exitCode);
    EXPECT_EQ(2, Run({"build", source}).exitCode);
    EXPECT_EQ(2, Run({"build", "--plain", "--signature", "LAH", source, library}).exitCode);
    EXPECT_EQ(2, Run({"build", "--signature", "ABC", source, library}).exitCode);
    EXPECT_EQ(2, Run({"build", "--encoding", "NO-SUCH-CHARSET", source, library}).exitCode);
    EXPECT_EQ(2, Run({"build", "--bogus", source, library}).exitCode);
    // None of the refused commands created the library.
    EXPECT_FALSE(Exists(library));
    // A missing input file is a failure (exit code 1), not a usage error.
    EXPECT_EQ(1, Run({"build", dir.File("missing.txt"), library}).exitCode);
    EXPECT_EQ(1, Run({"dump", dir.File("missing.GAG")}).exitCode);
    // A corrupt library is reported, not listed.
    ASSERT_EQ(0, Run({"build", source, library}).exitCode);
    // Cutting off the last byte makes dump report the library as corrupt, with exit code 1.
    Bytes file = ReadAll(library);
    file.resize(file.size() - 1);
    WriteAll(library, file);
    const ToolResult corrupt = Run({"dump", library});
    EXPECT_EQ(1, corrupt.exitCode);
    EXPECT_NE(std::string::npos, corrupt.err.find("corrupt")) << corrupt.err;
}

TEST_F(TextlibTool, LanguageSelectsTheEncoding)
{
    // Rows with a matching encoding row in the conversion test expect the same bytes as that row,
    // e.g. CN as GB2312 and HK as BIG5. The lower-case "cn" is accepted too.
    struct {
        const char *language;
        const char *utf8;
        const char *stored;
    } cases[] = {
        {"EN", "Größe", "Gr\xF6\xDF" "e"},
        {"cn", "中文", "\xD6\xD0\xCE\xC4"},
        {"JP", "日本", "\xC6\xFC\xCB\xDC"},
        {"HK", "中文", "\xA4\xA4\xA4\xE5"},
        {"RU", "Да", "\xB4\xD0"},
        {"PL", "łą", "\xB3\xB1"},
        {"TR", "ğş", "\xF0\xFE"},
        {"GR", "Ωμ", "\xD9\xEC"},
        {"AR", "سلام", "\xD3\xE4\xC7\xE5"},
    };
    for (const auto &c : cases) {
        const std::string source = Source("lang.txt", std::string("00000010\t") + c.utf8 + "\n");
        const std::string library = dir.File("LANG.GAG");
        const ToolResult result = Run({"build", "--language", c.language, source, library});
        ASSERT_EQ(0, result.exitCode) << c.language << ": " << result.err;
        EXPECT_EQ(c.stored, Stored(library, 0x10)) << c.language;
        const ToolResult listed = Run({"dump", "--language", c.language, library});
        EXPECT_EQ(std::string("00000010\t") + c.utf8 + "\n", listed.out) << c.language << ": " << listed.err;
        // get with the same language also turns the text back into UTF-8.
        const ToolResult got = Run({"get", "--language", c.language, library, "00000010"});
        EXPECT_EQ(std::string(c.utf8) + "\n", got.out) << c.language;
    }
    // A character of another language's script is refused.
    const ToolResult wrong = Run({"build", "--language", "RU", Source("w.txt", "00000001\t中\n"), dir.File("W.GAG")});
    EXPECT_EQ(1, wrong.exitCode);
    EXPECT_NE(std::string::npos, wrong.err.find(":1: character \"中\" cannot be written in ISO-8859-5")) << wrong.err;

    const std::string source = Source("src.txt", "00000001\tx\n");
    const ToolResult unknown = Run({"build", "--language", "XX", source, dir.File("U.GAG")});
    EXPECT_EQ(2, unknown.exitCode);
    EXPECT_NE(std::string::npos, unknown.err.find("unknown language XX")) << unknown.err;
    // A language and an encoding together are refused, and so is --language whose code is missing.
    EXPECT_EQ(2, Run({"build", "--language", "CN", "--encoding", "GB2312", source, dir.File("U.GAG")}).exitCode);
    EXPECT_EQ(2, Run({"build", "--language", source, dir.File("U.GAG")}).exitCode) << "code missing";
    // None of the refused builds left U.GAG behind.
    EXPECT_FALSE(Exists(dir.File("U.GAG")));
}

TEST_F(TextlibTool, TabsSeparateTheStringsOfARecord)
{
    // A TAB after the first one ends a string, and each string boundary is stored as a zero byte,
    // the same byte that \0 gives. An escaped \t stores a real TAB inside a string and does not
    // split it.
    const std::string source = Source("rec.txt",
                                      "00000001\tP0100\tMass air flow circuit\n"   // code and description
                                      "00000002\tEngine speed\\0rpm\n"            // \0 still works
                                      "00000003\ta\tb\tc\n"                       // three strings
                                      "00000004\t\tafter an empty first string\n"
                                      "00000005\tends with a zero\\0\n"
                                      "00000006\twith \\t escaped tab\tsecond\n");
    const std::string library = dir.File("REC.GAG");
    ASSERT_EQ(0, Run({"build", source, library}).exitCode);
    EXPECT_EQ(std::string("P0100\0Mass air flow circuit", 27), Stored(library, 1));
    EXPECT_EQ(std::string("Engine speed\0rpm", 16), Stored(library, 2));
    EXPECT_EQ(std::string("a\0b\0c", 5), Stored(library, 3));
    EXPECT_EQ(std::string("\0after an empty first string", 28), Stored(library, 4));
    EXPECT_EQ(std::string("ends with a zero\0", 17), Stored(library, 5));
    EXPECT_EQ(std::string("with \t escaped tab\0second", 25), Stored(library, 6));

    // dump writes the columns back with TABs; a zero byte at the very end
    // stays visible as \0.
    const ToolResult dump = Run({"dump", library});
    EXPECT_EQ("00000001\tP0100\tMass air flow circuit\n"
              "00000002\tEngine speed\trpm\n"
              "00000003\ta\tb\tc\n"
              "00000004\t\tafter an empty first string\n"
              "00000005\tends with a zero\\0\n"
              "00000006\twith \\t escaped tab\tsecond\n",
              dump.out);
    // get also separates the strings of a record with a TAB.
    const ToolResult got = Run({"get", library, "00000001"});
    EXPECT_EQ("P0100\tMass air flow circuit\n", got.out);
}
