// The print-queue tests run the process family (compiled into test_print from
// its sources) without the box link: these stand in for its two operations
// that the family calls.  Neither is reached by a print test.
#include "shell/Callouts.h"

int ResetBox(int)
{
    return 0;
}

int DownloadAtCommunicationProcess(void)
{
    return -17;
}
