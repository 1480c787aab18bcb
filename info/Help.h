// The help window: a help topic's text in pages, with PAGE UP, PAGE DOWN and
// OK.  The caller names a topic and, for trouble codes and data-stream items,
// the 4-byte text ID of the selected entry; the text comes from the shell's
// help library or from the make's trouble-code or data-stream help library.
// CreateHelpWnd runs the window's own message loop and returns when the
// window has been closed.
#pragma once

#include <string>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"

// Topics (unsigned 8-bit).  The diagnostic screen kinds 1, 2, 3, 4, 13 and
// 14 are topics of their own.
#define HELP_TOPIC_PICTURE 11
#define HELP_TOPIC_RECORD_FIRST 21   // 21..25: the recording dialogs
#define HELP_TOPIC_RECORD_LAST 25
#define HELP_TOPIC_MAKE_LIST 96
#define HELP_TOPIC_VERSION_LIST 97
#define HELP_TOPIC_MAIN_WINDOW 98

#define HELP_TEXT_SIZE 4096      // bytes of help text taken from a library
#define HELP_PAGE_ROWS 19        // text rows shown on one page

// The help window; 0 while none is open.
extern HWND g_hHelpWnd;

// Opens the help window over the owner (which hosts it) for a topic and, for
// trouble codes and data stream items, the 4-byte text ID of the selected
// entry (null: none).  Returns when the window closes.  Nothing happens when
// the window cannot be created or a help window is open already.
void CreateHelpWnd(HWND hOwner, unsigned char ucType, const unsigned char *pID);

// The creation record of the help window: 0, 0, 240 x 300, white, caption
// " ", procedure HelpWndProc, hosted by hOwner.
void InitHelpCreateWndInfo(PMAINWINCREATE pCreateInfo, HWND hOwner);
int HelpWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// Builds the content of the open help window (g_hHelpWnd) for a topic and
// text ID.  Returns the number of pages, or -1 when no help window is open or
// its lists cannot be made.
int OnCreateHelp(unsigned char ucType, const unsigned char *pID);

// The help text of a topic and ID before layout: the library text, "Not
// found help text", the "please select" messages of a topic given without an
// ID, or an empty text for an unknown topic.
std::string HelpTextOf(unsigned char ucType, const unsigned char *pID);

// The text list (one item per page) and the button bar of the open help
// window; null while none is open.
ListCtrl *HelpTextList(void);
ListCtrl *HelpButtonBar(void);
