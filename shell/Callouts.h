// Operations of other modules that the process framework calls: the box reset
// and the download run (box link), the print-queue flag and request
// acknowledgement, and the printer (printing).
#pragma once

#include "box/Communication.h"   // ResetBox
#include "box/Download.h"        // DownloadAtCommunicationProcess
#include "print/PrintInterface.h" // PRINTER, open_printer, close_printer
#include "print/PrintQueue.h"    // bIsPrinting, AddPrintData, PrinterOK
#include "print/soft-print.h"    // pprintf
