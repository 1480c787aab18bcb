// Writes an enciphered text library of (ID, text) entries for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "resources/GagFormat.h"

// Turns each (ID, text) pair into a GagEntry whose text holds the string's bytes, has
// GagBuildLibrary build the whole library with the "WCX" signature, then makes the parent
// directories and writes the bytes to path.
inline void WriteLibrary(const std::string &path, const std::vector<std::pair<uint32_t, std::string>> &texts)
{
    std::vector<GagEntry> entries;
    for (const auto &t : texts) {
        GagEntry e;
        e.ulId = t.first;
        e.text.assign(t.second.begin(), t.second.end());
        entries.push_back(e);
    }
    GagWriteOptions options;
    options.szSignature = "WCX";
    std::vector<unsigned char> out;
    std::string error;
    // ASSERT_TRUE returns from this void function when building fails, so no file is written and
    // the builder's error text shows in the test failure.
    ASSERT_TRUE(GagBuildLibrary(entries, options, out, error)) << error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
}
