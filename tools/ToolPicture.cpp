/*
 * Draws into an in-memory RGB picture and saves it as a 24-bit BMP. Every shape filler tests each
 * candidate pixel against a geometric condition and writes through Picture::Put, which drops
 * coordinates outside the canvas, so shapes may run off the edge. Lettering opens one FreeType
 * face in its constructor; Width and Centred both walk the text through Each, so the measured
 * width and the drawn glyph positions come from the same pen advances. WriteBmp builds the whole
 * file in memory before touching the disk.
 */
#include "tools/ToolPicture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace toolpic {

const char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Pixels are stored row by row, pixel (x, y) at index y * w + x, all starting as fill.
Picture::Picture(int width, int height, Rgb fill)
    : w(width), h(height), px(static_cast<size_t>(width * height), fill)
{
}

void Picture::Put(int x, int y, Rgb c)
{
    // This bounds check is what lets every drawing routine below clip by simply calling Put.
    if (x >= 0 && y >= 0 && x < w && y < h)
        px[static_cast<size_t>(y * w + x)] = c;
}

void Picture::Blend(int x, int y, Rgb c, int a)
{
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
        return;
    Rgb &d = px[static_cast<size_t>(y * w + x)];
    // Linear mix in integers: with a = 128, from 0 and to 255 gives (0 * 127 + 255 * 128) / 255 =
    // 128; a = 255 gives exactly the new colour.
    auto mix = [a](uint8_t from, uint8_t to) { return static_cast<uint8_t>((from * (255 - a) + to * a) / 255); };
    d = Rgb{mix(d.r, c.r), mix(d.g, c.g), mix(d.b, c.b)};
}

namespace {

// Clamps the point into the rectangle shrunk by r, then tests its distance to that clamped point;
// along the straight edges the distance is 0. With x0 = y0 = 0, x1 = y1 = 20, r = 5, point (0, 0)
// clamps to (5, 5), distance squared 50 > 25, so the corner is cut.
bool InRound(int x, int y, int x0, int y0, int x1, int y1, int r)
{
    int cx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
    int cy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
    int dx = x - cx;
    int dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

void RoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb c)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (InRound(x, y, x0, y0, x1, y1, r))
                p->Put(x, y, c);
}

void GradientRoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb top, Rgb bottom)
{
    for (int y = y0; y <= y1; ++y) {
        // t runs from 0 on the top row to 255 on the bottom row, e.g. y0 = 0, y1 = 10, y = 5 gives
        // 127; a one-row rectangle takes t = 0 to avoid dividing by zero.
        const int t = y1 > y0 ? (y - y0) * 255 / (y1 - y0) : 0;
        Rgb c = {static_cast<uint8_t>((top.r * (255 - t) + bottom.r * t) / 255),
                 static_cast<uint8_t>((top.g * (255 - t) + bottom.g * t) / 255),
                 static_cast<uint8_t>((top.b * (255 - t) + bottom.b * t) / 255)};
        for (int x = x0; x <= x1; ++x)
            if (InRound(x, y, x0, y0, x1, y1, r))
                p->Put(x, y, c);
    }
}

void ThickLine(Picture *p, double x0, double y0, double x1, double y1, double t, Rgb c)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    // About four samples per pixel of length; a zero-length line still gets steps = 1 and stamps
    // the brush once at the start point.
    const int steps = static_cast<int>(len * 4) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double x = x0 + (x1 - x0) * i / steps;
        const double y = y0 + (y1 - y0) * i / steps;
        // The search window spans t on each side, wider than the brush radius t / 2 tested on
        // pixel centres below.
        for (int yy = static_cast<int>(std::floor(y - t)); yy <= static_cast<int>(std::ceil(y + t)); ++yy)
            for (int xx = static_cast<int>(std::floor(x - t)); xx <= static_cast<int>(std::ceil(x + t)); ++xx)
                if (std::hypot(xx + 0.5 - x, yy + 0.5 - y) <= t / 2)
                    p->Put(xx, yy, c);
    }
}

void FillPolygon(Picture *p, const std::vector<double> &xy, Rgb c)
{
    // xy holds x, y pairs; a trailing odd value is ignored and fewer than three points draw
    // nothing.
    const size_t n = xy.size() / 2;
    if (n < 3)
        return;
    for (int y = 0; y < p->h; ++y) {
        const double py = y + 0.5;
        for (int x = 0; x < p->w; ++x) {
            const double px = x + 0.5;
            bool inside = false;
            // Even-odd crossing test with j trailing i, so the last edge joins the last point back
            // to the first; horizontal edges fail the straddle test and are never divided by.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const double xi = xy[2 * i], yi = xy[2 * i + 1];
                const double xj = xy[2 * j], yj = xy[2 * j + 1];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            if (inside)
                p->Put(x, y, c);
        }
    }
}

void FillEllipse(Picture *p, double x0, double y0, double x1, double y1, Rgb c)
{
    // The box is inclusive, so centre and radii gain one pixel: box 0..9 gives centre 5 and radius
    // 5, covering pixel centres 0.5 to 9.5.
    const double cx = (x0 + x1 + 1) / 2;
    const double cy = (y0 + y1 + 1) / 2;
    const double rx = (x1 - x0 + 1) / 2;
    const double ry = (y1 - y0 + 1) / 2;
    if (rx <= 0 || ry <= 0)
        return;
    for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y)
        for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                p->Put(x, y, c);
        }
}

Lettering::Lettering(const char *path, const char *tool)
{
    // Pointers left null on failure make the destructor skip them and make Each draw nothing.
    if (FT_Init_FreeType(&m_lib) != 0) {
        m_lib = nullptr;
        std::fprintf(stderr, "%s: cannot start FreeType: pictures without letters\n", tool);
        return;
    }
    if (FT_New_Face(m_lib, path, 0, &m_face) != 0) {
        m_face = nullptr;
        std::fprintf(stderr, "%s: cannot load %s: pictures without letters\n", tool, path);
    }
}

Lettering::~Lettering()
{
    if (m_face)
        FT_Done_Face(m_face);
    if (m_lib)
        FT_Done_FreeType(m_lib);
}

template <typename F>
void Lettering::Each(const char *text, int size, F f)
{
    // The size is set on every call because Width and Centred may be called with different sizes;
    // characters that fail to load are skipped without moving the pen.
    if (m_face == nullptr || FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size)) != 0)
        return;
    int pen = 0;
    for (const char *s = text; *s; ++s) {
        if (FT_Load_Char(m_face, static_cast<unsigned char>(*s), FT_LOAD_RENDER) != 0)
            continue;
        f(m_face->glyph, pen);
        // Advances are 26.6 fixed point; shifting by 6 drops the fractional pixels.
        pen += static_cast<int>(m_face->glyph->advance.x >> 6);
    }
}

int Lettering::Width(const char *text, int size)
{
    int w = 0;
    // Ends as the total advance of the last rendered glyph's end, or 0 for empty text or no face.
    Each(text, size, [&](FT_GlyphSlot g, int pen) { w = pen + static_cast<int>(g->advance.x >> 6); });
    return w;
}

void Lettering::Centred(Picture *p, const char *text, int size, int cx, int baseline, Rgb c)
{
    const int x0 = cx - Width(text, size) / 2;
    Each(text, size, [&](FT_GlyphSlot g, int pen) {
        const FT_Bitmap &bm = g->bitmap;
        // Each bitmap byte is used as coverage, which matches the 8-bit grey bitmaps
        // FT_LOAD_RENDER produces by default.
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col)
                p->Blend(x0 + pen + g->bitmap_left + static_cast<int>(col),
                         baseline - g->bitmap_top + static_cast<int>(row), c,
                         bm.buffer[row * static_cast<unsigned>(bm.pitch) + col]);
    });
}

namespace {

// BMP fields are little-endian.
void Put16(std::vector<uint8_t> *out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> *out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

bool WriteBmp(const std::string &path, const Picture &p, std::string *error)
{
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, padded to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(p.w) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(p.h);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(&out, 14 + 40 + dataSize);  // file size
    Put32(&out, 0);                   // reserved
    Put32(&out, 14 + 40);             // offset of the pixels
    Put32(&out, 40);                  // BITMAPINFOHEADER
    Put32(&out, static_cast<uint32_t>(p.w));
    Put32(&out, static_cast<uint32_t>(p.h));  // positive: bottom-up
    Put16(&out, 1);                           // planes
    Put16(&out, 24);                          // bits per pixel
    Put32(&out, 0);                           // BI_RGB
    Put32(&out, dataSize);
    Put32(&out, 2835);  // 72 dpi
    Put32(&out, 2835);
    Put32(&out, 0);
    Put32(&out, 0);
    // The bottom row goes first to match the positive height, each pixel in blue, green, red
    // order.
    for (int y = p.h - 1; y >= 0; --y) {
        for (int x = 0; x < p.w; ++x) {
            const Rgb &c = p.px[static_cast<size_t>(y * p.w + x)];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (uint32_t pad = static_cast<uint32_t>(p.w) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    // Written beside the target and renamed over it, so that a reader never
    // sees half a picture.
    const std::string tmp = path + ".part";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is checked as well because buffered write errors may only surface when the file is
    // closed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace toolpic
