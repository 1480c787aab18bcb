#include "tests/vehicles/stand_ins.h"

#include <sys/types.h>

#include "box/Download.h"
#include "info/Help.h"
#include "screens/Show.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "widgets/SharedFonts.h"

VehicleStandIns &StandIns()
{
    static VehicleStandIns s;
    return s;
}

PLOGFONT pFontMenuTitle = nullptr;
pid_t iDiagnosticProcessID = 0;
HWND g_hWndMain = 0;

void CreateHelpWnd(HWND, unsigned char ucType, const unsigned char *)
{
    StandIns().helpTopics.push_back(ucType);
}

int CreateDownloadDialog(HWND, const char *pDiagnoseProgramPath)
{
    StandIns().downloads.push_back(pDiagnoseProgramPath);
    return StandIns().iDownloadResult;
}

pid_t RunDiagnoseProgram(const char *szPath)
{
    StandIns().programs.push_back(szPath);
    // The pid defaults to 4242.
    return StandIns().iProgramPid;
}

int CreateShowWnd(HWND hHosting)
{
    StandIns().showWindows.push_back(hHosting);
    return 0;
}
