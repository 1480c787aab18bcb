// Shared inside the platform layer only; screens and the shell include gui.h.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "gui.h"

// An RGB565 pixel buffer: the screen, each main window and each memory DC own one.
struct Surface {
    int w = 0;
    int h = 0;
    std::vector<uint16_t> px;  // w * h, row-major
    void resize(int width, int height, uint16_t fill = 0);
    uint16_t *row(int y) { return px.data() + static_cast<size_t>(y) * w; }
};

enum class DCKind { Window, Memory, Screen };

// A device context: where drawing goes and with which colours.
struct DCRec {
    uint32_t magic = 0x44434443;  // "DCDC"; cleared when freed
    DCKind kind = DCKind::Memory;
    Surface *surf = nullptr;  // target pixels
    Surface own;              // the pixels of a memory DC
    HWND hwnd = 0;            // window DCs: their window
    int ox = 0, oy = 0;       // origin of the DC inside surf
    RECT clip{0, 0, 0, 0};    // in surf coordinates
    gal_pixel pen = 0, brush = 0xFFFF, text = 0, bk = 0xFFFF;
    int bkmode = BM_OPAQUE;
    PLOGFONT font = nullptr;
    POINT cur{0, 0};
};

// gdi.cpp ------------------------------------------------------------------
DCRec *dc_from_handle(HDC hdc);  // null for an invalid handle
// A DC on a window's pixels; client selects the client area origin.
HDC dc_create_window(HWND hwnd, Surface *surf, const RECT &area, bool client);
void dc_free(HDC hdc);
void dc_fill_rect(DCRec *dc, int x, int y, int w, int h, gal_pixel c);  // DC coordinates, clipped
void dc_put_pixel(DCRec *dc, int x, int y, gal_pixel c);                // DC coordinates, clipped

// window.cpp ---------------------------------------------------------------
// Window records know their surface; the compositor copies shown windows
// into the screen in stacking order (bottom first).
Surface *window_surface(HWND hwnd);             // null for an unknown window
BOOL window_screen_rect(HWND hwnd, RECT *prc);  // window rectangle on the screen
void window_surface_changed(HWND hwnd, const RECT *prcWindow);  // drawing happened; null: all of it
// Recomposes the changed part of the screen and hands it to the backend.
void screen_flush(void);
Surface &screen_surface(void);

// Input from a screen backend, in screen coordinates.
void input_pen(bool down, int x, int y);
void input_key(int scancode);
void input_char(unsigned char c);

// screen.cpp: the screen backend, opened lazily by the first window --------
struct ScreenBackend {
    const char *name;
    // Opens the screen; false when it cannot be had.
    bool (*open)(void);
    // Shows a rectangle of the screen surface.
    void (*flush)(const Surface &screen, const RECT &rc);
    // Descriptors the message loop waits on; returns how many were written.
    int (*pollfds)(struct pollfd *fds, int max);
    // Called after poll (also with no ready descriptor) to turn pending
    // events into input_* calls; must not block.
    void (*dispatch)(void);
    // Milliseconds the loop may sleep at most (-1: no limit), for backends
    // that cannot give a descriptor for their events.
    int (*max_sleep_ms)(void);
    // The loop is about to sleep with an empty queue (used by "wait until idle").
    void (*idle)(void);
    void (*beep)(int frequency, int duration_ms);
    void (*close)(void);
};

// Chooses and opens the backend once (desktop, headless); null when none opens.
ScreenBackend *screen_backend(void);
BOOL screen_is_open(void);
extern ScreenBackend g_ScreenHeadless;
extern ScreenBackend g_ScreenDesktop;

// png.cpp
int png_write_rgb565(const char *path, const Surface &s);

// text.cpp: glyph drawing shared by TextOutLen, DrawTextEx and the device library
int text_width(PLOGFONT font, const char *text, int len);
int text_draw(DCRec *dc, int x, int y, const char *text, int len);  // returns width
// Characters of a text (current charset, system font) drawn as replacement
// boxes: undecodable bytes and characters no font has.
int text_missing_glyphs(const char *text, int len);


// device.cpp: beeps sounded so far (Tone and Ping), for tests
int device_beep_count(void);

// gdi.cpp (more) -------------------------------------------------------------
// Where a DC may draw: its clip rectangle within its surface, in surface
// coordinates (empty when nothing can be drawn).
RECT dc_clip_box(const DCRec *dc);
// Reports pixels of a window DC as drawn (rectangle in surface coordinates);
// does nothing for memory and screen DCs.
void dc_changed(const DCRec *dc, const RECT &rcSurface);

// startup.cpp: what the start-up calls and server requests left behind
const char *startup_sys_charset(void);   // "" until SetSysCharset
BOOL startup_desktop_rect(RECT *prc);    // FALSE until SetDesktopRect succeeded (prc: the full screen then)
bool startup_ext_inited(void);
bool startup_text_entry_on(void);        // English text entry switched on (request 11, message 342)

// screen_desktop.cpp: starts or stops the desktop window's text input
void desktop_text_input(bool on);

// window.cpp (more) ---------------------------------------------------------
// Creates a main window; a dialog gets no MSG_CREATE (its procedure receives
// MSG_INITDIALOG from the dialog code instead) and is not sent MSG_IDLE.
HWND window_create(const MAINWINCREATE *pCreateInfo, bool dialog);
// Calls the window procedure; -1 for an unknown window.
int window_call_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);
int window_proc_depth(void);  // window procedures running right now (nesting)
// A shown window waiting for MSG_PAINT: its invalid area becomes the area of
// the paint now handed out; 0 when none waits.
HWND window_next_paint(void);
void window_paint_done(HWND hwnd);  // after MSG_PAINT was dispatched
// Windows that get MSG_IDLE, oldest first; returns how many were written.
int window_idle_targets(HWND *out, int max);

// message.cpp (more) --------------------------------------------------------
// Forgets the queued messages and timers of a window being destroyed.
void message_forget_window(HWND hwnd);
// Nested message loops of modal dialogs; a quit message met inside one is
// kept for the outer loop.
void message_modal_enter(void);
void message_modal_leave(void);
// The clock of timers, idle rounds and input checks, in nanoseconds: a
// monotonic clock unless replaced (tests put a clock of their own here;
// null means the default).
extern int64_t (*g_pfMessageClockNs)(void);
