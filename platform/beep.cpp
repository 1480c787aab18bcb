// The beeper of the device.  On a PC the open screen plays the beeps (the
// desktop screen as short square-wave tones); a beep never opens the screen,
// and every beep is counted, also those no screen played.
#include "platform/gui.h"
#include "platform/internal.h"

namespace {

// Beeps sounded since the process started.
int s_iBeepCount = 0;

}  // namespace

int device_beep_count(void)
{
    return s_iBeepCount;
}

void Tone(int frequency, int duration)
{
    ++s_iBeepCount;
    // Only an open screen plays it; a beep never opens the screen.
    if (!screen_is_open())
        return;
    ScreenBackend *backend = screen_backend();
    if (backend != nullptr && backend->beep != nullptr && frequency > 0 && duration > 0)
        backend->beep(frequency, duration);
}

void Ping(void)
{
    Tone(2000, 40);
}

