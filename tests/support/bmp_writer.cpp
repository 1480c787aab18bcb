/*
 * Builds BMP files in memory for tests. MakeBmp lays out the file header, an info header of 12
 * bytes or larger, optional bit masks, the palette and bottom-up or top-down pixel rows, then
 * fills each pixel from the caller's value function. Put16 and Put32 write little-endian fields
 * and grow the buffer when a field lies past its end, and WriteFileBytes stores the result on
 * disk.
 */
#include "bmp_writer.h"

#include <cstdio>

void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    // Growing the buffer lets a field written past the end extend the file instead of overrunning
    // it.
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::vector<uint8_t> MakeBmp(const BmpSpec &s, const std::function<uint32_t(int, int)> &value)
{
    // A 12-byte header has 16-bit width and height fields and 3-byte palette entries; every other
    // size has 32-bit fields and 4-byte entries.
    const bool core = s.headerSize == 12;
    const size_t entry = core ? 3 : 4;
    // With BI_BITFIELDS and a 40-byte header, the three masks follow the header, which moves the
    // palette 12 bytes on; larger headers hold the masks inside.
    const bool masksAfterHeader = s.compression == 3 && s.headerSize == 40;
    const size_t paletteAt = 14 + s.headerSize + (masksAfterHeader ? 12 : 0);
    const size_t offBits = paletteAt + s.palette.size() * entry;
    // Rows are padded to whole 32-bit words: width 3 at 24 bpp gives (72 + 31) / 32 * 4 = 12
    // bytes.
    const size_t stride = (size_t(s.width) * s.bpp + 31) / 32 * 4;

    // The buffer is zero-filled so packed sub-byte pixels can be ORed in and header fields that
    // are not written stay 0.
    std::vector<uint8_t> b(offBits + stride * s.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offBits));
    Put32(b, 14, s.headerSize);
    if (core) {
        Put16(b, 18, static_cast<uint16_t>(s.width));
        Put16(b, 20, static_cast<uint16_t>(s.height));
        Put16(b, 22, 1);
        Put16(b, 24, static_cast<uint16_t>(s.bpp));
    } else {
        Put32(b, 18, static_cast<uint32_t>(s.width));
        Put32(b, 22, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
        Put16(b, 26, 1);
        Put16(b, 28, static_cast<uint16_t>(s.bpp));
        Put32(b, 30, s.compression);
        Put32(b, 34, static_cast<uint32_t>(stride * s.height));
        Put32(b, 46, s.colorsUsed);
        if (s.compression == 3)
            for (int i = 0; i < 3; ++i)
                Put32(b, 54 + 4 * i, s.masks[i]);  // after a 40-byte header or inside a larger one
    }
    for (size_t i = 0; i < s.palette.size(); ++i) {
        const uint32_t c = s.palette[i];
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry stays 0.
        b[paletteAt + i * entry] = c & 0xFF;
        b[paletteAt + i * entry + 1] = (c >> 8) & 0xFF;
        b[paletteAt + i * entry + 2] = (c >> 16) & 0xFF;
    }
    for (int y = 0; y < s.height; ++y) {
        // Bottom-up files store the top row last: with height 4, y 0 goes to file row 3.
        const int fileRow = s.topDown ? y : s.height - 1 - y;
        uint8_t *row = b.data() + offBits + stride * fileRow;
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = value(x, y);
            switch (s.bpp) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / s.bpp;
                // Pixels fill each byte from its high bits: at 4 bpp and x 3, perByte is 2 and
                // shift is 8 - 4 * 2 = 0, so the pixel is the low nibble of byte 1.
                const int shift = 8 - s.bpp * (x % perByte + 1);
                row[x / perByte] |= static_cast<uint8_t>(v << shift);
                break;
            }
            // 16- and 32-bit words are stored little-endian, and 24 bits as blue, green, red taken
            // from 0xRRGGBB; any other depth leaves the rows zero.
            case 16:
                row[2 * x] = v & 0xFF;
                row[2 * x + 1] = (v >> 8) & 0xFF;
                break;
            case 24:
                row[3 * x] = v & 0xFF;
                row[3 * x + 1] = (v >> 8) & 0xFF;
                row[3 * x + 2] = (v >> 16) & 0xFF;
                break;
            case 32:
                for (int i = 0; i < 4; ++i)
                    row[4 * x + i] = (v >> (8 * i)) & 0xFF;
                break;
            }
        }
    }
    return b;
}

bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Success needs every byte written and a successful fclose, because fclose flushes buffered
    // data.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
