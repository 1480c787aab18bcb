// Tests of the world's data files: build a text library from its UTF-8
// source with the real textlib tool, and read a source the way the tool does
// (IDs and texts, escapes resolved, still UTF-8), so that what a library
// returns can be compared with what its author wrote.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace textlibrun {

// Runs "textlib build [--language LL] SOURCE OUT"; its messages go to the
// file errors (empty: to the test's standard error).  True when the tool succeeded.
inline bool BuildLibrary(const std::string &textlib, const std::string &source, const std::string &language,
                         const std::string &out, const std::string &errors = "")
{
    std::vector<std::string> args = {textlib, "build"};
    if (!language.empty()) {
        args.push_back("--language");
        args.push_back(language);
    }
    args.push_back(source);
    args.push_back(out);
    testsupport::SpawnOptions options;
    options.bErrorsToOut = false;
    const testsupport::ProgramResult result = testsupport::RunProgram(args, options);
    if (!errors.empty())
        std::ofstream(errors, std::ios::binary | std::ios::trunc) << result.err;
    else
        std::cerr << result.err;
    return result.exitCode == 0;
}

// The entries of a textlib source: ID -> text with the escapes resolved (a
// separating TAB becomes a zero byte, as the tool stores it).  Lines that are
// not entries (comments, blanks) are skipped; a malformed entry is reported
// through pError and ends the reading.
inline std::map<uint32_t, std::string> ReadSource(const std::string &path, std::string *pError = nullptr)
{
    std::map<uint32_t, std::string> entries;
    std::ifstream in(path);
    if (!in) {
        if (pError)
            *pError = "cannot open " + path;
        return entries;
    }
    std::string line;
    int number = 0;
    auto fail = [&](const std::string &why) {
        if (pError)
            *pError = path + ":" + std::to_string(number) + ": " + why;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.size() < 9 || line[8] != '\t') {
            fail("no ID and TAB");
            return entries;
        }
        char *end = nullptr;
        const std::string hex = line.substr(0, 8);
        const unsigned long id = strtoul(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 8) {
            fail("bad ID");
            return entries;
        }
        std::string text;
        for (size_t i = 9; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\t') {
                text.push_back('\0');
            } else if (c != '\\') {
                text.push_back(c);
            } else if (i + 1 < line.size()) {
                const char e = line[++i];
                if (e == 'n')
                    text.push_back('\n');
                else if (e == 't')
                    text.push_back('\t');
                else if (e == '\\')
                    text.push_back('\\');
                else if (e == '0')
                    text.push_back('\0');
                else if (e == 'x' && i + 2 < line.size()) {
                    text.push_back(static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                } else {
                    fail("bad escape");
                    return entries;
                }
            } else {
                fail("backslash at the end");
                return entries;
            }
        }
        entries[static_cast<uint32_t>(id)] = text;
    }
    return entries;
}

}  // namespace textlibrun
