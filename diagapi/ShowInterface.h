// Display interface of the diagnostic programs.
//
// A diagnostic program (DIAG.EXE of a vehicle version) is started by the
// shell.  It calls OnEnterDiagnosticProgram first: that joins the shell's show
// channel, announces the program and takes the start information (language,
// working directory, interface box information).  Every screen is then a
// request built in the show channel and sent to the shell, which answers when
// the user has acted.  OnExitDiagnosticProgram is the last call.
//
// Results are integers: 0 or a positive value for success, negative codes for
// failures (below).  Link the library "diagapi" inside this source tree; an
// installed tree offers the same as <cortalix/ShowInterface.h> with the
// library "cortalixdiag" (pkg-config cortalix-diag).  This header includes
// nothing and compiles on its own.
#pragma once

// ---------------------------------------------------------------- results
#define DIAG_ERR_CHANNEL (-1)   // not started by the shell, or the show channel cannot be had
#define DIAG_ERR_SIGNAL (-30)   // the SIGUSR1 handler cannot be installed
#define DIAG_ERR_ARGUMENT (-50) // a bad argument (display calls)

// ---------------------------------------------------------------- program frame
// The first call of every diagnostic program.  Returns 0, DIAG_ERR_SIGNAL, or
// DIAG_ERR_CHANNEL when the program was not started by the shell.
int OnEnterDiagnosticProgram(void);
// The last call: tells the shell that the program ends, waits for its answer
// and leaves the show channel.  Returns 0 on success.
int OnExitDiagnosticProgram(void);
// The SIGUSR1 handler installed by OnEnterDiagnosticProgram.  When the shell
// asks the program to quit, the program leaves at once (exit status 0).
void OnDiagnoseSignal(int iSignal);
// The language the shell passed at the start (0 English ... 15 Arabic, the
// only right-to-left one); the program's texts come from the libraries of
// that language.
int GetLanguage(void);
// Sends the request that stands in the show channel and waits for the answer,
// which then stands in the channel (read from byte 4 on).  Returns 0, or -1
// when the program has not entered or the shell cannot be reached.
int NotifyShowProcessDataReadyWaitAnswer(void);
// Begins a request of the given command code: length 4, the next packet ID,
// the code; bytes 4 and 5 are set to 0.  Returns 0 (-1 before entering).
int CommunicationPacketFormat(unsigned char ucCode);
// Writes the low iSize bytes (1 to 4) of the value big-endian into the buffer
// and returns iSize; any other size (or a null buffer) writes nothing and
// returns 0.
int WriteIntToBuffer(unsigned int uiValue, int iSize, unsigned char *pBuffer);

// Trouble-code text hook: fills szText (iSize = 48 usable bytes) with the
// zero-terminated display text of a trouble code ID.
typedef void (*PFGETTROUBLECODESTRING)(unsigned int uiTroubleCodeID, char *szText, int iSize);
// Installs the hook (null: no texts); returns the previous one.
PFGETTROUBLECODESTRING SetTroubleCodeCallBackFunction(PFGETTROUBLECODESTRING pfHook);

// Interface box information from the start information: software version 8,
// hardware version 8, production date 15 and serial number 13 bytes, each a
// zero-terminated text.
extern char g_BoxInformation[44];

// ---------------------------------------------------------------- display calls
// Lists are built in three steps: an initialising call begins the request,
// add calls append items, and a show call sends it and waits for the user.
// Nothing else may be sent in between: every answer overwrites the request
// in the show channel, so each screen starts with a call that begins a new
// request.  Byte layouts: shell/DisplayLayout.h.
//
// Common results: -1 when the program has not entered, when the request in
// the channel is not one that the call continues (an add or show call
// without its initialising call), when the shell's answer is malformed, or
// when an item would make the request longer than the show channel (4096
// bytes, or less when the shell made a smaller channel); -2 when a
// count is full; DIAG_ERR_ARGUMENT when texts do not fit one request or an
// argument is bad.  Text IDs are 4-byte IDs of the make's general text
// library, given as numbers (most significant byte first).

// Menu.  InitMenuID begins a menu with its title (0xFFFFFFFF: the standard
// title) and returns the result of AddMenuTextID.  AddMenuTextID appends one
// item; -2 when the menu already holds 255 IDs (the title and 254 items).
// ShowMenuGetSelectedItem sends the menu with the item to preselect and the
// first visible item (low 8 bits each, 0xFF none / default) and waits: it
// returns the chosen item (0-based) or -1 for back, and stores the first
// visible item of the answer through pFirstVisibleItem (may be null).
int InitMenuID(unsigned int uiTitleID);
int AddMenuTextID(unsigned int uiItemID);
int ShowMenuGetSelectedItem(int iSelectedItem, int iFirstVisibleItem, unsigned short *pFirstVisibleItem);

// Trouble codes.  AddTroubleCode appends a trouble code with its status
// (0xFFFFFFFF: no status) and the text the trouble-code hook gives (at most
// 48 characters; empty without a hook); a pair already in the list adds
// nothing (0).  ShowTroubleCode waits until the user leaves the list and
// returns 0.
int InitTroubleCode(void);
int AddTroubleCode(unsigned int uiTroubleCodeID, unsigned int uiStatusID);
int ShowTroubleCode(void);

// Data streams, refreshed by calling the whole sequence again and again.  A
// show call sends at most every 400 ms; a call that comes sooner sends
// nothing and returns 0.  A value text that is a plain decimal number is
// also drawn as a graph by the shell.  A null value text is an empty text.
// ShowDataStream returns 1 when the user left the data stream, else 0.
int InitDataStream(void);
int AddDataStreamItem(unsigned int uiNameID, const char *szValue);
int ShowDataStream(void);
// Pages with a unit per item.  ShowVwDataStream returns the user's action
// since the previous page: 0 none, 1 previous group, 2 next group, 255 back.
int InitVwDataStream(void);
int AddVwDataStreamItem(unsigned int uiNameID, unsigned int uiUnitID, const char *szValue);
int ShowVwDataStream(void);
// Sends the page built with InitDataStream and AddDataStreamItem as a
// code-13 page: its count narrowed to 8 bits and its items from payload
// offset 1.  Returns the user's action as ShowVwDataStream (0 when it was
// too soon to send); -1 without sending for a page of more than 255 items
// or when the channel holds no such page.
int ShowAudiDataStream(void);

// Stream selection: the items the user may choose for a data stream.
// AddStreamSelectBox returns -1 when the item (with its bit in the item
// bitmap) would not fit the request.  ShowStreamSelect sends the item
// bitmap of the items selected beforehand (one bit per item, item i in byte
// i / 8 under the mask 0x80 >> (i % 8); null: none) with the first visible
// item (limited to the item count), waits, copies the user's selection back
// into the bitmap and the first visible item through piFirstVisibleItem.
// Returns 1 when nothing is selected (the user pressed back), else 0.
int InitStreamSelectedBox(void);
int AddStreamSelectBox(unsigned int uiItemID);
int ShowStreamSelect(int *piFirstVisibleItem, unsigned char *pItemBitmap);
int ShowStreamSelectBox(int iFirstVisibleItem, unsigned char *pItemBitmap);

// Message boxes.  Types (buttons and their answers): 1 OK (0); 2 OK (0),
// CANCEL (1); 3 YES (2), NO (3); 4 RETRY (4), CANCEL (1); 5 no buttons:
// answered at once, the program goes on while the message stands (returns
// 0); 6 OK (0), PRINT (prints, does not answer).  Returns the button's answer.
constexpr int MB_TYPE_OK = 1;            // "OK"
constexpr int MB_TYPE_OKCANCEL = 2;      // "OK", "CANCEL"
constexpr int MB_TYPE_YESNO = 3;         // "YES", "NO"
constexpr int MB_TYPE_RETRYCANCEL = 4;   // "RETRY", "CANCEL"
constexpr int MB_TYPE_NO_BUTTON = 5;     // no buttons, answered at once
constexpr int MB_TYPE_OKPRINT = 6;       // "OK", "PRINT" (PRINT does not answer)
constexpr unsigned char MB_ANSWER_OK = 0;
constexpr unsigned char MB_ANSWER_CANCEL = 1;
constexpr unsigned char MB_ANSWER_YES = 2;
constexpr unsigned char MB_ANSWER_NO = 3;
constexpr unsigned char MB_ANSWER_RETRY = 4;
int ShowMessageBox(const char *szMessage, const char *szTitle, unsigned short usType);
int ShowMessageBoxID(unsigned int uiMessageID, unsigned int uiTitleID, unsigned short usType);

// Inputs.  InputInteger returns the unsigned 32-bit value typed, as an int.
// InputString copies the text typed (at most iSize - 1 characters, iSize
// taken as at most 4096) into pBuffer, zero-terminated, and returns its
// length; DIAG_ERR_ARGUMENT for a null buffer or a size below 1.
// InputStringEx is the same with OK and CANCEL (at most iSize - 2
// characters): -1 when cancelled; DIAG_ERR_ARGUMENT for a null prompt, title
// or buffer, a size below 1 or a non-empty initial text.
// InputNumericFunction asks for a number with iDecimals decimal places (0 to
// 5; others become 2), starting from dInitial; stores 1 (OK) or 0 (CANCEL)
// through pbOK (may be null) and returns the value typed.  With 0 decimal
// places the value is moved 0.1 away from zero, so that truncating it gives
// the integer typed.  When nothing could be sent it stores 0 and returns 0.
// The ...ID twins take text IDs; a text that is not found is replaced by a
// fixed text naming the ID.
int InputInteger(const char *szPrompt, const char *szTitle);
int InputIntegerID(unsigned int uiPromptID, unsigned int uiTitleID);
int InputString(const char *szPrompt, const char *szTitle, char *pBuffer, int iSize);
int InputStringID(unsigned int uiPromptID, unsigned int uiTitleID, char *pBuffer, int iSize);
int InputStringEx(const char *szPrompt, const char *szTitle, const char *szInitial, char *pBuffer, int iSize);
int InputStringExID(unsigned int uiPromptID, unsigned int uiTitleID, const char *szInitial, char *pBuffer,
                    int iSize);
double InputNumericFunction(const char *szPrompt, const char *szTitle, double dInitial, short sDecimals,
                            int *pbOK);
double InputNumericIdFunction(unsigned int uiPromptID, unsigned int uiTitleID, double dInitial, short sDecimals,
                              int *pbOK);

// Actuation test, refreshed like a data stream (at most every 300 ms).
// InitActiveTest (n, then n button IDs as unsigned ints) begins a page;
// DIAG_ERR_ARGUMENT for n below 0, -2 for n above 255.  ActiveTestAddButton
// adds a button before any item (-12 once items have been added, -2 at 255
// buttons).  AddActiveTestItem appends an item with its value text (null:
// empty); -2 at 255 buttons or 255 items.  ShowActiveTestItem sends the page
// and returns the index of the button pressed while the previous page was
// shown, 255 for none, or -1 when the page was not sent (too soon).
// ShowActiveTestItemUseTitleID gives the page a title from the text library.
int InitActiveTest(int n, ...);
int ActiveTestAddButton(unsigned int uiButtonID);
int AddActiveTestItem(unsigned int uiItemID, const char *szValue);
int ShowActiveTestItem(void);
int ShowActiveTestItemUseTitleID(unsigned int uiTitleID);

// Shows a picture of the make's picture library until the user leaves it;
// returns 0.
int ShowPicture(unsigned int uiPictureID);

// Asks for a file path (bMode non-zero or 0 and the three texts are passed to
// the dialog as they are; null texts are empty).  Copies the chosen path into
// pBuffer (at most iSize - 1 characters, zero-terminated) and returns the
// length of the whole path; DIAG_ERR_ARGUMENT for a null buffer or a size
// below 1.
int FileDialog(int iMode, const char *szText1, const char *szText2, const char *szText3, char *pBuffer,
               int iSize);
