// The picture viewer: a picture page of the make's picture library over the
// show window -- a bitmap with a title and an information text, flash
// points on it that blink and open the page they link to, and a BACK / OK /
// HELP bar.  Leaving the page answers the diagnostic program.
//
// How the show window wires it (the viewer has no window of its own; it
// draws into the show window and takes its messages):
//   - packet code 11 (CPT_PICTURE): OnCreateShowPicture(hShowWnd, ID), the
//     ID read big-endian from payload bytes 0 to 3 (GetBigEndian32 on
//     pShowData; the packet copy is padded with zero bytes, so a shorter
//     payload reads as zeros).  It sets g_iShowPicture to 1, shows the page
//     and starts timer PICTURE_TIMER_ID on the show window.  Nothing is
//     answered here: the page answers when the user leaves it.
//   - MSG_LBUTTONDOWN / MSG_LBUTTONUP while g_iShowPicture is 1 (and no
//     message box covers the screen): OnShowPictureLButtonDown(lParam) /
//     OnShowPictureLButtonUp(lParam) instead of the show window's lists.
//   - MSG_TIMER while g_iShowPicture is 1: OnTimerShowPicture(wParam).
//   - MSG_PAINT while g_iShowPicture is 1 (and no message box covers the
//     screen): DrawPicture(hdc) into the off-screen context instead of the
//     show window's lists.
//   - MSG_CLOSE of the show window: OnShowPictureDestroy().
//   - a request of another code that builds a screen while the page is
//     open (the program was restarted meanwhile): OnShowPictureDestroy()
//     first, so that the new screen is drawn and gets the taps.
// OK, or BACK on the first page, answers the diagnostic program, clears
// g_iShowPicture, stops the timer and invalidates the show window, whose
// own screen then shows again.
#pragma once

#include <string>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"

#define PICTURE_TIMER_ID 10
#define PICTURE_TIMER_PERIOD 30       // 0.3 s: the blink of the flash points
#define PICTURE_PATH_SIZE 128         // bitmap path, terminator included
#define PICTURE_INFO_SIZE 1024        // information text, terminator included
#define PICTURE_TITLE_SIZE 256        // page title, terminator included
#define PICTURE_RECORD_SIZE 2048      // bytes of a picture record read from the library
#define PICTURE_MAX_FLASH_POINTS 10   // flash points kept of one page
#define PICTURE_MAX_LEVELS 20         // pages that can be stacked by following flash points
#define PICTURE_NO_POINT (-10)        // x and y of a flash point whose record is missing

// Bar commands (items 0, 1 and 2 of the bar).
#define PICTURE_CMD_BACK 1000
#define PICTURE_CMD_OK 1001
#define PICTURE_CMD_HELP 1002

// The answer that ends the picture page: command code 6 with one byte 0.
#define PICTURE_ANSWER_CODE 6

// Screen areas (left, top, right, bottom; right and bottom inclusive).
extern const RECT PICTURE_RC_BODY;     // 0, 0, 239, 258: title and page
extern const RECT PICTURE_RC_BUTTON;   // 0, 261, 239, 299: BACK / OK / HELP
extern const RECT PICTURE_RC_PICTURE;  // 0, 24, 239, 189: the bitmap's frame
extern const RECT PICTURE_RC_INFO;     // 0, 189, 239, 258: information box

// The page shown.
struct ShowPictureRecord {
    char szBmpPath[PICTURE_PATH_SIZE];  // empty: no bitmap
    int bPathTooLong;                   // the path was cut to fit: never loaded
    int iFlashPointNum;                 // 0 to PICTURE_MAX_FLASH_POINTS
    POINT FlashPoint[PICTURE_MAX_FLASH_POINTS];  // bitmap coordinates
    unsigned int uiFlashPointID[PICTURE_MAX_FLASH_POINTS];
    char szInformation[PICTURE_INFO_SIZE];
};

// 1 while the picture page covers the show window.
extern int g_iShowPicture;

// ---------------------------------------------------------------- records
// Reads a number at *ppText: skips to the first decimal digit; "0x" or "0X"
// there selects base 16, otherwise base 10; then every following hexadecimal
// digit (0-9, A-F, a-f, in either base) is taken as a digit value, so
// "12AB" reads as 1311.  *ppText moves behind the number.  No digit before
// the terminating zero (or an empty text) gives 0 and leaves *ppText as it
// was.  The value is kept modulo 2^32.
unsigned int GetIntegerFromString(const char **ppText);

// The fields of a picture record: a text of two skipped fields ended by
// ",", the bitmap name and, optionally, the information and title text IDs;
// a zero byte; the flash-point count and IDs.
struct PictureRecord {
    std::string strBitmapName;  // empty when the record names none
    int bTextFollows = 0;       // the first text goes on after the name
    int bHasInfoID = 0;
    unsigned int uiInfoID = 0;
    int bHasTitleID = 0;
    unsigned int uiTitleID = 0;
    int iFlashPointNum = 0;     // at most PICTURE_MAX_FLASH_POINTS, and no more than IDs given
    unsigned int uiFlashPointID[PICTURE_MAX_FLASH_POINTS] = {};
};

// Parses iLength bytes of a picture record (not terminated; zero bytes
// separate its texts).  Always fills *pRecord; returns 0, or -1 for a null
// record or text.
int ParsePictureRecord(const char *pText, int iLength, PictureRecord *pRecord);

// The x and y of a flash-point record (its first two numbers, each at most
// 32767).  0, or -1 when the record does not hold two numbers.
int ParseFlashPointRecord(const char *pText, int iLength, int *pX, int *pY);

// ---------------------------------------------------------------- the page
// Opens the page of a picture ID over the window (the show window): creates
// the title list and the bar, sets g_iShowPicture, level 0, loads the page,
// repaints and starts the blink timer.  0, or -1 when the lists cannot be
// made (nothing is shown then and g_iShowPicture stays 0).
int OnCreateShowPicture(HWND hWnd, unsigned int uiPictureID);

// Fills the page from the picture library.  0 when the ID was found; -1
// when it was not (or the library is missing): the page stays as it was.
int LoadPicture(unsigned int uiPictureID);

// Paints the page (toggling the blink phase first).
void DrawPicture(HDC hdc);

// The show window's timer: a tick of PICTURE_TIMER_ID repaints the page.
void OnTimerShowPicture(int iTimerID);

// Pen input of the show window while the page is shown (lParam: x low 16
// bits, y high 16 bits, screen coordinates).  Pen-up on a flash point
// opens the page it links to.
void OnShowPictureLButtonDown(LPARAM lParam);
void OnShowPictureLButtonUp(LPARAM lParam);

// The bar: 0 BACK, 1 OK, 2 HELP.
void OnClickShowPictureToolbar(int iIndex);

// Destroys the lists, stops the timer and clears g_iShowPicture.
void OnShowPictureDestroy(void);

// ---------------------------------------------------------------- inspection
const ShowPictureRecord *ShowPicturePage(void);
int ShowPictureLevel(void);
unsigned int ShowPictureIDAt(int iLevel);  // 0 outside 0..PICTURE_MAX_LEVELS - 1
int ShowPictureFlashBlack(void);
ListCtrl *ShowPictureBody(void);
ListCtrl *ShowPictureBar(void);
