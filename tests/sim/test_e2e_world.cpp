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
#include "tests/sim/e2e_world_fixture.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/printed_text.h"
#include "tests/support/screen_compare.h"
#include "tests/support/world_driver.h"

#if !defined(ARVENA_DIAG_PROG)
#error "the ARVENA program must be named"
#endif

namespace {

using namespace e2eworld;

// The main window's scrolling line moves on by itself.
const std::vector<Rect> kMainWindowMoving = {{0, 140, 239, 165}};
// The grid's nine cells, inside their lines (make grid of the selection window).
Rect GridCell(int k)
{
    const int col = k % 3, row = k / 3;
    return {col * 80 + 4, 24 + row * 66 + 4, col * 80 + 76, 24 + row * 66 + 62};
}

// The ARVENA program's log from its start to its first menu.
const std::vector<std::string> kFirstMenu = FirstMenuLog();

class EndToEndWorld : public EndToEndWorldTest {
protected:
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

    std::vector<uint8_t> m_font;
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
