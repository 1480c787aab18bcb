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
// A data-stream page was taken in: the packet, 1 for the first page of a
// screen (the item list is sent) else 0 (a value frame), the item count.
int WriteDataStreamDataToPipe(const unsigned char *pPacket, int iFirstPack, int iItemNum);
// An item selection screen was built (writes nothing).
int WriteDataStreamSelectAllItemtoPipe(const unsigned char *pPacket, int iExitThread);
// An actuation test page was taken in (writes nothing).
int WriteActiveTestDataToPipe(const unsigned char *pPacket);
int WriteLButtonChickMenuDataToPipe(const char *pText);
int WriteChickBackButtonFlagsToPipe(void);
int WriteChickHomePageButtonFlagsToPipe(void);
int WriteBoxInformationToPipe(const char *pBoxInformation);
int WriteTestVehiclesParameterToPipe(const char *szVehiclesSystem, float fVersion);
// Set when the user leaves an item selection screen.
extern int g_iExitThread;

// Data-stream recording.
extern int iStreamIsSave;   // 1 while a recording runs
extern int iStreamIsFirst;  // 1 until the first recorded frame is complete
// Stops a running recording.  Returns 0.
int StopStream(void);
// Hands one value of a page shown as text to the recorder: the item's name,
// unit and value text, its index from 0 and the page's item count.  Called
// for every item of every such page, in item order.  Returns 0.
int SaveStream(const char *pName, const char *pUnit, const char *pValue, int iIndex, int iCount);
// Opens the save dialog over the show window.
void OnCreateSaveDlg(void);

// The stand-ins of the recorder record nothing.  So that what the screens
// hand over can be watched, each calls its observer when one is set (null:
// none).
typedef void (*SaveStreamObserver)(const char *pName, const char *pUnit, const char *pValue, int iIndex,
                                   int iCount);
extern SaveStreamObserver g_pfSaveStreamObserver;
extern void (*g_pfSaveDlgObserver)(void);
extern void (*g_pfStopStreamObserver)(void);

// Custom report lines: queues them for the print process.
void PrintCustomData(void);
