// The world made by sim/make_world.sh from the repository's demo sources,
// seen as the shell sees it: the make grid's own scan, the icons, the
// version markers in their languages' encodings, the text libraries through
// the lookup module, the workshop record through the flash call and the
// report label files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/device.h"
#include "platform/gui.h"
#include "resources/SearchID.h"
#include "tests/sim/test_world_support.h"
#include "vehicles/SelectCar.h"


namespace {

using namespace worldtest;

// A make of the repository's sources: its name, the directory of its
// library sources and its versions.
struct SourceMake {
    // Set to the make's directory name under sim/vehicles; the grid entries are built from it as
    // "VEHICLES/" + name.
    std::string name;
    // Starts as the make's own directory and is replaced by a "lib=" line, which is taken relative
    // to sim/vehicles, so several makes can share one library directory.
    fs::path libDir;
    // Left empty when make.ini has no "program=" line; EveryVersionRunsItsMakesProgram fails on
    // that.
    std::string program;
    // Holds only subdirectory names that pass IsVersionName, in directory iteration order, which
    // is unspecified.
    std::vector<std::string> versions;
};

// A version directory's name: one letter and a version number ("V11.20").
bool IsVersionName(const std::string &name)
{
    // Trace of "V11.20": the letter passes, "11" sets digit, the '.' follows a digit and is not
    // last so digit resets, "20" sets it again, and the result is true. "V11." fails because the
    // dot is last, "V1..2" fails on the second dot (no digit since the first), and "V" fails the
    // size test.
    if (name.size() < 2 || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    bool digit = false;
    for (size_t i = 1; i < name.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])))
            digit = true;
        else if (name[i] == '.' && digit && i + 1 < name.size())
            digit = false;
        else
            return false;
    }
    // The name must end in a digit, so "V." can't pass even if it got this far.
    return digit;
}

// Collects each subdirectory of sim/vehicles that holds a regular make.ini; directories without
// one, such as a shared library directory, are skipped.
std::vector<SourceMake> SourceMakes()
{
    const fs::path vehicles = fs::path(RepoDir()) / "sim/vehicles";
    std::vector<SourceMake> out;
    for (const auto &e : fs::directory_iterator(vehicles)) {
        if (!fs::is_regular_file(e.path() / "make.ini"))
            continue;
        SourceMake m;
        m.name = e.path().filename().string();
        m.libDir = e.path();
        // rfind(prefix, 0) == 0 is a prefix test. When a key appears twice, the later line wins.
        for (const std::string &line : Lines(ReadFile(e.path() / "make.ini"))) {
            if (line.rfind("lib=", 0) == 0)
                m.libDir = vehicles / line.substr(4);
            if (line.rfind("program=", 0) == 0)
                m.program = line.substr(8);
        }
        for (const auto &v : fs::directory_iterator(e.path()))
            if (v.is_directory() && IsVersionName(v.path().filename().string()))
                m.versions.push_back(v.path().filename().string());
        out.push_back(m);
    }
    // The sort is by std::string comparison, which is byte order, so ExpectedGrid yields the makes
    // in the order a fresh SORT.INI gives.
    std::sort(out.begin(), out.end(), [](const SourceMake &a, const SourceMake &b) { return a.name < b.name; });
    return out;
}

// Each test gets a new world in its own temporary root; m_work is the CORTALIX directory the shell
// works in, and m_makes describes the sources that world was built from.
class WorldFromSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path would hand MakeWorld an empty root, so the test stops first.
        ASSERT_FALSE(m_root.path.empty());
        const CommandResult r = MakeWorld(m_root.path.string());
        ASSERT_EQ(r.status, 0) << r.output;
        m_work = m_root.path / "mnt/GAG/CORTALIX";
        m_makes = SourceMakes();
        // Later checks rely on there being enough demo makes: the English grid must hold at least
        // ten, and the Chinese and Arabic grids must be strictly smaller.
        ASSERT_GE(m_makes.size(), 10u);
    }

    TempDir m_root;
    fs::path m_work;
    std::vector<SourceMake> m_makes;
};

// The makes with a version that has a marker of the language, in the grid's
// order for a fresh SORT.INI (byte order of the names).
std::vector<std::string> ExpectedGrid(const std::vector<SourceMake> &makes, const std::string &code)
{
    // The expectation is taken from the source tree, not the installed world, so a marker the
    // script drops or invents shows up as a mismatch with the scan.
    std::vector<std::string> out;
    for (const SourceMake &m : makes)
        for (const std::string &v : m.versions)
            if (fs::exists(fs::path(RepoDir()) / "sim/vehicles" / m.name / v / ("INI_" + code))) {
                out.push_back("VEHICLES/" + m.name);
                // A make with markers in several versions is listed once.
                break;
            }
    return out;
}

// The grid's scan in a language, as the shell makes it: the marker name is
// fixed at start-up for the language of the device.
std::vector<std::string> ScanGrid(int lang)
{
    // SetLanguage must come before InitFileName, because the marker name is fixed there; in the
    // other order the scan would look for the previous language's markers.
    SetLanguage(lang);
    InitFileName(nullptr);
    // Zeroed, so the copy loop stops at the first slot AddCarSystemPath left empty. The strings
    // are copied before DelPathFreeMemory releases them.
    char *table[SELECTCAR_MAX_PATHS] = {};
    const int n = AddCarSystemPath(table);
    std::vector<std::string> out;
    for (int i = 0; i < SELECTCAR_MAX_PATHS && table[i] != nullptr; ++i)
        out.push_back(table[i]);
    DelPathFreeMemory(table);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

TEST_F(WorldFromSources, MakeGridListsTheMakesOfEachLanguage)
{
    // The scan reads paths relative to the working directory, which is process-wide, so the old
    // directory is saved and restored at the end.
    const fs::path before = fs::current_path();
    ASSERT_EQ(chdir(m_work.c_str()), 0);
    const std::vector<std::string> english = ScanGrid(LANG_EN);
    EXPECT_GE(english.size(), 10u);
    EXPECT_EQ(english, ExpectedGrid(m_makes, "EN"));

    // Only the makes with Chinese or Arabic markers are offered in those languages.
    for (int lang : {LANG_CN, LANG_AR}) {
        const std::vector<std::string> expected = ExpectedGrid(m_makes, GetLanguageCode(lang));
        EXPECT_FALSE(expected.empty()) << GetLanguageCode(lang);
        // The subset must be strictly smaller than the English grid, which shows the marker filter
        // really removes makes.
        EXPECT_LT(expected.size(), english.size());
        EXPECT_EQ(ScanGrid(lang), expected) << GetLanguageCode(lang);
    }
    fs::current_path(before);
}

TEST_F(WorldFromSources, IconsLoadFitTheirCellAndDiffer)
{
    // Every icon is checked against the size of the first cell's hit rectangle.
    const RECT cell = SelectCarCellHitRect(0);
    std::set<std::vector<uint16_t>> pictures;
    for (const SourceMake &m : m_makes) {
        BITMAP bmp;
        const std::string path = (m_work / "VEHICLES" / m.name / "ICON.BMP").string();
        ASSERT_EQ(LoadBitmap(0, &bmp, path.c_str()), ERR_BMP_OK) << path;
        EXPECT_LE(bmp.bmWidth, cell.right - cell.left) << m.name;
        EXPECT_LE(bmp.bmHeight, cell.bottom - cell.top) << m.name;
        std::vector<uint16_t> px;
        for (int y = 0; y < bmp.bmHeight; ++y) {
            // Rows are addressed by bmPitch, which may exceed bmWidth * 2. Only bmWidth 16-bit
            // pixels are copied per row, so row padding never enters the comparison.
            const uint16_t *row = reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(bmp.bmBits) +
                                                                     static_cast<size_t>(y) * bmp.bmPitch);
            px.insert(px.end(), row, row + bmp.bmWidth);
        }
        // A drawn picture: more than a few colours (badge, rim, lettering).
        EXPECT_GT(std::set<uint16_t>(px.begin(), px.end()).size(), 4u) << m.name;
        // insert() reports false when an identical pixel vector is already in the set, meaning two
        // makes share one picture.
        EXPECT_TRUE(pictures.insert(px).second) << m.name << " looks like another make's icon";
        UnloadBitmap(&bmp);
    }
}

TEST_F(WorldFromSources, MarkersAreInTheirLanguagesEncoding)
{
    // Counts markers by file name ("INI_CN", …) across every version of every make.
    std::map<std::string, int> perLanguage;
    for (const SourceMake &m : m_makes) {
        for (const std::string &v : m.versions) {
            const fs::path src = fs::path(RepoDir()) / "sim/vehicles" / m.name / v;
            for (const auto &e : fs::directory_iterator(src)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("INI_", 0) != 0)
                    continue;
                // A negative result means the code after "INI_" names no known language.
                const int lang = LanguageOfCode(name.substr(4));
                ASSERT_GE(lang, 0) << e.path();
                const std::string source = ReadFile(e.path());
                const std::string installed = ReadFile(m_work / "VEHICLES" / m.name / v / name);
                std::string decoded;
                // The installed marker is decoded from its language's charset back to UTF-8 and
                // must match the UTF-8 source byte for byte.
                ASSERT_TRUE(Convert(installed, GetLanguageCharset(lang), "UTF-8", &decoded)) << m.name << "/" << v
                                                                                             << "/" << name;
                EXPECT_EQ(decoded, source) << m.name << "/" << v << "/" << name;
                if (lang == LANG_CN || lang == LANG_AR) {
                    // For Chinese and Arabic, raw bytes equal to the source mean the file was
                    // copied without conversion.
                    EXPECT_NE(installed, source) << "not converted: " << m.name << "/" << v << "/" << name;
                }
                ++perLanguage[name];
            }
        }
    }
    // Each of the four languages needs at least one marker, so that every conversion path is
    // actually exercised.
    EXPECT_GT(perLanguage["INI_CN"], 0);
    EXPECT_GT(perLanguage["INI_AR"], 0);
    EXPECT_GT(perLanguage["INI_DE"], 0);
    EXPECT_GT(perLanguage["INI_FR"], 0);
}

// The first entry of a library source that has no escapes: its ID and its
// text as stored (strings of a record separated by zero bytes).
bool FirstEntry(const fs::path &src, unsigned char id[4], std::string *text)
{
    // A line is an 8-digit hex ID, a tab, then fields separated by tabs. Comments, short lines and
    // lines with backslash escapes are skipped, because their stored bytes can't be got by a tab
    // swap alone. Example: "00000001\tHELLO\tWORLD" gives n = 1 and the text "HELLO\0WORLD".
    for (const std::string &line : Lines(ReadFile(src))) {
        if (line.empty() || line[0] == '#' || line.size() < 10 || line[8] != '\t' ||
            line.find('\\') != std::string::npos)
            continue;
        // strtoul stops at the first non-hex character; it does not reject one.
        const unsigned long n = std::strtoul(line.substr(0, 8).c_str(), nullptr, 16);
        SearchIdMakeId(static_cast<unsigned int>(n), id);
        *text = line.substr(9);
        std::replace(text->begin(), text->end(), '\t', '\0');
        return true;
    }
    return false;
}

// For each library source, its first plain entry is looked up by ID in every version's installed
// BASE.GAG file, and the answer must be exactly the stored text.
TEST_F(WorldFromSources, EveryVersionsLibrariesAnswerTheirSourcesIds)
{
    int checked = 0;
    for (const SourceMake &m : m_makes) {
        // Makes with no lib directory are skipped. A shared libDir is checked once per make,
        // against that make's own installed copies.
        if (!fs::is_directory(m.libDir / "lib"))
            continue;
        for (const auto &e : fs::directory_iterator(m.libDir / "lib")) {
            const std::string base = e.path().stem().string();
            if (e.path().extension() != ".txt")
                continue;
            unsigned char id[4];
            std::string utf8;
            if (!FirstEntry(e.path(), id, &utf8))
                continue;
            // NAME_LL libraries are in their language's encoding.
            std::string expected = utf8;
            const size_t us = base.rfind('_');
            // For "TEXT_CN.txt" the stem is "TEXT_CN" and the code is "CN". Names with no
            // underscore, or an unknown code, keep the UTF-8 text unchanged.
            const int lang = us == std::string::npos ? -1 : LanguageOfCode(base.substr(us + 1));
            if (lang >= 0) {
                ASSERT_TRUE(Convert(utf8, "UTF-8", GetLanguageCharset(lang), &expected)) << e.path();
            }
            for (const std::string &v : m.versions) {
                const std::string lib = (m_work / "VEHICLES" / m.name / v / (base + ".GAG")).string();
                char buf[4096] = {};
                // One byte of buf is kept back from the call. The length is compared first, so a
                // negative or short return fails before a string is built from it.
                const int n = FromIdGetBinaryString(id, buf, sizeof buf - 1, lib.c_str());
                ASSERT_EQ(n, static_cast<int>(expected.size())) << lib;
                EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), expected) << lib;
                ++checked;
            }
        }
        // The bitmaps of the picture library come along.
        if (!fs::is_directory(m.libDir / "lib/BMP"))
            continue;
        // Each bitmap source file must appear byte for byte in every version's BMP directory.
        for (const auto &b : fs::directory_iterator(m.libDir / "lib/BMP")) {
            for (const std::string &v : m.versions) {
                EXPECT_EQ(ReadFile(m_work / "VEHICLES" / m.name / v / "BMP" / b.path().filename()),
                          ReadFile(b.path()));
            }
        }
    }
    EXPECT_GT(checked, 0) << "no library sources found";
}

// A version offered in a language (its INI_LL marker puts it in that
// language's grid) must bring every library of its make in that language:
// without TEXT_LL the program's menus would be empty, without TCODE_LL its
// trouble codes would have no descriptions.
TEST_F(WorldFromSources, EveryLanguageAVersionIsOfferedInHasAllItsLibraries)
{
    int checked = 0;
    for (const SourceMake &m : m_makes) {
        // The make's language libraries: the names it has in English.
        std::vector<std::string> names;
        if (fs::is_directory(m.libDir / "lib"))
            for (const auto &e : fs::directory_iterator(m.libDir / "lib")) {
                const std::string file = e.path().filename().string();
                if (file.size() > 7 && file.compare(file.size() - 7, 7, "_EN.txt") == 0)
                    names.push_back(file.substr(0, file.size() - 7));
            }
        std::sort(names.begin(), names.end());
        for (const std::string &v : m.versions) {
            // Markers are read from the installed version, so a marker the script added is checked
            // too. INI_EN checks the English libraries themselves.
            for (const auto &e : fs::directory_iterator(m_work / "VEHICLES" / m.name / v)) {
                const std::string marker = e.path().filename().string();
                if (marker.rfind("INI_", 0) != 0)
                    continue;
                const std::string ll = marker.substr(4);
                std::vector<std::string> missing;
                for (const std::string &name : names) {
                    if (!fs::is_regular_file(m_work / "VEHICLES" / m.name / v / (name + "_" + ll + ".GAG")))
                        missing.push_back(name + "_" + ll);
                    // Counts every library that is required, whether or not it is present.
                    ++checked;
                }
                EXPECT_TRUE(missing.empty()) << m.name << "/" << v << " is offered in " << ll << " without "
                                             << ::testing::PrintToString(missing);
            }
        }
    }
    EXPECT_GT(checked, 0) << "no make with libraries";
}

TEST_F(WorldFromSources, EveryVersionRunsItsMakesProgram)
{
    int installed = 0;
    for (const SourceMake &m : m_makes) {
        // ASSERT ends the test at the first make that names no program.
        ASSERT_FALSE(m.program.empty()) << m.name;
        const fs::path program = fs::path(TEST_BUILD_DIR) / "sim/demo" / m.program;
        // Skipping unbuilt programs is why the final check needs at least one installed copy.
        if (!fs::exists(program))
            continue;  // not built: the world has no DIAG.EXE for it
        const std::string bytes = ReadFile(program);
        for (const std::string &v : m.versions) {
            const fs::path exe = m_work / "VEHICLES" / m.name / v / "DIAG.EXE";
            EXPECT_EQ(ReadFile(exe), bytes) << exe;
            // X_OK checks that the copied file can be executed by the current user.
            EXPECT_EQ(access(exe.c_str(), X_OK), 0) << exe;
            ++installed;
        }
    }
    EXPECT_GT(installed, 0);
}

TEST_F(WorldFromSources, FlashHoldsTheWorkshopRecord)
{
    // Overwrite is set to 1, so this world replaces any root already in the environment. The
    // assertion confirms the device layer resolves paths under this world before the flash is
    // read.
    setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
    ASSERT_EQ(DeviceRoot(), m_root.path.string());

    // Field number -> place in the record (field 8 lies before field 7).
    const int offset[12] = {0, 16, 32, 52, 72, 92, 112, 176, 144, 208, 240, 272};
    const int size[12] = {16, 16, 20, 20, 20, 20, 32, 32, 32, 32, 32, 16};
    std::map<int, std::string> expected;
    // Lines read "N=value". operator[] on a field that is not listed gives an empty string, so
    // unlisted fields must read back empty.
    for (const std::string &line : Lines(ReadFile(fs::path(RepoDir()) / "sim/world/flash_record.txt")))
        if (!line.empty() && line[0] != '#')
            expected[std::stoi(line.substr(0, line.find('=')))] = line.substr(line.find('=') + 1);
    // The printed fields are there.
    for (int printed : {0, 2, 9})
        ASSERT_FALSE(expected[printed].empty()) << printed;

    unsigned char rec[288];
    ASSERT_EQ(eg_FlashRead(rec, 688, sizeof rec), 288);
    // A little-endian 16-bit value: bytes 0x41 and 0x42 give 0x4241.
    const unsigned first = rec[0] | (rec[1] << 8);
    EXPECT_TRUE(first != 0 && first != 0xFFFF) << "the record would read as empty flash";
    for (int f = 0; f < 12; ++f) {
        const char *field = reinterpret_cast<const char *>(rec + offset[f]);
        // memchr proves a zero byte lies inside the field before std::string reads up to it, so
        // the read stays within size[f] bytes.
        ASSERT_NE(memchr(field, 0, static_cast<size_t>(size[f])), nullptr) << "field " << f << " unterminated";
        EXPECT_EQ(std::string(field), expected[f]) << "field " << f;
    }
    // Everything in front of the record is erased flash.
    unsigned char head[688];
    // The record starts at flash offset 688, so bytes 0 to 687 must all still read 0xFF.
    ASSERT_EQ(eg_FlashRead(head, 0, sizeof head), 688);
    EXPECT_TRUE(std::all_of(head, head + sizeof head, [](unsigned char c) { return c == 0xFF; }));
}

TEST_F(WorldFromSources, ReportLabelsAreInTheirLanguagesEncoding)
{
    // Keyed by the language directory name; each file is custom.txt.<dir> under
    // usr/language/<dir>.
    const std::map<std::string, const char *> charset = {
        {"en", "ISO-8859-1"}, {"de", "ISO-8859-1"}, {"ch", "GB2312"}, {"ar", "ISO-8859-6"}};
    for (const auto &[dir, cs] : charset) {
        const fs::path installed = m_root.path / "usr/language" / dir / ("custom.txt." + dir);
        const std::string bytes = ReadFile(installed);
        ASSERT_FALSE(bytes.empty()) << installed;
        std::string decoded;
        ASSERT_TRUE(Convert(bytes, cs, "UTF-8", &decoded)) << installed;
        EXPECT_EQ(decoded, ReadFile(fs::path(RepoDir()) / "sim/world/custom" / ("custom.txt." + dir)));
        // A heading and the labels of the twelve fields, each at most 40 bytes.
        const std::vector<std::string> lines = Lines(bytes);
        // Lines are counted on the raw bytes: one heading plus one label for each of the twelve
        // record fields. The 40 limit is in encoded bytes, not characters; a GB2312 character
        // takes two.
        ASSERT_EQ(lines.size(), 13u) << installed;
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_FALSE(lines[i].empty()) << installed << " label " << i - 1;
            EXPECT_LE(lines[i].size(), 40u) << installed << " label " << i - 1;
        }
    }
}

// Keys are paths relative to dir and values are file contents. Comparing two such maps checks
// names, count and bytes at once, whatever order the directory walk used.
std::map<std::string, std::string> FilesNamed(const fs::path &dir, const std::string &suffix)
{
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        // The suffix is matched against the whole path string, so ".GAG" also matches any path
        // ending in those letters.
        if (e.is_regular_file() && p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            out[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
    }
    return out;
}

TEST_F(WorldFromSources, SecondRunKeepsTheUsersFilesAndTheWorldsBytes)
{
    // Snapshots taken after the first run; the second run must reproduce them exactly.
    const std::map<std::string, std::string> images = FilesNamed(m_work / "VEHICLES", "DOWNLOAD.BIN");
    const std::map<std::string, std::string> libraries = FilesNamed(m_work / "VEHICLES", ".GAG");
    ASSERT_FALSE(images.empty());

    // What a user of the world changes or makes.
    const std::map<fs::path, std::string> user = {
        {m_work / "revuvi.ini", "[UserSetup]\r\nShowCortalixVersion=0\r\n"},
        {m_work / "VEHICLES/SORT.INI", "[Sort]\r\nTARVIK=4\r\n"},
        {m_work / "save/REC0001.DAT", "recording"},
        {m_root.path / "sim/settings.ini", "[device]\nlanguage=5\n"},
        {m_root.path / "sim/flash.bin", std::string(976, '\xFF')},
        {m_work / "VEHICLES/HANDMADE/ICON.BMP", "not drawn by the world"},
        {m_work / "VEHICLES/HANDMADE/V1.00/INI_EN", "HANDMADE V1.00\n"},
    };
    for (const auto &[path, text] : user)
        WriteFile(path, text);

    const CommandResult r = MakeWorld(m_root.path.string());
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto &[path, text] : user)
        EXPECT_EQ(ReadFile(path), text) << path;
    // Equality also fails if the rerun adds or removes any image or library.
    EXPECT_EQ(FilesNamed(m_work / "VEHICLES", "DOWNLOAD.BIN"), images);
    EXPECT_EQ(FilesNamed(m_work / "VEHICLES", ".GAG"), libraries);
}

TEST_F(WorldFromSources, DownloadImagesAreTheSameInEveryWorldAndDifferPerVersion)
{
    // A second world in a different root must produce identical images, so their bytes can't
    // depend on the root path.
    TempDir other;
    const CommandResult r = MakeWorld(other.path.string());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::map<std::string, std::string> here = FilesNamed(m_work / "VEHICLES", "DOWNLOAD.BIN");
    EXPECT_EQ(FilesNamed(other.path / "mnt/GAG/CORTALIX/VEHICLES", "DOWNLOAD.BIN"), here);

    size_t versions = 0;
    std::set<std::string> distinct;
    for (const SourceMake &m : m_makes)
        versions += m.versions.size();
    for (const auto &[name, bytes] : here) {
        // here.size() equal to the total count of versions means one image for each version.
        // distinct equal to here.size() means no two images share bytes.
        EXPECT_GE(bytes.size(), 1024u) << name;
        distinct.insert(bytes);
    }
    EXPECT_EQ(here.size(), versions);
    EXPECT_EQ(distinct.size(), here.size()) << "two versions share a box image";
}

}  // namespace

