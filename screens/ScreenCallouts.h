// Operations of modules not built yet that the diagnostic screens call: the
// PC-link mirror, data-stream recording and the custom report lines.  Their
// stand-ins live in ScreenCalloutStubs.cpp until those modules exist; then
// this header includes theirs and the stubs go.
#pragma once

#include "widgets/ListCtrl.h"

// PC-link mirror.  Each writer returns 0, or -1 when nothing was written.
int WriteMenuDataToPipe(const unsigned char *pPacket, ListCtrl *pList);
// A trouble code screen was built: the packet, its body list, its payload.
int WriteDtcDataToPipe(const unsigned char *pPacket, ListCtrl *pList, const unsigned char *pPayload);
int WriteLButtonChickMenuDataToPipe(const char *pText);
int WriteChickBackButtonFlagsToPipe(void);
int WriteChickHomePageButtonFlagsToPipe(void);
int WriteBoxInformationToPipe(const char *pBoxInformation);
int WriteTestVehiclesParameterToPipe(const char *szVehiclesSystem, float fVersion);
// Set when the user leaves an item selection screen.
extern int g_iExitThread;

// Data-stream recording: stops a running recording.  Returns 0.
int StopStream(void);

// Custom report lines: queues them for the print process.
void PrintCustomData(void);
