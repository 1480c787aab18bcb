// The main window on the headless screen, in this process: what START and
// the toolbar open (the real version dialog, vehicle selection and help
// window, watched and closed by a timer while their own loops run), the
// logos, the scrolling text and its timer.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "info/Help.h"
#include "info/Version.h"
#include "platform/internal.h"
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "shell/WindowHandles.h"
#include "shell/main.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/box_sim_starter.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/program_runner.h"
#include "tests/support/text_library_writer.h"
#include "vehicles/SelectCar.h"
#include "widgets/ListCtrl.h"

#ifndef MAKE_RES_PROG
#error "MAKE_RES_PROG must name the resource bitmap tool"
#endif
#ifndef BOX_SIM_PROG
#error "BOX_SIM_PROG must name the box simulator"
#endif

namespace {

namespace fs = std::filesystem;

// Screen points of the buttons.
constexpr int kStartX = 120, kStartY = 215;
constexpr int kToolbarY = 280;
constexpr int kToolbarX[4] = {30, 90, 150, 210};  // QUIT, blank, BOX INFO., HELP

// The windows START and the toolbar open.  Each one runs while the tap's
// handler is still inside the message loop (the version dialog and the help
// window run loops of their own), so a timer of a hidden window watches them:
// it notes each window when it first appears, with the window on top at that
// moment and which of the others were open, and then closes it.
struct SeenWindow {
    std::string strName;  // "version", "select car", "help"
    bool bOnTop;          // the topmost shown main window was this one
    bool bOthersOpen;     // another of the three was open at the same time
    std::string strHelpText;  // help: the first page's text
};

std::vector<SeenWindow> s_vecSeen;

std::string FirstItemText(ListCtrl *pList)
{
    if (pList == nullptr || pList->iItemNum < 1 || pList->ItemText.empty() || !pList->ItemText[0])
        return std::string();
    return pList->ItemText[0].get();
}

void Watch(void)
{
    const std::pair<const char *, HWND> open[] = {
        {"version", g_hDlgVersion}, {"select car", g_hWndSelectCar}, {"help", g_hHelpWnd}};
    int iOpen = 0;
    for (const auto &w : open)
        iOpen += w.second != 0;
    for (const auto &[name, hWnd] : open) {
        if (hWnd == 0)
            continue;
        if (s_vecSeen.empty() || s_vecSeen.back().strName != name) {
            SeenWindow seen{name, GetActiveWindow() == hWnd, iOpen > 1, std::string()};
            if (hWnd == g_hHelpWnd)
                seen.strHelpText = FirstItemText(HelpTextList());
            s_vecSeen.push_back(seen);
        }
        PostMessage(hWnd, MSG_CLOSE, 0, 0);
    }
}

int WatcherProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TIMER)
        Watch();
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

std::vector<std::string> SeenNames()
{
    std::vector<std::string> names;
    for (const SeenWindow &w : s_vecSeen)
        names.push_back(w.strName);
    return names;
}


// The box simulator on "<root>/dev/ttyS<port>": the version dialog resets the
// box and reads its identity through the serial port.
struct BoxSimulator : testsupport::BoxSimStarter {
    BoxSimulator(const std::string &strRoot, int iPort)
        : BoxSimStarter(BOX_SIM_PROG, strRoot, {"--quiet"}, iPort)
    {
    }
};

class MainWindow : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_work = fs::path(m_strRoot) / "mnt/GAG/CORTALIX";
        fs::create_directories(m_work);
        WorkIn(m_work.string());
        SetLanguage(LANG_EN);
        s_vecSeen.clear();
    }

    void TearDown() override
    {
        HeadlessTest::TearDown();
        EXPECT_EQ(g_hWndMain, 0u) << "the main window's handle goes with the window";
        SetLanguage(LANG_EN);
    }

    HWND CreateMain()
    {
        MAINWINCREATE ci;
        InitMainWndCreateInfo(&ci);
        HWND h = CreateMainWindow(&ci);
        if (h != HWND_INVALID) {
            m_vecWindows.push_back(h);
            ShowWindow(h, SW_SHOWNORMAL);
            PumpFor(50);
        }
        return h;
    }

    // The hidden window whose timer watches the opened windows.
    void StartWatcher()
    {
        HWND h = MakeWindow(WatcherProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(SetTimer(h, 1, 2));
    }

    bool NoneOpen() const { return g_hDlgVersion == 0 && g_hWndSelectCar == 0 && g_hHelpWnd == 0; }

    void Tap(int x, int y)
    {
        input_pen(true, x, y);
        input_pen(false, x, y);
    }

    void WriteProfile(const std::string &text)
    {
        std::ofstream(m_work / SHELL_PROFILE) << text;
    }

    fs::path m_work;
};

TEST_F(MainWindow, StartOpensTheVersionDialogFirstUnlessSwitchedOff)
{
    struct Case {
        const char *profile;  // null: no revuvi.ini at all
        std::vector<std::string> windows;
    };
    const std::vector<std::string> both = {"version", "select car"};
    const Case cases[] = {
        {"[UserSetup]\r\nShowCortalixVersion=0\r\n\r\n[Communication]\r\nPort=0\r\n", {"select car"}},
        {"[UserSetup]\r\nShowCortalixVersion=1\r\n", both},
        // The key of another section does not count.
        {"[UserSetup]\r\nButtonDownVoice=1\r\n\r\n[Communication]\r\nShowCortalixVersion=0\r\n", both},
        {nullptr, both},
    };
    // The profiles without a port setting use ttyS1.
    BoxSimulator box(m_strRoot, 1);
    ASSERT_TRUE(box.Ready());
    HWND h = CreateMain();
    ASSERT_NE(h, HWND_INVALID);
    EXPECT_EQ(g_hWndMain, h);
    StartWatcher();
    for (const Case &c : cases) {
        const char *name = c.profile ? c.profile : "no profile";
        fs::remove(m_work / SHELL_PROFILE);
        if (c.profile != nullptr)
            WriteProfile(c.profile);
        s_vecSeen.clear();
        Tap(kStartX, kStartY);
        EXPECT_TRUE(PumpUntil([] { return !s_vecSeen.empty() && s_vecSeen.back().strName == "select car"; }, 5000))
            << name;
        EXPECT_TRUE(PumpUntil([this] { return NoneOpen(); })) << name << ": the windows close again";
        EXPECT_EQ(SeenNames(), c.windows) << name;
        for (const SeenWindow &w : s_vecSeen) {
            EXPECT_TRUE(w.bOnTop) << name << ": " << w.strName << " is shown over the main window";
            EXPECT_FALSE(w.bOthersOpen) << name << ": " << w.strName << " opens only after the one before it closed";
        }
        EXPECT_EQ(GetActiveWindow(), h) << name;
    }
}

TEST_F(MainWindow, ToolbarOpensBoxInfoAndHelpAndTheBlankItemDoesNothing)
{
    // The shell's help library: the main window's page and the pages of the
    // vehicle selection, which must not be the one shown.
    InitFileName(nullptr);
    WriteLibrary(FileName[FN_HELP],
                 {{HELP_TOPIC_MAKE_LIST, "Makes help"},
                  {HELP_TOPIC_VERSION_LIST, "Versions help"},
                  {MAIN_HELP_PAGE, "Main window help"}});
    BoxSimulator box(m_strRoot, 1);
    ASSERT_TRUE(box.Ready());
    HWND h = CreateMain();
    ASSERT_NE(h, HWND_INVALID);
    StartWatcher();

    Tap(kToolbarX[1], kToolbarY);
    PumpFor(300);
    EXPECT_TRUE(s_vecSeen.empty());
    EXPECT_TRUE(NoneOpen());
    EXPECT_EQ(GetActiveWindow(), h);

    // The loop still runs (no quit was posted) and the other items work.
    Tap(kToolbarX[2], kToolbarY);
    EXPECT_TRUE(PumpUntil([] { return s_vecSeen.size() == 1; }));
    EXPECT_TRUE(PumpUntil([this] { return NoneOpen(); }));
    Tap(kToolbarX[3], kToolbarY);
    EXPECT_TRUE(PumpUntil([] { return s_vecSeen.size() == 2; }));
    EXPECT_TRUE(PumpUntil([this] { return NoneOpen(); }));
    ASSERT_EQ(SeenNames(), (std::vector<std::string>{"version", "help"}));
    for (const SeenWindow &w : s_vecSeen)
        EXPECT_TRUE(w.bOnTop) << w.strName;
    EXPECT_NE(s_vecSeen[1].strHelpText.find("Main window help"), std::string::npos) << s_vecSeen[1].strHelpText;
    EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(MainWindow, QuitEndsTheMessageLoop)
{
    ASSERT_NE(CreateMain(), HWND_INVALID);
    Tap(kToolbarX[0], kToolbarY);
    const long long deadline = MonotonicMs() + 2000;
    bool quit = false;
    MSG msg;
    while (!quit && MonotonicMs() < deadline) {
        if (!GetMessage(&msg, 0))
            quit = true;
        else
            DispatchMessage(&msg);
    }
    EXPECT_TRUE(quit);
    EXPECT_TRUE(NoneOpen());
}

// ---------------------------------------------------------------- logos
TEST_F(MainWindow, LogosComeFromEitherSpellingAndMayBeMissing)
{
    const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, uint32_t>> files;
        uint32_t logo1, logo2;  // 0xFFFFFFFF: background
    };
    const uint32_t kNone = 0xFFFFFFFF;
    const Case cases[] = {
        {"no bitmaps", {}, kNone, kNone},
        {"lower-case names", {{"res/kovo.bmp", kBlue}, {"res/brivel.bmp", kGreen}}, kBlue, kGreen},
        {"upper-case names first",
         {{"RES/KOVO.BMP", kRed}, {"res/kovo.bmp", kBlue}, {"RES/BRIVEL.BMP", kGreen}},
         kRed,
         kGreen},
        {"unreadable upper-case file", {{"RES/KOVO.BMP", 0}, {"res/kovo.bmp", kBlue}}, kBlue, kNone},
    };
    for (const Case &c : cases) {
        fs::remove_all(m_work / "res");
        fs::remove_all(m_work / "RES");
        fs::create_directories(m_work / "res");
        fs::create_directories(m_work / "RES");
        for (const auto &[file, colour] : c.files) {
            BmpSpec shape;
            shape.width = 18;
            shape.height = 13;
            std::vector<uint8_t> bytes = MakeBmp(shape, [colour](int, int) { return colour; });
            if (colour == 0)
                bytes.resize(20);  // cut off inside its header
            ASSERT_TRUE(WriteFileBytes((m_work / file).string(), bytes));
        }
        HWND h = CreateMain();
        ASSERT_NE(h, HWND_INVALID);
        HDC hdc = GetClientDC(h);
        auto pixel = [hdc](uint32_t rgb) {
            return RGB2Pixel(hdc, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                             static_cast<uint8_t>(rgb));
        };
        const gal_pixel bk = PIXEL_lightwhite;
        const gal_pixel logo1 = c.logo1 == kNone ? bk : pixel(c.logo1);
        const gal_pixel logo2 = c.logo2 == kNone ? bk : pixel(c.logo2);
        // Logo 1 scaled to 180 x 130 at 30, 25 (its bottom rows lie under the
        // scrolling text); logo 2 at 15, 20 in its own 18 x 13 pixels, over it.
        EXPECT_EQ(GetPixel(hdc, 120, 80), logo1) << c.name;
        EXPECT_EQ(GetPixel(hdc, 209, 140), logo1) << c.name;
        EXPECT_EQ(GetPixel(hdc, 29, 80), bk) << c.name;
        EXPECT_EQ(GetPixel(hdc, 210, 80), bk) << c.name;
        EXPECT_EQ(GetPixel(hdc, 15, 20), logo2) << c.name;
        EXPECT_EQ(GetPixel(hdc, 29, 24), logo2) << c.name;
        EXPECT_EQ(GetPixel(hdc, 32, 32), c.logo2 == kNone ? logo1 : logo2) << c.name << ": logo 2 lies over logo 1";
        EXPECT_EQ(GetPixel(hdc, 33, 33), logo1) << c.name;
        // The band of the scrolling text is cleared over logo 1's bottom rows.
        EXPECT_EQ(GetPixel(hdc, 120, 145), bk) << c.name;
        ReleaseDC(hdc);
        DestroyMainWindow(h);
        MainWindowThreadCleanup(h);
        m_vecWindows.clear();
    }
}

TEST_F(MainWindow, BitmapsOfMakeResAreDrawn)
{
    ASSERT_EQ(testsupport::RunProgram({MAKE_RES_PROG, (m_work / "res").string()}).exitCode, 0);
    for (const char *name : {"kovo.bmp", "brivel.bmp", "select.bmp"}) {
        BITMAP bmp{};
        EXPECT_EQ(LoadBitmap(HDC_SCREEN, &bmp, (m_work / "res" / name).c_str()), ERR_BMP_OK) << name;
        if (std::string(name) == "select.bmp") {
            EXPECT_EQ(bmp.bmWidth, 10);
            EXPECT_EQ(bmp.bmHeight, 10);
        }
        UnloadBitmap(&bmp);
    }
    HWND h = CreateMain();
    ASSERT_NE(h, HWND_INVALID);
    HDC hdc = GetClientDC(h);
    // The navy plate of the main logo and the red badge over its corner.
    uint8_t r, g, b;
    Pixel2RGB(hdc, GetPixel(hdc, 180, 103), &r, &g, &b);
    EXPECT_TRUE(b > 80 && r < 100) << int(r) << "," << int(g) << "," << int(b);
    Pixel2RGB(hdc, GetPixel(hdc, 17, 28), &r, &g, &b);
    EXPECT_TRUE(r > 150 && g < 80 && b < 80) << int(r) << "," << int(g) << "," << int(b);
    ReleaseDC(hdc);
}

// ---------------------------------------------------------------- scrolling text
// Offsets where a character starts: spaces and ASCII take one byte, a byte
// with its top bit set starts a two-byte character in the double-byte
// languages.  The terminating zero is a position of its own.
std::set<int> CharacterStarts(const char *text, bool bDoubleByte)
{
    std::set<int> starts;
    int i = 0;
    while (text[i] != '\0') {
        starts.insert(i);
        i += (bDoubleByte && (static_cast<unsigned char>(text[i]) & 0x80) && text[i + 1] != '\0') ? 2 : 1;
    }
    starts.insert(i);
    return starts;
}

TEST_F(MainWindow, ScrollingTextNeverSplitsACharacterAndStartsOver)
{
    const int w = SCREEN_WIDTH / GetSysCharWidth();
    for (int lang : {LANG_EN, LANG_CN, LANG_JP, LANG_HK, LANG_RU, LANG_AR}) {
        SetLanguage(lang);
        HWND h = CreateMain();
        ASSERT_NE(h, HWND_INVALID);
        const char *text = MainWndScrollText();
        const char *message = ShowText[ST_VISIT_WEB_SITE][lang];
        const size_t n = strlen(message);
        // w - 1 spaces, the message and one space: it enters from the right.
        EXPECT_EQ(std::string(text, static_cast<size_t>(w - 1)), std::string(static_cast<size_t>(w - 1), ' '));
        EXPECT_EQ(std::string(text + w - 1), std::string(message) + " ") << "language " << lang;
        ASSERT_LT(static_cast<size_t>(w) + n, static_cast<size_t>(MAIN_SCROLL_TEXT_SIZE));

        const bool bDoubleByte = IsDoubleByteLanguage(lang);
        const std::set<int> starts = CharacterStarts(text, bDoubleByte);
        const int end = static_cast<int>(strlen(text));
        // The window drew the text once and moved it on at creation.
        int pos = MainWndScrollPosition();
        EXPECT_EQ(pos, 1);
        HDC hdc = GetClientDC(h);
        int restarts = 0, doubleSteps = 0;
        for (int step = 0; step < 2 * static_cast<int>(starts.size()) + 3; ++step) {
            const int before = pos;
            MoveText(hdc, TRUE);
            pos = MainWndScrollPosition();
            ASSERT_TRUE(starts.count(pos)) << "language " << lang << ": position " << pos << " splits a character";
            if (before == end) {
                EXPECT_EQ(pos, 0) << "language " << lang << ": after the end the line starts over";
                ++restarts;
            } else {
                EXPECT_TRUE(pos == before + 1 || pos == before + 2) << before << " -> " << pos;
                doubleSteps += pos == before + 2;
            }
        }
        EXPECT_EQ(restarts, 2) << "language " << lang;
        EXPECT_EQ(doubleSteps > 0, bDoubleByte) << "language " << lang;
        // Drawing without moving on keeps the position.
        MoveText(hdc, FALSE);
        EXPECT_EQ(MainWndScrollPosition(), pos);
        ReleaseDC(hdc);
        DestroyMainWindow(h);
        MainWindowThreadCleanup(h);
        m_vecWindows.clear();
    }
}

TEST_F(MainWindow, TimerMovesTheTextEveryThreeTenthsOfASecond)
{
    ASSERT_NE(CreateMain(), HWND_INVALID);
    const int before = MainWndScrollPosition();
    PumpFor(1500);
    const int moved = MainWndScrollPosition() - before;
    EXPECT_GE(moved, 3);
    EXPECT_LE(moved, 6);
}

}  // namespace
