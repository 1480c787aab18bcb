// Helpers of the simulator-world tests: running sim/make_world.sh and the
// tools, reading files, converting texts and the languages' encodings.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace worldtest {

namespace fs = std::filesystem;

// What a program run to its end left: its exit status (-1 when it did not
// exit normally) and its standard output and error together.
struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult RunCommand(const std::vector<std::string> &args)
{
    const testsupport::ProgramResult run = testsupport::RunProgram(args);
    return CommandResult{run.exitCode, run.out};
}

inline std::string RepoDir()
{
    return fs::path(MAKE_WORLD_SCRIPT).parent_path().parent_path().string();
}

// Runs the world script: ROOT, the test build tree and, when given, a
// vehicles directory of the test's own.
inline CommandResult MakeWorld(const std::string &root, const std::string &vehicles = std::string())
{
    std::vector<std::string> args = {"/bin/bash", MAKE_WORLD_SCRIPT};
    if (!vehicles.empty()) {
        args.push_back("--vehicles");
        args.push_back(vehicles);
    }
    args.push_back(root);
    args.push_back(TEST_BUILD_DIR);
    return RunCommand(args);
}

inline std::string ReadFile(const fs::path &path)
{
    return testsupport::ReadText(path);
}

inline void WriteFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Converts text from one encoding to another; false when iconv refuses.
inline bool Convert(const std::string &text, const char *from, const char *to, std::string *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = text;
    std::vector<char> buf(in.size() * 4 + 16);
    char *src = in.data();
    size_t srcLeft = in.size();
    char *dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft != 0)
        return false;
    out->assign(buf.data(), buf.size() - dstLeft);
    return true;
}

// The shell's language number of a data-file code ("EN" ... "AR"), -1 when
// there is none.
inline int LanguageOfCode(const std::string &code)
{
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
        if (code == GetLanguageCode(i))
            return i;
    return -1;
}

// The lines of a text (line feeds removed).
inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

using testsupport::TempDir;

}  // namespace worldtest
