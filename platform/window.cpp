// Main windows, their stacking order and the compositor.
//
// An HWND is the address of a window record; every call checks it against
// the list of live windows first, so a stale or made-up handle is refused
// without being dereferenced.  A destroyed window's record is kept a while
// (until MainWindowThreadCleanup, or until a number of later windows have
// been destroyed) so that a new window does not soon get the address of an
// old one and a stale handle does not reach the wrong window.
//
// Stacking: a new window goes on top of all others, so a hosted window is
// above its host and a dialog above its owner.  Showing a window again does
// not raise it.  Windows have no drawn caption or border: the client area is
// the whole window.
//
// Every window draws into its own surface.  The screen is composed from the
// shown windows, bottom first, into the screen surface; so a covered window
// may draw at any time without its drawing reaching the visible screen.  A
// window that is hidden or destroyed uncovers the windows beneath: they are
// repainted through the queue (MSG_PAINT, without erasing, as their surfaces
// keep their pixels).
//
// Pen and key input goes to the topmost shown window (the active window),
// pen positions in its client coordinates, even when outside its rectangle.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "internal.h"

namespace {

constexpr int kMaxWindowSide = 4096;   // larger windows are refused
constexpr size_t kKeptDestroyed = 32;  // destroyed records kept against address reuse
constexpr gal_pixel kDesktopColor = 0;  // what shows where no window is

struct Win {
    WNDPROC proc = nullptr;
    RECT rc{0, 0, 0, 0};  // on the screen
    std::string caption;
    gal_pixel bk = 0;
    DWORD style = 0, exStyle = 0, addData = 0;
    HWND host = 0;
    bool dialog = false;
    bool shown = false;
    bool destroying = false;
    Surface surf;
    // Update state: an area waiting for MSG_PAINT, and the area of the
    // paint handed out (until BeginPaint takes it).
    bool paintPending = false;
    RECT inval{0, 0, 0, 0};
    bool invalErase = false;
    bool paintGiven = false;
    RECT paintRc{0, 0, 0, 0};
    bool paintErase = false;
    std::vector<HDC> dcs;  // window DCs handed out and not yet released
};

std::vector<std::unique_ptr<Win>> s_vecLive;  // stacking order, bottom first
std::deque<std::unique_ptr<Win>> s_deqDead;   // destroyed, kept a while
std::vector<Win *> s_vecCreation;             // live windows, oldest first
int s_iProcDepth = 0;

Surface s_Screen;
bool s_bScreenInit = false;
RECT s_rcCompose{0, 0, 0, 0};  // screen area to compose again
RECT s_rcFlush{0, 0, 0, 0};    // screen area the backend has not shown yet

const RECT kScreenRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

HWND handle_of(const Win *w)
{
    return reinterpret_cast<HWND>(w);
}

Win *win_from(HWND hwnd)
{
    if (hwnd == 0)
        return nullptr;
    for (auto &p : s_vecLive) {
        if (handle_of(p.get()) == hwnd)
            return p.get();
    }
    return nullptr;
}

void rect_union(RECT &dst, const RECT &add)
{
    if (IsRectEmpty(&add))
        return;
    if (IsRectEmpty(&dst)) {
        dst = add;
        return;
    }
    dst.left = std::min(dst.left, add.left);
    dst.top = std::min(dst.top, add.top);
    dst.right = std::max(dst.right, add.right);
    dst.bottom = std::max(dst.bottom, add.bottom);
}

RECT client_rect(const Win *w)
{
    return RECT{0, 0, RECTW(w->rc), RECTH(w->rc)};
}

Surface &screen_pixels(void)
{
    if (!s_bScreenInit) {
        s_Screen.resize(SCREEN_WIDTH, SCREEN_HEIGHT, kDesktopColor);
        s_bScreenInit = true;
    }
    return s_Screen;
}

// Marks a screen area as needing composition.
void screen_dirty(const RECT &rcScreen)
{
    RECT r;
    if (IntersectRect(&r, &rcScreen, &kScreenRect))
        rect_union(s_rcCompose, r);
}

void compose(void)
{
    Surface &scr = screen_pixels();
    if (IsRectEmpty(&s_rcCompose))
        return;
    const RECT area = s_rcCompose;
    s_rcCompose = RECT{0, 0, 0, 0};
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(scr.row(y) + area.left, scr.row(y) + area.right, static_cast<uint16_t>(kDesktopColor));
    for (auto &p : s_vecLive) {
        Win *w = p.get();
        RECT r;
        if (!w->shown || !IntersectRect(&r, &w->rc, &area))
            continue;
        const int n = RECTW(r);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint16_t *src = w->surf.row(y - w->rc.top) + (r.left - w->rc.left);
            std::copy(src, src + n, scr.row(y) + r.left);
        }
    }
    rect_union(s_rcFlush, area);
}

// A window no longer covers rcScreen: what lies beneath is composed again
// and the shown windows there repaint.
void uncover(const Win *gone, const RECT &rcScreen)
{
    screen_dirty(rcScreen);
    for (auto &p : s_vecLive) {
        Win *w = p.get();
        if (w == gone)
            break;  // only the windows beneath
        RECT r;
        if (!w->shown || !IntersectRect(&r, &w->rc, &rcScreen))
            continue;
        RECT rcClient{r.left - w->rc.left, r.top - w->rc.top, r.right - w->rc.left, r.bottom - w->rc.top};
        InvalidateRect(handle_of(w), &rcClient, FALSE);
    }
}

void fill_surface(Win *w, const RECT &rcClient, gal_pixel c)
{
    RECT r;
    const RECT all = client_rect(w);
    if (!IntersectRect(&r, &rcClient, &all))
        return;
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(w->surf.row(y) + r.left, w->surf.row(y) + r.right, static_cast<uint16_t>(c));
    window_surface_changed(handle_of(w), &r);
}

// DCs still out on a window that goes away draw nowhere from now on.
void detach_dcs(Win *w)
{
    for (HDC hdc : w->dcs) {
        DCRec *dc = dc_from_handle(hdc);
        if (dc != nullptr && dc->hwnd == handle_of(w)) {
            dc->surf = nullptr;
            dc->clip = RECT{0, 0, 0, 0};
        }
    }
    w->dcs.clear();
}

// Takes a window off the screen and out of the live list; its record is kept
// a while among the destroyed ones.
void retire(Win *w)
{
    const HWND hwnd = handle_of(w);
    w->destroying = true;
    // Windows it hosted are now hosted by its own host.
    for (auto &p : s_vecLive) {
        if (p->host == hwnd)
            p->host = w->host;
    }
    if (w->shown) {
        w->shown = false;
        uncover(w, w->rc);
    }
    message_forget_window(hwnd);
    detach_dcs(w);
    w->surf = Surface();
    w->paintPending = w->paintGiven = false;
    s_vecCreation.erase(std::remove(s_vecCreation.begin(), s_vecCreation.end(), w), s_vecCreation.end());
    auto it = std::find_if(s_vecLive.begin(), s_vecLive.end(),
                           [w](const std::unique_ptr<Win> &p) { return p.get() == w; });
    if (it == s_vecLive.end())
        return;
    s_deqDead.push_back(std::move(*it));
    s_vecLive.erase(it);
    while (s_deqDead.size() > kKeptDestroyed)
        s_deqDead.pop_front();
}

HDC window_dc(HWND hWnd, const RECT *prc)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return HDC_INVALID;
    RECT area = client_rect(w);
    if (prc != nullptr && !IntersectRect(&area, prc, &area))
        area = RECT{0, 0, 0, 0};
    HDC hdc = dc_create_window(hWnd, &w->surf, area, true);
    if (hdc != HDC_INVALID)
        w->dcs.push_back(hdc);
    return hdc;
}

}  // namespace

// ---------------------------------------------------------------- internals
Surface *window_surface(HWND hwnd)
{
    Win *w = win_from(hwnd);
    return w ? &w->surf : nullptr;
}

BOOL window_screen_rect(HWND hwnd, RECT *prc)
{
    Win *w = win_from(hwnd);
    if (w == nullptr || prc == nullptr)
        return FALSE;
    *prc = w->rc;
    return TRUE;
}

void window_surface_changed(HWND hwnd, const RECT *prcWindow)
{
    Win *w = win_from(hwnd);
    if (w == nullptr || !w->shown)
        return;
    RECT r = client_rect(w);
    if (prcWindow != nullptr && !IntersectRect(&r, prcWindow, &r))
        return;
    screen_dirty(RECT{r.left + w->rc.left, r.top + w->rc.top, r.right + w->rc.left, r.bottom + w->rc.top});
}

Surface &screen_surface(void)
{
    compose();
    return screen_pixels();
}

void screen_flush(void)
{
    compose();
    if (IsRectEmpty(&s_rcFlush) || !screen_is_open())
        return;
    ScreenBackend *backend = screen_backend();
    const RECT rc = s_rcFlush;
    s_rcFlush = RECT{0, 0, 0, 0};
    if (backend != nullptr && backend->flush != nullptr)
        backend->flush(screen_pixels(), rc);
}

HWND window_create(const MAINWINCREATE *ci, bool dialog)
{
    if (ci == nullptr || ci->MainWindowProc == nullptr)
        return HWND_INVALID;
    const int width = ci->rx - ci->lx, height = ci->by - ci->ty;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide)
        return HWND_INVALID;
    // The screen is opened by the first window, never earlier.
    screen_backend();

    auto owned = std::make_unique<Win>();
    Win *w = owned.get();
    w->proc = ci->MainWindowProc;
    w->rc = RECT{ci->lx, ci->ty, ci->rx, ci->by};
    w->caption = ci->spCaption ? ci->spCaption : "";
    w->bk = ci->iBkColor;
    w->style = ci->dwStyle;
    w->exStyle = ci->dwExStyle;
    w->addData = ci->dwAddData;
    w->host = win_from(ci->hHosting) ? ci->hHosting : 0;
    w->dialog = dialog;
    w->surf.resize(width, height, static_cast<uint16_t>(ci->iBkColor));
    s_vecLive.push_back(std::move(owned));
    s_vecCreation.push_back(w);

    const HWND hwnd = handle_of(w);
    if (!dialog) {
        MAINWINCREATE copy = *ci;
        if (window_call_proc(hwnd, MSG_CREATE, 0, reinterpret_cast<LPARAM>(&copy)) != 0) {
            // Refused: the window goes without MSG_DESTROY.
            if (Win *again = win_from(hwnd))
                retire(again);
            return HWND_INVALID;
        }
        if (win_from(hwnd) == nullptr)
            return HWND_INVALID;  // destroyed itself while being created
        if (ci->dwStyle & WS_VISIBLE)
            ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    return hwnd;
}

int window_call_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam)
{
    Win *w = win_from(hwnd);
    if (w == nullptr)
        return -1;
    WNDPROC proc = w->proc;
    ++s_iProcDepth;
    int r = proc(hwnd, message, wParam, lParam);
    --s_iProcDepth;
    return r;
}

int window_proc_depth(void)
{
    return s_iProcDepth;
}

HWND window_next_paint(void)
{
    for (auto &p : s_vecLive) {
        Win *w = p.get();
        if (!w->shown || !w->paintPending)
            continue;
        w->paintPending = false;
        w->paintGiven = true;
        w->paintRc = w->inval;
        w->paintErase = w->invalErase;
        w->inval = RECT{0, 0, 0, 0};
        w->invalErase = false;
        return handle_of(w);
    }
    return 0;
}

void window_paint_done(HWND hwnd)
{
    // A procedure that did not call BeginPaint has still been told to paint.
    Win *w = win_from(hwnd);
    if (w != nullptr)
        w->paintGiven = false;
}

int window_idle_targets(HWND *out, int max)
{
    // Shown windows that are not dialogs, and always the oldest window (the
    // application's main window, even while hidden), oldest first.
    int n = 0;
    for (size_t i = 0; i < s_vecCreation.size() && n < max; ++i) {
        Win *w = s_vecCreation[i];
        if (!w->dialog && (i == 0 || w->shown))
            out[n++] = handle_of(w);
    }
    return n;
}

void input_pen(bool down, int x, int y)
{
    HWND top = GetActiveWindow();
    if (top == 0)
        return;
    ScreenToClient(top, &x, &y);
    PostMessage(top, down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP, 0, MAKELONG(x, y));
}

void input_key(int scancode)
{
    HWND top = GetActiveWindow();
    if (top == 0)
        return;
    PostMessage(top, MSG_KEYDOWN, static_cast<WPARAM>(scancode), 0);
    PostMessage(top, MSG_KEYUP, static_cast<WPARAM>(scancode), 0);
}

void input_char(unsigned char c)
{
    HWND top = GetActiveWindow();
    if (top != 0)
        PostMessage(top, MSG_CHAR, c, 0);
}

// ---------------------------------------------------------------- windows
HWND CreateMainWindow(PMAINWINCREATE pCreateInfo)
{
    return window_create(pCreateInfo, false);
}

BOOL ShowWindow(HWND hWnd, int iCmdShow)
{
    Win *w = win_from(hWnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    const bool show = iCmdShow != SW_HIDE;
    if (show == w->shown)
        return TRUE;
    if (show) {
        w->shown = true;
        screen_dirty(w->rc);
        InvalidateRect(hWnd, nullptr, FALSE);
    } else {
        w->shown = false;
        uncover(w, w->rc);
    }
    return TRUE;
}

BOOL DestroyMainWindow(HWND hWnd)
{
    Win *w = win_from(hWnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    w->destroying = true;
    window_call_proc(hWnd, MSG_DESTROY, 0, 0);
    // Its record may not have moved, but the procedure may have created or
    // destroyed other windows: look it up again.
    w = win_from(hWnd);
    if (w == nullptr)
        return FALSE;
    retire(w);
    return TRUE;
}

void MainWindowThreadCleanup(HWND hMainWnd)
{
    if (win_from(hMainWnd) != nullptr)
        DestroyMainWindow(hMainWnd);
    auto it = std::find_if(s_deqDead.begin(), s_deqDead.end(),
                           [hMainWnd](const std::unique_ptr<Win> &p) { return handle_of(p.get()) == hMainWnd; });
    if (it != s_deqDead.end())
        s_deqDead.erase(it);
}

int DefaultMainWinProc(HWND hWnd, int message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case MSG_PAINT: {
        HDC hdc = BeginPaint(hWnd);
        EndPaint(hWnd, hdc);
        return 0;
    }
    case MSG_ERASEBKGND: {
        Win *w = win_from(hWnd);
        if (w == nullptr)
            return 0;
        const RECT *prc = reinterpret_cast<const RECT *>(lParam);
        fill_surface(w, prc ? *prc : client_rect(w), w->bk);
        return 0;
    }
    default:
        // MSG_CLOSE included: a window closes only when its procedure says so.
        return 0;
    }
}

BOOL InvalidateRect(HWND hWnd, const RECT *prc, BOOL bEraseBkgnd)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return FALSE;
    RECT r = client_rect(w);
    if (prc != nullptr && !IntersectRect(&r, prc, &r))
        return TRUE;  // nothing of the window
    rect_union(w->inval, r);
    w->paintPending = true;
    if (bEraseBkgnd)
        w->invalErase = true;
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return FALSE;
    if (!w->paintPending)
        return TRUE;
    w->paintPending = false;
    w->paintGiven = true;
    w->paintRc = w->inval;
    w->paintErase = w->invalErase;
    w->inval = RECT{0, 0, 0, 0};
    w->invalErase = false;
    window_call_proc(hWnd, MSG_PAINT, 0, 0);
    window_paint_done(hWnd);
    return TRUE;
}

void ScreenToClient(HWND hWnd, int *x, int *y)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return;
    if (x)
        *x -= w->rc.left;
    if (y)
        *y -= w->rc.top;
}

void ClientToScreen(HWND hWnd, int *x, int *y)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return;
    if (x)
        *x += w->rc.left;
    if (y)
        *y += w->rc.top;
}

BOOL GetClientRect(HWND hWnd, PRECT prc)
{
    Win *w = win_from(hWnd);
    if (w == nullptr || prc == nullptr)
        return FALSE;
    *prc = client_rect(w);
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, PRECT prc)
{
    return window_screen_rect(hWnd, prc);
}

BOOL IsWindow(HWND hWnd)
{
    return win_from(hWnd) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    Win *w = win_from(hWnd);
    return w != nullptr && w->shown ? TRUE : FALSE;
}

DWORD GetWindowAdditionalData(HWND hWnd)
{
    Win *w = win_from(hWnd);
    return w ? w->addData : 0;
}

DWORD SetWindowAdditionalData(HWND hWnd, DWORD dwData)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return 0;
    DWORD old = w->addData;
    w->addData = dwData;
    return old;
}

gal_pixel GetWindowBkColor(HWND hWnd)
{
    Win *w = win_from(hWnd);
    return w ? w->bk : 0;
}

HWND GetActiveWindow(void)
{
    for (auto it = s_vecLive.rbegin(); it != s_vecLive.rend(); ++it) {
        if ((*it)->shown)
            return handle_of(it->get());
    }
    return 0;
}

// ---------------------------------------------------------------- device contexts
HDC BeginPaint(HWND hWnd)
{
    Win *w = win_from(hWnd);
    if (w == nullptr)
        return HDC_INVALID;
    RECT rc = client_rect(w);
    bool erase = false;
    if (w->paintGiven) {
        rc = w->paintRc;
        erase = w->paintErase;
        w->paintGiven = false;
    } else if (w->paintPending) {
        rc = w->inval;
        erase = w->invalErase;
        w->paintPending = false;
        w->inval = RECT{0, 0, 0, 0};
        w->invalErase = false;
    }
    if (erase)
        window_call_proc(hWnd, MSG_ERASEBKGND, 0, reinterpret_cast<LPARAM>(&rc));
    return window_dc(hWnd, &rc);
}

void EndPaint(HWND, HDC hdc)
{
    ReleaseDC(hdc);
}

HDC GetClientDC(HWND hWnd)
{
    return window_dc(hWnd, nullptr);
}

HDC GetDC(HWND hWnd)
{
    return window_dc(hWnd, nullptr);
}

void ReleaseDC(HDC hdc)
{
    if (hdc == HDC_INVALID || hdc == HDC_SCREEN)
        return;
    for (auto &p : s_vecLive) {
        auto &v = p->dcs;
        auto it = std::find(v.begin(), v.end(), hdc);
        if (it == v.end())
            continue;
        v.erase(it);
        if (DCRec *dc = dc_from_handle(hdc))
            window_surface_changed(dc->hwnd, &dc->clip);
        break;
    }
    // Memory DCs are not ours to free here.
    DCRec *dc = dc_from_handle(hdc);
    if (dc != nullptr && dc->kind != DCKind::Window)
        return;
    dc_free(hdc);
}
