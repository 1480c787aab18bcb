// The smaller control units (ABS / ESP, airbag, body, instrument cluster)
// and the picture of the diagnostic socket.
#include "ArvenaSystems.h"

#include <cctype>
#include <cstring>
#include <string>

#include "ArvenaIds.h"
#include "ArvenaScreens.h"
#include "diagapi/ShowInterface.h"

namespace {

// Asks for a key code into an 8-byte zeroed buffer, so the answer always ends in a terminator. A
// negative return from the input means the user left, and nothing else happens. Only exactly four
// decimal digits are accepted: "1234" passes, but "12a4" fails at index 2 and "123" fails the
// length test, and both show the bad-key box.
void ProgramRemoteKey(void)
{
    const char *szName = "remote-key";
    char szCode[8] = {0};
    ArvenaLog(std::string("show input ") + szName);
    if (InputStringExID(M_KEY_PROMPT, T_REMOTE_KEY, nullptr, szCode, sizeof szCode) < 0) {
        ArvenaLog(std::string("back input ") + szName);
        return;
    }
    ArvenaLog(std::string("answer input ") + szName + " " + szCode);
    bool bDigits = strlen(szCode) == 4;
    // The length test runs first, so the loop never reads past a shorter string. bDigits in the
    // condition stops the loop at the first non-digit.
    for (size_t i = 0; bDigits && i < 4; ++i)
        bDigits = isdigit(static_cast<unsigned char>(szCode[i])) != 0;
    if (!bDigits) {
        ArvenaMessage(szName, M_KEY_BAD, T_REMOTE_KEY, MB_TYPE_OK);
        return;
    }
    // This box has no button, so it stays up during the one-second wait, and then the done box is
    // shown.
    ArvenaMessageText(szName,
                      ArvenaSay(PH_PRESS_REMOTE_KEY),
                      ArvenaSay(PH_TITLE_REMOTE_KEY).c_str(), MB_TYPE_NO_BUTTON);
    ArvenaSleepMs(1000);
    ArvenaMessage(szName, M_KEY_DONE, T_REMOTE_KEY, MB_TYPE_OK);
}

// Reads a tyre circumference with 1985 offered first. bOK stays 0 when the user leaves the input.
// The title is looked up once and used for both the input and the result box.
void SpeedometerCalibration(void)
{
    const char *szName = "speedo-calibration";
    int bOK = 0;
    ArvenaLog(std::string("show input ") + szName);
    const std::string title = ArvenaSay(PH_TITLE_SPEEDOMETER);
    const double dValue =
        InputNumericFunction(ArvenaSay(PH_TYRE_PROMPT).c_str(),
                             title.c_str(), 1985.0, 0, &bOK);
    if (!bOK) {
        ArvenaLog(std::string("back input ") + szName);
        return;
    }
    // Whole millimetres: the value comes 0.1 away from zero for truncation.
    const int iMillimetres = static_cast<int>(dValue);
    ArvenaLog(std::string("answer input ") + szName + " " + std::to_string(iMillimetres));
    // Both bounds are inclusive: 1700 and 2300 are stored, 1699 or 2301 shows the range box and
    // keeps the old value.
    if (iMillimetres < 1700 || iMillimetres > 2300) {
        ArvenaMessage(szName, M_OUT_OF_RANGE, T_SPEEDO_CAL, MB_TYPE_OK);
        return;
    }
    // The cluster's displayed speed scales by 1985 divided by this value. At 60 km/h and 2050 mm
    // it gives 60 * 1.04 * 1985 / 2050 = 60.4, shown as "60".
    VehicleSetTyreCircumference(iMillimetres);
    ArvenaMessageText(szName,
                      ArvenaSay(PH_TYRE_SET, {std::to_string(iMillimetres)}),
                      title.c_str(), MB_TYPE_OK);
}

}  // namespace

void ArvenaAbsMenu(void)
{
    // Statics are built on the first call and kept for later visits. The order of the items fixes
    // the case numbers below.
    static ArvenaMenu menu{"abs", T_ABS, {T_READ_CODES, T_CLEAR_CODES, T_LIVE_DATA, T_ACTUATION}};
    // The vehicle derives brake pressure from these buttons. The pump on with the inlet valve open
    // gives 35 bar, and an open outlet valve forces 0.
    static const ArvenaActuationTest test = {
        "abs",
        A_ABS_TITLE,
        {B_RETURN_PUMP, B_INLET_VALVE, B_OUTLET_VALVE, B_EXIT},
        {D_RETURN_PUMP, D_INLET_VALVE, D_OUTLET_VALVE, D_BRAKE_PRESSURE},
    };
    for (;;) {
        // Any index other than the listed cases ends the loop and returns to the caller.
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ArvenaShowTroubleCodes("abs", SYS_ABS);
            break;
        case 1:
            ArvenaClearTroubleCodes("abs", SYS_ABS);
            break;
        case 2:
            ArvenaLiveData("abs", {D_WHEEL_FL, D_WHEEL_FR, D_WHEEL_RL, D_WHEEL_RR, D_BRAKE_SWITCH, D_STEERING, D_YAW});
            break;
        case 3:
            ArvenaRunActuationTest(test);
            break;
        default:
            return;
        }
    }
}

void ArvenaAirbagMenu(void)
{
    // Airbag units have no actuation tests: firing circuits are never driven
    // from a tester.
    static ArvenaMenu menu{"airbag", T_AIRBAG, {T_READ_CODES, T_CLEAR_CODES, T_LIVE_DATA}};
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ArvenaShowTroubleCodes("airbag", SYS_AIRBAG);
            break;
        case 1:
            ArvenaClearTroubleCodes("airbag", SYS_AIRBAG);
            break;
        case 2:
            // The inner braces form one group of five items.
            ArvenaLiveQuick("airbag", {{D_DRIVER_SQUIB, D_PASSENGER_SQUIB, D_PRETENSIONER, D_SEAT_OCCUPANCY, D_SUPPLY}});
            break;
        default:
            return;
        }
    }
}

void ArvenaBodyMenu(void)
{
    // The fifth item, index 4, runs the remote-key programming.
    static ArvenaMenu menu{"body", T_BODY, {T_READ_CODES, T_CLEAR_CODES, T_LIVE_DATA, T_ACTUATION, T_REMOTE_KEY}};
    static const ArvenaActuationTest test = {
        "body",
        A_BODY_TITLE,
        {B_CENTRAL_LOCK, B_HORN, B_INTERIOR_LIGHT, B_EXIT},
        {D_LOCK_STATE, D_HORN, D_INTERIOR_LIGHT},
    };
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ArvenaShowTroubleCodes("body", SYS_BODY);
            break;
        case 1:
            ArvenaClearTroubleCodes("body", SYS_BODY);
            break;
        case 2:
            ArvenaLiveData("body", {D_DOOR_DRIVER, D_DOOR_PASSENGER, D_INTERIOR_TEMP, D_LOCK_STATE, D_LIGHT_SWITCH});
            break;
        case 3:
            ArvenaRunActuationTest(test);
            break;
        case 4:
            ProgramRemoteKey();
            break;
        default:
            return;
        }
    }
}

void ArvenaClusterMenu(void)
{
    static ArvenaMenu menu{"cluster", T_CLUSTER, {T_READ_CODES, T_CLEAR_CODES, T_LIVE_DATA, T_ACTUATION, T_SPEEDO_CAL}};
    // Switching an actuator toggles it in the vehicle. Leaving the test stops all of them.
    static const ArvenaActuationTest test = {
        "cluster",
        A_CLUSTER_TITLE,
        {B_GAUGE_SWEEP, B_WARNING_LAMPS, B_BUZZER, B_EXIT},
        {D_GAUGES, D_WARNING_LAMPS, D_BUZZER},
    };
    // Each item is paired with its unit ID, all in a single group.
    static const std::vector<ArvenaGroup> groups = {
        {{D_FUEL_LEVEL, U_LITRE}, {D_ODOMETER, U_KM}, {D_OUTSIDE_TEMP, U_CELSIUS}, {D_DISPLAYED_SPEED, U_KMH}},
    };
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ArvenaShowTroubleCodes("cluster", SYS_CLUSTER);
            break;
        case 1:
            ArvenaClearTroubleCodes("cluster", SYS_CLUSTER);
            break;
        case 2:
            ArvenaLiveGroups("cluster", groups);
            break;
        case 3:
            ArvenaRunActuationTest(test);
            break;
        case 4:
            // A stored circumference changes the displayed speed shown by the live groups of case
            // 2.
            SpeedometerCalibration();
            break;
        default:
            return;
        }
    }
}

// Only logs the picture's answer and does nothing else with it.
void ArvenaSocketPicture(void)
{
    ArvenaLog("show picture socket");
    // Language 15, Arabic, reads from the right: its page gives the flash
    // point mirrored, as the viewer mirrors it there.  The answer: 0 when the user left the page (OK, or BACK on its
    // first level), -1 when the shell could not be reached.
    const int iAnswer = ShowPicture(ArvenaLanguage() == 15 ? PIC_SOCKET_RTL : PIC_SOCKET);
    ArvenaLog("answer picture socket " + std::to_string(iAnswer));
}
