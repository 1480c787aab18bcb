// The entry of the show process: start-up, the message loop of the main
// window and the shutdown of the process family.
#include "shell/main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "box/Download.h"
#include "platform/device.h"
#include "print/PrintQueue.h"
#include "shell/MultiProcess.h"

int MiniGUIMain(int argc, const char *argv[])
{
    for (int i = 0; i < argc; ++i)
        printf("arg[%d]=%s\n", i, argv[i] != nullptr ? argv[i] : "");
    if (SetSysCharset("BG"))
        printf("Use BG charset.\n");
    else
        printf("BG charset not available.\n");

    const std::string strWorkDir = DevicePath(SHELL_WORK_DIR);
    if (chdir(strWorkDir.c_str()) != 0)
        printf("chdir %s: %s\n", strWorkDir.c_str(), strerror(errno));

    if (!InitMiniGUIExt())
        return -1;
    OnEnterSystem();
    BoxAttachToProcessFamily();
    PrintAttachToProcessFamily();
    // Without its channels (another shell holds them, say) the shell could
    // neither run a diagnostic program nor print.
    if (CreateCommunicationProcess() < 0) {
        printf("cannot set up the shell's processes and channels; ending\n");
        return -1;
    }
    SetDesktopRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    MAINWINCREATE createInfo;
    InitMainWndCreateInfo(&createInfo);
    HWND hMainWnd = CreateMainWindow(&createInfo);
    if (hMainWnd == HWND_INVALID) {
        printf("cannot create the main window\n");
        // The children of the family would otherwise wait for a peer that
        // never comes.
        DestroyCommunicationProcess();
        return -1;
    }
    ShowWindow(hMainWnd, SW_SHOWNORMAL);

    MSG msg;
    while (GetMessage(&msg, hMainWnd)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    DestroyCommunicationProcess();
    OnExitSystem();
    MainWindowThreadCleanup(hMainWnd);
    return 0;
}

int main(int argc, char *argv[])
{
    const int iResult = MiniGUIMain(argc, const_cast<const char **>(argv));
    fflush(stdout);
    return iResult == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
