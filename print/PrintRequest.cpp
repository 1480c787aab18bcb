// What the process family calls of the print queue module: the report flag
// that the show process's dispatcher consults, and the print process's part
// of a print request (the printer check and the acknowledgement).
#include <signal.h>

#include <cstdio>

#include "print/PrintInterface.h"
#include "print/PrintQueue.h"
#include "print/soft-print.h"
#include "shell/MultiProcess.h"

int bIsPrinting = 0;

// A state check that keeps giving no state (values outside 0..4) is taken as
// a printer error after this many tries instead of asking for ever.
static const int PRINTER_STATE_TRIES = 100;
// A state the device may report besides those of PrintInterface.h; the
// printer prints then.
static const int PS_READY_TOO = 3;

int PrinterOK(PRINTER *pPrinter, const char *)
{
    int iState = PS_ERROR;
    for (int i = 0; i < PRINTER_STATE_TRIES; ++i) {
        iState = check_printer_state(pPrinter);
        if (iState >= PS_READY && iState <= PS_ERROR)
            break;
        iState = PS_ERROR;
    }
    const char *szName;
    switch (iState) {
    case PS_READY:
    case PS_READY_TOO:
        return 0;
    case PS_OFFLINE:
        szName = "PS_OFFLINE end";
        break;
    case PS_PAPEROUT:
        szName = "PS_PAPEROUT";
        break;
    default:
        szName = "PS_ERROR";
        break;
    }
    printf("%s\n", szName);
    fflush(stdout);
    return 1;
}

void AddPrintData(unsigned char *)
{
    // Only kill() here: this runs inside a signal handler.
    if (iShowProcessID > 0)
        kill(iShowProcessID, SIGUSR2);
}

// ---------------------------------------------------------------- the print process's printer
// The printer the print process holds open between lines.
static PRINTER *s_pPrinter = nullptr;

static int IsPrintingOperation(void)
{
    return bIsPrinting;
}

static int OpenPrinterOperation(void)
{
    s_pPrinter = open_printer(nullptr);
    return s_pPrinter != nullptr ? 1 : 0;
}

// A ready printer is opened afresh for every line, so that a printer that
// was switched off and on again in between is found.
static int PrintLineOperation(const char *szText)
{
    if (s_pPrinter == nullptr)
        return -1;
    if (PrinterOK(s_pPrinter, szText) != 0)
        return 1;
    close_printer(s_pPrinter);
    s_pPrinter = open_printer(nullptr);
    if (s_pPrinter == nullptr)
        return 1;
    pprintf(s_pPrinter, "%s\n", szText);
    return 0;
}

static void ClosePrinterOperation(void)
{
    if (s_pPrinter != nullptr)
        close_printer(s_pPrinter);
    s_pPrinter = nullptr;
}

void PrintAttachToProcessFamily(void)
{
    static const PrintOperations s_operations = {
        IsPrintingOperation, AddPrintData, OpenPrinterOperation, PrintLineOperation, ClosePrinterOperation,
    };
    SetPrintOperations(&s_operations);
}
