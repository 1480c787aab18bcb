// The vehicle selection window: which makes and versions are listed and in
// which order, paging, choosing a make, the version description, the help
// pages, starting a version and the drawn grid.
//
// Starting a version runs the real chain: the download dialog follows a
// download by the communication process into the box simulator, the
// communication process starts a test DIAG.EXE, and the show window shows its
// screens.  The modal dialogs are driven from timers of hidden windows, as a
// user at the screen would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "box/Download.h"
#include "info/Help.h"
#include "print/PrintQueue.h"
#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "screens/Show.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/help_window_probe.h"
#include "tests/support/text_library_writer.h"
#include "vehicles/SelectCar.h"
#include "widgets/ListCtrl.h"

#if !defined(BOX_SIM_PROG) || !defined(TEST_DIAG_PROGRAM)
#error "the box simulator and the test diagnostic program must be named"
#endif

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
}

void WriteIcon(const std::string &path, uint32_t rgb, int size = 20)
{
    BmpSpec shape;
    shape.width = size;
    shape.height = size;
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(WriteFileBytes(path, MakeBmp(shape, [rgb](int, int) { return rgb; })));
}

struct Version {
    std::string name;
    std::string marker;      // content of the marker file
    std::string lang = "EN"; // language code of the marker file
};

// A make with an icon and the given versions.
void AddMake(const std::string &make, const std::vector<Version> &versions = {{"V1.00", "Title\n"}},
             bool bIcon = true)
{
    std::string dir = "VEHICLES/" + make;
    fs::create_directories(dir);
    if (bIcon)
        WriteIcon(dir + "/ICON.BMP", 0x0000FF);
    for (const Version &v : versions)
        WriteText(dir + "/" + v.name + "/INI_" + v.lang, v.marker);
}

std::vector<std::string> MakeTable()
{
    std::vector<std::string> out;
    for (int i = 0; i < SELECTCAR_MAX_PATHS; ++i)
        if (pszCarSystemPath[i] != nullptr)
            out.push_back(pszCarSystemPath[i]);
    return out;
}

std::vector<std::string> VersionTable()
{
    std::vector<std::string> out;
    for (int i = 0; i < SELECTCAR_MAX_PATHS; ++i)
        if (pszCarTypePath[i] != nullptr)
            out.push_back(pszCarTypePath[i]);
    return out;
}

std::string ItemText(ListCtrl *pList, int i)
{
    return pList->ItemText[i] ? std::string(pList->ItemText[i].get()) : std::string();
}

std::string Description(int i)
{
    return pCarTypeE[i] != nullptr ? std::string(pCarTypeE[i]) : std::string("<none>");
}

LPARAM At(int x, int y)
{
    return MAKELONG(x, y);
}

// Centre of grid cell k of the page.
LPARAM CellCentre(int k)
{
    RECT rc = SelectCarCellRect(k);
    return At((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void Tap(LPARAM down, LPARAM up)
{
    SendMessage(g_hWndSelectCar, MSG_LBUTTONDOWN, 0, down);
    SendMessage(g_hWndSelectCar, MSG_LBUTTONUP, 0, up);
}

class SelectCar : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        WorkIn(m_strRoot);
        SetLanguage(LANG_EN);
        InitFileName(nullptr);
    }

    void TearDown() override
    {
        if (g_hWndSelectCar != 0)
            SendMessage(g_hWndSelectCar, MSG_CLOSE, 0, 0);
        DelPathFreeMemory(pszCarSystemPath);
        DelPathFreeMemory(pszCarTypePath);
        HeadlessTest::TearDown();
    }

    HWND Open()
    {
        CreateSelectCarWnd(0);
        HWND h = g_hWndSelectCar;
        if (h != 0)
            PumpFor(60);
        return h;
    }

    gal_pixel Pixel(int x, int y)
    {
        UpdateWindow(g_hWndSelectCar);
        HDC dc = GetClientDC(g_hWndSelectCar);
        gal_pixel p = GetPixel(dc, x, y);
        ReleaseDC(dc);
        return p;
    }

};

// ---------------------------------------------------------------- the user at the download dialog

// What the user does once the download dialog shows.
enum class AtDialog {
    CloseAtOnce,       // it should not have opened: close it so the test goes on
    OkWhenDone,        // wait for the completed download, then press OK
    CancelWhenFailed,  // wait for RETRY / CANCEL, then press CANCEL
};

struct DialogUser {
    AtDialog what = AtDialog::CloseAtOnce;
    std::function<bool()> downloadDone;  // the box runs its new program
    int iOpened = 0;                     // dialogs seen
    bool bActed = false;                 // `what` was done on the dialog open now
    bool bGaveUp = false;                // the state waited for never came
    bool bSplitBarAtOk = false;          // RETRY / CANCEL were shown when OK was pressed
    HWND hSeen = 0;
    long long llOpenedAt = 0;
};

DialogUser &User()
{
    static DialogUser user;
    return user;
}

// How long the user waits for the dialog to reach the state of `what`.
constexpr int kDialogPatienceMs = 60000;

// After a failure the dialog's button bar is split into RETRY and CANCEL: the
// divider between the halves shows above and below the labels.  The single
// button (CANCEL / OK) has no divider.
bool DialogBarIsSplit(HWND hDlg)
{
    HDC dc = GetClientDC(hDlg);
    bool bUpper = false, bLower = false;
    for (int x = 116; x <= 124; ++x) {
        bUpper = bUpper || GetPixel(dc, x, 246) == 0;
        bLower = bLower || GetPixel(dc, x, 295) == 0;
    }
    ReleaseDC(dc);
    return bUpper && bLower;
}

void PressOnDialog(HWND hDlg, int x, int y)
{
    PostMessage(hDlg, MSG_LBUTTONDOWN, 0, MAKELONG(x, y));
    PostMessage(hDlg, MSG_LBUTTONUP, 0, MAKELONG(x, y));
}

// The timer procedure of the hidden window that plays the user.
int DialogUserProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_TIMER)
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    DialogUser &u = User();
    const HWND hDlg = g_hDlgDownload;
    if (hDlg == 0) {
        u.hSeen = 0;
        return 0;
    }
    if (hDlg != u.hSeen) {
        u.hSeen = hDlg;
        ++u.iOpened;
        u.bActed = false;
        u.llOpenedAt = MonotonicMs();
    }
    if (u.bActed)
        return 0;
    switch (u.what) {
    case AtDialog::CloseAtOnce:
        PostMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
        u.bActed = true;
        break;
    case AtDialog::OkWhenDone:
        if (u.downloadDone && u.downloadDone()) {
            u.bSplitBarAtOk = DialogBarIsSplit(hDlg);
            PressOnDialog(hDlg, 120, 270);  // the single button fills the bar
            u.bActed = true;
        }
        break;
    case AtDialog::CancelWhenFailed:
        if (DialogBarIsSplit(hDlg)) {
            PressOnDialog(hDlg, 180, 270);  // CANCEL: the right half
            u.bActed = true;
        }
        break;
    }
    if (!u.bActed && MonotonicMs() - u.llOpenedAt > kDialogPatienceMs) {
        u.bGaveUp = true;
        PostMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
        u.bActed = true;
    }
    return 0;
}

std::vector<std::string> ReadLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

boxtest::Bytes Image(size_t size, unsigned char seed)
{
    boxtest::Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + seed);
    return b;
}

void WriteBytes(const std::string &path, const boxtest::Bytes &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

boxtest::Bytes ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return boxtest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The vehicle selection as the shell runs it: with the process family (box
// link and printer attached, private channel keys) and a device root of its
// own, on whose serial port the box simulator is started when a test needs
// the box.  The working directory (the vehicle tree) stays the test's own.
class SelectCarStart : public SelectCar {
protected:
    void SetUp() override
    {
        SelectCar::SetUp();
        if (HasFatalFailure())
            return;
        testproc::UsePrivateKeys();
        m_world = std::make_unique<boxtest::WorldRoot>();
        ASSERT_FALSE(m_world->path.empty());
        BoxAttachToProcessFamily();
        PrintAttachToProcessFamily();
        ASSERT_GT(CreateCommunicationProcess(), 0);
        iDiagnosticProcessID = 0;
        szCurrentDiagnoseProgarmPath[0] = '\0';
        User() = DialogUser{};
        m_hUser = MakeWindow(DialogUserProc, RECT{0, 0, 1, 1}, 0, 0, false);
        ASSERT_NE(m_hUser, HWND_INVALID);
        SetTimer(m_hUser, 1, 1);
    }

    void TearDown() override
    {
        if (m_hUser != 0 && m_hUser != HWND_INVALID)
            KillTimer(m_hUser, 1);
        if (g_hShowWnd != 0)
            SendMessage(g_hShowWnd, MSG_CLOSE, 0, 0);
        const pid_t communication = iCommunicationProcessID, print = iPrintProcessID;
        DestroyCommunicationProcess();
        for (pid_t pid : {communication, print}) {
            if (pid > 0 && !testproc::IsGone(pid) && testproc::ParentOf(pid) == getpid()) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        testproc::RemoveSegments();
        m_box.reset();
        SelectCar::TearDown();
        m_world.reset();
    }

    // The box simulator on the port; each completed download goes to ImageOut().
    void StartBox()
    {
        m_box = std::make_unique<boxtest::SimBox>(*m_world, std::vector<std::string>{"--image-out", ImageOut()});
        ASSERT_TRUE(m_box->Ready());
    }
    void StopBox() { m_box.reset(); }
    std::string ImageOut() const { return (m_world->path / "box_image.bin").string(); }
    // The box reset itself to the program it was given: the run is over and
    // the dialog has taken the completion report.
    bool BoxRunsNewProgram() const { return m_box != nullptr && m_box->CountInLog("reset: program running") > 0; }

    // A version directory holding the box image and, when bProgram, the
    // test program as DIAG.EXE.  The program announces itself, notes its
    // start in LOG.TXT, asks for a menu at once (often before the show window
    // exists), notes the answer and leaves with the exit request.
    static void Equip(const std::string &dir, const boxtest::Bytes &image, bool bProgram)
    {
        WriteBytes(dir + "/DOWNLOAD.BIN", image);
        if (bProgram) {
            fs::copy_file(TEST_DIAG_PROGRAM, dir + "/DIAG.EXE", fs::copy_options::overwrite_existing);
            std::ofstream(dir + "/MODE") << "menu\n";
        } else {
            fs::remove(dir + "/DIAG.EXE");
        }
        fs::remove(dir + "/LOG.TXT");
    }

    static std::string Cwd()
    {
        char cwd[4096];
        return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
    }

    // OK of the version bar with the user doing `what` at the dialog.
    void PressOk(AtDialog what)
    {
        User().what = what;
        User().downloadDone = [this] { return BoxRunsNewProgram(); };
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 8);
    }

    // No dialog opened and nothing was started.
    static void ExpectNothingStarted()
    {
        EXPECT_EQ(User().iOpened, 0) << "no download dialog";
        EXPECT_EQ(iDiagnosticProcessID, 0);
        EXPECT_STREQ(szCurrentDiagnoseProgarmPath, "");
        EXPECT_EQ(g_hShowWnd, 0u);
        EXPECT_EQ(GetActiveWindow(), g_hWndSelectCar);
    }

    std::unique_ptr<boxtest::WorldRoot> m_world;
    std::unique_ptr<boxtest::SimBox> m_box;
    HWND m_hUser = 0;
};

// ---------------------------------------------------------------- the make table

TEST_F(SelectCar, MakesOrderedByCountThenByteOrderAndFiltered)
{
    AddMake("Bmake");
    AddMake("amake");
    AddMake("Amake");
    AddMake("Cmake");
    AddMake("zeta");
    AddMake("NoIcon", {{"V1.00", "Title\n"}}, false);
    AddMake("OnlyGerman", {{"V1.00", "Titel\n", "DE"}});
    AddMake("NoVersions", {});
    AddMake(".hidden");
    WriteText("VEHICLES/FileNotDir", "x");
    // A marker directly in the make directory is no version.
    AddMake("MarkerNotInVersion", {});
    WriteText("VEHICLES/MarkerNotInVersion/INI_EN", "Title\n");
    ASSERT_EQ(SetPrivateProFileInt("Sort", "Bmake", 5, "VEHICLES/SORT.INI"), 0);
    ASSERT_EQ(SetPrivateProFileInt("Sort", "amake", 2, "VEHICLES/SORT.INI"), 0);
    ASSERT_EQ(SetPrivateProFileInt("Sort", "Amake", 2, "VEHICLES/SORT.INI"), 0);
    ASSERT_EQ(SetPrivateProFileInt("Sort", "zeta", 2, "VEHICLES/SORT.INI"), 0);
    ASSERT_EQ(SetPrivateProFileInt("Sort", "NoIcon", 9, "VEHICLES/SORT.INI"), 0);

    EXPECT_EQ(AddCarSystemPath(pszCarSystemPath), 5);
    EXPECT_EQ(MakeTable(), (std::vector<std::string>{"VEHICLES/Bmake", "VEHICLES/Amake", "VEHICLES/amake",
                                                     "VEHICLES/zeta", "VEHICLES/Cmake"}));
}

TEST_F(SelectCar, MarkerOfTheCurrentLanguageDecides)
{
    AddMake("English", {{"V1.00", "One\n"}});
    AddMake("German", {{"V1.00", "Eins\n", "DE"}, {"V2.00", "Two\n"}});
    SetLanguage(LANG_DE);
    InitFileName(nullptr);

    EXPECT_EQ(AddCarSystemPath(pszCarSystemPath), 1);
    EXPECT_EQ(MakeTable(), std::vector<std::string>{"VEHICLES/German"});

    ASSERT_NE(Open(), 0u);
    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/German", pszCarTypePath), 1);
    EXPECT_EQ(VersionTable(), std::vector<std::string>{"VEHICLES/German/V1.00"});
    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/English", pszCarTypePath), 0);
    EXPECT_EQ(plistCarType->iItemNum, 0);
    EXPECT_TRUE(VersionTable().empty());
}

TEST_F(SelectCar, BrokenTreeAndProfileNeverCrash)
{
    // No VEHICLES directory at all.
    EXPECT_EQ(AddCarSystemPath(pszCarSystemPath), -1);
    EXPECT_TRUE(MakeTable().empty());

    // A SORT.INI of garbage orders by name only.
    AddMake("b");
    AddMake("a");
    static const char kGarbage[] = "\x01\xff[Sort\nb=\n=7\n[[]]\0a=x";
    WriteText("VEHICLES/SORT.INI", std::string(kGarbage, sizeof kGarbage - 1));
    EXPECT_EQ(AddCarSystemPath(pszCarSystemPath), 2);
    EXPECT_EQ(MakeTable(), (std::vector<std::string>{"VEHICLES/a", "VEHICLES/b"}));
}

TEST_F(SelectCar, MoreThanTwoHundredMakesKeepTheFirstTwoHundred)
{
    for (int i = 0; i < 205; ++i) {
        char name[8];
        snprintf(name, sizeof name, "M%03d", i);
        AddMake(name);
    }
    EXPECT_EQ(AddCarSystemPath(pszCarSystemPath), 200);
    std::vector<std::string> table = MakeTable();
    ASSERT_EQ(table.size(), 200u);
    EXPECT_EQ(table.front(), "VEHICLES/M000");
    EXPECT_EQ(table.back(), "VEHICLES/M199");
    DelPathFreeMemory(pszCarSystemPath);

    // Paging stops at the last page of the table: 198 and 199.
    ASSERT_NE(Open(), 0u);
    for (int i = 0; i < 30; ++i)
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_PAGE, 7);
    EXPECT_EQ(iCurrentShowFirstPageIconPosition, 198);
    EXPECT_TRUE(ListCtrlIsSet(&plistPageUpPageDown->Disabled, 1));
    EXPECT_FALSE(ListCtrlIsSet(&plistPageUpPageDown->Disabled, 0));
}

// ---------------------------------------------------------------- paging

TEST_F(SelectCar, PageButtonsFollowTheNumberOfMakes)
{
    struct Case {
        int iMakes;
        bool bPageDown;     // PAGE DOWN enabled on the first page
        int iSecondPage;    // first icon position after PAGE DOWN
    };
    for (Case c : {Case{1, false, 0}, Case{9, false, 0}, Case{10, true, 9}, Case{14, true, 9}}) {
        SCOPED_TRACE(c.iMakes);
        fs::remove_all("VEHICLES");
        for (int i = 0; i < c.iMakes; ++i)
            AddMake("Make" + std::to_string(100 + i));
        ASSERT_NE(Open(), 0u);
        EXPECT_EQ(iCurrentShowFirstPageIconPosition, 0);
        EXPECT_TRUE(ListCtrlIsSet(&plistPageUpPageDown->Disabled, 0));
        EXPECT_EQ(!ListCtrlIsSet(&plistPageUpPageDown->Disabled, 1), c.bPageDown);

        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_PAGE, 7);
        EXPECT_EQ(iCurrentShowFirstPageIconPosition, c.iSecondPage);
        if (c.iSecondPage != 0) {
            EXPECT_FALSE(ListCtrlIsSet(&plistPageUpPageDown->Disabled, 0));
            // The second page holds the rest; a tap on an empty cell selects nothing.
            int iOnPage = c.iMakes - 9;
            SendMessage(g_hWndSelectCar, MSG_LBUTTONDOWN, 0, CellCentre(iOnPage - 1));
            EXPECT_EQ(iSelectedItem, iOnPage - 1);
            SendMessage(g_hWndSelectCar, MSG_LBUTTONDOWN, 0, CellCentre(iOnPage));
            EXPECT_EQ(iSelectedItem, -1);
            SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_PAGE, 6);
            EXPECT_EQ(iCurrentShowFirstPageIconPosition, 0);
        }
        SendMessage(g_hWndSelectCar, MSG_CLOSE, 0, 0);
        EXPECT_EQ(g_hWndSelectCar, 0u);
        EXPECT_TRUE(MakeTable().empty());
    }
}

// ---------------------------------------------------------------- choosing a make

TEST_F(SelectCar, PressAndReleaseOnOneIconChoosesItAndCountsIt)
{
    AddMake("Alpha", {{"V1.00", "One\n"}, {"V2.00", "Two\n"}});
    AddMake("Beta");
    ASSERT_EQ(SetPrivateProFileInt("Sort", "Alpha", 3, "VEHICLES/SORT.INI"), 0);
    HWND hWnd = Open();
    ASSERT_NE(hWnd, 0u);
    // A second start keeps the one window and its lists.
    ListCtrl *pGrid = plistSelectCarSystem;
    CreateSelectCarWnd(0);
    EXPECT_EQ(g_hWndSelectCar, hWnd);
    EXPECT_EQ(plistSelectCarSystem, pGrid);
    EXPECT_EQ(MakeTable().size(), 2u);

    // Press on one icon, release on another: nothing is chosen.
    Tap(CellCentre(0), CellCentre(1));
    EXPECT_EQ(eSelectCar, 0);
    EXPECT_EQ(iSelectedItem, -1);
    EXPECT_EQ(GetPrivateProFileInt("Sort", "Alpha", 0, "VEHICLES/SORT.INI"), 3);

    Tap(CellCentre(0), CellCentre(0));
    EXPECT_EQ(eSelectCar, 1);
    EXPECT_EQ(SendMessage(g_hWndSelectCar, MSG_SELECTCAR_QUERY, 1, 0), 1);
    EXPECT_EQ(GetPrivateProFileInt("Sort", "Alpha", 0, "VEHICLES/SORT.INI"), 4);
    EXPECT_STREQ(g_szVehiclesSystem, "Alpha");
    EXPECT_EQ(VersionTable(), (std::vector<std::string>{"VEHICLES/Alpha/V2.00", "VEHICLES/Alpha/V1.00"}));
    // Nothing selected yet: OK is disabled.
    EXPECT_TRUE(ListCtrlIsSet(&plistUpDownOK->Disabled, 2));

    // BACK returns to the grid; a second choice counts again.
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 1);
    EXPECT_EQ(eSelectCar, 0);
    Tap(CellCentre(1), CellCentre(1));
    EXPECT_EQ(GetPrivateProFileInt("Sort", "Beta", 0, "VEHICLES/SORT.INI"), 1);
    EXPECT_STREQ(g_szVehiclesSystem, "Beta");

    // BACK in the version list returns to the grid, BACK in the grid closes the window.
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 1);
    EXPECT_EQ(eSelectCar, 0);
    EXPECT_NE(g_hWndSelectCar, 0u);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 1);
    EXPECT_TRUE(PumpUntil([] { return g_hWndSelectCar == 0; }));
}

TEST_F(SelectCar, HelpTopicFollowsTheMode)
{
    // Each topic of the shell's help library has a text of its own.
    WriteLibrary(FileName[FN_HELP], {{96, "help page 96"}, {97, "help page 97"}, {98, "help page 98"}});
    AddMake("Alpha");
    ASSERT_NE(Open(), 0u);
    const HWND hProbe = MakeWindow(helpprobe::ProbeProc, RECT{0, 0, 1, 1}, 0, 0, false);
    ASSERT_NE(hProbe, HWND_INVALID);

    // HELP on the toolbar opens the help window over the selection window;
    // the probe notes the text it shows and closes it.
    std::vector<std::string> shown;
    auto help = [&] {
        helpprobe::Inspected() = false;
        helpprobe::Inspection() = [&] {
            EXPECT_EQ(GetActiveWindow(), g_hHelpWnd) << "over the selection window";
            ListCtrl *pText = HelpTextList();
            shown.push_back(pText != nullptr && pText->iItemNum > 0 ? ItemText(pText, 0) : "<no text>");
        };
        SetTimer(hProbe, 1, 1);
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 4);
        KillTimer(hProbe, 1);
        helpprobe::Inspection() = nullptr;
        EXPECT_TRUE(helpprobe::Inspected()) << "the help window opened";
        EXPECT_EQ(g_hHelpWnd, 0u);
        EXPECT_EQ(GetActiveWindow(), g_hWndSelectCar);
    };
    help();
    Tap(CellCentre(0), CellCentre(0));
    ASSERT_EQ(eSelectCar, 1);
    help();
    // Page 97 for the make grid, 96 for the version list.
    EXPECT_EQ(shown, (std::vector<std::string>{"help page 97", "help page 96"}));
    EXPECT_EQ(eSelectCar, 1) << "the help leaves the mode as it was";
}

// ---------------------------------------------------------------- the version list

TEST_F(SelectCar, VersionsInDescendingUpperCasePathOrder)
{
    AddMake("Alpha", {{"V9.00", "Nine\nline one  \n   \nline three\r\n"},
                      {"V10.00", "Ten\n"},
                      {"v9.50", "Nine and a half\nhalf"},
                      {"V7.00", "\nseven"},
                      {"V8.00", "Acht\n", "DE"},
                      {".V99", "Hidden\n"},
                      {"V", "Single letter\n"}});
    WriteText("VEHICLES/Alpha/X1.00", "a file, no version");
    ASSERT_NE(Open(), 0u);

    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/Alpha", pszCarTypePath), 5);
    EXPECT_EQ(VersionTable(), (std::vector<std::string>{"VEHICLES/Alpha/v9.50", "VEHICLES/Alpha/V9.00",
                                                        "VEHICLES/Alpha/V7.00", "VEHICLES/Alpha/V10.00",
                                                        "VEHICLES/Alpha/V"}));
    ASSERT_EQ(plistCarType->iItemNum, 5);
    EXPECT_EQ(ItemText(plistCarType, 0).rfind("Nine and a half", 0), 0u);
    EXPECT_EQ(ItemText(plistCarType, 1).rfind("Nine", 0), 0u);
    EXPECT_EQ(ItemText(plistCarType, 2).rfind(" ", 0), 0u);  // empty first line: one space
    EXPECT_EQ(ItemText(plistCarType, 3).rfind("Ten", 0), 0u);

    struct Case {
        int iItem;
        float fVersion;
        std::vector<std::string> lines;  // the five description lines
    };
    const Case cases[] = {
        {1, 9.0f, {"line one", " ", "line three", "<none>", "<none>"}},
        {3, 10.0f, {"<none>", "<none>", "<none>", "<none>", "<none>"}},  // a marker of one line
        {0, 9.5f, {"half", "<none>", "<none>", "<none>", "<none>"}},
        {4, 0.0f, {"<none>", "<none>", "<none>", "<none>", "<none>"}},   // a name without a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.iItem);
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, c.iItem);
        EXPECT_FLOAT_EQ(g_fVehiclesVersion, c.fVersion);
        for (int i = 0; i < SELECTCAR_DESC_LINES; ++i)
            EXPECT_EQ(Description(i), c.lines[i]) << i;
    }

    // A marker that cannot be opened keeps the description, the number changes.
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, 1);
    fs::remove("VEHICLES/Alpha/V10.00/INI_EN");
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, 3);
    EXPECT_FLOAT_EQ(g_fVehiclesVersion, 10.0f);
    EXPECT_EQ(Description(0), "line one");

    // Taps beyond the table do nothing.
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, 5);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, 250);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, -1);
    EXPECT_FLOAT_EQ(g_fVehiclesVersion, 10.0f);
}

TEST_F(SelectCar, MoreThanTwoHundredVersionsAreBounded)
{
    std::vector<Version> versions;
    for (int i = 0; i < 230; ++i) {
        char name[8];
        snprintf(name, sizeof name, "V%03d", i);
        versions.push_back({name, std::string("T") + name + "\n"});
    }
    AddMake("Alpha", versions);
    ASSERT_NE(Open(), 0u);
    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/Alpha", pszCarTypePath), 200);
    EXPECT_EQ(plistCarType->iItemNum, 200);
    std::vector<std::string> table = VersionTable();
    ASSERT_EQ(table.size(), 200u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_GT(table[i - 1], table[i]);

    // The records are bounded on their own too.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(SaveDiagnosicVersion("t", "p"), 0);
    EXPECT_EQ(SaveDiagnosicVersion("t", "p"), -1);
    EXPECT_EQ(SaveDiagnosicVersion(nullptr, "p"), 1);
    EXPECT_EQ(SaveDiagnosicVersion("t", nullptr), 1);
    ClearDiagnosicVersion();
}

TEST_F(SelectCarStart, UnreadableMakeGivesOneBlankItem)
{
    ASSERT_NE(Open(), 0u);
    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/Missing", pszCarTypePath), -1);
    EXPECT_EQ(plistCarType->iItemNum, 1);
    EXPECT_TRUE(VersionTable().empty());
    // OK on the blank item: it has no path, nothing starts.
    ListCtrlSelectItem(plistCarType, 0);
    PressOk(AtDialog::CloseAtOnce);
    ExpectNothingStarted();
}

// ---------------------------------------------------------------- starting a version

TEST_F(SelectCarStart, OkDownloadsThenStartsTheProgramThenShows)
{
    enum class Box { Simulator, None };
    struct Case {
        const char *name;
        Box box;
        bool bProgram;     // DIAG.EXE in the version directory
        AtDialog user;     // what the user does at the download dialog
        bool bDownloaded;  // the image arrives in the box
        bool bStarted;     // the program runs and the show window opens
    };
    const Case cases[] = {
        {"everything there", Box::Simulator, true, AtDialog::OkWhenDone, true, true},
        {"no box", Box::None, true, AtDialog::CancelWhenFailed, false, false},
        {"no DIAG.EXE", Box::Simulator, false, AtDialog::OkWhenDone, true, false},
    };
    AddMake("Alpha", {{"V1.00", "One\n"}});
    const std::string path = Cwd() + "/VEHICLES/Alpha/V1.00";
    const boxtest::Bytes image = Image(600, 3);
    boxtest::Bytes padded = image;
    padded.resize(768, 0);  // two full blocks and a last one padded with zeros

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Equip(path, image, c.bProgram);
        fs::remove(ImageOut());
        if (c.box == Box::Simulator)
            StartBox();
        User() = DialogUser{};
        // What the case before started is no concern of this one.
        iDiagnosticProcessID = 0;
        szCurrentDiagnoseProgarmPath[0] = '\0';

        ASSERT_NE(Open(), 0u);
        Tap(CellCentre(0), CellCentre(0));
        ASSERT_EQ(eSelectCar, 1);

        // OK without a selected version does nothing.
        PressOk(AtDialog::CloseAtOnce);
        EXPECT_EQ(User().iOpened, 0);

        ListCtrlSelectItem(plistCarType, 0);
        OnPreDrawUpDownOK(plistUpDownOK);
        EXPECT_FALSE(ListCtrlIsSet(&plistUpDownOK->Disabled, 2));
        PressOk(c.user);
        EXPECT_EQ(User().iOpened, 1) << "one download dialog";
        EXPECT_FALSE(User().bGaveUp) << "the dialog reached the state the user waited for";
        EXPECT_FALSE(User().bSplitBarAtOk) << "OK, not RETRY / CANCEL";
        EXPECT_EQ(std::string(FileName[FN_TEXT]), path + "/TEXT_EN.GAG");
        if (c.bDownloaded) {
            EXPECT_EQ(ReadBytes(ImageOut()), padded) << "the box holds the version's image";
            EXPECT_EQ(std::string(szCurrentDiagnoseProgarmPath), path) << "the program was asked for";
        } else {
            EXPECT_FALSE(fs::exists(ImageOut()));
            EXPECT_STREQ(szCurrentDiagnoseProgarmPath, "") << "no program after a failed download";
        }
        EXPECT_EQ(eSelectCar, 1);  // the selection window stays as it was

        const pid_t pid = iDiagnosticProcessID;
        if (c.bStarted) {
            ASSERT_GT(pid, 0);
            // The show window opens over the selection window.
            ASSERT_NE(g_hShowWnd, 0u);
            EXPECT_EQ(GetActiveWindow(), g_hShowWnd);
            EXPECT_TRUE(IsWindow(g_hWndSelectCar));
            // The program's first request is shown, however early it came;
            // BACK answers it, and the program's exit request closes the
            // show window.
            ASSERT_TRUE(PumpUntil([] { return pBodyData != nullptr && pBodyData->ucWndID == CPT_MENU; }, 20000))
                << "the program's menu is shown";
            SendMessage(g_hShowWnd, MSG_LBUTTONDOWN, 0, MAKELONG(90, 280));
            SendMessage(g_hShowWnd, MSG_LBUTTONUP, 0, MAKELONG(90, 280));
            EXPECT_TRUE(PumpUntil([pid] { return g_hShowWnd == 0 && testproc::IsGone(pid); }, 20000))
                << "the program ends and its window closes";
            // The program ran in the version directory.
            const std::vector<std::string> log = ReadLines(path + "/LOG.TXT");
            ASSERT_EQ(log.size(), 3u);
            const std::vector<std::string> enter = Words(log[0]);
            ASSERT_GE(enter.size(), 5u) << log[0];
            EXPECT_EQ(enter[0], "enter");
            EXPECT_EQ(enter[1], "0");
            EXPECT_EQ(enter[2], std::to_string(pid));
            EXPECT_EQ(enter[4], fs::canonical(path).string()) << "started in the version directory";
            EXPECT_EQ(Words(log[1]).at(0), "answer") << log[1];
            EXPECT_EQ(log[2], "exit 0");
            // The selection window shows again as it was.
            EXPECT_EQ(g_hShowWnd, 0u);
            EXPECT_EQ(GetActiveWindow(), g_hWndSelectCar);
            EXPECT_EQ(eSelectCar, 1);
        } else {
            EXPECT_EQ(pid, 0);
            EXPECT_EQ(g_hShowWnd, 0u);
            EXPECT_EQ(GetActiveWindow(), g_hWndSelectCar);
            EXPECT_FALSE(fs::exists(path + "/LOG.TXT")) << "no program ran";
        }
        SendMessage(g_hWndSelectCar, MSG_CLOSE, 0, 0);
        StopBox();
    }
}

TEST_F(SelectCarStart, TooLongVersionPathIsNotStarted)
{
    const std::string make(70, 'L');
    AddMake(make, {{"V1.00", "One\n"}});
    Equip("VEHICLES/" + make + "/V1.00", Image(300, 5), true);
    StartBox();
    ASSERT_NE(Open(), 0u);
    Tap(CellCentre(0), CellCentre(0));
    ASSERT_EQ(eSelectCar, 1);
    EXPECT_EQ(std::string(g_szVehiclesSystem), make.substr(0, 31));
    ListCtrlSelectItem(plistCarType, 0);
    PressOk(AtDialog::CloseAtOnce);
    ExpectNothingStarted();
    EXPECT_FALSE(fs::exists(ImageOut()));
}

// ---------------------------------------------------------------- drawing

TEST_F(SelectCar, GridDrawsIconsLinesAndInvertsTheSelectedCell)
{
    AddMake("Alpha");
    WriteIcon("VEHICLES/Alpha/ICON.BMP", 0xFF0000);
    AddMake("Beta");
    WriteText("VEHICLES/Beta/ICON.BMP", "BM this is no bitmap");
    ASSERT_NE(Open(), 0u);

    const gal_pixel red = 0xF800, white = 0xFFFF;
    RECT c0 = SelectCarCellRect(0), c1 = SelectCarCellRect(1);
    const int cx0 = c0.left + (RECTW(c0) - 20) / 2 + 10, cy0 = c0.top + (RECTH(c0) - 20) / 2 + 10;
    const int cx1 = (c1.left + c1.right) / 2, cy1 = (c1.top + c1.bottom) / 2;
    const int corner0x = c0.left + 3, corner0y = c0.top + 3;

    EXPECT_EQ(Pixel(cx0, cy0), red);
    EXPECT_EQ(Pixel(cx0 - 12, cy0), white);  // just left of the 20-pixel icon
    EXPECT_EQ(Pixel(cx0 - 10, cy0 - 10), red);
    EXPECT_EQ(Pixel(corner0x, corner0y), white);
    EXPECT_EQ(Pixel(cx1, cy1), white);        // the broken icon leaves its cell blank
    EXPECT_EQ(Pixel(79, 60), 0u);             // vertical grid lines
    EXPECT_EQ(Pixel(159, 200), 0u);
    EXPECT_EQ(Pixel(120, 90), 0u);            // horizontal grid lines
    EXPECT_EQ(Pixel(30, 157), 0u);

    SendMessage(g_hWndSelectCar, MSG_LBUTTONDOWN, 0, At(cx0, cy0));
    EXPECT_EQ(SendMessage(g_hWndSelectCar, MSG_SELECTCAR_QUERY, 3, 0), 0);
    EXPECT_EQ(Pixel(cx0, cy0), red ^ 0xFFFF);
    EXPECT_EQ(Pixel(corner0x, corner0y), white ^ 0xFFFF);
    EXPECT_EQ(Pixel(cx1, cy1), white);        // other cells stay
    EXPECT_EQ(Pixel(79, 60), 0u);             // lines are drawn over the inversion

    // The broken icon's cell still reacts to a tap.
    SendMessage(g_hWndSelectCar, MSG_LBUTTONDOWN, 0, At(cx1, cy1));
    EXPECT_EQ(iSelectedItem, 1);
    EXPECT_EQ(Pixel(cx0, cy0), red);
    EXPECT_EQ(Pixel(cx1, cy1), white ^ 0xFFFF);
}

}  // namespace

namespace {

TEST_F(SelectCarStart, TapOnAVersionRowLoadsItsDescriptionAndEnablesOk)
{
    AddMake("Alpha", {{"V2.00", "Two\nsecond version\n"}, {"V1.00", "One\nfirst version\n"}});
    // Each version has an image of its own (and no program).
    const boxtest::Bytes image1 = Image(512, 11), image2 = Image(512, 22);
    Equip("VEHICLES/Alpha/V1.00", image1, false);
    Equip("VEHICLES/Alpha/V2.00", image2, false);
    StartBox();
    ASSERT_NE(Open(), 0u);
    Tap(CellCentre(0), CellCentre(0));
    ASSERT_EQ(eSelectCar, 1);
    EXPECT_TRUE(ListCtrlIsSet(&plistUpDownOK->Disabled, 2));

    // The second row of the list (title 24 pixels, four rows in 124).
    Tap(At(120, 24 + 31 + 15), At(120, 24 + 31 + 15));
    PumpFor(60);
    EXPECT_EQ(ListCtrlGetSelectedItem(plistCarType), 1);
    EXPECT_FLOAT_EQ(g_fVehiclesVersion, 1.0f);
    EXPECT_EQ(Description(0), "first version");
    EXPECT_FALSE(ListCtrlIsSet(&plistUpDownOK->Disabled, 2));
    // Two versions fit one page: no paging.
    EXPECT_TRUE(ListCtrlIsSet(&plistUpDownOK->Disabled, 0));
    EXPECT_TRUE(ListCtrlIsSet(&plistUpDownOK->Disabled, 1));

    // The description box: dashes of 3 pixels every 6 under its top, the
    // text in its first row.
    EXPECT_EQ(Pixel(7, 150), 0u);
    EXPECT_EQ(Pixel(10, 150), 0xFFFFu);
    EXPECT_EQ(Pixel(13, 222), 0u);
    EXPECT_EQ(Pixel(16, 222), 0xFFFFu);
    int iDark = 0;
    for (int y = 152; y < 166; ++y)
        for (int x = 3; x < 120; ++x)
            iDark += Pixel(x, y) == 0u;
    EXPECT_GT(iDark, 20);

    // OK on the bar (third of three columns, 224..262): the tapped version
    // is downloaded and asked to start.
    User().what = AtDialog::OkWhenDone;
    User().downloadDone = [this] { return BoxRunsNewProgram(); };
    Tap(At(200, 243), At(200, 243));
    EXPECT_TRUE(PumpUntil([] { return User().iOpened > 0 && g_hDlgDownload == 0; }, 60000));
    EXPECT_EQ(User().iOpened, 1);
    EXPECT_FALSE(User().bGaveUp);
    EXPECT_EQ(ReadBytes(ImageOut()), image1);
    EXPECT_EQ(std::string(szCurrentDiagnoseProgarmPath), Cwd() + "/VEHICLES/Alpha/V1.00");
    EXPECT_EQ(iDiagnosticProcessID, 0) << "the version has no program";
    EXPECT_EQ(g_hShowWnd, 0u);
}

}  // namespace
