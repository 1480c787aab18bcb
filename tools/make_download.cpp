// make_download: writes the box program image DOWNLOAD.BIN of a demo vehicle
// version, made up from the make and version names (the same bytes on every
// run, different bytes for every make and version).
//
//   make_download MAKE VERSION OUT
//
// Image layout (all numbers big-endian):
//
//   0   4   "CXBP"
//   4   2   format, 1
//   6   2   zero
//   8   16  the make's name, zero-padded (at most 16 characters)
//   24  8   the version's name, zero-padded (at most 8 characters)
//   32  4   the body's length in bytes
//   36  4   the body's byte sum (modulo 2^32)
//   40  24  zero
//   64      the body: 24 to 32 KiB of bytes from a generator seeded with
//           "MAKE/VERSION"
//
// OUT is written beside (OUT.part) and renamed over, so a reader never sees
// half an image.  Exit status: 0 written; 1 a name that is empty or too long
// for its field, or OUT cannot be written (with a message); 2 wrong
// arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kHeaderSize = 64;
const size_t kMakeField = 16;
const size_t kVersionField = 8;
const uint64_t kModulus = 2147483647;  // 2^31 - 1

void PutBe32(std::vector<uint8_t> *out, size_t at, uint32_t v)
{
    (*out)[at] = static_cast<uint8_t>(v >> 24);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 16);
    (*out)[at + 2] = static_cast<uint8_t>(v >> 8);
    (*out)[at + 3] = static_cast<uint8_t>(v);
}

// The image of make/version (both fit their fields).
std::vector<uint8_t> BuildImage(const std::string &make, const std::string &version)
{
    const std::string key = make + "/" + version;
    uint64_t seed = 7;
    for (unsigned char c : key)
        seed = (seed * 31 + c) % kModulus;
    if (seed == 0)
        seed = 1;
    const size_t n = 24576 + static_cast<size_t>(seed % 8192);

    std::vector<uint8_t> image(kHeaderSize + n, 0);
    std::memcpy(image.data(), "CXBP", 4);
    image[5] = 1;
    std::memcpy(image.data() + 8, make.data(), make.size());
    std::memcpy(image.data() + 24, version.data(), version.size());
    // A multiplicative congruential generator; each byte is bits 23 to 30
    // of the next state.
    uint32_t sum = 0;
    uint64_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = (x * 16807) % kModulus;
        const uint8_t b = static_cast<uint8_t>((x >> 23) & 0xFF);
        image[kHeaderSize + i] = b;
        sum += b;
    }
    PutBe32(&image, 32, static_cast<uint32_t>(n));
    PutBe32(&image, 36, sum);
    return image;
}

bool CheckName(const char *what, const std::string &name, size_t field)
{
    if (name.empty() || name.size() > field) {
        std::fprintf(stderr, "make_download: the %s name \"%s\" has %zu characters; its field holds 1 to %zu\n", what,
                     name.c_str(), name.size(), field);
        return false;
    }
    return true;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    const std::string part = path + ".part";
    FILE *f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "make_download: %s: cannot be written: %s\n", part.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make_download: %s: cannot be written: %s\n", path.c_str(), std::strerror(errno));
        unlink(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: make_download MAKE VERSION OUT\n"
                  "Writes the box program image of a demo vehicle version to OUT.");
        return 0;
    }
    if (argc != 4 || argv[3][0] == '\0') {
        std::fputs("usage: make_download MAKE VERSION OUT\n", stderr);
        return 2;
    }
    const std::string make = argv[1];
    const std::string version = argv[2];
    if (!CheckName("make", make, kMakeField) || !CheckName("version", version, kVersionField))
        return 1;
    return WriteFile(argv[3], BuildImage(make, version)) ? 0 : 1;
}
