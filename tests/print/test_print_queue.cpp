// The print queue and its pump: the queue on its own, the pump against a
// channel in memory, and the pump with the real print process and the
// printer simulator (plain-text printing: the world has no font files, so
// each line reaches the printer as its bytes and a line feed).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/PrintInterface.h"
#include "print/PrintQueue.h"
#include "shell/MultiProcess.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"

#ifndef PRINTER_SIM_PROG
#error "PRINTER_SIM_PROG must name the printer simulator"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;

// Each line is copied into a std::string before DeleteFirst frees it; putting them back afterwards
// keeps the order, but the queue then holds new copies.
std::vector<std::string> QueuedLines()
{
    // Walks the queue by taking lines off a copy: put them back afterwards.
    std::vector<std::string> lines;
    while (!IsEmpty_PrintQueue()) {
        lines.push_back(GetFirst_PrintQueue());
        DeleteFirst_PrintQueue();
    }
    for (const std::string &l : lines)
        Add_PrintQueue(l.c_str());
    return lines;
}

// ---------------------------------------------------------------- the queue
class PrintQueue : public ::testing::Test {
protected:
    // Each test starts from a fresh queue; teardown empties it and ignores the return value, which
    // the tests below show to be -1 even when lines were removed.
    void SetUp() override { Init_PrintQueue(); }
    void TearDown() override { DeleteAll_PrintQueue(); }
};

TEST_F(PrintQueue, KeepsCopiesFirstInFirstOut)
{
    EXPECT_NE(IsEmpty_PrintQueue(), 0);
    EXPECT_EQ(GetFirst_PrintQueue(), nullptr);
    char buffer[16] = "one";
    ASSERT_EQ(Add_PrintQueue(buffer), 0);
    // Changing the caller's buffer after Add leaves "one" in the queue.
    strcpy(buffer, "two");  // the queue holds its own copy
    ASSERT_EQ(Add_PrintQueue(buffer), 0);
    // An empty string is accepted and queued as a line of its own.
    ASSERT_EQ(Add_PrintQueue(""), 0);
    EXPECT_EQ(IsEmpty_PrintQueue(), 0);
    EXPECT_EQ(QueuedLines(), (std::vector<std::string>{"one", "two", ""}));

    EXPECT_STREQ(GetFirst_PrintQueue(), "one");
    EXPECT_EQ(DeleteFirst_PrintQueue(), 0);
    EXPECT_STREQ(GetFirst_PrintQueue(), "two");
    EXPECT_EQ(DeleteFirst_PrintQueue(), 0);
    // The third delete removes the empty line and empties the queue.
    EXPECT_EQ(DeleteFirst_PrintQueue(), 0);
    EXPECT_NE(IsEmpty_PrintQueue(), 0);
    // Emptied queue: the tail went with the head, so appending starts afresh.
    ASSERT_EQ(Add_PrintQueue("three"), 0);
    EXPECT_EQ(QueuedLines(), (std::vector<std::string>{"three"}));
}

TEST_F(PrintQueue, EmptyQueueAndNullText)
{
    // On an empty queue both deletes return -1, and null text returns -50 without adding anything.
    EXPECT_EQ(DeleteFirst_PrintQueue(), -1);
    EXPECT_EQ(DeleteAll_PrintQueue(), -1);
    EXPECT_EQ(Add_PrintQueue(nullptr), -50);
    EXPECT_NE(IsEmpty_PrintQueue(), 0);

    for (const char *s : {"a", "b", "c"})
        Add_PrintQueue(s);
    // DeleteAll returns -1 even with three lines queued, yet it empties the queue.
    EXPECT_EQ(DeleteAll_PrintQueue(), -1);
    EXPECT_NE(IsEmpty_PrintQueue(), 0);
    ASSERT_EQ(Add_PrintQueue("d"), 0);
    // Init on a non-empty queue returns -1 and also empties it.
    EXPECT_EQ(Init_PrintQueue(), -1);
    EXPECT_NE(IsEmpty_PrintQueue(), 0);
}

// ---------------------------------------------------------------- the pump on a channel in memory
// The channel is a buffer of this process; the "print process" is a child
// that only catches the request signal.
class PumpOnChannel : public PrintQueue {
protected:
    // The channel pointer and print process id are globals; they are saved here and restored in
    // TearDown so that later tests see the real ones.
    void SetUp() override
    {
        PrintQueue::SetUp();
        m_channel.assign(PRINT_CHANNEL_SIZE, 0);
        m_savedChannel = pPrintShareAddress;
        m_savedPrint = iPrintProcessID;
        pPrintShareAddress = m_channel.data();
    }
    void TearDown() override
    {
        pPrintShareAddress = m_savedChannel;
        iPrintProcessID = m_savedPrint;
        PrintQueue::TearDown();
    }
    std::vector<unsigned char> m_channel;
    unsigned char *m_savedChannel = nullptr;
    pid_t m_savedPrint = 0;
};

TEST_F(PumpOnChannel, StatusBytesDecideWhatTheIdleMessageDoes)
{
    struct Case {
        const char *name;
        unsigned char taken, result;
        std::vector<std::string> left;  // queue after one idle message
        bool sent;
    };
    // A non-zero taken byte means a line is still waiting; an in-flight result means an empty line
    // is still out; result 1 drops the whole queue; taken 0 with result 0 sends the first line and
    // signals SIGUSR2.
    const Case cases[] = {
        {"line pending", 'X', 0, {"first", "second"}, false},
        {"empty line in flight", 0, PRINT_RESULT_IN_FLIGHT, {"first", "second"}, false},
        {"last line failed", 0, 1, {}, false},
        {"last line printed", 0, 0, {"second"}, true},
    };
    for (const Case &c : cases) {
        SignalCatcher printer({SIGUSR2});
        iPrintProcessID = printer.pid;
        // The channel is zeroed for each case, so a code byte of 0 shows that nothing was written.
        std::fill(m_channel.begin(), m_channel.end(), 0);
        m_channel[PRINT_LINE_TAKEN] = c.taken;
        m_channel[PRINT_LINE_RESULT] = c.result;
        Init_PrintQueue();
        Add_PrintQueue("first");
        Add_PrintQueue("second");

        OnIdle();

        EXPECT_EQ(QueuedLines(), c.left) << c.name;
        if (c.sent) {
            // The length field at offset 300 is the payload plus 4: "first" with its zero is 6
            // bytes, giving 10, and the empty line below gives 1 + 4 = 5.
            EXPECT_EQ(GetBigEndian16(&m_channel[300]), 4u + 6u) << c.name;
            EXPECT_EQ(m_channel[PRINT_LINE_CODE], CPT_PRINT_LINE) << c.name;
            EXPECT_STREQ(reinterpret_cast<const char *>(&m_channel[PRINT_LINE_TEXT]), "first") << c.name;
            EXPECT_EQ(printer.Result(), SIGUSR2) << c.name;
        } else {
            EXPECT_EQ(m_channel[PRINT_LINE_CODE], 0) << c.name << ": nothing written";
            EXPECT_EQ(m_channel[PRINT_LINE_TAKEN], c.taken) << c.name;
            EXPECT_EQ(m_channel[PRINT_LINE_RESULT], c.result) << c.name;
        }
    }
}

TEST_F(PumpOnChannel, EmptyLineHoldsTheChannelUntilItsResultComes)
{
    SignalCatcher printer({SIGUSR2});
    iPrintProcessID = printer.pid;
    Add_PrintQueue("");
    Add_PrintQueue("next");

    // An empty line marks the result byte as in flight, and the next OnIdle does not send "next"
    // until the print process writes a result.
    OnIdle();
    EXPECT_EQ(GetBigEndian16(&m_channel[300]), 5u) << "a 1-byte payload";
    EXPECT_EQ(m_channel[PRINT_LINE_TAKEN], 0);
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], PRINT_RESULT_IN_FLIGHT);
    OnIdle();
    EXPECT_EQ(QueuedLines(), std::vector<std::string>{"next"}) << "the empty line must not be overtaken";

    // A result of 0 releases the channel, so the next idle sends "next" and empties the queue.
    m_channel[PRINT_LINE_RESULT] = 0;  // the print process has printed it
    OnIdle();
    EXPECT_TRUE(IsEmpty_PrintQueue());
    EXPECT_STREQ(reinterpret_cast<const char *>(&m_channel[PRINT_LINE_TEXT]), "next");
}

TEST_F(PumpOnChannel, WithoutPrintProcessAnEmptyLineDoesNotBlockTheChannel)
{
    // With no print process to answer, an in-flight mark would hold the channel forever, so the
    // result byte is expected back at 0.
    iPrintProcessID = 0;
    Add_PrintQueue("");
    OnIdle();
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 0) << "nobody answers: the result byte is restored";
}

// ---------------------------------------------------------------- with the print process
class PrintFamily : public PrintQueue {
protected:
    void SetUp() override
    {
        PrintQueue::SetUp();
        UsePrivateKeys();
        // The library looks up its device files under CORTALIX_ROOT; language and printer status
        // are cleared so the world uses its defaults.
        setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
        unsetenv("CORTALIX_LANGUAGE");
        unsetenv("CORTALIX_PRINTER_STATUS");
        // ASSERT inside StartPrinter returns only from the helper, so a fatal failure there is
        // checked before the family is started.
        StartPrinter();
        if (HasFatalFailure())
            return;
        PrintAttachToProcessFamily();
        ASSERT_GT(CreateCommunicationProcess(), 0);
        // From here on the channel is the shared area set up by the process family.
        m_channel = pPrintShareAddress;
        ASSERT_NE(m_channel, nullptr);
    }

    void TearDown() override
    {
        // The pid is read before the family is torn down; a print process that is still alive and
        // is this process's child is killed and reaped so that no zombie remains.
        pid_t print = iPrintProcessID;
        DestroyCommunicationProcess();
        if (print > 0 && !IsGone(print) && ParentOf(print) == getpid()) {
            kill(print, SIGKILL);
            waitpid(print, nullptr, 0);
        }
        RemoveSegments();
        if (m_printer > 0) {
            kill(m_printer, SIGTERM);
            waitpid(m_printer, nullptr, 0);
        }
        PrintQueue::TearDown();
    }

    void StartPrinter()
    {
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        m_printer = testsupport::Spawn({PRINTER_SIM_PROG, "--root", m_root.path.string()},
                                       m_root.path / "printer_sim.out", options);
        ASSERT_GT(m_printer, 0);
        // The simulator is ready once both its status file and the device file exist, within 5000
        // ms.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(StatusFile()) && fs::exists(m_root.path / "dev/lp0"); }, 5000))
            << "the printer simulator did not start";
    }

    void SetPrinterStatus(const char *word)
    {
        // Runs the simulator program once more with --status to change the printer state; it must
        // exit with 0.
        ASSERT_EQ(testsupport::RunProgram({PRINTER_SIM_PROG, "--root", m_root.path.string(), "--status", word}).exitCode,
                  0);
    }

    fs::path StatusFile() const { return m_root.path / "sim/printer.status"; }

    // sim/printer.raw keeps everything the simulated printer has received.
    std::string Printed() const
    {
        std::ifstream in(m_root.path / "sim/printer.raw", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Idle messages, as the main window gets them, until the queue is empty
    // and the last line has been dealt with.
    bool PumpUntilDone(int timeoutMs = 5000)
    {
        // Each poll sends one idle message; done means the queue is empty, no line is waiting and
        // no empty line is in flight.
        return WaitFor(
            [&] {
                OnIdle();
                return IsEmpty_PrintQueue() && m_channel[PRINT_LINE_TAKEN] == 0 &&
                       m_channel[PRINT_LINE_RESULT] != PRINT_RESULT_IN_FLIGHT;
            },
            timeoutMs);
    }

    bool PrintedBecomes(const std::string &expected, int timeoutMs = 3000) const
    {
        return WaitFor([&] { return Printed() == expected; }, timeoutMs);
    }

    TempDir m_root;
    pid_t m_printer = -1;
    unsigned char *m_channel = nullptr;
};

TEST_F(PrintFamily, LinesComeOutInOrder)
{
    // The empty lines check that each one prints as a bare line feed and keeps its place.
    for (const char *line : {"FIRST", "", "SECOND", "", "", "THIRD"})
        ASSERT_EQ(Add_PrintQueue(line), 0);
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_TRUE(PrintedBecomes("FIRST\n\nSECOND\n\n\nTHIRD\n")) << "printed: " << Printed();
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 0);
}

TEST_F(PrintFamily, LongestLineIsSentAndOneByteMoreIsDropped)
{
    // 723 characters plus the zero is 724 bytes, which is sent; 724 plus the zero is 725 and is
    // dropped at pump time, although Add still returns 0 for it.
    const std::string longest(723, 'A');  // 724 bytes with its zero
    const std::string tooLong(724, 'B');
    ASSERT_EQ(Add_PrintQueue(longest.c_str()), 0);
    ASSERT_EQ(Add_PrintQueue(tooLong.c_str()), 0);
    ASSERT_EQ(Add_PrintQueue("END"), 0);
    ASSERT_TRUE(PumpUntilDone());
    ASSERT_TRUE(WaitFor([&] { return Printed().find("END\n") != std::string::npos; }, 3000))
        << "printed: " << Printed();
    const std::string printed = Printed();
    EXPECT_EQ(printed.find('B'), std::string::npos) << "the 725-byte line never reaches the printer";
    // rfind at position 0 returns 0 only when the output starts with "AAAA".
    EXPECT_EQ(printed.rfind("AAAA", 0), 0u) << "the 724-byte line was printed first";
    EXPECT_LT(printed.find("END"), printed.size());
}

TEST_F(PrintFamily, AfterPaperOutTheNextReportIsDiscardedWhole)
{
    SetPrinterStatus("paper-out");
    ASSERT_EQ(Add_PrintQueue("LOST"), 0);
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 1) << "paper out is reported";

    // Even with paper again the failure stands: the next report goes whole
    // on the next idle message.
    SetPrinterStatus("ready");
    for (const char *line : {"REPORT 1", "REPORT 2", "REPORT 3"})
        ASSERT_EQ(Add_PrintQueue(line), 0);
    // One idle message with the failure result still in the channel drops all three reports.
    OnIdle();
    EXPECT_NE(IsEmpty_PrintQueue(), 0);
    // Gives the print process time to print anything it might have received before the output is
    // checked.
    usleep(300000);
    EXPECT_EQ(Printed(), "") << "nothing reaches the printer";
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 1);
}

TEST_F(PrintFamily, BothPrintCodesPrintALine)
{
    struct Case {
        unsigned char code;
        const char *text;
    };
    std::string expected;
    for (const Case &c : {Case{CPT_PRINT_LINE, "FIVE"}, Case{CPT_PRINT_LINE_2, "SIX"}}) {
        // The length passed includes the terminating zero; the taken byte falling back to 0 shows
        // that the print process has taken the line.
        ASSERT_EQ(__PrintLine_PrintQueue(c.code, c.text, static_cast<int>(strlen(c.text)) + 1), 0);
        EXPECT_TRUE(WaitFor([&] { return m_channel[PRINT_LINE_TAKEN] == 0; }, 3000)) << int(c.code);
        EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 0) << int(c.code);
        // printer.raw accumulates, so the expected output grows with each case.
        expected += std::string(c.text) + "\n";
        EXPECT_TRUE(PrintedBecomes(expected)) << int(c.code) << " printed: " << Printed();
    }
}

// ---------------------------------------------------------------- the printer check
class PrinterCheck : public PrintFamily {};

TEST_F(PrinterCheck, ReadyOrNamesTheFault)
{
    struct Case {
        const char *status;  // null: no status at all
        int ok;
        const char *console;
    };
    // A ready printer returns 0 and prints nothing; paper out and a missing status file return 1
    // and print the fault's name.
    const Case cases[] = {
        {"ready", 0, ""},
        {"paper-out", 1, "PS_PAPEROUT\n"},
        {nullptr, 1, "PS_ERROR\n"},
    };
    // One printer stays open across all cases while its status changes between them.
    PRINTER *printer = open_printer(nullptr);
    ASSERT_NE(printer, nullptr);
    for (const Case &c : cases) {
        if (c.status != nullptr)
            SetPrinterStatus(c.status);
        else
            fs::remove(StatusFile());
        ::testing::internal::CaptureStdout();
        const int ok = PrinterOK(printer, "text");
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok) << (c.status ? c.status : "no status");
        if (c.console[0] == '\0')
            EXPECT_EQ(console, "");
        else
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
    }
    close_printer(printer);
}

}  // namespace
