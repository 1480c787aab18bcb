// Message boxes: a titled message with answer buttons drawn over the screen
// on display, which shows again once a button has answered.  A diagnostic
// program sends them with code 6 (its answer: the button pressed) and code 5
// (a message without answer buttons that replaces the screen; answered when
// it is taken in).  The print process sends them through the print channel
// to report a printer that is not ready; those are answered to the print
// process and cover every screen, a box of the diagnostic program too.
//
// A message longer than a page (17 rows) gets PAGE UP and PAGE DOWN
// between its answer buttons; they page and never answer.
#pragma once

#include <string>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"

#define MESSAGE_BOX_TEXT_SIZE 8192  // bytes of a laid-out message of a box
#define INVALID_MESSAGE_BOX_TEXT "Invalid message box id!"

// Origin of a box: the wParam of the packet-ready message.
#define MESSAGE_BOX_FROM_PRINT 0
#define MESSAGE_BOX_FROM_DIAGNOSE 1

// Builders (the show window's dispatch).  The diagnostic program's box
// reads the show window's packet copy, the print process's box its copy of
// the print channel's message area.  OnCreateMessageBox takes codes 6 and,
// from the print process, 5: a message from the print process without
// answer buttons gets an "OK" that only closes it (it was answered already).
void OnCreateNoButtonBox(void);
void OnCreateMessageBox(int iOrigin);

// Button-up procedures of the bars: the paged bar (first button, PAGE UP,
// PAGE DOWN, last button) and the plain one (first, last) of the diagnostic
// program's box; the print process's box takes both.
void OnLButtonUp_MessageBox_TestCar(int iItem);
void OnLButtonUp_MessageBox_TestCar_Nopage(int iItem);
void OnLButtonUp_MessageBox_Print(int iItem);
// Greys PAGE UP and PAGE DOWN where the message cannot page.
void OnPreDraw_MessageBoxPAGEUPDOWN(ListCtrl *pList);

// The show window closes: a print process's box still standing is answered
// with the button that dismisses it (CANCEL, NO or OK), so that the print
// process does not wait for ever.
void MessageBoxOnShowWndClose(void);

// The length of the longest line of a text, lines counted between line
// feeds (each line after the first counts its leading line feed).
int MaxTextLen(const char *pText);
// A message laid out in rows of iWidth characters (escaped line ends "\n"
// taken as line ends), at most iSize - 1 bytes of it: as it is when it fits
// one row, else in whole rows padded with blanks.  Unlike the list layout of
// one column (at most 1024 bytes), a long message keeps all of its rows that
// fit iSize.
std::string LayOutMessage(const char *pText, int iWidth, int iSize);
// The body list of a box or input screen in *ppList (replaced): titled,
// display only, item interval 3, the title font, the given item format; its
// one item is the message laid out in rows as wide as its longest line (at
// most the list's width), of at most iSize bytes.  Returns the list (null
// when it cannot be made).
ListCtrl *CreateMessageBody(ListCtrl **ppList, const RECT &rcArea, int iWndID, const char *pTitle,
                            const char *pMessage, int iSize, UINT uItemFormat);
