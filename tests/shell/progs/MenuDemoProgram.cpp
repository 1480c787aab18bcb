// A diagnostic program for the end-to-end test of the shell, built from the
// display interface only: a main menu of two systems, each with a menu of
// its own; BACK in a system menu returns to the main menu, BACK in the main
// menu ends the program.  Menu texts are IDs of the version's text library.
// Every step is appended to MENU_LOG.TXT in the working directory (the
// version directory), one line each:
//   enter <result>
//   show <menu>            a menu was sent to the shell
//   pick <menu> <item>     the shell answered (-1: back, else the item)
//   exit <result>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "diagapi/ShowInterface.h"

namespace {

// Text IDs (see menu_demo_texts.txt).
constexpr unsigned int ID_MAIN_TITLE = 0x00000101;
constexpr unsigned int ID_ENGINE = 0x00000102;
constexpr unsigned int ID_BRAKES = 0x00000103;
constexpr unsigned int ID_ENGINE_TITLE = 0x00000201;
constexpr unsigned int ID_FUEL = 0x00000202;
constexpr unsigned int ID_IGNITION = 0x00000203;
constexpr unsigned int ID_BRAKES_TITLE = 0x00000301;
constexpr unsigned int ID_ABS = 0x00000302;
constexpr unsigned int ID_PADS = 0x00000303;

struct Menu {
    const char *szName;
    unsigned int uiTitle;
    unsigned int uiItems[2];
};

constexpr Menu MAIN_MENU = {"main", ID_MAIN_TITLE, {ID_ENGINE, ID_BRAKES}};
constexpr Menu SYSTEM_MENUS[2] = {
    {"engine", ID_ENGINE_TITLE, {ID_FUEL, ID_IGNITION}},
    {"brakes", ID_BRAKES_TITLE, {ID_ABS, ID_PADS}},
};

void Log(const std::string &line)
{
    int fd = open("MENU_LOG.TXT", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

// Shows a menu and returns the shell's answer (-1 back, else the item; any
// failure counts as back).
int ShowMenu(const Menu &menu)
{
    int result = InitMenuID(menu.uiTitle);
    for (unsigned int uiItem : menu.uiItems)
        if (result >= 0)
            result = AddMenuTextID(uiItem);
    if (result < 0) {
        Log(std::string("error ") + menu.szName + " " + std::to_string(result));
        return -1;
    }
    Log(std::string("show ") + menu.szName);
    const int iItem = ShowMenuGetSelectedItem(0xFF, 0xFF, nullptr);
    Log(std::string("pick ") + menu.szName + " " + std::to_string(iItem));
    return iItem;
}

}  // namespace

int main()
{
    const int iEnter = OnEnterDiagnosticProgram();
    Log("enter " + std::to_string(iEnter));
    if (iEnter != 0)
        return 2;
    for (;;) {
        const int iSystem = ShowMenu(MAIN_MENU);
        if (iSystem < 0 || iSystem > 1)
            break;
        while (ShowMenu(SYSTEM_MENUS[iSystem]) >= 0) {
        }
    }
    Log("exit " + std::to_string(OnExitDiagnosticProgram()));
    return 0;
}
