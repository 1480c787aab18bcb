// The box link's part of the process family's work: HomeKey resets the box,
// the communication process runs the downloads.
#include "box/Communication.h"
#include "box/Download.h"
#include "shell/MultiProcess.h"

void BoxAttachToProcessFamily(void)
{
    static const BoxOperations s_operations = {ResetBox, DownloadAtCommunicationProcess};
    SetBoxOperations(&s_operations);
}
