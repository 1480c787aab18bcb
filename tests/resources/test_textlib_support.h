// Helpers of the text-library tests: temporary directories, file bytes,
// libraries built in memory, and a log of the reads made by the reader.
#pragma once

#include "resources/GagFormat.h"
#include "resources/SearchID.h"

#include <gtest/gtest.h>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace textlib_test {

typedef std::vector<unsigned char> Bytes;

using testsupport::TempDir;

inline Bytes ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string &path, const Bytes &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes B(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

inline GagEntry Entry(uint32_t id, const std::string &text)
{
    GagEntry entry;
    entry.ulId = id;
    entry.text = B(text);
    return entry;
}

// Library bytes for entries; signature "" (plain), "WCX" or "LAH".
inline Bytes BuildLibrary(const std::vector<GagEntry> &entries, const std::string &signature)
{
    GagWriteOptions options;
    options.szSignature = signature;
    Bytes out;
    std::string error;
    EXPECT_TRUE(GagBuildLibrary(entries, options, out, error)) << error;
    return out;
}

// The text of an ID in an open library, or the error result in *pResult.
inline std::string Lookup(FileIssue *pHandle, uint32_t id, int size = 1024, int *pResult = nullptr)
{
    unsigned char idBytes[GAG_ID_SIZE];
    SearchIdMakeId(id, idBytes);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 1), 0);
    const int result = IdSearch(idBytes, buffer.data(), size, pHandle);
    if (pResult != nullptr)
        *pResult = result;
    return result > 0 ? std::string(buffer.data(), static_cast<size_t>(result)) : std::string();
}

// Records every read of the reader while alive.
class ReadLog {
public:
    ReadLog()
    {
        Reads().clear();
        GagSetReadHook(&ReadLog::Hook);
    }
    ~ReadLog() { GagSetReadHook(nullptr); }
    ReadLog(const ReadLog &) = delete;
    ReadLog &operator=(const ReadLog &) = delete;
    static std::vector<std::pair<long long, size_t>> &Reads()
    {
        static std::vector<std::pair<long long, size_t>> s_reads;
        return s_reads;
    }
    void Clear() { Reads().clear(); }

private:
    static void Hook(long long offset, size_t len) { Reads().emplace_back(offset, len); }
};

// ------------------------------------------------------------ the tool
// What a run of the tool left: exit status, standard output and error.
using ToolResult = testsupport::ProgramResult;
using testsupport::ReadText;

inline bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs the textlib tool in a temporary directory.
class TextlibTool : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TEXTLIB_PROG
        tool = TEXTLIB_PROG;
#else
        tool = "tools/textlib";
#endif
        ASSERT_TRUE(Exists(tool)) << "build the textlib target first: " << tool;
    }

    ToolResult Run(const std::vector<std::string> &args)
    {
        std::vector<std::string> all = {tool};
        all.insert(all.end(), args.begin(), args.end());
        testsupport::SpawnOptions options;
        options.bErrorsToOut = false;
        return testsupport::RunProgram(all, options);
    }

    std::string Source(const std::string &name, const std::string &text)
    {
        const std::string path = dir.File(name);
        WriteAll(path, B(text));
        return path;
    }

    // The bytes stored for an ID, or "<result>" when the lookup gives none.
    static std::string Stored(const std::string &library, uint32_t id)
    {
        unsigned char bytes[4];
        SearchIdMakeId(id, bytes);
        std::vector<char> buffer(4096, 0);
        const int n = FromIdGetBinaryString(bytes, buffer.data(), 4096, library.c_str());
        return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : "<" + std::to_string(n) + ">";
    }

    TempDir dir;
    std::string tool;
};

} // namespace textlib_test
