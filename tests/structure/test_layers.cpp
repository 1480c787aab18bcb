// The layers of the code, lowest first, and the includes between them.
//
// Every source file of a module folder belongs to one library.  A library
// may include its own headers and those of the libraries it is built on
// (directly or further down); an include of anything else -- a layer above,
// or a feature beside it that is not its declared callee -- is an error that
// names the file and the line.  The diagnostic programs of the simulator
// world are built as a maker builds one: from the display interface's public
// header only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Library {
    const char *name;
    // What it is built on (each name a library of this table).
    std::vector<std::string> uses;
};

// Lowest first.  A folder may hold two libraries: shell/ holds the packet
// frame, the channel layer and the shell's entry; resources/ the profile
// module (which depends on nothing) and the language and text lookup.
const std::vector<Library> kLibraries = {
    {"profile", {}},
    {"device", {"profile"}},
    {"platform", {"device"}},
    {"resources", {"profile", "device"}},
    {"widgets", {"platform", "resources"}},
    {"packetframe", {}},
    {"channel", {"packetframe", "platform", "resources"}},
    {"box", {"channel", "widgets"}},
    {"print", {"channel"}},
    {"pclink", {"channel", "widgets"}},
    {"record", {"print", "channel", "widgets"}},
    {"info", {"box", "widgets"}},
    {"screens", {"info", "print", "record", "pclink", "channel", "widgets"}},
    {"vehicles", {"screens", "info", "box", "channel", "widgets"}},
    {"shellentry", {"vehicles", "screens", "info", "box", "print", "record", "pclink"}},
    {"diagapi", {"packetframe", "resources", "device"}},
};

// Files that are not their folder's library.
const std::map<std::string, std::string> kFileLibraries = {
    {"resources/PrivateProFile.h", "profile"},
    {"resources/PrivateProFile.cpp", "profile"},
    {"resources/ShellProfile.h", "profile"},
    {"platform/device.h", "device"},
    {"platform/device.cpp", "device"},
    {"platform/printer.cpp", "device"},
    {"shell/CommunicationPacketFormat.h", "packetframe"},
    {"shell/CommunicationPacketFormat.cpp", "packetframe"},
    {"shell/DisplayLayout.h", "packetframe"},
    {"shell/MultiProcess.h", "channel"},
    {"shell/MultiProcess.cpp", "channel"},
    {"shell/WindowHandles.h", "channel"},
    {"shell/WindowHandles.cpp", "channel"},
};

// The library of every module folder's other files.
const std::map<std::string, std::string> kFolderLibraries = {
    {"platform", "platform"}, {"resources", "resources"}, {"widgets", "widgets"},
    {"shell", "shellentry"},  {"box", "box"},             {"print", "print"},
    {"pclink", "pclink"},     {"record", "record"},       {"info", "info"},
    {"screens", "screens"},   {"vehicles", "vehicles"},   {"diagapi", "diagapi"},
};

// What the demonstration diagnostic programs may include of the project.
const char kClientHeader[] = "diagapi/ShowInterface.h";
const char kDemoFolder[] = "sim/demo";

// The library of a path relative to the source root ("box/Download.h");
// empty when it is not in a module folder.
std::string LibraryOf(const std::string &path)
{
    auto file = kFileLibraries.find(path);
    if (file != kFileLibraries.end())
        return file->second;
    size_t slash = path.find('/');
    if (slash == std::string::npos)
        return std::string();
    auto folder = kFolderLibraries.find(path.substr(0, slash));
    return folder != kFolderLibraries.end() ? folder->second : std::string();
}

// Each library with every library it may include (itself too).
std::map<std::string, std::set<std::string>> Reachable()
{
    std::map<std::string, std::set<std::string>> reach;
    for (const Library &lib : kLibraries) {
        std::set<std::string> &r = reach[lib.name];
        r.insert(lib.name);
        for (const std::string &use : lib.uses) {
            // Lower libraries come first in the table, so theirs are complete.
            const auto &below = reach.at(use);
            r.insert(below.begin(), below.end());
        }
    }
    return reach;
}

// The project header a line includes ("box/Download.h"), or empty.
std::string IncludedPath(const std::string &line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return std::string();
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return std::string();
    size_t open = line.find('"', i + 7);
    if (open == std::string::npos)
        return std::string();
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos)
        return std::string();
    return line.substr(open + 1, close - open - 1);
}

bool IsSource(const fs::path &p)
{
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// Every include of the tree under root that breaks the layers, as
// "file:line: message".
std::vector<std::string> CheckLayers(const fs::path &root)
{
    const auto reach = Reachable();
    std::vector<std::string> faults;
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && IsSource(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        const std::string rel = fs::relative(file, root).generic_string();
        const bool bDemo = rel.rfind(std::string(kDemoFolder) + "/", 0) == 0;
        const std::string lib = LibraryOf(rel);
        if (!bDemo && lib.empty())
            continue;  // programs, tools and tests sit on top of everything
        std::ifstream in(file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string inc = IncludedPath(line);
            if (inc.empty())
                continue;
            const std::string where = rel + ":" + std::to_string(n) + ": ";
            if (bDemo) {
                // The program's own headers sit beside it; of the project it
                // sees only the client header.
                if (inc.find('/') != std::string::npos && inc != kClientHeader && LibraryOf(inc) != "")
                    faults.push_back(where + "a diagnostic program includes " + inc +
                                     "; it may include only " + kClientHeader);
                continue;
            }
            const std::string target = LibraryOf(inc);
            if (target.empty())
                continue;  // a header beside the file, or a system header
            if (reach.at(lib).count(target) == 0)
                faults.push_back(where + lib + " includes " + inc + " of " + target +
                                 ", which is not below it");
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

TEST(Layers, TheSourceTreeKeepsItsLayers)
{
    const std::vector<std::string> faults = CheckLayers(TEST_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

TEST(Layers, EveryLibraryIsBuiltOnLibrariesBelowIt)
{
    // The table itself has no cycle: a library uses only libraries listed
    // before it.
    std::set<std::string> seen;
    for (const Library &lib : kLibraries) {
        for (const std::string &use : lib.uses)
            EXPECT_TRUE(seen.count(use)) << lib.name << " uses " << use << ", which is not below it";
        seen.insert(lib.name);
    }
    for (const auto &[path, lib] : kFileLibraries)
        EXPECT_TRUE(seen.count(lib)) << path;
    for (const auto &[folder, lib] : kFolderLibraries)
        EXPECT_TRUE(seen.count(lib)) << folder;
}

// A small tree with one include; the checker's verdict on it.
struct IncludeCase {
    const char *name;
    const char *file;       // where the include stands
    const char *include;    // what it includes
    const char *fault;      // part of the expected message; null: allowed
};

const IncludeCase kIncludeCases[] = {
    {"feature_to_shell_entry", "box/Download.cpp", "shell/main.h", "box includes shell/main.h of shellentry"},
    {"widget_to_feature", "widgets/ListCtrl.cpp", "screens/Show.h", "widgets includes screens/Show.h"},
    {"device_to_window_system", "platform/device.cpp", "platform/gui.h", "device includes platform/gui.h"},
    {"channel_to_feature", "shell/MultiProcess.cpp", "print/PrintQueue.h", "channel includes print/PrintQueue.h"},
    {"client_to_window_system", "diagapi/ShowInterface.cpp", "platform/gui.h", "diagapi includes platform/gui.h"},
    {"feature_beside_not_called", "box/Download.cpp", "info/Help.h", "box includes info/Help.h of info"},
    {"profile_to_anything", "resources/PrivateProFile.cpp", "platform/device.h", "profile includes"},
    {"demo_program_to_library", "sim/demo/x/Main.cpp", "resources/Language.h", "may include only"},
    {"feature_to_its_callee", "vehicles/SelectCar.cpp", "info/Help.h", nullptr},
    {"entry_to_feature", "shell/MainWindow.cpp", "vehicles/SelectCar.h", nullptr},
    {"client_to_frame", "diagapi/ShowInterface.cpp", "shell/CommunicationPacketFormat.h", nullptr},
    {"demo_program_to_client", "sim/demo/x/Main.cpp", "diagapi/ShowInterface.h", nullptr},
    {"tool_on_top", "tools/textlib.cpp", "shell/main.h", nullptr},
};

class IncludeCheck : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeCheck, NamesTheLineOfAnIncludeAgainstTheLayers)
{
    const IncludeCase &c = GetParam();
    testsupport::TempDir dir("layers");
    ASSERT_TRUE(dir.Ok());
    const fs::path file = dir.path / c.file;
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file);
        out << "// a file\n\n#include <cstdio>\n#include \"" << c.include << "\"\n";
    }
    const std::vector<std::string> faults = CheckLayers(dir.path);
    if (c.fault == nullptr) {
        EXPECT_TRUE(faults.empty()) << Joined(faults);
        return;
    }
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_EQ(faults[0].rfind(std::string(c.file) + ":4: ", 0), 0u) << faults[0];
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, IncludeCheck, ::testing::ValuesIn(kIncludeCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
