// Display interface of the diagnostic programs.
//
// A diagnostic program (DIAG.EXE of a vehicle version) is started by the
// shell.  It calls OnEnterDiagnosticProgram first: that joins the shell's show
// channel, announces the program and takes the start information (language,
// working directory, interface box information).  Every screen is then a
// request built in the show channel and sent to the shell, which answers when
// the user has acted.  OnExitDiagnosticProgram is the last call.
//
// Results are integers: 0 or a positive value for success, negative codes for
// failures (below).  Link the library "diagapi".
#pragma once

// ---------------------------------------------------------------- results
#define DIAG_ERR_CHANNEL (-1)   // not started by the shell, or the show channel cannot be had
#define DIAG_ERR_SIGNAL (-30)   // the SIGUSR1 handler cannot be installed
#define DIAG_ERR_ARGUMENT (-50) // a bad argument (display calls)

// ---------------------------------------------------------------- program frame
// The first call of every diagnostic program.  Returns 0, DIAG_ERR_SIGNAL, or
// DIAG_ERR_CHANNEL when the program was not started by the shell.
int OnEnterDiagnosticProgram(void);
// The last call: tells the shell that the program ends, waits for its answer
// and leaves the show channel.  Returns 0 on success.
int OnExitDiagnosticProgram(void);
// The SIGUSR1 handler installed by OnEnterDiagnosticProgram.  When the shell
// asks the program to quit, the program leaves at once (exit status 0).
void OnDiagnoseSignal(int iSignal);
// Sends the request that stands in the show channel and waits for the answer,
// which then stands in the channel (read from byte 4 on).  Returns 0, or -1
// when the program has not entered or the shell cannot be reached.
int NotifyShowProcessDataReadyWaitAnswer(void);
// Begins a request of the given command code: length 4, the next packet ID,
// the code; bytes 4 and 5 are set to 0.  Returns 0 (-1 before entering).
int CommunicationPacketFormat(unsigned char ucCode);
// Writes the low iSize bytes (1 to 4) of the value big-endian into the buffer
// and returns iSize; any other size (or a null buffer) writes nothing and
// returns 0.
int WriteIntToBuffer(unsigned int uiValue, int iSize, unsigned char *pBuffer);

// Trouble-code text hook: fills szText (iSize = 48 usable bytes) with the
// zero-terminated display text of a trouble code ID.
typedef void (*PFGETTROUBLECODESTRING)(unsigned int uiTroubleCodeID, char *szText, int iSize);
// Installs the hook (null: no texts); returns the previous one.
PFGETTROUBLECODESTRING SetTroubleCodeCallBackFunction(PFGETTROUBLECODESTRING pfHook);

// Interface box information from the start information: software version 8,
// hardware version 8, production date 15 and serial number 13 bytes, each a
// zero-terminated text.
extern char g_BoxInformation[44];

// ---------------------------------------------------------------- display calls
// Menus, trouble codes, data streams, stream selection, message and input
// boxes, actuation tests, pictures and the file dialog follow here.
