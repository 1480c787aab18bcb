/*
 * Defines the four shared font handles, each starting null until assigned.
 */
#include "widgets/SharedFonts.h"

PLOGFONT pFontMenuTitle = nullptr;
PLOGFONT pFontMenuText = nullptr;
PLOGFONT pFontButtonText = nullptr;
PLOGFONT pFontCoordinateText = nullptr;
