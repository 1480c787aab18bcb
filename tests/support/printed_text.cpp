// Lines of text on printed paper: drawing with the printer's font, searching.
#include "printed_text.h"

namespace {

// One glyph is 12 dots wide and 24 rows of 2 bytes, 48 bytes in all.
constexpr int kGlyphWidth = 12;
constexpr int kGlyphHeight = 24;
constexpr size_t kGlyphBytes = 48;

}  // namespace

size_t DotPicture::InkCount() const
{
    size_t n = 0;
    for (uint8_t d : dots)
        n += d != 0;
    return n;
}

DotPicture DrawPrinterText(const std::vector<uint8_t> &font12x24, const std::string &text)
{
    DotPicture pic;
    pic.w = static_cast<int>(text.size()) * kGlyphWidth;
    pic.h = kGlyphHeight;
    pic.dots.assign(static_cast<size_t>(pic.w) * pic.h, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        // The byte's unsigned value indexes the font: 'A' (65) starts at byte 65 * 48 = 3120.
        const size_t glyph = static_cast<size_t>(static_cast<unsigned char>(text[i])) * kGlyphBytes;
        // A single character past the font's end makes the whole picture empty, not just that
        // glyph.
        if (glyph + kGlyphBytes > font12x24.size())
            return DotPicture();
        for (int r = 0; r < kGlyphHeight; ++r) {
            // Two bytes form a 16-bit word whose top 12 bits are the dots: bit 0x8000 is the
            // leftmost dot, and the low 4 bits are ignored.
            const unsigned bits = static_cast<unsigned>(font12x24[glyph + 2 * r]) << 8 | font12x24[glyph + 2 * r + 1];
            for (int b = 0; b < kGlyphWidth; ++b)
                if (bits & (0x8000u >> b))
                    pic.dots[static_cast<size_t>(r) * pic.w + i * kGlyphWidth + b] = 1;
        }
    }
    return pic;
}

PrintedTextMatch FindPrintedText(const DotPicture &paper, const DotPicture &text, size_t maxDiffering, int fromRow)
{
    PrintedTextMatch result;
    // Empty or inkless drawings, and drawings larger than the paper, give no match.
    if (text.w <= 0 || text.h <= 0 || text.w > paper.w || text.h > paper.h || text.InkCount() == 0)
        return result;
    if (fromRow < 0)
        fromRow = 0;
    for (int y = fromRow; y + text.h <= paper.h; ++y) {
        for (int x = 0; x + text.w <= paper.w; ++x) {
            size_t differing = 0;
            // Rows stop being counted once the count passes the limit, since the window has
            // already failed.
            for (int j = 0; j < text.h && differing <= maxDiffering; ++j) {
                const uint8_t *p = &paper.dots[static_cast<size_t>(y + j) * paper.w + x];
                const uint8_t *t = &text.dots[static_cast<size_t>(j) * text.w];
                for (int i = 0; i < text.w; ++i)
                    differing += (p[i] != 0) != (t[i] != 0);
            }
            // Windows are scanned row by row, each from left to right, so the match returned is
            // the topmost, then the leftmost.
            if (differing <= maxDiffering) {
                result.found = true;
                result.x = x;
                result.y = y;
                result.differing = differing;
                return result;
            }
        }
    }
    return result;
}
