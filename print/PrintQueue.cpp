// The print queue of the show process and its idle-time pump.
#include "print/PrintQueue.h"

#include <cstdlib>
#include <cstring>

#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"

static PrintQueueNode *s_pFirst = nullptr;
static PrintQueueNode *s_pLast = nullptr;

int Init_PrintQueue(void)
{
    return DeleteAll_PrintQueue();
}

int Add_PrintQueue(const char *szText)
{
    if (szText == nullptr)
        return -50;
    const size_t n = strlen(szText) + 1;
    char *pCopy = static_cast<char *>(malloc(n));
    if (pCopy == nullptr)
        return -3;
    memcpy(pCopy, szText, n);
    PrintQueueNode *pNode = static_cast<PrintQueueNode *>(malloc(sizeof(PrintQueueNode)));
    if (pNode == nullptr) {
        free(pCopy);
        return -3;
    }
    pNode->text = pCopy;
    pNode->next = nullptr;
    if (s_pLast == nullptr)
        s_pFirst = pNode;
    else
        s_pLast->next = pNode;
    s_pLast = pNode;
    return 0;
}

int IsEmpty_PrintQueue(void)
{
    return s_pFirst == nullptr;
}

char *GetFirst_PrintQueue(void)
{
    return s_pFirst != nullptr ? s_pFirst->text : nullptr;
}

int DeleteFirst_PrintQueue(void)
{
    PrintQueueNode *pNode = s_pFirst;
    if (pNode == nullptr)
        return -1;
    s_pFirst = pNode->next;
    if (s_pFirst == nullptr)
        s_pLast = nullptr;
    free(pNode->text);
    free(pNode);
    return 0;
}

int DeleteAll_PrintQueue(void)
{
    int iResult;
    while ((iResult = DeleteFirst_PrintQueue()) == 0) {
    }
    return iResult;
}

// Sends the front line.  Whatever the send returns the line leaves the queue:
// a line longer than the channel takes is dropped.
static void SendFirstLine(unsigned char *pChannel)
{
    const char *szText = GetFirst_PrintQueue();
    const size_t n = strlen(szText) + 1;
    if (n == 1) {
        // The pending flag cannot mark an empty line (its first byte is the
        // terminating zero): the result byte says "in flight" until the print
        // process has written the outcome, so that the next line cannot
        // overwrite this one before it was read.
        const unsigned char ucOldResult = pChannel[PRINT_LINE_RESULT];
        __atomic_store_n(&pChannel[PRINT_LINE_RESULT], static_cast<unsigned char>(PRINT_RESULT_IN_FLIGHT),
                         __ATOMIC_RELEASE);
        if (__PrintLine_PrintQueue(CPT_PRINT_LINE, szText, 1) != 0)
            pChannel[PRINT_LINE_RESULT] = ucOldResult;  // nobody will answer
    } else {
        // Longer than an int can say counts as too long as well.
        const int iLength = n > PRINT_LINE_MAX_PAYLOAD ? static_cast<int>(PRINT_LINE_MAX_PAYLOAD) + 1
                                                       : static_cast<int>(n);
        __PrintLine_PrintQueue(CPT_PRINT_LINE, szText, iLength);
    }
    DeleteFirst_PrintQueue();
}

void OnIdle(void)
{
    unsigned char *pChannel = pPrintShareAddress;
    if (IsEmpty_PrintQueue() || pChannel == nullptr)
        return;
    // The print process writes the result before it clears the pending flag.
    if (__atomic_load_n(&pChannel[PRINT_LINE_TAKEN], __ATOMIC_ACQUIRE) != 0)
        return;
    const unsigned char ucResult = __atomic_load_n(&pChannel[PRINT_LINE_RESULT], __ATOMIC_ACQUIRE);
    if (ucResult == 0)
        SendFirstLine(pChannel);
    else if (ucResult == 1)
        DeleteAll_PrintQueue();
    // PRINT_RESULT_IN_FLIGHT: an empty line is still being printed.
}
