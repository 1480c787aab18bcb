// The printer device: opening it, its state, and the bytes sent to it (the
// bit-image commands and plain text).
#pragma once

#include <cstdio>

// An open printer.
struct PRINTER {
    int fd;    // the descriptor underlying fp
    FILE *fp;  // the stream opened on the device in mode "r+"
};

// The default device (a device path, mapped with DevicePath).
#define PRINTER_DEVICE "/dev/lp0"

// A printed line: 384 dots wide, 24 dots high, sent as 384 columns of 3 bytes.
#define PRINTER_LINE_DOTS 384
#define PRINTER_LINE_HEIGHT 24
#define PRINTER_LINE_BYTES (PRINTER_LINE_DOTS * PRINTER_LINE_HEIGHT / 8)

// Printer commands.
#define PRINTER_GS 0x1D
#define PRINTER_DEFINE_IMAGE 0x2A  // GS * x y d1 ... dk: define a bit image
#define PRINTER_PRINT_IMAGE 0x2F   // GS / m: print it (m = 0: normal)

// Printer states (check_printer_state, and the print process's check).
#define PS_READY 0
#define PS_OFFLINE 1
#define PS_PAPEROUT 2
#define PS_ERROR 4

// Opens the printer at a device path (null: PRINTER_DEVICE).  Returns null
// when the device is missing or nobody takes its data (the simulator world's
// printer is not running), or when the allocation or the open fails.  Never
// blocks.
PRINTER *open_printer(const char *szDevice);
// Closes the stream and frees the record (null is ignored).
void close_printer(PRINTER *pPrinter);

// PS_PAPEROUT when the status word has bit 0x20 set, else PS_READY;
// PS_ERROR when the status cannot be read at all (console line).
int check_printer_state(PRINTER *pPrinter);

// Writes all bytes, repeating write; on a failure prints
// "soft-print :<offset> Write printer Error!" and returns the bytes written
// so far.
int stream_write(int fd, const unsigned char *pData, int iCount);

// Sends GS * x y and the x * y * 8 column bytes as one buffer, then GS / 0.
// Returns 0, or 1 when the buffer cannot be allocated or the arguments are
// not bytes (console line).
int picprint(PRINTER *pPrinter, int x, int y, const unsigned char *pData);

// Writes the text unchanged to the printer's stream and flushes it.
void hard_font_printf(PRINTER *pPrinter, const char *szText);
