// The printer device: opening it without ever blocking, its state, and the
// exact bytes of the bit-image commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "PrintTestSupport.h"
#include "platform/device.h"
#include "platform/internal.h"
#include "print/PrintInterface.h"
#include "print/soft-print.h"

using namespace printtest;

namespace {

// Device() and root come from PrinterWorld. The status file sits under root at sim/printer.status,
// the same path the running simulator creates in test_printer_sim.
class PrinterDevice : public PrinterWorld {
protected:
    // Makes "/dev/lp0" a named pipe, as in the simulator world.
    void MakeFifo()
    {
        // mkfifo fails with EEXIST if the path already exists, so the world's device file is
        // removed first.
        fs::remove(Device());
        ASSERT_EQ(mkfifo(Device().c_str(), 0600), 0);
    }
    fs::path StatusFile() const { return root / "sim/printer.status"; }
    void WriteStatus(const std::string &text)
    {
        // Writes the text byte for byte with no newline added, so the status cases below can test
        // surrounding whitespace and a missing newline.
        WriteBytes(StatusFile(), std::vector<uint8_t>(text.begin(), text.end()));
    }
};

// The expected stream is GS * x y, then x*y*8 image bytes, then GS / 0, the print command in mode
// 0.
TEST_F(PrinterDevice, PicprintSendsDefinitionAndPrintCommand)
{
    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);
    // For x=2 and y=3 this is 48 bytes, exactly what picprint reads. i*7+1 wraps past 255; for
    // example i=37 gives 260, stored as 4.
    std::vector<unsigned char> data(2 * 3 * 8);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(picprint(p, 2, 3, data.data()), 0);
    // Not a byte: refused, nothing sent.
    EXPECT_EQ(picprint(p, 256, 3, data.data()), 1);
    // A negative y is also refused. The byte check at the end shows that neither refused call
    // wrote anything, because the device holds only the first command.
    EXPECT_EQ(picprint(p, 2, -1, data.data()), 1);
    close_printer(p);
    std::vector<uint8_t> expected = {0x1D, 0x2A, 2, 3};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0x1D, 0x2F, 0x00});
    EXPECT_EQ(ReadBytes(Device()), expected);
}

TEST_F(PrinterDevice, StreamWriteReportsHowFarItGot)
{
    const unsigned char bytes[4] = {1, 2, 3, 4};
    int fd = open(Device().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // stream_write returns how many bytes it wrote before a failure. A read-only descriptor and -1
    // both give 0.
    EXPECT_EQ(stream_write(fd, bytes, 4), 0);  // read-only: the first write fails
    close(fd);
    EXPECT_EQ(stream_write(-1, bytes, 4), 0);

    // Through a pipe bigger than its buffer: every byte arrives.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // The writer runs in a child. 300000 bytes overfill the pipe buffer, so writing in this
    // process before reading would block for ever.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipefd[0]);
        std::vector<unsigned char> big(300000, 0x5A);
        // _exit skips the parent's copied gtest state at exit. The status is 0 only if
        // stream_write reported every byte.
        _exit(stream_write(pipefd[1], big.data(), static_cast<int>(big.size())) == 300000 ? 0 : 1);
    }
    // Closing the parent's write end lets read() return 0 once the child's end is closed. Without
    // it the loop below would never end.
    close(pipefd[1]);
    size_t total = 0;
    unsigned char buf[8192];
    ssize_t r;
    while ((r = read(pipefd[0], buf, sizeof buf)) > 0)
        total += static_cast<size_t>(r);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(total, 300000u);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PrinterDevice, MissingPrinterIsReportedAtOnce)
{
    fs::remove(Device());
    // Baseline for the beep counter. Only the pprintf below should add a beep, so the failed opens
    // themselves must not beep.
    const int beeps = device_beep_count();
    // The whole sequence must finish within 2 seconds, which shows that no open waited for a
    // reader.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open_printer(nullptr), nullptr);
    // A named pipe that no printer reads: opening must not wait for one.
    MakeFifo();
    // A FIFO with no reader must give null at once rather than block until a reader appears.
    EXPECT_EQ(open_printer(nullptr), nullptr);
    // Passing PRINTER_DEVICE explicitly must behave the same as the null default.
    EXPECT_EQ(open_printer(PRINTER_DEVICE), nullptr);
    // Printing without a printer sounds the tone.
    EXPECT_EQ(pprintf(open_printer(nullptr), "%s\n", "line"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(device_beep_count(), beeps + 1);
}

TEST_F(PrinterDevice, NamedPipeWithAReaderIsAPrinter)
{
    MakeFifo();
    // The test opens the read end non-blocking first. This open does not wait for a writer, and it
    // gives open_printer a reader to find.
    int reader = open(Device().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);
    hard_font_printf(p, "hello\n");
    unsigned char buf[16] = {0};
    // hard_font_printf sends the text as the raw six bytes, with no command framing around them.
    EXPECT_EQ(read(reader, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 6), "hello\n");
    close_printer(p);
    close(reader);
}

TEST_F(PrinterDevice, StateComesFromTheSimulatorsStatusFile)
{
    MakeFifo();
    int reader = open(Device().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);
    struct {
        const char *text;  // null: no status file
        int state;
    } cases[] = {
        {"ready\n", PS_READY},
        {"paper-out\n", PS_PAPEROUT},
        {"  paper-out  ", PS_PAPEROUT},
        {"jammed\n", PS_ERROR},
        {nullptr, PS_ERROR},  // no simulator answers
    };
    for (const auto &c : cases) {
        // The file is removed before each case, so the null case really has no status file and no
        // earlier text carries over.
        fs::remove(StatusFile());
        if (c.text)
            WriteStatus(c.text);
        EXPECT_EQ(check_printer_state(p), c.state) << (c.text ? c.text : "(none)");
    }
    // The status file's place is a setting.
    const fs::path other = root / "elsewhere.status";
    // The other file holds paper-out without a newline while the default file says ready. The
    // result therefore shows which file was read.
    WriteBytes(other, {'p', 'a', 'p', 'e', 'r', '-', 'o', 'u', 't'});
    WriteStatus("ready");
    // The last argument 1 overwrites any value already set. Unsetting the variable afterwards
    // sends check_printer_state back to the default file.
    setenv("CORTALIX_PRINTER_STATUS", other.c_str(), 1);
    EXPECT_EQ(check_printer_state(p), PS_PAPEROUT);
    unsetenv("CORTALIX_PRINTER_STATUS");
    EXPECT_EQ(check_printer_state(p), PS_READY);
    close_printer(p);
    close(reader);
}

// The world's default device is opened without a reader. For it the status file is ignored, so
// paper-out still reads as ready.
TEST_F(PrinterDevice, PlainFileIsAlwaysReady)
{
    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);
    WriteStatus("paper-out");
    EXPECT_EQ(check_printer_state(p), PS_READY);
    close_printer(p);
    EXPECT_EQ(check_printer_state(nullptr), PS_ERROR);
}

TEST(PrinterStatusWord, WordsOfTheStatusFile)
{
    // Matching is exact and case-sensitive; only a trailing newline is accepted. Empty text and
    // null both give -1. Bit 0x20 is set for paper-out and clear for ready.
    EXPECT_EQ(PrinterStatusWordFromText("ready"), PRINTER_STATUS_READY_WORD);
    EXPECT_EQ(PrinterStatusWordFromText("paper-out\n"), PRINTER_STATUS_PAPER_OUT_WORD);
    EXPECT_EQ(PRINTER_STATUS_PAPER_OUT_WORD & 0x20, 0x20);
    EXPECT_EQ(PRINTER_STATUS_READY_WORD & 0x20, 0);
    EXPECT_EQ(PrinterStatusWordFromText("Ready"), -1);
    EXPECT_EQ(PrinterStatusWordFromText(""), -1);
    EXPECT_EQ(PrinterStatusWordFromText(nullptr), -1);
}

}  // namespace
