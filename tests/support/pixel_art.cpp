/*
 * Turns the w by h area at (0, 0) of a device context into one string per row, with '.', '#' or
 * '?' for each pixel.
 */
#include "pixel_art.h"

std::vector<std::string> PixelArt(HDC hdc, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const gal_pixel p = GetPixel(hdc, x, y);
            row += p == 0xFFFF ? '.' : p == 0 ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}
