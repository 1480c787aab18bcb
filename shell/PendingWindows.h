// Record of the calls of windows whose modules are not built yet (box
// version dialog, vehicle selection, help window).  PendingWindows.cpp stands
// in for those modules and goes, with this header, when they arrive.
#pragma once

#include <string>
#include <vector>

#include "platform/gui.h"

struct PendingWindowCall {
    std::string strWindow;  // "CreateVersionDialog", "CreateSelectCarWnd", "CreateHelpWnd"
    HWND hOwner;
    int iType;              // help topic; -1 for the other windows
    bool bHasID;            // help: a text ID was passed
};

// Every call so far, oldest first.
const std::vector<PendingWindowCall> &PendingWindowCalls(void);
void PendingWindowCallsClear(void);
