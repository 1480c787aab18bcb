// The desktop screen, run under SDL's offscreen video driver and dummy audio
// driver so that no display or sound card is needed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gui.h"
#include "platform/internal.h"
#include "tests/support/headless_fixture.h"

namespace {

std::vector<MSG> s_vecMsgs;

int RecordProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_LBUTTONDOWN || message == MSG_LBUTTONUP || message == MSG_KEYDOWN || message == MSG_CHAR)
        s_vecMsgs.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

class DesktopScreen : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        setenv("CORTALIX_SCREEN", "desktop", 1);
        setenv("CORTALIX_SCALE", "3", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL's software renderer and window framebuffer: the GL ones load
        // Mesa, whose unloaded libraries leave allocations the leak checker
        // cannot attribute.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        s_vecMsgs.clear();
    }
    void TearDown() override
    {
        HeadlessTest::TearDown();
        unsetenv("CORTALIX_SCALE");
    }

    // The desktop window SDL made for the screen.
    static SDL_Window *sdlWindow()
    {
        for (Uint32 id = 1; id < 16; ++id) {
            if (SDL_Window *w = SDL_GetWindowFromID(id))
                return w;
        }
        return nullptr;
    }

    // Reads one pixel of what the window shows, in window coordinates.
    static bool shownPixel(int x, int y, uint8_t *r, uint8_t *g, uint8_t *b)
    {
        SDL_Window *w = sdlWindow();
        SDL_Renderer *ren = w ? SDL_GetRenderer(w) : nullptr;
        if (ren == nullptr)
            return false;
        Uint32 px = 0;
        SDL_Rect one{x, y, 1, 1};
        if (SDL_RenderReadPixels(ren, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0)
            return false;
        *r = static_cast<uint8_t>(px >> 16);
        *g = static_cast<uint8_t>(px >> 8);
        *b = static_cast<uint8_t>(px);
        return true;
    }

    static void push(const SDL_Event &ev)
    {
        SDL_Event copy = ev;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }

    static void pushButton(Uint32 type, int x, int y)
    {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = x;
        ev.button.y = y;
        push(ev);
    }

    static void pushKey(SDL_Keycode sym)
    {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = sym;
        push(ev);
    }

    static void pushText(const char *text)
    {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        std::strncpy(ev.text.text, text, sizeof ev.text.text - 1);
        push(ev);
    }
};

TEST_F(DesktopScreen, ShowsTheScreenScaledAndBeeps)
{
    const gal_pixel red = 0xF800;
    HWND h = MakeWindow(RecordProc, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, red);
    ASSERT_NE(h, HWND_INVALID);
    ASSERT_EQ(screen_backend(), &g_ScreenDesktop);

    SDL_Window *w = sdlWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "CORTALIX simulator");
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww, SCREEN_WIDTH * 3);
    EXPECT_EQ(wh, SCREEN_HEIGHT * 3);

    // SDL's threads are started with the user signals blocked; the caller's
    // mask is given back.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGUSR1), 0);
    EXPECT_EQ(sigismember(&mask, SIGUSR2), 0);

    // The offscreen driver has no connection descriptor: the loop naps.
    struct pollfd fds[4];
    EXPECT_EQ(g_ScreenDesktop.pollfds(fds, 4), 0);
    EXPECT_EQ(g_ScreenDesktop.max_sleep_ms(), 20);

    // A blue box in the middle of a red screen, shown three times as large.
    PumpFor(60);
    HDC hdc = GetClientDC(h);
    SetBrushColor(hdc, 0x001F);
    FillBox(hdc, 100, 100, 10, 10);
    ReleaseDC(hdc);
    PumpFor(60);
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(shownPixel(5, 5, &r, &g, &b)) << SDL_GetError();
    EXPECT_GT(r, 200);
    EXPECT_LT(b, 50);
    ASSERT_TRUE(shownPixel(3 * 100 + 1, 3 * 100 + 1, &r, &g, &b));
    EXPECT_LT(r, 50);
    EXPECT_GT(b, 200);
    ASSERT_TRUE(shownPixel(3 * 110 + 1, 3 * 110 + 1, &r, &g, &b));
    EXPECT_GT(r, 200);

    // Rectangles partly or wholly off the screen are clipped, not read past.
    Surface &screen = screen_surface();
    g_ScreenDesktop.flush(screen, RECT{-50, -50, 500, 500});
    g_ScreenDesktop.flush(screen, RECT{300, 400, 310, 410});
    g_ScreenDesktop.flush(screen, RECT{10, 10, 10, 10});

    // Sound is opened by the first beep only.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    int beeps = device_beep_count();
    Tone(1000, 100);
    Ping();
    EXPECT_EQ(device_beep_count(), beeps + 2);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(DesktopScreen, MouseKeysAndTypedTextBecomeMessages)
{
    HWND h = MakeWindow(RecordProc, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    ASSERT_NE(h, HWND_INVALID);
    ASSERT_EQ(screen_backend(), &g_ScreenDesktop);

    pushButton(SDL_MOUSEBUTTONDOWN, 3 * 50 + 2, 3 * 100 + 1);
    pushButton(SDL_MOUSEBUTTONUP, 3 * 239 + 2, 3 * 299 + 2);
    // Motion and other buttons are not the pen.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 30;
    push(motion);
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    push(right);
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_RETURN);
    pushKey(SDLK_a);

    // Text only counts once English entry was asked for; then ASCII only.
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
    int32_t rec[7] = {-1, 342, 1, 1, 0, 0, 0};
    REQUEST req{REQID_IMEMESSAGE, rec, sizeof rec};
    ASSERT_EQ(cli_request(&req, nullptr, 0), 0);
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
    pushText("a\xC3\xA9!");

    // In the order the events came: the 'a' key and the right button give
    // nothing, the e-acute of the text is dropped.
    const struct {
        int message;
        WPARAM wParam;
        int x, y;
    } expect[] = {
        {MSG_LBUTTONDOWN, 0, 50, 100},
        {MSG_LBUTTONUP, 0, 239, 299},
        {MSG_KEYDOWN, SCANCODE_ESCAPE, 0, 0},
        {MSG_KEYDOWN, SCANCODE_BACKSPACE, 0, 0},
        {MSG_KEYDOWN, SCANCODE_ENTER, 0, 0},
        {MSG_CHAR, 'a', 0, 0},
        {MSG_CHAR, '!', 0, 0},
    };
    const size_t n = sizeof expect / sizeof expect[0];
    ASSERT_TRUE(PumpUntil([n] { return s_vecMsgs.size() >= n; }, 2000)) << s_vecMsgs.size();
    PumpFor(50);
    ASSERT_EQ(s_vecMsgs.size(), n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(s_vecMsgs[i].message, expect[i].message) << "message " << i;
        EXPECT_EQ(s_vecMsgs[i].wParam, expect[i].wParam) << "message " << i;
        if (expect[i].message == MSG_LBUTTONDOWN || expect[i].message == MSG_LBUTTONUP) {
            EXPECT_EQ(LOSWORD(s_vecMsgs[i].lParam), expect[i].x) << "message " << i;
            EXPECT_EQ(HISWORD(s_vecMsgs[i].lParam), expect[i].y) << "message " << i;
        }
    }
}

TEST_F(DesktopScreen, F12SavesAScreenshotAndClosingQuits)
{
    const std::string dir = m_strRoot + "/shots/here";
    setenv("CORTALIX_SCREENSHOT_DIR", dir.c_str(), 1);
    HWND h = MakeWindow(RecordProc, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0x07E0);
    ASSERT_NE(h, HWND_INVALID);
    ASSERT_EQ(screen_backend(), &g_ScreenDesktop);

    pushKey(SDLK_F12);
    PumpFor(60);
    unsetenv("CORTALIX_SCREENSHOT_DIR");
    std::vector<std::string> shots;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        shots.push_back(entry.path().string());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find(".png"), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(shots[0]), 100u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    MSG msg;
    int rounds = 0;
    while (GetMessage(&msg, 0) != 0 && rounds < 1000) {
        DispatchMessage(&msg);
        ++rounds;
    }
    EXPECT_LT(rounds, 1000);
}

}  // namespace
