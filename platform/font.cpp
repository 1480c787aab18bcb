// Glyphs and fonts of the text drawing.
//
// Glyphs come from the X11 bitmap fonts, opened with FreeType on first use
// (folder: device setting "font_dir"):
//   6x12.pcf.gz  6 x 12 cells, Latin, Cyrillic, Greek, Turkish ...
//   b12.pcf.gz   6 x 12 and 12 x 12 cells, a wide Unicode coverage
//   f12.pcf.gz   12 x 12 cells, all of GB2312, Big5 and JIS X 0208
// A single-byte character takes the first of 6x12 and b12 whose glyph fits a
// 6-pixel cell; a double-byte character the first of f12, b12 and 6x12 (a
// narrow glyph is centred in the 12-pixel cell).  Arabic letters come from
// the outline font of device setting "arabic_font" (KacstScreen) rendered
// monochrome at 12 pixels with its own advance widths, baseline at row 9 so
// that nearly every letter fits the 12 rows (the top of a hamza over alef and
// the lowest row of the deepest descenders are cut).  A character no font has
// is drawn as a replacement box.
//
// Logical fonts only change the cell: a font named "...-W-H-..." draws the
// same glyphs centred in a W x H cell (2W x H for double-byte characters),
// cropped when the cell is smaller than the glyph.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "device.h"

struct LOGFONT {
    uint32_t magic;
    int width;   // cell of a single-byte character
    int height;  // height of a line
};

namespace {

constexpr uint32_t kFontMagic = 0x464F4E54;  // "FONT"
constexpr int kBitmapBaseline = 10;
constexpr int kArabicBaseline = 9;
constexpr int kArabicPixelSize = 12;
constexpr int kMaxLogFontCell = 255;

const char *const kDefaultFontDir = "/usr/share/fonts/X11/misc";
const char *const kDefaultArabicFont = "/usr/share/fonts/truetype/kacst/KacstScreen.ttf";

struct Face {
    const char *file;     // name inside the font folder, or null for the Arabic font
    bool tried = false;
    FT_Face face = nullptr;
    int baseline = kBitmapBaseline;
};

FT_Library s_ftLibrary = nullptr;
bool s_bFtTried = false;
Face s_Face6x12{"6x12.pcf.gz"};
Face s_FaceB12{"b12.pcf.gz"};
Face s_FaceF12{"f12.pcf.gz"};
Face s_FaceArabic{nullptr};

std::unordered_map<uint32_t, Glyph> s_mapGlyphs;  // key: code point | kind << 24
std::unordered_map<int, Glyph> s_mapBoxes;        // by cell width
std::unordered_map<int, Glyph> s_mapBlanks;       // by width
std::unordered_set<const LOGFONT *> s_setFonts;   // live logical fonts

FT_Library ft_library()
{
    if (!s_bFtTried) {
        s_bFtTried = true;
        if (FT_Init_FreeType(&s_ftLibrary) != 0) {
            s_ftLibrary = nullptr;
            printf("text: FreeType cannot be started\n");
        }
    }
    return s_ftLibrary;
}

// Opens a face on first use; null when its file is missing or unreadable.
FT_Face face_of(Face &f)
{
    if (f.tried)
        return f.face;
    f.tried = true;
    FT_Library lib = ft_library();
    if (!lib)
        return nullptr;
    std::string path;
    if (f.file) {
        path = DeviceSetting("font_dir", kDefaultFontDir);
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += f.file;
    } else {
        path = DeviceSetting("arabic_font", kDefaultArabicFont);
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        printf("text: font %s cannot be opened\n", path.c_str());
        return nullptr;
    }
    bool sized;
    if (f.file) {
        // Bitmap font: its one strike.
        sized = face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
        if (sized) {
            const int asc = static_cast<int>(face->size->metrics.ascender >> 6);
            f.baseline = (asc >= 1 && asc <= kGlyphRows) ? asc : kBitmapBaseline;
        }
    } else {
        sized = FT_Set_Pixel_Sizes(face, 0, kArabicPixelSize) == 0;
        f.baseline = kArabicBaseline;
    }
    if (!sized) {
        printf("text: font %s has no usable size\n", path.c_str());
        FT_Done_Face(face);
        return nullptr;
    }
    f.face = face;
    return face;
}

bool bitmap_bit(const FT_Bitmap &bm, unsigned row, unsigned col)
{
    const unsigned char *p = bm.buffer + static_cast<long>(row) * bm.pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        return (p[col >> 3] >> (7 - (col & 7))) & 1;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        return p[col] >= 128;
    return false;
}

// Renders a code point of a face into g.  maxAdv > 0: only glyphs that fit
// a cell of that width are taken, centred in it, their ink cut to it.
// Returns false when the face has no such glyph.
bool render(Face &f, uint32_t cp, int maxAdv, Glyph &g)
{
    FT_Face face = face_of(f);
    if (!face)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0)
        return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    int adv = static_cast<int>((slot->advance.x + 32) >> 6);
    if (adv < 0)
        adv = 0;
    int shift = 0;
    if (maxAdv > 0) {
        if (adv > maxAdv)
            return false;
        shift = (maxAdv - adv) / 2;
        adv = maxAdv;
    }
    g.adv = adv;
    g.missing = false;
    g.proportional = maxAdv <= 0;
    g.ink.clear();
    const FT_Bitmap &bm = slot->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r) {
        const int dy = f.baseline - slot->bitmap_top + static_cast<int>(r);
        if (dy < 0 || dy >= kGlyphRows)
            continue;
        for (unsigned c = 0; c < bm.width; ++c) {
            if (!bitmap_bit(bm, r, c))
                continue;
            const int dx = shift + slot->bitmap_left + static_cast<int>(c);
            if (maxAdv > 0 && (dx < 0 || dx >= maxAdv))
                continue;
            if (dx < -100 || dx > 100)  // keeps int8_t; no glyph is that far off
                continue;
            g.ink.push_back({static_cast<int8_t>(dx), static_cast<int8_t>(dy)});
        }
    }
    return true;
}

Glyph make_box(int w)
{
    Glyph g;
    g.adv = w;
    g.missing = true;
    const int x0 = 0, x1 = w >= 3 ? w - 2 : (w > 0 ? w - 1 : 0);
    const int y0 = 1, y1 = kGlyphRows - 2;
    if (w <= 0)
        return g;
    for (int x = x0; x <= x1; ++x) {
        g.ink.push_back({static_cast<int8_t>(x), static_cast<int8_t>(y0)});
        g.ink.push_back({static_cast<int8_t>(x), static_cast<int8_t>(y1)});
    }
    for (int y = y0 + 1; y < y1; ++y) {
        g.ink.push_back({static_cast<int8_t>(x0), static_cast<int8_t>(y)});
        if (x1 != x0)
            g.ink.push_back({static_cast<int8_t>(x1), static_cast<int8_t>(y)});
    }
    return g;
}

// Field n (1-based) of a device font name as a number: up to 4 digits
// ending at a '-' or at the end of the name; -1 otherwise.
int name_field_number(const char *name, int field, const char **after)
{
    if (!name)
        return -1;
    const char *p = name;
    for (int i = 1; i < field; ++i) {
        p = std::strchr(p, '-');
        if (!p)
            return -1;
        ++p;
    }
    int v = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 4)
            return -1;
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (digits == 0 || (*p != '-' && *p != '\0'))
        return -1;
    if (after)
        *after = p;
    return v;
}

}  // namespace

const Glyph &font_glyph(uint32_t cp, GlyphKind kind)
{
    const uint32_t key = (cp & 0xFFFFFF) | (static_cast<uint32_t>(kind) << 24);
    auto it = s_mapGlyphs.find(key);
    if (it != s_mapGlyphs.end())
        return it->second;
    Glyph g;
    bool found = false;
    switch (kind) {
    case GlyphKind::Narrow:
        found = render(s_Face6x12, cp, kNarrowCell, g) || render(s_FaceB12, cp, kNarrowCell, g);
        break;
    case GlyphKind::Wide:
        found = render(s_FaceF12, cp, kWideCell, g) || render(s_FaceB12, cp, kWideCell, g) ||
                render(s_Face6x12, cp, kWideCell, g);
        break;
    case GlyphKind::Arabic:
        found = render(s_FaceArabic, cp, 0, g);
        if (!found) {
            const Glyph &narrow = font_glyph(cp, GlyphKind::Narrow);
            return s_mapGlyphs.emplace(key, narrow).first->second;
        }
        break;
    }
    if (!found)
        g = make_box(kind == GlyphKind::Wide ? kWideCell : kNarrowCell);
    return s_mapGlyphs.emplace(key, std::move(g)).first->second;
}

const Glyph &font_replacement(int cellWidth)
{
    auto it = s_mapBoxes.find(cellWidth);
    if (it != s_mapBoxes.end())
        return it->second;
    return s_mapBoxes.emplace(cellWidth, make_box(cellWidth)).first->second;
}

const Glyph &font_blank(int width)
{
    auto it = s_mapBlanks.find(width);
    if (it != s_mapBlanks.end())
        return it->second;
    Glyph g;
    g.adv = width;
    return s_mapBlanks.emplace(width, std::move(g)).first->second;
}

FontCell font_cell(PLOGFONT font)
{
    FontCell cell;
    if (font && s_setFonts.count(font) && font->magic == kFontMagic) {
        cell.w = font->width;
        cell.h = font->height;
    }
    return cell;
}

// ---------------------------------------------------------------- API
int GetSysCharWidth(void) { return kNarrowCell; }
int GetSysCharHeight(void) { return kGlyphRows; }
int GetSysCCharWidth(void) { return kWideCell; }

int fontGetWidthFromName(const char *name) { return name_field_number(name, 4, nullptr); }
int fontGetHeightFromName(const char *name) { return name_field_number(name, 5, nullptr); }

// The name must have all six fields: a cell of 1 to 255 pixels each way and
// a charset after the height.
PLOGFONT CreateLogFontByName(const char *name)
{
    const char *after = nullptr;
    const int w = fontGetWidthFromName(name);
    const int h = name_field_number(name, 5, &after);
    if (w < 1 || h < 1 || w > kMaxLogFontCell || h > kMaxLogFontCell)
        return nullptr;
    if (!after || after[0] != '-' || after[1] == '\0')
        return nullptr;
    LOGFONT *font = new (std::nothrow) LOGFONT{kFontMagic, w, h};
    if (!font)
        return nullptr;
    try {
        s_setFonts.insert(font);
    } catch (const std::bad_alloc &) {
        delete font;
        return nullptr;
    }
    return font;
}

// Unknown or already destroyed fonts are ignored.
void DestroyLogFont(PLOGFONT pLogFont)
{
    if (!pLogFont || s_setFonts.erase(pLogFont) == 0)
        return;
    pLogFont->magic = 0;
    delete pLogFont;
}
