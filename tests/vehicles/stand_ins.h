// Stand-ins for the windows and processes the vehicle selection starts (help
// window, download dialog, diagnostic program, show window): each notes its
// call and answers what the test asks for.
#pragma once

#include <string>
#include <vector>

#include "platform/gui.h"

struct VehicleStandIns {
    std::vector<int> helpTopics;          // CreateHelpWnd topics
    std::vector<std::string> downloads;   // CreateDownloadDialog paths
    std::vector<std::string> programs;    // RunDiagnoseProgram paths
    std::vector<HWND> showWindows;        // CreateShowWnd hosting windows
    int iDownloadResult = 1;
    int iProgramPid = 4242;
};

// Reset to the defaults above at the start of each test.
VehicleStandIns &StandIns();
