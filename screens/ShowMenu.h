// The menu screen (code 1): a titled list of choices; the answer is the
// index of the item tapped and the first visible item, so that the
// diagnostic program can reopen the menu at the same page.
#pragma once

#include <string>

#include "resources/SearchID.h"
#include "widgets/ListCtrl.h"

#define MENU_TEXT_SIZE 1024  // bytes of a menu text taken from the library

// Builds the menu screen from the packet copy of the show window.
void OnCreateMENU(void);
// The body's button-up procedure: answers the item tapped, once per packet.
void OnLButtonUP_MENU(int iItem);
// The body's pre-draw procedure: greys the items once the menu is answered.
void OnPreDraw_MENU(ListCtrl *pList);

// The title of a menu whose title ID is pID: "SELECT MENU" (current
// language) for FF FF FF FF, the ID's text in the library, or szNotFound
// formatted with the four ID bytes (unsigned ints) when it is missing.
// An empty text for a null ID.
std::string MenuTitleText(const unsigned char *pID, FileIssue *pLib, const char *szNotFound);
