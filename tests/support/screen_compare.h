// Comparing drawn pixels with reference PNG images under tests/ref/.
//
//   EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 64, 48, "gdi_scene"));
//
// On a mismatch the result names the number of differing pixels and the test
// build directory receives <name>.actual.png and <name>.diff.png (differing
// pixels red, the rest a faded copy of the actual image).  Run the tests with
// UPDATE_REFERENCE_IMAGES=1 to write or refresh the references instead.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gui.h"
#include "platform/internal.h"

// Reads a PNG file into RGB565 pixels; false when it cannot be read.
bool ReadPngRgb565(const std::string &path, Surface *out);

// Copies a rectangle of a device context (GetPixel; HDC_SCREEN is the visible
// screen).  Pixels outside the context read as 0.
Surface CaptureDC(HDC hdc, int x, int y, int w, int h);

// Compares an image with refDir/<name>.png; outputs go to outDir.
::testing::AssertionResult ImageMatchesReferenceIn(const Surface &actual, const std::string &name,
                                                   const std::string &refDir,
                                                   const std::string &outDir);

// The same, passing while at most maxDiffering pixels differ.
::testing::AssertionResult ImageMatchesReferenceWithin(const Surface &actual, const std::string &name,
                                                       size_t maxDiffering, const std::string &refDir,
                                                       const std::string &outDir);

// Paints a rectangle (left, top, right, bottom inclusive, clipped to the
// image) in one colour: hides parts of a screen that change by themselves,
// such as a clock or a scrolling line, before it is compared.
void MaskImageRect(Surface *image, int left, int top, int right, int bottom, uint16_t colour = 0xF81F);

#if defined(TEST_SOURCE_DIR) && defined(TEST_BINARY_DIR)
inline ::testing::AssertionResult ImageMatchesReference(const Surface &actual, const std::string &name)
{
    return ImageMatchesReferenceIn(actual, name, TEST_SOURCE_DIR "/tests/ref",
                                   TEST_BINARY_DIR "/tests");
}

// Passes while at most maxDiffering pixels differ from the reference.
inline ::testing::AssertionResult ImageNearlyMatchesReference(const Surface &actual, const std::string &name,
                                                              size_t maxDiffering)
{
    return ImageMatchesReferenceWithin(actual, name, maxDiffering, TEST_SOURCE_DIR "/tests/ref",
                                       TEST_BINARY_DIR "/tests");
}

inline ::testing::AssertionResult DCMatchesReference(HDC hdc, int x, int y, int w, int h,
                                                     const std::string &name)
{
    return ImageMatchesReference(CaptureDC(hdc, x, y, w, h), name);
}

// Compares a PNG file (a saved screen, for example) with the reference.
inline ::testing::AssertionResult PngMatchesReference(const std::string &path, const std::string &name)
{
    Surface s;
    if (!ReadPngRgb565(path, &s))
        return ::testing::AssertionFailure() << "cannot read " << path;
    return ImageMatchesReference(s, name);
}
#endif
