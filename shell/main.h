// Start-up, the main window and shutdown of the show process.
//
// MiniGUIMain sets the character set and the working directory, brings up
// the language and the data file names, forks the communication and print
// processes and runs the one main window of the shell: both logos, the START
// button, the toolbar (QUIT, a disabled blank, BOX INFO., HELP), a line of
// scrolling text and the idle-time pump of the print queue.  When the message
// loop ends (QUIT) it shuts the process family down.
#pragma once

#include "platform/gui.h"
#include "resources/ShellProfile.h"
#include "widgets/SharedFonts.h"

// The logos: the first spelling, then the second when the first cannot be
// loaded.
#define MAIN_LOGO1_FILE "RES/KOVO.BMP"
#define MAIN_LOGO1_FILE_2 "res/kovo.bmp"
#define MAIN_LOGO2_FILE "RES/BRIVEL.BMP"
#define MAIN_LOGO2_FILE_2 "res/brivel.bmp"
#define MAIN_LOGO1_X 30
#define MAIN_LOGO1_Y 25
#define MAIN_LOGO1_W 180
#define MAIN_LOGO1_H 130
#define MAIN_LOGO2_X 15
#define MAIN_LOGO2_Y 20

// The scrolling text is redrawn and moved on by timer 158 every 0.3 s.
#define MAIN_TIMER_ID 158
#define MAIN_TIMER_PERIOD 30
#define MAIN_SCROLL_TEXT_SIZE 200

// Commands of the main window (word parameter of MSG_COMMAND).
#define MAIN_CMD_NONE 0
#define MAIN_CMD_START 1
#define MAIN_CMD_QUIT 2
#define MAIN_CMD_BOX_INFO 3
#define MAIN_CMD_HELP 4
// Help page of the main window.
#define MAIN_HELP_PAGE 98

// The entry of the show process.  Returns 0 after a normal shutdown, -1 when
// the window system extensions, the process family and its channels, or the
// main window cannot be set up.
int MiniGUIMain(int argc, const char *argv[]);

// Fills the main window's creation record (0, 0 to 240, 300, no caption bar,
// light white background, MainWndProc).
void InitMainWndCreateInfo(PMAINWINCREATE pCreateInfo);
int MainWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// Data file names of system start, then the language the device asks for.
void OnEnterSystem(void);
// Destroys the shared fonts that exist.
void OnExitSystem(void);

// Draws the scrolling text from its current position and, when bAdvance is
// set, moves it on by one character (two bytes for a double-byte character)
// or back to the start of the line after its end.  Does nothing while the
// main window's lists do not exist.
void MoveText(HDC hdc, int bAdvance);
// The scrolling line and the offset of its next first character, for tests.
const char *MainWndScrollText(void);
int MainWndScrollPosition(void);
