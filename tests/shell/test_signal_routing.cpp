// The show process's signal handlers: which packet goes to which window as
// the packet-ready message, and which are answered at once.  The handlers are
// driven directly; their messages are taken from a real (headless) message
// loop.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/gui.h"
#include "box/Download.h"
#include "print/PrintQueue.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/support/ProcessTestSupport.h"

namespace {

using namespace testproc;

// This message is sent after anything the handlers queued, so seeing it means the queue has been
// drained.
constexpr int MSG_SENTINEL = MSG_USER + 77;
std::vector<MSG> g_received;

// Both windows use this procedure: it records packet-ready and sentinel messages in arrival order,
// then leaves all handling to the default procedure.
int RecordProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_PACKET_READY || message == MSG_SENTINEL)
        g_received.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

class SignalRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These variables point the GUI at the temporary root, a headless screen and a control
        // socket inside that root.
        setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
        setenv("CORTALIX_SCREEN", "headless", 1);
        setenv("CORTALIX_CONTROL_SOCKET", (m_root.path / "screen.sock").c_str(), 1);
        m_hShow = MakeWindow();
        m_hDownload = MakeWindow();
        ASSERT_NE(m_hShow, HWND_INVALID);
        ASSERT_NE(m_hDownload, HWND_INVALID);
        m_show.assign(SHOW_CHANNEL_SIZE, 0);
        m_print.assign(PRINT_CHANNEL_SIZE, 0);
        // The channels are plain vectors put behind the global share pointers, so the handlers can
        // be called directly and their writes checked.
        pDiagnosticShareAddress = m_show.data();
        pPrintShareAddress = m_print.data();
        g_received.clear();
        // The routing as the shell runs it: the print queue says when a
        // screen is being printed.
        BoxAttachToProcessFamily();
        PrintAttachToProcessFamily();
    }

    // TearDown resets every global the tests set, so routing state does not leak into the next
    // test.
    void TearDown() override
    {
        g_hShowWnd = 0;
        g_hDlgDownload = 0;
        bIsPrinting = 0;
        pDiagnosticShareAddress = nullptr;
        pPrintShareAddress = nullptr;
        iDiagnosticProcessID = iCommunicationProcessID = iPrintProcessID = 0;
        for (HWND h : {m_hDownload, m_hShow})
            if (h != HWND_INVALID)
                MainWindowThreadCleanup(h);
    }

    HWND MakeWindow()
    {
        MAINWINCREATE info = {};
        info.spCaption = "routing";
        info.MainWindowProc = RecordProc;
        info.lx = 0;
        info.ty = 0;
        info.rx = 240;
        info.by = 300;
        info.iBkColor = PIXEL_lightwhite;
        return CreateMainWindow(&info);
    }

    // Runs the message loop until everything queued so far has been
    // delivered; returns the packet-ready messages among it.
    std::vector<MSG> Delivered()
    {
        // Earlier records are cleared so only what is dispatched from now on counts.
        g_received.clear();
        // The sentinel is queued behind any message a handler has already posted.
        SendNotifyMessage(m_hShow, MSG_SENTINEL, 0, 0);
        MSG msg;
        while (g_received.empty() || g_received.back().message != MSG_SENTINEL) {
            // A return of 0 from GetMessage ends the loop before the sentinel arrives.
            if (GetMessage(&msg, m_hShow) == 0)
                break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        std::vector<MSG> ready;
        for (const MSG &m : g_received)
            if (m.message == MSG_PACKET_READY)
                ready.push_back(m);
        return ready;
    }

    void Request(unsigned char ucCode, std::vector<unsigned char> payload = {0x12, 0x34})
    {
        // Every request uses packet id 7 and, by default, a 2-byte payload.
        PacketWrite(m_show.data(), m_show.size(), 7, ucCode, payload.data(), payload.size());
    }

    TempDir m_root;
    HWND m_hShow = HWND_INVALID, m_hDownload = HWND_INVALID;
    std::vector<unsigned char> m_show, m_print;
};

TEST_F(SignalRouting, ShowChannelCodesGoToTheShowWindowOrNowhere)
{
    const std::set<int> forwarded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20};
    g_hShowWnd = m_hShow;
    // Each code from 0 to 255 is tried; a forwarded code gives exactly one packet-ready message to
    // the show window, and any other code gives none.
    for (int code = 0; code < 256; ++code) {
        // Download reports have their own routing, tested below.
        if (code == CPT_DOWNLOAD)
            continue;
        Request(static_cast<unsigned char>(code));
        std::vector<unsigned char> before = m_show;
        OnDiagnoseToShowProcessSignal(SIGUSR1);
        std::vector<MSG> ready = Delivered();
        EXPECT_EQ(m_show, before) << "code " << code << ": nothing is answered";
        if (forwarded.count(code) != 0) {
            ASSERT_EQ(ready.size(), 1u) << "code " << code;
            EXPECT_EQ(ready[0].hwnd, m_hShow);
            EXPECT_EQ(ready[0].wParam, 1u) << "1: the show channel";
            EXPECT_EQ(ready[0].lParam, reinterpret_cast<LPARAM>(m_show.data()));
        } else {
            EXPECT_TRUE(ready.empty()) << "code " << code;
        }
    }
    // Without a show window, a screen request is kept for the window to come
    // (once); other codes are not.
    g_hShowWnd = 0;
    // The pending request is handed out once: 1 on the first take, then 0.
    EXPECT_EQ(TakePendingScreenRequest(), 0);
    Request(CPT_MENU);
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(TakePendingScreenRequest(), 1);
    EXPECT_EQ(TakePendingScreenRequest(), 0);
    Request(CPT_QUIT);
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    EXPECT_EQ(TakePendingScreenRequest(), 0);
    // A frame whose length field is broken is not passed on.
    g_hShowWnd = m_hShow;
    Request(CPT_MENU);
    // A length of 3 is below the 4-byte header.
    PutBigEndian16(m_show.data(), 3);
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    EXPECT_TRUE(Delivered().empty());
    // No channel at all: nothing happens, nothing breaks.
    pDiagnosticShareAddress = nullptr;
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(SignalRouting, DataStreamPagesAreAnsweredAtOnceWhileAScreenIsPrinted)
{
    g_hShowWnd = m_hShow;
    bIsPrinting = 1;
    // While printing, these codes are answered in the channel as a 5-byte packet with id 0, the
    // same code and payload 0. The diagnostic process is then signalled with SIGUSR1, and nothing
    // is posted.
    for (unsigned char code : {CPT_DATA_STREAM, CPT_AUDI_DATA_STREAM, CPT_DATA_STREAM_EX, CPT_VW_DATA_STREAM}) {
        // The catcher child's pid becomes the peer, and Result gives the signal that child
        // received.
        SignalCatcher program({SIGUSR1});
        iDiagnosticProcessID = program.pid;
        Request(code);
        OnDiagnoseToShowProcessSignal(SIGUSR1);
        EXPECT_EQ(program.Result(), SIGUSR1) << "code " << int(code);
        EXPECT_EQ(std::vector<unsigned char>(m_show.begin(), m_show.begin() + 5),
                  (std::vector<unsigned char>{0, 5, 0, code, 0}))
            << "code " << int(code);
        EXPECT_TRUE(Delivered().empty()) << "code " << int(code) << " is not shown";
    }
    // Other screens are still shown while printing.
    Request(CPT_MENU);
    OnDiagnoseToShowProcessSignal(SIGUSR1);
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(SignalRouting, DownloadReportsGoToTheDownloadDialog)
{
    g_hShowWnd = m_hShow;
    g_hDlgDownload = m_hDownload;
    struct Case {
        unsigned char step, value;
        int expectStep;
    } cases[] = {{1, 0, 1}, {3, 57, 3}, {7, 0x41, 7}, {254, 0, -2}, {251, 9, -5}};
    for (const Case &c : cases) {
        Request(CPT_DOWNLOAD, {c.step, c.value});
        OnDiagnoseToShowProcessSignal(SIGUSR1);
        std::vector<MSG> ready = Delivered();
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ready[0].hwnd, m_hDownload);
        EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(ready[0].wParam)), c.expectStep);
        EXPECT_EQ(ready[0].lParam, c.value);
    }
}

TEST_F(SignalRouting, DownloadReportWithoutDialogIsToldToStop)
{
    struct Case {
        HWND dialog;
        std::vector<unsigned char> payload;
    } cases[] = {
        {0, {3, 50}},          // no dialog
        {1, {3}},              // a report too short to hold step and value
    };
    // With no dialog, or a payload shorter than 2 bytes, the report is answered DL_EXIT in the
    // channel and the communication process is signalled.
    for (const Case &c : cases) {
        g_hDlgDownload = c.dialog != 0 ? m_hDownload : 0;
        SignalCatcher communication({SIGUSR1});
        iCommunicationProcessID = communication.pid;
        Request(CPT_DOWNLOAD, c.payload);
        OnDiagnoseToShowProcessSignal(SIGUSR1);
        EXPECT_EQ(communication.Result(), SIGUSR1);
        EXPECT_EQ(std::vector<unsigned char>(m_show.begin(), m_show.begin() + 5),
                  (std::vector<unsigned char>{0, 5, 0, CPT_DOWNLOAD, DL_EXIT}));
        EXPECT_TRUE(Delivered().empty());
    }
}

TEST_F(SignalRouting, PrintChannelMessagesGoToTheShowWindowOrAreCancelled)
{
    // Nothing stands in the message area: the signal is an acknowledgement.
    g_hShowWnd = m_hShow;
    // An empty message area reads as no frame, so nothing is posted.
    OnPrintToShowProcessSignal(SIGUSR2);
    EXPECT_TRUE(Delivered().empty());

    const unsigned char box[] = {1, 'T', 0, 'M', 0};
    // The frame is bounded by the message area, the part of the print channel before the print
    // line.
    PacketWrite(m_print.data(), PRINT_MESSAGE_AREA_SIZE, 3, CPT_MESSAGE_BOX, box, sizeof box);
    OnPrintToShowProcessSignal(SIGUSR2);
    std::vector<MSG> ready = Delivered();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].hwnd, m_hShow);
    EXPECT_EQ(ready[0].wParam, 0u) << "0: the print channel";
    EXPECT_EQ(ready[0].lParam, reinterpret_cast<LPARAM>(m_print.data()));

    // No show window: the request is answered CANCEL at once.
    g_hShowWnd = 0;
    SignalCatcher print({SIGUSR2});
    iPrintProcessID = print.pid;
    OnPrintToShowProcessSignal(SIGUSR2);
    EXPECT_EQ(print.Result(), SIGUSR2);
    EXPECT_EQ(std::vector<unsigned char>(m_print.begin(), m_print.begin() + 5),
              (std::vector<unsigned char>{0, 5, 0, CPT_MESSAGE_BOX, 1}));
    EXPECT_TRUE(Delivered().empty());
}

// A download report travels from a communication process to the download
// dialog and the dialog's answer travels back; without a dialog the show
// process answers "stop" by itself.
TEST_F(SignalRouting, DownloadReportExchangeWithACommunicationProcess)
{
    // A shared anonymous mapping lets the child's request and the parent's answer be seen by both
    // processes.
    void *shared = mmap(nullptr, SHOW_CHANNEL_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    pDiagnosticShareAddress = static_cast<unsigned char *>(shared);
    struct sigaction show = {}, old = {};
    show.sa_handler = OnDiagnoseToShowProcessSignal;
    sigemptyset(&show.sa_mask);
    // The real show handler serves SIGUSR1, so the child's signal drives the routing.
    sigaction(SIGUSR1, &show, &old);
    g_hShowWnd = m_hShow;

    for (bool bDialog : {true, false}) {
        g_hDlgDownload = bDialog ? m_hDownload : 0;
        // The child signals the pid it reads from iShowProcessID, which is this process.
        iShowProcessID = getpid();
        sigset_t block, saved;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        // SIGUSR1 stays blocked until iCommunicationProcessID is set below.
        sigprocmask(SIG_BLOCK, &block, &saved);
        pid_t parent = getpid();
        pid_t communication = fork();
        if (communication == 0) {
            DieWithParent(parent);
            struct sigaction action = {};
            action.sa_handler = OnSignalAtCommunicationProcess;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(SIGUSR1, &action, nullptr);
            const unsigned char report[2] = {3, 50};
            if (CommunicationProcessSendDataToShowProcessWaitAnswer(CPT_DOWNLOAD, report, 2) != 0)
                _exit(1);
            // The exit code is the answer byte when the reply is a download packet, 2 for any
            // other reply, and 1 when the send fails.
            _exit(pDiagnosticShareAddress[PACKET_CODE] == CPT_DOWNLOAD ? pDiagnosticShareAddress[4] : 2);
        }
        ChildGuard guard{communication};
        // Known before its first signal can be handled.
        iCommunicationProcessID = communication;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        if (bDialog) {
            std::vector<MSG> ready;
            // The child's signal arrives asynchronously, so the messages are collected until the
            // report shows up.
            ASSERT_TRUE(WaitFor(
                [&] {
                    std::vector<MSG> more = Delivered();
                    ready.insert(ready.end(), more.begin(), more.end());
                    return !ready.empty();
                },
                3000));
            ASSERT_EQ(ready.size(), 1u);
            EXPECT_EQ(ready[0].hwnd, m_hDownload);
            EXPECT_EQ(ready[0].wParam, 3u);
            EXPECT_EQ(ready[0].lParam, 50);
            const unsigned char goOn = 0;
            // The dialog's answer of 0 makes the child exit with 0; without a dialog it exits with
            // DL_EXIT.
            EXPECT_EQ(SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, &goOn, 1), 0);
        }
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(communication, &status, WNOHANG) == communication; }, 3000));
        // The guard is cleared once the child is reaped, so it has no pid left to act on.
        guard.pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), bDialog ? 0 : DL_EXIT);
    }
    sigaction(SIGUSR1, &old, nullptr);
    pDiagnosticShareAddress = nullptr;
    munmap(shared, SHOW_CHANNEL_SIZE);
}

// A message request of the print process reaches the show window, or is
// cancelled at once when there is none; the print process's wait ends with
// the answer in the message area.
TEST_F(SignalRouting, PrintProcessMessageRequestIsAnswered)
{
    void *shared = mmap(nullptr, PRINT_CHANNEL_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    pPrintShareAddress = static_cast<unsigned char *>(shared);
    // The message area starts zeroed so no stale frame reads as a request.
    memset(pPrintShareAddress, 0, PRINT_CHANNEL_SIZE);
    struct sigaction show = {}, old = {};
    show.sa_handler = OnPrintToShowProcessSignal;
    sigemptyset(&show.sa_mask);
    sigaction(SIGUSR2, &show, &old);

    for (bool bWindow : {true, false}) {
        g_hShowWnd = bWindow ? m_hShow : 0;
        iShowProcessID = getpid();
        sigset_t block, saved;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        // The forked child inherits this block, which is why it can check that SIGUSR2 is still
        // blocked after its wait.
        sigprocmask(SIG_BLOCK, &block, &saved);
        pid_t parent = getpid();
        pid_t print = fork();
        if (print == 0) {
            DieWithParent(parent);
            struct sigaction action = {};
            action.sa_handler = OnAnswerPrintProcessSignal;
            sigemptyset(&action.sa_mask);
            sigaction(SIGUSR2, &action, nullptr);
            const unsigned char box[] = {1, 'P', 0, 'Q', 0};
            PacketWrite(pPrintShareAddress, PRINT_MESSAGE_AREA_SIZE, 1, CPT_MESSAGE_BOX, box, sizeof box);
            NotifyShowProcessPrintMessageWaitAnswer();
            sigset_t now;
            sigprocmask(SIG_SETMASK, nullptr, &now);
            if (!sigismember(&now, SIGUSR2))
                _exit(100);  // the caller's mask is given back
            // The answer byte is read only when the frame carries id 0; any other id exits with
            // 101.
            int answer = pPrintShareAddress[PACKET_ID] == 0 ? pPrintShareAddress[4] : 101;
            // The area is cleared so the next round starts without a frame.
            memset(pPrintShareAddress, 0, PRINT_MESSAGE_AREA_SIZE);
            _exit(answer);
        }
        ChildGuard guard{print};
        // Known before its first signal can be handled.
        iPrintProcessID = print;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        if (bWindow) {
            std::vector<MSG> ready;
            ASSERT_TRUE(WaitFor(
                [&] {
                    std::vector<MSG> more = Delivered();
                    ready.insert(ready.end(), more.begin(), more.end());
                    return !ready.empty();
                },
                3000));
            ASSERT_EQ(ready.size(), 1u);
            EXPECT_EQ(ready[0].wParam, 0u);
            const unsigned char yes = 2;
            EXPECT_EQ(SendDataToProcess(TARGET_PRINT_PROCESS, CPT_MESSAGE_BOX, &yes, 1), 0);
        }
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(print, &status, WNOHANG) == print; }, 3000));
        guard.pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        // The window's answer of 2 or the cancel value 1 reaches the child as its exit status.
        EXPECT_EQ(WEXITSTATUS(status), bWindow ? 2 : 1) << (bWindow ? "answered by the window" : "cancelled");
        EXPECT_TRUE(Delivered().empty()) << "the answer is not passed on again";
    }
    // The old SIGUSR2 action is restored and the mapping released, so later tests start clean.
    sigaction(SIGUSR2, &old, nullptr);
    pPrintShareAddress = nullptr;
    munmap(shared, PRINT_CHANNEL_SIZE);
}

}  // namespace
