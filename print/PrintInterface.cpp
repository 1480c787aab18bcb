// The printer device.
#include "print/PrintInterface.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device.h"

// Checks that the device is attached before allocating anything, so a missing printer costs no
// memory; each later failure frees what was already taken, prints one console line and returns
// null.
PRINTER *open_printer(const char *szDevice)
{
    std::string path = DevicePath(szDevice != nullptr ? szDevice : PRINTER_DEVICE);
    // A named pipe nobody reads would take the first lines and then block
    // the print process for good: such a printer counts as missing.
    if (!PrinterDeviceAttached(path.c_str())) {
        printf("open printer %s: no printer\n", path.c_str());
        return nullptr;
    }
    PRINTER *pPrinter = static_cast<PRINTER *>(malloc(sizeof(PRINTER)));
    if (pPrinter == nullptr) {
        printf("open printer: out of memory\n");
        return nullptr;
    }
    // Mode "r+" opens for reading and writing without creating or truncating the file, so a path
    // that does not exist fails here.
    pPrinter->fp = fopen(path.c_str(), "r+");
    if (pPrinter->fp == nullptr) {
        printf("open printer %s: %s\n", path.c_str(), strerror(errno));
        free(pPrinter);
        return nullptr;
    }
    // The descriptor belongs to the stream: stream_write and picprint write through it past the
    // stdio buffer, which is why hard_font_printf flushes after each text.
    pPrinter->fd = fileno(pPrinter->fp);
    return pPrinter;
}

// fclose also closes fd, so neither field may be used after this call.
void close_printer(PRINTER *pPrinter)
{
    if (pPrinter == nullptr)
        return;
    if (pPrinter->fp != nullptr)
        fclose(pPrinter->fp);
    free(pPrinter);
}

int check_printer_state(PRINTER *pPrinter)
{
    int iStatus = 0;
    if (pPrinter == nullptr || PrinterGetStatus(pPrinter->fd, &iStatus) != 0) {
        printf("check printer state: no status\n");
        return PS_ERROR;
    }
    // Only bit 0x20 is examined: a status of 0x24 gives PS_PAPEROUT, and 0x04 gives PS_READY.
    return (iStatus & 0x20) ? PS_PAPEROUT : PS_READY;
}

// Loops because write may take only part of the buffer; EINTR is retried, and a zero or failing
// write ends the loop so that it cannot spin.
int stream_write(int fd, const unsigned char *pData, int iCount)
{
    int iDone = 0;
    if (pData == nullptr || iCount <= 0)
        return 0;
    while (iDone < iCount) {
        ssize_t r = write(fd, pData + iDone, static_cast<size_t>(iCount - iDone));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            printf("%s :%d Write printer Error!\n", "soft-print", iDone);
            break;
        }
        iDone += static_cast<int>(r);
    }
    return iDone;
}

// x is the image width in bytes of 8 columns and y its height in bytes: print_line passes 48 and
// 3, giving 48 * 3 * 8 = 1152 bytes, one full 384-dot line.
int picprint(PRINTER *pPrinter, int x, int y, const unsigned char *pData)
{
    if (pPrinter == nullptr || pData == nullptr || x < 0 || x > 255 || y < 0 || y > 255) {
        printf("picprint: bad image %d x %d\n", x, y);
        return 1;
    }
    const int iDataSize = x * y * 8;
    const int iSize = iDataSize + 4;
    unsigned char *pBuf = static_cast<unsigned char *>(malloc(static_cast<size_t>(iSize)));
    if (pBuf == nullptr) {
        printf("malloc <%d> bytes error \n", iSize);
        return 1;
    }
    pBuf[0] = PRINTER_GS;
    pBuf[1] = PRINTER_DEFINE_IMAGE;
    pBuf[2] = static_cast<unsigned char>(x);
    pBuf[3] = static_cast<unsigned char>(y);
    memcpy(pBuf + 4, pData, static_cast<size_t>(iDataSize));
    // A short write is only logged, and the print command is sent regardless.
    if (stream_write(pPrinter->fd, pBuf, iSize) != iSize)
        printf("write pic buf\n");
    free(pBuf);
    static const unsigned char kPrint[3] = {PRINTER_GS, PRINTER_PRINT_IMAGE, 0x00};
    if (stream_write(pPrinter->fd, kPrint, 3) != 3)
        printf("write print cmd\n");
    return 0;
}

// Text goes out unrendered in the printer's own font; the flush keeps it ahead of any later bit
// image written through fd.
void hard_font_printf(PRINTER *pPrinter, const char *szText)
{
    if (pPrinter == nullptr || pPrinter->fp == nullptr || szText == nullptr)
        return;
    fputs(szText, pPrinter->fp);
    fflush(pPrinter->fp);
}
