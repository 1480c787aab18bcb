// Looking into the help window while it is open.  CreateHelpWnd runs the
// window's own message loop and returns only when it closes, so a timer of
// another (hidden) window, the probe, runs the inspection once the help
// window is open and then closes it.
//
//   HWND hProbe = MakeWindow(helpprobe::ProbeProc, RECT{0, 0, 1, 1}, 0, 0, false);
//   EXPECT_TRUE(helpprobe::OpenHelpAndInspect(hProbe, hOwner, 1, nullptr, [&] { ... }));
#pragma once

#include <functional>
#include <utility>

#include "info/Help.h"
#include "platform/gui.h"

namespace helpprobe {

inline std::function<void()> &Inspection()
{
    static std::function<void()> inspection;
    return inspection;
}

inline bool &Inspected()
{
    static bool bInspected = false;
    return bInspected;
}

// The window procedure of the probe window.
inline int ProbeProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_TIMER && g_hHelpWnd != 0 && !Inspected()) {
        Inspected() = true;
        KillTimer(hWnd, 1);
        if (Inspection())
            Inspection()();
        if (g_hHelpWnd != 0)
            PostMessage(g_hHelpWnd, MSG_CLOSE, 0, 0);
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

// Opens the help window over hOwner and runs inspect inside its loop;
// returns whether the inspection ran (the window's loop runs other
// windows' messages).
inline bool OpenHelpAndInspect(HWND hProbe, HWND hOwner, unsigned char ucType, const unsigned char *pID,
                               std::function<void()> inspect)
{
    Inspection() = std::move(inspect);
    Inspected() = false;
    SetTimer(hProbe, 1, 1);
    CreateHelpWnd(hOwner, ucType, pID);
    Inspection() = nullptr;
    return Inspected();
}

}  // namespace helpprobe
