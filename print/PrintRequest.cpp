// What the process family calls of the print queue module: the report flag
// that the show process's dispatcher consults, and the print process's part
// of a print request (the printer check and the acknowledgement).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "print/PrintInterface.h"
#include "print/PrintQueue.h"
#include "print/soft-print.h"
#include "resources/Language.h"
#include "shell/DisplayLayout.h"
#include "shell/MultiProcess.h"

int bIsPrinting = 0;

// A state check that keeps giving no state (values outside 0..4) is taken as
// a printer error after this many tries instead of asking for ever.
static const int PRINTER_STATE_TRIES = 100;
// A state the device may report besides those of PrintInterface.h; the
// printer prints then.
static const int PS_READY_TOO = 3;

// The printer's state, one of 0 to 4.
static int PrinterState(PRINTER *pPrinter)
{
    for (int i = 0; i < PRINTER_STATE_TRIES; ++i) {
        const int iState = check_printer_state(pPrinter);
        if (iState >= PS_READY && iState <= PS_ERROR)
            return iState;
    }
    return PS_ERROR;
}

// 0 for a ready state; 1 for the others, named on the console.
static int ReportState(int iState)
{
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

int PrinterOK(PRINTER *pPrinter, const char *)
{
    return ReportState(PrinterState(pPrinter));
}

void AddPrintData(unsigned char *)
{
    // Only kill() here: this runs inside a signal handler.
    if (iShowProcessID > 0)
        kill(iShowProcessID, SIGUSR2);
}

// ---------------------------------------------------------------- asking the user
// Number of the print process's last message request: never 0, which marks
// the show process's answers.
static unsigned char s_ucMessageID = 0;

// Asks the user, through the show process, what to do about a printer that
// is not ready (iState; -1: no printer at all): a "RETRY" / "CANCEL" box with
// the fault.  Returns true for RETRY.  Without an answer that can be read
// (no show window, for one: the show process cancels at once) it is CANCEL.
static bool AskRetry(int iState)
{
    unsigned char *pArea = pPrintShareAddress;
    if (pArea == nullptr || iShowProcessID <= 0)
        return false;
    const int iLanguage = GetLanguage();
    int iMessage = ST_PRINTER_ERROR;
    if (iState == PS_PAPEROUT)
        iMessage = ST_NO_PAPER;
    else if (iState == PS_OFFLINE || iState < 0)
        iMessage = ST_NOT_ONLINE;
    std::string payload(1, static_cast<char>(MESSAGE_BOX_TYPE_RETRYCANCEL));
    payload += ShowText[ST_PRINT][iLanguage];
    payload += '\0';
    payload += ShowText[iMessage][iLanguage];
    payload += '\0';
    if (++s_ucMessageID == 0)
        s_ucMessageID = 1;
    if (PacketWrite(pArea, PRINT_MESSAGE_AREA_SIZE, s_ucMessageID, CPT_MESSAGE_BOX, payload.data(),
                    payload.size()) < 0)
        return false;
    NotifyShowProcessPrintMessageWaitAnswer();
    // The answer frame: packet ID 0, the same code and the button's byte.
    size_t n = 0;
    const unsigned char *pAnswer = PacketPayload(pArea, PRINT_MESSAGE_AREA_SIZE, &n);
    const bool bRetry = pAnswer != nullptr && pArea[PACKET_ID] == 0 && pArea[PACKET_CODE] == CPT_MESSAGE_BOX &&
                        n == 1 && pAnswer[0] == MESSAGE_BOX_ANSWER_RETRY;
    // Read: the area is free again, so that no later signal takes it for a
    // request or an answer.
    memset(pArea, 0, PRINT_MESSAGE_AREA_SIZE);
    return bRetry;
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
// was switched off and on again in between is found.  A printer that is not
// ready, or not there, is reported to the user, who may have it tried again.
static int PrintLineOperation(const char *szText)
{
    for (;;) {
        if (s_pPrinter == nullptr)
            s_pPrinter = open_printer(nullptr);
        if (s_pPrinter == nullptr) {
            if (AskRetry(-1))
                continue;
            return -1;
        }
        const int iState = PrinterState(s_pPrinter);
        if (ReportState(iState) == 0)
            break;
        if (!AskRetry(iState))
            return 1;
    }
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
