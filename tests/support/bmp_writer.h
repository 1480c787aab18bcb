// Writes Windows BMP files byte by byte for tests (any depth, header size,
// compression and mask set, including deliberately odd ones).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BmpSpec {
    int bpp = 24;
    int width = 1;
    int height = 1;           // drawn height; stored negated when topDown
    bool topDown = false;
    uint32_t headerSize = 40; // 12 (core), 40, 108 or 124
    uint32_t compression = 0; // 0 BI_RGB, 3 BI_BITFIELDS, ...
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS
    uint32_t colorsUsed = 0;        // written in the header as given
    std::vector<uint32_t> palette;  // 0xRRGGBB entries
};

// value(x, y) gives the stored value of a pixel (x, y counted from the top
// row): a palette index, a 16- or 32-bit word, or 0xRRGGBB for 24 bits.
std::vector<uint8_t> MakeBmp(const BmpSpec &shape, const std::function<uint32_t(int x, int y)> &value);

// Helpers for editing a generated file.
void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v);
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v);

bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);
