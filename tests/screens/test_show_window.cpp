// The show window: its start-up notice, request intake from both channels,
// the answers that do not wait for the user, codes without a screen,
// malformed requests, closing, and one whole exchange with a diagnostic
// program in its own process.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/Show.h"
#include "screens/ShowMenu.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

std::string Text(const char *p)
{
    return p != nullptr ? std::string(p) : std::string("(null)");
}

class ShowWindow : public ShowWindowTest {
protected:
    // A menu of two items on display (its packet is the window's copy).
    void ShowMenu()
    {
        ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102})), 0);
        ASSERT_NE(pBodyData, nullptr);
        ASSERT_EQ(pBodyData->ucWndID, CPT_MENU);
        g_iDiagnosticAnswers = 0;
    }

    Surface Screen()
    {
        Paint();
        HDC hdc = GetClientDC(m_hShow);
        Surface s = CaptureDC(hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        ReleaseDC(hdc);
        return s;
    }
};

TEST_F(ShowWindow, StartsWithTheProcessingNotice)
{
    ASSERT_NE(pBodyData, nullptr);
    ASSERT_TRUE(pBodyData->pTitle);
    EXPECT_STREQ(pBodyData->pTitle.get(), "INFORMATION");
    ASSERT_EQ(pBodyData->iItemNum, 1);
    EXPECT_STREQ(pBodyData->ItemText[0].get(), "Processing,please wait...");
    EXPECT_EQ(iShowBody, 1);
    EXPECT_EQ(iShowButton1 + iShowButton2 + iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic, 0);
    RECT rc;
    ASSERT_TRUE(GetWindowRect(m_hShow, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(RECTW(rc), 240);
    EXPECT_EQ(RECTH(rc), 300);
    EXPECT_EQ(GetWindowBkColor(m_hShow), SysPixelIndex[15]);
    // One show window at a time.
    EXPECT_EQ(CreateShowWnd(0), -1);
    EXPECT_EQ(g_hShowWnd, m_hShow);
}

TEST_F(ShowWindow, MalformedRequestsAreDroppedWithoutAnswer)
{
    ShowMenu();
    iForbidSendDataToDiagnose = 1;  // the menu has been answered
    const unsigned char *pBefore = pShareAddress;
    struct Case {
        const char *name;
        unsigned length;
        WPARAM source;
    } cases[] = {
        {"length 0", 0, SHOW_SOURCE_SHOW_CHANNEL},
        {"length below the header", 3, SHOW_SOURCE_SHOW_CHANNEL},
        {"beyond the show channel", SHOW_CHANNEL_SIZE + 1, SHOW_SOURCE_SHOW_CHANNEL},
        {"largest length", 0xFFFF, SHOW_SOURCE_SHOW_CHANNEL},
        {"beyond the message area", PRINT_MESSAGE_AREA_SIZE + 1, SHOW_SOURCE_PRINT_CHANNEL},
        {"print length below the header", 2, SHOW_SOURCE_PRINT_CHANNEL},
    };
    for (const Case &c : cases) {
        Bytes &channel = c.source == SHOW_SOURCE_PRINT_CHANNEL ? m_print : m_show;
        std::fill(channel.begin(), channel.end(), 0xEE);
        PutBigEndian16(channel.data(), c.length);
        channel[PACKET_CODE] = c.source == SHOW_SOURCE_PRINT_CHANNEL ? CPT_NO_BUTTON_BOX : CPT_DATA_STREAM;
        const Bytes before = channel;
        EXPECT_LT(SendMessage(m_hShow, MSG_PACKET_READY, c.source, reinterpret_cast<LPARAM>(channel.data())), 0)
            << c.name;
        EXPECT_EQ(channel, before) << c.name << ": nothing is answered";
        EXPECT_EQ(g_iDiagnosticAnswers + g_iPrintAnswers, 0) << c.name;
        EXPECT_EQ(pShareAddress, pBefore) << c.name << ": the screen keeps its packet";
        EXPECT_EQ(ucShowType, CPT_MENU) << c.name;
        EXPECT_EQ(iForbidSendDataToDiagnose, 1) << c.name << ": the answered menu stays answered";
    }
    // A full-size packet is taken.
    Bytes payload(SHOW_CHANNEL_SIZE - PACKET_HEADER_SIZE, 0);
    payload[2] = 1;
    EXPECT_EQ(Request(CPT_MENU, payload), 0);
    EXPECT_EQ(iShareLength, static_cast<int>(SHOW_CHANNEL_SIZE));
}

TEST_F(ShowWindow, NoButtonBoxIsAnsweredAtOnceWithoutData)
{
    ShowMenu();
    Bytes payload;
    PutText(payload, "TITLE");
    PutText(payload, "Please wait");
    ASSERT_EQ(Request(CPT_NO_BUTTON_BOX, payload), 0);
    // Answered while the request is taken in: before the window paints again.
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_NO_BUTTON_BOX, {}}));
    EXPECT_EQ(GetBigEndian16(m_show.data()), 4u);
    EXPECT_EQ(m_show[PACKET_ID], 0);
    EXPECT_EQ(ucShowType, CPT_NO_BUTTON_BOX);
    // The copy is the request, not the answer that overwrote the channel.
    ASSERT_NE(pShareAddress, nullptr);
    EXPECT_EQ(Text(TextAddress(pShareAddress, 1)), "Please wait");
}

TEST_F(ShowWindow, CodesWithoutAScreenAreNeitherShownNorAnswered)
{
    // How the menu looks once it has answered: greyed items, BACK and HELP.
    ShowMenu();
    iForbidSendDataToDiagnose = 1;
    InvalidateRect(m_hShow, nullptr, FALSE);
    const Surface answered = Screen();
    for (unsigned char code : {static_cast<unsigned char>(12), CPT_FILE_DIALOG, static_cast<unsigned char>(21),
                               static_cast<unsigned char>(99), static_cast<unsigned char>(200)}) {
        ShowMenu();
        Bytes payload = {1, 'a', 0, 'b', 0, 'c', 0, '/', 0};
        PacketWrite(m_show.data(), m_show.size(), 7, code, payload.data(), payload.size());
        const Bytes channel = m_show;
        SendMessage(m_hShow, MSG_PACKET_READY, SHOW_SOURCE_SHOW_CHANNEL, reinterpret_cast<LPARAM>(m_show.data()));
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << int(code);
        EXPECT_EQ(m_show, channel) << int(code);
        ASSERT_NE(pBodyData, nullptr);
        EXPECT_EQ(pBodyData->ucWndID, CPT_MENU) << int(code) << ": the menu stays";
        // ... as an answered menu: it must not answer this request.
        EXPECT_EQ(iForbidSendDataToDiagnose, 1) << int(code);
        EXPECT_EQ(Screen().px, answered.px) << int(code) << ": no screen of its own is drawn";
        TapItem(pBodyData, 0);
        TapItem(pButtonData2, TOOLBAR_BACK);
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << int(code);
        EXPECT_EQ(m_show, channel) << int(code);
    }
}

// A request whose screen is not built (here a file dialog) leaves the menu
// on display; the program waits for the file dialog's answer, so the menu's
// BACK, HELP and items must not answer it with a menu answer.  HOME stays.
TEST_F(ShowWindow, AnUnbuiltRequestIsNeverAnsweredByTheScreenBeforeIt)
{
    ShowMenu();
    Bytes dialog = {1};
    PutText(dialog, "Open");
    PutText(dialog, "*.TXT");
    PutText(dialog, "");
    PutText(dialog, "/mnt");
    ASSERT_EQ(Request(CPT_FILE_DIALOG, dialog), 0);
    const Bytes channel = m_show;
    ASSERT_EQ(pBodyData->ucWndID, CPT_MENU);
    Paint();
    EXPECT_TRUE(ListCtrlIsSet(&pButtonData2->Disabled, TOOLBAR_BACK));
    EXPECT_TRUE(ListCtrlIsSet(&pButtonData2->Disabled, TOOLBAR_HELP));
    EXPECT_FALSE(ListCtrlIsSet(&pButtonData2->Disabled, TOOLBAR_HOME));
    EXPECT_TRUE(ListCtrlIsSet(&pBodyData->Disabled, 0));
    TapItem(pButtonData2, TOOLBAR_BACK);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_BACK);
    OnLButtonUP_MENU(1);
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_HELP);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(m_show, channel) << "the channel still holds the file dialog request";
    // The next request that has a screen is answered as usual.
    ShowMenu();
    TapItem(pBodyData, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer().first, CPT_MENU);
}

TEST_F(ShowWindow, EmptyDataStreamPageIsAnsweredBackAndShowsNothing)
{
    struct Case {
        unsigned char code;
        Bytes payload;
    } cases[] = {
        {CPT_DATA_STREAM, {0}},
        {CPT_AUDI_DATA_STREAM, {0}},
        {CPT_DATA_STREAM_EX, {0, 0}},
        {CPT_VW_DATA_STREAM, {0, 0}},
        {CPT_DATA_STREAM, {}},         // no count at all
        {CPT_DATA_STREAM_EX, {0x01}},  // half a count
    };
    for (const Case &c : cases) {
        ShowMenu();
        iForbidSendDataToDiagnose = 1;  // the menu was answered
        const unsigned char *pMenu = pShareAddress;
        ASSERT_EQ(Request(c.code, c.payload), 0);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << int(c.code);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.code, {0xFF}})) << int(c.code);
        EXPECT_EQ(pBodyData->ucWndID, CPT_MENU) << "the previous screen stays";
        EXPECT_EQ(pShareAddress, pMenu) << "with its packet";
        EXPECT_EQ(ucShowType, CPT_MENU);
        EXPECT_EQ(iForbidSendDataToDiagnose, 1) << "and stays answered";
    }
    // The "back" of an empty page does not linger: the next page with items
    // is answered "no action".
    g_iDiagnosticAnswers = 0;
    Bytes page = {1};
    PutID(page, 0x10);
    PutText(page, "12");
    ASSERT_EQ(Request(CPT_DATA_STREAM, page), 0);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_DATA_STREAM, {0}}));
}

TEST_F(ShowWindow, DataStreamPagesAreAnsweredWithTheUsersLastAction)
{
    Bytes page16 = {0, 1};
    PutID(page16, 0x10);
    PutText(page16, "12");
    for (unsigned char action : {0, 1, 2, 0xFF}) {
        ucBackStatus = action;
        ASSERT_EQ(Request(CPT_DATA_STREAM_EX, page16), 0);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_DATA_STREAM_EX, {action}}));
        EXPECT_EQ(ucBackStatus, 0) << "reported once";
    }
    EXPECT_EQ(g_iDiagnosticAnswers, 4);
    // A data stream keeps its screen going; any other request starts anew.
    iFirstDataStreamPack = 0;
    ASSERT_EQ(Request(CPT_DATA_STREAM_EX, page16), 0);
    EXPECT_EQ(iFirstDataStreamPack, 0);
    ShowMenu();
    EXPECT_EQ(iFirstDataStreamPack, 1);
}

TEST_F(ShowWindow, ActuationTestButtonIsReportedOnceAndResetByOtherScreens)
{
    Bytes page = {1};
    PutID(page, 0xB0);
    page.push_back(1);
    PutID(page, 0x20);
    PutText(page, "ON");
    auto answerTo = [&]() {
        EXPECT_EQ(Request(CPT_ACTIVE_TEST, page), 0);
        std::pair<int, Bytes> a = Answer();
        EXPECT_EQ(a.first, CPT_ACTIVE_TEST);
        return a.second.size() == 1 ? a.second[0] : -1;
    };
    EXPECT_EQ(answerTo(), 0xFF) << "the first page: no button";
    ASSERT_NE(pBodyData, nullptr);
    EXPECT_EQ(pBodyData->ucWndID, CPT_ACTIVE_TEST);
    EXPECT_EQ(iFirstActiveTestPack, 0) << "taken by the screen it built";
    const ListCtrl *pButtons = pButtonData2;
    ucActiveTestButton = 2;  // pressed while that page was shown
    EXPECT_EQ(answerTo(), 2);
    EXPECT_EQ(pButtonData2, pButtons) << "the same screen goes on";
    EXPECT_EQ(answerTo(), 0xFF) << "reported once";
    ucActiveTestButton = 1;
    ShowMenu();  // another screen comes in between
    EXPECT_EQ(answerTo(), 0xFF) << "the first page after another screen";
    EXPECT_EQ(pBodyData->ucWndID, CPT_ACTIVE_TEST);
}

TEST_F(ShowWindow, PrintChannelMessageIsAnsweredToThePrintProcess)
{
    ShowMenu();
    iForbidSendDataToDiagnose = 1;
    const unsigned char *pMenu = pShareAddress;
    const Bytes show = m_show;
    Bytes payload;
    PutText(payload, "PRINTER");
    PutText(payload, "No paper");
    PacketWrite(m_print.data(), PRINT_MESSAGE_AREA_SIZE, 3, CPT_NO_BUTTON_BOX, payload.data(), payload.size());
    ASSERT_EQ(SendMessage(m_hShow, MSG_PACKET_READY, SHOW_SOURCE_PRINT_CHANNEL,
                          reinterpret_cast<LPARAM>(m_print.data())),
              0);
    EXPECT_EQ(g_iPrintAnswers, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(Bytes(m_print.begin(), m_print.begin() + 4), (Bytes{0, 4, 0, CPT_NO_BUTTON_BOX}));
    EXPECT_EQ(m_show, show) << "the diagnostic program is not told";
    // The request is kept apart: the diagnostic screen keeps its packet and
    // its answered state.
    ASSERT_NE(pPrintMessageAddress, nullptr);
    EXPECT_EQ(Text(TextAddress(pPrintMessageAddress, 1)), "No paper");
    EXPECT_EQ(pShareAddress, pMenu);
    EXPECT_EQ(ucShowType, CPT_MENU);
    EXPECT_EQ(iForbidSendDataToDiagnose, 1);
}

TEST_F(ShowWindow, ExitClosesTheWindowAndIsAnswered)
{
    ShowMenu();
    ASSERT_EQ(Request(CPT_EXIT, {}), 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_EXIT, {}}));
    ASSERT_TRUE(PumpUntil([] { return g_hShowWnd == 0; }));
    EXPECT_FALSE(IsWindow(m_hShow));
    EXPECT_EQ(pBodyData, nullptr);
    EXPECT_EQ(pButtonData1, nullptr);
    EXPECT_EQ(pButtonData2, nullptr);
    EXPECT_EQ(pShareAddress, nullptr);
    // A new show window can be made after it.
    EXPECT_EQ(CreateShowWnd(0), 0);
    m_hShow = g_hShowWnd;
}

// A diagnostic program in its own process sends a menu through a shared
// channel and the real signal handler, the user taps the second item, and
// the program receives the answer.
TEST_F(ShowWindow, MenuExchangeWithADiagnosticProcess)
{
    void *shared = mmap(nullptr, SHOW_CHANNEL_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    unsigned char *channel = static_cast<unsigned char *>(shared);
    pDiagnosticShareAddress = channel;
    struct sigaction handler = {}, old = {};
    handler.sa_handler = OnDiagnoseToShowProcessSignal;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGUSR1, &handler, &old);

    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &saved);
    const pid_t parent = getpid();
    const pid_t program = fork();
    if (program == 0) {
        testproc::DieWithParent(parent);
        const Bytes menu = MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102, 0x103});
        PacketWrite(channel, SHOW_CHANNEL_SIZE, 1, CPT_MENU, menu.data(), menu.size());
        kill(parent, SIGUSR1);
        struct timespec timeout = {5, 0};
        if (sigtimedwait(&block, nullptr, &timeout) != SIGUSR1)
            _exit(100);
        const bool ok = GetBigEndian16(channel) == 6 && channel[PACKET_CODE] == CPT_MENU && channel[4] == 1 &&
                        channel[5] == 0;
        _exit(ok ? 0 : 101);
    }
    testproc::ChildGuard guard{program};
    iDiagnosticProcessID = program;
    sigprocmask(SIG_SETMASK, &saved, nullptr);

    ASSERT_TRUE(PumpUntil([] { return pBodyData != nullptr && pBodyData->ucWndID == CPT_MENU; }));
    Paint();
    ASSERT_EQ(pBodyData->iItemNum, 3);
    TapItem(pBodyData, 1);
    int status = 0;
    ASSERT_TRUE(testproc::WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 5000));
    guard.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: no answer; 101: a wrong answer";

    sigaction(SIGUSR1, &old, nullptr);
    pDiagnosticShareAddress = m_show.data();
    munmap(shared, SHOW_CHANNEL_SIZE);
}

// The program's first request may come before the show window exists (the
// window opens once the program's start has been confirmed).  It is kept and
// shown when the window opens, not dropped: the program waits for it.
TEST_F(ShowWindow, ARequestFromBeforeTheWindowIsShownWhenItOpens)
{
    SendMessage(m_hShow, MSG_CLOSE, 0, 0);
    ASSERT_EQ(g_hShowWnd, 0u);
    ResetScreenState();
    const Bytes menu = MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102});
    const Bytes packet = Packet(CPT_MENU, menu, 1);
    std::copy(packet.begin(), packet.end(), m_show.begin());
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    PumpFor(20);
    EXPECT_EQ(g_iDiagnosticAnswers, 0) << "nothing is answered before the window is there";

    ASSERT_EQ(CreateShowWnd(0), 0);
    m_hShow = g_hShowWnd;
    ASSERT_TRUE(PumpUntil([] { return pBodyData != nullptr && pBodyData->ucWndID == CPT_MENU; }))
        << "the menu that came first is shown";
    EXPECT_EQ(pBodyData->iItemNum, 2);
    // It is taken once: a window opened later does not show it again.
    EXPECT_EQ(TakePendingScreenRequest(), 0);
}

}  // namespace
