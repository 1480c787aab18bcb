// PNG files of RGB565 surfaces (screenshots, test images).
#include <png.h>

#include <cstring>
#include <new>
#include <vector>

#include "internal.h"

// Writes the surface as an 8-bit RGB PNG; each channel is widened with its
// high bits repeated, so white stays 255.  Returns 0, or -1 on failure.
int png_write_rgb565(const char *path, const Surface &s)
{
    if (!path || s.w <= 0 || s.h <= 0 || s.px.size() < size_t(s.w) * size_t(s.h))
        return -1;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t(s.w) * size_t(s.h) * 3);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    for (size_t i = 0; i < size_t(s.w) * size_t(s.h); ++i)
        Pixel2RGB(HDC_INVALID, s.px[i], &rgb[3 * i], &rgb[3 * i + 1], &rgb[3 * i + 2]);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(s.w);
    img.height = static_cast<png_uint_32>(s.h);
    img.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&img, path, 0, rgb.data(), s.w * 3, nullptr);
    png_image_free(&img);
    return ok ? 0 : -1;
}
