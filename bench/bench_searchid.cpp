// Text lookup in a large enciphered library: a search through an open
// handle, a search that opens and closes the library, and the general text
// library's lookup through the cache of recently used texts.  Besides the
// lookups per second each reports the file reads (and bytes) per lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"

namespace {

const size_t kEntries = 50000;
const int kBufferSize = 256;

// The library, built once in a temporary directory that is removed at exit.
struct BenchLibrary {
    std::string szDir;
    std::string szPath;
    std::vector<uint32_t> ids;  // every ID of the library, in random order
    std::string szError;

    BenchLibrary()
    {
        char pattern[] = "/tmp/bench_searchid_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            szError = "cannot create a temporary directory";
            return;
        }
        szDir = pattern;
        szPath = szDir + "/TEXT_EN.GAG";

        std::mt19937 rng(12345);
        std::vector<GagEntry> entries;
        std::vector<uint32_t> all;
        all.reserve(kEntries);
        while (all.size() < kEntries * 11 / 10)
            all.push_back(static_cast<uint32_t>(rng()));
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        all.resize(std::min(all.size(), kEntries));
        for (uint32_t id : all) {
            GagEntry entry;
            entry.ulId = id;
            const size_t len = 8 + rng() % 72;  // menu and data-stream texts
            for (size_t i = 0; i < len; i++)
                entry.text.push_back(static_cast<unsigned char>('A' + rng() % 26));
            entries.push_back(std::move(entry));
        }
        GagWriteOptions options;
        options.szSignature = "WCX";
        std::vector<unsigned char> bytes;
        if (!GagBuildLibrary(entries, options, bytes, szError))
            return;
        FILE *fp = fopen(szPath.c_str(), "wb");
        if (fp == nullptr || fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
            szError = "cannot write " + szPath;
            if (fp != nullptr)
                fclose(fp);
            return;
        }
        if (fclose(fp) != 0) {
            szError = "cannot write " + szPath;
            return;
        }
        ids = all;
        std::shuffle(ids.begin(), ids.end(), rng);
    }
    ~BenchLibrary()
    {
        if (!szDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(szDir, ec);
        }
    }
    BenchLibrary(const BenchLibrary &) = delete;
    BenchLibrary &operator=(const BenchLibrary &) = delete;
};

const BenchLibrary &Library()
{
    static BenchLibrary s_library;
    return s_library;
}

// Reads made through the library reader while a benchmark runs.
long long s_llReads = 0;
long long s_llReadBytes = 0;

void CountRead(long long, size_t len)
{
    s_llReads++;
    s_llReadBytes += static_cast<long long>(len);
}

// Starts counting reads; false (with the benchmark skipped) when the
// library could not be built.
bool Prepare(benchmark::State &state)
{
    const BenchLibrary &library = Library();
    if (!library.szError.empty() || library.ids.empty()) {
        state.SkipWithError(library.szError.empty() ? "no library" : library.szError.c_str());
        return false;
    }
    s_llReads = 0;
    s_llReadBytes = 0;
    GagSetReadHook(&CountRead);
    return true;
}

void Report(benchmark::State &state)
{
    GagSetReadHook(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["reads/lookup"] =
        benchmark::Counter(static_cast<double>(s_llReads), benchmark::Counter::kAvgIterations);
    state.counters["bytes/lookup"] =
        benchmark::Counter(static_cast<double>(s_llReadBytes), benchmark::Counter::kAvgIterations);
}

// IdSearch through a handle kept open, as a screen does while it is built.
void BM_IdSearch(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    const BenchLibrary &library = Library();
    FileIssue *pHandle = SearchIdOpenFile(library.szPath.c_str());
    if (pHandle == nullptr) {
        state.SkipWithError("cannot open the library");
        return;
    }
    char buffer[kBufferSize];
    size_t next = 0;
    for (auto _ : state) {
        unsigned char id[GAG_ID_SIZE];
        SearchIdMakeId(library.ids[next], id);
        next = (next + 1) % library.ids.size();
        const int n = IdSearch(id, buffer, kBufferSize, pHandle);
        if (n <= 0) {
            state.SkipWithError("an ID of the library was not found");
            break;
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    SearchIdCloseFile(pHandle);
    Report(state);
}
BENCHMARK(BM_IdSearch);

// FromIdGetBinaryString: open, search, close for every lookup.
void BM_FromIdGetBinaryString(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    const BenchLibrary &library = Library();
    char buffer[kBufferSize];
    size_t next = 0;
    for (auto _ : state) {
        unsigned char id[GAG_ID_SIZE];
        SearchIdMakeId(library.ids[next], id);
        next = (next + 1) % library.ids.size();
        if (FromIdGetBinaryString(id, buffer, kBufferSize, library.szPath.c_str()) <= 0) {
            state.SkipWithError("an ID of the library was not found");
            break;
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    Report(state);
}
BENCHMARK(BM_FromIdGetBinaryString);

// GetTextFromTextLib (the cache, then open, search, close) with lookups drawn
// at random from a working set of range(0) IDs: up to 30 they all stay in
// the cache; larger sets mostly miss it.
void BM_GetTextFromTextLib(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    const BenchLibrary &library = Library();
    snprintf(FileName[FN_TEXT], FILENAME_SIZE, "%s", library.szPath.c_str());
    DelIdBuffer();
    const size_t workingSet = std::min(static_cast<size_t>(state.range(0)), library.ids.size());
    std::mt19937 rng(99);
    char buffer[kBufferSize];
    // Warm the cache with the working set, then count from a clean slate.
    for (size_t i = 0; i < std::min<size_t>(workingSet, SEARCHID_CACHE_SIZE); i++)
        GetTextFromTextLib(library.ids[i], buffer, kBufferSize);
    s_llReads = 0;
    s_llReadBytes = 0;
    for (auto _ : state) {
        const uint32_t id = library.ids[rng() % workingSet];
        if (GetTextFromTextLib(id, buffer, kBufferSize) <= 0) {
            state.SkipWithError("an ID of the library was not found");
            break;
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    DelIdBuffer();
    FileName[FN_TEXT][0] = '\0';
    Report(state);
}
BENCHMARK(BM_GetTextFromTextLib)->Arg(20)->Arg(30)->Arg(100)->Arg(50000);

} // namespace

BENCHMARK_MAIN();
