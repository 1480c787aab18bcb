// Program download into the interface box.  The transfer runs in the
// communication process; the show process runs a modal dialog that follows
// its progress reports, lets the user stop it and offers RETRY / CANCEL after
// a failure.
#pragma once

#include "platform/gui.h"
#include "shell/CommunicationPacketFormat.h"  // CPT_DOWNLOAD, DL_EXIT (answer: stop the run)

// Download steps reported on the show channel (the byte is signed).
enum {
    DL_STEP_START = 0,      // not reported: the state when the dialog opens or retries
    DL_STEP_RESET = 1,      // box reset and identity read
    DL_STEP_CHECKED = 2,    // loader answered the ready handshake
    DL_STEP_PROGRESS = 3,   // value = percent 0..100
    DL_STEP_DONE = 5,       // download complete
    DL_STEP_BOXINFO = 7,    // end command acknowledged; carries the box information
    DL_STEP_NO_LOADER = -2, // no handshake answer in time
    DL_STEP_XFER_FAIL = -3, // block count, begin command or a block not acknowledged
    DL_STEP_NO_FILE = -4,   // DOWNLOAD.BIN cannot be opened
    DL_STEP_END_FAIL = -5,  // end command not acknowledged
};

// Answer byte to a report: go on (DL_EXIT = 255 stops the run).
#define DL_CONTINUE 0

// Longest time the run waits for the loader's ready answer, in whole seconds.
#define DL_READY_SECONDS 500
extern int g_iDownloadReadySeconds;  // DL_READY_SECONDS; lowered by the tests

// Dialog commands (MSG_COMMAND word parameter).
#define IDC_DL_RETRYCANCEL 10
#define IDC_DL_BUTTON 20
#define IDC_DL_CLOSE 30

// Show process: runs the modal download dialog over hWnd for the version
// directory pDiagnoseProgramPath; 1 when the download completed and the user
// pressed OK, 2 otherwise.
int CreateDownloadDialog(HWND hWnd, const char *pDiagnoseProgramPath);
int DialogDownloadProc(HWND hDlg, int message, WPARAM wParam, LPARAM lParam);
// Callbacks of the dialog's button bars: the single button sends command 20,
// RETRY / CANCEL command 10 with their index 0 / 1; the pre-draw procedure
// labels the single button "OK" once the download is complete.
struct ListCtrl;
void OnToolbar(int iItem);
void OnToolbarRetryCancel(int iItem);
void OnToolBarPreShow(ListCtrl *pBar);

// Communication process: the download run for the request standing in the
// show channel; returns the result of the last loader command (or the run's
// error code: -11 and a step -2 report when the port cannot be opened).
int DownloadAtCommunicationProcess(void);
// Sends one progress report and waits for the answer: 1 when the show process
// answered DL_EXIT, else 0.
int DownloadCommunication(int iStep, int iValue);

// Hands the process family the box link's part of its work
// (SetBoxOperations): the box reset of HomeKey and the download run of the
// communication process.  The shell's entry calls it at start-up.
void BoxAttachToProcessFamily(void);
