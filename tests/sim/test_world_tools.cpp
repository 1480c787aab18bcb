// The small tools the world is made with: make_download (the box program
// images) and profile_get (make.ini values for sim/make_world.sh).
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/sim/test_world_support.h"


namespace {

using namespace worldtest;

// Reads four bytes starting at index at as a big-endian unsigned number; the caller must make sure
// at + 3 is inside bytes. For example, bytes 00 00 62 D3 give 0x62D3, which is 25299.
uint32_t Be32(const std::string &bytes, size_t at)
{
    // Each char is cast to uint8_t before it is widened, because char may be signed. Without that
    // cast, a byte of 0xFF would sign-extend to 0xFFFFFFFF and spoil the other three bytes in the
    // OR.
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

class MakeDownload : public ::testing::Test {
protected:
    CommandResult Make(const std::string &make, const std::string &version, const std::string &out)
    {
        // The tool takes the make name, the version name and the output path, in that order.
        return RunCommand({MAKE_DOWNLOAD_PROG, make, version, out});
    }
    TempDir m_dir;
};

// The image is a 64-byte header followed by the body. The header holds a fixed eight-byte start,
// the make at 8..23, the version at 24..31, the body length at 32, the body's byte sum at 36 (both
// big-endian), and zeros from 40 to 63.
TEST_F(MakeDownload, ImagesHaveTheirHeaderLengthAndByteSum)
{
    // The length and sum pin the generator: the world's images must not
    // change from one build to the next.
    const struct {
        const char *make, *version;
        uint32_t length, sum;
    } cases[] = {
        {"ARVENA", "V11.20", 25299, 0x003153DB},
        {"BRENNOR", "V8.12", 25914, 0x00329A21},
        {"ABCDEFGHIJKLMNOP", "V1234.56", 25080, 0x0030D5F9},  // both fields full
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.make) + "/" + c.version);
        // Every case writes to the same path, so each run overwrites the image of the case before
        // it.
        const fs::path out = m_dir.path / "DOWNLOAD.BIN";
        const CommandResult r = Make(c.make, c.version, out.string());
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string image = ReadFile(out);
        // Asserting the header size first keeps the substr and Be32 reads below from running past
        // a short image.
        ASSERT_GE(image.size(), 64u);
        EXPECT_EQ(image.substr(0, 8), std::string("CXBP\0\1\0\0", 8));
        std::string make(c.make), version(c.version);
        // Short names are padded with NUL bytes up to their field width: "ARVENA" gains ten NULs
        // to reach 16. The third case fills both fields exactly, so nothing is added.
        make.resize(16, '\0');
        version.resize(8, '\0');
        EXPECT_EQ(image.substr(8, 16), make);
        EXPECT_EQ(image.substr(24, 8), version);
        EXPECT_EQ(image.substr(40, 24), std::string(24, '\0'));
        EXPECT_EQ(Be32(image, 32), c.length);
        EXPECT_EQ(image.size(), 64u + c.length);
        // The sum is the unsigned 32-bit total of every body byte, wrapping if it overflows. It is
        // checked against both the header field and the pinned value.
        uint32_t sum = 0;
        for (size_t i = 64; i < image.size(); ++i)
            sum += static_cast<uint8_t>(image[i]);
        EXPECT_EQ(Be32(image, 36), sum);
        EXPECT_EQ(sum, c.sum);
        // After a successful run, no ".part" file is left beside the output.
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
    }
}

// A 17-character make is one byte over its 16-byte field, and "V12345.67" has nine characters
// against an 8-byte field. An empty make is refused as well. Each refusal exits with 1 and writes
// no file.
TEST_F(MakeDownload, NamesThatDoNotFitTheirFieldsAreRefused)
{
    const struct {
        std::string make, version;
        const char *message;
    } cases[] = {
        {std::string(17, 'M'), "V1.00", "the make name"},
        {"ARVENA", "V12345.67", "the version name"},
        {"", "V1.00", "the make name"},
    };
    const fs::path out = m_dir.path / "DOWNLOAD.BIN";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.make + "/" + c.version);
        const CommandResult r = Make(c.make, c.version, out.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out));
    }
    // An output that cannot be written, and wrong arguments.
    CommandResult r = Make("ARVENA", "V1.00", (m_dir.path / "no/such/dir/DOWNLOAD.BIN").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot be written"), std::string::npos) << r.output;
    r = RunCommand({MAKE_DOWNLOAD_PROG, "ARVENA", "V1.00"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
}

// ---------------------------------------------------------------- profile_get
class ProfileGet : public ::testing::Test {
protected:
    // profile_get with the arguments, the file written first.
    CommandResult Get(const std::string &ini, std::vector<std::string> args)
    {
        // The file is rewritten on every call, and the program path is put in front. The caller
        // must already have placed the file path in args.
        WriteFile(m_dir.path / "make.ini", ini);
        args.insert(args.begin(), PROFILE_GET_PROG);
        return RunCommand(args);
    }
    std::string File() const { return (m_dir.path / "make.ini").string(); }
    TempDir m_dir;
};

TEST_F(ProfileGet, PrintsValuesAndTellsMissingFromFaulty)
{
    // The file mixes in a comment, a CRLF line, an empty value, a blank line and a second section.
    // The expected "small_diag\n" shows that the CR is not printed.
    const char kIni[] = "; a make\n[make]\nprogram = small_diag\r\nLib=common\nempty=\n\n[other]\nx=1\n";
    // The arguments after the file; --quiet goes before it.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string output;  // the whole output for status 0, a part of it otherwise
    } cases[] = {
        {{"make", "program"}, 0, "small_diag\n"},
        {{"MAKE", "lib"}, 0, "common\n"},  // names compare without regard to case
        {{"make", "empty"}, 0, "\n"},
        {{"make", "lib", "other"}, 0, "common\n"},
        {{"make", "nothing", "fallback"}, 0, "fallback\n"},
        {{"vehicle", "program", ""}, 0, "\n"},  // a default covers a missing section too
        {{"make"}, 0, ""},                       // the section alone
        {{"make", "nothing"}, 1, "[make] has no nothing"},
        {{"vehicle"}, 1, "no [vehicle] section"},
        {{"vehicle", "program"}, 1, "no [vehicle] section"},
        {{"--quiet", "make", "nothing"}, 1, ""},
        {{"make", "x"}, 1, "[make] has no x"},  // x is a key of [other] only
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        const bool bQuiet = !args.empty() && args[0] == "--quiet";
        // The file argument goes after --quiet when that option is present. For example,
        // {"--quiet", "make", "nothing"} becomes {"--quiet", file, "make", "nothing"}.
        args.insert(args.begin() + (bQuiet ? 1 : 0), File());
        std::string trace;
        for (const std::string &a : args)
            trace += " '" + a + "'";
        SCOPED_TRACE(trace);
        const CommandResult r = Get(kIni, args);
        EXPECT_EQ(r.status, c.status) << r.output;
        // An empty expected output is compared exactly, so the --quiet case proves that nothing at
        // all was printed.
        if (c.status == 0 || c.output.empty())
            EXPECT_EQ(r.output, c.output);
        else
            EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
}

TEST_F(ProfileGet, FaultyFilesAndWrongArgumentsAreRefused)
{
    const struct {
        const char *ini;
        const char *message;
    } cases[] = {
        {"[make\nprogram=x\n", "make.ini:1: unterminated section header \"[make\""},
        {"[make]\nprogram=x\n[other\n", "make.ini:3: unterminated section header"},
        {"[make]\nprogram\n", "make.ini:2: expected key=value, found \"program\""},
        {"[make]\nprogram=x\nPROGRAM=y\n", "make.ini:3: key PROGRAM given twice (first on line 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        // Each faulty file ends with status 2 and a message naming make.ini and the line of the
        // fault.
        const CommandResult r = Get(c.ini, {File(), "make", "program"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // Faults outside the section asked for, other than headers, do not matter.
    CommandResult r = Get("[other]\nnonsense\n[make]\nprogram=x\n", {File(), "make", "program"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "x\n");

    // An unreadable file is also status 2. Zero, one or five arguments, or an unknown option, give
    // status 2 with the usage text, while --help gives status 0 with it.
    r = RunCommand({PROFILE_GET_PROG, (m_dir.path / "none.ini").string(), "make", "program"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("none.ini: cannot be read"), std::string::npos) << r.output;
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {}, {"only-a-file"}, {"a", "b", "c", "d", "e"}, {"--bogus", "a", "b"}}) {
        std::vector<std::string> run = {PROFILE_GET_PROG};
        run.insert(run.end(), args.begin(), args.end());
        r = RunCommand(run);
        EXPECT_EQ(r.status, 2) << args.size() << " arguments";
        EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
    }
    r = RunCommand({PROFILE_GET_PROG, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
}

}  // namespace

