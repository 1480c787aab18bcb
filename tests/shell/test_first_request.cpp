// A diagnostic program asks for its first screen as soon as it has announced
// itself: the request often comes while RunDiagnoseProgram is still waiting
// for the announcement to be confirmed, or after it has returned but before
// the show window is made.  Started many times in a row through the real
// process family (communication process, fork and exec of DIAG.EXE, the
// signal handshake) with the real show window, every start must show the
// program's menu; none may stay on "Processing,please wait..." while the
// program waits for an answer that never comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "box/Download.h"
#include "print/PrintQueue.h"
#include "screens/Show.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/headless_fixture.h"
#include "widgets/ListCtrl.h"

#ifndef TEST_DIAG_PROGRAM
#error "TEST_DIAG_PROGRAM must name the test diagnostic program"
#endif

namespace {

namespace fs = std::filesystem;

// The show window's BACK (home / back / print / help bar).
constexpr int kBackX = 90, kBackY = 280;
// Generous waits for a loaded machine; a start normally takes milliseconds.
constexpr int kScreenMs = 10000;

std::string BodyText()
{
    if (pBodyData == nullptr)
        return "(no body)";
    std::string text = pBodyData->pTitle ? pBodyData->pTitle.get() : "";
    for (int i = 0; i < pBodyData->iItemNum; ++i)
        text += std::string(" | ") + (pBodyData->ItemText[i] ? pBodyData->ItemText[i].get() : "");
    return text;
}

// The channel holds the program's first request (a menu, packet ID 1).
bool MenuRequestInChannel()
{
    const unsigned char *channel = pDiagnosticShareAddress;
    return channel != nullptr && PacketLength(channel, SHOW_CHANNEL_SIZE) >= 0 && channel[PACKET_CODE] == CPT_MENU &&
           channel[PACKET_ID] == 1;
}

class FirstRequest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        if (HasFatalFailure())
            return;
        testproc::UsePrivateKeys();
        // The family as the shell runs it: with the box link and the printer.
        BoxAttachToProcessFamily();
        PrintAttachToProcessFamily();
        ASSERT_GT(CreateCommunicationProcess(), 0);
        // The test program sends one menu (its title only) at once, leaves
        // with the exit request once it is answered, and ends.
        m_dir = fs::path(m_strRoot) / "V1.00";
        fs::create_directories(m_dir);
        fs::copy_file(TEST_DIAG_PROGRAM, m_dir / "DIAG.EXE");
        std::ofstream(m_dir / "MODE") << "menu\n";
    }

    void TearDown() override
    {
        if (g_hShowWnd != 0)
            SendMessage(g_hShowWnd, MSG_CLOSE, 0, 0);
        const pid_t communication = iCommunicationProcessID, print = iPrintProcessID;
        const pid_t program = iDiagnosticProcessID;
        if (program > 0 && !testproc::IsGone(program) && testproc::ParentOf(program) == communication)
            kill(program, SIGKILL);
        DestroyCommunicationProcess();
        for (pid_t pid : {communication, print}) {
            if (pid > 0 && !testproc::IsGone(pid) && testproc::ParentOf(pid) == getpid()) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        testproc::RemoveSegments();
        HeadlessTest::TearDown();
    }

    fs::path m_dir;
};

TEST_F(FirstRequest, EveryStartShowsTheProgramsFirstScreen)
{
    // Even starts open the window as soon as the start is confirmed, as the
    // version selection does (the request may come before or after it); odd
    // starts open it only once the request stands in the channel, so that
    // the request surely came first.
    constexpr int kStarts = 50;
    int early = 0;
    for (int i = 0; i < kStarts; ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        const pid_t pid = RunDiagnoseProgram(m_dir.c_str());
        ASSERT_GT(pid, 0);
        if (i % 2 == 1) {
            ASSERT_TRUE(testproc::WaitFor(MenuRequestInChannel, kScreenMs)) << "the program's menu request";
        }
        early += MenuRequestInChannel() ? 1 : 0;
        ASSERT_EQ(CreateShowWnd(0), 0);
        ASSERT_NE(g_hShowWnd, 0u);

        const bool shown = PumpUntil([] { return pBodyData != nullptr && pBodyData->ucWndID == CPT_MENU; }, kScreenMs);
        ASSERT_TRUE(shown) << "the screen stays on: " << BodyText();
        EXPECT_EQ(iShowButton1 + iShowButton2, 2) << "the menu's bars";

        // BACK answers the menu; the program leaves with the exit request,
        // which closes the window, and ends.
        SendMessage(g_hShowWnd, MSG_LBUTTONDOWN, 0, MAKELONG(kBackX, kBackY));
        SendMessage(g_hShowWnd, MSG_LBUTTONUP, 0, MAKELONG(kBackX, kBackY));
        ASSERT_TRUE(PumpUntil([pid] { return g_hShowWnd == 0 && testproc::IsGone(pid); }, kScreenMs))
            << "the program did not end after BACK; screen: " << BodyText();
    }
    // Each start logged its entry, the answer BACK (0xFF and the first
    // visible item) and its orderly exit.
    std::ifstream log(m_dir / "LOG.TXT");
    int enters = 0, backs = 0, exits = 0;
    for (std::string line; std::getline(log, line);) {
        enters += line.rfind("enter 0 ", 0) == 0;
        backs += line.rfind("answer ff", 0) == 0;
        exits += line == "exit 0";
    }
    EXPECT_EQ(enters, kStarts);
    EXPECT_EQ(backs, kStarts);
    EXPECT_EQ(exits, kStarts);
    EXPECT_GE(early, kStarts / 2) << "starts whose request came before the window";
}

}  // namespace
