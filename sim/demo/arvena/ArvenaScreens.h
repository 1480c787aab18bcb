// Screens of the ARVENA program on top of the display interface: menus, the
// trouble code list, live data pages in their three layouts, the stream
// selection, actuation tests and message boxes, each with its lines in the
// program's log DIAG_LOG.TXT (in the working directory, the version
// directory; one line per event, written at once):
//   enter <language>          the program has joined the shell
//   show <menu>               a menu was sent
//   pick <menu> <n>           item n was chosen
//   back <menu>               the menu was left with BACK
//   show <kind> <name>        another screen was sent (kinds: troublecodes,
//                             select, datastream, actuation, message, input,
//                             picture, file)
//   answer <kind> <name> <v>  its answer (button, value, selection count)
//   group datastream <name> <n>    the user paged to measuring group n
//   hold datastream <name> <n>     the live screen stops after page n while
//   hold actuation <name> <n>      LIVE_HOLD.TXT holds it (ArvenaScreens.cpp)
//   button actuation <name> <n>    an actuation button was pressed (n from 0,
//                             one line for every press the page answers carry)
//   stray actuation <name> <n>     an answer that names none of the buttons
//   back <kind> <name>        the screen was left (back, EXIT, cancel)
//   exit                      the program leaves the shell
#pragma once

#include <string>
#include <vector>

#include "ArvenaPhrases.h"
#include "ArvenaVehicle.h"

void ArvenaLog(const std::string &line);
// The language the shell handed over (0 English, 3 German, ...).
int ArvenaLanguage(void);
// A text that the program composes itself (with numbers or entered values),
// in the language of the shell and its encoding (ArvenaPhrases.h).
std::string ArvenaSay(ArvenaPhrase ePhrase, const std::vector<std::string> &args = {});
// Sleeps without spinning.
void ArvenaSleepMs(int iMilliseconds);

// A menu that remembers the item chosen last and the page it was on, so
// that it opens again where the user left it.
struct ArvenaMenu {
    const char *szName;
    unsigned int uiTitle;
    std::vector<unsigned int> items;
    int iSelected = 0xFF;
    unsigned short usFirstVisible = 0xFF;
};
// Shows the menu: the item chosen, or -1 for BACK (or a lost shell).
int ArvenaShowMenu(ArvenaMenu &menu);

// The trouble codes of a unit; the list is left with BACK.
void ArvenaShowTroubleCodes(const char *szName, ArvenaSystem eSystem);
// Asks, clears (with a progress message) and reports the codes left.
void ArvenaClearTroubleCodes(const char *szName, ArvenaSystem eSystem);

// Live data until the user leaves: one value per item (name IDs).  Values
// follow the vehicle's clock, which each page moves on by 0.4 s.
void ArvenaLiveData(const char *szName, const std::vector<unsigned int> &items);
// Measuring groups: items with a unit, paged group by group (paging past
// the first or last page of a group shows the previous or next group; the
// groups form a ring).  Groups of one screen should have the same number of
// items: the shell keeps a live screen as long as its item count stays.
struct ArvenaGroupItem {
    unsigned int uiItem;
    unsigned int uiUnit;
};
typedef std::vector<ArvenaGroupItem> ArvenaGroup;
void ArvenaLiveGroups(const char *szName, const std::vector<ArvenaGroup> &groups);
// The compact page (names and values, at most 255 items a group), paged
// group by group as ArvenaLiveGroups.
void ArvenaLiveQuick(const char *szName, const std::vector<std::vector<unsigned int>> &groups);
// Lets the user choose items of the list (the choice is kept in selected,
// one flag per item) and shows them as live data; back leaves.
void ArvenaSelectLiveData(const char *szName, const std::vector<unsigned int> &items, std::vector<bool> &selected);

// An actuation test: the buttons (the last one is EXIT) switch the vehicle's
// actuators; the items show what they do.
struct ArvenaActuationTest {
    const char *szName;
    unsigned int uiTitle;
    std::vector<unsigned int> buttons;
    std::vector<unsigned int> items;
};
void ArvenaRunActuationTest(const ArvenaActuationTest &test);

// Message boxes (types 1 to 6) with their log lines; the button's answer.
int ArvenaMessage(const char *szName, unsigned int uiMessage, unsigned int uiTitle, unsigned short usType);
// Composed messages (with numbers or entered values) carry their texts.
int ArvenaMessageText(const char *szName, const std::string &message, const char *szTitle, unsigned short usType);
