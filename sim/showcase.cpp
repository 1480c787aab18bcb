// A tour of the platform layer on one 240 x 300 page: shapes, an in-memory
// bitmap at its own size and scaled, texts in six charsets, a button that
// counts taps and a QUIT button.  Escape quits as well.
//
//   showcase                 runs on the screen the world chooses
//   showcase --shot FILE     draws the page, taps the button once, saves the
//                            screen as a PNG and exits (0 when all went well)
//   showcase --help          the usage text (wrong arguments: exit status 2)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tools/ToolOptions.h"

namespace {

// The three rectangles serve both drawing and hit testing, so moving one moves its picture and the
// area that takes presses together; the outline is drawn to right - 1 and bottom - 1, so right and
// bottom lie just outside.
const RECT s_rcTap = {12, 250, 124, 286};
const RECT s_rcQuit = {136, 250, 228, 286};
const RECT s_rcTaps = {12, 226, 228, 244};

// Set in MSG_CREATE and cleared in MSG_DESTROY; the flag gates both drawing the emblem and
// unloading it, so a failed load only leaves its area empty.
BITMAP s_bmpEmblem;
bool s_bEmblemLoaded = false;
int s_iTaps = 0;
// A press flag is set only by a button-down inside its button and cleared by the next button-up,
// wherever that lands.
bool s_bTapPressed = false;
bool s_bQuitPressed = false;

// ------------------------------------------------------------ the emblem
constexpr int kEmblemSize = 24;

// Little-endian, low byte first: 24 written at 28 gives the bytes 24, 0.
void put_le16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// A 24-bit Windows BMP of a round emblem: red ring, yellow disc, blue centre,
// a white diagonal stripe, on a dark green square.
std::vector<uint8_t> make_emblem_bmp(void)
{
    const int w = kEmblemSize;
    const int h = kEmblemSize;
    // Each BMP row is padded to a multiple of 4 bytes: 24 * 3 = 72 needs no padding, while a width
    // of 25 would give (75 + 3) & ~3 = 76.
    const int pitch = (w * 3 + 3) & ~3;
    // The 14-byte file header plus the 40-byte info header put the pixels at byte 54.
    const size_t offBits = 14 + 40;
    // Zero-filled, so header fields left unset read as 0: 54 + 72 * 24 = 1782 bytes.
    std::vector<uint8_t> bmp(offBits + static_cast<size_t>(pitch) * h, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    put_le32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    put_le32(bmp, 10, static_cast<uint32_t>(offBits));
    put_le32(bmp, 14, 40);
    put_le32(bmp, 18, static_cast<uint32_t>(w));
    put_le32(bmp, 22, static_cast<uint32_t>(h));  // positive: bottom row first
    put_le16(bmp, 26, 1);
    put_le16(bmp, 28, 24);
    put_le32(bmp, 30, 0);
    put_le32(bmp, 34, static_cast<uint32_t>(pitch * h));
    put_le32(bmp, 38, 2835);
    put_le32(bmp, 42, 2835);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Doubled offsets keep the centre, which falls between pixels, on whole numbers: x =
            // 11 gives -1 and x = 12 gives 1.
            int dx = 2 * x + 1 - w;
            int dy = 2 * y + 1 - h;
            int d2 = dx * dx + dy * dy;  // in quarter pixels
            struct Rgb {
                uint8_t r, g, b;
            } c{0, 80, 0};
            // Each threshold is 4 * r * r for a radius r in pixels, giving blue inside 4, yellow
            // inside 8, red inside 11 and green beyond: the centre pixel (12, 12) has d2 = 2 and
            // is blue, and the corner (0, 0) has d2 = 1058 > 484 and is green.
            if (d2 <= 4 * 4 * 4)
                c = {30, 60, 200};
            else if (d2 <= 4 * 8 * 8)
                c = {250, 210, 40};
            else if (d2 <= 4 * 11 * 11)
                c = {220, 30, 30};
            // The stripe covers the two diagonals x == y and x == y + 1 inside the ring only; y
            // counts from the top here, so it runs from top left to bottom right.
            if (d2 <= 4 * 11 * 11 && (x - y == 0 || x - y == 1))
                c = {255, 255, 255};
            // Rows are stored bottom-up, pixels as blue, green, red.
            size_t at = offBits + static_cast<size_t>(h - 1 - y) * pitch + static_cast<size_t>(x) * 3;
            bmp[at] = c.b;
            bmp[at + 1] = c.g;
            bmp[at + 2] = c.r;
        }
    }
    return bmp;
}

// ------------------------------------------------------------ drawing
void draw_button(HDC hdc, const RECT &rc, const char *label, bool pressed)
{
    // A pressed button is inverted, a black fill with light outline and label, so one function
    // draws both states.
    SetBrushColor(hdc, pressed ? PIXEL_black : SysPixelIndex[8]);
    FillBox(hdc, rc.left, rc.top, RECTW(rc), RECTH(rc));
    SetPenColor(hdc, pressed ? PIXEL_lightwhite : PIXEL_black);
    Rectangle(hdc, rc.left, rc.top, rc.right - 1, rc.bottom - 1);
    SetBkMode(hdc, BM_TRANSPARENT);
    SetTextColor(hdc, pressed ? PIXEL_lightwhite : PIXEL_black);
    // The charset is global rather than part of hdc, so every text-drawing function sets it before
    // drawing.
    SetTextCharset("ASCII");
    RECT r = rc;
    DrawText(hdc, label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void draw_shapes(HDC hdc)
{
    // Palette swatches.
    for (int i = 1; i <= 14; ++i) {
        // Fourteen swatches, 7 wide at a step of 8, leave a one-pixel gap and span x 6 to 117.
        SetBrushColor(hdc, SysPixelIndex[i]);
        FillBox(hdc, 6 + (i - 1) * 8, 28, 7, 14);
    }
    // Nested rectangles.
    for (int i = 0; i < 4; ++i) {
        SetPenColor(hdc, SysPixelIndex[9 + i]);
        // Each rectangle is 3 pixels inside the last on every side.
        Rectangle(hdc, 6 + 3 * i, 48 + 3 * i, 60 - 3 * i, 88 - 3 * i);
    }
    // A fan of lines.
    SetPenColor(hdc, SysPixelIndex[4]);
    // Six lines go from (66, 88) to the top edge (x 66 to 106) and six to the right edge (y 48 to
    // 88).
    for (int i = 0; i <= 40; i += 8) {
        MoveTo(hdc, 66, 88);
        LineTo(hdc, 66 + i, 48);
        MoveTo(hdc, 66, 88);
        LineTo(hdc, 106, 48 + i);
    }
    // A dotted grid of single pixels.
    for (int y = 50; y < 88; y += 3) {
        // Three columns (112, 115, 118) by thirteen rows (50 to 86) make 39 single pixels.
        for (int x = 112; x < 120; x += 3)
            SetPixel(hdc, x, y, SysPixelIndex[5]);
    }
}

void draw_emblems(HDC hdc)
{
    if (!s_bEmblemLoaded)
        return;
    // Own size at 126..150, the enlarged copy at 156..216 and the small one below at y 60, so none
    // overlap.
    FillBoxWithBitmap(hdc, 126, 28, 0, 0, &s_bmpEmblem);    // own size
    FillBoxWithBitmap(hdc, 156, 28, 60, 60, &s_bmpEmblem);  // scaled up
    FillBoxWithBitmap(hdc, 126, 60, 12, 12, &s_bmpEmblem);  // scaled down
}

struct TextLine {
    const char *label;
    const char *charset;
    const char *text;
    // Only chooses right alignment; the bytes are drawn in the order given.
    bool rightToLeft;
};

const TextLine s_aTextLines[] = {
    {"EN", "ASCII", "Hello, world", false},
    // Chinese (GB2312): "你好，世界" -- hello, world
    {"ZH", "GB2312", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7", false},
    // Japanese (EUC-JP): "こんにちは" -- hello
    {"JA", "EUC-JP", "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF", false},
    // Russian (ISO-8859-5): "Привет" -- hello
    {"RU", "ISO-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", false},
    // Greek (ISO-8859-7): "Γεια σου" -- hello
    {"EL", "ISO-8859-7", "\xC3\xE5\xE9\xE1 \xF3\xEF\xF5", false},
    // Arabic (ISO-8859-6): "مرحبا" -- hello; drawn from the right edge
    {"AR", "ISO-8859-6", "\xE5\xD1\xCD\xC8\xC7", true},
};

void draw_texts(HDC hdc)
{
    SetBkMode(hdc, BM_TRANSPARENT);
    // Rows 20 apart from 98: the sixth starts at 198 and its box ends at 214, above the counter at
    // 226.
    int y = 98;
    for (const TextLine &line : s_aTextLines) {
        SetTextColor(hdc, PIXEL_darkgray);
        SetTextCharset("ASCII");
        TextOut(hdc, 8, y, line.label);
        SetTextColor(hdc, PIXEL_black);
        SetTextCharset(line.charset);
        RECT rc = {32, y, 232, y + 16};
        DrawText(hdc, line.text, -1, &rc, (line.rightToLeft ? DT_RIGHT : DT_LEFT) | DT_SINGLELINE);
        y += 20;
    }
    // Leaves the global charset as the other drawing functions expect.
    SetTextCharset("ASCII");
}

void draw_taps(HDC hdc)
{
    SetBrushColor(hdc, PIXEL_lightwhite);
    // The box is filled first because the text is drawn transparently, and the old count would
    // otherwise show through.
    FillBox(hdc, s_rcTaps.left, s_rcTaps.top, RECTW(s_rcTaps), RECTH(s_rcTaps));
    // "Taps: " plus any int fits easily in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "Taps: %d", s_iTaps);
    SetBkMode(hdc, BM_TRANSPARENT);
    SetTextColor(hdc, PIXEL_black);
    SetTextCharset("ASCII");
    RECT rc = s_rcTaps;
    DrawText(hdc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void draw_page(HDC hdc)
{
    SetBrushColor(hdc, SysPixelIndex[1]);
    FillBox(hdc, 0, 0, SCREEN_WIDTH, 22);
    SetBkMode(hdc, BM_TRANSPARENT);
    SetTextColor(hdc, PIXEL_lightwhite);
    SetTextCharset("ASCII");
    RECT title = {0, 0, SCREEN_WIDTH, 22};
    DrawText(hdc, "PLATFORM SHOWCASE", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    draw_shapes(hdc);
    draw_emblems(hdc);
    draw_texts(hdc);
    draw_taps(hdc);
    draw_button(hdc, s_rcTap, "TAP ME", s_bTapPressed);
    draw_button(hdc, s_rcQuit, "QUIT", s_bQuitPressed);
}

void redraw(HWND hWnd, const RECT &rc)
{
    // TRUE erases the background; drawing happens later, through MSG_PAINT.
    InvalidateRect(hWnd, &rc, TRUE);
}

// ------------------------------------------------------------ the window
int ShowcaseProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_CREATE: {
        std::vector<uint8_t> bmp = make_emblem_bmp();
        // On failure the window still opens and the page is drawn without emblems; take_shot
        // counts it as a failure.
        s_bEmblemLoaded = LoadBitmapFromMem(HDC_SCREEN, &s_bmpEmblem, bmp.data(), bmp.size()) == ERR_BMP_OK;
        if (!s_bEmblemLoaded)
            std::fprintf(stderr, "showcase: the emblem did not load\n");
        return 0;
    }
    case MSG_PAINT: {
        HDC hdc = BeginPaint(hWnd);
        draw_page(hdc);
        EndPaint(hWnd, hdc);
        return 0;
    }
    case MSG_LBUTTONDOWN: {
        // The press position comes as signed low and high words of lParam; presses outside both
        // buttons are ignored.
        int x = LOSWORD(lParam);
        int y = HISWORD(lParam);
        if (PtInRect(&s_rcTap, x, y)) {
            s_bTapPressed = true;
            redraw(hWnd, s_rcTap);
        } else if (PtInRect(&s_rcQuit, x, y)) {
            s_bQuitPressed = true;
            redraw(hWnd, s_rcQuit);
        }
        return 0;
    }
    case MSG_LBUTTONUP: {
        int x = LOSWORD(lParam);
        int y = HISWORD(lParam);
        if (s_bTapPressed) {
            s_bTapPressed = false;
            // A tap counts only when the release also falls inside the button, so pressing and
            // dragging out cancels it; the button is redrawn unpressed either way.
            if (PtInRect(&s_rcTap, x, y)) {
                ++s_iTaps;
                redraw(hWnd, s_rcTaps);
            }
            redraw(hWnd, s_rcTap);
        }
        if (s_bQuitPressed) {
            s_bQuitPressed = false;
            // Drawn unpressed before quitting, so a release outside QUIT just cancels it.
            redraw(hWnd, s_rcQuit);
            if (PtInRect(&s_rcQuit, x, y))
                PostQuitMessage(hWnd);
        }
        return 0;
    }
    case MSG_KEYDOWN:
        if (wParam == SCANCODE_ESCAPE)
            PostQuitMessage(hWnd);
        return 0;
    case MSG_CLOSE:
        PostQuitMessage(hWnd);
        return 0;
    case MSG_DESTROY:
        if (s_bEmblemLoaded) {
            UnloadBitmap(&s_bmpEmblem);
            s_bEmblemLoaded = false;
        }
        return 0;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

// Draws, taps the button once through the window procedure and saves the
// screen; non-zero when any step went wrong.
int take_shot(HWND hWnd, const char *path)
{
    // Each UpdateWindow paints what is pending, so the pressed state is drawn before the release
    // changes it.
    UpdateWindow(hWnd);
    // The middle of the tap button, (68, 268), packed as low and high words to match LOSWORD and
    // HISWORD.
    const LPARAM at = MAKELONG((s_rcTap.left + s_rcTap.right) / 2, (s_rcTap.top + s_rcTap.bottom) / 2);
    SendMessage(hWnd, MSG_LBUTTONDOWN, 0, at);
    UpdateWindow(hWnd);
    bool pressedShown = s_bTapPressed;
    SendMessage(hWnd, MSG_LBUTTONUP, 0, at);
    UpdateWindow(hWnd);
    int rc = 0;
    // The press must have set the flag, the release cleared it and exactly one tap been counted.
    if (!pressedShown || s_bTapPressed || s_iTaps != 1) {
        std::fprintf(stderr, "showcase: the tap was not counted\n");
        rc = 1;
    }
    // No message here: MSG_CREATE already said the emblem did not load.
    if (!s_bEmblemLoaded)
        rc = 1;
    // The screen is saved even after an earlier failure, so the picture can still be looked at.
    if (SaveScreenPNG(path) != 0) {
        std::fprintf(stderr, "showcase: cannot save %s\n", path);
        rc = 1;
    }
    return rc;
}

}  // namespace

int main(int argc, char **argv)
{
    static const char kProgram[] = "showcase";
    enum { OPT_SHOT = TOOL_LONG_ONLY };
    static const struct option kOptions[] = {
        {"shot", required_argument, nullptr, OPT_SHOT}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    const char *shot = nullptr;
    // Leading ':' in the option string makes a missing argument return ':' rather than '?', and
    // opterr = 0 leaves every message to ToolOptionError.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            std::printf("usage: showcase [--shot FILE.png]\n"
                        "       showcase --help\n"
                        "  --shot FILE.png  draw the page, tap its button once, save the screen and exit\n");
            return 0;
        case OPT_SHOT:
            shot = optarg;
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    if (optind < argc)
        return ToolArgumentError(kProgram, "unexpected argument '%s'", argv[optind]);

    SetSysCharset("BG");
    if (!InitMiniGUIExt())
        return 1;
    SetDesktopRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    // Value-initialised, so fields not set below are zero.
    MAINWINCREATE create{};
    create.dwStyle = WS_VISIBLE;
    create.dwExStyle = WS_EX_NONE;
    create.spCaption = "Showcase";
    create.hHosting = HWND_DESKTOP;
    create.MainWindowProc = ShowcaseProc;
    create.lx = 0;
    create.ty = 0;
    create.rx = SCREEN_WIDTH;
    create.by = SCREEN_HEIGHT;
    create.iBkColor = PIXEL_lightwhite;
    HWND hWnd = CreateMainWindow(&create);
    if (hWnd == HWND_INVALID) {
        std::fprintf(stderr, "showcase: no main window (no screen?)\n");
        MiniGUIExtCleanUp();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWNORMAL);

    int rc = 0;
    if (shot != nullptr) {
        // With --shot no message loop runs: SendMessage calls the window procedure directly and
        // the program ends after saving.
        rc = take_shot(hWnd, shot);
    } else {
        MSG msg;
        // Ends once PostQuitMessage is called on QUIT, Escape or close.
        while (GetMessage(&msg, hWnd)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Destroying the window sends MSG_DESTROY, which unloads the emblem before the platform layer
    // is cleaned up.
    DestroyMainWindow(hWnd);
    MainWindowThreadCleanup(hWnd);
    MiniGUIExtCleanUp();
    return rc;
}
