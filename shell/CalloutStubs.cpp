// Stand-ins for the box link and printing modules until they are built.  Each
// does the least that keeps the process family sound:
//   - ResetBox does nothing and reports success;
//   - DownloadAtCommunicationProcess reports "download file not found" (step
//     -4) to the show process, so a download dialog ends with a failure
//     instead of waiting, and returns -17;
//   - there is no printer: open_printer returns null, so the print process
//     answers every line as for a missing printer;
//   - AddPrintData acknowledges the request to the show process.
#include <signal.h>

#include "shell/Callouts.h"
#include "shell/MultiProcess.h"

int bIsPrinting = 0;

int ResetBox(int)
{
    return 0;
}

int DownloadAtCommunicationProcess(void)
{
    const unsigned char report[2] = {static_cast<unsigned char>(-4), 0};
    CommunicationProcessSendDataToShowProcessWaitAnswer(CPT_DOWNLOAD, report, sizeof report);
    return -17;
}

void AddPrintData(unsigned char *)
{
    if (iShowProcessID > 0)
        kill(iShowProcessID, SIGUSR2);
}

PRINTER *open_printer(const char *)
{
    return nullptr;
}

void close_printer(PRINTER *)
{
}

int PrinterOK(PRINTER *, const char *)
{
    return 1;
}

int pprintf(PRINTER *, const char *, ...)
{
    return 0;
}
