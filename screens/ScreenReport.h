// Printed reports of the diagnostic screens: the report frame every report
// shares (header and footer) and the reports of the screens.  Reports are
// queued line by line into the print queue.
#pragma once

#define REPORT_LINE_WIDTH 32          // characters of a report line
#define REPORT_LINE_WIDTH_ARABIC 38
#define REPORT_MENU_WIDTH 30          // menu items are laid out narrower
#define REPORT_MENU_WIDTH_ARABIC 36
#define REPORT_BOX_LINE_WIDTH 31      // the box line is cut to this
#define REPORT_BOX_LINE_WIDTH_ARABIC 37

// Queues the header (lines 1 to 7, the last the screen title) and sets
// bIsPrinting.  Returns 0, or the failure of GetVersion or GetLocalTime: the
// header then stops before that line.
int SendPrintHead(const char *szTitle);
// Queues the custom lines, the closing line and three blank lines, and
// clears bIsPrinting.
void SendPrintTail(void);
// The box line: "CORTALIX: " and the box's serial number, cut to 31
// characters (37 in Arabic) and to the buffer.  0, or -50 for a null buffer
// or a size below 2.
int GetVersion(char *pBuffer, int iSize);
// The date line: "DATE: ", the date, a blank, the time, a blank, in the
// current language's formats.  0; -50 for a null buffer; -1 when the local
// time is not available; -2 when the line does not fit the buffer.
int GetLocalTime(char *pBuffer, int iSize);

// Queues the rows of a laid-out text of iWidth characters per row.
void QueueReportRows(const char *pText, int iWidth);

// The report of the menu on display (the show window's packet copy).
// Returns 0, or -1 when no menu packet is there.
int PrintMenu(void);
// The report of the trouble codes on display: "Total codes: NNN" as title,
// then per code a line "CODEnnn:" and the code's rows.  Returns 0, or -1
// when no trouble code packet is there.
int PrintTroubleCode(void);
// The report of the data-stream page just taken in (the show window's
// packet copy): per item its name, value and unit.  Called by the
// data-stream screen once for each pending request.  Returns 0, or -1 when
// no data-stream page of the screen is there.
int PrintDataStream(void);
// The report of the actuation test page just taken in (the show window's
// packet copy): the screen's title, then per item its name, value and unit.
// Called by the actuation test screen once for each pending request.
// Returns 0, or -1 when no actuation test page is there.
int PrintActiveTest(void);
