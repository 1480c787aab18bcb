// Helpers of the fuzz targets: a private scratch directory for the files
// the readers open, and a check that stops the run on a broken property.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// Stops the run (libFuzzer records the input) when a property fails.
#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                            \
        }                                                                       \
    } while (0)

// A directory of this process for the input files; removed at exit.  Made
// in $FUZZ_SCRATCH when set, else in /dev/shm (files kept in memory) or /tmp.
inline const std::string &ScratchDir()
{
    static std::string s_dir = [] {
        const char *pChosen = getenv("FUZZ_SCRATCH");
        for (const char *base : {pChosen, "/dev/shm", "/tmp"}) {
            if (base == nullptr || *base == '\0')
                continue;
            std::string pattern = std::string(base) + "/fuzz_XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr)
                return pattern;
        }
        fprintf(stderr, "fuzz: no scratch directory\n");
        abort();
    }();
    static bool s_bCleanup = [] { return atexit([] { rmdir(s_dir.c_str()); }) == 0; }();
    (void)s_bCleanup;
    return s_dir;
}

// Writes data to a new file of the scratch directory; every call gets a new
// name, so nothing remembered about an earlier file applies to it.
inline std::string WriteScratchFile(const uint8_t *data, size_t size, const char *suffix)
{
    static unsigned long s_ulCounter = 0;
    const std::string path = ScratchDir() + "/" + std::to_string(++s_ulCounter) + suffix;
    FILE *fp = fopen(path.c_str(), "wb");
    FUZZ_CHECK(fp != nullptr);
    FUZZ_CHECK(size == 0 || fwrite(data, 1, size, fp) == size);
    FUZZ_CHECK(fclose(fp) == 0);
    return path;
}

inline uint32_t GetBE32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace fuzz
