// A clock that moves only when the test moves it.  Code that reads the time
// through a replaceable clock function is given NowMs or NowNs, and the test
// calls Advance where the real code would have waited.
#pragma once

#include <cstdint>

namespace fakeclock {

// Far from zero, so that "the last time" fields starting at 0 are long past.
inline int64_t g_llNowNs = INT64_C(1000000) * 1000000;

inline int64_t NowNs(void)
{
    return g_llNowNs;
}

inline int64_t NowMs(void)
{
    return g_llNowNs / 1000000;
}

inline void Advance(int64_t ms)
{
    g_llNowNs += ms * 1000000;
}

}  // namespace fakeclock
