// The client library as a program built outside this tree sees it: the
// diagnostic programs load no library of the window system, and a program
// compiled against the installed tree (header, archive and pkg-config file
// only) runs as DIAG.EXE of a version in a simulator world: its menu is
// shown by the shell, and a tap on an item reaches it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "tests/sim/test_world_support.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/world_driver.h"

#if !defined(ARVENA_DIAG_PROG) || !defined(SMALL_DIAG_PROG) || !defined(CORTALIX_SHELL_PROG) || \
    !defined(BOX_SIM_PROG) || !defined(SIMCTL_PROG) || !defined(TEST_BUILD_DIR) || !defined(CLIENT_EXTRA_FLAGS)
#error "the demo programs, the shell, the box simulator, simctl, the build directory and the client flags must be named"
#endif

namespace {

namespace fs = std::filesystem;
using worldtest::CommandResult;
using worldtest::RunCommand;

// ---------------------------------------------------------------- libraries
TEST(ClientLibraries, DiagnosticProgramsLoadNoWindowSystemLibrary)
{
    const char *const kForbidden[] = {"libSDL", "libX11", "libxcb", "libwayland", "libpulse", "libasound",
                                      "libfreetype", "libpng", "libfribidi"};
    for (const char *program : {ARVENA_DIAG_PROG, SMALL_DIAG_PROG}) {
        SCOPED_TRACE(program);
        const CommandResult ldd = RunCommand({"ldd", program});
        ASSERT_EQ(ldd.status, 0) << ldd.output;
        EXPECT_NE(ldd.output.find("libc.so"), std::string::npos) << "ldd listed nothing useful:\n" << ldd.output;
        for (const char *name : kForbidden)
            EXPECT_EQ(ldd.output.find(name), std::string::npos) << name << " in\n" << ldd.output;
    }
}

// ---------------------------------------------------------------- out of tree
// The program: a menu with two items, then it ends on the answer.  Its steps
// go to CLIENT_LOG.TXT in its version directory.
const char kProgramSource[] = R"(#include <cortalix/ShowInterface.h>

#include <cstdio>

static void Log(const char *text, int value)
{
    FILE *file = fopen("CLIENT_LOG.TXT", "a");
    if (file == nullptr)
        return;
    fprintf(file, "%s %d\n", text, value);
    fclose(file);
}

int main()
{
    int entered = OnEnterDiagnosticProgram();
    Log("enter", entered);
    if (entered != 0)
        return 1;
    InitMenuID(0x101);
    AddMenuTextID(0x102);
    AddMenuTextID(0x103);
    Log("show", 2);
    int item = ShowMenuGetSelectedItem(0xFF, 0xFF, nullptr);
    Log("pick", item);
    Log("exit", OnExitDiagnosticProgram());
    return 0;
}
)";

// Screen points of the shell.
constexpr int kStartX = 120, kStartY = 215;          // main window: START
constexpr int kMakeCellX = 40, kMakeCellY = 58;      // make grid: the first cell
constexpr int kVersionRowX = 120, kVersionRowY = 39; // version list: the first row
constexpr int kVersionOkX = 200, kVersionOkY = 243;  // version list bar: OK
constexpr int kDialogOkX = 120, kDialogOkY = 270;    // the download dialog's button
constexpr int kSecondItemX = 120, kSecondItemY = 60; // a menu's item 1, under its title
// The make's badge: a colour nothing else on the screen has.
constexpr uint32_t kBadge = 0xFF00FF;

int CountColour(const Surface &s, uint32_t rgb, int y0, int y1)
{
    const uint16_t c = static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb & 0xFF) >> 3));
    int n = 0;
    for (int y = y0; y < y1 && y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            n += s.px[static_cast<size_t>(y) * s.w + x] == c;
    return n;
}

class InstalledClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        testproc::UsePrivateKeys();
        m_prefix = m_scratch.path / "prefix";
        m_world = m_scratch.path / "world";
        m_version = m_world / "mnt/GAG/CORTALIX/VEHICLES/CLIENT/V1.00";
        m_screen.simctl = SIMCTL_PROG;
        m_screen.socket = m_world / "sim/screen.sock";
        m_screen.png = m_scratch.path / "screen.png";
        m_screen.timeoutSeconds = 60;
        m_screen.bShowErrors = true;
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "---- shell\n" << worlddriver::ReadText(m_scratch.path / "shell.out")
                      << "---- box simulator\n" << worlddriver::ReadText(m_scratch.path / "box_sim.out")
                      << "---- program log\n" << worlddriver::ReadText(m_version / "CLIENT_LOG.TXT");
        }
        for (pid_t *pid : {&m_shell, &m_box}) {
            if (*pid > 0) {
                kill(*pid, SIGKILL);
                waitpid(*pid, nullptr, 0);
            }
        }
        // The shell's process family and the program end with the shell.
        testproc::RemoveSegments();
    }

    // A make of the test's own (badge, marker, text library) for the world
    // script; its program is installed by the test.
    fs::path Vehicles()
    {
        const fs::path make = m_scratch.path / "vehicles/CLIENT";
        worldtest::WriteFile(make / "make.ini", "[make]\nprogram=installed_client_program\nicon_shape=rounded\n"
                                                "icon_fill=#FF00FF\n");
        worldtest::WriteFile(make / "V1.00/INI_EN", "CLIENT V1.00\nbuilt out of tree\n");
        worldtest::WriteFile(make / "lib/TEXT_EN.txt",
                             "00000101\tCLIENT MENU\n00000102\tFIRST ITEM\n00000103\tSECOND ITEM\n");
        return make.parent_path();
    }

    pid_t Spawn(const std::vector<std::string> &args, const fs::path &out, bool bShell)
    {
        worlddriver::SpawnOptions options;
        options.deathSignal = SIGKILL;
        options.set = {{"CORTALIX_ROOT", m_world.string()}};
        if (bShell) {
            options.set.push_back({"CORTALIX_SCREEN", "headless"});
            options.unset = {"CORTALIX_CONTROL_SOCKET", "CORTALIX_LANGUAGE"};
        }
        return worlddriver::Spawn(args, out, options);
    }

    Surface Screen()
    {
        Surface s;
        EXPECT_TRUE(m_screen.Take(&s)) << "no picture of the screen";
        return s;
    }

    void Tap(int x, int y) { ASSERT_TRUE(m_screen.Tap(x, y)) << "tap at " << x << "," << y; }

    std::vector<std::string> ProgramLog()
    {
        return worldtest::Lines(worlddriver::ReadText(m_version / "CLIENT_LOG.TXT"));
    }

    bool LogBecomes(const std::vector<std::string> &expected, int timeoutMs = 20000)
    {
        return testproc::WaitFor([&] { return ProgramLog() == expected; }, timeoutMs);
    }

    worldtest::TempDir m_scratch;
    fs::path m_prefix, m_world, m_version;
    worlddriver::WorldScreen m_screen;
    pid_t m_shell = -1, m_box = -1;
};

TEST_F(InstalledClient, ProgramBuiltWithPkgConfigRunsInTheWorld)
{
    // Install, then build the program with nothing but what was installed.
    const CommandResult install =
        RunCommand({"cmake", "--install", TEST_BUILD_DIR, "--prefix", m_prefix.string()});
    ASSERT_EQ(install.status, 0) << install.output;
    std::vector<std::string> installed;
    for (const auto &entry : fs::recursive_directory_iterator(m_prefix))
        if (!entry.is_directory())
            installed.push_back(fs::relative(entry.path(), m_prefix).string());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, (std::vector<std::string>{"include/cortalix/ShowInterface.h", "lib/libcortalixdiag.a",
                                                   "lib/pkgconfig/cortalix-diag.pc"}))
        << "only the client library is installed";
    const fs::path source = m_scratch.path / "src/prog.cpp";
    const fs::path program = m_scratch.path / "src/prog";
    worldtest::WriteFile(source, kProgramSource);
    // As a maker would type it; the paths come as the script's arguments.
    const CommandResult compile = RunCommand(
        {"bash", "-c",
         "c++ -std=c++20 " + std::string(CLIENT_EXTRA_FLAGS) +
             " \"$1\" -o \"$2\" $(PKG_CONFIG_PATH=\"$3\" pkg-config --cflags --libs cortalix-diag)",
         "bash", source.string(), program.string(), (m_prefix / "lib/pkgconfig").string()});
    ASSERT_EQ(compile.status, 0) << compile.output;

    // The world with only the test's make; the version dialog is off.
    worldtest::WriteFile(m_world / "mnt/GAG/CORTALIX/revuvi.ini",
                         "[UserSetup]\r\nShowCortalixVersion=0\r\nBodyDownVoice=0\r\nButtonDownVoice=0\r\n\r\n"
                         "[Communication]\r\nPort=0\r\n");
    const CommandResult world = worldtest::MakeWorld(m_world.string(), Vehicles().string());
    ASSERT_EQ(world.status, 0) << world.output;
    fs::copy_file(program, m_version / "DIAG.EXE");

    m_box = Spawn({BOX_SIM_PROG, "--root", m_world.string(), "--port", "0"}, m_scratch.path / "box_sim.out", false);
    ASSERT_TRUE(testproc::WaitFor([&] { return fs::is_symlink(m_world / "dev/ttyS0"); }, 20000))
        << "box simulator port";
    m_shell = Spawn({CORTALIX_SHELL_PROG}, m_scratch.path / "shell.out", true);
    ASSERT_TRUE(testproc::WaitFor([&] { return fs::exists(m_screen.socket); }, 30000)) << "shell screen";
    ASSERT_EQ(m_screen.Simctl("idle"), 0);

    // START, the make, the version, OK: the download into the box, then OK.
    Tap(kStartX, kStartY);
    ASSERT_TRUE(testproc::WaitFor([&] { return CountColour(Screen(), kBadge, 0, 225) > 400; }, 20000))
        << "the make grid with the make's badge";
    Tap(kMakeCellX, kMakeCellY);
    ASSERT_TRUE(testproc::WaitFor([&] { return CountColour(Screen(), kBadge, 0, 300) == 0; }, 20000))
        << "the version list";
    Tap(kVersionRowX, kVersionRowY);
    Tap(kVersionOkX, kVersionOkY);
    ASSERT_TRUE(testproc::WaitFor(
        [&] {
            return worlddriver::ReadText(m_scratch.path / "box_sim.out").find("reset: program running") !=
                   std::string::npos;
        },
        30000))
        << "the download into the box";
    const Surface dialog = Screen();
    Tap(kDialogOkX, kDialogOkY);

    // The program's menu is on the screen.
    ASSERT_TRUE(LogBecomes({"enter 0", "show 2"})) << "the program did not send its menu";
    const Surface menu = worlddriver::WaitForSettledScreen(
        [this] { return Screen(); }, [&](const Surface &s) { return !worlddriver::SameRows(s, dialog, 0, 220); },
        20000);
    ASSERT_GT(menu.w, 0) << "the menu does not replace the download dialog";

    // A tap on the second item reaches the program, which then ends.
    Tap(kSecondItemX, kSecondItemY);
    EXPECT_TRUE(LogBecomes({"enter 0", "show 2", "pick 1", "exit 0"})) << "the tap on the second item";
}

}  // namespace
