// Waiting for a condition that a signal brings about: the signal is blocked
// while the condition is tested and let through only during each sleep, so
// that it ends the sleep at once instead of being missed between the test
// and the sleep.  Sleeps are short slices, so a condition that changes
// without the signal is seen too.
#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <chrono>

namespace testsupport {

template <typename Condition> bool WaitUnderSignal(int iSignal, Condition condition, int timeoutMs)
{
    sigset_t block, sleepMask;
    sigemptyset(&block);
    sigaddset(&block, iSignal);
    sigprocmask(SIG_BLOCK, &block, &sleepMask);
    sigdelset(&sleepMask, iSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool found = condition();
    while (!found && std::chrono::steady_clock::now() < end) {
        struct timespec slice = {0, 20000000L};
        ppoll(nullptr, 0, &slice, &sleepMask);
        found = condition();
    }
    sigprocmask(SIG_UNBLOCK, &block, nullptr);
    return found;
}

}  // namespace testsupport
