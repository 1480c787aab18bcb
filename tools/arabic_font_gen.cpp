// Generates the four built-in 24-dot Arabic printer fonts (isolated, initial,
// medial and final letter forms of ISO 8859-6) as a C++ source.
//
//   arabic_font_gen SANS.ttf MONO.ttf OUTPUT.cpp
//
// The letters are the Arabic presentation forms (U+FE70 to U+FEFC) of SANS
// rendered in one colour at 19 pixels, which fits the 24 rows of a printer
// line.  Bytes 0xF3 to 0xFA hold the lam-alef ligatures in every form.  The
// ASCII range is taken from MONO at the same size and centred in 12 dots,
// the width the printer gives bytes below 0x80.  Undefined bytes are 0 dots
// wide.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 24;
constexpr int kPixelSize = 19;
constexpr int kMaxWidth = 23;
constexpr int kAsciiWidth = 12;

// One rendered glyph: kRows rows of `width` dots.
struct Glyph {
    int width = 0;
    std::vector<unsigned char> dots;  // kRows * width, 1 = black
};

// An ISO 8859-6 letter: its byte, first presentation form and how many forms
// it has (1: isolated only; 2: isolated, final; 4: isolated, final, initial,
// medial, in the order of the presentation-form block).
struct Letter {
    unsigned char byte;
    unsigned int form;
    int count;
};

const Letter kLetters[] = {
    {0xC1, 0xFE80, 1}, {0xC2, 0xFE81, 2}, {0xC3, 0xFE83, 2}, {0xC4, 0xFE85, 2},
    {0xC5, 0xFE87, 2}, {0xC6, 0xFE89, 4}, {0xC7, 0xFE8D, 2}, {0xC8, 0xFE8F, 4},
    {0xC9, 0xFE93, 2}, {0xCA, 0xFE95, 4}, {0xCB, 0xFE99, 4}, {0xCC, 0xFE9D, 4},
    {0xCD, 0xFEA1, 4}, {0xCE, 0xFEA5, 4}, {0xCF, 0xFEA9, 2}, {0xD0, 0xFEAB, 2},
    {0xD1, 0xFEAD, 2}, {0xD2, 0xFEAF, 2}, {0xD3, 0xFEB1, 4}, {0xD4, 0xFEB5, 4},
    {0xD5, 0xFEB9, 4}, {0xD6, 0xFEBD, 4}, {0xD7, 0xFEC1, 4}, {0xD8, 0xFEC5, 4},
    {0xD9, 0xFEC9, 4}, {0xDA, 0xFECD, 4}, {0xE1, 0xFED1, 4}, {0xE2, 0xFED5, 4},
    {0xE3, 0xFED9, 4}, {0xE4, 0xFEDD, 4}, {0xE5, 0xFEE1, 4}, {0xE6, 0xFEE5, 4},
    {0xE7, 0xFEE9, 4}, {0xE8, 0xFEED, 2}, {0xE9, 0xFEEF, 2}, {0xEA, 0xFEF1, 4},
    // Harakat: their spacing (isolated) forms.
    {0xEB, 0xFE70, 1}, {0xEC, 0xFE72, 1}, {0xED, 0xFE74, 1}, {0xEE, 0xFE76, 1},
    {0xEF, 0xFE78, 1}, {0xF0, 0xFE7A, 1}, {0xF1, 0xFE7C, 1}, {0xF2, 0xFE7E, 1},
};

// Characters that look the same in every form.
struct Fixed {
    unsigned char byte;
    unsigned int code;
};

const Fixed kFixed[] = {
    {0xA0, 0x0020}, {0xA4, 0x00A4}, {0xAC, 0x060C}, {0xAD, 0x002D}, {0xBB, 0x061B},
    {0xBF, 0x061F}, {0xE0, 0x0640},
    // Lam-alef: madda, hamza above, hamza below, plain; isolated then final.
    {0xF3, 0xFEF5}, {0xF4, 0xFEF6}, {0xF5, 0xFEF7}, {0xF6, 0xFEF8},
    {0xF7, 0xFEF9}, {0xF8, 0xFEFA}, {0xF9, 0xFEFB}, {0xFA, 0xFEFC},
};

// Presentation form of a letter in font `form` (0 isolated, 1 initial,
// 2 medial, 3 final).  Letters that do not join to the left use their
// isolated shape at a word start and their final shape inside a word.
unsigned int letter_form(const Letter &l, int form)
{
    if (l.count == 1)
        return l.form;
    if (l.count == 2)
        return (form == 0 || form == 1) ? l.form : l.form + 1;
    static const int order[4] = {0, 2, 3, 1};
    return l.form + static_cast<unsigned int>(order[form]);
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

// Renders a character; false when the face has no glyph for it.
// fixedWidth > 0 centres the glyph in that many dots.
bool render(FT_Face face, unsigned int code, int baseline, int fixedWidth, Glyph *out, int *clipped)
{
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    int left = slot->bitmap_left;
    int bw = static_cast<int>(bm.width);
    int width;
    int shift;
    if (fixedWidth > 0) {
        width = fixedWidth;
        shift = (fixedWidth - advance) / 2;
    } else {
        int lo = std::min(0, left);
        int hi = std::max(advance, left + bw);
        width = hi - lo;
        shift = -lo;
    }
    if (width > kMaxWidth) {
        ++*clipped;
        width = kMaxWidth;
    }
    if (width < 1)
        width = 1;
    out->width = width;
    out->dots.assign(static_cast<size_t>(kRows) * static_cast<size_t>(width), 0);
    int top = baseline - slot->bitmap_top;
    for (int y = 0; y < static_cast<int>(bm.rows); ++y) {
        for (int x = 0; x < bw; ++x) {
            if (!bitmap_dot(bm, x, y))
                continue;
            int dx = x + left + shift;
            int dy = y + top;
            if (dx < 0 || dx >= width || dy < 0 || dy >= kRows) {
                ++*clipped;
                continue;
            }
            out->dots[static_cast<size_t>(dy) * static_cast<size_t>(width) + static_cast<size_t>(dx)] = 1;
        }
    }
    return true;
}

struct Font {
    const char *suffix;
    std::vector<Glyph> glyphs = std::vector<Glyph>(256);
};

void write_font(FILE *out, const Font &font)
{
    std::vector<unsigned char> bits;
    unsigned int offsets[256];
    for (int c = 0; c < 256; ++c) {
        offsets[c] = static_cast<unsigned int>(bits.size());
        const Glyph &g = font.glyphs[static_cast<size_t>(c)];
        int stride = (g.width + 7) / 8;
        for (int y = 0; y < kRows && g.width > 0; ++y) {
            for (int b = 0; b < stride; ++b) {
                unsigned char byte = 0;
                for (int i = 0; i < 8; ++i) {
                    int x = b * 8 + i;
                    if (x < g.width && g.dots[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)])
                        byte |= static_cast<unsigned char>(0x80 >> i);
                }
                bits.push_back(byte);
            }
        }
    }
    std::fprintf(out, "\nstatic const unsigned short offset_%s[256] = {", font.suffix);
    for (int c = 0; c < 256; ++c)
        std::fprintf(out, "%s%u,", c % 12 == 0 ? "\n    " : " ", offsets[c]);
    std::fprintf(out, "\n};\n\nstatic const unsigned char width_%s[256] = {", font.suffix);
    for (int c = 0; c < 256; ++c)
        std::fprintf(out, "%s%d,", c % 16 == 0 ? "\n    " : " ", font.glyphs[static_cast<size_t>(c)].width);
    std::fprintf(out, "\n};\n\nstatic const unsigned char bits_%s[%zu] = {", font.suffix, bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        std::fprintf(out, "%s0x%02x,", i % 12 == 0 ? "\n    " : " ", bits[i]);
    std::fprintf(out, "\n};\n\nconst ARABIC_PRINTER_FONT vbf_8859_6_24_%s = {\n"
                      "    \"vbf-bp-rrncnn-23-24-ISO8859-6-%s\", 23, 13, 24, 0, 0, 255, 255,\n"
                      "    offset_%s, width_%s, bits_%s, 0, sizeof bits_%s};\n",
                 font.suffix, font.suffix, font.suffix, font.suffix, font.suffix, font.suffix);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SANS.ttf MONO.ttf OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "arabic_font_gen: cannot start FreeType\n");
        return 1;
    }
    FT_Face sans = nullptr;
    FT_Face mono = nullptr;
    if (FT_New_Face(lib, argv[1], 0, &sans) != 0 || FT_New_Face(lib, argv[2], 0, &mono) != 0) {
        std::fprintf(stderr, "arabic_font_gen: cannot open %s or %s\n", argv[1], argv[2]);
        if (sans)
            FT_Done_Face(sans);
        FT_Done_FreeType(lib);
        return 1;
    }
    FT_Set_Pixel_Sizes(sans, 0, kPixelSize);
    FT_Set_Pixel_Sizes(mono, 0, kPixelSize);

    // The baseline: the rows above and below it that the Arabic glyphs need,
    // centred in the line.
    int ascent = 0;
    int descent = 0;
    for (unsigned int code = 0xFE70; code <= 0xFEFC; ++code) {
        FT_UInt index = FT_Get_Char_Index(sans, code);
        if (index == 0 || FT_Load_Glyph(sans, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        ascent = std::max(ascent, sans->glyph->bitmap_top);
        descent = std::max(descent, static_cast<int>(sans->glyph->bitmap.rows) - sans->glyph->bitmap_top);
    }
    int baseline = ascent + std::max(0, kRows - ascent - descent) / 2;
    if (ascent + descent > kRows)
        baseline = kRows - descent;

    Font fonts[4] = {{"a"}, {"f"}, {"m"}, {"e"}};
    int missing = 0;
    int clipped = 0;
    for (int f = 0; f < 4; ++f) {
        for (int c = 0x21; c < 0x7F; ++c) {
            if (!render(mono, static_cast<unsigned int>(c), baseline, kAsciiWidth,
                        &fonts[f].glyphs[static_cast<size_t>(c)], &clipped))
                ++missing;
        }
        Glyph &space = fonts[f].glyphs[0x20];
        space.width = kAsciiWidth;
        space.dots.assign(static_cast<size_t>(kRows * kAsciiWidth), 0);
        for (const Fixed &fx : kFixed) {
            if (!render(sans, fx.code, baseline, 0, &fonts[f].glyphs[fx.byte], &clipped))
                ++missing;
        }
        // The font form order of the records: isolated, initial, medial, final.
        for (const Letter &l : kLetters) {
            if (!render(sans, letter_form(l, f), baseline, 0, &fonts[f].glyphs[l.byte], &clipped))
                ++missing;
        }
    }
    FT_Done_Face(sans);
    FT_Done_Face(mono);
    FT_Done_FreeType(lib);
    if (missing > 0) {
        std::fprintf(stderr, "arabic_font_gen: %d glyphs missing from the fonts\n", missing);
        return 1;
    }

    std::string tmp = std::string(argv[3]) + ".tmp";
    FILE *out = std::fopen(tmp.c_str(), "w");
    if (!out) {
        std::perror(tmp.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated by arabic_font_gen from %s and %s; do not edit.\n"
                      "// Baseline at row %d; %d dots clipped.\n"
                      "#include \"print/ArabicFonts.h\"\n",
                 argv[1], argv[2], baseline, clipped);
    for (const Font &font : fonts)
        write_font(out, font);
    std::fprintf(out, "\nconst ARABIC_PRINTER_FONT *const pincore_vbfonts[4] = {\n"
                      "    &vbf_8859_6_24_a, &vbf_8859_6_24_f, &vbf_8859_6_24_m, &vbf_8859_6_24_e};\n");
    if (std::fclose(out) != 0 || std::rename(tmp.c_str(), argv[3]) != 0) {
        std::perror(argv[3]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
