// The world of the end-to-end tests: the world launcher refreshes a fresh
// world and starts the printer and interface box simulators and the shell on
// the headless screen; the test drives the screen with simctl like a finger
// would and reads the ARVENA program's log.  Screens of every step go to
// <build>/e2e_artifacts/ under the test's prefix.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/world_driver.h"

#if !defined(WORLD_LAUNCHER_PROG) || !defined(SIMCTL_PROG) || !defined(TEST_BUILD_DIR)
#error "the world launcher, simctl and the build directory must be named"
#endif

namespace e2eworld {

namespace fs = std::filesystem;
using namespace testproc;
using namespace worlddriver;

struct Point {
    int x, y;
};

// Where the finger goes.
constexpr Point kStart{120, 215};         // main window: START
constexpr Point kQuit{30, 280};           // main window toolbar: QUIT
constexpr Point kBoxInfo{150, 280};       //                      BOX INFO.
constexpr Point kDialogButton{120, 270};  // the one button of the version and download dialogs
constexpr Point kPageUp{60, 243};         // make grid: PAGE UP
constexpr Point kPageDown{180, 243};      // make grid: PAGE DOWN
constexpr Point kFirstMake{40, 58};       // make grid: the first cell
constexpr Point kFirstVersion{120, 39};   // version list: the first row
constexpr Point kVersionOk{200, 243};     // version list bar: OK
constexpr Point kSelectionBack{90, 280};  // selection toolbar: BACK
constexpr Point kHome{30, 280};           // diagnostic screens: HOME
constexpr Point kBack{90, 280};           //                     BACK
constexpr Point kPrint{150, 280};         //                     PRINT
// The middle of a menu's item k: rows of 24.5 pixels under the 24-pixel title.
constexpr Point MenuItem(int k)
{
    return {120, 36 + 49 * k / 2};
}

// The download dialog's progress bar, inside its frame.
constexpr int kBarLeft = 13, kBarRight = 226, kBarRow = 204;

// Pixels a reference comparison tolerates (antialiasing-free drawing: a few).
constexpr size_t kReferenceTolerance = 8;

// Generous waits (the ASan build on a busy machine is slow), together below
// the test's time limit so that a failure still reports its logs.
constexpr int kStartMs = 60000;
constexpr int kScreenMs = 20000;
constexpr int kDownloadMs = 60000;
constexpr int kPrintMs = 20000;

// The ARVENA program's log from its start to its first menu.
inline std::vector<std::string> FirstMenuLog(int iLanguage = 0)
{
    return {"enter " + std::to_string(iLanguage), "show main"};
}

inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bool Same(const Surface &a, const Surface &b)
{
    return a.h == b.h && SameRows(a, b, 0, a.h);
}

inline uint16_t Pixel(const Surface &s, int x, int y)
{
    return s.px[static_cast<size_t>(y) * s.w + x];
}

// Pixels of a rectangle that differ from the colour of its top left corner.
inline int InkIn(const Surface &s, const Rect &r)
{
    const uint16_t paper = Pixel(s, r.left, r.top);
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            n += Pixel(s, x, y) != paper;
    return n;
}

// Pixels of a rectangle in one colour.
inline int CountColour(const Surface &s, const Rect &r, uint16_t colour)
{
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            n += Pixel(s, x, y) == colour;
    return n;
}

// A row drawn dark all across: the frame line of a list.
inline bool DarkRow(const Surface &s, int y)
{
    for (int x = 0; x < s.w; ++x) {
        uint8_t r, g, b;
        Pixel2RGB(HDC_INVALID, Pixel(s, x, y), &r, &g, &b);
        if (r + g + b > 3 * 96)
            return false;
    }
    return true;
}

// A screen of a diagnostic program as the program sent it: the body above
// its two button bars, and BACK drawn in black (enabled: the screen has not
// been answered yet).  The show window's waiting screen has no bars; an
// answered menu greys BACK.
inline bool FreshMenu(const Surface &s)
{
    return DarkRow(s, 223) && DarkRow(s, 261) && CountColour(s, {62, 265, 118, 296}, 0) > 10;
}

class EndToEndWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateKeys();
        m_world = m_root.path;
        m_work = m_world / "mnt/GAG/CORTALIX";
        m_version = m_work / "VEHICLES/ARVENA/V11.20";
        m_socket = m_world / "sim/screen.sock";
        m_screen.simctl = SIMCTL_PROG;
        m_screen.socket = m_socket;
        m_screen.png = m_lastPng;
        m_screen.timeoutSeconds = 60;
        m_artifacts = fs::path(TEST_BUILD_DIR) / "e2e_artifacts";
        fs::create_directories(m_artifacts);
        for (const auto &old : fs::directory_iterator(m_artifacts))
            if (old.path().filename().string().rfind(m_artifactPrefix, 0) == 0)
                fs::remove(old.path());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << WorldReport(m_scratch.path / "launcher.out", m_world);
            std::cerr << "---- DIAG_LOG.TXT\n" << ReadText(m_version / "DIAG_LOG.TXT");
            const fs::path failure = m_artifacts / (m_artifactPrefix + "failure.png");
            if (m_launcher > 0 && Simctl("png " + failure.string()) == 0)
                std::cerr << "---- screen at the failure: " << failure.string() << "\n";
        }
        if (m_launcher > 0) {
            // The launcher ends its world on TERM.
            kill(m_launcher, SIGTERM);
            if (!WaitFor([&] { return LauncherEnded(); }, 20000)) {
                kill(m_launcher, SIGKILL);
                waitpid(m_launcher, nullptr, 0);
                m_launcher = -1;
            }
        }
        // Whatever of this test's world outlived its launcher.
        for (pid_t pid : WorldProcesses(m_world))
            kill(pid, SIGKILL);
        RemoveSegments();
    }

    // Starts the world launcher on the headless screen, with the device's
    // system-language value iDeviceLanguage, and waits until the shell runs.
    void StartWorld(int iDeviceLanguage = 0)
    {
        const fs::path out = m_scratch.path / "launcher.out";
        SpawnOptions options;
        // A test that dies ends the world through the launcher.
        options.deathSignal = SIGTERM;
        options.unset = {"CORTALIX_ROOT",     "CORTALIX_SCREEN", "CORTALIX_CONTROL_SOCKET",
                         "CORTALIX_LANGUAGE", "DISPLAY",         "WAYLAND_DISPLAY"};
        if (iDeviceLanguage != 0)
            options.set = {{"CORTALIX_LANGUAGE", std::to_string(iDeviceLanguage)}};
        options.bNullInput = true;
        m_launcher = Spawn({WORLD_LAUNCHER_PROG, "--world", m_world.string(), "--headless"}, out, options);
        ASSERT_GE(m_launcher, 0);
        ASSERT_TRUE(WaitFor(
            [&] { return ReadText(out).find("world: shell running") != std::string::npos || LauncherEnded(); },
            kStartMs))
            << "the launcher did not report the running shell";
        ASSERT_NE(ReadText(out).find("world: shell running"), std::string::npos) << "the launcher ended early";
        ASSERT_EQ(Simctl("idle"), 0) << "the shell's screen does not answer";
    }

    // Whether the launcher has ended (it is reaped then; its wait status in
    // m_launcherStatus).
    bool LauncherEnded()
    {
        if (m_launcher > 0 && waitpid(m_launcher, &m_launcherStatus, WNOHANG) == m_launcher)
            m_launcher = -1;
        return m_launcher <= 0;
    }

    int Simctl(const std::string &command) { return m_screen.Simctl(command); }

    // A tap, answered once the shell has handled it.
    bool Tap(Point p) { return m_screen.Tap(p.x, p.y); }

    // The screen as the shell shows it now (also left in m_lastPng).
    Surface Screen()
    {
        Surface s;
        return m_screen.Take(&s) ? s : Surface();
    }

    // Waits for a screen that has stopped changing (outside `moving`) and
    // passes `wanted`; an empty surface when none comes in time.
    Surface WaitForScreen(const std::function<bool(const Surface &)> &wanted, int timeoutMs = kScreenMs,
                          const std::vector<Rect> &moving = {})
    {
        return WaitForSettledScreen([this] { return Screen(); }, wanted, timeoutMs, moving);
    }

    // Keeps the screen last taken as an artifact of the run.
    void Keep(const std::string &name)
    {
        std::error_code ec;
        fs::copy_file(m_lastPng, m_artifacts / (m_artifactPrefix + name + ".png"), fs::copy_options::overwrite_existing,
                      ec);
    }

    std::vector<std::string> ProgramLog() { return Lines(ReadText(m_version / "DIAG_LOG.TXT")); }

    bool LogBecomes(const std::vector<std::string> &expected, int timeoutMs = kScreenMs)
    {
        return WaitFor([&] { return ProgramLog() == expected; }, timeoutMs);
    }

    // How often a line stands in the program's log.
    int LogCount(const std::string &line)
    {
        const std::vector<std::string> log = ProgramLog();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    std::string BoxLog() { return ReadText(m_world / "sim/log/box_sim.log"); }

    // From the main window to the ARVENA program's first menu, the way a
    // user goes: START, the version dialog's OK, ARVENA (the first cell of
    // the grid), its newest version V11.20, OK, the download, OK.  The
    // program's log then holds its start.
    void ToArvenaMainMenu(int iLanguage)
    {
        const auto mainWindowShown = [](const Surface &s) {
            return DarkRow(s, 262) && InkIn(s, {30, 25, 209, 130}) > 2000;
        };
        ASSERT_GT(WaitForScreen(mainWindowShown, kScreenMs, {{0, 140, 239, 165}}).w, 0) << "the main window";
        ASSERT_TRUE(Tap(kStart));
        ASSERT_GT(WaitForScreen([&](const Surface &s) {
                      return DarkRow(s, 239) && DarkRow(s, 242) && BoxLog().find("identity") != std::string::npos;
                  }).w,
                  0)
            << "the version dialog";
        ASSERT_TRUE(Tap(kDialogButton));
        ASSERT_GT(WaitForScreen([&](const Surface &s) { return DarkRow(s, 24) && InkIn(s, {4, 28, 76, 86}) > 40; }).w,
                  0)
            << "the make grid";
        const Surface grid = Screen();
        ASSERT_TRUE(Tap(kFirstMake));
        const Surface versions =
            WaitForScreen([&](const Surface &s) { return DarkRow(s, 148) && !SameRows(s, grid, 0, 224); });
        ASSERT_GT(versions.w, 0) << "ARVENA's version list";
        ASSERT_TRUE(Tap(kFirstVersion));
        ASSERT_GT(WaitForScreen([&](const Surface &s) {
                      return !SameRows(s, versions, 0, 300) && InkIn(s, {4, 152, 235, 220}) > 100;
                  }).w,
                  0)
            << "the description of the version";
        ASSERT_TRUE(Tap(kVersionOk));
        ASSERT_TRUE(WaitFor([&] { return BoxLog().find("reset: program running") != std::string::npos; },
                            kDownloadMs))
            << "the download into the box simulator";
        // The finished download: its dialog's progress bar full.
        ASSERT_GT(WaitForScreen([&](const Surface &s) {
                      int filled = 0;
                      const uint16_t fill = Pixel(s, kBarLeft + 1, kBarRow);
                      for (int x = kBarLeft; x <= kBarRight; ++x)
                          filled += Pixel(s, x, kBarRow) == fill;
                      return DarkRow(s, 242) && filled == kBarRight - kBarLeft + 1 &&
                             fill != Pixel(s, 5, kBarRow);
                  }).w,
                  0)
            << "the finished download with a full progress bar";
        ASSERT_TRUE(Tap(kDialogButton));
        ASSERT_TRUE(LogBecomes(FirstMenuLog(iLanguage))) << "the program's first menu";
        ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s); }).w, 0) << "ARVENA's main menu";
    }

    TempDir m_root, m_scratch;
    fs::path m_world, m_work, m_version, m_socket, m_artifacts;
    fs::path m_lastPng = m_scratch.path / "screen.png";
    // Artifacts of the test are named <prefix><name>.png.
    std::string m_artifactPrefix = "world_";
    WorldScreen m_screen;
    pid_t m_launcher = -1;
    int m_launcherStatus = -1;
};

}  // namespace e2eworld
