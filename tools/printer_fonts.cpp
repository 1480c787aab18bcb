// Writes the printer's 24-dot font files into a folder:
//
//   printer_fonts OUTDIR [--font-dir DIR]
//
// 12x24 files (48 bytes a glyph: 24 rows of 2 bytes, the 12 dots in the high
// bits, most significant bit leftmost):
//   12x24.bin             glyph index = byte (256 glyphs, ISO 8859-1)
//   12x24ISO8859-1.bin    index = byte - 32 (224 glyphs)
//   12x24ISO8859-2.bin    index = byte - 1  (255 glyphs)
//   12x24ISO8859-3.bin    index = byte - 32; the printer uses this file for
//                         Turkish, whose texts are ISO 8859-9, so it holds
//                         the ISO 8859-9 characters
//   12x24ISO8859-5.bin    index = byte - 32
//   12x24ISO8859-7.bin    index = byte - 32
// 24x24 files (72 bytes a glyph: 24 rows of 3 bytes):
//   gb24song.bin          GB2312, index = (lead - 0xA1) * 94 + (trail - 0xA1)
//   jp24.bin              JIS X 0208 as EUC-JP, the same index
//   b524ming.bin          Big5: trail 0xA1 and above as above; trail 0x40 to
//                         0x7E at 8836 + (lead - 0xA1) * 63 + (trail - 0x40)
//
// The glyphs come from the X11 bitmap fonts of Debian (xfonts-efont-unicode:
// h24 for 12x24, f24 for 24x24; xfonts-base 12x24 fills in), rendered with
// FreeType; each index is mapped to Unicode with iconv.  Characters no font
// has stay blank; their count is printed.
#include <iconv.h>
#include <sys/stat.h>
#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 24;

struct Face {
    FT_Face face = nullptr;
    std::vector<unsigned char> data;  // the font file, uncompressed
    bool unicode = false;  // false: the font's own charmap, Latin-1 codes only
    int top = 0;           // row of the cell where the font's ascent begins
    int ascent = 0;
};

// Reads a font file, gzip-compressed or not, into memory: FreeType would
// decompress a .gz file again for every glyph looked up.
bool read_font(const std::string &path, std::vector<unsigned char> *out)
{
    gzFile gz = gzopen(path.c_str(), "rb");
    if (gz == nullptr)
        return false;
    unsigned char buf[65536];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0)
        out->insert(out->end(), buf, buf + n);
    const bool ok = n == 0 && !out->empty();
    gzclose(gz);
    return ok;
}

bool open_face(FT_Library lib, const std::string &path, Face *out)
{
    if (!read_font(path, &out->data) ||
        FT_New_Memory_Face(lib, out->data.data(), static_cast<FT_Long>(out->data.size()), 0, &out->face) != 0) {
        std::fprintf(stderr, "printer_fonts: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Face f = out->face;
    if (f->num_fixed_sizes > 0)
        FT_Select_Size(f, 0);
    else
        FT_Set_Pixel_Sizes(f, 0, kRows);
    out->unicode = FT_Select_Charmap(f, FT_ENCODING_UNICODE) == 0;
    if (!out->unicode && f->num_charmaps > 0)
        FT_Set_Charmap(f, f->charmaps[0]);
    out->ascent = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-f->size->metrics.descender + 63) >> 6);
    out->top = (kRows - out->ascent - descent) / 2;
    if (out->top < 0)
        out->top = 0;
    return true;
}

bool bitmap_dot(const FT_Bitmap &bm, int x, int y)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(bm.width) || y >= static_cast<int>(bm.rows))
        return false;
    int pitch = bm.pitch;
    const unsigned char *row = pitch >= 0 ? bm.buffer + y * pitch
                                          : bm.buffer + (static_cast<int>(bm.rows) - 1 - y) * -pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        return row[x] >= 128;
    return false;
}

// Renders a code point into a cell of `width` x 24 dots (row-major, one byte
// a dot); false when the face has no glyph for it.
bool render(const Face &face, unsigned int code, int width, std::vector<unsigned char> *cell)
{
    if (!face.unicode && code > 0xFF)
        return false;
    FT_UInt index = FT_Get_Char_Index(face.face, code);
    if (index == 0)
        return false;
    if (FT_Load_Glyph(face.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    FT_GlyphSlot slot = face.face->glyph;
    cell->assign(static_cast<size_t>(width * kRows), 0);
    int baseline = face.top + face.ascent;
    for (int y = 0; y < static_cast<int>(slot->bitmap.rows); ++y) {
        for (int x = 0; x < static_cast<int>(slot->bitmap.width); ++x) {
            if (!bitmap_dot(slot->bitmap, x, y))
                continue;
            int dx = x + slot->bitmap_left;
            int dy = y + baseline - slot->bitmap_top;
            if (dx >= 0 && dx < width && dy >= 0 && dy < kRows)
                (*cell)[static_cast<size_t>(dy * width + dx)] = 1;
        }
    }
    return true;
}

// Unicode code point of a character in an iconv charset; 0 when it is not one.
unsigned int to_unicode(iconv_t cd, const unsigned char *bytes, size_t n)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    std::memcpy(in, bytes, n);
    unsigned char out[8];
    char *pin = in;
    char *pout = reinterpret_cast<char *>(out);
    size_t inLeft = n;
    size_t outLeft = sizeof out;
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
        return 0;
    return static_cast<unsigned int>(out[0]) | static_cast<unsigned int>(out[1]) << 8 |
           static_cast<unsigned int>(out[2]) << 16 | static_cast<unsigned int>(out[3]) << 24;
}

// Packs a cell into the file layout: 24 rows of `rowBytes` bytes, most
// significant bit leftmost, unused low bits zero.
void pack(const std::vector<unsigned char> &cell, int width, int rowBytes, unsigned char *out)
{
    std::memset(out, 0, static_cast<size_t>(rowBytes * kRows));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < width; ++x)
            if (cell[static_cast<size_t>(y * width + x)])
                out[y * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

bool write_file(const std::string &path, const std::vector<unsigned char> &data)
{
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::perror(tmp.c_str());
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// A 12x24 file: glyphs for bytes first to 255 of a charset.
bool single_byte_file(const std::string &dir, const char *name, const char *charset, int first,
                      const std::vector<const Face *> &faces)
{
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "printer_fonts: no conversion from %s\n", charset);
        return false;
    }
    const int count = 256 - first;
    std::vector<unsigned char> data(static_cast<size_t>(count) * 48, 0);
    std::vector<unsigned char> cell;
    int blank = 0;
    for (int b = first; b < 256; ++b) {
        // Control characters have no glyph.
        if (b < 0x20 || (b >= 0x7F && b < 0xA0))
            continue;
        unsigned char byte = static_cast<unsigned char>(b);
        unsigned int code = to_unicode(cd, &byte, 1);
        bool done = false;
        for (const Face *face : faces) {
            if (code != 0 && render(*face, code, 12, &cell)) {
                pack(cell, 12, 2, &data[static_cast<size_t>(b - first) * 48]);
                done = true;
                break;
            }
        }
        if (!done && b != 0xA0 && b != 0xAD)
            ++blank;
    }
    iconv_close(cd);
    std::printf("%s: %d glyphs, %d blank\n", name, count, blank);
    return write_file(dir + "/" + name, data);
}

// A 24x24 file of a double-byte charset.
bool double_byte_file(const std::string &dir, const char *name, const char *charset, bool big5,
                      const Face &face)
{
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "printer_fonts: no conversion from %s\n", charset);
        return false;
    }
    const size_t count = big5 ? 8836 + 94 * 63 : 8836;
    std::vector<unsigned char> data(count * 72, 0);
    std::vector<unsigned char> cell;
    int characters = 0;
    int blank = 0;
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = big5 ? 0x40 : 0xA1; trail <= 0xFE; ++trail) {
            size_t index;
            if (trail >= 0xA1)
                index = static_cast<size_t>((lead - 0xA1) * 94 + (trail - 0xA1));
            else if (trail <= 0x7E)
                index = 8836 + static_cast<size_t>((lead - 0xA1) * 63 + (trail - 0x40));
            else
                continue;
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            unsigned int code = to_unicode(cd, bytes, 2);
            if (code == 0)
                continue;
            ++characters;
            if (render(face, code, 24, &cell))
                pack(cell, 24, 3, &data[index * 72]);
            else
                ++blank;
        }
    }
    iconv_close(cd);
    std::printf("%s: %zu glyphs, %d characters, %d blank\n", name, count, characters, blank);
    return write_file(dir + "/" + name, data);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string outDir;
    std::string fontDir = "/usr/share/fonts/X11/misc";
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--font-dir") == 0 && i + 1 < argc)
            fontDir = argv[++i];
        else if (argv[i][0] != '-' && outDir.empty())
            outDir = argv[i];
        else
            usage = true;
    }
    if (usage || outDir.empty()) {
        std::fprintf(stderr, "usage: %s OUTDIR [--font-dir DIR]\n", argv[0]);
        return 2;
    }
    std::string partial;
    for (size_t pos = 0; pos != std::string::npos;) {
        pos = outDir.find('/', pos + 1);
        partial = outDir.substr(0, pos);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(partial.c_str());
            return 1;
        }
    }

    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "printer_fonts: cannot start FreeType\n");
        return 1;
    }
    Face h24, x12, f24;
    bool ok = open_face(lib, fontDir + "/h24.pcf.gz", &h24) && open_face(lib, fontDir + "/12x24.pcf.gz", &x12) &&
              open_face(lib, fontDir + "/f24.pcf.gz", &f24);
    if (ok) {
        const std::vector<const Face *> narrow = {&h24, &x12};
        ok = single_byte_file(outDir, "12x24.bin", "ISO-8859-1", 0, narrow) &&
             single_byte_file(outDir, "12x24ISO8859-1.bin", "ISO-8859-1", 32, narrow) &&
             single_byte_file(outDir, "12x24ISO8859-2.bin", "ISO-8859-2", 1, narrow) &&
             single_byte_file(outDir, "12x24ISO8859-3.bin", "ISO-8859-9", 32, narrow) &&
             single_byte_file(outDir, "12x24ISO8859-5.bin", "ISO-8859-5", 32, narrow) &&
             single_byte_file(outDir, "12x24ISO8859-7.bin", "ISO-8859-7", 32, narrow) &&
             double_byte_file(outDir, "gb24song.bin", "GB2312", false, f24) &&
             double_byte_file(outDir, "jp24.bin", "EUC-JP", false, f24) &&
             double_byte_file(outDir, "b524ming.bin", "BIG5", true, f24);
    }
    for (Face *face : {&h24, &x12, &f24})
        if (face->face)
            FT_Done_Face(face->face);
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
