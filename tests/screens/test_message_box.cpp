// Message boxes: the buttons of every box type and what each answers, from
// the diagnostic program and from the print process; paging of long
// messages; the box over a screen and that screen afterwards; printing the
// message; boxes of odd packets; the message without answer buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screens/ShowMessageBox.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

const std::string kInvalid = INVALID_MESSAGE_BOX_TEXT;

Bytes BoxPayload(int iType, const std::string &title, const std::string &message)
{
    Bytes b = {static_cast<unsigned char>(iType)};
    PutText(b, title);
    PutText(b, message);
    return b;
}

// A message of n lines, each ending in its number.
std::string Lines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (i > 1 ? "\n" : "") + std::string("Line of the message ") + std::to_string(i);
    return text;
}

// The numbers 1 to n, a line each.
std::string NumberLines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (i > 1 ? "\n" : "") + std::to_string(i);
    return text;
}

std::vector<std::string> Labels(const ListCtrl *pBar)
{
    std::vector<std::string> labels;
    for (int i = 0; pBar != nullptr && i < pBar->iItemNum; ++i)
        labels.push_back(pBar->ItemText[static_cast<size_t>(i)].get());
    return labels;
}

class MessageBox : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        DeleteAll_PrintQueue();
        bIsPrinting = 0;
    }
    void TearDown() override
    {
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    // A menu of two items on display, its request not answered yet.
    void ShowMenu()
    {
        ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102})), 0);
        ASSERT_EQ(pBodyData->ucWndID, CPT_MENU);
        g_iDiagnosticAnswers = 0;
        g_iPrintAnswers = 0;
    }

    // A request of the print process in the message area, handed to the
    // window as the signal handler does.
    int PrintRequest(unsigned char ucCode, const Bytes &payload, unsigned char ucID = 1)
    {
        std::fill(m_print.begin(), m_print.begin() + PRINT_MESSAGE_AREA_SIZE, 0);
        PacketWrite(m_print.data(), PRINT_MESSAGE_AREA_SIZE, ucID, ucCode, payload.data(), payload.size());
        return SendMessage(m_hShow, MSG_PACKET_READY, SHOW_SOURCE_PRINT_CHANNEL,
                           reinterpret_cast<LPARAM>(m_print.data()));
    }

    // The answer standing in the print channel's message area.
    Bytes PrintAnswer() const { return Bytes(m_print.begin(), m_print.begin() + 5); }

    Surface Screen()
    {
        Paint();
        HDC hdc = GetClientDC(m_hShow);
        Surface s = CaptureDC(hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        ReleaseDC(hdc);
        return s;
    }

    // The laid-out message of a box body, its blanks taken out.
    static std::string BodyWords(const ListCtrl *pBody)
    {
        return Squeezed(RightTrimmed(pBody->ItemText[0].get()));
    }
};

// Every box type and button, from both senders: the buttons on display and
// the byte each answers, to its sender only.  The paged bars (a message of
// more than one page) answer the same from their first and last button.
TEST_F(MessageBox, EveryTypeAndButtonAnswersItsSender)
{
    struct Case {
        int type;
        std::vector<std::string> labels;  // plain bar
        int button;                       // in the plain bar
        int answer;                       // -1: none, the box stays (PRINT)
    };
    const std::vector<Case> cases = {
        {1, {"OK"}, 0, 0},
        {2, {"OK", "CANCEL"}, 0, 0},
        {2, {"OK", "CANCEL"}, 1, 1},
        {3, {"YES", "NO"}, 0, 2},
        {3, {"YES", "NO"}, 1, 3},
        {4, {"RETRY", "CANCEL"}, 0, 4},
        {4, {"RETRY", "CANCEL"}, 1, 1},
        {6, {"OK", "PRINT"}, 0, 0},
        {6, {"OK", "PRINT"}, 1, -1},
        // Types without buttons of their own: the one button answers "OK".
        {0, {kInvalid}, 0, 0},
        {5, {kInvalid}, 0, 0},
        {7, {kInvalid}, 0, 0},
        {255, {kInvalid}, 0, 0},
    };
    for (bool bPrint : {false, true}) {
        for (bool bPaged : {false, true}) {
            for (const Case &c : cases) {
                const bool bCanPage = c.labels[0] != kInvalid;
                std::vector<std::string> labels = c.labels;
                int button = c.button;
                if (bPaged && bCanPage) {
                    labels.insert(labels.begin() + 1, {"PAGE UP", "PAGE DOWN"});
                    button = c.button == 0 ? 0 : 3;
                }
                std::string name = std::string(bPrint ? "print process" : "diagnostic program") + ", type " +
                                   std::to_string(c.type) + (bPaged ? ", long" : "") + ", button " + labels[button];
                SCOPED_TRACE(name);
                ShowMenu();
                // Long enough for two pages, short enough for the print
                // channel's message area: twenty short lines.
                const Bytes payload = BoxPayload(c.type, "TITLE", bPaged ? NumberLines(20) : "Go on?");
                ASSERT_EQ(bPrint ? PrintRequest(CPT_MESSAGE_BOX, payload) : Request(CPT_MESSAGE_BOX, payload), 0);
                ListCtrl *pBar = bPrint ? pMBButtonData_Print : pMBButtonData_TestCar;
                int *piShown = bPrint ? &iShowPrintMessageBox : &iShowTestCarMessageBox;
                ASSERT_EQ(*piShown, 1);
                EXPECT_EQ(Labels(pBar), labels);
                const Bytes show = m_show, print = m_print;
                Paint();
                TapItem(pBar, button);
                if (c.answer < 0) {
                    EXPECT_EQ(*piShown, 1) << "PRINT leaves the box";
                    EXPECT_EQ(g_iDiagnosticAnswers + g_iPrintAnswers, 0);
                    EXPECT_EQ(m_show, show);
                    EXPECT_EQ(m_print, print);
                    EXPECT_FALSE(DrainPrintQueue().empty()) << "the message is printed";
                    continue;
                }
                EXPECT_EQ(*piShown, 0) << "an answer closes the box";
                const unsigned char ucAnswer = static_cast<unsigned char>(c.answer);
                if (bPrint) {
                    EXPECT_EQ(g_iPrintAnswers, 1);
                    EXPECT_EQ(g_iDiagnosticAnswers, 0);
                    EXPECT_EQ(PrintAnswer(), (Bytes{0, 5, 0, CPT_MESSAGE_BOX, ucAnswer}));
                    EXPECT_EQ(m_show, show) << "the diagnostic program is not told";
                } else {
                    EXPECT_EQ(g_iDiagnosticAnswers, 1);
                    EXPECT_EQ(g_iPrintAnswers, 0);
                    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX, {ucAnswer}}));
                }
                // Answered once: the closed box's buttons do nothing more.
                pBar->pButtonUpProc(button);
                EXPECT_EQ(g_iDiagnosticAnswers + g_iPrintAnswers, 1);
            }
        }
    }
}

// A message longer than a page: PAGE UP and PAGE DOWN page it within its
// bounds, grey out at the ends and never answer.
TEST_F(MessageBox, LongMessagePagesWithoutAnswering)
{
    ShowMenu();
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(2, "LONG", Lines(40))), 0);
    ListCtrl *pBody = pMBBodyData_TestCar;
    ListCtrl *pBar = pMBButtonData_TestCar;
    ASSERT_EQ(pBody->RowNum[0], 40);
    ASSERT_EQ(pBody->iLastMessagePage, 2);
    auto disabled = [&](int i) { return ListCtrlIsSet(&pBar->Disabled, i) != 0; };
    Paint();
    EXPECT_TRUE(disabled(1)) << "no page before the first";
    EXPECT_FALSE(disabled(2));
    for (int page : {1, 2}) {
        TapItem(pBar, 2);
        Paint();
        EXPECT_EQ(pBody->iMessagePage, page);
    }
    EXPECT_TRUE(disabled(2)) << "no page after the last";
    EXPECT_FALSE(disabled(1));
    TapItem(pBar, 2);
    EXPECT_EQ(pBody->iMessagePage, 2);
    TapItem(pBar, 1);
    EXPECT_EQ(pBody->iMessagePage, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(iShowTestCarMessageBox, 1);
    TapItem(pBar, 3);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX, {1}}));

    // One that fits a page has the plain bar.
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(2, "SHORT", Lines(16))), 0);
    EXPECT_EQ(Labels(pMBButtonData_TestCar), (std::vector<std::string>{"OK", "CANCEL"}));
}

// The box stands over the menu, which gets no taps meanwhile; once answered
// the menu shows again, answered: the program waits for the next request.
TEST_F(MessageBox, DrawnOverTheMenuWhichShowsAgainAfterTheAnswer)
{
    ShowMenu();
    iForbidSendDataToDiagnose = 1;
    InvalidateRect(m_hShow, nullptr, FALSE);
    const Surface answeredMenu = Screen();
    ShowMenu();
    const Surface menu = Screen();
    const POINT item = PointOf(pBodyData, 1);
    const POINT back = PointOf(pButtonData2, TOOLBAR_BACK);

    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(1, "NOTE", "Ignition on")), 0);
    const Surface box = Screen();
    EXPECT_NE(box.px, menu.px);
    EXPECT_EQ(pBodyData->ucWndID, CPT_MENU) << "the menu stays underneath";
    Tap(item.x, item.y);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(iShowTestCarMessageBox, 1);
    EXPECT_EQ(Screen().px, box.px);

    TapItem(pMBButtonData_TestCar, 0);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX, {0}}));
    EXPECT_EQ(Screen().px, answeredMenu.px) << "the menu again, answered";
    Tap(item.x, item.y);
    Tap(back.x, back.y);
    EXPECT_EQ(g_iDiagnosticAnswers, 1) << "the menu does not answer the next request";

    // A program that sends a new request waits for no box of its own any
    // more (it was restarted): the box goes, the new screen shows.
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(2, "NOTE", "Ignition on")), 0);
    ShowMenu();
    EXPECT_EQ(iShowTestCarMessageBox, 0);
    EXPECT_EQ(Screen().px, menu.px);
}

// The print process's box covers every screen, a box of the diagnostic
// program too; that one stands again after the print process's answer.
TEST_F(MessageBox, PrintProcessBoxCoversTheDiagnosticBox)
{
    ShowMenu();
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(3, "QUESTION", "Clear the codes?")), 0);
    const Surface question = Screen();
    ASSERT_EQ(PrintRequest(CPT_MESSAGE_BOX, BoxPayload(4, "PRINT", "NO PAPER!")), 0);
    const Surface paper = Screen();
    EXPECT_NE(paper.px, question.px);
    EXPECT_EQ(ucShowType, CPT_MESSAGE_BOX) << "the diagnostic request stays the one shown";
    ASSERT_NE(pPrintMessageAddress, pShareAddress);
    // Only the print process's buttons take taps.
    const POINT yes = PointOf(pMBButtonData_TestCar, 0);
    Tap(yes.x, yes.y);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(g_iPrintAnswers, 1) << "RETRY lies where YES is";
    EXPECT_EQ(PrintAnswer(), (Bytes{0, 5, 0, CPT_MESSAGE_BOX, 4}));
    EXPECT_EQ(Screen().px, question.px);
    TapItem(pMBButtonData_TestCar, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX, {3}}));
    EXPECT_EQ(g_iPrintAnswers, 1);
}

// A box of the print process that stands when the show window closes is
// answered with its dismissing button: the print process waits for it.
TEST_F(MessageBox, ClosingTheWindowAnswersTheStandingPrintProcessBox)
{
    struct Case {
        int type;
        unsigned char answer;
    } cases[] = {{4, 1}, {3, 3}, {1, 0}, {9, 0}};
    for (const Case &c : cases) {
        ASSERT_EQ(PrintRequest(CPT_MESSAGE_BOX, BoxPayload(c.type, "PRINT", "NOT ONLINE")), 0);
        g_iPrintAnswers = 0;
        SendMessage(m_hShow, MSG_CLOSE, 0, 0);
        EXPECT_EQ(g_iPrintAnswers, 1) << c.type;
        EXPECT_EQ(PrintAnswer(), (Bytes{0, 5, 0, CPT_MESSAGE_BOX, c.answer})) << c.type;
        ASSERT_EQ(CreateShowWnd(0), 0);
        m_hShow = g_hShowWnd;
    }
    // An answered box is not answered again.
    ASSERT_EQ(PrintRequest(CPT_MESSAGE_BOX, BoxPayload(1, "PRINT", "NOT ONLINE")), 0);
    TapItem(pMBButtonData_Print, 0);
    g_iPrintAnswers = 0;
    SendMessage(m_hShow, MSG_CLOSE, 0, 0);
    EXPECT_EQ(g_iPrintAnswers, 0);
    ASSERT_EQ(CreateShowWnd(0), 0);
    m_hShow = g_hShowWnd;
}

// The print process's message without buttons is answered at once; its
// "OK" only closes it.  A frame with packet ID 0 in the message area is this
// process's own answer, never a request.
TEST_F(MessageBox, PrintProcessMessageWithoutButtonsAndOwnAnswers)
{
    ShowMenu();
    Bytes payload;
    PutText(payload, "PRINT");
    PutText(payload, "Printing...");
    ASSERT_EQ(PrintRequest(CPT_NO_BUTTON_BOX, payload), 0);
    EXPECT_EQ(g_iPrintAnswers, 1);
    EXPECT_EQ(Bytes(m_print.begin(), m_print.begin() + 4), (Bytes{0, 4, 0, CPT_NO_BUTTON_BOX}));
    EXPECT_EQ(iShowPrintMessageBox, 1);
    EXPECT_EQ(Labels(pMBButtonData_Print), std::vector<std::string>{"OK"});
    EXPECT_EQ(pBodyData->ucWndID, CPT_MENU) << "the diagnostic screen stays";
    TapItem(pMBButtonData_Print, 0);
    EXPECT_EQ(iShowPrintMessageBox, 0);
    EXPECT_EQ(g_iPrintAnswers, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);

    const unsigned char answer = 4;
    PacketWrite(m_print.data(), PRINT_MESSAGE_AREA_SIZE, 0, CPT_MESSAGE_BOX, &answer, 1);
    EXPECT_LT(SendMessage(m_hShow, MSG_PACKET_READY, SHOW_SOURCE_PRINT_CHANNEL,
                          reinterpret_cast<LPARAM>(m_print.data())),
              0);
    EXPECT_EQ(iShowPrintMessageBox, 0);
    EXPECT_EQ(g_iPrintAnswers, 1);
}

// "PRINT" queues the report of the message (title, then its rows) and
// leaves the box; "OK" of the same box answers 0.
TEST_F(MessageBox, PrintButtonPrintsTheMessageAndStays)
{
    memset(g_BoxInformation, 0, sizeof g_BoxInformation);
    ShowMenu();
    const std::string message = "Injector 3 shows a short circuit to ground; check the wiring harness.\\n"
                                "Code stored.";
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(6, "RESULT", message)), 0);
    Paint();
    TapItem(pMBButtonData_TestCar, 1);
    const std::vector<std::string> lines = DrainPrintQueue();
    EXPECT_EQ(bIsPrinting, 0);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[6], "RESULT") << "the title ends the header";
    std::string body;
    for (size_t i = 7; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 32u) << lines[i];
        body += lines[i];
    }
    EXPECT_NE(body.find("Code stored."), std::string::npos);
    EXPECT_EQ(Squeezed(body).find("Injector3showsashortcircuittoground;checkthewiringharness.Codestored."), 0u)
        << "the message rows come first, whole";
    EXPECT_EQ(iShowTestCarMessageBox, 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    TapItem(pMBButtonData_TestCar, 0);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX, {0}}));
}

// Odd boxes are shown sensibly, and whatever is pressed answers a button on
// display.
TEST_F(MessageBox, OddPacketsGiveSensibleBoxes)
{
    std::string longMessage;
    for (int i = 0; longMessage.size() < 3000; ++i)
        longMessage += "word" + std::to_string(i) + " ";
    struct Case {
        const char *name;
        Bytes payload;
        std::vector<std::string> labels;
        std::string title, message;
    } cases[] = {
        {"3000 characters", BoxPayload(1, "T", longMessage), {"OK", "PAGE UP", "PAGE DOWN"}, "T", longMessage},
        {"empty title and message", BoxPayload(2, "", ""), {"OK", "CANCEL"}, "", ""},
        {"no payload", {}, {kInvalid}, "", ""},
        {"only the type", {3}, {"YES", "NO"}, "", ""},
        {"title without its end", {4, 'T', 'I'}, {"RETRY", "CANCEL"}, "", ""},
        {"message without its end", {1, 'T', 0, 'M', 'E'}, {"OK"}, "T", ""},
        {"unknown type, long message", BoxPayload(77, "T", longMessage), {kInvalid}, "T", longMessage},
    };
    const std::map<std::string, int> answerOf = {{"OK", 0},    {"CANCEL", 1}, {"YES", 2},
                                                 {"NO", 3},    {"RETRY", 4},  {kInvalid, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Request(CPT_MESSAGE_BOX, c.payload), 0);
        ASSERT_EQ(iShowTestCarMessageBox, 1);
        ListCtrl *pBody = pMBBodyData_TestCar;
        EXPECT_STREQ(pBody->pTitle.get(), c.title.c_str());
        EXPECT_EQ(BodyWords(pBody), Squeezed(c.message)) << "the whole message, laid out";
        EXPECT_EQ(Labels(pMBButtonData_TestCar), c.labels);
        Paint();
        // Page to the end where there are pages; then the last button.
        if (c.labels.size() >= 3) {
            for (int i = 0; i < pBody->iLastMessagePage; ++i)
                TapItem(pMBButtonData_TestCar, 2);
            EXPECT_EQ(pBody->iMessagePage, pBody->iLastMessagePage);
            EXPECT_GE(pBody->iLastMessagePage, 4) << "3000 characters take five pages or more";
        }
        g_iDiagnosticAnswers = 0;
        const int last = c.labels.size() == 3 ? 0 : static_cast<int>(c.labels.size()) - 1;
        TapItem(pMBButtonData_TestCar, last);
        EXPECT_EQ(g_iDiagnosticAnswers, 1);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MESSAGE_BOX,
                                                   {static_cast<unsigned char>(answerOf.at(c.labels[last]))}}));
    }
}

// Code 5: the message with HOME only.  Answered when taken in; a press on
// the button area restarts the program, once.
TEST_F(MessageBox, MessageWithoutButtonsRestartsTheProgramOnceFromItsButtonArea)
{
    ShowMenu();
    Bytes payload;
    PutText(payload, "WAIT");
    PutText(payload, "Reading the control unit");
    ASSERT_EQ(Request(CPT_NO_BUTTON_BOX, payload), 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    ASSERT_EQ(pBodyData->ucWndID, CPT_NO_BUTTON_BOX);
    EXPECT_STREQ(pBodyData->pTitle.get(), "WAIT");
    EXPECT_EQ(RightTrimmed(pBodyData->ItemText[0].get()), "Reading the control unit");
    EXPECT_EQ(Labels(pButtonData2), std::vector<std::string>{"HOME"});
    EXPECT_EQ(iShowBody + iShowButton2, 2);
    EXPECT_EQ(iShowButton1 + iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic, 0);
    EXPECT_EQ(iShowTestCarMessageBox, 0) << "it replaces the screen";
    const RECT &rc = pButtonData2->rcArea;
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 242);
    EXPECT_EQ(rc.right, 239);
    EXPECT_EQ(rc.bottom, 299);

    Paint();
    const POINT home = PointOf(pButtonData2, 0);
    SendMessage(m_hShow, MSG_LBUTTONDOWN, 0, MAKELONG(home.x, home.y));
    EXPECT_EQ(iDiagnosticProcessID, 0) << "the press restarted the program (none to start here)";
    iDiagnosticProcessID = getpid();
    SendMessage(m_hShow, MSG_LBUTTONUP, 0, MAKELONG(home.x, home.y));
    EXPECT_EQ(iDiagnosticProcessID, getpid()) << "the release does not restart it again";
}

TEST_F(MessageBox, Drawing)
{
    ShowMenu();
    ASSERT_EQ(Request(CPT_MESSAGE_BOX, BoxPayload(2, "CLEAR CODES",
                                                  "All trouble codes will be erased.\nContinue?")),
              0);
    Paint();
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_message_box"));
    ReleaseDC(hdc);
}

}  // namespace
