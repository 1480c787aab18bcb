// Device library of the handheld, and the device root under which every
// absolute device path is found.  It holds nothing of the window system: the
// diagnostic programs link it without the screen.  The beeper and the width
// of drawn Arabic texts belong to the screen (platform/gui.h).
#pragma once

#include <cstddef>
#include <string>

// The device's system-language value 0 to 16 (argument unused, pass 0).
int getLanguage(int unused);

// The character set of the texts the program shows and prints (an iconv
// name, "ISO-8859-1" at start).  The language module sets it with the
// language; the drawing layer converts its texts from it.  A null or empty
// name is ignored.  The generation counts the changes, so that a user of the
// charset sees a change without being told.
void SetDeviceCharset(const char *iconvName);
const char *GetDeviceCharset(void);
unsigned GetDeviceCharsetGeneration(void);

// Reads the device flash; bytes beyond the flash image read as 0xFF.
// Returns the number of bytes read (len) or -1 when buf is null or len < 0.
int eg_FlashRead(void *buf, long offset, long len);

// Maps an absolute device path ("/mnt/GAG/CORTALIX", "/dev/ttyS0", "/dev/lp0",
// "/usr/local/lib/minigui/fonts/...", "/usr/language/...",
// "/usr/local/pda/brivel/zelo.cfg", "/tmp/pipedata", "/mnt") to where it is
// found: under the simulator world's root on a PC, itself on the device.
// "/proc" is always the real one; relative paths are returned unchanged.
std::string DevicePath(const char *absolutePath);

// The device root ("/" on the device).  Taken from the environment variable
// CORTALIX_ROOT, else "/".
const std::string &DeviceRoot(void);

// A value of the simulator world's settings file "<root>/sim/settings.ini"
// (section [device]); def when absent.  The environment variable
// CORTALIX_<KEY> (upper-cased key) overrides the file.
std::string DeviceSetting(const char *key, const char *def);

// ---------------------------------------------------------------- printer
// The printer's status word (the parallel-port status of the Linux printer
// ioctl LPGETSTATUS, 0x060B; bit 0x20 = paper out) for an open printer device.
// A real printer is asked with the ioctl.  The simulator world's printer is a
// named pipe read by the printer simulator (sim/printer_sim); its status is
// the word ("ready" or "paper-out") in the simulator's status file, see
// PrinterStatusFile.  Returns 0 and stores the word, or -1 when the status
// cannot be had (no printer, no simulator running).
int PrinterGetStatus(int fd, int *status);

// Whether the printer device at a host path (already mapped with DevicePath)
// can take data without blocking the caller: false when it is missing or is
// a named pipe that nobody reads (the printer simulator is not running).
bool PrinterDeviceAttached(const char *hostPath);

// Host path of the printer simulator's status file: the setting
// "printer_status", else "<root>/sim/printer.status".
std::string PrinterStatusFile(void);

// Status words of the status file and the status they stand for.
#define PRINTER_STATUS_READY_WORD 0x18     // selected, no error
#define PRINTER_STATUS_PAPER_OUT_WORD 0x38 // selected, no error, paper out
// The status word of a status file text ("ready", "paper-out"; surrounding
// blanks ignored); -1 for any other text.
int PrinterStatusWordFromText(const char *text);
