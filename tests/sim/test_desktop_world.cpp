// The world on a real X display (the virtual-framebuffer X server): the
// launcher, asked for no particular screen, opens the shell in a desktop
// window; what the X server holds in that window, at the window's scale, is
// the main window as the headless screen shows it; a mouse click on QUIT
// ends the world with nothing of it left running.
//
// Skipped when the X server or the X tools are not installed
// (tools/setup.sh installs them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_compare.h"
#include "tests/support/world_driver.h"

#if !defined(WORLD_LAUNCHER_PROG)
#error "the world launcher must be named"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace worlddriver;

constexpr int kScale = 2;                    // the world's default window scale
constexpr int kStartMs = 120000;             // world refresh and start
constexpr int kScreenMs = 45000;             // a screen to settle (X server and shell share 2 loaded cores)
const std::vector<Rect> kMainWindowMoving = {{0, 140, 239, 165}};  // the scrolling line
constexpr size_t kReferenceTolerance = 8;

// The program's full path in PATH, or "" when it is not there.
std::string FindProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// Runs a program with DISPLAY set and returns its standard output; the
// status in *status (-1 when it did not exit normally).
std::string RunOnDisplay(const std::string &display, const std::vector<std::string> &args, int *status)
{
    testsupport::SpawnOptions options;
    options.set = {{"DISPLAY", display}};
    options.bErrorsToOut = false;
    const testsupport::ProgramResult run = testsupport::RunProgram(args, options);
    *status = run.exitCode;
    return run.out;
}

uint32_t Big32(const std::string &d, size_t at)
{
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}

// A window dump (xwd: a big-endian header, the colour map, then ZPixmap
// rows of 32-bit true-colour pixels) as screen pixels: every kScale x kScale
// block must be one colour, which becomes one RGB 5-6-5 pixel.  An empty
// surface when the dump is not such a picture; *why says what is wrong.
Surface ScreenOfWindowDump(const std::string &d, std::string *why)
{
    Surface none;
    if (d.size() < 100) {
        *why = "no window dump";
        return none;
    }
    const uint32_t headerSize = Big32(d, 0), format = Big32(d, 8), width = Big32(d, 16), height = Big32(d, 20),
                   byteOrder = Big32(d, 28), bitsPerPixel = Big32(d, 44), bytesPerLine = Big32(d, 48),
                   redMask = Big32(d, 56), greenMask = Big32(d, 60), blueMask = Big32(d, 64),
                   colours = Big32(d, 76);
    if (format != 2 || bitsPerPixel != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) {
        *why = "not a 32-bit true-colour dump";
        return none;
    }
    if (width != SCREEN_WIDTH * kScale || height != SCREEN_HEIGHT * kScale) {
        *why = "window of " + std::to_string(width) + " x " + std::to_string(height);
        return none;
    }
    const uint64_t pixelsAt = uint64_t(headerSize) + uint64_t(colours) * 12;
    if (bytesPerLine < width * 4 || pixelsAt + uint64_t(bytesPerLine) * height > d.size()) {
        *why = "short window dump";
        return none;
    }
    auto rgbAt = [&](uint32_t x, uint32_t y) {
        const size_t at = pixelsAt + size_t(y) * bytesPerLine + size_t(x) * 4;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(d.data() + at);
        return byteOrder == 0 ? (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                              : (uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    };
    Surface s;
    s.resize(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t rgb = rgbAt(x * kScale, y * kScale);
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx)
                    if (rgbAt(x * kScale + dx, y * kScale + dy) != rgb) {
                        *why = "screen pixel " + std::to_string(x) + "," + std::to_string(y) + " is not one colour";
                        return none;
                    }
            s.row(y)[x] = uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
        }
    return s;
}

class DesktopWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xwininfo", "xwd", "xdotool"}) {
            m_tools[tool] = FindProgram(tool);
            ASSERT_FALSE(m_tools[tool].empty()) << tool << " is not installed (tools/setup.sh installs it)";
        }
        UsePrivateKeys();
        m_world = m_root.path;
        ASSERT_NO_FATAL_FAILURE(StartDisplay());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << WorldReport(m_scratch.path / "launcher.out", m_world);
        }
        if (m_launcher > 0) {
            kill(m_launcher, SIGTERM);
            if (WaitExit(m_launcher, 20000) < 0) {
                kill(m_launcher, SIGKILL);
                waitpid(m_launcher, nullptr, 0);
            }
        }
        for (pid_t pid : WorldProcesses(m_world))
            kill(pid, SIGKILL);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            if (WaitExit(m_server, 5000) < 0) {
                kill(m_server, SIGKILL);
                waitpid(m_server, nullptr, 0);
            }
        }
        RemoveSegments();
    }

    // Starts the X server on a display number it picks itself.
    void StartDisplay()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The server writes its display number to the pipe it inherits.
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        m_server = testsupport::Spawn({m_tools["Xvfb"], "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                       "800x700x24", "-nolisten", "tcp"},
                                      "/dev/null", options);
        ASSERT_GT(m_server, 0);
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            struct pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0)
                break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "the X server did not start";
        m_display = ":" + number.substr(0, number.find('\n'));
    }

    // The shell's window on the display: its id, or "" when it is not there
    // (yet); its size in *size.
    std::string ShellWindow(std::string *size)
    {
        int status = -1;
        const std::string tree = RunOnDisplay(m_display, {m_tools["xwininfo"], "-root", "-tree"}, &status);
        std::istringstream lines(tree);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find("\"CORTALIX simulator\"") == std::string::npos)
                continue;
            std::istringstream words(line);
            std::string id, word;
            words >> id;
            while (words >> word)
                if (word.find('x') != std::string::npos && word.find('+') != std::string::npos)
                    break;
            *size = word.substr(0, word.find('+'));
            return id;
        }
        return "";
    }

    // The window's pixels as the X server holds them.
    Surface WindowScreen(const std::string &id, std::string *why)
    {
        int status = -1;
        const std::string dump = RunOnDisplay(m_display, {m_tools["xwd"], "-id", id, "-silent"}, &status);
        if (status != 0) {
            *why = "xwd failed";
            return Surface();
        }
        return ScreenOfWindowDump(dump, why);
    }

    std::map<std::string, std::string> m_tools;
    TempDir m_root, m_scratch;
    fs::path m_world;
    std::string m_display;
    pid_t m_server = -1;
    pid_t m_launcher = -1;
};

TEST_F(DesktopWorld, ShellOpensInARealWindowShowsTheMainWindowAndQuitsOnAClick)
{
    const fs::path out = m_scratch.path / "launcher.out";
    SpawnOptions options;
    options.deathSignal = SIGTERM;
    options.unset = {"CORTALIX_ROOT",     "CORTALIX_SCREEN", "CORTALIX_CONTROL_SOCKET", "CORTALIX_SCALE",
                     "CORTALIX_LANGUAGE", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // No sound card; SDL's software renderer (the GL ones load libraries
    // whose allocations the leak checker cannot attribute); no session bus of
    // whoever runs the test (SDL asks it for input methods).
    options.set = {{"DISPLAY", m_display},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"SDL_RENDER_DRIVER", "software"},
                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_scratch.path / "no-bus").string()}};
    // In the sanitizer build the X libraries that SDL loads keep a few
    // blocks to the end, where the leak checker sees them without a stack to
    // tell them from ours; memory errors are still caught.  Leaks of the
    // shell's own code are checked by the headless and desktop screen tests.
#ifdef __SANITIZE_ADDRESS__
    const char *asan = std::getenv("ASAN_OPTIONS");
    options.set.push_back({"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"});
#endif
    options.bNullInput = true;
    m_launcher = Spawn({WORLD_LAUNCHER_PROG, "--world", m_world.string()}, out, options);
    ASSERT_GT(m_launcher, 0);
    ASSERT_TRUE(WaitFor([&] { return ReadText(out).find("world: shell running") != std::string::npos; }, kStartMs))
        << "the launcher did not report the running shell";
    EXPECT_NE(ReadText(out).find("desktop window"), std::string::npos) << "a display is there: no headless screen";

    std::string id, size;
    ASSERT_TRUE(WaitFor([&] { return !(id = ShellWindow(&size)).empty(); }, kScreenMs)) << "no shell window on "
                                                                                        << m_display;
    EXPECT_EQ(size, std::to_string(SCREEN_WIDTH * kScale) + "x" + std::to_string(SCREEN_HEIGHT * kScale));

    // What the X server shows: the main window with its toolbar.
    std::string why;
    // The toolbar's top line is dark across the screen, the START button's
    // face above it light: a window that is still black is not shown yet.
    const auto toolbarShown = [](const Surface &s) {
        if (s.w != SCREEN_WIDTH || s.h != SCREEN_HEIGHT)
            return false;
        int dark = 0, light = 0;
        for (int x = 0; x < s.w; ++x) {
            dark += s.px[static_cast<size_t>(262) * s.w + x] == 0;
            light += s.px[static_cast<size_t>(240) * s.w + x] != 0;
        }
        return dark > SCREEN_WIDTH / 2 && light > SCREEN_WIDTH / 2;
    };
    const Surface shown = WaitForSettledScreen([&] { return WindowScreen(id, &why); }, toolbarShown, kScreenMs,
                                               kMainWindowMoving);
    ASSERT_GT(shown.w, 0) << "the window never showed the main window: " << why;
    EXPECT_TRUE(ImageNearlyMatchesReference(Masked(shown, kMainWindowMoving), "e2e_main_window", kReferenceTolerance));

    // A click on QUIT (its screen point, at the window's scale).
    int status = -1;
    RunOnDisplay(m_display,
                 {m_tools["xdotool"], "mousemove", "--window", id, std::to_string(30 * kScale),
                  std::to_string(280 * kScale), "click", "1"},
                 &status);
    ASSERT_EQ(status, 0) << "xdotool";
    const int launcherStatus = WaitExit(m_launcher, 30000);
    ASSERT_GE(launcherStatus, 0) << "QUIT did not end the world";
    m_launcher = -1;
    EXPECT_TRUE(WIFEXITED(launcherStatus) && WEXITSTATUS(launcherStatus) == 0) << launcherStatus;
    EXPECT_TRUE(WorldProcesses(m_world).empty()) << "processes of the world left running";
    EXPECT_TRUE(ShellWindow(&size).empty()) << "the window stayed open";
}

}  // namespace
