// A printer that is not ready while a report prints: the print process asks
// the show window with a message box through the print channel, the user's
// answer goes back to the print process, and the report is dropped or
// printed after all.  The real process family runs (its print process), the
// printer is the printer simulator, the show window is on the headless
// screen in this process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/PrintQueue.h"
#include "screens/ShowMessageBox.h"
#include "show_test_support.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"

#ifndef PRINTER_SIM_PROG
#error "PRINTER_SIM_PROG must name the printer simulator"
#endif

using namespace showtest;

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh print queue and a print process created in SetUp, and m_channel points
// into the print channel's shared memory that the process answers through.
class PrinterFault : public ShowWindowTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp ends this one before any process or simulator is
        // started.
        ShowWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The queue is emptied and the printing flag cleared before the print process exists, so
        // it starts with no leftover report.
        Init_PrintQueue();
        bIsPrinting = 0;
        testproc::UsePrivateKeys();
        // The simulator is started before the print process is created, so its status file and
        // device already exist by then; MissingPrinter overrides PrinterAtStart to leave it out.
        if (PrinterAtStart()) {
            StartPrinter();
            if (HasFatalFailure())
                return;
        }
        // The process joins the family before the communication process is created, which must
        // give a positive result; only after that is pPrintShareAddress read.
        PrintAttachToProcessFamily();
        ASSERT_GT(CreateCommunicationProcess(), 0);
        m_channel = pPrintShareAddress;
        ASSERT_NE(m_channel, nullptr);
    }

    void TearDown() override
    {
        // Teardown runs in reverse order: the window closes first, then the print process and its
        // shared segments go, then the simulator is stopped and reaped, and the queue is cleared
        // last.
        if (g_hShowWnd != 0)
            SendMessage(g_hShowWnd, MSG_CLOSE, 0, 0);
        DestroyCommunicationProcess();
        testproc::RemoveSegments();
        // m_printer stays -1 when no simulator was started, so nothing is killed then.
        if (m_printer > 0) {
            kill(m_printer, SIGTERM);
            waitpid(m_printer, nullptr, 0);
        }
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    virtual bool PrinterAtStart() const { return true; }

    // The simulator is spawned with SIGKILL as its death signal and its output in printer_sim.out;
    // it counts as started only once both its status file and its device node exist, checked for
    // up to 5000 ms.
    void StartPrinter()
    {
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        const fs::path root = m_strRoot;
        m_printer = testsupport::Spawn({PRINTER_SIM_PROG, "--root", m_strRoot}, root / "printer_sim.out", options);
        ASSERT_GT(m_printer, 0);
        ASSERT_TRUE(testproc::WaitFor(
            [&] { return fs::exists(root / "sim/printer.status") && fs::exists(root / "dev/lp0"); }, 5000))
            << "the printer simulator did not start";
    }

    // A separate run of the simulator with --status sets the printer's status word; a nonzero exit
    // fails the test.
    void SetPrinterStatus(const char *word)
    {
        ASSERT_EQ(testsupport::RunProgram({PRINTER_SIM_PROG, "--root", m_strRoot, "--status", word}).exitCode, 0);
    }

    // Everything the simulator received, read as raw bytes; a missing file reads as an empty
    // string.
    std::string Printed() const
    {
        std::ifstream in(m_strRoot + "/sim/printer.raw", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The message loop with the main window's idle work (the print queue's
    // pump) until done() holds.
    bool PumpWithIdleUntil(const std::function<bool()> &done, int timeoutMs = 5000)
    {
        // OnIdle runs before each check, so the print queue is pumped even when no window message
        // arrives.
        return PumpUntil(
            [&] {
                OnIdle();
                return done();
            },
            timeoutMs);
    }

    bool MessageAreaEmpty() const
    {
        for (size_t i = 0; i < PRINT_MESSAGE_AREA_SIZE; ++i)
            if (m_channel[i] != 0)
                return false;
        return true;
    }

    // The print process's box is on display: its title, message and buttons.
    void ExpectPrinterBox(const char *szMessage)
    {
        ASSERT_EQ(iShowPrintMessageBox, 1);
        ASSERT_NE(pMBBodyData_Print, nullptr);
        EXPECT_STREQ(pMBBodyData_Print->pTitle.get(), "PRINT");
        // Trailing spaces are trimmed from the body text before it is compared.
        EXPECT_EQ(RightTrimmed(pMBBodyData_Print->ItemText[0].get()), szMessage);
        // Index 0 is RETRY and index 1 is CANCEL, the indices the tests tap.
        ASSERT_EQ(pMBButtonData_Print->iItemNum, 2);
        EXPECT_STREQ(pMBButtonData_Print->ItemText[0].get(), "RETRY");
        EXPECT_STREQ(pMBButtonData_Print->ItemText[1].get(), "CANCEL");
    }

    // Points into the print channel's shared memory and is read from SetUp until
    // DestroyCommunicationProcess.
    unsigned char *m_channel = nullptr;
    // Stays -1 until StartPrinter spawns the simulator.
    pid_t m_printer = -1;
};

// No simulator runs at the start, so the first line finds no printer; the test calls StartPrinter
// itself later.
class MissingPrinter : public PrinterFault {
protected:
    bool PrinterAtStart() const override { return false; }
};

TEST_F(PrinterFault, PaperOutShowsTheBoxAndCancelDropsTheReport)
{
    // A copy of the diagnostic channel taken before printing, compared at the end to show that the
    // printer fault never reached it.
    const std::vector<unsigned char> show(pDiagnosticShareAddress, pDiagnosticShareAddress + SHOW_CHANNEL_SIZE);
    // The status is set before anything is queued, so the first line already meets the fault.
    SetPrinterStatus("paper-out");
    for (const char *line : {"REPORT LINE 1", "REPORT LINE 2", "REPORT LINE 3"})
        ASSERT_EQ(Add_PrintQueue(line), 0);
    ASSERT_TRUE(PumpWithIdleUntil([] { return iShowPrintMessageBox == 1; })) << "no box came";
    ExpectPrinterBox("NO PAPER!");
    EXPECT_EQ(m_channel[PRINT_LINE_TAKEN], 'R') << "the line waits for the answer";

    Paint();
    // Item 1 is CANCEL.
    TapItem(pMBButtonData_Print, 1);
    EXPECT_EQ(iShowPrintMessageBox, 0);
    // The wait ends only when the queue is empty and PRINT_LINE_TAKEN is back to zero; the line's
    // result is read after that.
    ASSERT_TRUE(PumpWithIdleUntil([&] { return IsEmpty_PrintQueue() && m_channel[PRINT_LINE_TAKEN] == 0; }));
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 1) << "the line failed";
    EXPECT_TRUE(PumpWithIdleUntil([&] { return MessageAreaEmpty(); })) << "the print process took its answer";
    // An extra 300 ms of messages lets any late output or second box show up before the checks
    // below.
    PumpFor(300);
    EXPECT_EQ(Printed(), "") << "nothing of the report is printed";
    EXPECT_EQ(iShowPrintMessageBox, 0) << "one box only";
    EXPECT_EQ(std::vector<unsigned char>(pDiagnosticShareAddress, pDiagnosticShareAddress + SHOW_CHANNEL_SIZE), show)
        << "the diagnostic program is not told";
}

TEST_F(PrinterFault, RetryPrintsOnceThePaperIsBack)
{
    SetPrinterStatus("paper-out");
    for (const char *line : {"FIRST", "SECOND"})
        ASSERT_EQ(Add_PrintQueue(line), 0);
    ASSERT_TRUE(PumpWithIdleUntil([] { return iShowPrintMessageBox == 1; })) << "no box came";
    ExpectPrinterBox("NO PAPER!");
    // RETRY while the paper is still out asks again.
    Paint();
    // Item 0 is RETRY; with the paper still out, the print process raises a fresh box.
    TapItem(pMBButtonData_Print, 0);
    ASSERT_TRUE(PumpWithIdleUntil([] { return iShowPrintMessageBox == 1; })) << "no second box came";
    // The status goes to ready only after the second box stands, so the second RETRY is the one
    // that succeeds.
    SetPrinterStatus("ready");
    Paint();
    TapItem(pMBButtonData_Print, 0);
    // Both lines come out in queue order, each ended by a newline.
    ASSERT_TRUE(PumpWithIdleUntil([&] { return IsEmpty_PrintQueue() && Printed() == "FIRST\nSECOND\n"; }))
        << "printed: " << Printed();
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 0);
    EXPECT_EQ(iShowPrintMessageBox, 0);
}

TEST_F(MissingPrinter, IsReportedAndFoundOnRetry)
{
    ASSERT_EQ(Add_PrintQueue("HELLO"), 0);
    ASSERT_TRUE(PumpWithIdleUntil([] { return iShowPrintMessageBox == 1; })) << "no box came";
    ExpectPrinterBox("NOT ONLINE");
    // The simulator comes up only after the box is shown, so the RETRY below is what finds it.
    StartPrinter();
    Paint();
    TapItem(pMBButtonData_Print, 0);
    ASSERT_TRUE(PumpWithIdleUntil([&] { return Printed() == "HELLO\n"; })) << "printed: " << Printed();
    EXPECT_EQ(m_channel[PRINT_LINE_RESULT], 0);
}

}  // namespace
