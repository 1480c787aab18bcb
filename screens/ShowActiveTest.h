// The actuation test screen (code 9): live values of the parts a test
// drives, the test's own buttons under them and a PAGE UP / PAGE DOWN /
// PRINT bar.
//
// The diagnostic program sends the page again and again with fresh values.
// The first page after any other screen builds the screen and fixes its
// title and buttons; every later page only renews the rows, so the title,
// the buttons, their scroll position and the rows' page stay.  A button
// press is not answered at once: it goes back with the answer to the next
// page, and the buttons stay greyed until that page has taken it.  More
// than four buttons scroll between two arrows, four at a time.
#pragma once

#include "widgets/ListCtrl.h"

#define ACTIVE_TEST_ROW_SIZE 1024     // bytes of one laid-out row
#define ACTIVE_TEST_TEXT_SIZE 1024    // bytes of a button or title text from the library
#define ACTIVE_TEST_BAR_COLUMNS 4     // test buttons in view when they scroll

// Builds the screen (first page) or renews its rows with the page in the
// packet copy of the show window.  Pending PRINT requests are served from
// this page.
void OnCreateActiveTest(void);

// The test's buttons: a press notes the button for the next page's answer
// (only a button of the screen on display, once a page); the pre-draw greys
// them all while the press waits, and a lone empty button always.
void OnLButtonUp_ActiveTestButton(int iItem);
void OnPreDraw_ActiveTestButton(ListCtrl *pList);
// The arrows move the buttons in view one to the left or right; each is
// greyed when the buttons cannot move further its way.
void OnLButtonUp_LeftArrow(int iItem);
void OnPreDraw_LeftArrow(ListCtrl *pList);
void OnLButtonUp_RightArrow(int iItem);
void OnPreDraw_RightArrow(ListCtrl *pList);

// The title of the actuation test on display, fixed by its first page.
const char *ActiveTestTitle(void);
// Test buttons on the screen (0: the bar holds one empty, disabled button).
int ActiveTestButtons(void);

// Reading a code-9 packet (header included), within its payload; 0 / null
// for any other packet.
// Button IDs that lie inside the packet: the button count, or fewer when the
// packet ends before them.
int ActiveTestPageButtons(const unsigned char *pPacket);
// Items that lie wholly inside (ID and terminated value text): the item
// count, or fewer when the packet ends before them.
int ActiveTestPageItems(const unsigned char *pPacket);
// The ID of item k (its value is PacketText(pPacket, k)); null when it does
// not lie inside.
const unsigned char *ActiveTestItemID(const unsigned char *pPacket, int k);
// The title ID behind the last item; null when the page has none (fewer
// than 4 bytes follow, or the items run off the packet).
const unsigned char *ActiveTestTitleID(const unsigned char *pPacket);
