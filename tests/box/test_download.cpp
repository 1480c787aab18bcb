// The program download: the run of the communication process against the
// box simulator, and the modal dialog driven by a scripted communication
// process.  The show channel and the process family are stood in for here:
// the run's reports are recorded and answered by a table, the dialog's
// requests and answers are recorded and answered by the next scripted report.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <sstream>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "box/Download.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/support/headless_fixture.h"

using boxtest::Bytes;
using boxtest::RunInChild;
using boxtest::WorldRoot;

// ---------------------------------------------------------------- stand-ins of the process family
namespace {
unsigned char s_Channel[SHOW_CHANNEL_SIZE];
}
unsigned char *pDiagnosticShareAddress = s_Channel;
HWND g_hDlgDownload = 0;
PLOGFONT pFontMenuTitle = nullptr;
PLOGFONT pFontMenuText = nullptr;
PLOGFONT pFontButtonText = nullptr;

namespace {

// ---- the communication side, as the run sees the show process
std::vector<Bytes> s_Reports;  // payloads of the run's reports
int s_iStopAtReport = -1;      // index of the report answered with DL_EXIT
bool s_bShowGone = false;      // the show process cannot be signalled

// ---- the show side, as the dialog sees the communication process
struct Action {
    enum Kind { Report, Press, Close, Probe } kind = Report;
    int step = 0, value = 0;  // Report
    Bytes boxInfo;            // Report of step 7
    int x = 0, y = 0;         // Press
    std::function<void(HDC)> probe;  // Probe: looks at the painted dialog
};
std::deque<Action> s_Script;
std::vector<Bytes> s_Requests;  // download requests of the dialog (payloads)
std::vector<int> s_Answers;     // answer bytes of the dialog
bool s_bScriptRanDry = false;

bool s_bAwaitingAnswer = false;  // a report is out and not yet answered
int s_iIdleTicks = 0;
int s_iProbeTicks = 0;

// The scripted communication process and user, run from a timer of a window
// of their own so that each act comes after the dialog handled the last one:
// a report goes out once the one before was answered, a press once the
// report before it was answered.
int DriverProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message != MSG_TIMER)
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    if (g_hDlgDownload == 0 || s_bAwaitingAnswer)
        return 0;
    if (s_Script.empty()) {
        // Nothing left to happen although the dialog waits: end it so the
        // test fails instead of hanging.
        if (++s_iIdleTicks > 100) {
            s_bScriptRanDry = true;
            PostMessage(g_hDlgDownload, MSG_COMMAND, IDC_DL_CLOSE, 0);
        }
        return 0;
    }
    s_iIdleTicks = 0;
    if (s_Script.front().kind == Action::Probe && ++s_iProbeTicks < 5)
        return 0;  // give the dialog time to paint what it was told
    s_iProbeTicks = 0;
    Action a = s_Script.front();
    s_Script.pop_front();
    if (a.kind == Action::Press) {
        const LPARAM at = static_cast<LPARAM>((a.y << 16) | a.x);
        PostMessage(g_hDlgDownload, MSG_LBUTTONDOWN, 0, at);
        PostMessage(g_hDlgDownload, MSG_LBUTTONUP, 0, at);
        return 0;
    }
    if (a.kind == Action::Close) {
        PostMessage(g_hDlgDownload, MSG_COMMAND, IDC_DL_CLOSE, 0);
        return 0;
    }
    if (a.kind == Action::Probe) {
        HDC hdc = GetClientDC(g_hDlgDownload);
        a.probe(hdc);
        ReleaseDC(hdc);
        return 0;
    }
    // A report: the packet stands in the channel while the dialog reads it.
    Bytes payload = {static_cast<unsigned char>(a.step)};
    if (a.step == DL_STEP_BOXINFO) {
        payload.insert(payload.end(), a.boxInfo.begin(), a.boxInfo.end());
        payload.push_back(0);
    } else {
        payload.push_back(static_cast<unsigned char>(a.value));
    }
    PacketWrite(s_Channel, sizeof s_Channel, 0, CPT_DOWNLOAD, payload.data(), payload.size());
    s_bAwaitingAnswer = true;
    PostMessage(g_hDlgDownload, MSG_PACKET_READY, static_cast<WPARAM>(static_cast<intptr_t>(a.step)), a.value);
    return 0;
}

}  // namespace

int CommunicationProcessSendDataToShowProcessWaitAnswer(unsigned char ucCode, const void *pData, int iLength)
{
    if (ucCode != CPT_DOWNLOAD || iLength < 0)
        return -1;
    const auto *p = static_cast<const unsigned char *>(pData);
    s_Reports.emplace_back(p, p + iLength);
    if (s_bShowGone)
        return -1;
    const unsigned char answer =
        static_cast<int>(s_Reports.size()) - 1 == s_iStopAtReport ? DL_EXIT : DL_CONTINUE;
    PacketWrite(s_Channel, sizeof s_Channel, 0, CPT_DOWNLOAD, &answer, 1);
    return 0;
}

int SendDataToProcess(int iTarget, unsigned char ucCode, const void *pData, int iLength)
{
    if (iTarget != TARGET_COMMUNICATION_PROCESS || ucCode != CPT_DOWNLOAD || pData == nullptr || iLength < 1)
        return -1;
    const auto *p = static_cast<const unsigned char *>(pData);
    if (iLength == 1)
        s_Answers.push_back(p[0]);
    else
        s_Requests.emplace_back(p, p + iLength);
    s_bAwaitingAnswer = false;
    return 0;
}

namespace {

// ================================================================ the run

#ifdef BOX_SIM_PROG
using boxtest::SimBox;

Bytes MakeImage(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

void WriteBytes(const std::filesystem::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunOutcome {
    int result = 0;
    std::vector<std::pair<int, int>> steps;  // (signed step, value)
    Bytes boxInfoReport;                     // payload of the step-7 report
    int status = -1;
};

// Runs the download for the directory in a child process (a box that cannot
// be reached ends the process) with the request standing in the channel.
RunOutcome RunDownload(const std::string &dir, int iStopAt = -1, int iReadySeconds = 500)
{
    std::string out;
    RunOutcome o;
    o.status = RunInChild(
        [&] {
            s_iStopAtReport = iStopAt;
            g_iDownloadReadySeconds = iReadySeconds;
            PacketWrite(s_Channel, sizeof s_Channel, 0, CPT_DOWNLOAD, dir.c_str(), dir.size() + 1);
            const int r = DownloadAtCommunicationProcess();
            std::printf("result %d\n", r);
            for (const Bytes &rep : s_Reports) {
                std::printf("report %d", static_cast<int>(rep.size()));
                for (unsigned char c : rep)
                    std::printf(" %d", c);
                std::printf("\n");
            }
            std::fflush(stdout);
            return 0;
        },
        &out);
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "result") {
            in >> o.result;
        } else if (word == "report") {
            int n = 0;
            in >> n;
            Bytes rep(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                int v = 0;
                in >> v;
                rep[static_cast<size_t>(i)] = static_cast<unsigned char>(v);
            }
            if (n >= 1)
                o.steps.emplace_back(static_cast<signed char>(rep[0]), n >= 2 ? rep[1] : -1);
            if (n >= 1 && rep[0] == DL_STEP_BOXINFO)
                o.boxInfoReport = rep;
        }
    }
    return o;
}

using Steps = std::vector<std::pair<int, int>>;

TEST(DownloadRun, ReportsProgressInOrderAndProgramsTheBox)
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
        const auto dir = root.path / "V1.00";
        std::filesystem::create_directories(dir);
        const Bytes image = MakeImage(c.size);
        WriteBytes(dir / "DOWNLOAD.BIN", image);

        const RunOutcome o = RunDownload(dir.string());
        ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
        EXPECT_EQ(o.result, 0);
        Steps expected = {{1, 0}, {2, 0}};
        expected.insert(expected.end(), c.progress.begin(), c.progress.end());
        expected.push_back({7, -1});
        expected.push_back({5, 0});
        for (auto &s : expected)
            if (s.first == 7)
                s.second = o.boxInfoReport.size() >= 2 ? o.boxInfoReport[1] : -2;
        EXPECT_EQ(o.steps, expected);

        // Step 7 carries the record read from the box, then one zero byte.
        ASSERT_EQ(o.boxInfoReport.size(), 46u);
        char serial[16] = {};
        GetBoxInformationText(reinterpret_cast<const char *>(o.boxInfoReport.data() + 1), BOX_INFO_SERIAL_NUMBER,
                              serial, sizeof serial);
        EXPECT_STREQ(serial, "CX2099000042");
        EXPECT_EQ(o.boxInfoReport[45], 0);

        sim.Stop();
        Bytes padded = image;
        padded.resize((c.size + 255) / 256 * 256, 0);
        EXPECT_EQ(ReadBytes(out), padded) << "the box holds the image, zero-padded";
        EXPECT_EQ(sim.CountInLog("download complete"), 1);
    }
}

TEST(DownloadRun, MissingImageIsReportedWithoutTouchingTheLoader)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    const auto dir = root.path / "V2.00";
    std::filesystem::create_directories(dir);
    const RunOutcome o = RunDownload(dir.string());
    EXPECT_EQ(o.result, COMM_ERR_DOWNLOAD_FILE);
    EXPECT_EQ(o.steps, (Steps{{1, 0}, {2, 0}, {-4, 0}}));
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("blocks announced"), 0);
}

TEST(DownloadRun, ImageTooLargeToAnnounceIsRefusedLikeAMissingOne)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    const auto dir = root.path / "V3.00";
    std::filesystem::create_directories(dir);
    WriteBytes(dir / "DOWNLOAD.BIN", MakeImage(256 * 255 + 1));
    const RunOutcome o = RunDownload(dir.string());
    EXPECT_EQ(o.result, COMM_ERR_DOWNLOAD_FILE);
    EXPECT_EQ(o.steps, (Steps{{1, 0}, {2, 0}, {-4, 0}}));
    sim.Stop();
    EXPECT_EQ(sim.CountInLog("blocks announced"), 0) << "a wrapped block count never reaches the box";
}

TEST(DownloadRun, SilentLoaderReportsCheckingFailure)
{
    WorldRoot root;
    // The identity handshake is answered, the loader's ready handshake is not.
    SimBox sim(root, {"--fault", "no-answer:handshake:2"});
    ASSERT_TRUE(sim.Ready());
    const auto dir = root.path / "V4.00";
    std::filesystem::create_directories(dir);
    WriteBytes(dir / "DOWNLOAD.BIN", MakeImage(300));
    const RunOutcome o = RunDownload(dir.string(), -1, 1);
    EXPECT_EQ(o.result, COMM_ERR_NOT_READY);
    EXPECT_EQ(o.steps, (Steps{{1, 0}, {-2, 0}}));
}

TEST(DownloadRun, RefusedBlockReportsTransferFailureAndEndRefusalItsOwn)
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
        const auto dir = root.path / "V5.00";
        std::filesystem::create_directories(dir);
        WriteBytes(dir / "DOWNLOAD.BIN", MakeImage(256 + 10));
        const RunOutcome o = RunDownload(dir.string());
        EXPECT_NE(o.result, 0);
        EXPECT_EQ(o.steps, c.steps);
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("download complete"), 0);
    }
}

TEST(DownloadRun, StrayByteOfTheBoxCostsNoCommandOfTheTransfer)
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
        const auto dir = root.path / "V7.00";
        std::filesystem::create_directories(dir);
        const Bytes image = MakeImage(600);
        WriteBytes(dir / "DOWNLOAD.BIN", image);

        const RunOutcome o = RunDownload(dir.string());
        ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
        EXPECT_EQ(o.result, 0);
        ASSERT_FALSE(o.steps.empty());
        EXPECT_EQ(o.steps.back(), std::make_pair(static_cast<int>(DL_STEP_DONE), 0));
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("fault: stray byte"), 1);
        EXPECT_EQ(sim.CountInLog("blocks announced"), 1) << "the block count went out once";
        EXPECT_EQ(sim.CountInLog("acknowledged again"), c.resends);
        EXPECT_EQ(sim.CountInLog("download complete"), 1);
        Bytes padded = image;
        padded.resize(768, 0);
        EXPECT_EQ(ReadBytes(out), padded);
    }
}

TEST(DownloadRun, StopAnswersEndTheRun)
{
    struct Case {
        int stopAt;  // report index answered with DL_EXIT
        Steps steps;
        int result;
    };
    const Case cases[] = {
        {0, {{1, 0}}, 1},                  // after the reset
        {1, {{1, 0}, {2, 0}}, 1},          // after the handshake
        {2, {{1, 0}, {2, 0}, {3, 0}}, 0},  // during the transfer: no more blocks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stopAt);
        WorldRoot root;
        SimBox sim(root, {});
        ASSERT_TRUE(sim.Ready());
        const auto dir = root.path / "V6.00";
        std::filesystem::create_directories(dir);
        WriteBytes(dir / "DOWNLOAD.BIN", MakeImage(256 * 3));
        const RunOutcome o = RunDownload(dir.string(), c.stopAt);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.steps, c.steps);
        sim.Stop();
        EXPECT_EQ(sim.CountInLog("download complete"), 0);
    }
}

// No serial device (the box is not plugged in): the run reports that the box
// does not answer, at once, and the communication process lives on for the
// next request.
TEST(DownloadRun, MissingPortFailsAtOnceAndTheProcessGoesOn)
{
    WorldRoot root;  // no dev/ttyS1
    const auto dir = root.path / "V8.00";
    std::filesystem::create_directories(dir);
    const RunOutcome o = RunDownload(dir.string());
    ASSERT_TRUE(WIFEXITED(o.status));
    EXPECT_EQ(WEXITSTATUS(o.status), 0) << "the run returned instead of ending the process";
    EXPECT_EQ(o.result, COMM_ERR_OPEN);
    EXPECT_EQ(o.steps, (std::vector<std::pair<int, int>>{{DL_STEP_NO_LOADER, 0}}));
}

#endif  // BOX_SIM_PROG

TEST(DownloadRun, ReportAndAnswerBytes)
{
    s_Reports.clear();
    s_iStopAtReport = 1;
    s_bShowGone = false;
    EXPECT_EQ(DownloadCommunication(DL_STEP_NO_FILE, 0), 0);
    EXPECT_EQ(DownloadCommunication(DL_STEP_PROGRESS, 42), 1) << "an answer of 255 stops";
    ASSERT_EQ(s_Reports.size(), 2u);
    EXPECT_EQ(s_Reports[0], (Bytes{252, 0})) << "failure steps travel as 251..254";
    EXPECT_EQ(s_Reports[1], (Bytes{3, 42}));
    s_bShowGone = true;
    EXPECT_EQ(DownloadCommunication(DL_STEP_PROGRESS, 50), 1) << "with nobody following, the run stops";
    s_bShowGone = false;
}

// ================================================================ the dialog

class DownloadDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetScript();
    }
    static void ResetScript()
    {
        s_Script.clear();
        s_Requests.clear();
        s_Answers.clear();
        s_bScriptRanDry = false;
        s_bAwaitingAnswer = false;
        s_iIdleTicks = 0;
    }
    int RunDialog(const char *path = "/mnt/VEHICLES/DEMO/V1.00")
    {
        HWND owner = MakeWindow(DefaultMainWinProc, RECT{0, 0, 240, 300});
        HWND driver = MakeWindow(DriverProc, RECT{0, 0, 1, 1}, 0xFFFF, 0, false);
        SetTimer(driver, 1, 1);
        PumpFor(20);
        const int r = CreateDownloadDialog(owner, path);
        KillTimer(driver, 0);
        EXPECT_EQ(g_hDlgDownload, 0u) << "the dialog forgets itself when it ends";
        EXPECT_FALSE(s_bScriptRanDry) << "the dialog waited for more than the script held";
        return r;
    }
    static Action R(int step, int value = 0)
    {
        Action a;
        a.step = step;
        a.value = value;
        return a;
    }
    static Action Press(int x, int y)
    {
        Action a;
        a.kind = Action::Press;
        a.x = x;
        a.y = y;
        return a;
    }
    static Action Probe(std::function<void(HDC)> fn)
    {
        Action a;
        a.kind = Action::Probe;
        a.probe = std::move(fn);
        return a;
    }
    // The single button fills the bar; RETRY is its left half, CANCEL its right.
    static Action Button() { return Press(120, 270); }
    static Action Retry() { return Press(60, 270); }
    static Action Cancel() { return Press(180, 270); }
};

// Pixels of a rectangle (corners inclusive) that differ from the dialog's background.
int InkIn(HDC hdc, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += GetPixel(hdc, x, y) != PIXEL_lightwhite ? 1 : 0;
    return n;
}

Bytes PathRequest(const std::string &path)
{
    Bytes b(path.begin(), path.end());
    b.push_back(0);
    return b;
}

TEST_F(DownloadDialogTest, CompletedDownloadAndOkReturnsOneAndKeepsTheNewBoxInformation)
{
    Action info = R(DL_STEP_BOXINFO);
    for (int i = 0; i < BOX_INFORMATION_LENGTH; ++i)
        info.boxInfo.push_back(static_cast<unsigned char>('A' + i % 26));
    s_Script = {R(1), R(2), R(3, 0), R(3, 50), R(3, 100), info, R(5), Button()};
    memset(g_BoxInformation, 0, sizeof g_BoxInformation);

    EXPECT_EQ(RunDialog(), 1);
    EXPECT_EQ(s_Requests, std::vector<Bytes>{PathRequest("/mnt/VEHICLES/DEMO/V1.00")});
    EXPECT_EQ(s_Answers, std::vector<int>(7, DL_CONTINUE));
    EXPECT_EQ(Bytes(g_BoxInformation, g_BoxInformation + BOX_INFORMATION_LENGTH), info.boxInfo);
}

TEST_F(DownloadDialogTest, FailureOffersRetryWhichRunsAgainAndCancelReturnsTwo)
{
    struct Case {
        int failure;
    };
    for (const Case c : {Case{DL_STEP_NO_FILE}, Case{DL_STEP_NO_LOADER}, Case{DL_STEP_XFER_FAIL},
                         Case{DL_STEP_END_FAIL}}) {
        SCOPED_TRACE(c.failure);
        ResetScript();
        // The bar now holds RETRY and CANCEL: the left half starts the run
        // again with the same path, the right half cancels.
        s_Script = {R(1), R(2), R(c.failure), Retry(), R(1), R(c.failure), Cancel()};
        EXPECT_EQ(RunDialog("/V/X"), 2);
        EXPECT_EQ(s_Requests, (std::vector<Bytes>{PathRequest("/V/X"), PathRequest("/V/X")}));
        EXPECT_EQ(s_Answers, std::vector<int>(5, DL_CONTINUE));
    }
}

TEST_F(DownloadDialogTest, RetryAfterAFailureCanStillSucceed)
{
    s_Script = {R(1), R(2), R(DL_STEP_XFER_FAIL), Retry(), R(1), R(2), R(3, 100), R(5), Button()};
    EXPECT_EQ(RunDialog(), 1);
    EXPECT_EQ(s_Requests.size(), 2u);
}

TEST_F(DownloadDialogTest, CancelDuringTheTransferStopsTheRunAtItsNextReport)
{
    s_Script = {R(1), R(2), R(3, 0), Button(), R(3, 33)};
    EXPECT_EQ(RunDialog(), 2);
    ASSERT_EQ(s_Answers.size(), 4u);
    EXPECT_EQ(s_Answers.back(), DL_EXIT) << "the report after the press is answered with 255";
}

TEST_F(DownloadDialogTest, CancelAfterTheLastBlockAnswersAtOnceAndClosesOnTheNextReport)
{
    s_Script = {R(1), R(2), R(3, 100), Button(), R(DL_STEP_BOXINFO)};
    s_Script[4].boxInfo.assign(BOX_INFORMATION_LENGTH, 'x');
    EXPECT_EQ(RunDialog(), 2);
    // The press answers 255 itself (the run waits on the end command, not on
    // a report), the step-7 report is answered 255 again.
    EXPECT_EQ(s_Answers, (std::vector<int>{DL_CONTINUE, DL_CONTINUE, DL_CONTINUE, DL_EXIT, DL_EXIT}));
}

TEST_F(DownloadDialogTest, RetryStartsFromScratchSoAnOldFullBarDoesNotStopTheNewRun)
{
    // A first run that reached 100 % and then failed the end command; after
    // RETRY the user cancels while the new run waits in the handshake.  The
    // old percent must not make the press answer 255 out of turn.
    s_Script = {R(1), R(2), R(3, 100), R(DL_STEP_END_FAIL), Retry(), R(1), Button(), R(2)};
    EXPECT_EQ(RunDialog(), 2);
    EXPECT_EQ(s_Answers, (std::vector<int>{DL_CONTINUE, DL_CONTINUE, DL_CONTINUE, DL_CONTINUE, DL_CONTINUE,
                                           DL_EXIT}));
}

}  // namespace

namespace {

TEST_F(DownloadDialogTest, PaintsTheProgressBarOrTheMissingFileLine)
{
    // The progress frame is 10,189 - 229,219; its fill starts 3 pixels in
    // (x 13) and is percent x 214 / 100 wide.
    int fillAt50Left = -1, fillAt50Right = -1, fileLineAt50 = -1;
    int frameAtMissing = -1, fileLineAtMissing = -1;
    s_Script = {R(1), R(2), R(3, 50),
                Probe([&](HDC hdc) {
                    fillAt50Left = InkIn(hdc, 14, 200, 118, 208);   // inside the first half
                    fillAt50Right = InkIn(hdc, 122, 200, 225, 208);  // beyond it
                    fileLineAt50 = InkIn(hdc, 20, 154, 200, 165);
                }),
                R(DL_STEP_NO_FILE),
                Probe([&](HDC hdc) {
                    frameAtMissing = InkIn(hdc, 10, 189, 229, 189);
                    fileLineAtMissing = InkIn(hdc, 20, 154, 200, 165);
                }),
                Cancel()};
    EXPECT_EQ(RunDialog(), 2);
    EXPECT_EQ(fillAt50Left, 105 * 9) << "the first half of the bar is filled";
    EXPECT_EQ(fillAt50Right, 0) << "the second half is empty";
    EXPECT_EQ(fileLineAt50, 0);
    EXPECT_EQ(frameAtMissing, 0) << "no progress bar once the file is missing";
    EXPECT_GT(fileLineAtMissing, 20) << "\"Download file not found\" is written instead";
}

}  // namespace
