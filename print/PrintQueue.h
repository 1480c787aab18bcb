// The print queue: every line the shell prints passes through here.
//
// Show process: the lines of a report are appended to an in-memory
// first-in-first-out queue; whenever the main window runs out of messages the
// pump (OnIdle) hands the line at the front to the print process through the
// print-line area of the print channel, one line in flight at a time.  The
// print process reports in two status bytes of that area, which the pump
// polls:
//   byte 304  pending flag: the line's first character while it waits; the
//             print process sets it to 0 once it has dealt with the line;
//   byte 305  result once 304 is 0: 0 printed, 1 printer not ready.
// After a failure (305 = 1) every line reaching the front finds the result
// still 1 and the whole queue is discarded: nothing is sent again.
//
// Print process: PrinterOK and AddPrintData (PrintRequest.cpp) are its part
// of the request handling of the process family (shell/MultiProcess.h), which
// gets them through PrintAttachToProcessFamily.  A printer that is not ready
// (or missing) when a line comes is reported to the user with a RETRY /
// CANCEL message box, asked through the message area of the print channel;
// RETRY checks again, CANCEL gives up the line.
#pragma once

struct PRINTER;

// A queued line: a heap copy of the text (zero-terminated) and the next node.
struct PrintQueueNode {
    char *text;
    PrintQueueNode *next;
};

// 1 while a report is being put together: the show process's dispatcher then
// answers data-stream pages at once and does not show them.
extern int bIsPrinting;

// Byte 305 while an empty line is in flight.  An empty line leaves the
// pending flag 0, so the pump marks the result byte instead; the print
// process overwrites it with the result when it has dealt with the line.
#define PRINT_RESULT_IN_FLIGHT 0xFF

// ---------------------------------------------------------------- show process
// Empties the queue; returns -1 (as DeleteAll_PrintQueue).
int Init_PrintQueue(void);
// Appends a copy of the line.  0; -50 for a null text; -3 when memory is
// short (nothing is queued).
int Add_PrintQueue(const char *szText);
// Non-zero when the queue is empty.
int IsEmpty_PrintQueue(void);
// The text at the front, or null when the queue is empty.
char *GetFirst_PrintQueue(void);
// Removes the front line: 0, or -1 when the queue is empty.
int DeleteFirst_PrintQueue(void);
// Removes every line; returns -1 (the result of the last DeleteFirst).
int DeleteAll_PrintQueue(void);
// The pump, run on every idle message of the main window: sends the front
// line when the channel is free and the last line printed, discards the whole
// queue when it failed, does nothing while a line is pending.
void OnIdle(void);

// ---------------------------------------------------------------- print process
// 0 when the printer is ready (state 0 or 3), 1 when it is not (offline,
// paper out, error); a not-ready state is named on the console.  The text is
// not touched.
int PrinterOK(PRINTER *pPrinter, const char *szText);
// Acknowledges the request standing in the print channel to the show process
// (SIGUSR2).  Runs inside the print process's SIGUSR2 handler.
void AddPrintData(unsigned char *pPrintChannel);

// Hands the process family the print queue's and the printer's part of
// printing (SetPrintOperations): the report flag, the acknowledgement and
// the print process's printer.  The shell's entry calls it at start-up.
void PrintAttachToProcessFamily(void);
