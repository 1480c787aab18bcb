// The home / back / print / help bar: the second button bar of most
// diagnostic screens.  What each button does depends on the screen kind,
// the window identifier of the show window's body list.
#pragma once

#include "widgets/ListCtrl.h"

// Button indices.
#define TOOLBAR_HOME 0
#define TOOLBAR_BACK 1
#define TOOLBAR_PRINT 2
#define TOOLBAR_HELP 3

// Creates the bar as the show window's second button bar (pButtonData2):
// four columns "HOME", "BACK", "PRINT", "HELP".
ListCtrl *CreateHomeBackPrintHelpBar(void);

// The bars of the list screens (menu, trouble codes, stream selection):
// PAGE UP / PAGE DOWN (and OK when bWithOk) as the first bar, this bar as
// the second; body and both bars shown, the window invalidated.
void CreateListScreenBars(bool bWithOk);

void OnLButtonUp_HOMEBACKPRINTHELP(int iItem);
void OnPreDraw_HOMEBACKPRINTHELP(ListCtrl *pList);

// 1 when the current screen kind has no help library file, else 0.
int NoHelpFile(void);
