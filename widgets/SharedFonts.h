// The fonts every screen's list controls share.  A null handle selects the
// system font.  Nothing creates them yet; the shell destroys those that exist
// when it ends (OnExitSystem).
#pragma once

#include "platform/gui.h"

extern PLOGFONT pFontMenuTitle;
extern PLOGFONT pFontMenuText;
extern PLOGFONT pFontButtonText;
extern PLOGFONT pFontCoordinateText;
