// The program download with the real parts around it: this test process is
// the show process of a real process family (CreateCommunicationProcess with
// keys of its own), whose communication process runs the download against
// the box simulator on the world's serial port; reports reach the show side
// through the real signal handler as MSG_PACKET_READY, and answers go back
// with SendDataToProcess.
//
// The run: a small window registered as the download dialog records each
// report (step and value from the message, the payload from the channel) and
// answers it by the test's table.  The dialog: the real modal dialog, with a
// probe window whose timer plays the user once the box simulator's log or
// the painted dialog shows that the moment has come.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "box/Download.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/headless_fixture.h"

#ifndef BOX_SIM_PROG
#error "BOX_SIM_PROG must name the box simulator"
#endif

namespace {

using boxtest::Bytes;
using boxtest::SimBox;
using boxtest::WorldRoot;
namespace fs = std::filesystem;

// Generous bound for anything the tests wait for: a run whose box refuses a
// command ten times takes about ten seconds.
constexpr int kWaitMs = 60000;

Bytes MakeImage(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

void WriteBytes(const fs::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A version directory of the world, with a DOWNLOAD.BIN of imageSize bytes
// unless imageSize is negative.
fs::path VersionDirectory(const WorldRoot &root, const char *name, long imageSize, Bytes *pImage = nullptr)
{
    const fs::path dir = root.path / name;
    fs::create_directories(dir);
    if (imageSize >= 0) {
        const Bytes image = MakeImage(static_cast<size_t>(imageSize));
        WriteBytes(dir / "DOWNLOAD.BIN", image);
        if (pImage != nullptr)
            *pImage = image;
    }
    return dir;
}

// The image as the box holds it: zero-padded to whole blocks.
Bytes Padded(Bytes image)
{
    image.resize((image.size() + 255) / 256 * 256, 0);
    return image;
}

std::string BoxInformationField(const char *pRecord, int iField)
{
    char text[16] = {};
    GetBoxInformationText(pRecord, iField, text, sizeof text);
    return text;
}

// ---------------------------------------------------------------- the family
// The communication process notes what its work returned in a pipe that the
// test process reads (the write end is inherited at the fork).
int s_iResultPipe[2] = {-1, -1};

void NoteResult(int iResult)
{
    const ssize_t n = write(s_iResultPipe[1], &iResult, sizeof iResult);
    (void)n;
}

// The real run, with its result noted.
int DownloadNotingResult(void)
{
    const int r = DownloadAtCommunicationProcess();
    NoteResult(r);
    return r;
}

class DownloadFamily : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        testproc::UsePrivateKeys();
        g_hDlgDownload = 0;
        ASSERT_EQ(pipe2(s_iResultPipe, O_CLOEXEC | O_NONBLOCK), 0);
    }

    void TearDown() override
    {
        g_hDlgDownload = 0;
        StopFamily();
        testproc::RemoveSegments();
        for (int &fd : s_iResultPipe) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        g_iDownloadReadySeconds = DL_READY_SECONDS;
        HeadlessTest::TearDown();
    }

    // Forks the family with the world of now (CORTALIX_ROOT) and the ready
    // time; pOperations null: the box link's operations, as the shell hands
    // them over.
    bool StartFamily(const BoxOperations *pOperations = nullptr, int iReadySeconds = DL_READY_SECONDS)
    {
        g_iDownloadReadySeconds = iReadySeconds;
        if (pOperations != nullptr)
            SetBoxOperations(pOperations);
        else
            BoxAttachToProcessFamily();
        return CreateCommunicationProcess() > 0;
    }

    void StopFamily()
    {
        if (iCommunicationProcessID > 0)
            DestroyCommunicationProcess();
    }

    // Runs the message loop until the communication process has noted n
    // results; they are appended to *pResults.  False on time-out.
    bool PumpForResults(size_t n, std::vector<int> *pResults, int timeoutMs = kWaitMs)
    {
        std::vector<int> &out = *pResults;
        const size_t target = out.size() + n;
        return PumpUntil(
            [&] {
                int r = 0;
                while (out.size() < target && read(s_iResultPipe[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r))
                    out.push_back(r);
                return out.size() >= target;
            },
            timeoutMs);
    }
};

// ================================================================ the run

// The download dialog's part in the run tests: records every report and
// answers DL_EXIT to the report of index iStopAt, DL_CONTINUE to the others.
struct Follower {
    int iStopAt = -1;
    std::vector<std::pair<int, int>> steps;  // (step, value) as the message carried them
    std::vector<Bytes> payloads;             // the reports as they stood in the channel
};
Follower s_follower;

int FollowerProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_PACKET_READY)
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    s_follower.steps.emplace_back(static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
    size_t size = 0;
    const unsigned char *payload = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
    s_follower.payloads.push_back(payload != nullptr ? Bytes(payload, payload + size) : Bytes());
    const bool bStop = static_cast<int>(s_follower.steps.size()) - 1 == s_follower.iStopAt;
    const unsigned char answer = bStop ? DL_EXIT : DL_CONTINUE;
    SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, &answer, 1);
    return 0;
}

using Steps = std::vector<std::pair<int, int>>;

struct RunOutcome {
    bool bEnded = false;  // the run noted its result in time
    int result = 0;
    Steps steps;
    std::vector<Bytes> payloads;
    Bytes boxInfoReport;  // payload of the step-7 report
};

class DownloadRun : public DownloadFamily {
protected:
    // Starts the family whose communication process notes each run's result.
    bool StartRunFamily(int iReadySeconds = DL_READY_SECONDS)
    {
        static const BoxOperations s_operations = {ResetBox, DownloadNotingResult};
        return StartFamily(&s_operations, iReadySeconds);
    }

    // Asks the communication process for a download of dir, exactly as the
    // dialog does, and follows the run until it ends.
    RunOutcome Run(const std::string &dir, int iStopAt = -1)
    {
        if (m_hFollower == 0)
            m_hFollower = MakeWindow(FollowerProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
        s_follower = Follower();
        s_follower.iStopAt = iStopAt;
        g_hDlgDownload = m_hFollower;
        RunOutcome o;
        std::vector<int> results;
        if (SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, dir.c_str(),
                              static_cast<int>(dir.size()) + 1) == 0 &&
            PumpForResults(1, &results)) {
            o.bEnded = true;
            o.result = results[0];
        }
        g_hDlgDownload = 0;
        o.steps = s_follower.steps;
        o.payloads = s_follower.payloads;
        for (size_t i = 0; i < o.steps.size(); ++i)
            if (o.steps[i].first == DL_STEP_BOXINFO)
                o.boxInfoReport = o.payloads[i];
        // Every report stood in the channel as the message said: the step
        // byte (failure steps as 251..254) and the value byte.
        for (size_t i = 0; i < o.steps.size(); ++i) {
            const Bytes &p = o.payloads[i];
            EXPECT_GE(p.size(), 2u) << "report " << i;
            if (p.size() >= 2) {
                EXPECT_EQ(p[0], static_cast<unsigned char>(o.steps[i].first)) << "report " << i;
                EXPECT_EQ(p[1], o.steps[i].second) << "report " << i;
            }
        }
        return o;
    }

    HWND m_hFollower = 0;
};

TEST_F(DownloadRun, ReportsProgressInOrderAndProgramsTheBox)
{
    struct Case {
        size_t size;
        Steps progress;  // the step-3 reports
    };
    const Case cases[] = {
        {256, {{3, 0}, {3, 100}}},  // one full block: 0 after it, then 100
        {600, {{3, 0}, {3, 50}, {3, 100}}},
        {100, {{3, 100}}},  // only a partial block
        {1024, {{3, 0}, {3, 25}, {3, 50}, {3, 75}, {3, 100}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        WorldRoot root;
        const auto out = root.path / "image.out";
        SimBox sim(root, {"--image-out", out.string(), "--serial", "CX2099000042"});
        ASSERT_TRUE(sim.Ready());
        Bytes image;
        const fs::path dir = VersionDirectory(root, "V1.00", static_cast<long>(c.size), &image);
        ASSERT_TRUE(StartRunFamily());

        const RunOutcome o = Run(dir.string());
        ASSERT_TRUE(o.bEnded);
        EXPECT_EQ(o.result, 0);
        // Step 7 carries the record read from the box, then one zero byte.
        ASSERT_EQ(o.boxInfoReport.size(), 46u);
        Steps expected = {{1, 0}, {2, 0}};
        expected.insert(expected.end(), c.progress.begin(), c.progress.end());
        expected.push_back({7, o.boxInfoReport[1]});
        expected.push_back({5, 0});
        EXPECT_EQ(o.steps, expected);
        EXPECT_EQ(BoxInformationField(reinterpret_cast<const char *>(o.boxInfoReport.data() + 1),
                                      BOX_INFO_SERIAL_NUMBER),
                  "CX2099000042");
        EXPECT_EQ(o.boxInfoReport[45], 0);

        StopFamily();
        sim.Stop();
        EXPECT_EQ(ReadBytes(out), Padded(image)) << "the box holds the image, zero-padded";
        EXPECT_EQ(sim.CountInLog("download complete"), 1);
        EXPECT_EQ(sim.CountInLog("reset: program running"), 1) << "the box runs its new program";
    }
}

TEST_F(DownloadRun, MissingOrTooLargeImageIsReportedWithoutTouchingTheLoader)
{
    struct Case {
        const char *name;
        long size;  // -1: no DOWNLOAD.BIN
    };
    // 255 blocks and one byte: a block count that does not fit its byte
    // would wrap; such an image is refused like a missing one.
    for (const Case &c : {Case{"missing", -1}, Case{"too large", 256 * 255 + 1}}) {
        SCOPED_TRACE(c.name);
        WorldRoot root;
        SimBox sim(root, {});
        ASSERT_TRUE(sim.Ready());
        const fs::path dir = VersionDirectory(root, "V2.00", c.size);
        ASSERT_TRUE(StartRunFamily());
        const RunOutcome o = Run(dir.string());
        ASSERT_TRUE(o.bEnded);
        EXPECT_EQ(o.result, COMM_ERR_DOWNLOAD_FILE);
        EXPECT_EQ(o.steps, (Steps{{1, 0}, {2, 0}, {-4, 0}}));
        StopFamily();
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("blocks announced"), 0);
    }
}

TEST_F(DownloadRun, SilentLoaderReportsCheckingFailure)
{
    WorldRoot root;
    // Handshake answers: 1 the 'U' inside the first loader reset text, 2 the
    // identity request's, 3 the second reset text's, 4 on the loader's ready
    // handshake, which stays unanswered.
    SimBox sim(root, {"--fault", "no-answer:handshake:4"});
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V4.00", 300);
    ASSERT_TRUE(StartRunFamily(1));
    const RunOutcome o = Run(dir.string());
    ASSERT_TRUE(o.bEnded);
    EXPECT_EQ(o.result, COMM_ERR_NOT_READY);
    EXPECT_EQ(o.steps, (Steps{{1, 0}, {-2, 0}}));
    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("system request: identity"), 1) << "the identity was read";
    EXPECT_EQ(sim.CountInLog("blocks announced"), 0);
}

TEST_F(DownloadRun, RefusedBlockReportsTransferFailureAndEndRefusalItsOwn)
{
    struct Case {
        const char *fault;
        Steps steps;
    };
    // Answers: 1 block count, 2 begin, 3 first block, 4 second block, 5 end.
    const Case cases[] = {
        {"refuse:loader:3", {{1, 0}, {2, 0}, {-3, 0}}},
        {"refuse:loader:5", {{1, 0}, {2, 0}, {3, 0}, {3, 100}, {-5, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        WorldRoot root;
        SimBox sim(root, {"--fault", c.fault});
        ASSERT_TRUE(sim.Ready());
        const fs::path dir = VersionDirectory(root, "V5.00", 256 + 10);
        ASSERT_TRUE(StartRunFamily());
        const RunOutcome o = Run(dir.string());
        ASSERT_TRUE(o.bEnded);
        EXPECT_NE(o.result, 0);
        EXPECT_EQ(o.steps, c.steps);
        StopFamily();
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("download complete"), 0);
        EXPECT_EQ(sim.CountInLog("reset: program"), 2) << "no normal reset after a failed transfer";
    }
}

TEST_F(DownloadRun, StrayByteOfTheBoxCostsNoCommandOfTheTransfer)
{
    struct Case {
        const char *fault;
        int resends;  // loader commands the box sees twice
    };
    const Case cases[] = {
        // Before the first answer of the loader's ready handshake: the
        // attempt after it starts on an empty queue, so the first loader
        // answer is read in step.  The box counts four handshake answers up
        // to there: the 'U' (0x55) inside each loader reset text is one
        // (the restarting box drops it), the identity request's is the
        // second.
        {"stray:handshake:4:1", 0},
        // Before the acknowledgement of the first block: one resend.
        {"stray:loader:3:1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        WorldRoot root;
        const auto out = root.path / "image.out";
        SimBox sim(root, {"--fault", c.fault, "--image-out", out.string()});
        ASSERT_TRUE(sim.Ready());
        Bytes image;
        const fs::path dir = VersionDirectory(root, "V7.00", 600, &image);
        ASSERT_TRUE(StartRunFamily());

        const RunOutcome o = Run(dir.string());
        ASSERT_TRUE(o.bEnded);
        EXPECT_EQ(o.result, 0);
        ASSERT_FALSE(o.steps.empty());
        EXPECT_EQ(o.steps.back(), std::make_pair(static_cast<int>(DL_STEP_DONE), 0));
        StopFamily();
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("fault: stray byte"), 1);
        EXPECT_EQ(sim.CountInLog("blocks announced"), 1) << "the block count went out once";
        EXPECT_EQ(sim.CountInLog("acknowledged again"), c.resends);
        EXPECT_EQ(sim.CountInLog("download complete"), 1);
        EXPECT_EQ(ReadBytes(out), Padded(image));
    }
}

TEST_F(DownloadRun, StopAnswersEndTheRun)
{
    struct Case {
        int stopAt;  // report index answered with DL_EXIT
        Steps steps;
        int result;
        int blocks;  // blocks the box received
    };
    const Case cases[] = {
        {0, {{1, 0}}, 1, 0},                  // after the reset
        {1, {{1, 0}, {2, 0}}, 1, 0},          // after the handshake
        {2, {{1, 0}, {2, 0}, {3, 0}}, 0, 1},  // during the transfer: no more blocks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stopAt);
        WorldRoot root;
        SimBox sim(root, {});
        ASSERT_TRUE(sim.Ready());
        const fs::path dir = VersionDirectory(root, "V6.00", 256 * 3);
        ASSERT_TRUE(StartRunFamily());
        const RunOutcome o = Run(dir.string(), c.stopAt);
        ASSERT_TRUE(o.bEnded);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.steps, c.steps);
        StopFamily();
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("loader: block "), c.blocks);
        EXPECT_EQ(sim.CountInLog("download complete"), 0);
    }
}

// No serial device (the box is not plugged in): the run reports that the box
// does not answer, at once, and the communication process lives on and
// serves the next request the same way.
TEST_F(DownloadRun, MissingPortFailsAtOnceAndTheProcessGoesOn)
{
    WorldRoot root;  // no dev/ttyS1
    const fs::path dir = VersionDirectory(root, "V8.00", 300);
    ASSERT_TRUE(StartRunFamily());
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        const RunOutcome o = Run(dir.string());
        ASSERT_TRUE(o.bEnded);
        EXPECT_EQ(o.result, COMM_ERR_OPEN);
        EXPECT_EQ(o.steps, (Steps{{DL_STEP_NO_LOADER, 0}}));
        EXPECT_TRUE(testproc::IsRunning(iCommunicationProcessID));
    }
}

// DownloadCommunication on its own, in the communication process: the report
// bytes it sends and how it reads the answer.
std::vector<std::pair<int, int>> s_vecReportsToSend;

int SendReportsNotingAnswers(void)
{
    for (const auto &r : s_vecReportsToSend)
        NoteResult(DownloadCommunication(r.first, r.second));
    return 0;
}

TEST_F(DownloadRun, ReportAndAnswerBytes)
{
    WorldRoot root;
    s_vecReportsToSend = {{DL_STEP_NO_FILE, 0}, {DL_STEP_PROGRESS, 42}};
    static const BoxOperations s_operations = {ResetBox, SendReportsNotingAnswers};
    ASSERT_TRUE(StartFamily(&s_operations));
    const std::string request = "/V";

    const HWND hFollower = MakeWindow(FollowerProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
    s_follower = Follower();
    s_follower.iStopAt = 1;
    g_hDlgDownload = hFollower;
    ASSERT_EQ(SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, request.c_str(), 3), 0);
    std::vector<int> results;
    ASSERT_TRUE(PumpForResults(2, &results));
    EXPECT_EQ(results, (std::vector<int>{0, 1})) << "an answer of 255 stops";
    ASSERT_EQ(s_follower.payloads.size(), 2u);
    EXPECT_EQ(s_follower.payloads[0], (Bytes{252, 0})) << "failure steps travel as 251..254";
    EXPECT_EQ(s_follower.payloads[1], (Bytes{3, 42}));
    EXPECT_EQ(s_follower.steps, (Steps{{-4, 0}, {3, 42}}));

    // With nobody following, the show process answers 255 itself: the run stops.
    g_hDlgDownload = 0;
    results.clear();
    ASSERT_EQ(SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, request.c_str(), 3), 0);
    ASSERT_TRUE(PumpForResults(2, &results));
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
    EXPECT_EQ(s_follower.payloads.size(), 2u) << "no report reached the window";
}

// ================================================================ the dialog

// Pixels of a rectangle (corners inclusive) that differ from the dialog's background.
int InkIn(HDC hdc, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += GetPixel(hdc, x, y) != PIXEL_lightwhite ? 1 : 0;
    return n;
}

// The user: each act waits for its moment, looked at on every tick of the
// probe's timer.  A tick comes only when every queued message and paint of
// the dialog has been handled, so the painted dialog is up to date then.
struct Act {
    std::string what;
    std::function<bool()> when;
    std::function<void()> act;
};
std::deque<Act> s_acts;
std::string s_strStalledAt;  // the act that never came (the dialog was closed)
long long s_llDeadline = 0;

int ProbeProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_TIMER)
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    if (g_hDlgDownload == 0 || s_acts.empty())
        return 0;
    if (MonotonicMs() > s_llDeadline) {
        // Nothing more happens although the dialog waits: end it so that
        // the test fails instead of hanging.
        s_strStalledAt = s_acts.front().what;
        s_acts.clear();
        PostMessage(g_hDlgDownload, MSG_COMMAND, IDC_DL_CLOSE, 0);
        return 0;
    }
    if (!s_acts.front().when())
        return 0;
    const Act a = s_acts.front();
    s_acts.pop_front();
    a.act();
    return 0;
}

// Looks at the dialog as painted.
int InkInDialog(int x0, int y0, int x1, int y1)
{
    if (g_hDlgDownload == 0)
        return 0;
    HDC hdc = GetClientDC(g_hDlgDownload);
    const int n = InkIn(hdc, x0, y0, x1, y1);
    ReleaseDC(hdc);
    return n;
}

// The bar holds RETRY and CANCEL: the frame between the two buttons runs
// down the middle of the bar (the single button has none there; its caption
// is lower).
bool RetryBarShown()
{
    return InkInDialog(119, 244, 120, 252) > 0;
}

// The status line at y = 94 reads "Checking CORTALIX... " (step 1): text at
// its start, nothing where "[SUCCESS]" or "[FAILURE]" would stand.
bool CheckingLineWaits()
{
    return InkInDialog(20, 94, 60, 105) > 0 && InkInDialog(180, 94, 235, 105) == 0;
}

// The communication process sleeps in a signal wait that lets SIGUSR1
// through.  Once the dialog has answered the last report of a run, that is
// the wait for the next request.  Until then a new request must not go out:
// its signal would merge with the answer's, and the request would be taken
// for the answer.
bool CommunicationProcessWaits()
{
    std::ifstream in("/proc/" + std::to_string(iCommunicationProcessID) + "/status");
    std::string line;
    bool bSleeping = false, bUsr1Open = false;
    while (std::getline(in, line)) {
        if (line.rfind("State:", 0) == 0)
            bSleeping = line.find("\tS") != std::string::npos;
        else if (line.rfind("SigBlk:", 0) == 0)
            bUsr1Open = (std::strtoull(line.c_str() + 7, nullptr, 16) & (1ULL << (SIGUSR1 - 1))) == 0;
    }
    return bSleeping && bUsr1Open;
}

// A failure is shown and its run has ended: RETRY may be pressed.
bool FailureShownAndRunEnded()
{
    return RetryBarShown() && CommunicationProcessWaits();
}

void Press(int x, int y)
{
    const LPARAM at = static_cast<LPARAM>((y << 16) | x);
    PostMessage(g_hDlgDownload, MSG_LBUTTONDOWN, 0, at);
    PostMessage(g_hDlgDownload, MSG_LBUTTONUP, 0, at);
}

// The single button fills the bar; RETRY is its left half, CANCEL its right.
void PressButton() { Press(120, 270); }
void PressRetry() { Press(60, 270); }
void PressCancel() { Press(180, 270); }

class DownloadDialogTest : public DownloadFamily {
protected:
    void SetUp() override
    {
        DownloadFamily::SetUp();
        s_acts.clear();
        s_strStalledAt.clear();
    }

    void When(const std::string &what, std::function<bool()> when, std::function<void()> act)
    {
        s_acts.push_back(Act{what, std::move(when), std::move(act)});
    }

    // Runs the modal dialog for dir with the acts queued so far.
    int RunDialog(const fs::path &dir)
    {
        HWND owner = MakeWindow(DefaultMainWinProc, RECT{0, 0, 240, 300});
        HWND probe = MakeWindow(ProbeProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
        s_llDeadline = MonotonicMs() + kWaitMs;
        SetTimer(probe, 1, 1);
        const int r = CreateDownloadDialog(owner, dir.c_str());
        KillTimer(probe, 1);
        EXPECT_EQ(g_hDlgDownload, 0u) << "the dialog forgets itself when it ends";
        EXPECT_EQ(s_strStalledAt, "") << "the dialog was closed while waiting for this";
        EXPECT_TRUE(s_acts.empty()) << "the dialog ended before: " << s_acts.front().what;
        return r;
    }

    // Runs the loop until the box simulator's log holds text n times.
    bool WaitForLog(const SimBox &sim, const std::string &text, int n = 1)
    {
        return PumpUntil([&] { return sim.CountInLog(text) >= n; }, kWaitMs);
    }
};

std::function<bool()> LogHas(const SimBox &sim, const std::string &text, int n = 1)
{
    return [&sim, text, n] { return sim.CountInLog(text) >= n; };
}

TEST_F(DownloadDialogTest, CompletedDownloadAndOkReturnsOneAndKeepsTheNewBoxInformation)
{
    WorldRoot root;
    const auto out = root.path / "image.out";
    SimBox sim(root, {"--image-out", out.string(), "--serial", "CX2099000042", "--software", "5.6", "--hardware",
                      "7.8"});
    ASSERT_TRUE(sim.Ready());
    Bytes image;
    const fs::path dir = VersionDirectory(root, "V1.00", 600, &image);
    ASSERT_TRUE(StartFamily());
    memset(g_BoxInformation, 0, sizeof g_BoxInformation);

    // The box is reset to its new program once step 5 has been answered.
    When("the download is complete", LogHas(sim, "reset: program running"), PressButton);
    EXPECT_EQ(RunDialog(dir), 1);

    EXPECT_EQ(BoxInformationField(g_BoxInformation, BOX_INFO_SERIAL_NUMBER), "CX2099000042");
    EXPECT_EQ(BoxInformationField(g_BoxInformation, BOX_INFO_SOFTWARE_VERSION), "5.6");
    EXPECT_EQ(BoxInformationField(g_BoxInformation, BOX_INFO_HARDWARE_VERSION), "7.8");
    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("system request: identity"), 1) << "one request";
    EXPECT_EQ(sim.CountInLog("download complete"), 1);
    EXPECT_EQ(ReadBytes(out), Padded(image)) << "the request named the version directory";
}

// A failure offers RETRY and CANCEL: RETRY runs the download again from the
// start with the same directory, CANCEL ends the dialog with 2.
struct FailureCase {
    const char *name;
    long imageSize;  // -1: no DOWNLOAD.BIN
    std::vector<std::string> simArgs;
    int readySeconds;
    const char *failureLog;  // what the box logs of the two runs' failures
    int failureLogCount;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class DownloadDialogFailure : public DownloadDialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadDialogFailure, OffersRetryWhichRunsAgainAndCancelReturnsTwo)
{
    const FailureCase &c = GetParam();
    WorldRoot root;
    SimBox sim(root, c.simArgs);
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V3.00", c.imageSize);
    ASSERT_TRUE(StartFamily(nullptr, c.readySeconds));

    When("the first failure", FailureShownAndRunEnded, PressRetry);
    // Each run resets the box to its loader twice: the second run has
    // reported its first step, so the retry was taken.
    When("the second failure", [&] { return sim.CountInLog("reset: program loader") >= 4 && RetryBarShown(); },
         PressCancel);
    EXPECT_EQ(RunDialog(dir), 2);

    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("reset: program loader"), 4) << "one run per request";
    EXPECT_EQ(sim.CountInLog(c.failureLog), c.failureLogCount) << "both runs reached the same failure";
    EXPECT_EQ(sim.CountInLog("download complete"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DownloadDialogFailure,
    ::testing::Values(
        // -4: no DOWNLOAD.BIN; the loader hears nothing of either run.
        FailureCase{"NoFile", -1, {}, DL_READY_SECONDS, "blocks announced", 0},
        // -2: from the fourth handshake answer on (the first run's loader
        // handshake) the box is silent; the second run cannot read the
        // identity either.
        FailureCase{"NoLoader", 300, {"--fault", "no-answer:handshake:4"}, 1, "system request: identity", 1},
        // -3: the first block of the first run, then the block count of the
        // second is refused ten times each.
        FailureCase{"BlockRefused", 300, {"--fault", "refuse:loader:3"}, DL_READY_SECONDS, "fault: loader command",
                    20},
        // -5: the end command of each run is refused ten times (loader
        // answers 4 to 13 of the first run, 17 to 26 of the second).
        FailureCase{"EndRefused",
                    256,
                    {"--fault", "refuse:loader:4:10", "--fault", "refuse:loader:17:10"},
                    DL_READY_SECONDS,
                    "fault: loader command 7 refused",
                    20}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(DownloadDialogTest, RetryAfterAFailureCanStillSucceed)
{
    WorldRoot root;
    const auto out = root.path / "image.out";
    // The first block is refused ten times (loader answers 3 to 12): the
    // first run fails, the second goes through.
    SimBox sim(root, {"--fault", "refuse:loader:3:10", "--image-out", out.string()});
    ASSERT_TRUE(sim.Ready());
    Bytes image;
    const fs::path dir = VersionDirectory(root, "V1.00", 300, &image);
    ASSERT_TRUE(StartFamily());

    When("the failure", FailureShownAndRunEnded, PressRetry);
    When("the download is complete", LogHas(sim, "reset: program running"), PressButton);
    EXPECT_EQ(RunDialog(dir), 1);
    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("blocks announced"), 2) << "two runs";
    EXPECT_EQ(ReadBytes(out), Padded(image));
}

// Answers: 1 block count, 2 begin, 3 to 7 the five blocks; from the second
// block on the box takes a second for each (the shell waits two for a byte),
// so the press comes while the transfer goes on.
TEST_F(DownloadDialogTest, CancelDuringTheTransferStopsTheRunAtItsNextReport)
{
    WorldRoot root;
    SimBox sim(root, {"--fault", "slow:loader:4", "--slow-ms", "1000"});
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V1.00", 256 * 5);
    ASSERT_TRUE(StartFamily());

    int iBlocksAtPress = -1;
    When("the second block", LogHas(sim, "loader: block 2"), [&] {
        iBlocksAtPress = sim.CountInLog("loader: block ");
        PressButton();
    });
    EXPECT_EQ(RunDialog(dir), 2);
    // The run stops after the report that follows the press; the block sent
    // before it was answered is the last the box gets.  It ends with the
    // normal reset (the last loader command was acknowledged).
    ASSERT_TRUE(WaitForLog(sim, "reset: no valid program"));
    StopFamily();
    sim.Stop();
    EXPECT_GE(iBlocksAtPress, 2);
    EXPECT_LE(sim.CountInLog("loader: block "), iBlocksAtPress + 1);
    EXPECT_EQ(sim.CountInLog("download complete"), 0);
}

// The press after the last block: the run waits for the end command's
// acknowledgement (which the box gives late), not for an answer; the dialog
// answers 255 at once and closes on the next report, without taking the box
// information it carries.
TEST_F(DownloadDialogTest, CancelAfterTheLastBlockClosesOnTheNextReport)
{
    WorldRoot root;
    // Answers: 1 block count, 2 begin, 3 the block, 4 the end command.
    SimBox sim(root, {"--fault", "slow:loader:4:1", "--slow-ms", "1500", "--serial", "CX2099000042"});
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V1.00", 256);
    ASSERT_TRUE(StartFamily());
    memset(g_BoxInformation, 0, sizeof g_BoxInformation);

    bool bBoxInformationBeforePress = false;
    When("the end command", LogHas(sim, "download complete"), [&] {
        bBoxInformationBeforePress = g_BoxInformation[BOX_INFO_SERIAL_OFFSET] == 0;
        PressButton();
    });
    EXPECT_EQ(RunDialog(dir), 2);
    ASSERT_TRUE(bBoxInformationBeforePress) << "the press came after the step-7 report";
    EXPECT_EQ(BoxInformationField(g_BoxInformation, BOX_INFO_SERIAL_NUMBER), "");
    // The box has its program all the same, and is reset to run it.
    ASSERT_TRUE(WaitForLog(sim, "reset: program running"));
    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("download complete"), 1);
}

// A first run reaches 100 % and then fails at the end command; after RETRY
// the user cancels while the new run waits for the loader.  The old percent
// must not make the press answer 255 out of turn: the new run stops at its
// next report, before any transfer.
TEST_F(DownloadDialogTest, RetryStartsFromScratchSoAnOldFullBarDoesNotStopTheNewRun)
{
    WorldRoot root;
    // The end command of the first run is refused ten times (loader answers
    // 4 to 13); after each reset the box is deaf for a while, so the first
    // handshake attempt of each run goes unanswered.
    SimBox sim(root, {"--fault", "refuse:loader:4:10", "--boot-ms", "1500"});
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V1.00", 256);
    ASSERT_TRUE(StartFamily());

    When("the end failure", FailureShownAndRunEnded, PressRetry);
    When("the second run's handshake",
         [&] { return sim.CountInLog("system request: identity") >= 2 && CheckingLineWaits(); }, PressButton);
    EXPECT_EQ(RunDialog(dir), 2);
    StopFamily();
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("blocks announced"), 1) << "the second run sent nothing to the loader";
}

TEST_F(DownloadDialogTest, PaintsTheProgressBarOrTheMissingFileLine)
{
    WorldRoot root;
    // Two full blocks and a partial one; the partial one (loader answer 5)
    // is refused ten times, so the dialog shows 50 % for ten seconds and
    // then the transfer failure.
    SimBox sim(root, {"--fault", "refuse:loader:5:10"});
    ASSERT_TRUE(sim.Ready());
    const fs::path dir = VersionDirectory(root, "V1.00", 600);
    ASSERT_TRUE(StartFamily());

    // The progress frame is 10,189 - 229,219; its fill starts 3 pixels in
    // (x 13) and is percent x 214 / 100 wide.
    int fillAt50Left = -1, fillAt50Right = -1, fileLineAt50 = -1;
    int fillAtFailureLeft = -1;
    int frameAtMissing = -1, fileLineAtMissing = -1;
    When("50 %", LogHas(sim, "fault: loader command 6 refused"), [&] {
        fillAt50Left = InkInDialog(14, 200, 118, 208);   // inside the first half
        fillAt50Right = InkInDialog(122, 200, 225, 208);  // beyond it
        fileLineAt50 = InkInDialog(20, 154, 200, 165);
    });
    When("the transfer failure", FailureShownAndRunEnded, [&] {
        fillAtFailureLeft = InkInDialog(14, 200, 118, 208);
        // The next run finds no image.
        fs::remove(dir / "DOWNLOAD.BIN");
        PressRetry();
    });
    When("the missing image", [&] { return sim.CountInLog("system request: identity") >= 2 && RetryBarShown(); },
         [&] {
             frameAtMissing = InkInDialog(10, 189, 229, 189);
             fileLineAtMissing = InkInDialog(20, 154, 200, 165);
             PressCancel();
         });
    EXPECT_EQ(RunDialog(dir), 2);
    EXPECT_EQ(fillAt50Left, 105 * 9) << "the first half of the bar is filled";
    EXPECT_EQ(fillAt50Right, 0) << "the second half is empty";
    EXPECT_EQ(fileLineAt50, 0);
    EXPECT_EQ(fillAtFailureLeft, 105 * 9) << "the bar stays at the last percent";
    EXPECT_EQ(frameAtMissing, 0) << "no progress bar once the file is missing";
    EXPECT_GT(fileLineAtMissing, 20) << "\"Download file not found\" is written instead";
}

}  // namespace
