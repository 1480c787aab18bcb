// Windows BMP files as RGB565 bitmaps, and drawing them.
//
// Read: the 12-byte core header and the 40/52/56/108/124-byte info headers;
// 1, 4 and 8 bits through a palette, 16 bits (RGB555, or the masks given with
// BI_BITFIELDS), 24 bits (BGR) and 32 bits (BGRx or masks); bottom-up and
// top-down rows.  Compressed files (RLE, JPEG, PNG) are refused.
//
// Every field of the file is checked before it is used: the header sizes, the
// palette size, the dimensions (at most kMaxSide on each side), the pixel
// offset, and that every pixel byte lies inside the file.  The padding of the
// last row may be missing.  A palette index beyond the palette gives black.
// On any failure the BITMAP is all zero.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "internal.h"

namespace {

constexpr int kMaxSide = 4096;
constexpr size_t kFileHeader = 14;
// Largest file read: the biggest picture plus generous room for headers.
constexpr size_t kMaxFileBytes = size_t(kMaxSide) * kMaxSide * 4 + 65536;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

uint16_t rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t pack565(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// One colour channel described by a bit mask.
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    // False when the mask's bits are not one run.
    bool set(uint32_t mask)
    {
        shift = bits = 0;
        if (mask == 0)
            return true;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++bits;
        }
        return mask == 0;
    }
    unsigned get8(uint32_t v) const
    {
        if (bits == 0)
            return 0;
        const uint64_t max = (uint64_t(1) << bits) - 1;
        const uint64_t x = (uint64_t(v) >> shift) & max;
        return static_cast<unsigned>((x * 255 + max / 2) / max);
    }
};

int decode(const uint8_t *data, size_t size, PBITMAP out)
{
    if (size < kFileHeader + 4)
        return size >= 2 && (data[0] != 'B' || data[1] != 'M') ? ERR_BMP_FORMAT : ERR_BMP_TRUNCATED;
    if (data[0] != 'B' || data[1] != 'M')
        return ERR_BMP_FORMAT;
    const uint32_t offBits = rd32(data + 10);
    const uint32_t hdrSize = rd32(data + 14);
    const bool core = hdrSize == 12;
    if (!core && hdrSize != 40 && hdrSize != 52 && hdrSize != 56 && hdrSize != 108 && hdrSize != 124)
        return ERR_BMP_FORMAT;
    if (size < kFileHeader + hdrSize)
        return ERR_BMP_TRUNCATED;
    const uint8_t *h = data + kFileHeader;

    int64_t width, height;
    unsigned bpp;
    uint32_t compression = BI_RGB, clrUsed = 0;
    if (core) {
        width = rd16(h + 4);
        height = rd16(h + 6);
        bpp = rd16(h + 10);
    } else {
        width = static_cast<int32_t>(rd32(h + 4));
        height = static_cast<int32_t>(rd32(h + 8));
        bpp = rd16(h + 14);
        compression = rd32(h + 16);
        clrUsed = rd32(h + 32);
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return ERR_BMP_FORMAT;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ERR_BMP_FORMAT;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return ERR_BMP_FORMAT;

    // Colour masks for 16 and 32 bits.
    Channel cr, cg, cb;
    if (bpp == 16 || bpp == 32) {
        uint32_t mr = bpp == 16 ? 0x7C00 : 0x00FF0000, mg = bpp == 16 ? 0x03E0 : 0x0000FF00,
                 mb = bpp == 16 ? 0x001F : 0x000000FF;
        if (compression == BI_BITFIELDS) {
            // The masks follow a 40-byte header, or are its fields in larger ones.
            const size_t at = kFileHeader + 40;
            if (size < at + 12)
                return ERR_BMP_TRUNCATED;
            mr = rd32(data + at);
            mg = rd32(data + at + 4);
            mb = rd32(data + at + 8);
        }
        if (!cr.set(mr) || !cg.set(mg) || !cb.set(mb))
            return ERR_BMP_FORMAT;
        if (bpp == 16 && ((mr | mg | mb) >> 16) != 0)
            return ERR_BMP_FORMAT;
    }

    // Palette.
    std::vector<uint16_t> palette;
    if (bpp <= 8) {
        const uint32_t maxColours = 1u << bpp;
        const uint32_t count = (core || clrUsed == 0) ? maxColours : clrUsed;
        if (count > maxColours)
            return ERR_BMP_FORMAT;
        const size_t entry = core ? 3 : 4;
        const size_t at = kFileHeader + hdrSize;
        if (size < at || (size - at) / entry < count)
            return ERR_BMP_TRUNCATED;
        palette.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *e = data + at + i * entry;
            palette[i] = pack565(e[2], e[1], e[0]);
        }
    }

    // Pixel rows.
    if (offBits < kFileHeader + hdrSize)
        return ERR_BMP_FORMAT;
    const uint64_t rowBytes = (uint64_t(width) * bpp + 7) / 8;
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    const uint64_t need = uint64_t(offBits) + stride * uint64_t(height - 1) + rowBytes;
    if (need > size)
        return ERR_BMP_TRUNCATED;

    const int w = static_cast<int>(width), hgt = static_cast<int>(height);
    auto *bits = static_cast<uint16_t *>(std::malloc(size_t(w) * size_t(hgt) * sizeof(uint16_t)));
    if (!bits)
        return ERR_BMP_MEM;
    for (int y = 0; y < hgt; ++y) {
        const int fileRow = topDown ? y : hgt - 1 - y;
        const uint8_t *src = data + offBits + stride * uint64_t(fileRow);
        uint16_t *dst = bits + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const unsigned perByte = 8 / bpp;
                const unsigned byte = src[x / perByte];
                const unsigned shift = 8 - bpp * (x % perByte + 1);
                const unsigned idx = (byte >> shift) & ((1u << bpp) - 1);
                dst[x] = idx < palette.size() ? palette[idx] : 0;
                break;
            }
            case 16: {
                const uint32_t v = rd16(src + 2 * x);
                dst[x] = pack565(cr.get8(v), cg.get8(v), cb.get8(v));
                break;
            }
            case 24:
                dst[x] = pack565(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            default: {
                const uint32_t v = rd32(src + 4 * x);
                dst[x] = pack565(cr.get8(v), cg.get8(v), cb.get8(v));
                break;
            }
            }
        }
    }
    out->bmWidth = w;
    out->bmHeight = hgt;
    out->bmPitch = w * 2;
    out->bmBits = bits;
    return ERR_BMP_OK;
}

}  // namespace

int LoadBitmapFromMem(HDC, PBITMAP pBitmap, const void *pData, size_t size)
{
    if (!pBitmap)
        return ERR_BMP_FORMAT;
    std::memset(pBitmap, 0, sizeof(*pBitmap));
    if (size == 0)
        return ERR_BMP_TRUNCATED;  // an empty file
    if (!pData)
        return ERR_BMP_FORMAT;
    return decode(static_cast<const uint8_t *>(pData), size, pBitmap);
}

int LoadBitmap(HDC hdc, PBITMAP pBitmap, const char *spFileName)
{
    if (!pBitmap)
        return ERR_BMP_FILEIO;
    std::memset(pBitmap, 0, sizeof(*pBitmap));
    if (!spFileName)
        return ERR_BMP_FILEIO;
    FILE *f = std::fopen(spFileName, "rb");
    if (!f)
        return ERR_BMP_FILEIO;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    bool failed = false;
    try {
        size_t n;
        while (data.size() < kMaxFileBytes && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            data.insert(data.end(), chunk, chunk + n);
    } catch (const std::bad_alloc &) {
        std::fclose(f);
        return ERR_BMP_MEM;
    }
    failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return ERR_BMP_FILEIO;
    return LoadBitmapFromMem(hdc, pBitmap, data.data(), data.size());
}

void UnloadBitmap(PBITMAP pBitmap)
{
    if (!pBitmap)
        return;
    std::free(pBitmap->bmBits);
    std::memset(pBitmap, 0, sizeof(*pBitmap));
}

// Draws the bitmap with its top-left corner at (x, y); a width or height of 0
// or less takes the bitmap's own, otherwise it is scaled (nearest pixel).
BOOL FillBoxWithBitmap(HDC hdc, int x, int y, int w, int h, const BITMAP *pBitmap)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc || !pBitmap || !pBitmap->bmBits || pBitmap->bmWidth <= 0 || pBitmap->bmHeight <= 0 ||
        pBitmap->bmPitch < pBitmap->bmWidth * 2)
        return FALSE;
    const int64_t bw = pBitmap->bmWidth, bh = pBitmap->bmHeight;
    const int64_t dw = w > 0 ? w : bw, dh = h > 0 ? h : bh;
    const int64_t left = int64_t(x) + dc->ox, top = int64_t(y) + dc->oy;
    const RECT clip = dc_clip_box(dc);
    const int64_t l = std::max<int64_t>(left, clip.left), r = std::min<int64_t>(left + dw, clip.right);
    const int64_t t = std::max<int64_t>(top, clip.top), b = std::min<int64_t>(top + dh, clip.bottom);
    if (l >= r || t >= b)
        return TRUE;
    const auto *base = reinterpret_cast<const uint8_t *>(pBitmap->bmBits);
    for (int64_t py = t; py < b; ++py) {
        const int64_t sy = (py - top) * bh / dh;
        const auto *src = reinterpret_cast<const uint16_t *>(base + sy * pBitmap->bmPitch);
        uint16_t *dst = dc->surf->row(static_cast<int>(py));
        for (int64_t px = l; px < r; ++px)
            dst[px] = src[(px - left) * bw / dw];
    }
    dc_changed(dc, RECT{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)});
    return TRUE;
}
