// Display interface frame: entering and leaving, packet header and numbering,
// the signal wait for answers, the number writer and the trouble-code hook.
#include "diagapi/ShowInterface.h"

#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "diagapi/ShowInterfacePacket.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "shell/CommunicationPacketFormat.h"

// The serial link module closes the program's port when the shell ends the
// program; programs that do not use that module link without it.
extern int CloseCommunicationPort(void) __attribute__((weak));

static unsigned char *s_pDiagnosticShareAddress = nullptr;
// Bytes of the show channel that requests and answers may use: the size the
// shell created the segment with, at most DIAG_PACKET_MAX (0 while outside).
static size_t s_nChannelLimit = 0;
static pid_t s_iShowProcessID = 0;
static unsigned char s_ucPacketID = 0;
static volatile sig_atomic_t s_ucFlagSignalReceive = 0;
static PFGETTROUBLECODESTRING s_pfGetTroubleCodeString = nullptr;

static void LeaveChannel(void)
{
    if (s_pDiagnosticShareAddress != nullptr)
        shmdt(s_pDiagnosticShareAddress);
    s_pDiagnosticShareAddress = nullptr;
    s_nChannelLimit = 0;
}

// The smallest show channel worth joining: a header and the two payload
// bytes that every request begins with.
constexpr size_t CHANNEL_MIN_SIZE = PACKET_HEADER_SIZE + 2;

// Opens the shell's show channel as it is: the shell decides its size, the
// program only looks it up.  Returns the segment id and its size, or -1 when
// there is no channel (or one too small to hold a request).
static int OpenShowChannel(size_t *pSize)
{
    int id = shmget(ChannelKey(SHOW_CHANNEL_KEY), 0, 0);
    if (id < 0) {
        perror("shmget");
        return -1;
    }
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) {
        perror("shmctl");
        return -1;
    }
    if (ds.shm_segsz < CHANNEL_MIN_SIZE) {
        fprintf(stderr, "show channel of %zu bytes is too small\n", static_cast<size_t>(ds.shm_segsz));
        return -1;
    }
    *pSize = ds.shm_segsz;
    return id;
}

int OnEnterDiagnosticProgram(void)
{
    size_t channelSize = 0;
    int id = OpenShowChannel(&channelSize);
    if (id < 0)
        return DIAG_ERR_CHANNEL;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnDiagnoseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        return DIAG_ERR_SIGNAL;
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        perror("shmat");
        return DIAG_ERR_CHANNEL;
    }
    s_pDiagnosticShareAddress = static_cast<unsigned char *>(address);
    s_nChannelLimit = channelSize < DIAG_PACKET_MAX ? channelSize : DIAG_PACKET_MAX;

    // The ready packet, then the ready signal to the communication process,
    // our parent; it answers with the start information.  A program without
    // such a parent (started by hand) has nobody to signal.
    CommunicationPacketFormat(CPT_DIAGNOSE_READY);
    pid_t parent = getppid();
    if (parent <= 1) {
        LeaveChannel();
        return DIAG_ERR_CHANNEL;
    }
    ChannelWait wait(SIGUSR1);
    s_ucFlagSignalReceive = 0;
    if (kill(parent, SIGUSR1) != 0) {
        wait.Restore();
        LeaveChannel();
        return DIAG_ERR_CHANNEL;
    }
    wait.Suspend(&s_ucFlagSignalReceive, 0);

    StartInformation info;
    if (StartInformationRead(s_pDiagnosticShareAddress, s_nChannelLimit, &info) != 0 ||
        info.iShowProcessID <= 1) {
        LeaveChannel();
        return DIAG_ERR_CHANNEL;
    }
    s_iShowProcessID = info.iShowProcessID;
    SetLanguage(info.iLanguage);
    if (chdir(info.szPath) != 0)
        perror("chdir");
    // The version directory holds the text libraries that the calls taking
    // text IDs read, as it does for the shell's screens.
    if (info.szPath[0] != '\0')
        InitFileName(info.szPath);
    memcpy(g_BoxInformation, info.boxInformation, BOX_INFORMATION_SIZE);
    return 0;
}

int OnExitDiagnosticProgram(void)
{
    if (s_pDiagnosticShareAddress == nullptr)
        return -1;
    CommunicationPacketFormat(CPT_EXIT);
    NotifyShowProcessDataReadyWaitAnswer();
    int result = shmdt(s_pDiagnosticShareAddress);
    s_pDiagnosticShareAddress = nullptr;
    s_nChannelLimit = 0;
    return result;
}

void OnDiagnoseSignal(int)
{
    s_ucFlagSignalReceive = 1;
    unsigned char *channel = s_pDiagnosticShareAddress;
    if (channel != nullptr && channel[PACKET_CODE] == CPT_QUIT) {
        OnExitDiagnosticProgram();
        if (CloseCommunicationPort != nullptr)
            CloseCommunicationPort();
        // Inside a handler: end without running exit handlers or flushing
        // streams that the interrupted code may be using.
        _exit(0);
    }
}

int NotifyShowProcessDataReadyWaitAnswer(void)
{
    if (s_pDiagnosticShareAddress == nullptr || s_iShowProcessID <= 1)
        return -1;
    ChannelWait wait(SIGUSR1);
    s_ucFlagSignalReceive = 0;
    if (kill(s_iShowProcessID, SIGUSR1) != 0)
        return -1;
    // SIGUSR1 stays blocked afterwards: an answer is only taken in here.
    wait.Suspend(&s_ucFlagSignalReceive, 0);
    return 0;
}

int CommunicationPacketFormat(unsigned char ucCode)
{
    unsigned char *channel = s_pDiagnosticShareAddress;
    if (channel == nullptr)
        return -1;
    PacketBegin(channel, s_nChannelLimit, s_ucPacketID, ucCode);
    ++s_ucPacketID;  // wraps from 255 to 0
    channel[PACKET_PAYLOAD] = 0;
    channel[PACKET_PAYLOAD + 1] = 0;
    return 0;
}

int WriteIntToBuffer(unsigned int uiValue, int iSize, unsigned char *pBuffer)
{
    if (pBuffer == nullptr || iSize < 1 || iSize > 4)
        return 0;
    for (int i = 0; i < iSize; ++i)
        pBuffer[i] = static_cast<unsigned char>(uiValue >> (8 * (iSize - 1 - i)));
    return iSize;
}

PFGETTROUBLECODESTRING SetTroubleCodeCallBackFunction(PFGETTROUBLECODESTRING pfHook)
{
    PFGETTROUBLECODESTRING previous = s_pfGetTroubleCodeString;
    s_pfGetTroubleCodeString = pfHook;
    return previous;
}

// ---------------------------------------------------------------- request building
unsigned char *DiagPacketAddress(void)
{
    return s_pDiagnosticShareAddress;
}

size_t DiagPacketLimit(void)
{
    return s_nChannelLimit;
}

int DiagPacketLength(void)
{
    return PacketLength(s_pDiagnosticShareAddress, s_nChannelLimit);
}

int DiagPacketAppend(const void *pData, size_t len)
{
    return PacketAppend(s_pDiagnosticShareAddress, s_nChannelLimit, pData, len) < 0 ? -1 : 0;
}

int DiagPacketAppendText(const char *szText)
{
    if (szText == nullptr)
        szText = "";
    return DiagPacketAppend(szText, strlen(szText) + 1);
}

int DiagPacketAppendID(uint32_t uiID)
{
    unsigned char id[4];
    WriteIntToBuffer(uiID, 4, id);
    return DiagPacketAppend(id, sizeof id);
}

const unsigned char *DiagAnswer(size_t *pSize)
{
    return PacketPayload(s_pDiagnosticShareAddress, s_nChannelLimit, pSize);
}

PFGETTROUBLECODESTRING DiagTroubleCodeHook(void)
{
    return s_pfGetTroubleCodeString;
}

int DiagPacketContinues(unsigned char ucCode, int iMinLength)
{
    int length = DiagPacketLength();
    if (length < 0 || length < iMinLength || s_pDiagnosticShareAddress[PACKET_CODE] != ucCode)
        return -1;
    return length;
}

int DiagPacketBuild(unsigned char ucCode, const unsigned char *pFixed, size_t fixedLen,
                    std::initializer_list<const char *> texts, const unsigned char *pTail, size_t tailLen)
{
    if (s_pDiagnosticShareAddress == nullptr)
        return -1;
    size_t total = PACKET_HEADER_SIZE + fixedLen + tailLen;
    for (const char *text : texts)
        total += (text != nullptr ? strlen(text) : 0) + 1;
    if (total > s_nChannelLimit)
        return DIAG_ERR_ARGUMENT;
    CommunicationPacketFormat(ucCode);
    if (fixedLen > 0)
        DiagPacketAppend(pFixed, fixedLen);
    for (const char *text : texts)
        DiagPacketAppendText(text);
    if (tailLen > 0)
        DiagPacketAppend(pTail, tailLen);
    return 0;
}

int DiagAnswerCode(void)
{
    if (DiagPacketLength() < 0)
        return -1;
    return s_pDiagnosticShareAddress[PACKET_CODE];
}

int DiagAnswerByte(size_t offset)
{
    size_t size = 0;
    const unsigned char *answer = DiagAnswer(&size);
    if (answer == nullptr || offset >= size)
        return -1;
    return answer[offset];
}

std::string DiagAnswerText(size_t offset)
{
    size_t size = 0;
    const unsigned char *answer = DiagAnswer(&size);
    if (answer == nullptr || offset >= size)
        return std::string();
    const char *text = reinterpret_cast<const char *>(answer + offset);
    return std::string(text, strnlen(text, size - offset));
}

std::string DiagTextOfId(unsigned int uiID, const char *szNotFound, bool bShowId)
{
    char buffer[1024];
    memset(buffer, 0, sizeof buffer);
    int found = GetTextFromTextLib(uiID, buffer, static_cast<int>(sizeof buffer) - 1);
    if (found > 0)
        return std::string(buffer, strnlen(buffer, static_cast<size_t>(found)));
    if (!bShowId)
        return szNotFound;
    char text[128];
    snprintf(text, sizeof text, "%s[%x]", szNotFound, uiID);
    return text;
}

// ---------------------------------------------------------------- throttle
static int64_t MonotonicNowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t (*g_pfDiagNowMs)(void) = MonotonicNowMs;

static int64_t NowMs(void)
{
    return g_pfDiagNowMs != nullptr ? g_pfDiagNowMs() : MonotonicNowMs();
}

bool DiagThrottleDue(DiagThrottle *pThrottle, int iIntervalMs)
{
    if (pThrottle == nullptr || pThrottle->bFirst)
        return true;
    return NowMs() - pThrottle->llLastExchangeMs > iIntervalMs;
}

void DiagThrottleDone(DiagThrottle *pThrottle)
{
    if (pThrottle == nullptr)
        return;
    pThrottle->bFirst = 0;
    pThrottle->llLastExchangeMs = NowMs();
}
