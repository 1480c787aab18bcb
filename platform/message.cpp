// The message loop: one queue for the whole process (there are no threads),
// the notification ring filled by signal handlers, timers and idle messages.
//
// GetMessage hands out, in this order:
//  1. the quit message once PostQuitMessage was called;
//  2. queued messages, oldest first (notifications from signal handlers are
//     moved into the queue in the order they arrived whenever the loop
//     looks, and before every PostMessage, so that both keep their order);
//  3. MSG_PAINT for a shown window with an invalid area (one per window,
//     areas merged), so paints come after the posted messages;
//  4. MSG_TIMER for the timer due first;
//  5. MSG_IDLE (see below).
// With none of them it sleeps in poll on the screen backend's descriptors,
// the wake-up pipe of the notification ring and the next deadline.
//
// Idle messages.  When nothing else is to be done, MSG_IDLE goes to each
// shown window that is not a dialog and always to the oldest window (the
// application's main window), oldest first.  Their rate is bounded so that
// an idle process never spins: one round of idle messages after any activity
// (a message other than MSG_IDLE handed out, a notification, input, a signal
// that interrupted the sleep), then at most one round per second while
// nothing happens.
//
// Quit.  PostQuitMessage sets a flag; GetMessage then returns 0.  A loop
// running inside a window procedure or a modal dialog (a nested loop) gets
// 0 too, but the flag stays set so the outer loop also ends; only the
// outermost loop clears it.
//
// SendNotifyMessage is async-signal-safe: it only writes a slot of a fixed
// ring (indices are lock-free atomics, so handlers that interrupt one
// another each get their own slot) and one byte into the wake-up pipe with
// write(2), and it keeps errno.  It does not check the window (that needs
// the window list, which the interrupted code may be changing); messages for
// windows that no longer exist are dropped when they are moved to the queue.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <deque>
#include <vector>

#include "internal.h"

namespace {

constexpr size_t kMaxQueue = 4096;       // PostMessage refuses beyond this
constexpr uint32_t kRingSize = 256;      // notifications not yet taken
constexpr size_t kMaxTimers = 256;
constexpr int64_t kTimerUnitNs = 10 * 1000 * 1000;  // timer periods count 10 ms
constexpr int64_t kIdleIntervalNs = 1000 * 1000 * 1000;
constexpr int64_t kInputCheckNs = 20 * 1000 * 1000;  // input is read at least this often while busy
constexpr int kMaxPollFds = 24;
constexpr int64_t kMaxSleepMs = 60 * 60 * 1000;
constexpr int kMaxIdleTargets = 64;

static_assert(std::atomic<uint32_t>::is_always_lock_free, "the ring needs lock-free atomics");
static_assert(std::atomic<int>::is_always_lock_free, "the wake-up descriptor needs a lock-free atomic");

struct NotifySlot {
    std::atomic<uint32_t> seq{0};  // index + 1 once the slot is written
    HWND hwnd = 0;
    int message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

NotifySlot s_Ring[kRingSize];
std::atomic<uint32_t> s_uRingHead{0};  // next slot to reserve (handlers)
std::atomic<uint32_t> s_uRingTail{0};  // next slot to take (the loop)
std::atomic<int> s_iWakeWrite{-1};
int s_iWakeRead = -1;

struct Timer {
    HWND hwnd;
    int id;
    int64_t period;    // ns
    int64_t deadline;  // monotonic ns
};

std::deque<MSG> s_Queue;
std::vector<Timer> s_vecTimers;
bool s_bQuit = false;
int s_iModalDepth = 0;
bool s_bActivity = true;
int64_t s_llLastIdle = 0;
int64_t s_llLastInputCheck = 0;

int64_t monotonic_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t now_ns(void)
{
    return g_pfMessageClockNs != nullptr ? g_pfMessageClockNs() : monotonic_ns();
}

void wake_pipe_open(void)
{
    if (s_iWakeRead >= 0)
        return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    s_iWakeRead = fds[0];
    s_iWakeWrite.store(fds[1]);
}

void wake_pipe_drain(void)
{
    char buf[64];
    while (s_iWakeRead >= 0 && read(s_iWakeRead, buf, sizeof buf) > 0) {
    }
}

// Moves the notifications written so far into the queue (loop side only).
void take_notifications(void)
{
    uint32_t tail = s_uRingTail.load(std::memory_order_relaxed);
    while (tail != s_uRingHead.load(std::memory_order_acquire)) {
        NotifySlot &slot = s_Ring[tail % kRingSize];
        if (slot.seq.load(std::memory_order_acquire) != tail + 1)
            break;  // reserved by a handler that has not finished (cannot happen between handlers)
        MSG m{slot.hwnd, slot.message, slot.wParam, slot.lParam};
        ++tail;
        s_uRingTail.store(tail, std::memory_order_release);
        s_bActivity = true;
        if (IsWindow(m.hwnd))
            s_Queue.push_back(m);
    }
}

bool nested(void)
{
    return window_proc_depth() > 0 || s_iModalDepth > 0;
}

// Reads the backend's events without waiting.
void check_input(ScreenBackend *backend, int timeoutMs, bool sleeping)
{
    struct pollfd fds[kMaxPollFds];
    int n = 0;
    if (s_iWakeRead >= 0) {
        fds[n].fd = s_iWakeRead;
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        ++n;
    }
    if (backend != nullptr && backend->pollfds != nullptr)
        n += backend->pollfds(fds + n, kMaxPollFds - n);
    int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
    if (r < 0 && errno == EINTR && sleeping)
        s_bActivity = true;  // a signal: its handler may have changed what idle work finds
    if (r > 0 && s_iWakeRead >= 0 && (fds[0].revents & POLLIN))
        wake_pipe_drain();
    if (backend != nullptr && backend->dispatch != nullptr)
        backend->dispatch();
    s_llLastInputCheck = now_ns();
}

ScreenBackend *open_backend(void)
{
    return screen_is_open() ? screen_backend() : nullptr;
}

Timer *earliest_timer(void)
{
    Timer *best = nullptr;
    for (Timer &t : s_vecTimers) {
        if (best == nullptr || t.deadline < best->deadline)
            best = &t;
    }
    return best;
}

void fill(PMSG p, HWND hwnd, int message, WPARAM wParam, LPARAM lParam)
{
    p->hwnd = hwnd;
    p->message = message;
    p->wParam = wParam;
    p->lParam = lParam;
}

}  // namespace

int64_t (*g_pfMessageClockNs)(void) = monotonic_ns;

// ---------------------------------------------------------------- internals
void message_forget_window(HWND hwnd)
{
    take_notifications();
    for (auto it = s_Queue.begin(); it != s_Queue.end();) {
        if (it->hwnd == hwnd)
            it = s_Queue.erase(it);
        else
            ++it;
    }
    KillTimer(hwnd, 0);
}

void message_modal_enter(void)
{
    ++s_iModalDepth;
}

void message_modal_leave(void)
{
    if (s_iModalDepth > 0)
        --s_iModalDepth;
}

// ---------------------------------------------------------------- the loop
int GetMessage(PMSG pMsg, HWND)
{
    MSG dummy;
    if (pMsg == nullptr)
        pMsg = &dummy;
    wake_pipe_open();
    for (;;) {
        screen_flush();
        take_notifications();
        if (s_bQuit) {
            fill(pMsg, 0, MSG_QUIT, 0, 0);
            if (!nested())
                s_bQuit = false;
            return 0;
        }
        int64_t now = now_ns();
        ScreenBackend *backend = open_backend();
        // Busy (messages, paints or timers all the time): input is still
        // read now and then, so it is not starved.
        if (now - s_llLastInputCheck >= kInputCheckNs) {
            check_input(backend, 0, false);
            take_notifications();
            if (s_bQuit)
                continue;
        }
        if (!s_Queue.empty()) {
            *pMsg = s_Queue.front();
            s_Queue.pop_front();
            if (pMsg->message != MSG_IDLE)
                s_bActivity = true;
            return 1;
        }
        if (HWND hwnd = window_next_paint()) {
            fill(pMsg, hwnd, MSG_PAINT, 0, 0);
            s_bActivity = true;
            return 1;
        }
        if (Timer *t = earliest_timer(); t != nullptr && t->deadline <= now) {
            fill(pMsg, t->hwnd, MSG_TIMER, static_cast<WPARAM>(t->id), 0);
            // A late timer fires once; it does not catch up on missed periods.
            t->deadline += t->period;
            if (t->deadline <= now)
                t->deadline = now + t->period;
            s_bActivity = true;
            return 1;
        }
        HWND targets[kMaxIdleTargets];
        const int nTargets = window_idle_targets(targets, kMaxIdleTargets);
        if (nTargets > 0 && (s_bActivity || now - s_llLastIdle >= kIdleIntervalNs)) {
            s_bActivity = false;
            s_llLastIdle = now;
            for (int i = 0; i < nTargets; ++i)
                s_Queue.push_back(MSG{targets[i], MSG_IDLE, 0, 0});
            continue;
        }
        // Nothing to do: sleep until input, a notification, a timer or the
        // next idle round.
        screen_flush();
        if (backend != nullptr && backend->idle != nullptr)
            backend->idle();
        int64_t wait = -1;
        if (Timer *t = earliest_timer())
            wait = t->deadline - now;
        if (nTargets > 0) {
            int64_t idleWait = s_llLastIdle + kIdleIntervalNs - now;
            if (wait < 0 || idleWait < wait)
                wait = idleWait;
        }
        int timeoutMs = -1;
        if (wait >= 0)  // round up: never wake early; long waits come back now and then
            timeoutMs = static_cast<int>(std::min<int64_t>((wait + 999999) / 1000000, kMaxSleepMs));
        if (backend != nullptr && backend->max_sleep_ms != nullptr) {
            int limit = backend->max_sleep_ms();
            if (limit >= 0 && (timeoutMs < 0 || limit < timeoutMs))
                timeoutMs = limit;
        }
        check_input(backend, timeoutMs, true);
    }
}

BOOL TranslateMessage(PMSG)
{
    return FALSE;  // keys arrive as MSG_KEYDOWN and MSG_CHAR already
}

int DispatchMessage(PMSG pMsg)
{
    if (pMsg == nullptr || !IsWindow(pMsg->hwnd))
        return -1;  // also the messages of destroyed windows
    int r = window_call_proc(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
    if (pMsg->message == MSG_PAINT)
        window_paint_done(pMsg->hwnd);
    return r;
}

int PostMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd))
        return -1;
    take_notifications();
    if (s_Queue.size() >= kMaxQueue)
        return -1;
    s_Queue.push_back(MSG{hWnd, message, wParam, lParam});
    return 0;
}

int SendMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    return window_call_proc(hWnd, message, wParam, lParam);
}

int SendNotifyMessage(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == 0)
        return -1;
    const int savedErrno = errno;
    uint32_t head = s_uRingHead.load(std::memory_order_relaxed);
    do {
        if (head - s_uRingTail.load(std::memory_order_acquire) >= kRingSize) {
            errno = savedErrno;
            return -1;
        }
    } while (!s_uRingHead.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel));
    NotifySlot &slot = s_Ring[head % kRingSize];
    slot.hwnd = hWnd;
    slot.message = message;
    slot.wParam = wParam;
    slot.lParam = lParam;
    slot.seq.store(head + 1, std::memory_order_release);
    const int fd = s_iWakeWrite.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up: nothing is lost.
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
    return 0;
}

int PostQuitMessage(HWND)
{
    s_bQuit = true;
    return 0;
}

// ---------------------------------------------------------------- timers
BOOL SetTimer(HWND hWnd, int id, unsigned int speed)
{
    if (!IsWindow(hWnd) || speed == 0)
        return FALSE;
    const int64_t period = static_cast<int64_t>(speed) * kTimerUnitNs;
    const int64_t deadline = now_ns() + period;
    for (Timer &t : s_vecTimers) {
        if (t.hwnd == hWnd && t.id == id) {
            t.period = period;
            t.deadline = deadline;
            return TRUE;
        }
    }
    if (s_vecTimers.size() >= kMaxTimers)
        return FALSE;
    s_vecTimers.push_back(Timer{hWnd, id, period, deadline});
    return TRUE;
}

int KillTimer(HWND hWnd, int id)
{
    int killed = 0;
    for (auto it = s_vecTimers.begin(); it != s_vecTimers.end();) {
        if (it->hwnd == hWnd && (id == 0 || it->id == id)) {
            it = s_vecTimers.erase(it);
            ++killed;
        } else {
            ++it;
        }
    }
    return killed;
}
