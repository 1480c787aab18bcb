// The message loop: order of queued, notified, paint, timer and idle
// messages; notifications from real signal handlers; quit in nested loops;
// timers; CPU use of an idle loop.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "platform/internal.h"
#include "tests/support/fake_clock.h"

namespace {

constexpr int MSG_TEST = MSG_USER + 10;

const RECT kFull{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// What the recording window procedure saw.
std::vector<MSG> g_vecLog;

int RecordProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

std::vector<MSG> Only(int message)
{
    std::vector<MSG> out;
    for (const MSG &m : g_vecLog) {
        if (m.message == message)
            out.push_back(m);
    }
    return out;
}

class MessageTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        g_vecLog.clear();
    }
};

// ---------------------------------------------------------------- order

TEST_F(MessageTest, PostedAndNotifiedMessagesKeepTheirOrderAndPaintComesAfter)
{
    HWND h = MakeWindow(RecordProc, kFull);
    ASSERT_NE(h, HWND_INVALID);
    PumpUntil([] { return !Only(MSG_PAINT).empty(); });  // the first paint after showing
    g_vecLog.clear();

    RECT a{10, 10, 20, 20}, b{50, 60, 70, 90};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    ASSERT_EQ(SendNotifyMessage(h, MSG_TEST, 1, 0), 0);
    ASSERT_EQ(PostMessage(h, MSG_TEST, 2, 0), 0);
    ASSERT_EQ(SendNotifyMessage(h, MSG_TEST, 3, 0), 0);
    ASSERT_EQ(PostMessage(h, MSG_TEST, 4, 0), 0);
    PumpUntil([] { return !Only(MSG_PAINT).empty(); });

    std::vector<WPARAM> seen;
    size_t paintAt = 0, n = 0;
    for (const MSG &m : g_vecLog) {
        if (m.message == MSG_TEST)
            seen.push_back(m.wParam);
        if (m.message == MSG_PAINT)
            paintAt = n;
        if (m.message != MSG_IDLE)
            ++n;
    }
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3, 4}));
    EXPECT_EQ(paintAt, 4u) << "MSG_PAINT comes after the queued messages";
    EXPECT_EQ(Only(MSG_PAINT).size(), 1u) << "two invalidations give one paint";
}

// The paint area handed to BeginPaint is the union of the invalidations.
RECT g_rcPaintClip;
int ClipProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_PAINT) {
        HDC hdc = BeginPaint(hWnd);
        DCRec *dc = dc_from_handle(hdc);
        g_rcPaintClip = dc ? dc->clip : RECT{-1, -1, -1, -1};
        EndPaint(hWnd, hdc);
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(MessageTest, PaintAreaIsTheUnionOfInvalidations)
{
    HWND h = MakeWindow(ClipProc, RECT{0, 0, 100, 100});
    PumpUntil([] { return !g_vecLog.empty(); });
    g_vecLog.clear();
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 90}, outside{200, 200, 300, 300};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    InvalidateRect(h, &outside, FALSE);  // nothing of the window
    ASSERT_TRUE(PumpUntil([] { return !g_vecLog.empty(); }));
    EXPECT_EQ(g_rcPaintClip.left, 10);
    EXPECT_EQ(g_rcPaintClip.top, 10);
    EXPECT_EQ(g_rcPaintClip.right, 70);
    EXPECT_EQ(g_rcPaintClip.bottom, 90);
}

TEST_F(MessageTest, UnknownWindowsAreRefusedAndDestroyedWindowsLoseTheirMessages)
{
    HWND a = MakeWindow(RecordProc, kFull);
    HWND b = MakeWindow(RecordProc, kFull);
    EXPECT_EQ(PostMessage(0, MSG_TEST, 0, 0), -1);
    EXPECT_EQ(PostMessage(a + 8, MSG_TEST, 0, 0), -1);
    EXPECT_EQ(SendMessage(a + 8, MSG_TEST, 0, 0), -1);
    EXPECT_EQ(SendNotifyMessage(0, MSG_TEST, 0, 0), -1);

    ASSERT_EQ(PostMessage(a, MSG_TEST, 1, 0), 0);
    ASSERT_EQ(SendNotifyMessage(a, MSG_TEST, 2, 0), 0);
    ASSERT_EQ(PostMessage(b, MSG_TEST, 3, 0), 0);
    MSG stale{a, MSG_TEST, 4, 0};
    ASSERT_TRUE(DestroyMainWindow(a));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(DispatchMessage(&stale), -1);
    g_vecLog.clear();
    PumpUntil([] { return !Only(MSG_TEST).empty(); });
    PumpFor(50);
    std::vector<MSG> got = Only(MSG_TEST);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, b);
    EXPECT_EQ(got[0].wParam, 3u);
}

int SendProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TEST)
        return static_cast<int>(wParam) * 2 + static_cast<int>(lParam);
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(MessageTest, SendMessageRunsTheProcedureAtOnce)
{
    HWND h = MakeWindow(SendProc, kFull);
    EXPECT_EQ(SendMessage(h, MSG_TEST, 20, 1), 41);
}

// ---------------------------------------------------------------- signals

HWND g_hSignalTarget = 0;

void OnQueuedSignal(int, siginfo_t *info, void *)
{
    SendNotifyMessage(g_hSignalTarget, MSG_TEST, static_cast<WPARAM>(info->si_value.sival_int), 0);
}

pid_t g_iChild = 0;
constexpr int kBatch = 100;
constexpr int kBatches = 10;

int BurstProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TEST) {
        g_vecLog.push_back(MSG{hWnd, message, wParam, lParam});
        // Each full batch is acknowledged so that the sender goes on.
        if (g_vecLog.size() % kBatch == 0)
            kill(g_iChild, SIGUSR2);
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(MessageTest, SignalBurstDeliversEveryNotificationInOrder)
{
    HWND h = MakeWindow(BurstProc, kFull);
    ASSERT_NE(h, HWND_INVALID);
    g_hSignalTarget = h;
    struct sigaction sa{};
    sa.sa_sigaction = OnQueuedSignal;
    sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: the sleeping loop sees EINTR
    sigemptyset(&sa.sa_mask);
    struct sigaction old{};
    ASSERT_EQ(sigaction(SIGRTMIN, &sa, &old), 0);

    sigset_t usr2, oldMask;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    sigprocmask(SIG_BLOCK, &usr2, &oldMask);  // the child inherits it blocked
    const pid_t parent = getpid();
    g_iChild = fork();
    ASSERT_GE(g_iChild, 0);
    if (g_iChild == 0) {
        for (int b = 0; b < kBatches; ++b) {
            for (int i = 0; i < kBatch; ++i) {
                union sigval v;
                v.sival_int = b * kBatch + i;
                if (sigqueue(parent, SIGRTMIN, v) != 0)
                    _exit(3);
            }
            struct timespec limit{10, 0};
            if (sigtimedwait(&usr2, nullptr, &limit) != SIGUSR2)
                _exit(4);
        }
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);

    bool all = PumpUntil([] { return g_vecLog.size() >= kBatch * kBatches; }, 20000);
    int status = 0;
    ASSERT_EQ(waitpid(g_iChild, &status, 0), g_iChild);
    sigaction(SIGRTMIN, &old, nullptr);
    EXPECT_TRUE(all) << "got " << g_vecLog.size();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_EQ(g_vecLog.size(), static_cast<size_t>(kBatch * kBatches));
    for (size_t i = 0; i < g_vecLog.size(); ++i)
        ASSERT_EQ(g_vecLog[i].wParam, i) << "out of order at " << i;
}

std::vector<int> g_vecNotifyResults;
int g_iNotifyCounter = 0;

void OnUsr1(int)
{
    // Only async-signal-safe work: the vector has its room reserved.
    int r = SendNotifyMessage(g_hSignalTarget, MSG_TEST, static_cast<WPARAM>(g_iNotifyCounter), 0);
    if (g_vecNotifyResults.size() < g_vecNotifyResults.capacity())
        g_vecNotifyResults.push_back(r);
    if (r == 0)
        ++g_iNotifyCounter;
}

TEST_F(MessageTest, FullNotificationRingRefusesWithoutLosingTheAccepted)
{
    HWND h = MakeWindow(RecordProc, kFull);
    g_hSignalTarget = h;
    PumpFor(20);
    g_vecLog.clear();
    g_vecNotifyResults.clear();
    g_vecNotifyResults.reserve(4000);
    struct sigaction sa{}, old{};
    sa.sa_handler = OnUsr1;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    // Nothing is allocated on the way (the sanitizer build keeps its own
    // heap and reports zeros here; the normal build checks it).
    const struct mallinfo2 heapBefore = mallinfo2();
    for (int i = 0; i < 3000; ++i) {
        errno = 4321;
        raise(SIGUSR1);
        ASSERT_EQ(errno, 4321) << "errno changed by the handler";
    }
    const struct mallinfo2 heapAfter = mallinfo2();
    EXPECT_EQ(heapBefore.uordblks, heapAfter.uordblks);
    EXPECT_EQ(heapBefore.hblkhd, heapAfter.hblkhd);
    // Accepted ones first, then only refusals.
    const int accepted = g_iNotifyCounter;
    ASSERT_GT(accepted, 16);
    ASSERT_LT(accepted, 3000) << "the ring never filled";
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(g_vecNotifyResults[static_cast<size_t>(i)], i < accepted ? 0 : -1) << i;

    PumpUntil([accepted] { return Only(MSG_TEST).size() >= static_cast<size_t>(accepted); });
    PumpFor(30);
    std::vector<MSG> got = Only(MSG_TEST);
    ASSERT_EQ(got.size(), static_cast<size_t>(accepted));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i].wParam, i);

    // Emptied, the ring takes notifications again (its indices wrap on).
    g_vecLog.clear();
    for (int i = 0; i < 5; ++i)
        raise(SIGUSR1);
    sigaction(SIGUSR1, &old, nullptr);
    PumpUntil([] { return Only(MSG_TEST).size() >= 5; });
    got = Only(MSG_TEST);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(accepted));
    EXPECT_EQ(got[4].wParam, static_cast<WPARAM>(accepted + 4));
}

// ---------------------------------------------------------------- quit

bool g_bInnerDone = false;
int g_iInnerResult = -2;

// A window that runs its own loop on MSG_COMMAND until a flag is set, as the
// help window does.
int NestedLoopProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_COMMAND) {
        PostMessage(hWnd, MSG_TEST, 7, 0);
        MSG msg;
        g_bInnerDone = false;
        while (!g_bInnerDone) {
            g_iInnerResult = GetMessage(&msg, hWnd);
            if (g_iInnerResult == 0)
                break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    }
    if (message == MSG_TEST && wParam == 7) {
        PostQuitMessage(hWnd);
        return 0;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

TEST_F(MessageTest, QuitInANestedLoopAlsoEndsTheOuterLoop)
{
    HWND h = MakeWindow(NestedLoopProc, kFull);
    SetTimer(h, 1, 1);  // a lost quit fails the loop count below instead of hanging
    PostMessage(h, MSG_COMMAND, 0, 0);
    MSG msg;
    int loops = 0;
    while (GetMessage(&msg, h)) {
        DispatchMessage(&msg);
        ASSERT_LT(++loops, 1000);
    }
    EXPECT_EQ(msg.message, MSG_QUIT);
    EXPECT_EQ(g_iInnerResult, 0) << "the inner loop saw the quit";
    // The outer loop took it: the next GetMessage hands out messages again.
    PostMessage(h, MSG_TEST, 9, 0);
    ASSERT_EQ(GetMessage(&msg, h), 1);
    EXPECT_EQ(msg.message, MSG_TEST);
}

// ---------------------------------------------------------------- timers
// The timer tests run the loop on a fake clock, so that where a firing falls
// is exact whatever the load of the machine.

struct TimerHit {
    int id;
    long long ms;  // fake clock
};
std::vector<TimerHit> g_vecTimerHits;
bool g_bIdleSeen = false;

int TimerProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TIMER)
        g_vecTimerHits.push_back(TimerHit{static_cast<int>(wParam), fakeclock::NowMs()});
    if (message == MSG_IDLE)
        g_bIdleSeen = true;
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

std::vector<long long> HitsOf(int id)
{
    std::vector<long long> out;
    for (const TimerHit &t : g_vecTimerHits) {
        if (t.id == id)
            out.push_back(t.ms);
    }
    return out;
}

class TimerTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        // The fake clock starts at the real time, so that what the loop
        // noted before (last idle round, last input check) is not ahead.
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        fakeclock::g_llNowNs = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        m_pfOldClock = g_pfMessageClockNs;
        g_pfMessageClockNs = fakeclock::NowNs;
        g_vecTimerHits.clear();
        m_hWnd = MakeWindow(TimerProc, kFull);
        ASSERT_NE(m_hWnd, HWND_INVALID);
        m_llStart = fakeclock::NowMs();
    }

    void TearDown() override
    {
        g_pfMessageClockNs = m_pfOldClock;
        MessageTest::TearDown();
    }

    // Hands out everything due at the fake time now.  A marker message makes
    // the loop active, so that once the due timers are out it holds an idle
    // round instead of sleeping.
    void RunDue()
    {
        g_bIdleSeen = false;
        ASSERT_EQ(PostMessage(m_hWnd, MSG_TEST, 0, 0), 0);
        MSG msg;
        for (int i = 0; i < 1000 && !g_bIdleSeen; ++i) {
            ASSERT_EQ(GetMessage(&msg, m_hWnd), 1);
            DispatchMessage(&msg);
        }
        ASSERT_TRUE(g_bIdleSeen) << "the loop never went idle";
    }

    // Moves the clock ms milliseconds on, one at a time, handing out what
    // falls due at each step.
    void Advance(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            fakeclock::Advance(1);
            RunDue();
        }
    }

    // The times of a timer's firings since the start of the test.
    std::vector<long long> Since(int id) const
    {
        std::vector<long long> out = HitsOf(id);
        for (long long &t : out)
            t -= m_llStart;
        return out;
    }

    HWND m_hWnd = HWND_INVALID;
    long long m_llStart = 0;
    int64_t (*m_pfOldClock)(void) = nullptr;
};

TEST_F(TimerTest, TimersFireInOrderAtTheirPeriods)
{
    ASSERT_TRUE(SetTimer(m_hWnd, 11, 11));  // 110 ms
    ASSERT_TRUE(SetTimer(m_hWnd, 5, 5));    // 50 ms
    ASSERT_TRUE(SetTimer(m_hWnd, 7, 7));    // 70 ms
    RunDue();
    Advance(49);
    EXPECT_TRUE(g_vecTimerHits.empty()) << "no timer fires early";
    Advance(330 - 49);

    // The first firings come in the order of the periods; each timer fires
    // once a period, never early and never late.
    ASSERT_GE(g_vecTimerHits.size(), 3u);
    EXPECT_EQ(g_vecTimerHits[0].id, 5);
    EXPECT_EQ(g_vecTimerHits[1].id, 7);
    EXPECT_EQ(g_vecTimerHits[2].id, 5);
    EXPECT_EQ(Since(5), (std::vector<long long>{50, 100, 150, 200, 250, 300}));
    EXPECT_EQ(Since(7), (std::vector<long long>{70, 140, 210, 280}));
    EXPECT_EQ(Since(11), (std::vector<long long>{110, 220, 330}));

    // Killing one stops it; the others go on.
    EXPECT_EQ(KillTimer(m_hWnd, 7), 1);
    EXPECT_EQ(KillTimer(m_hWnd, 7), 0);
    g_vecTimerHits.clear();
    Advance(250);
    EXPECT_TRUE(HitsOf(7).empty());
    EXPECT_EQ(Since(5), (std::vector<long long>{350, 400, 450, 500, 550}));
    EXPECT_EQ(Since(11), (std::vector<long long>{440, 550}));
    EXPECT_EQ(KillTimer(m_hWnd, 0), 2);
    g_vecTimerHits.clear();
    Advance(150);
    EXPECT_TRUE(g_vecTimerHits.empty());
}

TEST_F(TimerTest, LateTimerFiresOnceAndSettingAgainRestartsIt)
{
    ASSERT_TRUE(SetTimer(m_hWnd, 3, 2));  // 20 ms
    RunDue();
    fakeclock::Advance(300);  // fifteen periods missed
    RunDue();
    EXPECT_EQ(Since(3), std::vector<long long>{300}) << "a late timer fires once, without catching up";
    // The next period counts from the late firing.
    Advance(19);
    EXPECT_EQ(HitsOf(3).size(), 1u);
    Advance(1);
    EXPECT_EQ(Since(3), (std::vector<long long>{300, 320}));

    // Setting the same id again restarts it with the new period.
    Advance(10);
    ASSERT_TRUE(SetTimer(m_hWnd, 3, 30));  // 300 ms from now
    g_vecTimerHits.clear();
    Advance(299);
    EXPECT_TRUE(HitsOf(3).empty());
    Advance(1);
    EXPECT_EQ(Since(3), std::vector<long long>{330 + 300});

    EXPECT_FALSE(SetTimer(m_hWnd, 4, 0));
    EXPECT_FALSE(SetTimer(m_hWnd + 8, 4, 10));
    // Destroying the window kills its timers.
    ASSERT_TRUE(SetTimer(m_hWnd, 5, 1));
    ASSERT_TRUE(DestroyMainWindow(m_hWnd));
    EXPECT_EQ(KillTimer(m_hWnd, 0), 0);
}

// ---------------------------------------------------------------- idle

int g_iIdleCount = 0;
HWND g_hQuitTarget = 0;

int IdleProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_IDLE)
        ++g_iIdleCount;
    if (message == MSG_TEST)
        PostQuitMessage(hWnd);
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

void OnAlarm(int)
{
    SendNotifyMessage(g_hQuitTarget, MSG_TEST, 0, 0);
}

TEST_F(MessageTest, IdleLoopUsesAlmostNoProcessorAndIdleRateIsBounded)
{
    HWND h = MakeWindow(IdleProc, kFull);
    g_hQuitTarget = h;
    g_iIdleCount = 0;
    struct sigaction sa{}, old{};
    sa.sa_handler = OnAlarm;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);

    // Settle the first paint, then measure two seconds of waiting.
    PumpFor(20);
    g_iIdleCount = 0;
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const long long start = MonotonicMs();
    struct itimerval it{};
    it.it_value.tv_sec = 2;
    ASSERT_EQ(setitimer(ITIMER_REAL, &it, nullptr), 0);
    MSG msg;
    while (GetMessage(&msg, h))
        DispatchMessage(&msg);
    const long long elapsed = MonotonicMs() - start;
    getrusage(RUSAGE_SELF, &after);
    sigaction(SIGALRM, &old, nullptr);

    auto us = [](const struct timeval &tv) { return static_cast<long long>(tv.tv_sec) * 1000000 + tv.tv_usec; };
    const long long cpu = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
    EXPECT_GE(elapsed, 1900);
    EXPECT_LT(cpu, 20000) << "CPU microseconds used in " << elapsed << " ms of idle loop";
    // One round after the last activity, then one a second.
    EXPECT_GE(g_iIdleCount, 2);
    EXPECT_LE(g_iIdleCount, 4);
}

TEST_F(MessageTest, IdleFollowsActivityAndGoesToShownWindowsOnly)
{
    HWND a = MakeWindow(IdleProc, kFull);
    HWND hidden = MakeWindow(RecordProc, kFull, 0xFFFF, a, false);
    ASSERT_NE(hidden, HWND_INVALID);
    PumpFor(30);
    g_iIdleCount = 0;
    const long long start = MonotonicMs();
    PostMessage(a, MSG_USER + 11, 0, 0);
    MSG msg;
    for (int i = 0; i < 10 && g_iIdleCount == 0; ++i) {
        ASSERT_EQ(GetMessage(&msg, a), 1);
        DispatchMessage(&msg);
    }
    EXPECT_GT(g_iIdleCount, 0);
    EXPECT_LT(MonotonicMs() - start, 200) << "idle comes right after activity";
    // The hidden window gets none.
    for (const MSG &m : g_vecLog)
        EXPECT_NE(m.message, MSG_IDLE);
}

}  // namespace
