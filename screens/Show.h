// The show window: the one full-screen window in which every screen a
// diagnostic program asks for is drawn.  Requests arrive as the packet-ready
// message (2049) from the signal handlers of the show process; the window
// keeps a private copy of the packet, answers at once where no user action
// is needed, builds the screen from list controls and answers the diagnostic
// program when the user acts.
//
// The screen state below is module-wide and lives as long as the process,
// across show windows.  Screen builders set it; the toolbar and the page
// bars read it.
#pragma once

#include <cstddef>

#include "platform/gui.h"
#include "shell/WindowHandles.h"  // g_hShowWnd
#include "widgets/DataStream.h"
#include "widgets/ListCtrl.h"

// ---------------------------------------------------------------- geometry
// Rectangles are left, top, right, bottom, right and bottom inclusive.
extern const RECT SHOW_RC_WHOLE;          // 0, 0, 239, 299: start-up notice
extern const RECT SHOW_RC_BODY;           // 0, 0, 239, 220: list body
extern const RECT SHOW_RC_BUTTON1;        // 0, 223, 239, 261: first button bar
extern const RECT SHOW_RC_BUTTON2;        // 0, 261, 239, 299: second button bar
extern const RECT SHOW_RC_MESSAGE_BODY;   // 0, 0, 239, 239: message box text
extern const RECT SHOW_RC_MESSAGE_BUTTON; // 0, 242, 239, 299: message box buttons

// ---------------------------------------------------------------- screen state
// The diagnostic program's packet being shown (header included) and its
// size in bytes (its length field).  A few zero bytes follow the copy, so
// that the end of the payload reads as an empty text.
// The chosen vehicle make's directory name and the number of the version
// last tapped; the vehicle selection sets them, the show window reports them
// to the PC link when it opens.
extern char g_szVehiclesSystem[32];
extern float g_fVehiclesVersion;

extern unsigned char *pShareAddress;
extern int iShareLength;
extern unsigned char *pShowData;  // pShareAddress + 4: the payload
extern unsigned char ucShowType;     // code of the packet shown (0xFF: none yet)
extern unsigned char ucLastShowType; // code of the packet before it (0xFF: none)

// A request of the print process (message area of the print channel) is
// kept apart, so that it never disturbs the diagnostic screen underneath.
extern unsigned char *pPrintMessageAddress;
extern int iPrintMessageLength;

extern ListCtrl *pBodyData;  // window identifier = code of the screen that built it
extern ListCtrl *pButtonData1;
extern ListCtrl *pButtonData2;
extern ListCtrl *pButtonData3;
extern ListCtrl *pInputBoxData;
extern ListCtrl *pLeftArrowData;
extern ListCtrl *pRightArrowData;
extern ListCtrl *pMBBodyData_Print;
extern ListCtrl *pMBButtonData_Print;
extern ListCtrl *pMBBodyData_TestCar;
extern ListCtrl *pMBButtonData_TestCar;

// Values and sample history of the data stream on display (one item per
// data-stream item); made by its first page, freed when the window closes.
extern DataStream *pSaveDataStream;

extern int iShowBody, iShowInputBox, iShowButton1, iShowButton2, iShowButton3, iShowGraphic, iShowArrow;
extern int iShowPrintMessageBox, iShowTestCarMessageBox, g_iShowPicture;
extern int iFirstDataStreamPack;    // the next data-stream packet starts a new screen
extern int iFirstActiveTestPack;    // the next actuation-test packet starts a new screen
extern unsigned char ucBackStatus;  // data stream: 0 nothing, 1 previous, 2 next group, 0xFF back
extern unsigned char ucActiveTestButton;  // actuation test: button pressed, 0xFF none
extern int iForbidSendDataToDiagnose;     // 1 once the screen has answered its packet
extern int iShowGraphicNum;          // data stream: 0 values as text, 1 or 2 graphs a page
extern int s_iDecimalDigits;
extern int s_iPrintDataStreamTimes;  // pending data-stream reports
extern int s_iPrintActiveTestTimes;  // pending actuation-test reports

// Source of a packet-ready message (its wParam).
#define SHOW_SOURCE_PRINT_CHANNEL 0
#define SHOW_SOURCE_SHOW_CHANNEL 1

// ---------------------------------------------------------------- the window
// Creates and shows the show window hosted by hHosting.  0, or -1 when the
// window cannot be created (or one exists already).
int CreateShowWnd(HWND hHosting);
void InitShowCreateWndInfo(PMAINWINCREATE pCreateInfo, HWND hHosting);
int ShowWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// Sets the seven flags that say which lists are drawn and get taps.
void SetShowFlags(int iBody, int iInputBox, int iButton1, int iButton2, int iButton3, int iGraphic, int iArrow);
// Destroys *ppList and creates it anew; the old list is freed only once no
// tap on it is being handled any more.  Returns the new list (null when it
// cannot be made).
ListCtrl *ShowReplaceList(ListCtrl **ppList, const RECT &rcArea, uint32_t dwStyle, int iRowOrColumns,
                          ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw);
// Destroys *ppList (deferred like ShowReplaceList) and clears the pointer.
void ShowDestroyList(ListCtrl **ppList);
// The first visible item of the body list (0 when there is none).
int BodyFirstLine(void);
// Answers the diagnostic program: the answer frame with the code and data.
// Returns the result of SendDataToProcess.
int AnswerDiagnose(unsigned char ucCode, const void *pData, int iLength);

// 1 when the device-variant marker file exists, else 0.
int IsZelo(void);

// ---------------------------------------------------------------- reading packets
// Both take a whole packet (header included) and read only within the
// bytes its length field gives.  IDAddress returns the index-th 4-byte text
// ID, TextAddress the index-th zero-terminated text, by the packet's code.
// Null: the code has no such field, the index is beyond the packet's counts,
// or the field does not lie within the payload.  For walks over items of
// IDs and texts (codes 4, 5 to 8, 9's IDs, 13, 15, 16, 18) an item the walk
// cannot reach yields PayloadEnd(packet): nothing is to be read there.
// A text is only handed out with its terminating zero inside the payload;
// the one exception is field 3 of code 15, the byte of decimal places that
// follows its three texts.
const unsigned char *IDAddress(const unsigned char *pPacket, int iIndex);
const char *TextAddress(const unsigned char *pPacket, int iIndex);
// The first byte after the payload (the packet's length field), null for a
// malformed packet (length below 4).
const unsigned char *PayloadEnd(const unsigned char *pPacket);
// IDAddress / TextAddress results that lie inside the payload, else null.
const unsigned char *PacketID(const unsigned char *pPacket, int iIndex);
const char *PacketText(const unsigned char *pPacket, int iIndex);

// ---------------------------------------------------------------- page bars
// PAGE UP / PAGE DOWN / OK: first bar of the menu, trouble code and stream
// selection screens.
void OnLButtonUp_PAGEUPDOWNOK(int iItem);
void OnPreDraw_PAGEUPDOWNOK(ListCtrl *pList);
// PAGE UP / PAGE DOWN / PRINT: first bar of the actuation test screen.
void OnLButtonUp_PAGEUPDOWNPRINT(int iItem);
void OnPreDraw_PAGEUPDOWNPRINT(ListCtrl *pList);
