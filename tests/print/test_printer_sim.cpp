// The printer simulator: its stream parser, its decode mode and the running
// printer of a simulator world.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <functional>
#include <vector>

#include "PrintTestSupport.h"
#include "platform/device.h"
#include "platform/internal.h"
#include "print/soft-print.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_compare.h"

using namespace printtest;

namespace {

using Bytes = std::vector<uint8_t>;

// A bit image of x * y * 8 bytes whose column c has dot (c % (y * 8)) set:
// a diagonal.
Bytes Diagonal(int x, int y)
{
    // The image is column-major: column c takes y bytes, at c*y + r/8, with the top dot in the
    // high bit. Example x=2, y=3: column 10 sets byte 31 to 0x20. Because r is c % (y*8), the
    // diagonal wraps once there are more columns than dots of height.
    Bytes data(static_cast<size_t>(x * y * 8), 0);
    for (int c = 0; c < x * 8; ++c) {
        const int r = c % (y * 8);
        data[static_cast<size_t>(c * y + r / 8)] = static_cast<uint8_t>(0x80 >> (r % 8));
    }
    return data;
}

Bytes DefineAndPrint(int x, int y, const Bytes &data, uint8_t mode = 0)
{
    // The result is a 4-byte header, the data, and a 3-byte print command. x and y are cast to
    // single bytes, so values above 255 wrap.
    Bytes s(data.size() + 7, 0);
    s[0] = 0x1D;
    s[1] = 0x2A;
    s[2] = static_cast<uint8_t>(x);
    s[3] = static_cast<uint8_t>(y);
    std::copy(data.begin(), data.end(), s.begin() + 4);
    s[data.size() + 4] = 0x1D;
    s[data.size() + 5] = 0x2F;
    s[data.size() + 6] = mode;
    return s;
}

bool HasMessage(const PrinterStream &s, const std::string &part)
{
    // Matches any message that contains part as a substring.
    for (const std::string &m : s.messages)
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(PrinterStreamParser, BitImageBecomesDotsInOrder)
{
    const Bytes stream = DefineAndPrint(2, 3, Diagonal(2, 3));
    PrinterStream s;
    PrinterRoll roll = PrinterDecode(stream, &s);
    // The image is y*8=24 rows high on the 384-dot paper. Its 16 columns put one dot each on the
    // diagonal.
    ASSERT_EQ(roll.Rows(), 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 384; ++x)
            ASSERT_EQ(roll.Dot(x, y), x < 16 && y == x) << x << "," << y;
    EXPECT_TRUE(s.messages.empty());

    // Fed one byte at a time (as a pipe may deliver it) the result is the same.
    PrinterStream bytewise;
    PrinterRoll roll2;
    for (uint8_t b : stream)
        PrinterStreamFeed(&bytewise, &b, 1, &roll2);
    // Finish is needed after feeding byte by byte so that the parser completes the stream before
    // the rolls are compared.
    PrinterStreamFinish(&bytewise, &roll2);
    EXPECT_EQ(roll2.dots, roll.dots);
}

TEST(PrinterStreamParser, DoubleModesAndLineFeeds)
{
    // Mode 3 turns the 8x8 image into 16x16, each dot a 2x2 block. That is why (1,1) is set and
    // (2,0) is clear. The line feed adds 24 blank rows.
    Bytes stream = DefineAndPrint(1, 1, Diagonal(1, 1), 3);  // double width and height
    stream.push_back(0x0A);
    PrinterStream s;
    PrinterRoll roll = PrinterDecode(stream, &s);
    ASSERT_EQ(roll.Rows(), 16 + 24);
    EXPECT_TRUE(roll.Dot(0, 0) && roll.Dot(1, 1) && roll.Dot(14, 14) && roll.Dot(15, 15));
    EXPECT_FALSE(roll.Dot(2, 0));
    EXPECT_TRUE(RollBlank(roll, 0, 16, 384, 24));
}

TEST(PrinterStreamParser, MalformedStreamsAreReportedNotTrusted)
{
    struct Case {
        const char *name;
        Bytes stream;
        const char *message;
        int rows;
    };
    // 60 columns of 8 give 480 dots, more than the 384-dot width, so the image is cut but still
    // prints 24 rows.
    Bytes wide = DefineAndPrint(60, 3, Bytes(60 * 3 * 8, 0xFF));
    // The header declares 255*255*8 = 520200 image bytes, but only 10 follow.
    Bytes cut(14, 0xFF);  // GS * 255 255 and 10 of its 520200 bytes
    cut[0] = 0x1D;
    cut[1] = 0x2A;
    Bytes unknown = {0x1D, 0x99, 'A', 'B', '\n'};
    const Case cases[] = {
        {"definition cut off", cut, "10 of 520200 bytes", 0},
        {"print without definition", {0x1D, 0x2F, 0x00}, "without a defined bit image", 0},
        {"command cut off", {'A', 0x1D}, "ends inside a command", 24},
        {"header cut off", {0x1D, 0x2A, 4}, "ends inside a command", 0},
        {"wider than the paper", wide, "cut to the paper", 24},
        {"unknown command", unknown, "unknown command GS 0x99", 24},
        {"bad print mode", {0x1D, 0x2A, 0, 0, 0x1D, 0x2F, 0x77}, "mode 0x77", 0},
    };
    for (const Case &c : cases) {
        PrinterStream s;
        PrinterRoll roll = PrinterDecode(c.stream, &s);
        EXPECT_TRUE(HasMessage(s, c.message)) << c.name;
        // rows is how much paper each malformed stream still produces.
        EXPECT_EQ(roll.Rows(), c.rows) << c.name;
    }
    // The cut definition defines nothing: a later print finds no image.
    PrinterStream s;
    PrinterRoll roll = PrinterDecode(DefineAndPrint(48, 3, Bytes(48 * 24, 0xFF)), &s);
    // 48 columns of 8 exactly fill the 384-dot width, so the all-0xFF image blackens every dot of
    // its 24 rows.
    EXPECT_TRUE(RollShows(roll, 0, 0, Glyph{384, 24, Bytes(384 * 24, 1)}));
}

TEST(PrinterStreamParser, PlainTextWrapsAt32CharactersAndUsesTheFont)
{
    PrinterStream s;
    s.textFont = ReadBytes(fs::path(PRINTER_FONT_FILES_DIR) / "12x24.bin");
    ASSERT_EQ(s.textFont.size(), 256u * 48u);
    // 32 glyphs of 12 dots fill 384 dots, so the 33rd 'A' wraps to row 24. x=372 is the 32nd glyph
    // on the first line.
    PrinterRoll roll = PrinterDecode(Bytes(33, 'A'), &s);
    ASSERT_EQ(roll.Rows(), 48);
    Glyph a = FileGlyph(fs::path(PRINTER_FONT_FILES_DIR) / "12x24.bin", 'A', 12);
    EXPECT_TRUE(RollShows(roll, 372, 0, a));
    EXPECT_TRUE(RollShows(roll, 0, 24, a));
    // Past the one wrapped glyph, the rest of the second line stays blank.
    EXPECT_TRUE(RollBlank(roll, 12, 24, 372, 24));
}

// ---- the program ----

// Runs the printer simulator with args to its end: its exit status.
int RunSim(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {PRINTER_SIM_PROG};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram(all).exitCode;
}

// Waits until the condition holds; false after the timeout.
bool WaitFor(const std::function<bool()> &condition, int ms = 5000)
{
    return testproc::WaitFor(condition, ms);
}

class PrinterSimProgram : public PrinterWorld {
protected:
    // -1 means no simulator is running. StopSim resets it to -1.
    pid_t sim = -1;

    void TearDown() override
    {
        // The simulator is stopped before the base teardown so that it does not outlive the world
        // root.
        StopSim();
        PrinterWorld::TearDown();
    }

    void StartSim()
    {
        fs::remove(Device());
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        sim = testsupport::Spawn({PRINTER_SIM_PROG, "--root", root.string()}, root / "printer_sim.out", options);
        ASSERT_GT(sim, 0);
        // The status file appears once the simulator is up. The wait gives up after 5 seconds.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root / "sim/printer.status"); }));
    }

    int StopSim()
    {
        if (sim <= 0)
            return -1;
        kill(sim, SIGTERM);
        // SIGTERM first, with up to 10 seconds to exit. After that SIGKILL, and the child is
        // reaped. The return value is the exit code, or -1 if the child was killed or ended by a
        // signal.
        int status = testsupport::WaitExit(sim, 10000);
        if (status == -1) {
            kill(sim, SIGKILL);
            waitpid(sim, nullptr, 0);
        }
        sim = -1;
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Rows of the paper PNG (0 while there is none).
    int PaperRows(Surface *out = nullptr)
    {
        Surface s;
        // A missing or unreadable PNG gives 0 rows, which WaitFor treats as "not yet".
        if (!ReadPngRgb565((root / "sim/printer.png").string(), &s))
            return 0;
        if (out)
            *out = s;
        return s.h;
    }
};

TEST_F(PrinterSimProgram, DecodeModeTurnsACapturedStreamIntoAPicture)
{
    SetDeviceLanguage(5);
    InstallFonts({"12x24ISO8859-1.bin"});
    const Bytes captured = PrintText("AB\n\nC");
    const fs::path stream = root / "captured.bin";
    const fs::path png = root / "paper.png";
    WriteBytes(stream, captured);
    ASSERT_EQ(RunSim({"--decode", stream.string(), "--png", png.string()}),
              0);
    Surface paper;
    ASSERT_TRUE(ReadPngRgb565(png.string(), &paper));
    ASSERT_EQ(paper.w, 384);
    // Three text lines of 24 rows each give 72; the empty line between AB and C stays blank.
    ASSERT_EQ(paper.h, 72);  // a line, a line feed, a line
    PrinterRoll roll;
    roll.dots.resize(static_cast<size_t>(paper.w * paper.h));
    for (int y = 0; y < paper.h; ++y)
        for (int x = 0; x < paper.w; ++x)
            roll.dots[static_cast<size_t>(y * 384 + x)] = paper.row(y)[x] == 0 ? 1 : 0;
    const fs::path font = BuiltFont("12x24ISO8859-1.bin");
    // The ISO8859-1 font file is indexed by code minus 32.
    EXPECT_TRUE(RollShows(roll, 0, 0, FileGlyph(font, 'A' - 32, 12)));
    EXPECT_TRUE(RollShows(roll, 12, 0, FileGlyph(font, 'B' - 32, 12)));
    EXPECT_TRUE(RollBlank(roll, 0, 24, 384, 24));
    EXPECT_TRUE(RollShows(roll, 0, 48, FileGlyph(font, 'C' - 32, 12)));

    // A malformed stream still gives a picture; an unreadable one fails.
    Bytes bad = {0x1D, 0x2A, 200, 200, 1, 2, 3};
    WriteBytes(stream, bad);
    EXPECT_EQ(RunSim({"--decode", stream.string(), "--png", png.string()}),
              0);
    EXPECT_EQ(RunSim({"--decode", (root / "none").string(), "--png", png.string()}),
              1);
}

TEST_F(PrinterSimProgram, RunningPrinterPrintsSwitchesStatusAndGoesAway)
{
    SetDeviceLanguage(5);
    InstallFonts({"12x24ISO8859-1.bin"});
    // Captured on the world's plain device before the simulator starts, this is what printer.raw
    // must hold byte for byte.
    const Bytes expectedRaw = PrintText("AB");  // the same text on a plain file
    StartSim();

    PRINTER *p = open_printer(nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(check_printer_state(p), PS_READY);
    EXPECT_EQ(string_print(p, "AB"), 0);
    Surface paper;
    // Polls until the PNG has grown to the single 24-row text line.
    ASSERT_TRUE(WaitFor([&] { return PaperRows(&paper) == 24; }));
    const fs::path font = BuiltFont("12x24ISO8859-1.bin");
    PrinterRoll roll;
    roll.dots.resize(static_cast<size_t>(384 * 24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 384; ++x)
            roll.dots[static_cast<size_t>(y * 384 + x)] = paper.row(y)[x] == 0 ? 1 : 0;
    EXPECT_TRUE(RollShows(roll, 0, 0, FileGlyph(font, 'A' - 32, 12)));
    EXPECT_TRUE(RollShows(roll, 12, 0, FileGlyph(font, 'B' - 32, 12)));
    EXPECT_EQ(ReadBytes(root / "sim/printer.raw"), expectedRaw);

    // Paper out, switched from outside while it runs; what is sent anyway is
    // not printed.
    ASSERT_EQ(RunSim({"--root", root.string(), "--status", "paper-out"}), 0);
    EXPECT_EQ(check_printer_state(p), PS_PAPEROUT);
    string_print(p, "C");
    // The wait for printer.raw to grow confirms that "C" arrived while paper was out, before the
    // status is switched back.
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(root / "sim/printer.raw").size() > expectedRaw.size(); }));
    ASSERT_EQ(RunSim({"--root", root.string(), "--status", "ready"}), 0);
    EXPECT_EQ(check_printer_state(p), PS_READY);
    string_print(p, "\n");
    // After ready and a line feed, the paper grows to 48 rows.
    ASSERT_TRUE(WaitFor([&] { return PaperRows() == 48; }));
    // An unknown status word is a usage error and exits with 2.
    EXPECT_EQ(RunSim({"--root", root.string(), "--status", "lost"}), 2);
    close_printer(p);

    // Stopped: the status file goes, the shell finds no printer at once.
    EXPECT_EQ(StopSim(), 0);
    EXPECT_FALSE(fs::exists(root / "sim/printer.status"));
    const int beeps = device_beep_count();
    auto start = std::chrono::steady_clock::now();
    // The simulator removed its FIFO reader and status file, so open_printer fails and the single
    // pprintf beep is counted within a second.
    PRINTER *gone = open_printer(nullptr);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(pprintf(gone, "%s\n", "line"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(device_beep_count(), beeps + 1);
}

}  // namespace
