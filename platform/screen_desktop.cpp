// The desktop screen: an SDL2 window showing the 240 x 300 screen scaled up,
// the mouse as the pen, a few keys, typed text, and the buzzer as a sound.
//
// Keys: Escape, Backspace and Return give the device's scan codes 1, 14 and
// 28.  Typed text reaches the windows as MSG_CHAR bytes once text entry was
// switched on (cli_request 11); only ASCII characters are passed on, others
// are dropped, since the screens expect single-byte English entry.  F12
// saves a screenshot.  Closing the window posts the quit message.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/internal.h"

namespace {

SDL_Window *s_pWindow = nullptr;
SDL_Renderer *s_pRenderer = nullptr;
SDL_Texture *s_pTexture = nullptr;
int s_iScale = 2;
int s_iX11Fd = -1;
// Xlib reads events into its own queue while SDL draws; the loop must not
// sleep on the connection with events already waiting there.  The query is
// taken from the Xlib SDL itself loaded.
void *s_pX11Display = nullptr;
void *s_hX11Lib = nullptr;
int (*s_pfnXEventsQueued)(void *display, int mode) = nullptr;
constexpr int kXQueuedAlready = 0;
bool s_bVideoInited = false;
SDL_AudioDeviceID s_AudioDev = 0;
bool s_bAudioFailed = false;
int s_iAudioRate = 22050;
int s_iShotSerial = 0;

constexpr int kMaxScale = 8;
constexpr int kMaxBeepMs = 2000;
constexpr int kNoDescriptorSleepMs = 20;

// Threads SDL starts inherit the mask of the thread that starts them; the
// shell's SIGUSR1/SIGUSR2 handshake must reach the main thread only, so
// both are blocked while SDL may start threads.
class SignalBlock {
public:
    SignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigaddset(&set, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalBlock(const SignalBlock &) = delete;
    SignalBlock &operator=(const SignalBlock &) = delete;

private:
    sigset_t m_old;
};

int setting_scale(void)
{
    std::string v = DeviceSetting("scale", "2");
    char *end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end != '\0' || n < 1 || n > kMaxScale)
        return 2;
    return static_cast<int>(n);
}

void present(void)
{
    if (s_pRenderer == nullptr)
        return;
    SDL_RenderClear(s_pRenderer);
    SDL_RenderCopy(s_pRenderer, s_pTexture, nullptr, nullptr);
    SDL_RenderPresent(s_pRenderer);
}

bool make_dirs(const std::string &dir)
{
    std::string part;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

void save_screenshot(void)
{
    std::string dir = DeviceSetting("screenshot_dir", (DevicePath("/screenshots")).c_str());
    if (!make_dirs(dir)) {
        std::fprintf(stderr, "screenshot: cannot create %s\n", dir.c_str());
        return;
    }
    time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    char name[64];
    std::snprintf(name, sizeof name, "/screen-%04d%02d%02d-%02d%02d%02d-%d.png", tmNow.tm_year + 1900,
                  tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec, ++s_iShotSerial);
    std::string path = dir + name;
    if (SaveScreenPNG(path.c_str()) == 0)
        std::printf("screenshot: %s\n", path.c_str());
    else
        std::fprintf(stderr, "screenshot: cannot write %s\n", path.c_str());
    std::fflush(stdout);
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void pen(bool down, int wx, int wy)
{
    input_pen(down, clamp(wx / s_iScale, 0, SCREEN_WIDTH - 1), clamp(wy / s_iScale, 0, SCREEN_HEIGHT - 1));
}

void handle_key(const SDL_KeyboardEvent &key)
{
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
        input_key(SCANCODE_ESCAPE);
        break;
    case SDLK_BACKSPACE:
        input_key(SCANCODE_BACKSPACE);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        input_key(SCANCODE_ENTER);
        break;
    case SDLK_F12:
        if (!key.repeat)
            save_screenshot();
        break;
    default:
        break;
    }
}

void handle_event(const SDL_Event &ev)
{
    switch (ev.type) {
    case SDL_QUIT:
        PostQuitMessage(HWND_DESKTOP);
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
            PostQuitMessage(HWND_DESKTOP);
        else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            present();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT)
            pen(ev.type == SDL_MOUSEBUTTONDOWN, ev.button.x, ev.button.y);
        break;
    case SDL_KEYDOWN:
        handle_key(ev.key);
        break;
    case SDL_TEXTINPUT:
        for (const char *p = ev.text.text; *p != '\0'; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c < 0x7F)
                input_char(c);
        }
        break;
    default:
        break;
    }
}

void find_x11_descriptor(void)
{
    s_iX11Fd = -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(s_pWindow, &info) != SDL_TRUE)
        return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        s_iX11Fd = ConnectionNumber(info.info.x11.display);
        s_pX11Display = info.info.x11.display;
        s_hX11Lib = SDL_LoadObject("libX11.so.6");
        if (s_hX11Lib != nullptr)
            s_pfnXEventsQueued =
                reinterpret_cast<int (*)(void *, int)>(SDL_LoadFunction(s_hX11Lib, "XEventsQueued"));
        if (s_pfnXEventsQueued == nullptr) {
            // Without the query the loop naps instead of sleeping on the connection.
            s_iX11Fd = -1;
        }
    }
#endif
}

void desktop_close(void);

bool desktop_open(void)
{
    if (s_pWindow != nullptr)
        return true;
    s_iScale = setting_scale();
    {
        SignalBlock block;
        // The shell handles its own signals; SDL must not turn them into events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "desktop screen: %s\n", SDL_GetError());
            return false;
        }
        s_bVideoInited = true;
        // When no display answers, SDL may fall back to a driver that shows
        // nothing (offscreen, dummy): the user would face an invisible
        // window.  Unless such a driver was asked for, that is no desktop.
        const char *pDriver = SDL_GetCurrentVideoDriver();
        const char *pWanted = std::getenv("SDL_VIDEODRIVER");
        if (pDriver == nullptr ||
            ((std::strcmp(pDriver, "offscreen") == 0 || std::strcmp(pDriver, "dummy") == 0 ||
              std::strcmp(pDriver, "evdev") == 0) &&
             (pWanted == nullptr || std::strcmp(pWanted, pDriver) != 0))) {
            std::fprintf(stderr, "desktop screen: no display answers (video driver %s)\n",
                         pDriver != nullptr ? pDriver : "none");
            desktop_close();
            return false;
        }
        s_pWindow = SDL_CreateWindow("CORTALIX simulator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     SCREEN_WIDTH * s_iScale, SCREEN_HEIGHT * s_iScale, SDL_WINDOW_SHOWN);
        if (s_pWindow != nullptr) {
            s_pRenderer = SDL_CreateRenderer(s_pWindow, -1, 0);
            if (s_pRenderer == nullptr)
                s_pRenderer = SDL_CreateRenderer(s_pWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        if (s_pRenderer != nullptr) {
            s_pTexture = SDL_CreateTexture(s_pRenderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                           SCREEN_WIDTH, SCREEN_HEIGHT);
        }
        if (s_pTexture == nullptr) {
            std::fprintf(stderr, "desktop screen: %s\n", SDL_GetError());
            desktop_close();
            return false;
        }
        // Typed text is only wanted once the shell asks for English entry.
        if (startup_text_entry_on())
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    find_x11_descriptor();
    return true;
}

void desktop_flush(const Surface &screen, const RECT &rc)
{
    if (s_pTexture == nullptr || screen.w != SCREEN_WIDTH || screen.h != SCREEN_HEIGHT ||
        screen.px.size() < static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT)
        return;
    RECT all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    RECT r;
    if (!IntersectRect(&r, &rc, &all))
        return;
    SDL_Rect sr{r.left, r.top, RECTW(r), RECTH(r)};
    const uint16_t *src = screen.px.data() + static_cast<size_t>(r.top) * SCREEN_WIDTH + r.left;
    SDL_UpdateTexture(s_pTexture, &sr, src, SCREEN_WIDTH * static_cast<int>(sizeof(uint16_t)));
    present();
}

int desktop_pollfds(struct pollfd *fds, int max)
{
    if (s_iX11Fd < 0 || fds == nullptr || max < 1)
        return 0;
    fds[0].fd = s_iX11Fd;
    fds[0].events = POLLIN;
    fds[0].revents = 0;
    return 1;
}

void desktop_dispatch(void)
{
    if (s_pWindow == nullptr)
        return;
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev) == 1)
        handle_event(ev);
}

int desktop_max_sleep_ms(void)
{
    if (s_iX11Fd < 0)
        return kNoDescriptorSleepMs;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        s_pfnXEventsQueued(s_pX11Display, kXQueuedAlready) > 0)
        return 0;
    return -1;
}

bool open_audio(void)
{
    if (s_AudioDev != 0)
        return true;
    if (s_bAudioFailed)
        return false;
    SignalBlock block;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "desktop screen: no sound: %s\n", SDL_GetError());
        s_bAudioFailed = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = s_iAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    s_AudioDev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s_AudioDev == 0) {
        std::fprintf(stderr, "desktop screen: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_bAudioFailed = true;
        return false;
    }
    SDL_PauseAudioDevice(s_AudioDev, 0);
    return true;
}

// A square wave of the frequency (Hz) for the duration (ms).
void desktop_beep(int frequency, int duration_ms)
{
    if (frequency <= 0 || duration_ms <= 0 || !open_audio())
        return;
    if (duration_ms > kMaxBeepMs)
        duration_ms = kMaxBeepMs;
    if (frequency > s_iAudioRate / 2)
        frequency = s_iAudioRate / 2;
    // Beeps do not pile up behind one another for longer than a second.
    if (SDL_GetQueuedAudioSize(s_AudioDev) > static_cast<Uint32>(s_iAudioRate) * sizeof(int16_t))
        SDL_ClearQueuedAudio(s_AudioDev);
    size_t samples = static_cast<size_t>(s_iAudioRate) * static_cast<size_t>(duration_ms) / 1000;
    std::vector<int16_t> wave(samples);
    const double period = static_cast<double>(s_iAudioRate) / frequency;
    for (size_t i = 0; i < samples; ++i)
        wave[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? 6000 : -6000;
    SDL_QueueAudio(s_AudioDev, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
}

void desktop_close(void)
{
    if (s_AudioDev != 0) {
        SDL_CloseAudioDevice(s_AudioDev);
        s_AudioDev = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s_bAudioFailed = false;
    if (s_pTexture != nullptr)
        SDL_DestroyTexture(s_pTexture);
    if (s_pRenderer != nullptr)
        SDL_DestroyRenderer(s_pRenderer);
    if (s_pWindow != nullptr)
        SDL_DestroyWindow(s_pWindow);
    s_pTexture = nullptr;
    s_pRenderer = nullptr;
    s_pWindow = nullptr;
    s_iX11Fd = -1;
    s_pX11Display = nullptr;
    s_pfnXEventsQueued = nullptr;
    if (s_hX11Lib != nullptr) {
        SDL_UnloadObject(s_hX11Lib);
        s_hX11Lib = nullptr;
    }
    if (s_bVideoInited) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s_bVideoInited = false;
    }
    // Nothing else of SDL in use: let it free what it keeps for itself.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

}  // namespace

void desktop_text_input(bool on)
{
    if (s_pWindow == nullptr)
        return;
    SignalBlock block;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

ScreenBackend g_ScreenDesktop = {
    "desktop",
    desktop_open,
    desktop_flush,
    desktop_pollfds,
    desktop_dispatch,
    desktop_max_sleep_ms,
    nullptr,
    desktop_beep,
    desktop_close,
};
