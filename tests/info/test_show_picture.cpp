// The picture viewer: reading numbers and records, a page over a stand-in
// of the show window wired as the show window wires it, following flash
// points and coming back, the answer that leaves the page, blinking, and
// pages whose records, bitmaps or libraries are bad or missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "info/Help.h"
#include "info/ShowPicture.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/help_window_probe.h"
#include "tests/support/screen_compare.h"
#include "tests/support/text_library_writer.h"
#include "widgets/ListCtrl.h"

namespace {

namespace fs = std::filesystem;

typedef std::vector<std::pair<uint32_t, std::string>> Entries;

// A record of several strings: the strings joined by zero bytes.
std::string Record(std::initializer_list<std::string> parts)
{
    std::string r;
    bool bFirst = true;
    for (const std::string &p : parts) {
        if (!bFirst)
            r.push_back('\0');
        r += p;
        bFirst = false;
    }
    return r;
}

// ---------------------------------------------------------------- numbers
TEST(PictureNumbers, GetIntegerFromString)
{
    struct Case {
        const char *text;
        unsigned int value;
        int consumed;  // bytes the read position moves on
    } cases[] = {
        {"42", 42, 2},
        {"0x1A", 26, 4},
        {"0X00013001 rest", 0x13001, 10},
        {"12AB", 1311, 4},           // hexadecimal letters are digit values in base 10 too
        {"  ,junk 7,8", 7, 9},       // leading junk is skipped, the reading stops at ","
        {"abc9f,", 9 * 10 + 15, 5},  // "abc" holds no decimal digit: skipped
        {"007", 7, 3},
        {"0x", 0, 2},                // a prefix without digits
        {"0xg", 0, 2},
        {"4294967297", 1, 10},       // kept modulo 2^32
        {"", 0, 0},                  // empty: nothing moves
        {"no digit at all", 0, 0},
        {"x-", 0, 0},
    };
    for (const Case &c : cases) {
        const char *p = c.text;
        EXPECT_EQ(GetIntegerFromString(&p), c.value) << '"' << c.text << '"';
        EXPECT_EQ(p - c.text, c.consumed) << '"' << c.text << '"';
    }
    // Successive numbers of one text.
    const char *text = "56,118,PINOUT.BMP";
    const char *p = text;
    EXPECT_EQ(GetIntegerFromString(&p), 56u);
    EXPECT_EQ(GetIntegerFromString(&p), 118u);
    EXPECT_EQ(*p, ',');
    EXPECT_EQ(GetIntegerFromString(nullptr), 0u);
    const char *pNull = nullptr;
    EXPECT_EQ(GetIntegerFromString(&pNull), 0u);
}

// ---------------------------------------------------------------- records
TEST(PictureRecords, ParsePictureRecord)
{
    std::string manyPoints = "15";
    for (int i = 1; i <= 15; ++i)
        manyPoints += " " + std::to_string(100 + i);
    const std::string longName(300, 'N');
    struct Case {
        const char *what;
        std::string record;
        std::string name;
        int textFollows;
        int hasInfo;
        unsigned int info;
        int hasTitle;
        unsigned int title;
        std::vector<unsigned int> points;
    } cases[] = {
        {"full", Record({"0,0,SOCKET.BMP 0x00013001 0x00013002", "1 0x00000011"}), "SOCKET.BMP", 1, 1, 0x13001, 1,
         0x13002, {0x11}},
        {"name only", "0,0,PLAIN.BMP", "PLAIN.BMP", 0, 0, 0, 0, 0, {}},
        {"name, then no second text", "1,2,A_B.bmp 7 8", "A_B.bmp", 1, 1, 7, 1, 8, {}},
        {"junk before the name", Record({"x,y, ..-_X1.BMP;3;4", "0"}), "_X1.BMP", 1, 1, 3, 1, 4, {}},
        {"info ID only", Record({"a,b,P.BMP 12", "2 5 6"}), "P.BMP", 1, 1, 12, 0, 0, {5, 6}},
        {"text without numbers", Record({"a,b,P.BMP none", ""}), "P.BMP", 1, 0, 0, 0, 0, {}},
        {"one comma only", Record({"SOCKET.BMP,1 2", "1 9"}), "", 0, 0, 0, 0, 0, {9}},
        {"nothing after the commas", ",,", "", 0, 0, 0, 0, 0, {}},
        {"more points than the page holds", Record({"0,0,M.BMP 1 2", manyPoints}), "M.BMP", 1, 1, 1, 1, 2,
         {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
        {"fewer IDs than the count", Record({"0,0,F.BMP", "5 0x21 0x22"}), "F.BMP", 0, 0, 0, 0, 0, {0x21, 0x22}},
        {"no count", Record({"0,0,F.BMP", "none"}), "F.BMP", 0, 0, 0, 0, 0, {}},
        {"a third text is ignored", Record({"0,0,F.BMP", "1 3", "9 9 9"}), "F.BMP", 0, 0, 0, 0, 0, {3}},
        {"long name", "0,0," + longName + " 1", longName, 1, 1, 1, 0, 0, {}},
        {"empty", "", "", 0, 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        PictureRecord r;
        ASSERT_EQ(ParsePictureRecord(c.record.data(), static_cast<int>(c.record.size()), &r), 0) << c.what;
        EXPECT_EQ(r.strBitmapName, c.name) << c.what;
        EXPECT_EQ(r.bTextFollows, c.textFollows) << c.what;
        EXPECT_EQ(r.bHasInfoID, c.hasInfo) << c.what;
        EXPECT_EQ(r.bHasInfoID ? r.uiInfoID : 0u, c.info) << c.what;
        EXPECT_EQ(r.bHasTitleID, c.hasTitle) << c.what;
        EXPECT_EQ(r.bHasTitleID ? r.uiTitleID : 0u, c.title) << c.what;
        ASSERT_EQ(r.iFlashPointNum, static_cast<int>(c.points.size())) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(r.uiFlashPointID[i], c.points[i]) << c.what << " point " << i;
    }
    // Only the given length is read: the bytes behind it are not part of
    // the record.
    const char text[] = "0,0,CUT.BMP 5 6";
    PictureRecord r;
    ASSERT_EQ(ParsePictureRecord(text, 9, &r), 0);
    EXPECT_EQ(r.strBitmapName, "CUT.B");
    EXPECT_EQ(r.bTextFollows, 0);
    EXPECT_EQ(ParsePictureRecord(nullptr, 4, &r), -1);
    EXPECT_EQ(ParsePictureRecord(text, 4, nullptr), -1);
}

TEST(PictureRecords, ParseFlashPointRecord)
{
    struct Case {
        std::string record;
        int result, x, y;
    } cases[] = {
        {"56,118,PINOUT.BMP 0x00013003", 0, 56, 118},
        {"0x10 0x20", 0, 16, 32},
        {"5000,99999999", 0, 5000, 32767},  // coordinates are kept small
        {"12", -1, 0, 0},
        {"none", -1, 0, 0},
        {"", -1, 0, 0},
        {Record({"", "3 4"}), -1, 0, 0},    // only the first text holds the place
    };
    for (const Case &c : cases) {
        int x = 0, y = 0;
        EXPECT_EQ(ParseFlashPointRecord(c.record.data(), static_cast<int>(c.record.size()), &x, &y), c.result)
            << c.record;
        if (c.result == 0) {
            EXPECT_EQ(x, c.x) << c.record;
            EXPECT_EQ(y, c.y) << c.record;
        }
    }
}

// ---------------------------------------------------------------- the page
volatile sig_atomic_t g_iAnswers = 0;
void CountAnswer(int)
{
    g_iAnswers = g_iAnswers + 1;
}

int g_iHostTimerTicks = 0;
int g_iHostPaints = 0;

// The show window as far as the picture page is concerned: it hands paint,
// taps, timer ticks and its closing to the page while the page covers it.
int HostProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LBUTTONDOWN:
        if (g_iShowPicture == 1)
            OnShowPictureLButtonDown(lParam);
        return 0;
    case MSG_LBUTTONUP:
        if (g_iShowPicture == 1)
            OnShowPictureLButtonUp(lParam);
        return 0;
    case MSG_TIMER:
        if (static_cast<int>(wParam) == PICTURE_TIMER_ID)
            ++g_iHostTimerTicks;
        if (g_iShowPicture == 1)
            OnTimerShowPicture(static_cast<int>(wParam));
        return 0;
    case MSG_PAINT: {
        ++g_iHostPaints;
        HDC hdc = BeginPaint(hWnd);
        SetBrushColor(hdc, PIXEL_lightwhite);
        FillBox(hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (g_iShowPicture == 1)
            DrawPicture(hdc);
        EndPaint(hWnd, hdc);
        return 0;
    }
    case MSG_CLOSE:
        OnShowPictureDestroy();
        DestroyMainWindow(hWnd);
        if (g_hShowWnd == hWnd)
            g_hShowWnd = 0;
        return 0;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

class PicturePage : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        WorkIn(m_strRoot);
        SetLanguage(LANG_EN);
        InitFileName(nullptr);
        m_strMake = m_strRoot + "/make";
        fs::create_directories(m_strMake + "/BMP");
        InitFileName(m_strMake.c_str());
        DelIdBuffer();

        m_show.assign(SHOW_CHANNEL_SIZE, 0);
        pDiagnosticShareAddress = m_show.data();
        struct sigaction action = {};
        action.sa_handler = CountAnswer;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_oldUsr1);
        iDiagnosticProcessID = getpid();
        g_iAnswers = 0;
        g_iHostTimerTicks = 0;
        g_iHostPaints = 0;

        m_hHost = MakeWindow(HostProc, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, PIXEL_lightwhite);
        ASSERT_NE(m_hHost, HWND_INVALID);
        g_hShowWnd = m_hHost;
    }

    void TearDown() override
    {
        if (g_hShowWnd != 0)
            SendMessage(g_hShowWnd, MSG_CLOSE, 0, 0);
        EXPECT_EQ(g_iShowPicture, 0);
        iDiagnosticProcessID = 0;
        pDiagnosticShareAddress = nullptr;
        sigaction(SIGUSR1, &m_oldUsr1, nullptr);
        DelIdBuffer();
        HeadlessTest::TearDown();
    }

    // A bitmap of the make: w x h, white with a black cross through it.
    void WriteBitmap(const std::string &name, int w, int h)
    {
        BmpSpec shape;
        shape.width = w;
        shape.height = h;
        auto pixels =
            MakeBmp(shape, [w, h](int x, int y) { return (x == w / 2 || y == h / 2) ? 0x000000u : 0xFFFFFFu; });
        ASSERT_TRUE(WriteFileBytes(m_strMake + "/BMP/" + name, pixels));
    }

    void Open(unsigned int uiID) { ASSERT_EQ(OnCreateShowPicture(m_hHost, uiID), 0); }

    // A tap at a point of the show window.
    void Tap(int x, int y)
    {
        SendMessage(m_hHost, MSG_LBUTTONDOWN, 0, MAKELONG(x, y));
        SendMessage(m_hHost, MSG_LBUTTONUP, 0, MAKELONG(x, y));
    }
    // The bar: 0 BACK, 1 OK, 2 HELP.
    void TapButton(int k) { Tap(40 + 80 * k, 280); }
    // A tap on the mark of a flash point at bitmap coordinates x, y.
    void TapPoint(int x, int y) { Tap(x, y + 24); }

    std::string Title() const
    {
        ListCtrl *pBody = ShowPictureBody();
        return pBody != nullptr && pBody->pTitle ? pBody->pTitle.get() : "";
    }

    // The answer standing in the show channel: its code and payload.
    std::pair<int, std::vector<unsigned char>> Answer() const
    {
        size_t n = 0;
        const unsigned char *p = PacketPayload(m_show.data(), m_show.size(), &n);
        if (p == nullptr)
            return {-1, {}};
        return {m_show[PACKET_CODE], std::vector<unsigned char>(p, p + n)};
    }

    // The page drawn into a memory context filled with a colour first.
    Surface Render(gal_pixel background = PIXEL_lightwhite)
    {
        HDC hMem = CreateCompatibleDCEx(HDC_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
        EXPECT_NE(hMem, HDC_INVALID);
        SetBrushColor(hMem, background);
        FillBox(hMem, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        DrawPicture(hMem);
        Surface s = CaptureDC(hMem, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        DeleteCompatibleDC(hMem);
        return s;
    }

    std::string m_strMake;
    std::vector<unsigned char> m_show;
    HWND m_hHost = HWND_INVALID;
    struct sigaction m_oldUsr1 = {};
};

uint16_t PixelAt(const Surface &s, int x, int y)
{
    return s.px[static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x)];
}

// The entries of a library source of the simulator world (ID TAB text, a
// further TAB between the strings of a record) that the IDs name.
Entries WorldEntries(const std::string &path, const std::vector<uint32_t> &ids)
{
    Entries out;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(0, tab), nullptr, 16));
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        std::string text = line.substr(tab + 1);
        EXPECT_EQ(text.find('\\'), std::string::npos) << "escapes are not read here: " << line;
        for (char &c : text)
            if (c == '\t')
                c = '\0';
        out.emplace_back(id, text);
    }
    EXPECT_EQ(out.size(), ids.size()) << path;
    return out;
}

// The socket pages of the ARVENA make: its picture library, its English
// texts and its bitmaps.
class ArvenaPictures : public PicturePage {
protected:
    void SetUp() override
    {
        PicturePage::SetUp();
        const std::string lib = TEST_SOURCE_DIR "/sim/vehicles/ARVENA/lib";
        WriteLibrary(FileName[FN_PICTURE], WorldEntries(lib + "/PICTURE.txt", {0x01, 0x11}));
        WriteLibrary(FileName[FN_TEXT], WorldEntries(lib + "/TEXT_EN.txt", {0x13001, 0x13002, 0x13003, 0x13004}));
        for (const char *bmp : {"SOCKET.BMP", "PINOUT.BMP"})
            fs::copy_file(lib + "/BMP/" + bmp, m_strMake + "/BMP/" + bmp);
    }
};

TEST_F(ArvenaPictures, SocketPageAndItsLinkedPage)
{
    Open(0x01);
    EXPECT_EQ(g_iShowPicture, 1);
    EXPECT_EQ(ShowPictureLevel(), 0);
    EXPECT_EQ(Title(), "DIAGNOSTIC SOCKET LOCATION");
    const ShowPictureRecord *pPage = ShowPicturePage();
    EXPECT_EQ(std::string(pPage->szBmpPath), m_strMake + "/BMP/SOCKET.BMP");
    EXPECT_EQ(std::string(pPage->szInformation).substr(0, 30), "The diagnostic socket is under");
    ASSERT_EQ(pPage->iFlashPointNum, 1);
    EXPECT_EQ(pPage->FlashPoint[0].x, 56);
    EXPECT_EQ(pPage->FlashPoint[0].y, 118);
    EXPECT_EQ(pPage->uiFlashPointID[0], 0x11u);
    ListCtrl *pBar = ShowPictureBar();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->iItemNum, 3);
    EXPECT_STREQ(pBar->ItemText[0].get(), "BACK");
    EXPECT_STREQ(pBar->ItemText[1].get(), "OK");
    EXPECT_STREQ(pBar->ItemText[2].get(), "HELP");

    // The first paint of a page draws the marks with the outer square
    // black (the phase toggles before each paint and starts at 1).
    EXPECT_TRUE(ImageMatchesReference(Render(), "picture_socket"));

    // A tap beside the mark does nothing; on the mark it opens the pin page.
    TapPoint(56 + 10, 118);
    EXPECT_EQ(ShowPictureLevel(), 0);
    TapPoint(56 + 5, 118 - 5);
    EXPECT_EQ(ShowPictureLevel(), 1);
    EXPECT_EQ(ShowPictureIDAt(1), 0x11u);
    EXPECT_EQ(Title(), "DIAGNOSTIC SOCKET PINS");
    EXPECT_EQ(std::string(pPage->szBmpPath), m_strMake + "/BMP/PINOUT.BMP");
    EXPECT_EQ(std::string(pPage->szInformation).substr(0, 6), "Pin 4:");
    EXPECT_EQ(pPage->iFlashPointNum, 0);

    // BACK goes up a level; nothing is answered until the first page is left.
    TapButton(0);
    EXPECT_EQ(ShowPictureLevel(), 0);
    EXPECT_EQ(Title(), "DIAGNOSTIC SOCKET LOCATION");
    EXPECT_EQ(pPage->iFlashPointNum, 1);
    EXPECT_EQ(g_iAnswers, 0);
    EXPECT_EQ(g_iShowPicture, 1);

    // BACK on the first page answers as OK does.
    TapButton(0);
    EXPECT_EQ(g_iAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, std::vector<unsigned char>>{6, {0}}));
    EXPECT_EQ(g_iShowPicture, 0);
    EXPECT_EQ(KillTimer(m_hHost, PICTURE_TIMER_ID), 0) << "the blink timer was stopped";
}

TEST_F(ArvenaPictures, OkAnswersOnceAndGivesTheScreenBack)
{
    Open(0x01);
    TapPoint(56, 118);
    ASSERT_EQ(ShowPictureLevel(), 1);
    UpdateWindow(m_hHost);
    const int iPaints = g_iHostPaints;
    TapButton(1);
    EXPECT_EQ(g_iAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, std::vector<unsigned char>>{6, {0}}));
    EXPECT_EQ(g_iShowPicture, 0);
    // The show window paints its own screen again.
    UpdateWindow(m_hHost);
    EXPECT_GT(g_iHostPaints, iPaints);
    // Taps now belong to the show window's screen; the page answers no more.
    OnClickShowPictureToolbar(1);
    OnClickShowPictureToolbar(0);
    EXPECT_EQ(g_iAnswers, 1);
    EXPECT_EQ(KillTimer(m_hHost, PICTURE_TIMER_ID), 0);
}

TEST_F(ArvenaPictures, BlinkTimerRunsOnTheShowWindow)
{
    Open(0x01);
    EXPECT_TRUE(PumpUntil([] { return g_iHostTimerTicks > 0; }, 5000)) << "timer 10 of the show window";
    OnShowPictureDestroy();
    EXPECT_EQ(g_iShowPicture, 0);
    EXPECT_EQ(ShowPictureBody(), nullptr);
    EXPECT_EQ(KillTimer(m_hHost, PICTURE_TIMER_ID), 0);
    EXPECT_EQ(g_iAnswers, 0) << "closing the show window answers nothing";
}

TEST_F(ArvenaPictures, FlashPointsBlinkOnTheTimer)
{
    Open(0x01);
    // Innermost and outermost squares share a colour; the middle ones have
    // the other.  The mark is at 56, 118 + 24.
    auto marks = [] {
        const int x = 56, y = 118 + 24;
        HDC hdc = GetClientDC(g_hShowWnd);
        std::vector<gal_pixel> v = {GetPixel(hdc, x + 3, y), GetPixel(hdc, x + 4, y), GetPixel(hdc, x + 5, y),
                                    GetPixel(hdc, x + 6, y)};
        ReleaseDC(hdc);
        return v;
    };
    UpdateWindow(m_hHost);
    const std::vector<gal_pixel> first = marks();
    EXPECT_EQ(first, (std::vector<gal_pixel>{PIXEL_black, PIXEL_lightwhite, PIXEL_lightwhite, PIXEL_black}));
    EXPECT_EQ(ShowPictureFlashBlack(), 0);

    // Another timer of the show window does not repaint the page.
    const int iPaints = g_iHostPaints;
    SendMessage(m_hHost, MSG_TIMER, PICTURE_TIMER_ID + 1, 0);
    UpdateWindow(m_hHost);
    EXPECT_EQ(g_iHostPaints, iPaints);

    SendMessage(m_hHost, MSG_TIMER, PICTURE_TIMER_ID, 0);
    UpdateWindow(m_hHost);
    EXPECT_EQ(g_iHostPaints, iPaints + 1);
    EXPECT_EQ(marks(), (std::vector<gal_pixel>{PIXEL_lightwhite, PIXEL_black, PIXEL_black, PIXEL_lightwhite}));
    SendMessage(m_hHost, MSG_TIMER, PICTURE_TIMER_ID, 0);
    UpdateWindow(m_hHost);
    EXPECT_EQ(marks(), first);
}

TEST_F(ArvenaPictures, HelpOpensThePictureTopic)
{
    WriteLibrary(FileName[FN_HELP], {{HELP_TOPIC_PICTURE, "How to read a picture page"}});
    HWND hProbe = MakeWindow(helpprobe::ProbeProc, RECT{0, 0, 1, 1}, 0, 0, false);
    ASSERT_NE(hProbe, HWND_INVALID);
    Open(0x01);
    std::string text;
    helpprobe::Inspection() = [&text] {
        ListCtrl *pText = HelpTextList();
        if (pText != nullptr && pText->iItemNum > 0)
            text = pText->ItemText[0].get();
        EXPECT_EQ(g_iShowPicture, 1) << "the page stays under the help window";
    };
    helpprobe::Inspected() = false;
    SetTimer(hProbe, 1, 1);
    TapButton(2);
    helpprobe::Inspection() = nullptr;
    EXPECT_TRUE(helpprobe::Inspected());
    EXPECT_EQ(text.substr(0, 26), "How to read a picture page");
    EXPECT_EQ(g_hHelpWnd, 0u);
    EXPECT_EQ(g_iShowPicture, 1);
    EXPECT_EQ(g_iAnswers, 0);
    EXPECT_EQ(Title(), "DIAGNOSTIC SOCKET LOCATION");
}

// ---------------------------------------------------------------- odd pages
TEST_F(PicturePage, SelfLinkingPageStopsAtTheDeepestLevel)
{
    WriteBitmap("SELF.BMP", 120, 80);
    WriteLibrary(FileName[FN_PICTURE], {{5, Record({"40,50,SELF.BMP", "1 5"})}});
    Open(5);
    ASSERT_EQ(ShowPicturePage()->iFlashPointNum, 1);
    for (int i = 0; i < 3 * PICTURE_MAX_LEVELS; ++i)
        TapPoint(40, 50);
    EXPECT_EQ(ShowPictureLevel(), PICTURE_MAX_LEVELS - 1);
    for (int k = 0; k < PICTURE_MAX_LEVELS; ++k)
        EXPECT_EQ(ShowPictureIDAt(k), 5u) << k;
    EXPECT_EQ(g_iShowPicture, 1);
    for (int i = 0; i < PICTURE_MAX_LEVELS - 1; ++i)
        TapButton(0);
    EXPECT_EQ(ShowPictureLevel(), 0);
    EXPECT_EQ(g_iAnswers, 0);
    TapButton(0);
    EXPECT_EQ(g_iAnswers, 1);
    EXPECT_EQ(g_iShowPicture, 0);
}

TEST_F(PicturePage, FlashPointsOutsideTheBitmapStayInThePictureArea)
{
    WriteBitmap("SMALL.BMP", 60, 40);
    // Page 1: the bitmap with no points.  Page 2: points far away, at the
    // top and left edges, under the information box and in the middle.
    // Page 3: a point whose record is missing.
    WriteLibrary(FileName[FN_PICTURE], {{1, Record({"0,0,SMALL.BMP", "0"})},
                                        {2, Record({"0,0,SMALL.BMP", "5 0x31 0x32 0x33 0x34 0x35"})},
                                        {3, Record({"0,0,SMALL.BMP", "1 0x99"})},
                                        {0x31, "5000,5000"},
                                        {0x32, "235,0"},
                                        {0x33, "100,175"},
                                        {0x34, "0,30"},
                                        {0x35, "20,30,OTHER.BMP"}});
    Open(1);
    const Surface plain = Render();
    Open(2);
    const ShowPictureRecord *pPage = ShowPicturePage();
    ASSERT_EQ(pPage->iFlashPointNum, 5);
    EXPECT_EQ(pPage->FlashPoint[0].x, 5000);
    const Surface marked = Render();
    int outside = 0, inside = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (PixelAt(plain, x, y) == PixelAt(marked, x, y))
                continue;
            const bool bInPicture = y >= 24 && y <= 189;
            ++(bInPicture ? inside : outside);
        }
    EXPECT_EQ(outside, 0) << "marks drawn outside the picture area";
    EXPECT_GT(inside, 0) << "the marks that reach into the picture are drawn";
    // The mark at the top edge is cut at the title bar but shows below it.
    EXPECT_NE(PixelAt(plain, 235 - 3, 24 + 3), PixelAt(marked, 235 - 3, 24 + 3));

    Open(3);
    ASSERT_EQ(pPage->iFlashPointNum, 1);
    EXPECT_EQ(pPage->FlashPoint[0].x, PICTURE_NO_POINT);
    EXPECT_EQ(pPage->FlashPoint[0].y, PICTURE_NO_POINT);
    EXPECT_EQ(Render().px, plain.px) << "a point without a record is not drawn";
}

TEST_F(PicturePage, TapsOutsideThePictureFollowNoPoint)
{
    WriteBitmap("SMALL.BMP", 60, 40);
    WriteLibrary(FileName[FN_PICTURE], {{2, Record({"0,0,SMALL.BMP", "2 0x33 0x36"})},
                                        {0x33, "100,175,SMALL.BMP"},
                                        {0x36, "150,0,SMALL.BMP"}});
    Open(2);
    Tap(100, 175 + 24);  // the mark's centre lies in the information box
    Tap(150, 24 - 5);    // in the mark's tap box, but on the title bar
    EXPECT_EQ(ShowPictureLevel(), 0);
    Tap(150, 24 + 5);    // the same mark inside the picture
    EXPECT_EQ(ShowPictureLevel(), 1);
    EXPECT_EQ(g_iShowPicture, 1);
}

TEST_F(PicturePage, MissingBitmapShowsItsPathAndNoMarks)
{
    WriteLibrary(FileName[FN_PICTURE], {{7, Record({"0,0,NOPE.BMP", "1 8"})}, {8, "120,100"}});
    Open(7);
    const ShowPictureRecord *pPage = ShowPicturePage();
    EXPECT_EQ(std::string(pPage->szBmpPath), m_strMake + "/BMP/NOPE.BMP");
    ASSERT_EQ(pPage->iFlashPointNum, 1);
    const Surface s = Render();
    // The message is written near the top of the picture area.
    int dark = 0;
    for (int y = 34; y < 50; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            dark += PixelAt(s, x, y) == PIXEL_black ? 1 : 0;
    EXPECT_GT(dark, 50) << "Not found file: text";
    // No mark around 120, 124.
    for (int y = 124 - 6; y <= 124 + 6; ++y)
        for (int x = 120 - 6; x <= 120 + 6; ++x)
            EXPECT_EQ(PixelAt(s, x, y), PIXEL_lightwhite) << x << "," << y;
}

TEST_F(PicturePage, TooLongBitmapPathIsNeverOpened)
{
    const std::string name = std::string(200, 'L') + ".BMP";
    WriteLibrary(FileName[FN_PICTURE], {{7, "0,0," + name}});
    Open(7);
    const ShowPictureRecord *pPage = ShowPicturePage();
    EXPECT_EQ(pPage->bPathTooLong, 1);
    EXPECT_EQ(strlen(pPage->szBmpPath), size_t(PICTURE_PATH_SIZE - 1));
    Render();  // draws the message and does not crash
}

TEST_F(PicturePage, MissingPictureOrLibraryGivesAnEmptyPage)
{
    WriteLibrary(FileName[FN_PICTURE], {{1, Record({"0,0,A.BMP", "0"})}});
    for (bool bLibrary : {true, false}) {
        if (!bLibrary)
            fs::remove(FileName[FN_PICTURE]);
        Open(bLibrary ? 0x77 : 1);
        EXPECT_EQ(g_iShowPicture, 1);
        EXPECT_EQ(Title(), "title");
        const ShowPictureRecord *pPage = ShowPicturePage();
        EXPECT_STREQ(pPage->szBmpPath, "");
        EXPECT_STREQ(pPage->szInformation, "");
        EXPECT_EQ(pPage->iFlashPointNum, 0);
        Render();
        // OK still leaves the page.
        const int iAnswers = g_iAnswers;
        TapButton(1);
        EXPECT_EQ(g_iAnswers, iAnswers + 1);
        EXPECT_EQ(g_iShowPicture, 0);
    }
}

TEST_F(PicturePage, TextsAndTheirDefaults)
{
    WriteBitmap("A.BMP", 60, 40);
    WriteLibrary(FileName[FN_TEXT], {{0x500, "Info A"}, {0x501, "Title A"}});
    WriteLibrary(FileName[FN_PICTURE],
                 {{1, Record({"0,0,A.BMP 0x500 0x501", "3 2 3 0x404"})},
                  {2, Record({"10,10,A.BMP", "0"})},          // ends after the name
                  {3, Record({"20,10,A.BMP 0x999 0x998", ""})},  // texts not in the library
                  {0x404, "30,10"}});
    Open(1);
    EXPECT_EQ(Title(), "Title A");
    EXPECT_STREQ(ShowPicturePage()->szInformation, "Info A");
    // A record that ends after the name keeps the information text and gets
    // the default title.
    TapPoint(10, 10);
    ASSERT_EQ(ShowPictureLevel(), 1);
    EXPECT_EQ(Title(), ShowText[ST_DIAG_SOCKET_LOCATION][LANG_EN]);
    EXPECT_STREQ(ShowPicturePage()->szInformation, "Info A");
    TapButton(0);
    // Texts that are not found get their defaults.
    TapPoint(20, 10);
    ASSERT_EQ(ShowPictureLevel(), 1);
    EXPECT_EQ(Title(), ShowText[ST_DIAG_SOCKET_LOCATION][LANG_EN]);
    EXPECT_STREQ(ShowPicturePage()->szInformation, ShowText[ST_NO_INFORMATION][LANG_EN]);
    TapButton(0);
    EXPECT_EQ(Title(), "Title A");
    EXPECT_EQ(ShowPictureLevel(), 0);
    EXPECT_EQ(g_iAnswers, 0);
}

TEST_F(PicturePage, RightToLeftLanguageMirrorsX)
{
    for (int iLanguage : {LANG_EN, LANG_AR}) {
        SetLanguage(iLanguage);
        InitFileName(nullptr);
        InitFileName(m_strMake.c_str());
        WriteLibrary(FileName[FN_PICTURE], {{1, Record({"0,0,A.BMP", "1 2"})}, {2, "40,60"}});
        Open(1);
        ASSERT_EQ(ShowPicturePage()->iFlashPointNum, 1);
        EXPECT_EQ(ShowPicturePage()->FlashPoint[0].x, iLanguage == LANG_AR ? 200 : 40) << iLanguage;
        EXPECT_EQ(ShowPicturePage()->FlashPoint[0].y, 60);
    }
}

}  // namespace
