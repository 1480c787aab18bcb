// Reference-image comparison for the tests.
#include "screen_compare.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Reads any PNG through libpng's simplified API as 8-bit RGB and converts each pixel into the
// surface with RGB2Pixel. It returns false when reading fails or when either side is 0 or above
// 8192.
bool ReadPngRgb565(const std::string &path, Surface *out)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    // The format is requested after the header has been read; libpng converts to it during
    // finish_read.
    img.format = PNG_FORMAT_RGB;
    if (img.width == 0 || img.height == 0 || img.width > 8192 || img.height > 8192) {
        png_image_free(&img);
        return false;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means the rows are packed one after another.
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    out->resize(static_cast<int>(img.width), static_cast<int>(img.height));
    // The loop walks px in order and takes 3 bytes of rgb for each pixel.
    for (size_t i = 0; i < out->px.size(); ++i)
        out->px[i] = static_cast<uint16_t>(RGB2Pixel(HDC_INVALID, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    return true;
}

// Copies the area pixel by pixel with GetPixel, with (x, y) as its top-left corner in the DC.
Surface CaptureDC(HDC hdc, int x, int y, int w, int h)
{
    Surface s;
    s.resize(w, h);
    for (int j = 0; j < s.h; ++j)
        for (int i = 0; i < s.w; ++i)
            s.row(j)[i] = static_cast<uint16_t>(GetPixel(hdc, x + i, y + j));
    return s;
}

void MaskImageRect(Surface *image, int left, int top, int right, int bottom, uint16_t colour)
{
    // The bounds are inclusive and clipped to the image: left -5 and right 2 paint columns 0 to 2.
    for (int y = top < 0 ? 0 : top; y <= bottom && y < image->h; ++y)
        for (int x = left < 0 ? 0 : left; x <= right && x < image->w; ++x)
            image->row(y)[x] = colour;
}

::testing::AssertionResult ImageMatchesReferenceIn(const Surface &actual, const std::string &name,
                                                   const std::string &refDir, const std::string &outDir)
{
    // An exact match is required: zero differing pixels are allowed.
    return ImageMatchesReferenceWithin(actual, name, 0, refDir, outDir);
}

::testing::AssertionResult ImageMatchesReferenceWithin(const Surface &actual, const std::string &name,
                                                       size_t maxDiffering, const std::string &refDir,
                                                       const std::string &outDir)
{
    const std::string refPath = refDir + "/" + name + ".png";
    const char *update = std::getenv("UPDATE_REFERENCE_IMAGES");
    // With UPDATE_REFERENCE_IMAGES=1, the actual image becomes the reference and the check passes
    // without comparing; a mkdir failure such as an existing directory is ignored.
    if (update && std::strcmp(update, "1") == 0) {
        ::mkdir(refDir.c_str(), 0755);
        if (png_write_rgb565(refPath.c_str(), actual) != 0)
            return ::testing::AssertionFailure() << "cannot write reference " << refPath;
        return ::testing::AssertionSuccess() << "reference " << refPath << " written";
    }

    const std::string actualPath = outDir + "/" + name + ".actual.png";
    Surface ref;
    // When the reference is missing or unreadable, the actual image is written so it can be
    // inspected or promoted.
    if (!ReadPngRgb565(refPath, &ref)) {
        png_write_rgb565(actualPath.c_str(), actual);
        return ::testing::AssertionFailure() << "no reference image " << refPath << " (actual image in "
                                             << actualPath << "; UPDATE_REFERENCE_IMAGES=1 creates it)";
    }
    if (ref.w != actual.w || ref.h != actual.h) {
        png_write_rgb565(actualPath.c_str(), actual);
        return ::testing::AssertionFailure() << name << ": size " << actual.w << "x" << actual.h
                                             << " differs from the reference's " << ref.w << "x" << ref.h
                                             << " (actual image in " << actualPath << ")";
    }
    // In the diff image, differing pixels are red and equal ones are faded toward white.
    Surface diff;
    diff.resize(actual.w, actual.h);
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.h; ++y) {
        for (int x = 0; x < actual.w; ++x) {
            const size_t i = size_t(y) * actual.w + x;
            if (actual.px[i] != ref.px[i]) {
                // The post-increment tests the count from before this pixel, so only the first
                // differing pixel sets firstX and firstY.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                diff.px[i] = 0xF800;  // red
            } else {
                // Faded: halfway to white.
                uint8_t r, g, b;
                // Example of the fade: a channel of 0 becomes 127, and 255 stays 255.
                Pixel2RGB(HDC_INVALID, actual.px[i], &r, &g, &b);
                diff.px[i] = static_cast<uint16_t>(
                    RGB2Pixel(HDC_INVALID, (r + 255) / 2, (g + 255) / 2, (b + 255) / 2));
            }
        }
    }
    // A result within the allowance passes and writes no files.
    if (differing <= maxDiffering)
        return ::testing::AssertionSuccess();
    const std::string diffPath = outDir + "/" + name + ".diff.png";
    // On failure, both the actual and the diff image are written to outDir.
    png_write_rgb565(actualPath.c_str(), actual);
    png_write_rgb565(diffPath.c_str(), diff);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixel(s) differ from " << refPath
                                         << " (at most " << maxDiffering << " may)"
                                         << ", first at (" << firstX << ", " << firstY << "); see "
                                         << actualPath << " and " << diffPath;
}
