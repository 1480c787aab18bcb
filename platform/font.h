// Glyph sources of the text drawing: the bitmap fonts, the Arabic outline
// font, the glyph cache and the logical fonts.  Shared by font.cpp and
// text.cpp only.
#pragma once

#include <cstdint>
#include <vector>

#include "gui.h"

// Every glyph is designed for a cell 12 pixels high with its baseline at
// row 10 (bitmap fonts) or row 9 (Arabic).
constexpr int kGlyphRows = 12;
constexpr int kNarrowCell = 6;   // single-byte characters
constexpr int kWideCell = 12;    // double-byte characters

enum class GlyphKind : uint8_t {
    Narrow,  // a 6-pixel cell from the bitmap fonts
    Wide,    // a 12-pixel cell from the bitmap fonts, narrower glyphs centred
    Arabic,  // proportional, from the Arabic outline font (else Narrow)
};

// One set pixel of a glyph, relative to the top-left corner of its cell.
struct InkPixel {
    int8_t dx, dy;
};

struct Glyph {
    int adv = 0;               // advance in pixels (the cell width for bitmap glyphs)
    bool missing = false;      // no font has it: drawn as the replacement box
    bool proportional = false; // Arabic outline glyph: its ink may reach past its advance
    std::vector<InkPixel> ink; // rows 0 .. kGlyphRows - 1 only
};

// The glyph of a code point, rendered once and cached.  A code point no font
// has gives the replacement box of the kind's cell (missing set).  The
// reference stays valid for the life of the process.
const Glyph &font_glyph(uint32_t cp, GlyphKind kind);
// The replacement box: a 1-pixel frame inside a cell of the given width.
const Glyph &font_replacement(int cellWidth);
// A blank glyph of the given advance (the Arabic filler bytes).
const Glyph &font_blank(int width);

// Cell of a font: width of a single-byte character and height of a line.
// A null, unknown or destroyed font is the system font (6 x 12).
struct FontCell {
    int w = kNarrowCell;
    int h = kGlyphRows;
};
FontCell font_cell(PLOGFONT font);
