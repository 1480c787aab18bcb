// End to end through the whole simulator world, as a user runs it: the world
// launcher refreshes a fresh world and starts the printer and interface box
// simulators and the shell on the headless screen; the test drives the
// screen with simctl like a finger would:
//
//   START -> the box's version dialog -> OK -> the make grid (two pages) ->
//   ARVENA -> V11.20 -> OK -> the download into the box, with its progress
//   -> OK -> the ARVENA program's menus (ENGINE, SPECIAL FUNCTIONS, BACK,
//   HOME) -> PRINT (the paper must hold the legible report) -> BACK ends the
//   program -> back to the main window -> QUIT.
//
// After QUIT the launcher must exit 0 and leave no process of the world, and
// the box simulator must hold the version's DOWNLOAD.BIN.  Screens of every
// step go to <build>/e2e_artifacts/; some are compared with references in
// tests/ref/ (UPDATE_REFERENCE_IMAGES=1 rewrites them).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "sim/PrinterStream.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/printed_text.h"
#include "tests/support/screen_compare.h"
#include "tests/support/world_driver.h"

#if !defined(WORLD_LAUNCHER_PROG) || !defined(SIMCTL_PROG) || !defined(TEST_BUILD_DIR) || !defined(ARVENA_DIAG_PROG)
#error "the world launcher, simctl, the ARVENA program and the build directory must be named"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace worlddriver;

struct Point {
    int x, y;
};

// Where the finger goes.
constexpr Point kStart{120, 215};            // main window: START
constexpr Point kQuit{30, 280};              // main window toolbar: QUIT
constexpr Point kBoxInfo{150, 280};          //                      BOX INFO.
constexpr Point kDialogButton{120, 270};     // the one button of the version and download dialogs
constexpr Point kPageUp{60, 243};            // make grid: PAGE UP
constexpr Point kPageDown{180, 243};         // make grid: PAGE DOWN
constexpr Point kFirstMake{40, 58};          // make grid: the first cell
constexpr Point kFirstVersion{120, 39};      // version list: the first row
constexpr Point kVersionOk{200, 243};        // version list bar: OK
constexpr Point kSelectionBack{90, 280};     // selection toolbar: BACK
constexpr Point kHome{30, 280};              // diagnostic screens: HOME
constexpr Point kBack{90, 280};              //                     BACK
constexpr Point kPrint{150, 280};            //                     PRINT
// The middle of a menu's item k: rows of 24.5 pixels under the 24-pixel title.
constexpr Point MenuItem(int k)
{
    return {120, 36 + 49 * k / 2};
}

// The main window's scrolling line moves on by itself.
const std::vector<Rect> kMainWindowMoving = {{0, 140, 239, 165}};
// The grid's nine cells, inside their lines (make grid of the selection window).
Rect GridCell(int k)
{
    const int col = k % 3, row = k / 3;
    return {col * 80 + 4, 24 + row * 66 + 4, col * 80 + 76, 24 + row * 66 + 62};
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
const std::vector<std::string> kFirstMenu = {"enter 0", "show main"};

std::vector<std::string> Lines(const std::string &text)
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

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool Same(const Surface &a, const Surface &b)
{
    return a.h == b.h && SameRows(a, b, 0, a.h);
}

uint16_t Pixel(const Surface &s, int x, int y)
{
    return s.px[static_cast<size_t>(y) * s.w + x];
}

// Pixels of a rectangle that differ from the colour of its top left corner.
int InkIn(const Surface &s, const Rect &r)
{
    const uint16_t paper = Pixel(s, r.left, r.top);
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            n += Pixel(s, x, y) != paper;
    return n;
}

// A row drawn dark all across: the frame line of a list.
bool DarkRow(const Surface &s, int y)
{
    for (int x = 0; x < s.w; ++x) {
        uint8_t r, g, b;
        Pixel2RGB(HDC_INVALID, Pixel(s, x, y), &r, &g, &b);
        if (r + g + b > 3 * 96)
            return false;
    }
    return true;
}

// A menu as the program sent it: the body above its two button bars, and
// BACK drawn in black (enabled: the menu has not been answered yet).  The
// show window's waiting screen has no bars; an answered menu greys BACK.
bool FreshMenu(const Surface &s)
{
    int black = 0;
    for (int y = 265; y <= 296; ++y)
        for (int x = 62; x <= 118; ++x)
            black += Pixel(s, x, y) == 0;
    return DarkRow(s, 223) && DarkRow(s, 261) && black > 10;
}

class EndToEndWorld : public ::testing::Test {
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
            if (old.path().filename().string().rfind("world_", 0) == 0)
                fs::remove(old.path());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << WorldReport(m_scratch.path / "launcher.out", m_world);
            std::cerr << "---- DIAG_LOG.TXT\n" << ReadText(m_version / "DIAG_LOG.TXT");
            if (m_launcher > 0 && Simctl("png " + (m_artifacts / "world_failure.png").string()) == 0)
                std::cerr << "---- screen at the failure: " << (m_artifacts / "world_failure.png").string() << "\n";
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

    // Starts the world launcher on the headless screen and waits until the
    // shell runs.
    void StartWorld()
    {
        const fs::path out = m_scratch.path / "launcher.out";
        SpawnOptions options;
        // A test that dies ends the world through the launcher.
        options.deathSignal = SIGTERM;
        options.unset = {"CORTALIX_ROOT",     "CORTALIX_SCREEN", "CORTALIX_CONTROL_SOCKET",
                         "CORTALIX_LANGUAGE", "DISPLAY",         "WAYLAND_DISPLAY"};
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
        fs::copy_file(m_lastPng, m_artifacts / ("world_" + name + ".png"), fs::copy_options::overwrite_existing, ec);
    }

    std::vector<std::string> ProgramLog() { return Lines(ReadText(m_version / "DIAG_LOG.TXT")); }

    bool LogBecomes(const std::vector<std::string> &expected, int timeoutMs = kScreenMs)
    {
        return WaitFor([&] { return ProgramLog() == expected; }, timeoutMs);
    }

    std::string BoxLog() { return ReadText(m_world / "sim/log/box_sim.log"); }

    // The paper so far, decoded from what the printer received.
    DotPicture Paper()
    {
        std::ifstream in(m_world / "sim/printer.raw", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PrinterStream stream;
        stream.keepEvents = false;
        stream.textFont = m_font;
        const PrinterRoll roll = PrinterDecode(bytes, &stream);
        DotPicture paper;
        paper.w = ROLL_WIDTH;
        paper.h = roll.Rows();
        paper.dots = roll.dots;
        return paper;
    }

    // Where a line of text is printed, searched from row `from`; found = false
    // when it is not on the paper or garbled beyond 1% of its ink.
    PrintedTextMatch FindOnPaper(const DotPicture &paper, const std::string &text, int from = 0)
    {
        const DotPicture drawn = DrawPrinterText(m_font, text);
        return FindPrintedText(paper, drawn, drawn.InkCount() / 100 + 1, from);
    }

    TempDir m_root, m_scratch;
    fs::path m_world, m_work, m_version, m_socket, m_artifacts;
    fs::path m_lastPng = m_scratch.path / "screen.png";
    WorldScreen m_screen;
    std::vector<uint8_t> m_font;
    pid_t m_launcher = -1;
    int m_launcherStatus = -1;
};

TEST_F(EndToEndWorld, StartDownloadMenusPrintAndQuit)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // The printer's font for single-byte characters, as the world holds it.
    std::ifstream font(m_world / "usr/local/lib/minigui/fonts/12x24.bin", std::ios::binary);
    m_font.assign(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>());
    ASSERT_EQ(m_font.size(), 256u * 48u) << "the world's 12x24 printer font";

    // ---- The main window (its scrolling line hidden).
    // Its toolbar and the logos.
    const auto mainWindowShown = [](const Surface &s) {
        return DarkRow(s, 262) && InkIn(s, {30, 25, 209, 130}) > 2000;
    };
    const Surface mainWindow = WaitForScreen(mainWindowShown, kScreenMs, kMainWindowMoving);
    ASSERT_GT(mainWindow.w, 0) << "the main window";
    Keep("01_main_window");
    EXPECT_TRUE(ImageNearlyMatchesReference(Masked(mainWindow, kMainWindowMoving), "e2e_main_window",
                                            kReferenceTolerance));

    // ---- 1. START: the version dialog with the box's identity, then OK.
    ASSERT_TRUE(Tap(kStart));
    const Surface versionDialog = WaitForScreen([&](const Surface &s) {
        return DarkRow(s, 239) && DarkRow(s, 242) && BoxLog().find("identity") != std::string::npos;
    });
    ASSERT_GT(versionDialog.w, 0) << "the version dialog with its OK bar";
    Keep("02_version_dialog");
    EXPECT_TRUE(ImageNearlyMatchesReference(versionDialog, "e2e_version_dialog", kReferenceTolerance));
    ASSERT_TRUE(Tap(kDialogButton));

    // ---- 2. The make grid: 12 makes, nine on the first page, three on the second.
    const auto firstCellsFilled = [&](const Surface &s, int count) {
        for (int k = 0; k < 9; ++k)
            if ((InkIn(s, GridCell(k)) > 40) != (k < count))
                return false;
        return true;
    };
    const Surface grid = WaitForScreen([&](const Surface &s) { return DarkRow(s, 24) && firstCellsFilled(s, 9); });
    ASSERT_GT(grid.w, 0) << "the make grid with nine icons";
    Keep("03_make_grid");
    EXPECT_TRUE(ImageNearlyMatchesReference(grid, "e2e_make_grid", kReferenceTolerance));
    ASSERT_TRUE(Tap(kPageDown));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return firstCellsFilled(s, 3); }).w, 0)
        << "the second page of the grid with the last three makes";
    Keep("04_make_grid_page2");
    ASSERT_TRUE(Tap(kPageUp));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(s, grid); }).w, 0) << "PAGE UP: the first page again";

    // ARVENA sorts first: the first cell chooses it (its count goes up).
    ASSERT_TRUE(Tap(kFirstMake));
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const std::string &line : Lines(ReadText(m_work / "VEHICLES/SORT.INI")))
                if (line == "ARVENA=1")
                    return true;
            return false;
        },
        kScreenMs))
        << "ARVENA chosen in the first cell:\n" << ReadText(m_work / "VEHICLES/SORT.INI");
    const Surface versionList =
        WaitForScreen([&](const Surface &s) { return DarkRow(s, 148) && !SameRows(s, grid, 0, 224); });
    ASSERT_GT(versionList.w, 0) << "ARVENA's version list";
    Keep("05_version_list");

    // The newest version, V11.20, heads the list; tapping it shows its description.
    ASSERT_TRUE(Tap(kFirstVersion));
    const Surface versionChosen = WaitForScreen([&](const Surface &s) {
        return !SameRows(s, versionList, 0, 300) && InkIn(s, {4, 152, 235, 220}) > 100;
    });
    ASSERT_GT(versionChosen.w, 0) << "the description of the version";
    Keep("06_version_chosen");

    // ---- OK: the download into the box, with its progress on screen.
    ASSERT_TRUE(Tap(kVersionOk));
    bool sawProgress = false;
    const auto barFill = [](const Surface &s) {
        int filled = 0;
        const uint16_t fill = Pixel(s, kBarLeft + 1, kBarRow);
        for (int x = kBarLeft; x <= kBarRight; ++x)
            filled += Pixel(s, x, kBarRow) == fill;
        return filled;
    };
    const auto barPartlyFilled = [&](const Surface &s) {
        return DarkRow(s, 242) && Pixel(s, kBarLeft + 1, kBarRow) != Pixel(s, kBarRight, kBarRow);
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            const Surface s = Screen();
            if (s.w > 0 && barPartlyFilled(s) && !sawProgress) {
                sawProgress = true;
                Keep("07_download_progress");
            }
            return BoxLog().find("reset: program running") != std::string::npos;
        },
        kDownloadMs))
        << "the download into the box simulator and its reset to the program";
    EXPECT_TRUE(sawProgress) << "no screen showed the download in progress (a partly filled bar)";
    EXPECT_TRUE(ProgramLog().empty()) << "the program starts only after the dialog's OK";
    const Surface downloaded = WaitForScreen([&](const Surface &s) {
        return DarkRow(s, 242) && barFill(s) == kBarRight - kBarLeft + 1 &&
               Pixel(s, kBarLeft + 1, kBarRow) != Pixel(s, 5, kBarRow);
    });
    ASSERT_GT(downloaded.w, 0) << "the finished download with a full progress bar";
    Keep("08_download_done");
    ASSERT_TRUE(Tap(kDialogButton));

    // ---- 3. The program's first menu, ENGINE, SPECIAL FUNCTIONS, BACK, HOME.
    ASSERT_TRUE(LogBecomes(kFirstMenu)) << "the program's first menu";
    const Surface mainMenu = WaitForScreen([&](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(mainMenu.w, 0) << "ARVENA's main menu on the screen";
    Keep("09_arvena_main");
    EXPECT_TRUE(ImageNearlyMatchesReference(mainMenu, "e2e_arvena_main", kReferenceTolerance));

    std::vector<std::string> log = Concat(kFirstMenu, {"pick main 0", "show engine"});
    ASSERT_TRUE(Tap(MenuItem(0)));
    ASSERT_TRUE(LogBecomes(log)) << "ENGINE (ECM)";
    const Surface engine =
        WaitForScreen([&](const Surface &s) { return FreshMenu(s) && !SameRows(s, mainMenu, 0, 220); });
    ASSERT_GT(engine.w, 0) << "the engine menu on the screen";
    Keep("10_engine");

    log = Concat(log, {"pick engine 4", "show engine-special"});
    ASSERT_TRUE(Tap(MenuItem(4)));
    ASSERT_TRUE(LogBecomes(log)) << "SPECIAL FUNCTIONS";
    const Surface special =
        WaitForScreen([&](const Surface &s) { return FreshMenu(s) && !SameRows(s, engine, 0, 220); });
    ASSERT_GT(special.w, 0) << "the special functions menu on the screen";
    Keep("11_engine_special");
    EXPECT_TRUE(ImageNearlyMatchesReference(special, "e2e_engine_special", kReferenceTolerance));

    log = Concat(log, {"back engine-special", "show engine"});
    ASSERT_TRUE(Tap(kBack));
    ASSERT_TRUE(LogBecomes(log)) << "BACK to the engine menu";
    // The engine menu again, SPECIAL FUNCTIONS (item 4) marked as the one chosen last.
    const std::vector<Rect> item4 = {{1, 123, 238, 146}};
    ASSERT_GT(WaitForScreen([&](const Surface &s) {
                  int black = 0;
                  for (int y = item4[0].top; y <= item4[0].bottom; ++y)
                      for (int x = item4[0].left; x <= item4[0].right; ++x)
                          black += Pixel(s, x, y) == 0;
                  return FreshMenu(s) && Same(Masked(s, item4), Masked(engine, item4)) && black > 238 * 24 / 2;
              }).w,
              0)
        << "the engine menu again";
    Keep("12_engine_again");

    log = Concat(log, kFirstMenu);
    ASSERT_TRUE(Tap(kHome));
    ASSERT_TRUE(LogBecomes(log)) << "HOME starts the program over at its first menu";
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(s, mainMenu); }).w, 0)
        << "the first menu as it was the first time";
    Keep("13_home");

    // ---- 4. PRINT on the main menu: the paper holds the legible report.
    ASSERT_TRUE(Tap(kPrint));
    const std::vector<std::string> report = {
        "KOVO DIAG Report        BRIVEL", "CORTALIX: CX2024000017", "DATE: ", "ARVENA V11.20",
        "ENGINE (ECM)", "DIAGNOSTIC SOCKET LOCATION", "=============================="};
    std::vector<PrintedTextMatch> where(report.size());
    const bool printed = WaitFor(
        [&] {
            const DotPicture paper = Paper();
            int from = 0;
            for (size_t i = 0; i < report.size(); ++i) {
                // Each line below the one before it; the equals line closes the report.
                where[i] = FindOnPaper(paper, report[i], from);
                if (!where[i].found)
                    return false;
                from = where[i].y + 24;
            }
            return true;
        },
        kPrintMs);
    std::error_code ec;
    fs::copy_file(m_world / "sim/printer.png", m_artifacts / "world_14_printer_paper.png",
                  fs::copy_options::overwrite_existing, ec);
    for (size_t i = 0; i < report.size(); ++i)
        EXPECT_TRUE(where[i].found) << "not legible on the paper, in order: \"" << report[i] << "\"";
    ASSERT_TRUE(printed);
    // The search tells one character from another.
    EXPECT_FALSE(FindOnPaper(Paper(), "ARVENA V11.21").found);
    EXPECT_FALSE(FindOnPaper(Paper(), "CORTALIX: CX2024000018").found);

    // ---- 5. BACK on the main menu ends the program; its window closes.
    log = Concat(log, {"back main", "exit"});
    ASSERT_TRUE(Tap(kBack));
    ASSERT_TRUE(LogBecomes(log)) << "BACK on the main menu ends the program";
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return SameRows(s, versionChosen, 0, 148); }).w, 0)
        << "the version list again once the program's window has closed";
    Keep("15_version_list_again");
    // BACK: the grid, the chosen make's cell still marked (inverted).
    const std::vector<Rect> firstCell = {{0, 25, 79, 90}};
    ASSERT_TRUE(Tap(kSelectionBack));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(Masked(s, firstCell), Masked(grid, firstCell)); }).w, 0)
        << "BACK: the make grid";
    Keep("16_make_grid_again");
    ASSERT_TRUE(Tap(kSelectionBack));
    const Surface mainAgain = WaitForScreen(
        [&](const Surface &s) { return Same(Masked(s, kMainWindowMoving), Masked(mainWindow, kMainWindowMoving)); },
        kScreenMs, kMainWindowMoving);
    ASSERT_GT(mainAgain.w, 0) << "BACK: the main window";
    Keep("17_main_window_again");

    // BOX INFO.: the box, now running the downloaded program, is asked again
    // and the dialog shows the same identity as before the download.
    const auto identityRequests = [&] {
        const std::string text = BoxLog();
        int n = 0;
        for (size_t at = text.find("request: identity"); at != std::string::npos;
             at = text.find("request: identity", at + 1))
            ++n;
        return n;
    };
    const int asked = identityRequests();
    ASSERT_TRUE(Tap(kBoxInfo));
    const Surface versionAgain = WaitForScreen([&](const Surface &s) {
        return DarkRow(s, 239) && DarkRow(s, 242) && identityRequests() > asked;
    });
    ASSERT_GT(versionAgain.w, 0) << "the version dialog from BOX INFO.";
    Keep("18_version_dialog_again");
    EXPECT_TRUE(Same(versionAgain, versionDialog)) << "the box's identity differs after the download";
    ASSERT_TRUE(Tap(kDialogButton));
    ASSERT_GT(WaitForScreen(
                  [&](const Surface &s) {
                      return Same(Masked(s, kMainWindowMoving), Masked(mainWindow, kMainWindowMoving));
                  },
                  kScreenMs, kMainWindowMoving)
                  .w,
              0)
        << "OK: the main window";
    ASSERT_EQ(Simctl("tap " + std::to_string(kQuit.x) + " " + std::to_string(kQuit.y)), 0);

    // ---- 6. The launcher ends the world and exits 0.
    ASSERT_TRUE(WaitFor([&] { return LauncherEnded(); }, kScreenMs)) << "the launcher after QUIT";
    EXPECT_TRUE(WIFEXITED(m_launcherStatus) && WEXITSTATUS(m_launcherStatus) == 0)
        << "launcher wait status " << m_launcherStatus;
    std::string left;
    for (pid_t pid : WorldProcesses(m_world))
        left += " " + std::to_string(pid) + " (" + ReadText("/proc/" + std::to_string(pid) + "/comm") + ")";
    EXPECT_EQ(left, "") << "processes of the world left after the launcher";

    // No program of the world reported a memory or undefined-behaviour fault
    // (the sanitizer build writes such reports into the logs).
    for (const auto &entry : fs::directory_iterator(m_world / "sim/log")) {
        const std::string text = ReadText(entry.path());
        for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(text.find(report), std::string::npos) << entry.path().filename().string() << ":\n" << text;
    }

    // The box holds the version's image (its last block padded with zeros).
    const std::string image = ReadText(m_version / "DOWNLOAD.BIN");
    const std::string kept = ReadText(m_world / "sim/box_image.bin");
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(kept.size(), (image.size() + 255) / 256 * 256);
    EXPECT_EQ(kept.substr(0, image.size()), image);
    EXPECT_EQ(kept.substr(image.size()), std::string(kept.size() - image.size(), '\0'));
}

}  // namespace
