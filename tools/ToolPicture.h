// Pictures drawn by the project's bitmap tools (make_res, make_icon): an RGB
// canvas, a few filled shapes, lettering with FreeType and the 24-bit BMP
// writer.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace toolpic {

// The lettering face of the tools' pictures.
extern const char kDefaultFont[];

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// A picture in memory, top row first.  Writes outside it are ignored.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;
    Picture(int width, int height, Rgb fill);
    void Put(int x, int y, Rgb c);
    // Blends c over the pixel with coverage a (0..255).
    void Blend(int x, int y, Rgb c, int a);
    Rgb At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// A filled rectangle with corners rounded by radius r (x0..x1, y0..y1 inclusive).
void RoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb c);
// A vertical gradient from top colour to bottom colour inside a rounded rectangle.
void GradientRoundRect(Picture *p, int x0, int y0, int x1, int y1, int r, Rgb top, Rgb bottom);
// A line of thickness t (a round brush moved along it).
void ThickLine(Picture *p, double x0, double y0, double x1, double y1, double t, Rgb c);
// Every pixel whose centre lies inside the (closed, convex or not) polygon.
void FillPolygon(Picture *p, const std::vector<double> &xy, Rgb c);
// A filled ellipse inside the box x0..x1, y0..y1 (inclusive).
void FillEllipse(Picture *p, double x0, double y0, double x1, double y1, Rgb c);

// Lettering with FreeType; a face that cannot be loaded draws nothing (the
// tool named in the warning goes on without letters).
class Lettering {
public:
    Lettering(const char *path, const char *tool);
    ~Lettering();
    Lettering(const Lettering &) = delete;
    Lettering &operator=(const Lettering &) = delete;

    bool Loaded() const { return m_face != nullptr; }
    // Width in pixels of an ASCII text at a pixel size.
    int Width(const char *text, int size);
    // Draws an ASCII text with its baseline at y, centred on cx.
    void Centred(Picture *p, const char *text, int size, int cx, int baseline, Rgb c);

private:
    template <typename F>
    void Each(const char *text, int size, F f);

    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
};

// Writes a 24-bit bottom-up Windows BMP.  False with a message in *error.
bool WriteBmp(const std::string &path, const Picture &p, std::string *error);

}  // namespace toolpic
