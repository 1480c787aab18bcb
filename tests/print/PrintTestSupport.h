// Helpers of the printer tests: a device world of its own per test (device
// root, system language, printer device file, font files), and glyphs read
// straight from the font files to compare printed dots with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "print/PrintInterface.h"
#include "print/soft-print.h"
#include "sim/PrinterStream.h"
#include "tests/support/temp_dir.h"

namespace printtest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path &p, const std::vector<uint8_t> &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A glyph as dots: rows x width, row-major.
struct Glyph {
    int width = 0;
    int rows = 24;
    std::vector<uint8_t> dots;
    bool Dot(int x, int y) const { return dots[static_cast<size_t>(y * width + x)] != 0; }
    int Count() const
    {
        int n = 0;
        for (uint8_t d : dots)
            n += d;
        return n;
    }
};

// Glyph `index` of a font file: 12x24 files (48 bytes, 12 dots in the high
// bits of 2-byte rows) or 24x24 files (72 bytes, 3-byte rows).
inline Glyph FileGlyph(const fs::path &file, long index, int width)
{
    const int rowBytes = width == 12 ? 2 : 3;
    const int size = rowBytes * 24;
    std::vector<uint8_t> all = ReadBytes(file);
    Glyph g;
    g.width = width;
    g.dots.assign(static_cast<size_t>(width * 24), 0);
    const size_t off = static_cast<size_t>(index) * static_cast<size_t>(size);
    if (index < 0 || off + static_cast<size_t>(size) > all.size())
        return g;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < width; ++x)
            if (all[off + static_cast<size_t>(y * rowBytes + x / 8)] & (0x80 >> (x % 8)))
                g.dots[static_cast<size_t>(y * width + x)] = 1;
    return g;
}

// Whether the roll shows exactly the glyph with its top-left dot at (x, y).
inline ::testing::AssertionResult RollShows(const PrinterRoll &roll, int x, int y, const Glyph &g)
{
    int wrong = 0;
    for (int gy = 0; gy < g.rows; ++gy)
        for (int gx = 0; gx < g.width; ++gx)
            if (roll.Dot(x + gx, y + gy) != g.Dot(gx, gy))
                ++wrong;
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " dots differ at (" << x << ", " << y << ")";
}

// Whether a rectangle of the roll is blank.
inline bool RollBlank(const PrinterRoll &roll, int x, int y, int w, int h)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (roll.Dot(i, j))
                return false;
    return true;
}

// The bit-image lines of a decoded stream: the x (units of 8 dots) of each
// printed image, in order.
inline std::vector<int> PrintedWidths(const PrinterStream &s)
{
    std::vector<int> widths;
    for (const PrinterEvent &e : s.events)
        if (e.kind == PrinterEvent::PrintImage)
            widths.push_back(e.x);
    return widths;
}

// A device world in a temporary folder: CORTALIX_ROOT points at it, the
// language is set with CORTALIX_LANGUAGE, "/dev/lp0" is a plain file that
// collects what is printed, and the font folder holds the chosen font files
// (links to the ones the build wrote).
class PrinterWorld : public ::testing::Test {
protected:
    std::unique_ptr<testsupport::TempDir> m_pDir;
    fs::path root;

    void SetUp() override
    {
        m_pDir = std::make_unique<testsupport::TempDir>("print_test");
        ASSERT_TRUE(m_pDir->Ok());
        root = m_pDir->path;
        setenv("CORTALIX_ROOT", root.c_str(), 1);
        unsetenv("CORTALIX_PRINTER_STATUS");
        fs::create_directories(root / "dev");
        fs::create_directories(FontDir());
        WriteBytes(Device(), {});
    }

    void TearDown() override
    {
        m_pDir.reset();
        unsetenv("CORTALIX_ROOT");
        unsetenv("CORTALIX_LANGUAGE");
    }

    fs::path Device() const { return root / "dev/lp0"; }
    fs::path FontDir() const { return root / "usr/local/lib/minigui/fonts"; }
    static fs::path BuiltFont(const std::string &name) { return fs::path(PRINTER_FONT_FILES_DIR) / name; }

    static void SetDeviceLanguage(int value)
    {
        setenv("CORTALIX_LANGUAGE", std::to_string(value).c_str(), 1);
    }

    // Puts font files of the build into the world.
    void InstallFonts(const std::vector<std::string> &names)
    {
        for (const std::string &n : names)
            fs::create_symlink(BuiltFont(n), FontDir() / n);
    }

    void InstallAllFonts()
    {
        InstallFonts({"12x24.bin", "12x24ISO8859-1.bin", "12x24ISO8859-2.bin", "12x24ISO8859-3.bin",
                      "12x24ISO8859-5.bin", "12x24ISO8859-7.bin", "gb24song.bin", "b524ming.bin", "jp24.bin"});
    }

    // Prints a text on the world's printer and returns the bytes it received.
    std::vector<uint8_t> PrintText(const std::string &text)
    {
        WriteBytes(Device(), {});
        PRINTER *p = open_printer(nullptr);
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return {};
        string_print(p, text.c_str());
        close_printer(p);
        return ReadBytes(Device());
    }

    // Prints a text and decodes it.
    PrinterRoll PrintAndDecode(const std::string &text, PrinterStream *s)
    {
        return PrinterDecode(PrintText(text), s);
    }
};

}  // namespace printtest
