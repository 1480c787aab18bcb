// Stand-ins for the PC-link mirror, recording and custom report lines until
// those modules are built: nothing is mirrored or recorded and no custom line
// is printed.
#include "screens/ScreenCallouts.h"

// Defined with their start values; nothing here reads or changes them.
int g_iExitThread = 0;
int iStreamIsSave = 0;
int iStreamIsFirst = 1;
// Null means no observer; the stream functions below call one only when it is set.
SaveStreamObserver g_pfSaveStreamObserver = nullptr;
void (*g_pfSaveDlgObserver)(void) = nullptr;
void (*g_pfStopStreamObserver)(void) = nullptr;

// Each mirror writer reports -1, except the select-all and active test writers, which report 0.
int WriteMenuDataToPipe(const unsigned char *, ListCtrl *)
{
    return -1;
}

int WriteDtcDataToPipe(const unsigned char *, ListCtrl *, const unsigned char *)
{
    return -1;
}

int WriteDataStreamDataToPipe(const unsigned char *, int, int)
{
    return -1;
}

int WriteDataStreamSelectAllItemtoPipe(const unsigned char *, int)
{
    return 0;
}

int WriteActiveTestDataToPipe(const unsigned char *)
{
    return 0;
}

int WriteLButtonChickMenuDataToPipe(const char *)
{
    return -1;
}

int WriteChickBackButtonFlagsToPipe(void)
{
    return -1;
}

int WriteChickHomePageButtonFlagsToPipe(void)
{
    return -1;
}

int WriteBoxInformationToPipe(const char *)
{
    return -1;
}

int WriteTestVehiclesParameterToPipe(const char *, float)
{
    return -1;
}

// Always 0, whether or not an observer was called.
int StopStream(void)
{
    if (g_pfStopStreamObserver != nullptr)
        g_pfStopStreamObserver();
    return 0;
}

// The arguments reach the observer unchanged; always 0.
int SaveStream(const char *pName, const char *pUnit, const char *pValue, int iIndex, int iCount)
{
    if (g_pfSaveStreamObserver != nullptr)
        g_pfSaveStreamObserver(pName, pUnit, pValue, iIndex, iCount);
    return 0;
}

void OnCreateSaveDlg(void)
{
    if (g_pfSaveDlgObserver != nullptr)
        g_pfSaveDlgObserver();
}

// Prints nothing.
void PrintCustomData(void)
{
}
