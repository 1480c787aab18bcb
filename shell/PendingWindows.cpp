// Stand-ins for the windows that the main window opens and whose modules are
// not built yet: the box version dialog (info/Version), the vehicle selection
// (vehicles/SelectCar) and the help window (info/Help).  Each only notes that
// it was called (PendingWindows.h); the real modules replace this file.
#include "shell/PendingWindows.h"

#include "info/Help.h"
#include "info/Version.h"
#include "vehicles/SelectCar.h"

static std::vector<PendingWindowCall> s_vecCalls;

static void Note(const char *szWindow, HWND hOwner, int iType, bool bHasID)
{
    s_vecCalls.push_back(PendingWindowCall{szWindow, hOwner, iType, bHasID});
}

const std::vector<PendingWindowCall> &PendingWindowCalls(void)
{
    return s_vecCalls;
}

void PendingWindowCallsClear(void)
{
    s_vecCalls.clear();
}

void CreateVersionDialog(HWND hOwner)
{
    Note("CreateVersionDialog", hOwner, -1, false);
}

void CreateSelectCarWnd(HWND hHosting)
{
    Note("CreateSelectCarWnd", hHosting, -1, false);
}

void CreateHelpWnd(HWND hOwner, unsigned char ucType, const unsigned char *pID)
{
    Note("CreateHelpWnd", hOwner, ucType, pID != nullptr);
}
