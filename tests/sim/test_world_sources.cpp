// sim/make_world.sh and tools/make_icon on vehicle sources of the test's
// own: sources that are wrong give a clear error and a failure status,
// refused roots write nothing, and makes or versions whose sources are gone
// are removed from the world while what the user made stays.
#include <gtest/gtest.h>

#include <set>

#include "platform/gui.h"
#include "tests/sim/test_world_support.h"

#if defined(MAKE_WORLD_SCRIPT) && defined(TEST_BUILD_DIR) && defined(MAKE_ICON_PROG) && defined(TEXTLIB_PROG)

namespace {

using namespace worldtest;

// A minimal valid make.ini. Most bad cases are variants of it, and both fixture makes start from
// it, so each case breaks just one thing.
const char kGoodIni[] = "[make]\nprogram=small_diag\nicon_shape=circle\nicon_fill=#205080\n";

// A vehicles directory with make GOOD (two versions and a library) and make
// ODD, whose files each case replaces or adds.
class WorldSources : public ::testing::Test {
protected:
    // The world root is not created here; MakeWorld builds it under m_dir. The library entry with
    // ID 00000001 holds "HELLO".
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path.empty());
        m_vehicles = m_dir.path / "vehicles";
        m_root = m_dir.path / "root";
        WriteFile(m_vehicles / "GOOD/make.ini", kGoodIni);
        WriteFile(m_vehicles / "GOOD/V2.00/INI_EN", "GOOD V2.00\nModel years 2010-2012\n");
        WriteFile(m_vehicles / "GOOD/V1.00/INI_EN", "GOOD V1.00\n");
        WriteFile(m_vehicles / "GOOD/lib/TEXT_EN.txt", "00000001\tHELLO\n");
        WriteFile(m_vehicles / "ODD/make.ini", kGoodIni);
        WriteFile(m_vehicles / "ODD/V1.00/INI_EN", "ODD V1.00\n");
    }

    // The same CORTALIX layout that MakeWorld builds in the demo world tests.
    fs::path Work() const { return m_root / "mnt/GAG/CORTALIX"; }

    TempDir m_dir;
    fs::path m_vehicles;
    fs::path m_root;
};

TEST_F(WorldSources, BadSourcesFailWithAMessageNamingTheFile)
{
    struct Case {
        const char *what;
        const char *file;      // relative to the vehicles directory
        std::string content;
        const char *message;   // part of the error message
    };
    const Case cases[] = {
        {"no [make] section", "ODD/make.ini", "program=small_diag\n", "no [make] section"},
        {"no program", "ODD/make.ini", "[make]\nicon_shape=circle\nicon_fill=#205080\n", "no program="},
        {"library outside the sources", "ODD/make.ini", std::string(kGoodIni) + "lib=../../etc\n",
         "not a directory inside"},
        {"unknown badge", "ODD/make.ini", "[make]\nprogram=small_diag\nicon_shape=blob\nicon_fill=#205080\n",
         "unknown icon_shape \"blob\""},
        {"bad colour", "ODD/make.ini", "[make]\nprogram=small_diag\nicon_shape=oval\nicon_fill=red\n",
         "icon_fill=red is not a colour"},
        {"marker not writable in GB2312", "ODD/V1.00/INI_CN", "ODD V1.00\n\xd8\xb3\xd9\x86\xd8\xa9\n",
         "cannot be converted to GB2312"},
        {"marker of no language", "ODD/V1.00/INI_XX", "ODD V1.00\n", "unknown language code \"XX\""},
        {"marker without line end", "ODD/V1.00/INI_DE", "ODD V1.00", "must end with a line feed"},
        {"marker too long", "ODD/V1.00/INI_FR", "ODD V1.00\n1\n2\n3\n4\n5\n6\n", "at most 5 description lines"},
        {"library source textlib rejects", "ODD/lib/TEXT_EN.txt", "0000001G\tBAD ID\n", "textlib rejected"},
    };
    // Each case copies the fixture tree into its own temporary directory, so one bad file never
    // leaks into the next case. The output must name the file (its path relative to vehicles) as
    // well as the message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::copy(m_vehicles, dir.path / "vehicles", fs::copy_options::recursive);
        WriteFile(dir.path / "vehicles" / c.file, c.content);
        const CommandResult r = MakeWorld((dir.path / "root").string(), (dir.path / "vehicles").string());
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// The state of /mnt/GAG/CORTALIX/VEHICLES is compared before and after rather than required
// absent, since it may already exist on the machine.
TEST_F(WorldSources, RefusedRootsWriteNothing)
{
    // "/" in any spelling, and an empty root.
    for (const char *root : {"/", "/tmp/..", "//", ""}) {
        SCOPED_TRACE(root);
        const bool existedBefore = fs::exists("/mnt/GAG/CORTALIX/VEHICLES");
        const CommandResult r = MakeWorld(root, m_vehicles.string());
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("refusing"), std::string::npos) << r.output;
        EXPECT_EQ(fs::exists("/mnt/GAG/CORTALIX/VEHICLES"), existedBefore);
    }
}

// User additions made between runs are MINE (a make with no sources), SORT.INI still naming ODD,
// and a log inside a version that keeps its sources. The second run must prune only the installed
// parts whose sources were removed.
TEST_F(WorldSources, GoneSourcesAreRemovedAndUserMakesStay)
{
    CommandResult r = MakeWorld(m_root.string(), m_vehicles.string());
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(Work() / "VEHICLES/GOOD/V2.00/TEXT_EN.GAG"));
    ASSERT_TRUE(fs::exists(Work() / "VEHICLES/GOOD/V1.00/TEXT_EN.GAG"));
    // Shows ODD was installed, so its absence later comes from the second run.
    ASSERT_TRUE(fs::exists(Work() / "VEHICLES/ODD/ICON.BMP"));
    WriteFile(Work() / "VEHICLES/MINE/V1.00/INI_EN", "MINE V1.00\n");
    WriteFile(Work() / "VEHICLES/SORT.INI", "[Sort]\r\nODD=2\r\n");
    WriteFile(Work() / "VEHICLES/GOOD/V2.00/DIAG_LOG.TXT", "enter 0\n");

    // Removes a whole make, one version of another, and a library source that both GOOD versions
    // had.
    fs::remove_all(m_vehicles / "ODD");
    fs::remove_all(m_vehicles / "GOOD/V1.00");
    fs::remove(m_vehicles / "GOOD/lib/TEXT_EN.txt");
    r = MakeWorld(m_root.string(), m_vehicles.string());
    ASSERT_EQ(r.status, 0) << r.output;

    EXPECT_FALSE(fs::exists(Work() / "VEHICLES/ODD"));
    EXPECT_FALSE(fs::exists(Work() / "VEHICLES/GOOD/V1.00"));
    EXPECT_FALSE(fs::exists(Work() / "VEHICLES/GOOD/V2.00/TEXT_EN.GAG"));
    EXPECT_TRUE(fs::exists(Work() / "VEHICLES/GOOD/V2.00/INI_EN"));
    EXPECT_EQ(ReadFile(Work() / "VEHICLES/GOOD/V2.00/DIAG_LOG.TXT"), "enter 0\n");
    EXPECT_EQ(ReadFile(Work() / "VEHICLES/MINE/V1.00/INI_EN"), "MINE V1.00\n");
    EXPECT_EQ(ReadFile(Work() / "VEHICLES/SORT.INI"), "[Sort]\r\nODD=2\r\n");
}

TEST_F(WorldSources, ChangedSourcesAreInstalledAgain)
{
    CommandResult r = MakeWorld(m_root.string(), m_vehicles.string());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string icon = ReadFile(Work() / "VEHICLES/GOOD/ICON.BMP");
    // Later than the installed files, whatever the clock's resolution.
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(5);
    WriteFile(m_vehicles / "GOOD/V2.00/INI_EN", "GOOD V2.00\nModel years 2010-2014\n");
    WriteFile(m_vehicles / "GOOD/make.ini", "[make]\nprogram=small_diag\nicon_shape=diamond\nicon_fill=#802050\n");
    fs::last_write_time(m_vehicles / "GOOD/V2.00/INI_EN", later);
    fs::last_write_time(m_vehicles / "GOOD/make.ini", later);
    r = MakeWorld(m_root.string(), m_vehicles.string());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(Work() / "VEHICLES/GOOD/V2.00/INI_EN"), "GOOD V2.00\nModel years 2010-2014\n");
    EXPECT_NE(ReadFile(Work() / "VEHICLES/GOOD/ICON.BMP"), icon);
}

// ---------------------------------------------------------------- make_icon
class MakeIcon : public ::testing::Test {
protected:
    // Every run reads ACME/make.ini under the temp directory, which is why error messages are
    // expected to contain "ACME/make.ini".
    CommandResult Draw(const std::string &ini, const std::string &out)
    {
        WriteFile(m_dir.path / "ACME/make.ini", ini);
        return RunCommand({MAKE_ICON_PROG, (m_dir.path / "ACME/make.ini").string(), out});
    }
    TempDir m_dir;
};

TEST_F(MakeIcon, DrawsTheBadgeInItsColoursWithTheLettering)
{
    const std::string out = (m_dir.path / "ICON.BMP").string();
    // The comment line and the [other] section with a bad shape must be ignored. The colours were
    // chosen to survive RGB565 exactly: #F80000 gives 31 << 11 = 0xF800, #00FC00 gives 63 << 5 =
    // 0x07E0, and #0000F8 gives 0x001F.
    const CommandResult r = Draw("; a make\n[other]\nicon_shape=nonsense\n[make]\nprogram=x\nicon_shape=rounded\n"
                                 "icon_fill=#F80000\nicon_label=#0000F8\nicon_ink=#00FC00\n",
                                 out);
    ASSERT_EQ(r.status, 0) << r.output;
    BITMAP bmp;
    ASSERT_EQ(LoadBitmap(0, &bmp, out.c_str()), ERR_BMP_OK);
    EXPECT_EQ(bmp.bmWidth, 72);
    EXPECT_EQ(bmp.bmHeight, 56);
    // RGB565 of the fill (red), the mark (green) and the lettering (blue):
    // the badge in the upper part, the lettering in the lower part.
    std::set<uint16_t> upper, lower;
    // Rows 0–39 count as the upper part and rows 40–55 as the lower part of the 56-row icon.
    for (int y = 0; y < bmp.bmHeight; ++y)
        for (int x = 0; x < bmp.bmWidth; ++x) {
            const uint16_t c = reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(bmp.bmBits) +
                                                                  static_cast<size_t>(y) * bmp.bmPitch)[x];
            (y < 40 ? upper : lower).insert(c);
        }
    UnloadBitmap(&bmp);
    EXPECT_TRUE(upper.count(0xF800));
    EXPECT_TRUE(upper.count(0x07E0));
    EXPECT_TRUE(lower.count(0x001F));
    // Blue absent above row 40 shows the lettering stays in the lower part.
    EXPECT_FALSE(upper.count(0x001F));
}

TEST_F(MakeIcon, BadParametersFailWithTheLineAndKey)
{
    struct Case {
        std::string ini;
        const char *message;
    };
    const Case cases[] = {
        {"[make]\nicon_fill=#102030\n", "no icon_shape"},
        {"[make]\nicon_shape=oval\n", "no icon_fill"},
        {"[make]\nicon_shape=oval\nicon_fill=#10203\n", ":3: icon_fill=#10203 is not a colour"},
        {"[make]\nicon_shape=oval\nicon_fill=#102030\nicon_rim=#GG0000\n", ":4: icon_rim=#GG0000 is not a colour"},
        {"[make]\nicon_shape=oval\nicon_fill=#102030\nicon_fil=#102030\n", ":4: unknown icon parameter icon_fil"},
        {"[make]\nicon_shape=oval\nicon_shape=circle\nicon_fill=#102030\n", ":3: key icon_shape given twice"},
        {"[make]\nicon_shape=oval\nicon_fill=#102030\nicon_mark=ABCD\n", "icon_mark must hold 1 to 3 characters"},
        {"[make]\nicon_shape=oval\nicon_fill=#102030\nicon_text=\xc3\x84RA\n", "not printable ASCII"},
        {"[make]\nicon_shape=oval\nicon_fill=#102030\nicon_text=WWWWWWWWWWWWWWWW\n", "too long for the icon"},
        {"[make]\nicon_shape\n", ":2: expected key=value"},
        {"[make\nicon_shape=oval\n", ":1: unterminated section header"},
        {"[vehicle]\nicon_shape=oval\nicon_fill=#102030\n", "no [make] section"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        const std::string out = (m_dir.path / "bad.bmp").string();
        const CommandResult r = Draw(c.ini, out);
        // Status 1 marks bad input. The shared output path must not exist afterwards, so a
        // rejected make.ini leaves no partial bitmap.
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("ACME/make.ini"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out));
    }
    // A make.ini that is not there, and wrong arguments.
    CommandResult r = RunCommand({MAKE_ICON_PROG, (m_dir.path / "none.ini").string(), "x.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("none.ini: cannot be read"), std::string::npos) << r.output;
    r = RunCommand({MAKE_ICON_PROG, "only-one-argument"});
    // Wrong arguments give status 2, telling usage errors apart from bad input (status 1).
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("missing OUT.BMP"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("make_icon --help"), std::string::npos) << r.output;
}

}  // namespace

#endif
