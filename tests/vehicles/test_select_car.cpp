// The vehicle selection window: which makes and versions are listed and in
// which order, paging, choosing a make, the version description, starting a
// version and the drawn grid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/headless_fixture.h"
#include "tests/vehicles/stand_ins.h"
#include "vehicles/SelectCar.h"
#include "widgets/ListCtrl.h"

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
        StandIns() = VehicleStandIns{};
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
    AddMake("Alpha");
    ASSERT_NE(Open(), 0u);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 4);
    Tap(CellCentre(0), CellCentre(0));
    ASSERT_EQ(eSelectCar, 1);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, 4);
    EXPECT_EQ(StandIns().helpTopics, (std::vector<int>{97, 96}));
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

TEST_F(SelectCar, UnreadableMakeGivesOneBlankItem)
{
    ASSERT_NE(Open(), 0u);
    EXPECT_EQ(UpdataCarTypeList(plistCarType, "VEHICLES/Missing", pszCarTypePath), -1);
    EXPECT_EQ(plistCarType->iItemNum, 1);
    EXPECT_TRUE(VersionTable().empty());
    ListCtrlSelectItem(plistCarType, 0);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 8);
    EXPECT_TRUE(StandIns().downloads.empty());
}

// ---------------------------------------------------------------- starting a version

TEST_F(SelectCar, OkDownloadsThenStartsTheProgramThenShows)
{
    struct Case {
        int iDownload, iPid;
        size_t nPrograms, nShows;
    };
    AddMake("Alpha", {{"V1.00", "One\n"}});
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string path = std::string(cwd) + "/VEHICLES/Alpha/V1.00";
    for (Case c : {Case{1, 4242, 1, 1}, Case{2, 4242, 0, 0}, Case{1, 0, 1, 0}}) {
        SCOPED_TRACE(c.iDownload * 10000 + c.iPid);
        StandIns() = VehicleStandIns{};
        StandIns().iDownloadResult = c.iDownload;
        StandIns().iProgramPid = c.iPid;
        ASSERT_NE(Open(), 0u);
        Tap(CellCentre(0), CellCentre(0));
        ASSERT_EQ(eSelectCar, 1);

        // OK without a selected version does nothing.
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 8);
        EXPECT_TRUE(StandIns().downloads.empty());

        ListCtrlSelectItem(plistCarType, 0);
        OnPreDrawUpDownOK(plistUpDownOK);
        EXPECT_FALSE(ListCtrlIsSet(&plistUpDownOK->Disabled, 2));
        SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 8);
        EXPECT_EQ(StandIns().downloads, std::vector<std::string>{path});
        EXPECT_EQ(std::string(FileName[FN_TEXT]), path + "/TEXT_EN.GAG");
        EXPECT_EQ(StandIns().programs.size(), c.nPrograms);
        if (c.nPrograms > 0) {
            EXPECT_EQ(StandIns().programs[0], path);
        }
        ASSERT_EQ(StandIns().showWindows.size(), c.nShows);
        if (c.nShows > 0) {
            EXPECT_EQ(StandIns().showWindows[0], g_hWndSelectCar);
        }
        EXPECT_EQ(eSelectCar, 1);  // the selection window stays as it was
        SendMessage(g_hWndSelectCar, MSG_CLOSE, 0, 0);
    }
}

TEST_F(SelectCar, TooLongVersionPathIsNotStarted)
{
    const std::string make(70, 'L');
    AddMake(make, {{"V1.00", "One\n"}});
    ASSERT_NE(Open(), 0u);
    Tap(CellCentre(0), CellCentre(0));
    ASSERT_EQ(eSelectCar, 1);
    EXPECT_EQ(std::string(g_szVehiclesSystem), make.substr(0, 31));
    ListCtrlSelectItem(plistCarType, 0);
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 8);
    EXPECT_TRUE(StandIns().downloads.empty());
    EXPECT_TRUE(StandIns().programs.empty());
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

TEST_F(SelectCar, TapOnAVersionRowLoadsItsDescriptionAndEnablesOk)
{
    AddMake("Alpha", {{"V2.00", "Two\nsecond version\n"}, {"V1.00", "One\nfirst version\n"}});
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

    // OK on the bar (third of three columns, 224..262).
    Tap(At(200, 243), At(200, 243));
    PumpFor(60);
    ASSERT_EQ(StandIns().downloads.size(), 1u);
    EXPECT_NE(StandIns().downloads[0].find("/VEHICLES/Alpha/V1.00"), std::string::npos);
}

}  // namespace
