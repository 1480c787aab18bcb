// The headless screen: choice of the backend, the control socket protocol,
// screenshots, and a separate program driven with simctl.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "platform/internal.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_compare.h"

namespace {

// Colours compared with pixels read back from screenshots and from the screen; kGrey and kGreen
// are the colours the separate button program is expected to paint.
constexpr gal_pixel kWhite = 0xFFFF;
constexpr gal_pixel kGrey = 0x8410;
constexpr gal_pixel kRed = 0xF800;
constexpr gal_pixel kGreen = 0x07E0;
// Covers the whole screen, so the window made with it is the one that commands from the control
// socket are delivered to.
const RECT kFull{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// Every input message InputProc logs, in the order the procedure saw them. It is cleared in SetUp,
// so each test starts from an empty log.
std::vector<MSG> g_vecLog;

// Records input and turns the window red where the pen goes down.
int InputProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
    case MSG_KEYDOWN:
    case MSG_CHAR: {
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
        // Only a pen-down paints: a 5x5 box centred on the point. For example, down 100 120 fills
        // x 98..102 and y 118..122, which is why the screenshot test finds red at (100,120).
        if (message == MSG_LBUTTONDOWN) {
            HDC hdc = GetClientDC(hWnd);
            SetBrushColor(hdc, kRed);
            FillBox(hdc, LOSWORD(lParam) - 2, HISWORD(lParam) - 2, 5, 5);
            ReleaseDC(hdc);
        }
        // Logged messages are answered with 0 and never reach DefaultMainWinProc.
        return 0;
    }
    default:
        return DefaultMainWinProc(hWnd, message, wParam, lParam);
    }
}

// Returns a connected stream socket to path, or -1 when the path does not fit sun_path, socket
// fails, or nothing is listening there.
int Connect(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating null is copied too, so a path exactly sizeof sun_path long is refused.
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On a failed connect the descriptor is closed, so the caller either owns a working fd or gets
    // -1.
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Reads whatever has come without waiting.
void Drain(int fd, std::string *buf)
{
    char tmp[4096];
    struct pollfd p{fd, POLLIN, 0};
    // A zero poll timeout means this never blocks. The loop stops once nothing is waiting, or when
    // recv returns 0 (peer closed) or an error, and buf keeps what was read so far.
    while (poll(&p, 1, 0) > 0) {
        ssize_t n = recv(fd, tmp, sizeof tmp, MSG_DONTWAIT);
        if (n <= 0)
            return;
        buf->append(tmp, static_cast<size_t>(n));
    }
}

// Adds control-socket helpers to HeadlessTest. Every descriptor obtained through Open is recorded
// so TearDown can close it.
class HeadlessScreenTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        g_vecLog.clear();
    }
    void TearDown() override
    {
        // A test that closes one of these descriptors itself must also erase it from m_vecFds, or
        // it would be closed a second time here.
        for (int fd : m_vecFds)
            close(fd);
        HeadlessTest::TearDown();
    }
    // Where the screen in this process is expected to listen, under the fixture's root directory.
    std::string SocketPath() const { return m_strRoot + "/sim/screen.sock"; }
    int Open()
    {
        int fd = Connect(SocketPath());
        if (fd >= 0)
            m_vecFds.push_back(fd);
        return fd;
    }
    // Sends text and runs the loop until n reply lines have come.
    std::vector<std::string> Exchange(int fd, const std::string &text, size_t n)
    {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A short send is only reported,
        // and the exchange still goes on.
        EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
        std::string buf;
        auto lines = [&buf] { return static_cast<size_t>(std::count(buf.begin(), buf.end(), '\n')); };
        // Draining inside PumpUntil lets the message loop run between reads, so the screen in this
        // process can answer. The result is ignored: on a timeout fewer lines come back and the
        // caller's checks fail.
        PumpUntil([&] {
            Drain(fd, &buf);
            return lines() >= n;
        });
        std::vector<std::string> out;
        size_t pos = 0, nl;
        // Only complete lines are returned. A trailing piece without a newline is dropped, and
        // more than n lines can come back if they arrived together.
        while ((nl = buf.find('\n', pos)) != std::string::npos) {
            out.push_back(buf.substr(pos, nl - pos));
            pos = nl + 1;
        }
        return out;
    }
    std::string Ask(int fd, const std::string &line)
    {
        // "(no reply)" gives a readable failure message when no line arrived before PumpUntil gave
        // up.
        std::vector<std::string> r = Exchange(fd, line + "\n", 1);
        return r.empty() ? std::string("(no reply)") : r[0];
    }

    std::vector<int> m_vecFds;
};

// ---------------------------------------------------------------- protocol

TEST_F(HeadlessScreenTest, CommandsReachTheTopWindowAsInput)
{
    // The backend is chosen once per process, so a screen already opened by an earlier test would
    // invalidate these checks.
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    HWND h = MakeWindow(InputProc, kFull, kWhite);
    ASSERT_NE(h, HWND_INVALID);
    EXPECT_EQ(screen_backend(), &g_ScreenHeadless);
    int fd = Open();
    ASSERT_GE(fd, 0) << "no control socket at " << SocketPath();

    EXPECT_EQ(Ask(fd, "size"), "ok 240 300");
    // A tap yields a button-down and a button-up. That makes five log entries from these commands:
    // tap 2, key 1, char 1, down 1.
    EXPECT_EQ(Ask(fd, "tap 50 60"), "ok");
    EXPECT_EQ(Ask(fd, "key 28"), "ok");
    EXPECT_EQ(Ask(fd, "char 65"), "ok");
    EXPECT_EQ(Ask(fd, "down 239 299"), "ok");
    ASSERT_TRUE(PumpUntil([] { return g_vecLog.size() >= 5; }));
    ASSERT_EQ(g_vecLog.size(), 5u);
    EXPECT_EQ(g_vecLog[0].message, MSG_LBUTTONDOWN);
    EXPECT_EQ(g_vecLog[0].lParam, MAKELONG(50, 60));
    EXPECT_EQ(g_vecLog[1].message, MSG_LBUTTONUP);
    EXPECT_EQ(g_vecLog[2].message, MSG_KEYDOWN);
    EXPECT_EQ(g_vecLog[2].wParam, 28u);
    EXPECT_EQ(g_vecLog[3].message, MSG_CHAR);
    EXPECT_EQ(g_vecLog[3].wParam, 65u);
    // The bottom-right corner (239,299) is the last point accepted on a 240x300 screen; 240 or 300
    // are refused in the malformed-line test.
    EXPECT_EQ(g_vecLog[4].lParam, MAKELONG(239, 299));
}

TEST_F(HeadlessScreenTest, IdleAnswersAfterTheInputWasHandledAndPngShowsIt)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    MakeWindow(InputProc, kFull, kWhite);
    int fd = Open();
    ASSERT_GE(fd, 0);
    const std::string png = m_strRoot + "/shot one.png";  // a path with a space
    // All in one write: the png must wait for the idle, which waits for the tap.
    std::vector<std::string> r = Exchange(fd, "down 100 120\nidle\npng " + png + "\n", 3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "ok");
    EXPECT_EQ(r[1], "ok");
    EXPECT_EQ(r[2], "ok " + png);
    Surface s;
    ASSERT_TRUE(ReadPngRgb565(png, &s));
    ASSERT_EQ(s.w, SCREEN_WIDTH);
    ASSERT_EQ(s.h, SCREEN_HEIGHT);
    // (100,120) lies inside the red box the pen-down painted; (10,10) is far from it and keeps the
    // window's white.
    EXPECT_EQ(s.row(120)[100], kRed);
    EXPECT_EQ(s.row(10)[10], kWhite);
    // rfind with position 0 equals 0 only when the reply starts with "error", here caused by a
    // directory that does not exist.
    EXPECT_EQ(Ask(fd, "png " + m_strRoot + "/no/such/dir/x.png").rfind("error", 0), 0u);
}

TEST_F(HeadlessScreenTest, MalformedAndOverlongLinesGetErrors)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    MakeWindow(InputProc, kFull, kWhite);
    int fd = Open();
    ASSERT_GE(fd, 0);
    // Each line is wrong in a different way. The cases cover a missing command, too few or too
    // many arguments, coordinates off the screen, key values outside 0..255, non-numeric text,
    // trailing junk and a number too large for any integer.
    const char *bad[] = {"",          "bogus",        "down",      "down 1",     "down 1 2 3", "down -1 5",
                         "down 240 0", "down 0 300",  "tap x y",   "up 1 2x",    "key",        "key 256",
                         "key -1",     "char 999",    "char a",    "png",        "png   ",    "size 1",
                         "idle now",   "down 99999999999999999999 1"};
    for (const char *line : bad)
        EXPECT_EQ(Ask(fd, line).rfind("error ", 0), 0u) << "\"" << line << "\"";
    // Refused commands must not have turned into any input message.
    EXPECT_TRUE(g_vecLog.empty()) << "no input from refused commands";

    // An overlong line is refused once, with or without its newline sent
    // in one piece, and the connection goes on.
    EXPECT_EQ(Ask(fd, std::string(600, 'a')), "error line too long");
    // 3000 bytes with no newline at all: the error has to come before any newline is sent, or this
    // would wait for nothing.
    std::vector<std::string> r = Exchange(fd, std::string(3000, 'b'), 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "error line too long");
    // The rest of the overlong line is discarded up to its newline without a second error. The
    // following size is then answered despite its trailing \r, so exactly one line comes back.
    r = Exchange(fd, std::string(100, 'b') + "\nsize\r\n", 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "ok 240 300");
    // Binary bytes are just an unknown command.
    EXPECT_EQ(Ask(fd, std::string("\x01\xff\x00zz", 5)).rfind("error ", 0), 0u);
    EXPECT_EQ(Ask(fd, "size"), "ok 240 300");
}

TEST_F(HeadlessScreenTest, SeveralClientsAreServedAndExtraOnesRefused)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    MakeWindow(InputProc, kFull, kWhite);
    std::vector<int> fds;
    // Eight clients are all served. A ninth connect succeeds but is answered with a refusal line.
    for (int i = 0; i < 8; ++i) {
        int fd = Open();
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    for (int fd : fds)
        EXPECT_EQ(Ask(fd, "size"), "ok 240 300");
    int extra = Open();
    ASSERT_GE(extra, 0);
    std::string buf;
    // The PumpUntil result is unchecked; if no line came, the comparison of buf below reports it.
    PumpUntil([&] {
        Drain(extra, &buf);
        return buf.find('\n') != std::string::npos;
    });
    EXPECT_EQ(buf, "error too many clients\n");

    // A client that goes away makes room; one that vanishes with a command
    // in flight does no harm.
    EXPECT_EQ(send(fds[0], "idle\n", 5, MSG_NOSIGNAL), 5);
    close(fds[0]);
    // Erasing keeps TearDown from closing the number again after Open may have reused it.
    m_vecFds.erase(std::find(m_vecFds.begin(), m_vecFds.end(), fds[0]));
    close(fds[1]);
    m_vecFds.erase(std::find(m_vecFds.begin(), m_vecFds.end(), fds[1]));
    // Gives the loop time to notice both hang-ups before a new client needs a freed slot.
    PumpFor(50);
    int again = Open();
    ASSERT_GE(again, 0);
    EXPECT_EQ(Ask(again, "size"), "ok 240 300");
}

// A window that keeps the loop busy: a message that posts itself again, or
// a 10 ms timer whose handler takes longer than its period.
bool g_bBusyPosting = false;
int BusyProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    // While g_bBusyPosting is set, each MSG_USER + 1 posts the next one, so the queue never
    // empties.
    if (message == MSG_USER + 1) {
        if (g_bBusyPosting)
            PostMessage(hWnd, MSG_USER + 1, 0, 0);
        return 0;
    }
    if (message == MSG_TIMER) {
        // Sleeping 12 ms in a 10 ms timer leaves the timer due again every time the handler
        // returns.
        usleep(12 * 1000);
        return 0;
    }
    // Everything else goes to InputProc, so a tap is still logged while the loop is busy.
    return InputProc(hWnd, message, wParam, lParam);
}

TEST_F(HeadlessScreenTest, InputIsReadWhileTheLoopIsBusy)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    HWND h = MakeWindow(BusyProc, kFull, kWhite);
    int fd = Open();
    ASSERT_GE(fd, 0);
    // Both kinds of busy loop are tried: the timer first, then the self-posting message.
    for (bool timer : {true, false}) {
        g_vecLog.clear();
        if (timer) {
            SetTimer(h, 1, 1);
        } else {
            g_bBusyPosting = true;
            PostMessage(h, MSG_USER + 1, 0, 0);
        }
        PumpFor(50);  // busy from now on: the loop never runs out of work
        EXPECT_EQ(Ask(fd, "tap 5 6"), "ok") << (timer ? "timer" : "messages");
        // A tap gives two messages, so two log entries show the tap went through.
        EXPECT_TRUE(PumpUntil([] { return g_vecLog.size() >= 2; })) << (timer ? "timer" : "messages");
        // Both sources of work are stopped, and 20 ms of pumping lets the last posted message
        // drain before the next round.
        KillTimer(h, 1);
        g_bBusyPosting = false;
        PumpFor(20);
    }
}

// ---------------------------------------------------------------- backend choice
//
// The screen is chosen once per process, so each case runs in a child.

struct ChoiceCase {
    const char *name;
    const char *screen;       // CORTALIX_SCREEN
    const char *videoDriver;  // SDL_VIDEODRIVER, null: unset
    bool display;             // keep DISPLAY / WAYLAND_DISPLAY as they are
    // Only the last case sets it; the default leaves DISPLAY as the display flag decided.
    const char *deadDisplay = nullptr;  // DISPLAY set to a server that is not there
};

TEST_F(HeadlessScreenTest, HeadlessIsChosenWhenNoDesktopCanBeHad)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    const ChoiceCase cases[] = {
        {"headless asked", "headless", nullptr, true},
        {"auto without display", "auto", nullptr, false},
        {"desktop that cannot open", "desktop", "no-such-video-driver", true},
        {"unknown value", "sideways", nullptr, false},
        // SDL falls back to a driver that shows nothing: not a desktop.
        {"display that does not answer", "auto", nullptr, false, ":97"},
    };
    // Each case runs in a fresh child, so its environment and its one-time backend choice do not
    // reach the next case or this process.
    for (const ChoiceCase &c : cases) {
        const int status = testsupport::RunInChild([&] {
            setenv("CORTALIX_SCREEN", c.screen, 1);
            if (c.videoDriver)
                setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
            if (!c.display) {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
            }
            if (c.deadDisplay)
                setenv("DISPLAY", c.deadDisplay, 1);
            // The exit codes tell which step failed: 10 means opened too early, 11 no window, 12
            // another backend, 13 no socket.
            if (screen_is_open())
                return 10;  // never opened before the first window
            HWND h = MakeWindow(InputProc, kFull);
            if (h == HWND_INVALID)
                return 11;
            if (screen_backend() != &g_ScreenHeadless)
                return 12;
            int fd = Connect(SocketPath());
            return fd >= 0 ? 0 : 13;
        });
        // -1 from RunInChild means the fork itself failed.
        ASSERT_NE(status, -1) << "fork";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": status " << status;
    }
}

TEST_F(HeadlessScreenTest, SocketPathProblemsLeaveTheScreenWorking)
{
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    // Stale leaves a socket file with no listener. RegularFile puts an ordinary file at the path.
    // TooLong uses a path beyond sun_path. InUse has this process listening there.
    enum Kind { Stale, RegularFile, TooLong, InUse };
    const Kind kinds[] = {Stale, RegularFile, TooLong, InUse};
    for (Kind kind : kinds) {
        // Each kind gets its own directory, named after its enum value 0..3.
        const std::string dir = m_strRoot + "/case" + std::to_string(kind);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        std::string path = dir + "/deep/er/screen.sock";
        int holder = -1;
        if (kind == Stale || kind == InUse) {
            ASSERT_TRUE(std::filesystem::create_directories(dir + "/deep/er"));
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
            holder = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
            if (kind == InUse) {
                ASSERT_EQ(listen(holder, 1), 0);
            } else {
                close(holder);  // the file stays behind
                holder = -1;
            }
        } else if (kind == RegularFile) {
            ASSERT_TRUE(std::filesystem::create_directories(dir + "/deep/er"));
            std::ofstream(path) << "keep me";
        } else {
            // The directory name alone is 150 characters, longer than sun_path, so no socket can
            // be bound at this path.
            path = dir + "/" + std::string(150, 'x') + "/screen.sock";
        }
        const int status = testsupport::RunInChild([&] {
            setenv("CORTALIX_CONTROL_SOCKET", path.c_str(), 1);
            HWND h = MakeWindow(InputProc, kFull, kRed);
            // Whatever happened to the socket, the window must exist and be painted red on the
            // screen.
            if (h == HWND_INVALID || GetPixel(HDC_SCREEN, 5, 5) != kRed)
                return 20;
            int fd = Connect(path);
            if (kind == Stale)
                return fd >= 0 ? 0 : 21;  // the stale file was replaced
            if (kind == InUse)
                return 0;
            // RegularFile and TooLong must leave no socket to connect to.
            return fd < 0 ? 0 : 22;
        });
        ASSERT_NE(status, -1) << "fork";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "case " << kind << ": status " << status;
        if (kind == RegularFile) {
            std::ifstream in(path);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "keep me") << "a file that is not a socket is left alone";
        }
        if (kind == InUse) {
            // The other listener keeps its socket.
            struct stat st;
            EXPECT_EQ(stat(path.c_str(), &st), 0);
            close(holder);
        }
    }
}

// ---------------------------------------------------------------- a program driven by simctl

struct ToolRun {
    // -1 until the program has run and its exit code is known.
    int status = -1;
    std::string out;
};

// Runs simctl with args in dir (empty: here); its standard error goes to
// the test's.
ToolRun Simctl(const std::vector<std::string> &args, const std::string &dir = "")
{
    std::vector<std::string> all = {SIMCTL_PROG};
    all.insert(all.end(), args.begin(), args.end());
    testsupport::SpawnOptions options;
    // Standard error is kept out of out, so out can be compared exactly with the expected replies.
    options.bErrorsToOut = false;
    options.workDir = dir;
    const testsupport::ProgramResult run = testsupport::RunProgram(all, options);
    std::fputs(run.err.c_str(), stderr);
    return ToolRun{run.exitCode, run.out};
}

TEST_F(HeadlessScreenTest, SimctlPressesAButtonOfAnotherProgram)
{
    // The test's own environment (CORTALIX_ROOT) also leads simctl to the socket.
    testsupport::SpawnOptions options;
    options.deathSignal = SIGKILL;
    const pid_t prog = testsupport::Spawn({HEADLESS_BUTTON_PROG}, m_strRoot + "/button_prog.out", options);
    ASSERT_GT(prog, 0);
    // Wait for its socket.
    int fd = -1;
    // A successful connect is the sign that the program is listening. The socket is closed right
    // after, since it only served to detect readiness.
    testproc::WaitFor([&] { return (fd = Connect(SocketPath())) >= 0; }, 10000);
    ASSERT_GE(fd, 0) << "the program's control socket did not appear";
    close(fd);

    const std::string shot = m_strRoot + "/shot.png";
    // A failed read or a wrong size returns a value none of the steps expects, so the pixel checks
    // fail instead of reading outside the surface.
    auto pixelAt = [&](int x, int y) -> gal_pixel {
        Surface s;
        if (!ReadPngRgb565(shot, &s) || s.w != SCREEN_WIDTH || s.h != SCREEN_HEIGHT)
            return 0x1234;
        return s.row(y)[x];
    };
    // The button is expected grey before any input, red while pressed and green after release.
    struct Step {
        std::vector<std::string> input;
        gal_pixel button;
    } steps[] = {
        {{}, kGrey},
        {{"down", "100", "120"}, kRed},
        {{"up", "100", "120"}, kGreen},
    };
    for (const Step &st : steps) {
        if (!st.input.empty()) {
            ToolRun r = Simctl(st.input);
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, "ok\n");
        }
        // idle comes before png, so the screenshot shows the input already handled.
        ToolRun idle = Simctl({"idle"});
        ASSERT_EQ(idle.status, 0) << idle.out;
        ToolRun png = Simctl({"--timeout", "5", "png", shot});
        ASSERT_EQ(png.status, 0) << png.out;
        // These points bound the button: x from 60 to 179 is inside at the rows checked, while 59
        // and 180 lie just outside and stay white.
        EXPECT_EQ(pixelAt(100, 120), st.button);
        EXPECT_EQ(pixelAt(60, 100), st.button);
        EXPECT_EQ(pixelAt(179, 159), st.button);
        EXPECT_EQ(pixelAt(59, 100), kWhite);
        EXPECT_EQ(pixelAt(180, 159), kWhite);
    }

    // A relative screenshot path is the caller's, not the screen program's.
    {
        const std::string here = m_strRoot + "/caller";
        ASSERT_TRUE(std::filesystem::create_directory(here));
        // Run from here, the relative path must land in this directory rather than the button
        // program's.
        ToolRun rel = Simctl({"png", "rel.png"}, here);
        EXPECT_EQ(rel.status, 0) << rel.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(here + "/rel.png")) << rel.out;
        ToolRun relScript;
        // A script's relative path must also resolve against the caller's directory. sub is
        // created there so that sub/.. exists as a real path.
        std::ofstream(here + "/steps.txt") << "png sub/../rel2.png\n";
        ASSERT_TRUE(std::filesystem::create_directory(here + "/sub"));
        relScript = Simctl({"script", "steps.txt"}, here);
        EXPECT_EQ(relScript.status, 0) << relScript.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(here + "/rel2.png")) << relScript.out;
    }

    // x 999 lies off the 240-wide screen: exit status 1 with an error line.
    ToolRun bad = Simctl({"down", "999", "1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.rfind("error ", 0), 0u) << bad.out;
    ToolRun script;
    {
        const std::string file = m_strRoot + "/script.txt";
        // The comment and the blank line get no reply. bogus stops the script, so the last size is
        // never sent.
        std::ofstream(file) << "# a comment\n\nsize\nidle\nbogus\nsize\n";
        script = Simctl({"script", file});
    }
    EXPECT_EQ(script.status, 1);
    EXPECT_EQ(script.out, "ok 240 300\nok\nerror unknown command\n") << "stops at the first error";

    // Escape ends the program; its socket goes with it.
    EXPECT_EQ(Simctl({"key", "1"}).status, 0);
    // Reaping the program checks that it ended on its own with status 0.
    int status = 0;
    ASSERT_EQ(waitpid(prog, &status, 0), prog);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ToolRun gone = Simctl({"size"});
    // With the program gone there is no socket to reach, which gives status 2. So do a socket path
    // that does not exist and a missing command.
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(Simctl({"--socket", m_strRoot + "/none.sock", "size"}).status, 2);
    EXPECT_EQ(Simctl({}).status, 2);
}

}  // namespace
