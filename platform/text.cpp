// Text drawing: charsets, glyph layout, TextOutLen, DrawTextEx and the
// Arabic width query of the device library.
//
// Texts are byte strings in the charset set with SetTextCharset (an iconv
// name, "ISO-8859-1" until set).  In the double-byte charsets (GB2312,
// EUC-JP, Big5 and their kin) a byte of 0x80 or above and the byte after it
// are one character drawn in a double-width cell; every other byte is one
// character in a single-width cell.  A zero byte ends a text even inside the
// given length.  Each character is decoded to Unicode with iconv (results
// cached per charset); a byte or pair iconv cannot decode, and a character
// no font has, draws a replacement box.  CR, LF and TAB draw as blanks.
//
// Arabic (ISO-8859-6): the line is shaped and put in visual order by FriBidi
// with a right-to-left paragraph, so that a line of an Arabic screen reads
// from the right even when it starts with a code or a number.  Arabic letters
// take the widths of the Arabic font; other characters a single cell.  The
// lam-alef ligature leaves a filler code point that is dropped.  The bytes
// 0x80 to 0x84 (controls in ISO 8859-6) are the blank filler glyphs that the
// text layout pads Arabic rows and separates their columns with: 0, 1, 2, 6
// and 12 pixels wide.  To the bidi algorithm they are strong right-to-left
// characters that join with no letter: padding after a text ends up on its
// left, and the columns of a row keep their places from the right even when
// one column ends and the next begins in Latin letters or digits (a name
// ending in "EGR" beside the value "0 %" would otherwise form one
// left-to-right run that carries "EGR" into the value's column).
#include <fribidi.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "device.h"
#include "font.h"
#include "internal.h"

namespace {

constexpr int kUndecodable = -1;
constexpr int kNotDecoded = -2;
constexpr int kMaxTextBytes = 1 << 20;  // longer texts are cut (keeps widths far from overflow)
constexpr int kArabicFillerWidth[5] = {0, 1, 2, 6, 12};  // bytes 0x80 .. 0x84

struct Charset {
    std::string key;    // upper case without '-', '_' and blanks
    bool dbcs = false;
    bool arabic = false;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    int32_t single[256];
    std::unordered_map<uint16_t, int32_t> pairs;

    Charset() = default;
    Charset(const Charset &) = delete;
    Charset &operator=(const Charset &) = delete;
    ~Charset()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

std::vector<std::unique_ptr<Charset>> s_vecCharsets;  // opened so far, kept open
// The current charset is the device's (GetDeviceCharset): it is opened again
// whenever the device's charset changed since it was last looked at.
Charset *s_pCurCharset = nullptr;
unsigned s_uCurGeneration = 0;

// One glyph placed on a line.
struct Placed {
    const Glyph *g;
    int x;      // left edge of its cell from the start of the text
    int w;      // cell width
    bool crop;  // ink cut to the cell (bitmap glyphs); Arabic ink may reach the neighbours
};

struct Layout {
    std::vector<Placed> glyphs;
    int width = 0;
    int missing = 0;
};

std::string charset_key(const char *name)
{
    std::string key;
    for (const char *p = name; *p; ++p) {
        if (*p == '-' || *p == '_' || *p == ' ')
            continue;
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return key;
}

bool key_is_dbcs(const std::string &key)
{
    static const char *const kDbcs[] = {"GB2312", "EUCCN", "GBK",  "CP936", "EUCJP",
                                        "EUCKR",  "BIG5",  "CP950", "BIG5HKSCS"};
    for (const char *k : kDbcs)
        if (key == k)
            return true;
    return false;
}

bool key_is_arabic(const std::string &key)
{
    return key == "ISO88596" || key == "ARABIC" || key == "ISOIR127" || key == "ASMO708" ||
           key == "ECMA114";
}

// The charset of a name, opened on first use; null when iconv does not know it.
Charset *charset_open(const char *name)
{
    if (!name || !*name)
        return nullptr;
    const std::string key = charset_key(name);
    for (auto &cs : s_vecCharsets)
        if (cs->key == key)
            return cs.get();
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto cs = std::make_unique<Charset>();
    cs->key = key;
    cs->dbcs = key_is_dbcs(key);
    cs->arabic = key_is_arabic(key);
    cs->cd = cd;
    std::fill(std::begin(cs->single), std::end(cs->single), kNotDecoded);
    s_vecCharsets.push_back(std::move(cs));
    return s_vecCharsets.back().get();
}

Charset *charset_current()
{
    unsigned generation = GetDeviceCharsetGeneration();
    if (!s_pCurCharset || generation != s_uCurGeneration) {
        // A charset iconv does not know keeps the last one that worked.
        Charset *cs = charset_open(GetDeviceCharset());
        if (cs)
            s_pCurCharset = cs;
        else if (!s_pCurCharset)
            s_pCurCharset = charset_open("ISO-8859-1");
        s_uCurGeneration = generation;
    }
    return s_pCurCharset;
}

Charset *charset_arabic()
{
    static Charset *s_pArabic = charset_open("ISO-8859-6");
    return s_pArabic;
}

int32_t iconv_one(Charset &cs, const unsigned char *bytes, size_t n)
{
    char in[2];
    std::memcpy(in, bytes, n);
    char out[16];
    char *pin = in, *pout = out;
    size_t inLeft = n, outLeft = sizeof out;
    const size_t r = iconv(cs.cd, &pin, &inLeft, &pout, &outLeft);
    iconv(cs.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft < 4)
        return kUndecodable;
    const auto *o = reinterpret_cast<const unsigned char *>(out);
    const uint32_t cp = o[0] | (o[1] << 8) | (o[2] << 16) | (static_cast<uint32_t>(o[3]) << 24);
    if (cp > 0x10FFFF)
        return kUndecodable;
    return static_cast<int32_t>(cp);
}

// Unicode code point of one character of n (1 or 2) bytes, or kUndecodable.
int32_t decode(Charset *cs, const unsigned char *bytes, int n)
{
    if (!cs)  // no iconv at all: Latin-1
        return n == 1 ? bytes[0] : kUndecodable;
    if (n == 1) {
        int32_t &slot = cs->single[bytes[0]];
        if (slot == kNotDecoded)
            slot = iconv_one(*cs, bytes, 1);
        return slot;
    }
    const uint16_t k = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    auto it = cs->pairs.find(k);
    if (it != cs->pairs.end())
        return it->second;
    const int32_t cp = iconv_one(*cs, bytes, 2);
    cs->pairs.emplace(k, cp);
    return cp;
}

// Bytes of the character at p (n bytes left, n > 0).
int char_len(const Charset *cs, const unsigned char *p, int n)
{
    return (cs && cs->dbcs && p[0] >= 0x80 && n >= 2) ? 2 : 1;
}

int text_length(const char *text, int len)
{
    if (!text)
        return 0;
    if (len < 0)
        return static_cast<int>(std::strlen(text));
    const void *z = std::memchr(text, 0, static_cast<size_t>(len));
    return z ? static_cast<int>(static_cast<const char *>(z) - text) : len;
}

bool is_arabic_letter(uint32_t cp)
{
    return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFE);
}

bool is_blank_control(uint32_t cp) { return cp == '\r' || cp == '\n' || cp == '\t'; }

void place(Layout &lo, const Glyph &g, int w, bool crop)
{
    lo.glyphs.push_back({&g, lo.width, w, crop});
    lo.width += w;
    if (g.missing)
        ++lo.missing;
}

// A single-width or double-width character of a non-Arabic line.
void place_char(Layout &lo, int32_t cp, bool wide, const FontCell &cell)
{
    const int w = wide ? 2 * cell.w : cell.w;
    if (cp == kUndecodable)
        place(lo, font_replacement(wide ? kWideCell : kNarrowCell), w, true);
    else if (is_blank_control(static_cast<uint32_t>(cp)))
        place(lo, font_blank(wide ? kWideCell : kNarrowCell), w, true);
    else
        place(lo, font_glyph(static_cast<uint32_t>(cp), wide ? GlyphKind::Wide : GlyphKind::Narrow), w,
              true);
}

void layout_plain(Layout &lo, Charset *cs, const unsigned char *p, int n, const FontCell &cell)
{
    for (int i = 0; i < n;) {
        const int cl = char_len(cs, p + i, n - i);
        place_char(lo, decode(cs, p + i, cl), cl == 2, cell);
        i += cl;
    }
}

// ISO 8859-6: shaping and visual order by FriBidi.
void layout_arabic(Layout &lo, Charset *cs, const unsigned char *p, int n, const FontCell &cell)
{
    static std::vector<FriBidiChar> s_vecLogical, s_vecVisual;
    static std::vector<FriBidiStrIndex> s_vecV2L;
    static std::vector<int32_t> s_vecDecoded;  // code point, kUndecodable, or -3 - filler index
    s_vecLogical.resize(n);
    s_vecVisual.resize(n);
    s_vecV2L.resize(n);
    s_vecDecoded.resize(n);
    for (int i = 0; i < n; ++i) {
        if (p[i] >= 0x80 && p[i] <= 0x84) {
            s_vecDecoded[i] = -3 - (p[i] - 0x80);
            // HEBREW LETTER ALEF: strong right-to-left, non-joining (it is
            // never drawn; the filler's blank takes its place).
            s_vecLogical[i] = 0x05D0;
            continue;
        }
        const int32_t cp = decode(cs, p + i, 1);
        s_vecDecoded[i] = cp;
        s_vecLogical[i] = cp == kUndecodable ? 0xFFFD : static_cast<FriBidiChar>(cp);
    }
    FriBidiParType dir = FRIBIDI_PAR_RTL;
    if (!fribidi_log2vis(s_vecLogical.data(), n, &dir, s_vecVisual.data(), nullptr, s_vecV2L.data(),
                         nullptr)) {
        // Cannot happen with valid input; keep the logical order rather than fail.
        for (int i = 0; i < n; ++i) {
            s_vecVisual[i] = s_vecLogical[i];
            s_vecV2L[i] = i;
        }
    }
    for (int v = 0; v < n; ++v) {
        const int l = s_vecV2L[v];
        const int32_t d = (l >= 0 && l < n) ? s_vecDecoded[l] : kUndecodable;
        if (d <= -3) {
            const int w = kArabicFillerWidth[-3 - d];
            place(lo, font_blank(w), w, true);
            continue;
        }
        if (d == kUndecodable) {
            place_char(lo, kUndecodable, false, cell);
            continue;
        }
        const uint32_t cp = s_vecVisual[v];
        if (cp == 0xFEFF)  // the second half of a ligature
            continue;
        if (is_arabic_letter(cp)) {
            const Glyph &g = font_glyph(cp, GlyphKind::Arabic);
            if (g.proportional) {
                place(lo, g, g.adv, false);
                continue;
            }
        }
        place_char(lo, static_cast<int32_t>(cp), false, cell);
    }
}

void layout_text(Layout &lo, Charset *cs, PLOGFONT font, const char *text, int n)
{
    lo.glyphs.clear();
    lo.width = 0;
    lo.missing = 0;
    if (n <= 0)
        return;
    n = std::min(n, kMaxTextBytes);
    const FontCell cell = font_cell(font);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (cs && cs->arabic)
        layout_arabic(lo, cs, p, n, cell);
    else
        layout_plain(lo, cs, p, n, cell);
}

Layout &scratch_layout()
{
    static Layout s_Layout;
    return s_Layout;
}

int measure(Charset *cs, PLOGFONT font, const char *text, int n)
{
    Layout &lo = scratch_layout();
    layout_text(lo, cs, font, text, n);
    return lo.width;
}

// Draws a laid-out line with its top-left corner at x, y (DC coordinates),
// within the DC's clip and, when given, the extra clip (surface coordinates).
void draw_layout(DCRec *dc, int x, int y, const Layout &lo, const FontCell &cell, const RECT *extra)
{
    RECT clip = dc_clip_box(dc);
    if (extra) {
        clip.left = std::max(clip.left, extra->left);
        clip.top = std::max(clip.top, extra->top);
        clip.right = std::min(clip.right, extra->right);
        clip.bottom = std::min(clip.bottom, extra->bottom);
    }
    const int64_t sx = int64_t(x) + dc->ox, sy = int64_t(y) + dc->oy;
    // The text's own box, and the part of it that may be drawn.
    const int64_t l = std::max<int64_t>(sx, clip.left), t = std::max<int64_t>(sy, clip.top);
    const int64_t r = std::min<int64_t>(sx + lo.width, clip.right);
    const int64_t b = std::min<int64_t>(sy + cell.h, clip.bottom);
    if (l >= r || t >= b)
        return;
    const RECT box{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
    Surface &s = *dc->surf;
    if (dc->bkmode == BM_OPAQUE) {
        const uint16_t bk = static_cast<uint16_t>(dc->bk);
        for (int yy = box.top; yy < box.bottom; ++yy)
            std::fill(s.row(yy) + box.left, s.row(yy) + box.right, bk);
    }
    const uint16_t fg = static_cast<uint16_t>(dc->text);
    const int yoff = (cell.h - kGlyphRows) / 2;
    for (const Placed &pl : lo.glyphs) {
        const int64_t cx = sx + pl.x;
        if (pl.crop && (cx >= box.right || cx + pl.w <= box.left))
            continue;
        const int xoff = pl.crop ? (pl.w - pl.g->adv) / 2 : 0;
        for (const InkPixel &ink : pl.g->ink) {
            const int gx = xoff + ink.dx, gy = yoff + ink.dy;
            if (pl.crop && (gx < 0 || gx >= pl.w))
                continue;
            if (gy < 0 || gy >= cell.h)
                continue;
            const int64_t px = cx + gx, py = sy + gy;
            if (px < box.left || px >= box.right || py < box.top || py >= box.bottom)
                continue;
            s.row(static_cast<int>(py))[px] = fg;
        }
    }
    dc_changed(dc, box);
}

// ---------------------------------------------------------------- DrawTextEx
struct Line {
    int start, len;
};

bool is_space(const char *t, int i) { return t[i] == ' '; }

// Breaks text[s, e) (one paragraph) into lines no wider than the width
// (the first line of the whole text is narrower by the indent).
void wrap_paragraph(Charset *cs, PLOGFONT font, const char *text, int s, int e, int width, int indent,
                    std::vector<Line> &lines)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (s >= e) {  // an empty line
        lines.push_back({s, 0});
        return;
    }
    for (bool first = true; s < e; first = false) {
        if (!first) {  // blanks at a break vanish
            while (s < e && is_space(text, s))
                ++s;
            if (s >= e)
                break;
        }
        const int avail = width - (lines.empty() ? indent : 0);
        if (measure(cs, font, text + s, e - s) <= avail) {
            lines.push_back({s, e - s});
            break;
        }
        // The last blank at which the line still fits.
        int best = -1;
        for (int q = s; q < e; q += char_len(cs, p + q, e - q)) {
            if (q > s && is_space(text, q)) {
                if (measure(cs, font, text + s, q - s) <= avail)
                    best = q;
                else
                    break;
            }
        }
        int end;
        if (best > s) {
            // Up to the last character before the blanks (all of it when only blanks).
            int lastInk = s;
            for (int q = s; q < best;) {
                const int cl = char_len(cs, p + q, best - q);
                if (cl == 2 || !is_space(text, q))
                    lastInk = q + cl;
                q += cl;
            }
            end = lastInk > s ? lastInk : best;
        } else {
            // A word wider than the line: as many whole characters as fit, at least one.
            end = s + char_len(cs, p + s, e - s);
            while (end < e) {
                const int next = end + char_len(cs, p + end, e - end);
                if (measure(cs, font, text + s, next - s) > avail)
                    break;
                end = next;
            }
        }
        lines.push_back({s, end - s});
        s = end;
    }
}

}  // namespace

// ---------------------------------------------------------------- internals
int text_width(PLOGFONT font, const char *text, int len)
{
    return measure(charset_current(), font, text, text_length(text, len));
}

int text_draw(DCRec *dc, int x, int y, const char *text, int len)
{
    if (!dc || !dc->surf)
        return 0;
    Layout &lo = scratch_layout();
    layout_text(lo, charset_current(), dc->font, text, text_length(text, len));
    draw_layout(dc, x, y, lo, font_cell(dc->font), nullptr);
    return lo.width;
}

int text_missing_glyphs(const char *text, int len)
{
    Layout &lo = scratch_layout();
    layout_text(lo, charset_current(), nullptr, text, text_length(text, len));
    return lo.missing;
}

// ---------------------------------------------------------------- API
int SetTextCharset(const char *iconvName)
{
    Charset *cs = charset_open(iconvName);
    if (!cs)
        return -1;
    SetDeviceCharset(iconvName);
    return 0;
}

const char *GetTextCharset(void) { return GetDeviceCharset(); }

int TextOutLen(HDC hdc, int x, int y, const char *spText, int len)
{
    return text_draw(dc_from_handle(hdc), x, y, spText, len);
}

int GetTextExtentLen(HDC hdc, const char *spText, int len)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return 0;
    return text_width(dc->font, spText, len);
}

int getArabStringLen(const char *text)
{
    return measure(charset_arabic(), nullptr, text, text_length(text, -1));
}

// Lines break at LF (CR LF) unless DT_SINGLELINE; with DT_WORDBREAK also at
// blanks, a word wider than the rectangle being split between characters.
// A line end at the very end of the text starts no further line.  The block
// of lines is aligned vertically as a whole (DT_VCENTER before DT_BOTTOM),
// each line horizontally; the first line starts nIndent pixels further right
// and is that much narrower.  Without DT_NOCLIP nothing is drawn outside the
// rectangle.  Returns the height of all lines (also of those clipped away).
int DrawTextEx(HDC hdc, const char *pText, int nCount, RECT *pRect, int nIndent, UINT nFormat)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc || !pText || !pRect)
        return 0;
    const int n = text_length(pText, nCount);
    if (n <= 0)
        return 0;
    Charset *cs = charset_current();
    PLOGFONT font = dc->font;
    const FontCell cell = font_cell(font);
    const RECT rc = *pRect;
    const int64_t rcWidth = int64_t(rc.right) - rc.left;
    const int width = static_cast<int>(std::clamp<int64_t>(rcWidth, INT32_MIN / 4, INT32_MAX / 4));
    const int indent = std::clamp(nIndent, INT32_MIN / 4, INT32_MAX / 4);

    std::vector<Line> lines;
    if (nFormat & DT_SINGLELINE) {
        lines.push_back({0, n});
    } else {
        int s = 0;
        while (s < n) {
            const void *nl = std::memchr(pText + s, '\n', static_cast<size_t>(n - s));
            const int e = nl ? static_cast<int>(static_cast<const char *>(nl) - pText) : n;
            const int ce = (e > s && pText[e - 1] == '\r') ? e - 1 : e;
            if (nFormat & DT_WORDBREAK)
                wrap_paragraph(cs, font, pText, s, ce, width, indent, lines);
            else
                lines.push_back({s, ce - s});
            s = e + 1;
        }
    }

    const int64_t height = int64_t(lines.size()) * cell.h;
    int64_t top = rc.top;
    if (nFormat & DT_VCENTER)
        top = rc.top + (int64_t(rc.bottom) - rc.top - height) / 2;
    else if (nFormat & DT_BOTTOM)
        top = rc.bottom - height;

    RECT clip;
    const RECT *extra = nullptr;
    if (!(nFormat & DT_NOCLIP)) {
        const int64_t l = int64_t(rc.left) + dc->ox, t = int64_t(rc.top) + dc->oy;
        const int64_t r = int64_t(rc.right) + dc->ox, b = int64_t(rc.bottom) + dc->oy;
        auto fit = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        clip = {fit(l), fit(t), fit(r), fit(b)};
        extra = &clip;
    }

    Layout lo;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t y = top + int64_t(i) * cell.h;
        if (y < INT32_MIN / 2 || y > INT32_MAX / 2)
            continue;
        layout_text(lo, cs, font, pText + lines[i].start, lines[i].len);
        const int ind = i == 0 ? indent : 0;
        int64_t x = int64_t(rc.left) + ind;
        if (nFormat & DT_CENTER)
            x += (int64_t(width) - ind - lo.width) / 2;
        else if (nFormat & DT_RIGHT)
            x = int64_t(rc.right) - lo.width;
        if (x < INT32_MIN / 2 || x > INT32_MAX / 2)
            continue;
        draw_layout(dc, static_cast<int>(x), static_cast<int>(y), lo, cell, extra);
    }
    return static_cast<int>(std::min<int64_t>(height, INT32_MAX));
}
