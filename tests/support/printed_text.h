// Finding lines of text on printed paper.
//
// The print process draws single-byte characters with the printer's 12x24
// font file ("12x24.bin": 48 bytes a glyph, 24 rows of 2 bytes, the 12 dots
// in the high bits, most significant bit leftmost, glyph index = byte).  A
// test draws the text it expects with the same file and looks for it in the
// paper's dots, so that a garbled, shifted or missing line is told apart
// from a legible one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture of dots, row-major, 1 = ink.
struct DotPicture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> dots;
    bool Ink(int x, int y) const { return dots[static_cast<size_t>(y) * w + x] != 0; }
    size_t InkCount() const;
};

// The text drawn as the printer draws it: 12 dots a character, 24 rows.
// An empty picture when the font holds fewer glyphs than a character needs.
DotPicture DrawPrinterText(const std::vector<uint8_t> &font12x24, const std::string &text);

struct PrintedTextMatch {
    bool found = false;
    int x = -1, y = -1;
    size_t differing = 0;  // dots of the window that differ from the drawing
};

// Looks for the drawing in the paper, from row fromRow down, at every
// column.  A window matches when at most maxDiffering of its dots differ
// from the drawing (ink and blank alike); the first match from the top is
// returned.  A drawing without ink never matches.
PrintedTextMatch FindPrintedText(const DotPicture &paper, const DotPicture &text, size_t maxDiffering,
                                 int fromRow = 0);
