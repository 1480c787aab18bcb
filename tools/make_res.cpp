// Writes the bitmaps of the shell's "res/" folder as Windows BMP files
// (24 bits, bottom-up):
//
//   make_res OUTDIR [FONT.ttf]
//
//   kovo.bmp    the main logo, 180 x 130 (drawn at its own size); its
//               bottom rows stay white because the scrolling text line of
//               the main window covers them
//   brivel.bmp  the maker's badge, 56 x 18, drawn over the main logo's
//               top-left corner
//   select.bmp  the 10 x 10 check mark of the version dialog's check box
//
// Lettering is rendered with FONT (default DejaVu Sans Bold); when it cannot
// be loaded the pictures are drawn without letters and a warning is printed.
// Exit status 0, or 1 when a file cannot be written or the arguments are
// wrong.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Rgb {
    uint8_t r, g, b;
};

const Rgb kWhite = {255, 255, 255};
const Rgb kNavy = {16, 40, 104};
const Rgb kSteel = {60, 96, 170};
const Rgb kRed = {200, 24, 32};
const Rgb kDark = {24, 24, 24};

// A picture in memory, top row first.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;
    Picture(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
    void Put(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[static_cast<size_t>(y * w + x)] = c;
    }
    // Blends c over the pixel with coverage a (0..255).
    void Blend(int x, int y, Rgb c, int a)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
            return;
        Rgb &d = px[static_cast<size_t>(y * w + x)];
        auto mix = [a](uint8_t from, uint8_t to) { return static_cast<uint8_t>((from * (255 - a) + to * a) / 255); };
        d = Rgb{mix(d.r, c.r), mix(d.g, c.g), mix(d.b, c.b)};
    }
};

// A filled rectangle with corners rounded by radius r (x0..x1, y0..y1 inclusive).
void RoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb c)
{
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int cx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
            int cy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
            int dx = x - cx;
            int dy = y - cy;
            if (dx * dx + dy * dy <= r * r)
                p->Put(x, y, c);
        }
    }
}

// A vertical gradient from top colour to bottom colour inside a rounded rectangle.
void GradientRoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb top, Rgb bottom)
{
    for (int y = y0; y <= y1; ++y) {
        const int t = y1 > y0 ? (y - y0) * 255 / (y1 - y0) : 0;
        Rgb c = {static_cast<uint8_t>((top.r * (255 - t) + bottom.r * t) / 255),
                 static_cast<uint8_t>((top.g * (255 - t) + bottom.g * t) / 255),
                 static_cast<uint8_t>((top.b * (255 - t) + bottom.b * t) / 255)};
        for (int x = x0; x <= x1; ++x) {
            int cx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
            int cy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
            int dx = x - cx;
            int dy = y - cy;
            if (dx * dx + dy * dy <= r * r)
                p->Put(x, y, c);
        }
    }
}

// A line of thickness t (a round brush moved along it).
void ThickLine(Picture *p, double x0, double y0, double x1, double y1, double t, Rgb c)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = static_cast<int>(len * 4) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double x = x0 + (x1 - x0) * i / steps;
        const double y = y0 + (y1 - y0) * i / steps;
        for (int yy = static_cast<int>(std::floor(y - t)); yy <= static_cast<int>(std::ceil(y + t)); ++yy)
            for (int xx = static_cast<int>(std::floor(x - t)); xx <= static_cast<int>(std::ceil(x + t)); ++xx)
                if (std::hypot(xx + 0.5 - x, yy + 0.5 - y) <= t / 2)
                    p->Put(xx, yy, c);
    }
}

// Lettering with FreeType; a missing face draws nothing.
class Lettering {
public:
    explicit Lettering(const char *path)
    {
        if (FT_Init_FreeType(&m_lib) != 0) {
            m_lib = nullptr;
            return;
        }
        if (FT_New_Face(m_lib, path, 0, &m_face) != 0) {
            m_face = nullptr;
            std::fprintf(stderr, "make_res: cannot load %s: pictures without letters\n", path);
        }
    }
    ~Lettering()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_lib)
            FT_Done_FreeType(m_lib);
    }
    Lettering(const Lettering &) = delete;
    Lettering &operator=(const Lettering &) = delete;

    // Width in pixels of an ASCII text at a pixel size.
    int Width(const char *text, int size)
    {
        int w = 0;
        Each(text, size, [&](FT_GlyphSlot g, int pen) { w = pen + static_cast<int>(g->advance.x >> 6); });
        return w;
    }

    // Draws an ASCII text with its baseline at y, centred on cx.
    void Centred(Picture *p, const char *text, int size, int cx, int baseline, Rgb c)
    {
        const int x0 = cx - Width(text, size) / 2;
        Each(text, size, [&](FT_GlyphSlot g, int pen) {
            const FT_Bitmap &bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col)
                    p->Blend(x0 + pen + g->bitmap_left + static_cast<int>(col),
                             baseline - g->bitmap_top + static_cast<int>(row), c,
                             bm.buffer[row * static_cast<unsigned>(bm.pitch) + col]);
        });
    }

private:
    template <typename F>
    void Each(const char *text, int size, F f)
    {
        if (m_face == nullptr || FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size)) != 0)
            return;
        int pen = 0;
        for (const char *s = text; *s; ++s) {
            if (FT_Load_Char(m_face, static_cast<unsigned char>(*s), FT_LOAD_RENDER) != 0)
                continue;
            f(m_face->glyph, pen);
            pen += static_cast<int>(m_face->glyph->advance.x >> 6);
        }
    }

    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
};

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

// A 24-bit bottom-up Windows BMP.
bool WriteBmp(const std::string &path, const Picture &p)
{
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
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "make_res: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "make_res: cannot write %s\n", path.c_str());
    return ok;
}

// The main logo: a navy plate with the wordmark, a red accent under it and
// the product line below; rows from 112 on stay white.
Picture MainLogo(Lettering *letters)
{
    Picture p(180, 130, kWhite);
    GradientRoundRect(&p, 6, 24, 173, 82, 12, kSteel, kNavy);
    // A stylised wrench crossing the plate's right end.
    ThickLine(&p, 148, 38, 165, 72, 5, kWhite);
    RoundRect(&p, 141, 29, 153, 41, 6, kWhite);
    RoundRect(&p, 144, 32, 150, 38, 3, kNavy);
    letters->Centred(&p, "KOVO", 38, 72, 67, kWhite);
    ThickLine(&p, 20, 89, 160, 89, 3, kRed);
    letters->Centred(&p, "CORTALIX", 18, 90, 108, kNavy);
    return p;
}

// The maker's badge: white letters on a red plate.
Picture MakerBadge(Lettering *letters)
{
    Picture p(56, 18, kWhite);
    RoundRect(&p, 0, 0, 55, 17, 5, kRed);
    letters->Centred(&p, "BRIVEL", 11, 28, 13, kWhite);
    return p;
}

// The check mark: a dark tick on white.
Picture CheckMark()
{
    Picture p(10, 10, kWhite);
    ThickLine(&p, 1.5, 5.0, 4.0, 8.0, 2.0, kDark);
    ThickLine(&p, 4.0, 8.0, 8.5, 1.5, 2.0, kDark);
    return p;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_res OUTDIR [FONT.ttf]\n");
        return 1;
    }
    const std::string dir = argv[1];
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_res: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    Lettering letters(argc == 3 ? argv[2] : kDefaultFont);
    bool ok = WriteBmp(dir + "/kovo.bmp", MainLogo(&letters));
    ok = WriteBmp(dir + "/brivel.bmp", MakerBadge(&letters)) && ok;
    ok = WriteBmp(dir + "/select.bmp", CheckMark()) && ok;
    return ok ? 0 : 1;
}
