// The process family of the shell and its signal handshake.
//
// The show process (all windows) forks the communication process, which
// starts the diagnostic program DIAG.EXE and runs box downloads, and the print
// process, which owns the printer.  The show channel (SIGUSR1) joins show,
// communication and diagnostic processes; the print channel (SIGUSR2) joins
// show and print processes.  Frames: CommunicationPacketFormat.h.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include "shell/CommunicationPacketFormat.h"

// Process-wide variables; each process has its own copy, inherited at fork.
extern pid_t iShowProcessID;           // the show process (taken before the first fork)
extern pid_t iCommunicationProcessID;  // 0 inside the communication process
extern pid_t iPrintProcessID;          // 0 inside the print process (and unknown to the communication process)
extern pid_t iDiagnosticProcessID;     // the running diagnostic program; 0 = none
extern unsigned char *pDiagnosticShareAddress;  // this process's mapping of the show channel
extern unsigned char *pPrintShareAddress;       // this process's mapping of the print channel
extern char szCurrentDiagnoseProgarmPath[DIAGNOSE_PATH_SIZE];  // directory of the program started last

// What the process family does for the feature modules it must not know:
// the box link resets the box and runs downloads, the print queue says when
// a screen is being printed and acknowledges print requests, the printer
// prints the lines of the print process.  The shell's entry hands each
// module's functions over at start-up (BoxAttachToProcessFamily,
// PrintAttachToProcessFamily); a function left null does nothing.
struct BoxOperations {
    // Show and communication process: resets the box (HomeKey: mode 0).
    int (*pfnResetBox)(int iMode);
    // Communication process: one program download, driven through the show
    // channel (command CPT_DOWNLOAD).
    int (*pfnDownload)(void);
};
struct PrintOperations {
    // Show process, from its SIGUSR1 handler (async-signal-safe): nonzero
    // while a screen is being printed.
    int (*pfnIsPrinting)(void);
    // Print process, from its SIGUSR2 handler (async-signal-safe): takes
    // the print request standing in the print channel.
    void (*pfnAddPrintData)(unsigned char *pPrintChannel);
    // Print process: opens the printer at its start; nonzero when it is
    // there.
    int (*pfnOpenPrinter)(void);
    // Print process: prints one line (looking for a printer that was missing
    // so far); 0 printed, 1 not printed (printer not ready), -1 no printer.
    int (*pfnPrintLine)(const char *szText);
    // Print process: closes the printer.
    void (*pfnClosePrinter)(void);
};
void SetBoxOperations(const BoxOperations *pOperations);
void SetPrintOperations(const PrintOperations *pOperations);

// Targets of SendDataToProcess.
constexpr int TARGET_PRINT_PROCESS = 0;
constexpr int TARGET_DIAGNOSTIC_PROCESS = 1;
constexpr int TARGET_COMMUNICATION_PROCESS = 2;

// Show process.  Creates both channels, forks the communication and the print
// process and installs the show process's handlers, among them the end
// handler: SIGTERM, SIGINT and SIGHUP (unless ignored) remove both channels,
// kill the children and end the process by that signal.  A segment already
// under a key that nobody is attached to is removed and made again; one that
// somebody is attached to (another shell) is never taken.  Returns the
// communication process id, or -1 with a message when a channel or the first
// fork cannot be had (nothing is left behind then).
pid_t CreateCommunicationProcess(void);
// Show process.  Tells the communication process to quit, kills the
// diagnostic and print processes, waits for the children, detaches and
// removes both channels, and gives the end signals back their former
// actions.  Returns 0.
int DestroyCommunicationProcess(void);
// Show process (also from its signal handlers).  Writes a packet with packet
// ID 0 (target 0: into the message area of the print channel; 1 and 2: into
// the show channel) and signals the target without waiting.  Returns the
// result of kill, the target itself when it is outside 0..2, or -1 when the
// channel is missing, the data do not fit its area or the target process is
// not known.  A null data pointer counts as length 0.
int SendDataToProcess(int iTarget, unsigned char ucCode, const void *pData, int iLength);
// Show process.  Has the communication process start DIAG.EXE in the
// directory and waits for the outcome.  Returns the program's pid, 0 when it
// did not start (time-out, missing program, path of more than 99 characters,
// no communication process).
pid_t RunDiagnoseProgram(const char *szPath);
// Show process.  A screen request that arrives while no show window exists
// is kept: the program may ask for its first screen before RunDiagnoseProgram
// has returned and the show window is made, and it waits for the answer with
// the request still in the channel.  The show window takes it when it opens:
// 1 once for such a request, else 0.  Starting a program forgets one that a
// program before it left.
int TakePendingScreenRequest(void);
// Show process.  Kills the diagnostic program and starts the program of the
// last RunDiagnoseProgram again from its first screen; returns what
// RunDiagnoseProgram returns.
pid_t HomeKey(void);
// 1: SIGUSR1 to the communication process; 0: SIGUSR2 to the print process;
// other values do nothing.
void ReturnResult(int iWhich);
// Show process.  Hands one line to the print process (print-line area) and
// returns at once: 0, or -1 (nothing sent) when iLength + 300 exceeds 1024.
int __PrintLine_PrintQueue(unsigned char ucCode, const void *pText, int iLength);

// Communication process.
void CommunicationMain(void);
// Starts DIAG.EXE in the directory that stands in the show channel; returns
// its pid, or 0 when it did not announce itself in time.
pid_t CreateDiagnosticProcess(void);
// Writes a packet with packet ID 0, signals the show process and waits for
// its answer, which then stands in the show channel.  Returns 0, or -1 when
// the packet does not fit or the show process cannot be signalled.
int CommunicationProcessSendDataToShowProcessWaitAnswer(unsigned char ucCode, const void *pData, int iLength);

// Print process.
void PrintProcessMain(void);
// Signals the show process about the request standing in the message area
// and waits for its answer; SIGUSR2 is let through again afterwards.  The
// request's packet ID must not be 0: the show process's answers carry 0,
// and it takes a frame with ID 0 for an answer, not for a request.
void NotifyShowProcessPrintMessageWaitAnswer(void);

// Signal handlers (installed by CreateCommunicationProcess).
void OnDiagnoseToShowProcessSignal(int iSignal);  // show process, SIGUSR1
void OnPrintToShowProcessSignal(int iSignal);     // show process, SIGUSR2
void OnSignalAtCommunicationProcess(int iSignal); // communication process, SIGUSR1
void OnAnswerPrintProcessSignal(int iSignal);     // print process, SIGUSR2
