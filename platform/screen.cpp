// Choice of the screen backend and screenshots.
//
// The backend is chosen once, when the first window is created (never
// earlier: the shell forks its helper processes before that, and they must
// not inherit a display connection or the control socket).  The device
// setting "screen" (environment CORTALIX_SCREEN) says which:
//   "desktop"  - a window on the PC's desktop; when it cannot be opened the
//                headless screen is used instead, with a console line;
//   "headless" - the in-memory screen driven through its control socket;
//   "auto"     - the desktop when DISPLAY or WAYLAND_DISPLAY is set and the
//                desktop screen opens, else headless (also for unknown values).
// The backend is closed when the process that opened it exits.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device.h"
#include "internal.h"

namespace {

ScreenBackend *s_pBackend = nullptr;
bool s_bChosen = false;
pid_t s_iOwner = 0;

void close_at_exit(void)
{
    // Children forked after the screen opened leave it alone.
    if (s_pBackend != nullptr && getpid() == s_iOwner && s_pBackend->close != nullptr)
        s_pBackend->close();
    s_pBackend = nullptr;
}

bool env_set(const char *name)
{
    const char *v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

bool try_open(ScreenBackend *backend)
{
    return backend->open != nullptr && backend->open();
}

ScreenBackend *choose(void)
{
    std::string mode = DeviceSetting("screen", "auto");
    for (char &c : mode)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mode != "desktop" && mode != "headless" && mode != "auto") {
        std::printf("screen: unknown screen \"%s\", choosing automatically\n", mode.c_str());
        mode = "auto";
    }
    if (mode == "desktop") {
        if (try_open(&g_ScreenDesktop))
            return &g_ScreenDesktop;
        std::printf("screen: the desktop screen cannot be opened; using the headless screen\n");
    } else if (mode == "auto" && (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"))) {
        if (try_open(&g_ScreenDesktop))
            return &g_ScreenDesktop;
        std::printf("screen: no desktop screen; using the headless screen\n");
    }
    if (try_open(&g_ScreenHeadless))
        return &g_ScreenHeadless;
    std::printf("screen: no screen could be opened\n");
    return nullptr;
}

}  // namespace

ScreenBackend *screen_backend(void)
{
    if (s_bChosen)
        return s_pBackend;
    s_bChosen = true;
    s_pBackend = choose();
    std::fflush(stdout);
    if (s_pBackend != nullptr) {
        s_iOwner = getpid();
        std::atexit(close_at_exit);
    }
    return s_pBackend;
}

BOOL screen_is_open(void)
{
    return s_pBackend != nullptr ? TRUE : FALSE;
}

int SaveScreenPNG(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    return png_write_rgb565(path, screen_surface()) == 0 ? 0 : -1;
}
