// Operations of other modules that the process framework calls: the box reset
// and the download run (box link), the print-queue flag and request
// acknowledgement, and the printer (printing).  Their stand-ins live in
// CalloutStubs.cpp until those modules are built; then this header includes
// theirs and CalloutStubs.cpp goes.
#pragma once

// Box link: sends the reset text of mode 0 (normal operation) or 1 (loader).
int ResetBox(int iMode);
// Box link: the program download run of the communication process; returns
// the run's result code.
int DownloadAtCommunicationProcess(void);

// Print queue: 1 while a report is being queued (data-stream pages are then
// answered at once and not shown).
extern int bIsPrinting;
// Print queue, print process side: acknowledges the print request standing in
// the channel by signalling the show process.  Runs inside the SIGUSR2 handler.
void AddPrintData(unsigned char *pPrintChannel);

// Printer device.
struct PRINTER;
// Opens the printer (null path: the default device); null when it cannot.
PRINTER *open_printer(const char *szDevice);
void close_printer(PRINTER *pPrinter);
// 0 when the printer is ready, 1 when it is not.
int PrinterOK(PRINTER *pPrinter, const char *szText);
int pprintf(PRINTER *pPrinter, const char *szFormat, ...);
