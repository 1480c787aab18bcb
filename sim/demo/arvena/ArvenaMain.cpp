// ARVENA: the diagnostic program of the demonstration make.  It is started
// by the shell as DIAG.EXE of a version directory (V11.20 or V10.05) and
// shows the vehicle's control units: engine, ABS / ESP, airbag, body,
// instrument cluster, and the picture of the diagnostic socket.  BACK on
// the first menu ends the program.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ArvenaIds.h"
#include "ArvenaScreens.h"
#include "ArvenaSystems.h"
#include "ArvenaVehicle.h"
#include "diagapi/ShowInterface.h"

namespace {

// The version directory's name (the working directory) picks the title.
unsigned int MainTitle(void)
{
    char szPath[1024] = {0};
    if (getcwd(szPath, sizeof szPath - 1) == nullptr)
        return T_TITLE_V1120;
    const char *szBase = strrchr(szPath, '/');
    szBase = szBase != nullptr ? szBase + 1 : szPath;
    return strcmp(szBase, "V10.05") == 0 ? T_TITLE_V1005 : T_TITLE_V1120;
}

}  // namespace

int main()
{
    const int iEnter = OnEnterDiagnosticProgram();
    if (iEnter != 0) {
        fprintf(stderr, "arvena_diag: not started by the shell (%d)\n", iEnter);
        return 2;
    }
    VehicleStart();
    ArvenaLog("enter " + std::to_string(ArvenaLanguage()));

    ArvenaMenu menu{"main", MainTitle(), {T_ENGINE, T_ABS, T_AIRBAG, T_BODY, T_CLUSTER, T_SOCKET}};
    for (;;) {
        const int iSystem = ArvenaShowMenu(menu);
        if (iSystem < 0)
            break;
        switch (iSystem) {
        case 0:
            ArvenaEngineMenu();
            break;
        case 1:
            ArvenaAbsMenu();
            break;
        case 2:
            ArvenaAirbagMenu();
            break;
        case 3:
            ArvenaBodyMenu();
            break;
        case 4:
            ArvenaClusterMenu();
            break;
        default:
            ArvenaSocketPicture();
            break;
        }
    }
    ArvenaLog("exit");
    OnExitDiagnosticProgram();
    return 0;
}
