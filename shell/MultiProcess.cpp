// The process family: creation and shutdown, the signal handlers of the show,
// communication and print processes, the start of a diagnostic program, and
// the print-line hand-over.
//
// Every blocking exchange uses the one signal wait of
// CommunicationPacketFormat.h.  Signal handlers only clear a flag, copy or
// test a few bytes, send a signal, reap a child or queue a window message
// (SendNotifyMessage, which is async-signal-safe); they keep errno.
//
// Children are reaped: the show process reaps the communication and print
// processes (SIGCHLD, by their pids only, so that other children of the
// process are left to whoever made them), the communication process reaps
// every diagnostic program it started.  Each child asks the kernel to kill it
// when its parent dies, so that no process of the family outlives the shell
// or hangs waiting for a peer that is gone.
#include "shell/MultiProcess.h"

#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/device.h"
#include "platform/gui.h"
#include "resources/Language.h"
#include "shell/WindowHandles.h"

pid_t iShowProcessID = 0;
pid_t iCommunicationProcessID = 0;
pid_t iPrintProcessID = 0;
pid_t iDiagnosticProcessID = 0;
unsigned char *pDiagnosticShareAddress = nullptr;
unsigned char *pPrintShareAddress = nullptr;
char szCurrentDiagnoseProgarmPath[DIAGNOSE_PATH_SIZE];

static volatile sig_atomic_t s_iCommunicationSignWait = 0;
static volatile sig_atomic_t s_iShowSignWait = 0;
static volatile sig_atomic_t s_iPrintSignWait = 0;

// Show process: the channels it made; the end handler removes them.
static volatile sig_atomic_t s_iShowChannelID = -1;
static volatile sig_atomic_t s_iPrintChannelID = -1;

// Show process: SIGTERM, SIGINT and SIGHUP, and what they did before.
static const int s_aEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
static struct sigaction s_oldEndActions[3];
static bool s_bEndActionsSaved = false;

// Show process: a screen request arrived while no show window existed (see
// TakePendingScreenRequest).
static volatile sig_atomic_t s_bScreenRequestPending = 0;

// Show process: set by the SIGCHLD handler once the child has been reaped;
// its pid must not be signalled any more.
static volatile sig_atomic_t s_bCommunicationProcessGone = 0;
static volatile sig_atomic_t s_bPrintProcessGone = 0;
static struct sigaction s_oldChildAction;  // SIGCHLD before CreateCommunicationProcess
static bool s_bChildActionSaved = false;

// Communication process: the diagnostic program being started and whether it
// ended before announcing itself.
static volatile sig_atomic_t s_iStartingProcessID = 0;
static volatile sig_atomic_t s_bStartingProcessEnded = 0;

// Print process: waiting for the show process's answer to a message request.
static volatile sig_atomic_t s_bPrintAwaitsMessageAnswer = 0;

// The feature modules' operations (SetBoxOperations, SetPrintOperations).
static BoxOperations s_boxOperations = {};
static PrintOperations s_printOperations = {};

static const char DIAGNOSTIC_PROGRAM_NAME[] = "DIAG.EXE";

void SetBoxOperations(const BoxOperations *pOperations)
{
    s_boxOperations = pOperations != nullptr ? *pOperations : BoxOperations{};
}

void SetPrintOperations(const PrintOperations *pOperations)
{
    s_printOperations = pOperations != nullptr ? *pOperations : PrintOperations{};
}

// ---------------------------------------------------------------- helpers
// Makes a channel afresh.  A segment already under the key was either left
// by a run that ended without removing it (nobody attached: it is removed and
// made again, whatever its size) or belongs to a shell that runs (somebody
// attached: it is never taken; -1 with a message).
static int GetChannel(key_t key, size_t size, const char *szName)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int id = shmget(key, size, CHANNEL_SHM_FLAGS | IPC_EXCL);
        if (id >= 0)
            return id;
        if (errno != EEXIST) {
            printf("%s channel (key %d): cannot create it: %s\n", szName, static_cast<int>(key), strerror(errno));
            return -1;
        }
        int old = shmget(key, 0, 0);
        struct shmid_ds ds;
        if (old < 0 || shmctl(old, IPC_STAT, &ds) != 0) {
            if (errno == ENOENT || errno == EIDRM || errno == EINVAL)
                continue;  // removed meanwhile
            printf("%s channel (key %d): cannot examine the segment there: %s\n", szName, static_cast<int>(key),
                   strerror(errno));
            return -1;
        }
        if (ds.shm_nattch != 0) {
            printf("%s channel (key %d) is in use by %lu process(es) (created by pid %d): another shell runs "
                   "with these keys; not taking it\n",
                   szName, static_cast<int>(key), static_cast<unsigned long>(ds.shm_nattch),
                   static_cast<int>(ds.shm_cpid));
            return -1;
        }
        if (shmctl(old, IPC_RMID, nullptr) != 0 && errno != EINVAL && errno != EIDRM) {
            printf("%s channel (key %d): cannot remove the stale segment there: %s\n", szName, static_cast<int>(key),
                   strerror(errno));
            return -1;
        }
        printf("%s channel (key %d): removed a stale segment of %lu bytes that nobody used\n", szName,
               static_cast<int>(key), static_cast<unsigned long>(ds.shm_segsz));
    }
    printf("%s channel (key %d): cannot create it\n", szName, static_cast<int>(key));
    return -1;
}

static unsigned char *AttachChannel(int id)
{
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        perror("shmat");
        return nullptr;
    }
    return static_cast<unsigned char *>(address);
}

static void DetachChannel(unsigned char **ppAddress)
{
    if (*ppAddress != nullptr)
        shmdt(*ppAddress);
    *ppAddress = nullptr;
}

static void SetSignalMask(int iKeepBlocked)
{
    sigset_t mask;
    sigemptyset(&mask);
    if (iKeepBlocked != 0)
        sigaddset(&mask, iKeepBlocked);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// In a freshly forked child: die with the parent.  False when the parent is
// already gone.
static bool TieToParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

// True when pid is (still) a child of the communication process, so that it
// may be killed; a pid that was reaped and handed to another process is not.
// Without /proc the pid is trusted.
static bool IsDiagnosticProcess(pid_t pid)
{
    if (pid <= 0)
        return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE *file = fopen(path, "r");
    if (file == nullptr)
        return access("/proc/self/stat", R_OK) != 0;
    char line[512];
    size_t n = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[n] = '\0';
    // pid (name) state ppid ...: the name may hold anything, so look behind
    // its last ')'.
    const char *close = strrchr(line, ')');
    char state = 0;
    int ppid = 0;
    if (close == nullptr || sscanf(close + 1, " %c %d", &state, &ppid) != 2)
        return false;
    return ppid == iCommunicationProcessID;
}

static void KillDiagnosticProgram(void)
{
    if (IsDiagnosticProcess(iDiagnosticProcessID))
        kill(iDiagnosticProcessID, SIGKILL);
}

// Waits for a child of the show process; gives it graceMs to end by itself,
// then kills it.  pfnNudge, when given, is called every 100 ms meanwhile.
static void ReapChild(pid_t pid, volatile sig_atomic_t *pGone, int graceMs, void (*pfnNudge)(void) = nullptr)
{
    if (pid <= 0 || *pGone != 0)
        return;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGCHLD);
    sigprocmask(SIG_BLOCK, &block, &old);
    for (int waited = 0;; waited += 10) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        if (waited >= graceMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        struct timespec tenMs = {0, 10000000L};
        nanosleep(&tenMs, nullptr);
        if (pfnNudge != nullptr && waited % 100 == 90)
            pfnNudge();
    }
    *pGone = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// ---------------------------------------------------------------- signal handlers
// Show process, SIGTERM, SIGINT or SIGHUP: the process ends at once, in any
// state (a modal dialog, a wait for the communication process), without
// running the message loop again.  Nothing else of the process needs an
// orderly end except the two channels, which the kernel would keep: the
// handler removes them (shmctl IPC_RMID, a plain system call; the mappings
// stay valid until each process detaches), kills the communication and
// print processes (a diagnostic program dies with the communication
// process), and then ends by the same signal with its default action, so
// that the parent sees what ended the shell.  A child of the family that
// still carries the handler (forked before it was reset) does not touch the
// channels: they belong to the show process.
static void OnEndSignalAtShowProcess(int iSignal)
{
    if (getpid() == iShowProcessID) {
        const int show = s_iShowChannelID;
        const int print = s_iPrintChannelID;
        if (show >= 0)
            shmctl(show, IPC_RMID, nullptr);
        if (print >= 0)
            shmctl(print, IPC_RMID, nullptr);
        if (iCommunicationProcessID > 0 && s_bCommunicationProcessGone == 0)
            kill(iCommunicationProcessID, SIGKILL);
        if (iPrintProcessID > 0 && s_bPrintProcessGone == 0)
            kill(iPrintProcessID, SIGKILL);
    }
    signal(iSignal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, iSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(iSignal);
    _exit(128 + iSignal);
}

// Show process: installs OnEndSignalAtShowProcess for the end signals that
// are not ignored (a shell started with SIGHUP ignored keeps it so).
static void InstallEndHandlers(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnEndSignalAtShowProcess;
    sigemptyset(&action.sa_mask);
    for (int sig : s_aEndSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = 0;
    for (size_t i = 0; i < sizeof s_aEndSignals / sizeof s_aEndSignals[0]; ++i) {
        sigaction(s_aEndSignals[i], nullptr, &s_oldEndActions[i]);
        if (s_oldEndActions[i].sa_handler != SIG_IGN && sigaction(s_aEndSignals[i], &action, nullptr) != 0)
            perror("err sigaction end signal");
    }
    s_bEndActionsSaved = true;
}

static void RestoreEndHandlers(void)
{
    if (!s_bEndActionsSaved)
        return;
    for (size_t i = 0; i < sizeof s_aEndSignals / sizeof s_aEndSignals[0]; ++i)
        sigaction(s_aEndSignals[i], &s_oldEndActions[i], nullptr);
    s_bEndActionsSaved = false;
}

// In a child of the show process: the end signals act as they did before
// the family was made; the channels are not the child's to remove.
static void ResetEndHandlersInChild(void)
{
    if (!s_bEndActionsSaved)
        return;
    for (size_t i = 0; i < sizeof s_aEndSignals / sizeof s_aEndSignals[0]; ++i)
        sigaction(s_aEndSignals[i], &s_oldEndActions[i], nullptr);
}

static void OnChildAtShowProcess(int)
{
    int savedErrno = errno;
    pid_t communication = iCommunicationProcessID;
    pid_t print = iPrintProcessID;
    if (communication > 0 && s_bCommunicationProcessGone == 0) {
        pid_t r = waitpid(communication, nullptr, WNOHANG);
        if (r == communication || (r < 0 && errno == ECHILD))
            s_bCommunicationProcessGone = 1;
    }
    if (print > 0 && s_bPrintProcessGone == 0) {
        pid_t r = waitpid(print, nullptr, WNOHANG);
        if (r == print || (r < 0 && errno == ECHILD))
            s_bPrintProcessGone = 1;
    }
    errno = savedErrno;
}

static void OnChildAtCommunicationProcess(int)
{
    int savedErrno = errno;
    pid_t pid;
    while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) {
        if (pid == s_iStartingProcessID)
            s_bStartingProcessEnded = 1;
    }
    errno = savedErrno;
}

static bool IsScreenRequest(unsigned char ucCode)
{
    return (ucCode >= CPT_MENU && ucCode <= CPT_STREAM_SELECT) || (ucCode >= CPT_NO_BUTTON_BOX && ucCode <= CPT_PICTURE) ||
           (ucCode >= CPT_TROUBLE_CODE_EX && ucCode <= CPT_STREAM_SELECT_EX) || ucCode == CPT_FILE_DIALOG;
}

static bool IsDataStreamRequest(unsigned char ucCode)
{
    return ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM || ucCode == CPT_DATA_STREAM_EX ||
           ucCode == CPT_VW_DATA_STREAM;
}

void OnDiagnoseToShowProcessSignal(int)
{
    int savedErrno = errno;
    s_iShowSignWait = 0;
    unsigned char *channel = pDiagnosticShareAddress;
    int length = PacketLength(channel, SHOW_CHANNEL_SIZE);
    if (length >= 0) {
        unsigned char ucCode = channel[PACKET_CODE];
        bool bForward = IsScreenRequest(ucCode);
        if (IsDataStreamRequest(ucCode)) {
            if (s_printOperations.pfnIsPrinting != nullptr && s_printOperations.pfnIsPrinting() != 0) {
                // A screen is being printed: the page is answered "no action"
                // and not shown, so that the program goes on polling.
                const unsigned char ucNone = 0;
                SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, ucCode, &ucNone, 1);
            } else {
                bForward = true;
            }
        }
        if (bForward) {
            if (g_hShowWnd != 0)
                SendNotifyMessage(g_hShowWnd, MSG_PACKET_READY, 1, reinterpret_cast<LPARAM>(channel));
            else
                s_bScreenRequestPending = 1;
        }
        if (ucCode == CPT_DOWNLOAD) {
            if (g_hDlgDownload != 0 && length >= 6) {
                // The step is a signed byte: failure steps 251..254 arrive as -5..-2.
                WPARAM step = static_cast<WPARAM>(static_cast<intptr_t>(static_cast<signed char>(channel[4])));
                SendNotifyMessage(g_hDlgDownload, MSG_PACKET_READY, step, static_cast<LPARAM>(channel[5]));
            } else {
                const unsigned char ucExit = DL_EXIT;
                SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, &ucExit, 1);
            }
        }
    }
    errno = savedErrno;
}

void OnPrintToShowProcessSignal(int)
{
    int savedErrno = errno;
    s_iPrintSignWait = 0;
    unsigned char *channel = pPrintShareAddress;
    // A frame with packet ID 0 is an answer of this process, not yet taken
    // away by the print process: only its own requests carry another ID.
    if (channel != nullptr && (channel[0] != 0 || channel[1] != 0) && channel[PACKET_ID] != 0 &&
        PacketLength(channel + PRINT_MESSAGE_AREA, PRINT_MESSAGE_AREA_SIZE) >= 0) {
        if (g_hShowWnd != 0) {
            SendNotifyMessage(g_hShowWnd, MSG_PACKET_READY, 0, reinterpret_cast<LPARAM>(channel));
        } else {
            const unsigned char ucCancel = 1;
            SendDataToProcess(TARGET_PRINT_PROCESS, CPT_MESSAGE_BOX, &ucCancel, 1);
        }
    }
    errno = savedErrno;
}

void OnSignalAtCommunicationProcess(int)
{
    s_iCommunicationSignWait = 0;
}

void OnAnswerPrintProcessSignal(int)
{
    int savedErrno = errno;
    s_iPrintSignWait = 0;
    // While the print process waits for the answer to its own message request
    // the signal is that answer: acknowledging it would only bounce it back.
    if (s_bPrintAwaitsMessageAnswer == 0) {
        if (s_printOperations.pfnAddPrintData != nullptr)
            s_printOperations.pfnAddPrintData(pPrintShareAddress);
        if (iShowProcessID > 0)
            kill(iShowProcessID, SIGUSR2);
    }
    errno = savedErrno;
}

// ---------------------------------------------------------------- the children
[[noreturn]] static void RunCommunicationProcess(int iShowChannelID)
{
    iCommunicationProcessID = 0;
    ResetEndHandlersInChild();
    if (!TieToParent(iShowProcessID))
        _exit(0);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignalAtCommunicationProcess;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        perror("err sigaction SIG_NOTIFY_MAIN_PROCESS");
    action.sa_handler = OnChildAtCommunicationProcess;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    // SIGUSR1 stays blocked outside the waits, so that a request that comes
    // before the first wait is held pending, not lost.
    SetSignalMask(SIGUSR1);
    pDiagnosticShareAddress = AttachChannel(iShowChannelID);
    if (pDiagnosticShareAddress != nullptr) {
        CommunicationMain();
        DetachChannel(&pDiagnosticShareAddress);
    }
    fflush(nullptr);
    _exit(0);
}

[[noreturn]] static void RunPrintProcess(int iPrintChannelID)
{
    iPrintProcessID = 0;
    ResetEndHandlersInChild();
    if (!TieToParent(iShowProcessID))
        _exit(0);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnAnswerPrintProcessSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGUSR2, &action, nullptr) != 0)
        perror("err sigaction SIG_PRINT_SHOW_PROCESS");
    SetSignalMask(SIGUSR2);
    // The channel was cleared by the show process before the fork: clearing
    // it here could wipe a line that the show process has already written.
    pPrintShareAddress = AttachChannel(iPrintChannelID);
    if (pPrintShareAddress != nullptr) {
        PrintProcessMain();
        DetachChannel(&pPrintShareAddress);
    }
    fflush(nullptr);
    _exit(0);
}

// Show process: removes both channels (the mappings stay valid until
// detached).  The id is forgotten before it is removed, so that the end
// handler never removes an id twice.
static void RemoveChannels(void)
{
    const int show = s_iShowChannelID;
    const int print = s_iPrintChannelID;
    s_iShowChannelID = -1;
    s_iPrintChannelID = -1;
    if (show >= 0)
        shmctl(show, IPC_RMID, nullptr);
    if (print >= 0)
        shmctl(print, IPC_RMID, nullptr);
}

// ---------------------------------------------------------------- show process
pid_t CreateCommunicationProcess(void)
{
    // From the first channel on, an end signal removes what exists.
    iShowProcessID = getpid();
    s_bCommunicationProcessGone = 0;
    s_bPrintProcessGone = 0;
    InstallEndHandlers();
    int showID = GetChannel(ChannelKey(SHOW_CHANNEL_KEY), SHOW_CHANNEL_SIZE, "show");
    s_iShowChannelID = showID;
    int printID = showID >= 0 ? GetChannel(ChannelKey(PRINT_CHANNEL_KEY), PRINT_CHANNEL_SIZE, "print") : -1;
    s_iPrintChannelID = printID;
    if (showID < 0 || printID < 0) {
        RemoveChannels();
        RestoreEndHandlers();
        return -1;
    }
    // The print channel starts all zero: no message request, no line pending,
    // no failure.
    if (unsigned char *print = AttachChannel(printID)) {
        memset(print, 0, PRINT_CHANNEL_SIZE);
        shmdt(print);
    }

    // The children start with their channel signal blocked (see above); the
    // show process keeps both blocked until its own handlers are installed.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGUSR2);
    sigprocmask(SIG_BLOCK, &block, &old);
    fflush(nullptr);

    pid_t communication = fork();
    if (communication == 0)
        RunCommunicationProcess(showID);
    if (communication < 0) {
        perror("fork");
        sigprocmask(SIG_SETMASK, &old, nullptr);
        RemoveChannels();
        RestoreEndHandlers();
        return -1;
    }
    iCommunicationProcessID = communication;

    pid_t print = fork();
    if (print == 0)
        RunPrintProcess(printID);
    if (print < 0) {
        perror("fork");
        print = 0;
        s_bPrintProcessGone = 1;
    }
    iPrintProcessID = print;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigaction(SIGUSR1, nullptr, &action);
    sigdelset(&action.sa_mask, SIGUSR1);
    sigdelset(&action.sa_mask, SIGUSR2);
    action.sa_flags = 0;
    action.sa_handler = OnDiagnoseToShowProcessSignal;
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        perror("err sigaction SIG_NOTIFY_MAIN_PROCESS");
    action.sa_handler = OnPrintToShowProcessSignal;
    if (sigaction(SIGUSR2, &action, nullptr) != 0)
        perror("err sigaction SIG_DOWNLOAD");
    struct sigaction child;
    memset(&child, 0, sizeof child);
    child.sa_handler = OnChildAtShowProcess;
    sigemptyset(&child.sa_mask);
    child.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    s_bChildActionSaved = sigaction(SIGCHLD, &child, &s_oldChildAction) == 0;

    pPrintShareAddress = AttachChannel(printID);
    pDiagnosticShareAddress = AttachChannel(showID);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    OnChildAtShowProcess(SIGCHLD);  // a child that ended before the handler existed
    return communication;
}

static void RequestCommunicationQuit(void)
{
    SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_QUIT, nullptr, 0);
}

int DestroyCommunicationProcess(void)
{
    RequestCommunicationQuit();
    if (iDiagnosticProcessID != 0) {
        KillDiagnosticProgram();
        iDiagnosticProcessID = 0;
    }
    if (iPrintProcessID > 0 && s_bPrintProcessGone == 0)
        kill(iPrintProcessID, SIGKILL);
    ReapChild(iPrintProcessID, &s_bPrintProcessGone, 0);
    // A signal sent while the previous one is still pending merges with it:
    // when the quit request meets the end of an exchange (the answer to a
    // start, say), it is repeated until the communication process has left.
    ReapChild(iCommunicationProcessID, &s_bCommunicationProcessGone, 2000, RequestCommunicationQuit);
    iPrintProcessID = 0;
    iCommunicationProcessID = 0;
    s_bPrintProcessGone = 0;  // pid 0 stands for "none" from here on
    s_bCommunicationProcessGone = 0;
    // Children that other code of this process makes are no business of ours.
    if (s_bChildActionSaved)
        sigaction(SIGCHLD, &s_oldChildAction, nullptr);
    s_bChildActionSaved = false;
    DetachChannel(&pDiagnosticShareAddress);
    DetachChannel(&pPrintShareAddress);
    RemoveChannels();
    RestoreEndHandlers();
    return 0;
}

int SendDataToProcess(int iTarget, unsigned char ucCode, const void *pData, int iLength)
{
    unsigned char *area;
    size_t areaSize;
    pid_t pid;
    int iSignal;
    switch (iTarget) {
    case TARGET_PRINT_PROCESS:
        area = pPrintShareAddress;
        areaSize = PRINT_MESSAGE_AREA_SIZE;
        pid = s_bPrintProcessGone ? 0 : iPrintProcessID;
        iSignal = SIGUSR2;
        break;
    case TARGET_DIAGNOSTIC_PROCESS:
        area = pDiagnosticShareAddress;
        areaSize = SHOW_CHANNEL_SIZE;
        pid = iDiagnosticProcessID;
        iSignal = SIGUSR1;
        break;
    case TARGET_COMMUNICATION_PROCESS:
        area = pDiagnosticShareAddress;
        areaSize = SHOW_CHANNEL_SIZE;
        pid = s_bCommunicationProcessGone ? 0 : iCommunicationProcessID;
        iSignal = SIGUSR1;
        break;
    default:
        return iTarget;
    }
    if (pData == nullptr)
        iLength = 0;
    // No process to tell: never kill(0) or kill(-1), which would signal a
    // whole process group.
    if (iLength < 0 || area == nullptr || pid <= 0)
        return -1;
    if (PacketWrite(area, areaSize, 0, ucCode, pData, static_cast<size_t>(iLength)) < 0)
        return -1;
    return kill(pid, iSignal);
}

int TakePendingScreenRequest(void)
{
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &old);
    const int bPending = s_bScreenRequestPending != 0 ? 1 : 0;
    s_bScreenRequestPending = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return bPending;
}

pid_t RunDiagnoseProgram(const char *szPath)
{
    // A request left by a program before this one is not this program's.
    s_bScreenRequestPending = 0;
    unsigned char *channel = pDiagnosticShareAddress;
    if (szPath == nullptr || channel == nullptr || iCommunicationProcessID <= 0 ||
        s_bCommunicationProcessGone != 0)
        return 0;
    size_t n = strnlen(szPath, DIAGNOSE_PATH_SIZE);
    if (n >= DIAGNOSE_PATH_SIZE) {
        printf("RunDiagnoseProgram: path longer than %d characters\n", static_cast<int>(DIAGNOSE_PATH_SIZE - 1));
        return 0;
    }

    // The start request: code 102 and the path with its zero.  The reply slot
    // at offset 8 is never all zero while the request stands (path bytes, or
    // 0xFF behind a short path): only the communication process's "not
    // started" answer reads as 0 there.
    PacketWrite(channel, SHOW_CHANNEL_SIZE, 0, CPT_RUN_DIAGNOSE, szPath, n + 1);
    if (n == 0)
        channel[5] = 0;
    for (size_t i = PACKET_PAYLOAD + n + 1 > 6 ? PACKET_PAYLOAD + n + 1 : 6; i < START_INFO_LANGUAGE; ++i)
        channel[i] = 0xFF;
    if (szPath != szCurrentDiagnoseProgarmPath) {
        memmove(szCurrentDiagnoseProgarmPath, szPath, n);
        szCurrentDiagnoseProgarmPath[n] = '\0';
    }

    ChannelWait wait(SIGUSR1);
    s_iShowSignWait = 1;
    pid_t pid = 0;
    if (kill(iCommunicationProcessID, SIGUSR1) == 0) {
        for (;;) {
            if (wait.Suspend(&s_iShowSignWait, 1, &s_bCommunicationProcessGone) != 0)
                break;  // the communication process is gone
            int32_t value = GetNative32(channel + START_INFO_DIAGNOSTIC_PID);
            if (channel[PACKET_CODE] == CPT_DIAGNOSE_READY) {
                pid = value > 0 ? value : 0;
                break;
            }
            if (value == 0)
                break;  // not started
            s_iShowSignWait = 1;  // some other signal: the request still stands
        }
    }
    wait.Unblock();
    iDiagnosticProcessID = pid;
    // The communication process lets the program run only once the show
    // process has taken its pid: until then nothing overwrites the answer.
    if (pid > 0)
        ReturnResult(1);
    return pid;
}

pid_t HomeKey(void)
{
    KillDiagnosticProgram();
    usleep(200);
    if (s_boxOperations.pfnResetBox != nullptr)
        s_boxOperations.pfnResetBox(0);
    if (szCurrentDiagnoseProgarmPath[0] == '\0') {
        iDiagnosticProcessID = 0;
        return 0;
    }
    return RunDiagnoseProgram(szCurrentDiagnoseProgarmPath);
}

void ReturnResult(int iWhich)
{
    if (iWhich == 1 && iCommunicationProcessID > 0 && s_bCommunicationProcessGone == 0)
        kill(iCommunicationProcessID, SIGUSR1);
    else if (iWhich == 0 && iPrintProcessID > 0 && s_bPrintProcessGone == 0)
        kill(iPrintProcessID, SIGUSR2);
}

int __PrintLine_PrintQueue(unsigned char ucCode, const void *pText, int iLength)
{
    if (iLength < 0 || static_cast<size_t>(iLength) + 300 > 1024)
        return -1;
    if (pText == nullptr)
        iLength = 0;
    if (PrintLineWrite(pPrintShareAddress, PRINT_CHANNEL_SIZE, ucCode, pText, static_cast<size_t>(iLength)) != 0)
        return -1;
    s_iPrintSignWait = 1;
    if (iPrintProcessID <= 0 || s_bPrintProcessGone != 0)
        return -1;
    kill(iPrintProcessID, SIGUSR2);
    return 0;
}

// ---------------------------------------------------------------- communication process
void CommunicationMain(void)
{
    for (;;) {
        ChannelSignalWait(&s_iCommunicationSignWait, SIGUSR1, false, 0);
        unsigned char *channel = pDiagnosticShareAddress;
        if (channel == nullptr)
            return;
        switch (channel[PACKET_CODE]) {
        case CPT_QUIT:
            return;
        case CPT_RUN_DIAGNOSE:
            iDiagnosticProcessID = CreateDiagnosticProcess();
            break;
        case CPT_DOWNLOAD:
            if (s_boxOperations.pfnDownload != nullptr)
                s_boxOperations.pfnDownload();
            break;
        default:
            break;
        }
    }
}

// The start failed: tell the show process "no program" (pid 0).
static pid_t ReportNotStarted(unsigned char *channel)
{
    PutNative32(channel + START_INFO_DIAGNOSTIC_PID, 0);
    if (iShowProcessID > 0)
        kill(iShowProcessID, SIGUSR1);
    return 0;
}

pid_t CreateDiagnosticProcess(void)
{
    unsigned char *channel = pDiagnosticShareAddress;
    if (channel == nullptr)
        return 0;
    const char *requested = reinterpret_cast<const char *>(channel + PACKET_PAYLOAD);
    size_t n = strnlen(requested, DIAGNOSE_PATH_SIZE);
    if (n >= DIAGNOSE_PATH_SIZE)
        return 0;
    char szDirectory[DIAGNOSE_PATH_SIZE];
    memcpy(szDirectory, requested, n);
    szDirectory[n] = '\0';
    char szProgram[DIAGNOSE_PATH_SIZE + sizeof DIAGNOSTIC_PROGRAM_NAME + 1];
    snprintf(szProgram, sizeof szProgram, "%s/%s", szDirectory, DIAGNOSTIC_PROGRAM_NAME);

    pid_t self = getpid();
    ChannelWait wait(SIGUSR1);
    s_iCommunicationSignWait = 1;
    s_bStartingProcessEnded = 0;
    // SIGCHLD waits until the child's pid is noted, so that an early end is
    // recognised as this child's.
    sigset_t childBlock, old;
    sigemptyset(&childBlock);
    sigaddset(&childBlock, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childBlock, &old);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (!TieToParent(self))
            _exit(1);
        SetSignalMask(0);
        if (chdir(szDirectory) != 0)
            _exit(1);
        execl(szProgram, szProgram, static_cast<char *>(nullptr));
        _exit(1);
    }
    s_iStartingProcessID = child > 0 ? child : 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (child < 0) {
        perror("fork");
        return ReportNotStarted(channel);
    }

    // The program announces itself by signalling its parent; it must do so
    // within 5 whole seconds (time() counts whole seconds).  A program that
    // ends before announcing itself (a missing DIAG.EXE, for one) fails at once.
    struct timespec deadline = {time(nullptr) + 6, 0};
    int result = wait.Suspend(&s_iCommunicationSignWait, 1, &s_bStartingProcessEnded, &deadline);
    if (result != 0) {
        if (s_bStartingProcessEnded == 0)
            kill(child, SIGKILL);
        s_iStartingProcessID = 0;
        printf("DIAG.EXE in %s did not start\n", szDirectory);
        return ReportNotStarted(channel);
    }
    s_iStartingProcessID = 0;

    StartInformation info;
    info.iShowProcessID = iShowProcessID;
    info.iDiagnosticProcessID = child;
    info.iLanguage = GetLanguage();
    memcpy(info.szPath, szDirectory, n + 1);
    memcpy(info.boxInformation, g_BoxInformation, BOX_INFORMATION_SIZE);
    StartInformationWrite(channel, SHOW_CHANNEL_SIZE, info);
    // The show process takes the pid first and answers; only then is the
    // program let go, so its first request cannot overwrite the block before
    // the show process has read it.
    ChannelSignalWait(&s_iCommunicationSignWait, SIGUSR1, true, iShowProcessID);
    kill(child, SIGUSR1);
    return child;
}

int CommunicationProcessSendDataToShowProcessWaitAnswer(unsigned char ucCode, const void *pData, int iLength)
{
    unsigned char *channel = pDiagnosticShareAddress;
    if (pData == nullptr)
        iLength = 0;
    if (channel == nullptr || iLength < 0 ||
        PacketWrite(channel, SHOW_CHANNEL_SIZE, 0, ucCode, pData, static_cast<size_t>(iLength)) < 0)
        return -1;
    return ChannelSignalWait(&s_iCommunicationSignWait, SIGUSR1, true, iShowProcessID) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- print process
void PrintProcessMain(void)
{
    const PrintOperations &ops = s_printOperations;
    // A printer missing now may be found for a later line: the printer
    // operations look for it again.
    if (ops.pfnOpenPrinter != nullptr)
        ops.pfnOpenPrinter();
    for (;;) {
        ChannelSignalWait(&s_iPrintSignWait, SIGUSR2, false, 0);
        unsigned char *channel = pPrintShareAddress;
        if (channel == nullptr)
            break;
        unsigned char ucCode = channel[PRINT_LINE_CODE];
        if (ucCode == CPT_QUIT)
            break;
        if (ucCode != CPT_PRINT_LINE && ucCode != CPT_PRINT_LINE_2)
            continue;
        // A line is dealt with once: a later signal (an answer in the message
        // area, say) must not print it again.
        channel[PRINT_LINE_CODE] = 0;
        int iPrinted = -1;
        if (ops.pfnPrintLine != nullptr)
            iPrinted = ops.pfnPrintLine(PrintLineText(channel, PRINT_CHANNEL_SIZE).c_str());
        if (iPrinted < 0) {
            // No printer: a beep, and the line stays unanswered.
            Tone(1000, 100);
        } else {
            // The result first, then "taken": a show process that sees 304 = 0
            // also sees the current result.
            channel[PRINT_LINE_RESULT] = iPrinted == 0 ? 0 : 1;
            __atomic_store_n(&channel[PRINT_LINE_TAKEN], static_cast<unsigned char>(0), __ATOMIC_RELEASE);
        }
        if (iShowProcessID > 0)
            kill(iShowProcessID, SIGUSR2);
    }
    if (ops.pfnClosePrinter != nullptr)
        ops.pfnClosePrinter();
}

void NotifyShowProcessPrintMessageWaitAnswer(void)
{
    s_bPrintAwaitsMessageAnswer = 1;
    ChannelWait wait(SIGUSR2);
    s_iPrintSignWait = 1;
    if (iShowProcessID > 0 && kill(iShowProcessID, SIGUSR2) == 0)
        wait.Suspend(&s_iPrintSignWait, 1);
    s_iPrintSignWait = 0;
    s_bPrintAwaitsMessageAnswer = 0;
    // Back to the state before the call: inside the print loop SIGUSR2 stays
    // blocked between waits, so that no line request is lost.
    wait.Restore();
}
