// The process family with real processes, signals and segments: creation and
// shutdown, the start of a diagnostic program (a test DIAG.EXE built from the
// display interface only), its restart, the start time-out, the print process.
#include <gtest/gtest.h>

#include <sys/shm.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "box/Communication.h"
#include "box/Download.h"
#include "print/PrintQueue.h"
#include "resources/Language.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/signal_wait.h"
#include "tests/support/serial_port_stand_in.h"

#ifndef TEST_DIAG_PROGRAM
#error "TEST_DIAG_PROGRAM must name the test diagnostic program"
#endif

namespace {

using namespace testproc;
namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path &file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

class ProcessFamily : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateKeys();
        setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
        setenv("CORTALIX_SCREEN", "headless", 1);
        // The family as the shell runs it: with the box link and the printer.
        BoxAttachToProcessFamily();
        PrintAttachToProcessFamily();
    }

    void TearDown() override
    {
        pid_t communication = iCommunicationProcessID;
        pid_t print = iPrintProcessID;
        // Only programs that still have the communication process as parent are killed, so a pid
        // that has already ended and been reused by an unrelated process is left alone.
        for (pid_t pid : m_programs)
            if (!IsGone(pid) && ParentOf(pid) == communication)
                kill(pid, SIGKILL);
        // Destroying here also covers tests that ended early on a failed assertion with the family
        // still running.
        DestroyCommunicationProcess();
        // Whatever happened above, nothing of the family may stay behind.
        for (pid_t pid : {communication, print}) {
            // Ids of 0 are skipped, so kill(0) never signals our own process group. The parent
            // check limits the kill to our own children, and waitpid reaps them so no zombie is
            // left for the next test.
            if (pid > 0 && !IsGone(pid) && ParentOf(pid) == getpid()) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        // RemoveSegments runs last, after every process that could still hold a channel has been
        // ended.
        RemoveSegments();
    }

    // A version directory holding the test program as DIAG.EXE.
    fs::path VersionDirectory(const std::string &name, const char *mode)
    {
        // Each test gets its own TempDir, so the same directory name can be used again in another
        // test.
        fs::path dir = m_root.path / name;
        fs::create_directories(dir);
        // With a null mode the directory stays empty, with no DIAG.EXE. The missing-program test
        // relies on that.
        if (mode != nullptr) {
            // The mode word (the tests pass menu, silent or exit-now) goes into a MODE file beside
            // the copied program.
            fs::copy_file(TEST_DIAG_PROGRAM, dir / "DIAG.EXE");
            std::ofstream(dir / "MODE") << mode << "\n";
        }
        return dir;
    }

    pid_t Run(const fs::path &dir)
    {
        // A failed start returns 0, and that 0 is never stored. Only real pids reach m_programs
        // for TearDown to kill.
        pid_t pid = RunDiagnoseProgram(dir.c_str());
        if (pid > 0)
            m_programs.push_back(pid);
        return pid;
    }

    // Waits until the show channel holds a request of the given code and
    // packet ID (SIGUSR1 ends each sleep).
    bool WaitForRequest(unsigned char ucCode, unsigned char ucPacketID, int timeoutMs = 5000)
    {
        // Without a created family there is no show channel, so the wait fails at once instead of
        // running to its time-out.
        unsigned char *channel = pDiagnosticShareAddress;
        if (channel == nullptr)
            return false;
        // The predicate wants a complete packet (PacketLength not negative) whose code and packet
        // ID both match. For example, the menu test waits for CPT_MENU with ID 1, because the
        // ready packet carried ID 0.
        return testsupport::WaitUnderSignal(
            SIGUSR1, [&] { return PacketLength(channel, SHOW_CHANNEL_SIZE) >= 0 && channel[PACKET_CODE] == ucCode &&
                                                 channel[PACKET_ID] == ucPacketID; }, timeoutMs);
    }

    // No process (zombies included) is left under the communication process.
    bool CommunicationProcessHasNoChildren(int timeoutMs = 2000)
    {
        // The id is copied before the wait and polled for up to timeoutMs.
        pid_t communication = iCommunicationProcessID;
        return WaitFor([&] { return ChildrenOf(communication).empty(); }, timeoutMs);
    }

    TempDir m_root;
    std::vector<pid_t> m_programs;
};

// Returns -1 when no segment exists under the test's key for that base.
int SegmentID(key_t base)
{
    return shmget(ChannelKey(base), 0, 0);
}

// After creation, both children must have this process as their parent, and this process is the
// show process. After DestroyCommunicationProcess, every id, address and segment must be back to
// 0, nullptr or absent.
TEST_F(ProcessFamily, CreatesChildrenAndChannelsAndDestroysThemAll)
{
    pid_t communication = CreateCommunicationProcess();
    ASSERT_GT(communication, 0);
    pid_t print = iPrintProcessID;
    ASSERT_GT(print, 0);
    EXPECT_EQ(iCommunicationProcessID, communication);
    EXPECT_EQ(iShowProcessID, getpid());
    EXPECT_EQ(ParentOf(communication), getpid());
    EXPECT_EQ(ParentOf(print), getpid());
    ASSERT_NE(pDiagnosticShareAddress, nullptr);
    ASSERT_NE(pPrintShareAddress, nullptr);

    struct Expect {
        key_t base;
        size_t size;
    } segments[] = {{SHOW_CHANNEL_KEY, 4096}, {PRINT_CHANNEL_KEY, PRINT_CHANNEL_SIZE}};
    for (const Expect &e : segments) {
        int id = SegmentID(e.base);
        ASSERT_GE(id, 0) << "key " << e.base;
        struct shmid_ds ds;
        ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.shm_segsz, e.size) << "key " << e.base;
        EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u) << "key " << e.base;
        // The show process and its child attach each channel.
        EXPECT_TRUE(WaitFor(
            [&] {
                struct shmid_ds now;
                return shmctl(id, IPC_STAT, &now) == 0 && now.shm_nattch == 2;
            },
            3000))
            << "key " << e.base;
    }

    EXPECT_EQ(DestroyCommunicationProcess(), 0);
    EXPECT_TRUE(IsGone(communication));
    EXPECT_TRUE(IsGone(print));
    EXPECT_EQ(SegmentID(SHOW_CHANNEL_KEY), -1);
    EXPECT_EQ(SegmentID(PRINT_CHANNEL_KEY), -1);
    EXPECT_EQ(pDiagnosticShareAddress, nullptr);
    EXPECT_EQ(pPrintShareAddress, nullptr);
    // These ids read 0 after Destroy. That is why TearDown copies them into locals before calling
    // it.
    EXPECT_EQ(iCommunicationProcessID, 0);
    EXPECT_EQ(iPrintProcessID, 0);
}

TEST_F(ProcessFamily, ProgramGetsStartInformationAndItsRequestIsAnswered)
{
    SetLanguage(LANG_DE);
    // Every box-information byte gets a known value, 0x30 plus its index. The program's log must
    // then show them as hex, so bytes 0x30 and 0x31 appear as "3031".
    for (size_t i = 0; i < BOX_INFORMATION_SIZE; ++i)
        g_BoxInformation[i] = static_cast<char>(0x30 + i);
    ASSERT_GT(CreateCommunicationProcess(), 0);
    fs::path dir = VersionDirectory("V1.00", "menu");

    pid_t pid = Run(dir);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(iDiagnosticProcessID, pid);
    // The name szCurrentDiagnoseProgarmPath is used as it stands. It must hold exactly the
    // directory passed to Run.
    EXPECT_STREQ(szCurrentDiagnoseProgarmPath, dir.c_str());
    EXPECT_EQ(ParentOf(pid), iCommunicationProcessID);

    // The program's menu: packet ID 1 (the ready packet had 0).
    ASSERT_TRUE(WaitForRequest(CPT_MENU, 1));
    size_t size = 0;
    const unsigned char *payload = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
    ASSERT_NE(payload, nullptr);
    // The menu payload must be exactly these seven bytes.
    EXPECT_EQ(std::vector<unsigned char>(payload, payload + size),
              (std::vector<unsigned char>{0xFF, 0xFF, 1, 1, 2, 3, 4}));

    // The program logs this two-byte answer in hex, which gives "answer 0200" in the log below.
    const unsigned char answer[2] = {2, 0};
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_MENU, answer, 2), 0);
    ASSERT_TRUE(WaitForRequest(CPT_EXIT, 2));
    // A length of 4 means a header with no payload. The frame tests show a 4-byte header: two
    // length bytes, the packet ID and the code.
    EXPECT_EQ(PacketLength(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE), 4);
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_EXIT, nullptr, 0), 0);

    // It ends and is reaped: no zombie stays behind.
    EXPECT_TRUE(WaitFor([&] { return IsGone(pid); }, 3000));
    EXPECT_TRUE(CommunicationProcessHasNoChildren());

    // One line each for entering, the answer and the exit.
    std::vector<std::string> log = ReadLines(dir / "LOG.TXT");
    ASSERT_EQ(log.size(), 3u);
    std::vector<std::string> enter = Words(log[0]);
    // The six words are: "enter", a field expected to be "0", the program's pid, the language
    // number, its directory and the box information in hex.
    ASSERT_EQ(enter.size(), 6u) << log[0];
    EXPECT_EQ(enter[0], "enter");
    EXPECT_EQ(enter[1], "0");
    EXPECT_EQ(enter[2], std::to_string(pid));
    EXPECT_EQ(enter[3], std::to_string(LANG_DE));
    // The directory is compared in canonical form, not as it was passed to Run.
    EXPECT_EQ(enter[4], fs::canonical(dir).string());
    std::string box;
    for (size_t i = 0; i < BOX_INFORMATION_SIZE; ++i) {
        char two[3];
        snprintf(two, sizeof two, "%02x", 0x30 + static_cast<int>(i));
        box += two;
    }
    EXPECT_EQ(enter[5], box);
    EXPECT_EQ(log[1], "answer 0200");
    EXPECT_EQ(log[2], "exit 0");
}

TEST_F(ProcessFamily, ProgramThatNeverAnnouncesItselfTimesOut)
{
    ASSERT_GT(CreateCommunicationProcess(), 0);
    fs::path dir = VersionDirectory("SILENT", "silent");
    auto start = std::chrono::steady_clock::now();
    // Run returns 0 for the silent program only after the start time-out. The bounds of 4.9 and
    // 6.9 s check that more than five whole seconds passed, but not much more.
    EXPECT_EQ(Run(dir), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 4.9) << "more than 5 whole seconds must pass";
    EXPECT_LT(seconds, 6.9);
    EXPECT_EQ(iDiagnosticProcessID, 0);
    EXPECT_TRUE(CommunicationProcessHasNoChildren()) << "the silent program is killed and reaped";

    // The communication process serves the next request.
    fs::path good = VersionDirectory("GOOD", "exit-now");
    // A later start must still succeed, so the time-out must not leave the communication process
    // stuck.
    EXPECT_GT(Run(good), 0);
}

TEST_F(ProcessFamily, MissingProgramAndOverlongPathFailCleanly)
{
    ASSERT_GT(CreateCommunicationProcess(), 0);
    fs::path empty = VersionDirectory("EMPTY", nullptr);
    auto start = std::chrono::steady_clock::now();
    // An empty directory fails fast, in under 2 s, instead of waiting out the start time-out.
    EXPECT_EQ(Run(empty), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << "a program that ends before announcing itself fails at once";
    EXPECT_TRUE(CommunicationProcessHasNoChildren());

    // That makes a path of 100 characters, a slash and 99 letters. It must be refused in under a
    // second, and a null path must be refused too.
    std::string overlong = "/" + std::string(99, 'L');
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunDiagnoseProgram(overlong.c_str()), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(RunDiagnoseProgram(nullptr), 0);

    fs::path good = VersionDirectory("GOOD", "exit-now");
    EXPECT_GT(Run(good), 0) << "the family still works";
}

TEST_F(ProcessFamily, HomeKeyRestartsTheProgramAtItsFirstScreen)
{
    // HOME resets the box (normal mode) on the default port.
    SerialPortStandIn port(m_root.path.string(), 1);
    ASSERT_TRUE(port.Ready());
    ASSERT_GT(CreateCommunicationProcess(), 0);
    fs::path dir = VersionDirectory("HOME", "menu");
    pid_t first = Run(dir);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForRequest(CPT_MENU, 1));

    // HomeKey returns the pid of the freshly started program.
    pid_t second = HomeKey();
    ASSERT_GT(second, 0);
    // The second program is recorded by hand so that TearDown kills it too, because it was not
    // started through Run.
    m_programs.push_back(second);
    EXPECT_NE(port.Written().find(RESET_TEXT_NORMAL), std::string::npos);
    EXPECT_NE(second, first);
    EXPECT_EQ(iDiagnosticProcessID, second);
    EXPECT_TRUE(WaitFor([&] { return IsGone(first); }, 3000)) << "the old program is killed and reaped";
    ASSERT_TRUE(WaitForRequest(CPT_MENU, 1)) << "the new program starts again with its first request";

    std::vector<std::string> log = ReadLines(dir / "LOG.TXT");
    ASSERT_EQ(log.size(), 2u);
    // Each start adds one "enter" line, and its third word is the pid. The two lines must name the
    // old program and then the new one.
    EXPECT_EQ(Words(log[0]).at(2), std::to_string(first));
    EXPECT_EQ(Words(log[1]).at(2), std::to_string(second));
}

TEST_F(ProcessFamily, HomeKeyRestartsAProgramThatEndedByItself)
{
    SerialPortStandIn port(m_root.path.string(), 1);
    ASSERT_TRUE(port.Ready());
    ASSERT_GT(CreateCommunicationProcess(), 0);
    fs::path dir = VersionDirectory("ENDS", "exit-now");
    pid_t first = Run(dir);
    ASSERT_GT(first, 0);
    // Even a program that is already gone can be restarted by HomeKey.
    EXPECT_TRUE(WaitFor([&] { return IsGone(first); }, 3000)) << "a program that ends by itself is reaped";
    pid_t second = HomeKey();
    ASSERT_GT(second, 0);
    m_programs.push_back(second);
    // Every run of the exit-now program adds one line to the log, so a count of two shows that the
    // restart really ran it.
    EXPECT_TRUE(WaitFor([&] { return ReadLines(dir / "LOG.TXT").size() == 2; }, 3000));
    EXPECT_TRUE(CommunicationProcessHasNoChildren());
}

TEST_F(ProcessFamily, ShowProcessDoesNotHangWhenTheCommunicationProcessDies)
{
    pid_t communication = CreateCommunicationProcess();
    ASSERT_GT(communication, 0);
    fs::path dir = VersionDirectory("SILENT", "silent");
    // A helper notes the silent program and then kills the communication
    // process while the show process waits for the start.
    fs::path noted = m_root.path / "program.pid";
    pid_t parent = getpid();
    // The helper is a forked child of the test. DieWithParent ties its life to this process.
    pid_t killer = fork();
    if (killer == 0) {
        DieWithParent(parent);
        std::vector<pid_t> programs;
        // It polls for up to 3 s for the silent program to appear under the communication process.
        // If none appears it writes 0, and the ASSERT below then fails.
        WaitFor([&] { return !(programs = ChildrenOf(communication)).empty(); }, 3000);
        std::ofstream(noted) << (programs.empty() ? 0 : programs[0]) << "\n";
        // The helper waits 0.3 s, so the kill lands while Run is still waiting for the start.
        usleep(300000);
        kill(communication, SIGKILL);
        _exit(0);
    }
    ChildGuard guard{killer};
    auto start = std::chrono::steady_clock::now();
    // Run must return 0 well inside the 5 s start time-out once the communication process dies,
    // here in under 4 s.
    EXPECT_EQ(Run(dir), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
    waitpid(killer, nullptr, 0);
    // The helper was reaped by hand, so its pid is cleared from the guard.
    guard.pid = -1;
    EXPECT_TRUE(WaitFor([&] { return IsGone(communication); }, 2000));
    pid_t program = 0;
    std::ifstream(noted) >> program;
    ASSERT_GT(program, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsRunning(program); }, 2000)) << "the silent program goes with it";
    // With the communication process dead and nothing recreating it, a new start gets 0.
    EXPECT_EQ(RunDiagnoseProgram(dir.c_str()), 0) << "no communication process: nothing to start";
}

TEST_F(ProcessFamily, DestroyEndsARunningProgramToo)
{
    pid_t communication = CreateCommunicationProcess();
    ASSERT_GT(communication, 0);
    fs::path dir = VersionDirectory("RUNNING", "menu");
    pid_t pid = Run(dir);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForRequest(CPT_MENU, 1));
    // Destroy runs while the program is still waiting for an answer to its menu request.
    EXPECT_EQ(DestroyCommunicationProcess(), 0);
    EXPECT_TRUE(IsGone(communication));
    // Whoever adopted it reaps it; it must not run on.
    EXPECT_TRUE(WaitFor([&] { return !IsRunning(pid); }, 3000));
    // Destroy also clears the diagnostic id.
    EXPECT_EQ(iDiagnosticProcessID, 0);
}

// ---------------------------------------------------------------- print process
// The print process's signals to the show process: its message requests
// (a box standing in the message area) and the others, counted once a
// request has been seen.  A request is answered as the show process does
// without a show window (cancelled), and its bytes are kept.
volatile sig_atomic_t g_iPrintRequests = 0;
// Both counters are sig_atomic_t and volatile because the signal handler writes them and the
// test's polling lambdas read them.
volatile sig_atomic_t g_iPrintAnswers = 0;
// This holds the last request exactly as the handler found it, before OnPrintToShowProcessSignal
// writes its answer over the area.
unsigned char g_printRequest[PRINT_MESSAGE_AREA_SIZE];
// A signal counts as a request when the area's two length bytes are not both zero and its packet
// ID is not zero. The handler copies and counts that request, then answers it through
// OnPrintToShowProcessSignal. Any other signal is counted as an answer, but only after a request
// has been seen, so earlier signals are ignored.
void CountPrintSignal(int iSignal)
{
    const unsigned char *area = pPrintShareAddress;
    if (area != nullptr && (area[0] != 0 || area[1] != 0) && area[PACKET_ID] != 0) {
        memcpy(g_printRequest, area, sizeof g_printRequest);
        g_iPrintRequests = g_iPrintRequests + 1;
        OnPrintToShowProcessSignal(iSignal);
    } else if (g_iPrintRequests > 0) {
        g_iPrintAnswers = g_iPrintAnswers + 1;
    }
}

TEST_F(ProcessFamily, PrintProcessAnswersLinesAsForAMissingPrinter)
{
    pid_t print = 0;
    ASSERT_GT(CreateCommunicationProcess(), 0);
    print = iPrintProcessID;
    struct sigaction count = {};
    count.sa_handler = CountPrintSignal;
    sigemptyset(&count.sa_mask);
    // The counting handler replaces whatever SIGUSR2 handler this show process had, after the
    // family has been created.
    sigaction(SIGUSR2, &count, nullptr);
    unsigned char *channel = pPrintShareAddress;
    EXPECT_EQ(std::vector<unsigned char>(channel, channel + PRINT_CHANNEL_SIZE),
              std::vector<unsigned char>(PRINT_CHANNEL_SIZE, 0))
        << "the print channel starts all zero";
    // With no show window, OnPrintToShowProcessSignal answers every box as cancelled.
    g_hShowWnd = 0;

    for (unsigned char code : {CPT_PRINT_LINE, CPT_PRINT_LINE_2}) {
        // The counters are reset for each code, so the wait below sees exactly one request per
        // line.
        g_iPrintRequests = 0;
        g_iPrintAnswers = 0;
        // Six bytes are passed: "HELLO" and its terminator.
        ASSERT_EQ(__PrintLine_PrintQueue(code, "HELLO", 6), 0);
        // The missing printer is reported: a RETRY / CANCEL box with "NOT
        // ONLINE" (cancelled: no show window here), then the line is done.
        EXPECT_TRUE(WaitFor(
            [&] { return channel[PRINT_LINE_CODE] == 0 && g_iPrintRequests == 1 && g_iPrintAnswers > 0; }, 3000))
            << "code " << int(code);
        size_t n = 0;
        const unsigned char *box = PacketPayload(g_printRequest, sizeof g_printRequest, &n);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(g_printRequest[PACKET_CODE], CPT_MESSAGE_BOX);
        const char *message = ShowText[ST_NOT_ONLINE][GetLanguage()];
        // The payload is one button byte followed by two NUL-terminated strings, the print title
        // and the message. With a 5-letter title and a 10-letter message, n is 1+5+1+10+1 = 18.
        ASSERT_EQ(n, 1 + strlen(ShowText[ST_PRINT][GetLanguage()]) + 1 + strlen(message) + 1);
        EXPECT_EQ(box[0], 4) << "RETRY / CANCEL";
        // The message is the last string, so it starts strlen(message)+1 bytes before the
        // payload's end.
        EXPECT_STREQ(reinterpret_cast<const char *>(box) + n - strlen(message) - 1, message);
        EXPECT_TRUE(WaitFor([&] { return channel[0] == 0 && channel[1] == 0; }, 3000))
            << "the print process takes the answer away";
        // No printer: the line is not taken and no result is written.
        EXPECT_EQ(channel[PRINT_LINE_TAKEN], 'H');
        EXPECT_EQ(channel[PRINT_LINE_RESULT], 'E');
    }

    // Other codes are ignored: the line stays as written.
    ASSERT_EQ(__PrintLine_PrintQueue(50, "X", 2), 0);
    // The print process is given 0.3 s to react before the line is checked as untouched.
    usleep(300000);
    EXPECT_EQ(channel[PRINT_LINE_CODE], 50);
    EXPECT_EQ(channel[PRINT_LINE_TAKEN], 'X');
    EXPECT_EQ(channel[PRINT_LINE_RESULT], 0);

    // The longest line fits; one byte more is refused and nothing is written.
    // (Taken in full, box and answer, before anything else is sent: the
    // channel holds one request at a time.)
    std::vector<char> line(725, 'y');
    // The terminator sits at index 723, so 724 bytes are sent: the longest line that fits.
    line[723] = '\0';
    g_iPrintRequests = 0;
    g_iPrintAnswers = 0;
    EXPECT_EQ(__PrintLine_PrintQueue(CPT_PRINT_LINE, line.data(), 724), 0);
    // The frame starts at byte 300, where the message area ends. Its big-endian length is 724 data
    // bytes plus the 4-byte header, which is 728.
    EXPECT_EQ(GetBigEndian16(&channel[300]), 728u);
    EXPECT_TRUE(WaitFor(
        [&] { return channel[PRINT_LINE_CODE] == 0 && g_iPrintRequests == 1 && g_iPrintAnswers > 0; }, 3000));
    // One byte more is refused with -1. The old length of 728 and the cleared code byte show that
    // nothing new was written.
    EXPECT_EQ(__PrintLine_PrintQueue(CPT_PRINT_LINE, line.data(), 725), -1);
    EXPECT_EQ(GetBigEndian16(&channel[300]), 728u);
    EXPECT_EQ(channel[PRINT_LINE_CODE], 0);

    // The quit code ends the print process.
    EXPECT_EQ(__PrintLine_PrintQueue(CPT_QUIT, nullptr, 0), 0);
    // The quit code ends the print process, which must be gone within 3 s.
    EXPECT_TRUE(WaitFor([&] { return IsGone(print); }, 3000));
}

// ---------------------------------------------------------------- sending
class SendData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The channels are plain vectors filled with 0xAA and 0xBB, so any byte left unwritten
        // stays recognisable. No real family is created.
        m_show.assign(SHOW_CHANNEL_SIZE, 0xAA);
        m_print.assign(PRINT_CHANNEL_SIZE, 0xBB);
        pDiagnosticShareAddress = m_show.data();
        pPrintShareAddress = m_print.data();
    }
    void TearDown() override
    {
        // The pointers are reset so no later test uses this fixture's freed vectors. The ids are
        // reset so none signals a gone catcher.
        pDiagnosticShareAddress = nullptr;
        pPrintShareAddress = nullptr;
        iDiagnosticProcessID = iCommunicationProcessID = iPrintProcessID = 0;
    }
    std::vector<unsigned char> m_show, m_print;
};

TEST_F(SendData, WritesAnswerFrameAndSignalsTheTarget)
{
    struct Case {
        int target;
        int signal;
        pid_t *pid;
        std::vector<unsigned char> *channel;
    } cases[] = {
        {TARGET_PRINT_PROCESS, SIGUSR2, &iPrintProcessID, &m_print},
        {TARGET_DIAGNOSTIC_PROCESS, SIGUSR1, &iDiagnosticProcessID, &m_show},
        {TARGET_COMMUNICATION_PROCESS, SIGUSR1, &iCommunicationProcessID, &m_show},
    };
    for (const Case &c : cases) {
        // The SignalCatcher's pid stands as the target process, and Result reports the signal it
        // received.
        SignalCatcher catcher({SIGUSR1, SIGUSR2});
        *c.pid = catcher.pid;
        const unsigned char data[3] = {9, 8, 7};
        EXPECT_EQ(SendDataToProcess(c.target, CPT_MESSAGE_BOX, data, 3), 0);
        EXPECT_EQ(catcher.Result(), c.signal) << "target " << c.target;
        // The expected frame is: length 7 as two big-endian bytes (4 header bytes plus 3 data
        // bytes), packet ID 0, the code, then the data.
        const std::vector<unsigned char> expect = {0, 7, 0, CPT_MESSAGE_BOX, 9, 8, 7};
        EXPECT_EQ(std::vector<unsigned char>(c.channel->begin(), c.channel->begin() + 7), expect);
        *c.pid = 0;
    }
}

TEST_F(SendData, RefusesWhatItCannotSend)
{
    std::vector<unsigned char> show = m_show, print = m_print;
    // An unknown target, 3, comes back as 3, and -1 as -1. Neither channel changes.
    EXPECT_EQ(SendDataToProcess(3, CPT_MENU, nullptr, 0), 3);
    EXPECT_EQ(SendDataToProcess(-1, CPT_MENU, nullptr, 0), -1);
    EXPECT_EQ(show, m_show);
    EXPECT_EQ(print, m_print);

    // No process to signal: never kill(0), which would hit our own group.
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_MENU, nullptr, 0), -1);

    // Data beyond the area are refused whole: the print channel's message
    // area ends at 300.
    SignalCatcher catcher({SIGUSR2}, 500);
    iPrintProcessID = catcher.pid;
    // 297 data bytes plus the 4-byte header make 301, one more than the 300-byte message area, so
    // the whole send is refused.
    std::vector<unsigned char> big(297, 1);
    EXPECT_EQ(SendDataToProcess(TARGET_PRINT_PROCESS, CPT_MESSAGE_BOX, big.data(), 297), -1);
    EXPECT_EQ(print, m_print);
    // With a 500 ms limit, a Result of 0 means no signal arrived.
    EXPECT_EQ(catcher.Result(), 0) << "nothing was signalled";
    iPrintProcessID = 0;
    SignalCatcher diagnostic({SIGUSR1}, 500);
    iDiagnosticProcessID = diagnostic.pid;
    // SHOW_CHANNEL_SIZE-3 bytes plus the header overflow the show channel by one byte. A negative
    // length is refused as well.
    std::vector<unsigned char> huge(SHOW_CHANNEL_SIZE - 3, 1);
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_MENU, huge.data(), static_cast<int>(huge.size())), -1);
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_MENU, huge.data(), -2), -1);
    EXPECT_EQ(show, m_show);
    EXPECT_EQ(diagnostic.Result(), 0) << "nothing was signalled";
}

TEST_F(SendData, NullDataSendsAHeaderOnly)
{
    SignalCatcher catcher({SIGUSR1});
    iDiagnosticProcessID = catcher.pid;
    // Null data with a length of 5 still sends: the length is ignored and a 4-byte header alone is
    // written.
    EXPECT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_EXIT, nullptr, 5), 0);
    EXPECT_EQ(catcher.Result(), SIGUSR1);
    EXPECT_EQ(PacketLength(m_show.data(), m_show.size()), 4);
    EXPECT_EQ(m_show[3], CPT_EXIT);
    // Byte 4 keeps the fill value 0xAA, which proves nothing was copied behind the header.
    EXPECT_EQ(m_show[4], 0xAA) << "nothing written behind the header";
}

}  // namespace
