// Device contexts and the drawing primitives.
//
// An HDC is the address of a DCRec kept in a registry of live contexts, so a
// stale or made-up handle is recognised and ignored (calls on it do nothing
// and return 0).  HDC_SCREEN is a context on the screen surface.
//
// Kinds of context:
//  - window: drawn into a window's surface; its origin is the window's client
//    area (windows have no drawn frame, so client and window coincide) and
//    its clip rectangle the area given when it was made (BeginPaint gives the
//    invalid area).  Every primitive reports what it drew to the window so the
//    compositor brings it to the screen.
//  - memory: owns its pixels, at most 4096 on a side; a new one is filled
//    with white (0xFFFF) and has the default colours (black pen and text,
//    white brush and background, opaque) and the system font.
//  - screen: the composed screen; reading it gives what is visible.
//
// Coordinates of the calls are relative to the context's origin.  Writes are
// clipped to the clip rectangle and the surface; reads (GetPixel, the source
// of BitBlt) may use any pixel of the context's surface.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "internal.h"

namespace {

constexpr uint32_t kMagicLive = 0x44434443;
constexpr int kMaxMemoryDCSide = 4096;

std::unordered_set<DCRec *> s_setDCs;  // every live context but the screen's
DCRec s_ScreenDC;

constexpr gal_pixel rgb565(unsigned r, unsigned g, unsigned b)
{
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// Box with 64-bit corners so that sums of user coordinates cannot overflow;
// half-open like RECT.
struct Box {
    int64_t l, t, r, b;
};

Box box_of(const RECT &rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

Box box_and(const Box &a, const Box &b)
{
    return {std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

bool box_empty(const Box &b) { return b.l >= b.r || b.t >= b.b; }

RECT rect_of(const Box &b)
{
    // Only called for boxes inside a surface, so the values fit an int.
    return {static_cast<int>(b.l), static_cast<int>(b.t), static_cast<int>(b.r),
            static_cast<int>(b.b)};
}

// Fills a box given in surface coordinates, clipped.
void fill_box_surface(DCRec *dc, Box box, gal_pixel c)
{
    box = box_and(box, box_of(dc_clip_box(dc)));
    if (box_empty(box))
        return;
    // The first row is filled pixel by pixel, the others are block copies
    // of it (a page is filled several times per paint, and a plain 16-bit
    // fill is a store per pixel).
    const uint16_t v = static_cast<uint16_t>(c);
    uint16_t *first = dc->surf->row(static_cast<int>(box.t)) + box.l;
    const size_t n = static_cast<size_t>(box.r - box.l);
    std::fill(first, first + n, v);
    for (int64_t y = box.t + 1; y < box.b; ++y)
        std::memcpy(dc->surf->row(static_cast<int>(y)) + box.l, first, n * sizeof(uint16_t));
    dc_changed(dc, rect_of(box));
}

// Fills a box given in DC coordinates (corners inclusive), clipped.
void fill_incl(DCRec *dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, gal_pixel c)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    fill_box_surface(dc, {x0 + dc->ox, y0 + dc->oy, x1 + dc->ox + 1, y1 + dc->oy + 1}, c);
}

// Draws the line between two points (DC coordinates, both ends included).
// It is walked along its major axis from the end with the smaller coordinate,
// so a line and its reverse cover the same pixels.  Pixel i along the major
// axis lies i * minor / major steps along the minor one, rounded with halves
// going down; only the steps inside the clip box are visited, so far-away end
// points cost nothing.
void draw_line(DCRec *dc, int x0, int y0, int x1, int y1, gal_pixel c)
{
    const Box clip = box_of(dc_clip_box(dc));
    if (box_empty(clip))
        return;
    const int64_t ax = int64_t(x0) + dc->ox, ay = int64_t(y0) + dc->oy;
    const int64_t bx = int64_t(x1) + dc->ox, by = int64_t(y1) + dc->oy;
    const bool steep = (by > ay ? by - ay : ay - by) > (bx > ax ? bx - ax : ax - bx);
    // Major axis u (x when flat, y when steep), minor axis v.
    int64_t u0 = steep ? ay : ax, v0 = steep ? ax : ay;
    int64_t du = (steep ? by : bx) - u0, dv = (steep ? bx : by) - v0;
    if (du < 0) {
        u0 += du;
        v0 += dv;
        du = -du;
        dv = -dv;
    }
    const int64_t sv = dv < 0 ? -1 : 1, d = dv < 0 ? -dv : dv;
    // Steps whose major coordinate lies inside the clip.
    const int64_t ilo = std::max<int64_t>((steep ? clip.t : clip.l) - u0, 0);
    const int64_t ihi = std::min<int64_t>((steep ? clip.b : clip.r) - 1 - u0, du);
    Box drawn{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    const uint16_t v = static_cast<uint16_t>(c);
    for (int64_t i = ilo; i <= ihi; ++i) {
        int64_t off = 0;
        if (du > 0)
            off = static_cast<int64_t>((static_cast<__int128>(2) * i * d + du - 1) /
                                       (static_cast<__int128>(2) * du));
        const int64_t u = u0 + i, w = v0 + sv * off;
        const int64_t px = steep ? w : u, py = steep ? u : w;
        if (px < clip.l || px >= clip.r || py < clip.t || py >= clip.b)
            continue;
        dc->surf->row(static_cast<int>(py))[px] = v;
        drawn = {std::min(drawn.l, px), std::min(drawn.t, py), std::max(drawn.r, px + 1),
                 std::max(drawn.b, py + 1)};
    }
    if (!box_empty(drawn))
        dc_changed(dc, rect_of(drawn));
}

// The readable area of a context (its surface from the origin on), in
// surface coordinates.
Box readable_box(const DCRec *dc)
{
    if (!dc->surf)
        return {0, 0, 0, 0};
    return {std::max(dc->ox, 0), std::max(dc->oy, 0), dc->surf->w, dc->surf->h};
}

HDC new_memory_dc(int w, int h)
{
    if (w <= 0 || h <= 0 || w > kMaxMemoryDCSide || h > kMaxMemoryDCSide)
        return HDC_INVALID;
    DCRec *dc = new (std::nothrow) DCRec;
    if (!dc)
        return HDC_INVALID;
    try {
        dc->own.resize(w, h, 0xFFFF);
        s_setDCs.insert(dc);
    } catch (const std::bad_alloc &) {
        delete dc;
        return HDC_INVALID;
    }
    dc->kind = DCKind::Memory;
    dc->surf = &dc->own;
    dc->clip = {0, 0, w, h};
    return reinterpret_cast<HDC>(dc);
}

}  // namespace

// ---------------------------------------------------------------- palette
gal_pixel SysPixelIndex[17] = {
    0,                      // transparent
    rgb565(0, 0, 128),      // dark blue
    rgb565(0, 128, 0),      // dark green
    rgb565(0, 128, 128),    // dark cyan
    rgb565(128, 0, 0),      // dark red
    rgb565(128, 0, 128),    // dark magenta
    rgb565(128, 128, 0),    // dark yellow
    rgb565(128, 128, 128),  // dark grey
    rgb565(192, 192, 192),  // light grey
    rgb565(0, 0, 255),      // blue
    rgb565(0, 255, 0),      // green
    rgb565(0, 255, 255),    // cyan
    rgb565(255, 0, 0),      // red
    rgb565(255, 0, 255),    // magenta
    rgb565(255, 255, 0),    // yellow
    rgb565(255, 255, 255),  // light white
    rgb565(0, 0, 0),        // black
};

gal_pixel RGB2Pixel(HDC, uint8_t r, uint8_t g, uint8_t b) { return rgb565(r, g, b); }

// Expands with the high bits repeated in the low ones, so 0x1F gives 255.
void Pixel2RGB(HDC, gal_pixel pixel, uint8_t *r, uint8_t *g, uint8_t *b)
{
    const unsigned r5 = (pixel >> 11) & 0x1F, g6 = (pixel >> 5) & 0x3F, b5 = pixel & 0x1F;
    if (r)
        *r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
    if (g)
        *g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
    if (b)
        *b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}

// ---------------------------------------------------------------- internals
void Surface::resize(int width, int height, uint16_t fill)
{
    w = width > 0 ? width : 0;
    h = height > 0 ? height : 0;
    px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
}

DCRec *dc_from_handle(HDC hdc)
{
    if (hdc == HDC_SCREEN) {
        Surface &s = screen_surface();  // composed: what is visible now
        s_ScreenDC.kind = DCKind::Screen;
        s_ScreenDC.surf = &s;
        s_ScreenDC.clip = {0, 0, s.w, s.h};
        return &s_ScreenDC;
    }
    DCRec *dc = reinterpret_cast<DCRec *>(hdc);
    if (hdc == HDC_INVALID || s_setDCs.find(dc) == s_setDCs.end() || dc->magic != kMagicLive)
        return nullptr;
    // A window DC outliving its window must not touch the freed surface.
    if (dc->kind == DCKind::Window && dc->hwnd != 0 && window_surface(dc->hwnd) == nullptr)
        return nullptr;
    if (!dc->surf)
        return nullptr;
    return dc;
}

HDC dc_create_window(HWND hwnd, Surface *surf, const RECT &area, bool client)
{
    (void)client;  // no frame is drawn: the client area starts at the window's corner
    if (!surf)
        return HDC_INVALID;
    DCRec *dc = new (std::nothrow) DCRec;
    if (!dc)
        return HDC_INVALID;
    try {
        s_setDCs.insert(dc);
    } catch (const std::bad_alloc &) {
        delete dc;
        return HDC_INVALID;
    }
    dc->kind = DCKind::Window;
    dc->surf = surf;
    dc->hwnd = hwnd;
    dc->ox = 0;
    dc->oy = 0;
    dc->clip = area;
    return reinterpret_cast<HDC>(dc);
}

void dc_free(HDC hdc)
{
    DCRec *dc = reinterpret_cast<DCRec *>(hdc);
    if (hdc == HDC_INVALID || hdc == HDC_SCREEN || s_setDCs.erase(dc) == 0)
        return;
    dc->magic = 0;
    delete dc;
}

RECT dc_clip_box(const DCRec *dc)
{
    RECT r{0, 0, 0, 0};
    if (!dc || !dc->surf)
        return r;
    const RECT bounds{0, 0, dc->surf->w, dc->surf->h};
    IntersectRect(&r, &dc->clip, &bounds);
    return r;
}

void dc_changed(const DCRec *dc, const RECT &rcSurface)
{
    if (dc && dc->kind == DCKind::Window && dc->hwnd != 0 && !IsRectEmpty(&rcSurface))
        window_surface_changed(dc->hwnd, &rcSurface);
}

void dc_fill_rect(DCRec *dc, int x, int y, int w, int h, gal_pixel c)
{
    if (!dc || !dc->surf || w <= 0 || h <= 0)
        return;
    const int64_t l = int64_t(x) + dc->ox, t = int64_t(y) + dc->oy;
    fill_box_surface(dc, {l, t, l + w, t + h}, c);
}

void dc_put_pixel(DCRec *dc, int x, int y, gal_pixel c)
{
    if (!dc || !dc->surf)
        return;
    const int64_t px = int64_t(x) + dc->ox, py = int64_t(y) + dc->oy;
    const RECT clip = dc_clip_box(dc);
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
        return;
    dc->surf->row(static_cast<int>(py))[px] = static_cast<uint16_t>(c);
    const RECT rc{static_cast<int>(px), static_cast<int>(py), static_cast<int>(px) + 1,
                  static_cast<int>(py) + 1};
    dc_changed(dc, rc);
}

// ---------------------------------------------------------------- contexts
HDC CreateCompatibleDC(HDC hdc)
{
    int w = 0, h = 0;
    if (!GetDCSize(hdc, &w, &h))
        return HDC_INVALID;
    return new_memory_dc(w, h);
}

HDC CreateCompatibleDCEx(HDC hdc, int width, int height)
{
    if (!dc_from_handle(hdc))
        return HDC_INVALID;
    return new_memory_dc(width, height);
}

void DeleteCompatibleDC(HDC hdc)
{
    DCRec *dc = dc_from_handle(hdc);
    if (dc && dc->kind == DCKind::Memory)
        dc_free(hdc);
}

// The size of the context: its surface from its origin on.
BOOL GetDCSize(HDC hdc, int *width, int *height)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return FALSE;
    const Box b = readable_box(dc);
    if (width)
        *width = static_cast<int>(std::max<int64_t>(b.r - b.l, 0));
    if (height)
        *height = static_cast<int>(std::max<int64_t>(b.b - b.t, 0));
    return TRUE;
}

// ---------------------------------------------------------------- attributes
#define DC_ATTRIBUTE(Set, Get, field)                    \
    gal_pixel Set(HDC hdc, gal_pixel pixel)              \
    {                                                    \
        DCRec *dc = dc_from_handle(hdc);                 \
        if (!dc)                                         \
            return 0;                                    \
        const gal_pixel old = dc->field;                 \
        dc->field = pixel;                               \
        return old;                                      \
    }                                                    \
    gal_pixel Get(HDC hdc)                               \
    {                                                    \
        DCRec *dc = dc_from_handle(hdc);                 \
        return dc ? dc->field : 0;                       \
    }

DC_ATTRIBUTE(SetPenColor, GetPenColor, pen)
DC_ATTRIBUTE(SetBrushColor, GetBrushColor, brush)
DC_ATTRIBUTE(SetTextColor, GetTextColor, text)
DC_ATTRIBUTE(SetBkColor, GetBkColor, bk)
#undef DC_ATTRIBUTE

// Unknown modes leave the mode unchanged; returns the old mode (0 for an
// invalid context).
int SetBkMode(HDC hdc, int bkmode)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return 0;
    const int old = dc->bkmode;
    if (bkmode == BM_TRANSPARENT || bkmode == BM_OPAQUE)
        dc->bkmode = bkmode;
    return old;
}

int GetBkMode(HDC hdc)
{
    DCRec *dc = dc_from_handle(hdc);
    return dc ? dc->bkmode : 0;
}

PLOGFONT SelectFont(HDC hdc, PLOGFONT pLogFont)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return nullptr;
    PLOGFONT old = dc->font;
    dc->font = pLogFont;
    return old;
}

PLOGFONT GetCurFont(HDC hdc)
{
    DCRec *dc = dc_from_handle(hdc);
    return dc ? dc->font : nullptr;
}

// ---------------------------------------------------------------- drawing
void FillBox(HDC hdc, int x, int y, int w, int h)
{
    DCRec *dc = dc_from_handle(hdc);
    if (dc)
        dc_fill_rect(dc, x, y, w, h, dc->brush);
}

void Rectangle(HDC hdc, int x0, int y0, int x1, int y1)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return;
    fill_incl(dc, x0, y0, x1, y0, dc->pen);
    fill_incl(dc, x0, y1, x1, y1, dc->pen);
    fill_incl(dc, x0, y0, x0, y1, dc->pen);
    fill_incl(dc, x1, y0, x1, y1, dc->pen);
}

void MoveTo(HDC hdc, int x, int y)
{
    DCRec *dc = dc_from_handle(hdc);
    if (dc)
        dc->cur = {x, y};
}

void LineTo(HDC hdc, int x, int y)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return;
    draw_line(dc, dc->cur.x, dc->cur.y, x, y, dc->pen);
    dc->cur = {x, y};
}

void SetPixel(HDC hdc, int x, int y, gal_pixel pixel)
{
    dc_put_pixel(dc_from_handle(hdc), x, y, pixel);
}

// Outside the context's surface the result is 0.
gal_pixel GetPixel(HDC hdc, int x, int y)
{
    DCRec *dc = dc_from_handle(hdc);
    if (!dc)
        return 0;
    const Box b = readable_box(dc);
    const int64_t px = int64_t(x) + dc->ox, py = int64_t(y) + dc->oy;
    if (px < b.l || px >= b.r || py < b.t || py >= b.b)
        return 0;
    return dc->surf->row(static_cast<int>(py))[px];
}

// Copies (the raster operation is always a plain copy).  The source is any
// part of the source context's surface, the destination is clipped as usual;
// source and destination may overlap.
void BitBlt(HDC hsdc, int sx, int sy, int sw, int sh, HDC hddc, int dx, int dy, DWORD dwRop)
{
    (void)dwRop;
    DCRec *src = dc_from_handle(hsdc);
    DCRec *dst = dc_from_handle(hddc);
    if (!src || !dst)
        return;
    const Box sread = readable_box(src);
    // Source rectangle in source surface coordinates; an empty size means
    // the rest of the source from (sx, sy) on.
    const int64_t sl = int64_t(sx) + src->ox, st = int64_t(sy) + src->oy;
    const int64_t w = sw > 0 ? sw : sread.r - sl, h = sh > 0 ? sh : sread.b - st;
    if (w <= 0 || h <= 0)
        return;
    // Offset from source to destination surface coordinates.
    const int64_t offx = (int64_t(dx) + dst->ox) - sl, offy = (int64_t(dy) + dst->oy) - st;
    Box box = box_and({sl, st, sl + w, st + h}, sread);
    const Box dclip = box_of(dc_clip_box(dst));
    // Clip in source coordinates against the destination clip.
    box = box_and(box, {dclip.l - offx, dclip.t - offy, dclip.r - offx, dclip.b - offy});
    if (box_empty(box))
        return;
    const size_t rw = static_cast<size_t>(box.r - box.l);
    const int rows = static_cast<int>(box.b - box.t);
    if (src->surf == dst->surf) {
        // Overlapping copy inside one surface: take the block first.
        std::vector<uint16_t> tmp(rw * rows);
        for (int i = 0; i < rows; ++i)
            std::memcpy(&tmp[i * rw], src->surf->row(static_cast<int>(box.t) + i) + box.l, rw * 2);
        for (int i = 0; i < rows; ++i)
            std::memcpy(dst->surf->row(static_cast<int>(box.t + offy) + i) + box.l + offx, &tmp[i * rw],
                        rw * 2);
    } else {
        for (int i = 0; i < rows; ++i)
            std::memcpy(dst->surf->row(static_cast<int>(box.t + offy) + i) + box.l + offx,
                        src->surf->row(static_cast<int>(box.t) + i) + box.l, rw * 2);
    }
    dc_changed(dst, rect_of({box.l + offx, box.t + offy, box.r + offx, box.b + offy}));
}
