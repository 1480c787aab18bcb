// End to end: the shell program, the box simulator and a diagnostic program
// as real processes in a simulator world, on the headless screen, driven
// with simctl.  START goes to the vehicle selection (the version dialog is
// switched off), a make and a version are chosen, the program is downloaded
// into the box simulator and started; its menus (texts from the version's
// text library) are answered by taps, and HOME starts it over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/box_sim_starter.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_compare.h"
#include "tests/support/world_driver.h"

#if !defined(SHELL_PROG) || !defined(SIMCTL_PROG) || !defined(MAKE_WORLD_SCRIPT) || !defined(TEST_BUILD_DIR) || \
    !defined(BOX_SIM_PROG) || !defined(MENU_DEMO_PROGRAM) || !defined(MENU_DEMO_TEXTS) || !defined(TEXTLIB_PROG)
#error "the shell, simctl, the box simulator, the world script, the menu program, its texts and textlib must be named"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace worlddriver;

// Screen points.
constexpr int kStartX = 120, kStartY = 215;
constexpr int kMakeCellX = 40, kMakeCellY = 58;       // first cell of the make grid
constexpr int kVersionRowX = 120, kVersionRowY = 39;  // first row of the version list
constexpr int kVersionOkX = 200, kVersionOkY = 243;   // OK of the version bar
constexpr int kDownloadOkX = 120, kDownloadOkY = 270; // the download dialog's button
constexpr int kHomeX = 30, kHomeY = 280;              // HOME of the diagnostic screens
constexpr int kMenuItem0Y = 34;                       // first item of a menu, under its title
// The make's icon: a colour nothing else on the screen has.
constexpr uint32_t kIconColour = 0xFF00FF;

class EndToEndMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateKeys();
        m_work = m_root.path / "mnt/GAG/CORTALIX";
        m_version = m_work / "VEHICLES/DEMO/V10.00";
        m_socket = m_root.path / "sim/screen.sock";
        m_screen.simctl = SIMCTL_PROG;
        m_screen.socket = m_socket;
        m_screen.png = m_root.path / "screen.png";
        m_screen.bShowErrors = true;
        m_screen.timeoutSeconds = 60;  // a loaded machine may be slow to answer
        fs::create_directories(m_version);
        // The version dialog is switched off; the box is on ttyS0.
        std::ofstream(m_work / "revuvi.ini") << "[UserSetup]\r\nShowCortalixVersion=0\r\nBodyDownVoice=0\r\n"
                                                "ButtonDownVoice=0\r\n\r\n[Communication]\r\nPort=0\r\n";
        // No demo makes: the grid holds only the make made below.
        const fs::path noVehicles = m_root.path / "no_vehicles";
        fs::create_directories(noVehicles);
        const testsupport::ProgramResult world = testsupport::RunProgram(
            {"/bin/bash", MAKE_WORLD_SCRIPT, "--vehicles", noVehicles.string(), m_root.path.string(), TEST_BUILD_DIR});
        ASSERT_EQ(world.exitCode, 0) << world.out;

        // The make and its version: icon, marker file with title and
        // description, the program, its text library and the image for the box.
        BmpSpec shape;
        shape.width = 40;
        shape.height = 30;
        ASSERT_TRUE(WriteFileBytes((m_work / "VEHICLES/DEMO/ICON.BMP").string(),
                                   MakeBmp(shape, [](int, int) { return kIconColour; })));
        std::ofstream(m_version / "INI_EN") << "DEMO V10.00\nmenu demonstration\n";
        fs::copy_file(MENU_DEMO_PROGRAM, m_version / "DIAG.EXE");
        fs::permissions(m_version / "DIAG.EXE", fs::perms::owner_all, fs::perm_options::add);
        const testsupport::ProgramResult textlib =
            testsupport::RunProgram({TEXTLIB_PROG, "build", MENU_DEMO_TEXTS, (m_version / "TEXT_EN.GAG").string()});
        ASSERT_EQ(textlib.exitCode, 0) << textlib.out;
        std::vector<uint8_t> image(3000);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        m_image.assign(image.begin(), image.end());
        ASSERT_TRUE(WriteFileBytes((m_version / "DOWNLOAD.BIN").string(), image));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // The screen of the failed step goes to the build directory.
            const std::string png = std::string(TEST_BUILD_DIR) + "/e2e_menu_failure.png";
            if (m_shell > 0 && Simctl("png " + png) == 0)
                std::cerr << "screen: " << png << "\n";
            std::cerr << "---- shell output\n" << ReadText(m_root.path / "shell.out") << "---- box simulator\n"
                      << ReadText(m_root.path / "box_sim.out") << "---- program log\n"
                      << ReadText(m_version / "MENU_LOG.TXT");
        }
        if (m_shell > 0) {
            kill(m_shell, SIGKILL);
            waitpid(m_shell, nullptr, 0);
        }
        m_box.reset();
        // Its process family (and the diagnostic program) ends with the shell.
        RemoveSegments();
    }

    pid_t Spawn(const std::vector<std::string> &args, const fs::path &out, bool bShellEnvironment)
    {
        SpawnOptions options;
        options.deathSignal = SIGKILL;
        options.set = {{"CORTALIX_ROOT", m_root.path.string()}};
        if (bShellEnvironment) {
            options.set.push_back({"CORTALIX_SCREEN", "headless"});
            options.unset = {"CORTALIX_CONTROL_SOCKET", "CORTALIX_LANGUAGE"};
        }
        return worlddriver::Spawn(args, out, options);
    }

    int Simctl(const std::string &command) { return m_screen.Simctl(command); }

    void Tap(int x, int y) { ASSERT_TRUE(m_screen.Tap(x, y)) << "tap at " << x << "," << y; }

    // The screen as the shell shows it now.
    Surface Screen()
    {
        Surface s;
        EXPECT_TRUE(m_screen.Take(&s)) << "no picture of the screen";
        return s;
    }

    // The screen once it differs from `before` above the button bars and has
    // stopped changing; an empty surface when that does not happen in time.
    Surface SettledScreenOtherThan(const Surface &before, int timeoutMs = 20000)
    {
        return WaitForSettledScreen([this] { return Screen(); },
                                    [&](const Surface &s) { return !SameRows(s, before, 0, 220); }, timeoutMs);
    }

    static int CountColour(const Surface &s, uint32_t rgb, int y0, int y1)
    {
        const uint16_t c = static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb & 0xFF) >> 3));
        int n = 0;
        for (int y = y0; y < y1 && y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                n += s.px[static_cast<size_t>(y) * s.w + x] == c;
        return n;
    }

    std::vector<std::string> ProgramLog()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(m_version / "MENU_LOG.TXT"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Waits until the program's log holds exactly these lines.
    bool LogBecomes(const std::vector<std::string> &expected, int timeoutMs = 30000)
    {
        return WaitFor([&] { return ProgramLog() == expected; }, timeoutMs);
    }

    TempDir m_root;
    std::string m_image;  // DOWNLOAD.BIN
    fs::path m_work, m_version, m_socket;
    pid_t m_shell = -1;
    std::unique_ptr<testsupport::BoxSimStarter> m_box;
    WorldScreen m_screen;
};

TEST_F(EndToEndMenu, StartSelectDownloadMenusTapAndHome)
{
    const fs::path image = m_root.path / "sim/downloaded.bin";
    m_box = std::make_unique<testsupport::BoxSimStarter>(BOX_SIM_PROG, m_root.path,
                                                         std::vector<std::string>{"--image-out", image.string()}, 0,
                                                         true, m_root.path / "box_sim.out");
    ASSERT_TRUE(m_box->Ready()) << "box simulator port";
    m_shell = Spawn({SHELL_PROG}, m_root.path / "shell.out", true);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_socket); }, 30000)) << "shell screen";
    ASSERT_EQ(Simctl("idle"), 0);

    // START: straight to the make grid, with the make's icon.
    EXPECT_EQ(CountColour(Screen(), kIconColour, 0, 300), 0);
    Tap(kStartX, kStartY);
    ASSERT_TRUE(WaitFor([&] { return CountColour(Screen(), kIconColour, 0, 225) > 400; }, 20000))
        << "the make grid with the icon after START";

    // The make: its version list replaces the grid.
    Tap(kMakeCellX, kMakeCellY);
    ASSERT_TRUE(WaitFor([&] { return CountColour(Screen(), kIconColour, 0, 300) == 0; }, 20000))
        << "the version list after the make";

    // The version, then OK: the download runs against the box simulator.
    Tap(kVersionRowX, kVersionRowY);
    Tap(kVersionOkX, kVersionOkY);
    // The box keeps the image as sent (the last block may be padded).
    ASSERT_TRUE(WaitFor([&] { return ReadText(image).compare(0, m_image.size(), m_image) == 0; }, 30000))
        << "the download into the box simulator";
    EXPECT_TRUE(ProgramLog().empty()) << "the program starts only after the dialog's OK";
    // The run resets the box to normal operation only after the dialog took
    // the completion report: its button is OK from then on.
    ASSERT_TRUE(WaitFor([&] { return ReadText(m_root.path / "box_sim.out").find("reset: program running") !=
                                     std::string::npos; }, 30000))
        << "the box reset after the download";
    const Surface dialog = Screen();
    Tap(kDownloadOkX, kDownloadOkY);

    // The program starts and its first menu is shown.
    ASSERT_TRUE(LogBecomes({"enter 0", "show main"})) << "the program's first menu";
    const Surface mainMenu = SettledScreenOtherThan(dialog);
    ASSERT_GT(mainMenu.w, 0) << "the first menu replaces the download dialog on the screen";

    // A tap on the first item (ENGINE) reaches the program, which shows the
    // engine menu: other texts in the title and items.
    Tap(120, kMenuItem0Y);
    ASSERT_TRUE(LogBecomes({"enter 0", "show main", "pick main 0", "show engine"})) << "the tap on ENGINE";
    ASSERT_GT(SettledScreenOtherThan(mainMenu).w, 0) << "the engine menu replaces the main menu on the screen";

    // HOME: the program is stopped and started over from its first menu,
    // which looks as it did the first time.
    Tap(kHomeX, kHomeY);
    ASSERT_TRUE(LogBecomes({"enter 0", "show main", "pick main 0", "show engine", "enter 0", "show main"}))
        << "HOME starts the program over";
    EXPECT_TRUE(WaitFor([&] { return SameRows(Screen(), mainMenu, 0, 220); }, 20000));
}

}  // namespace
