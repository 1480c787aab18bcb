// Stand-ins for the PC-link mirror, recording and custom report lines until
// those modules are built: nothing is mirrored or recorded and no custom line
// is printed.
#include "screens/ScreenCallouts.h"

int g_iExitThread = 0;

int WriteMenuDataToPipe(const unsigned char *, ListCtrl *)
{
    return -1;
}

int WriteDtcDataToPipe(const unsigned char *, ListCtrl *, const unsigned char *)
{
    return -1;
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

int StopStream(void)
{
    return 0;
}

void PrintCustomData(void)
{
}
