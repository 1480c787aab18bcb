// The engine control unit: trouble codes, live data in three views,
// actuation tests, special functions and identification.
#include <cctype>
#include <cstdio>
#include <string>

#include "ArvenaIds.h"
#include "ArvenaScreens.h"
#include "ArvenaSystems.h"
#include "diagapi/ShowInterface.h"

namespace {

// Current identification number, shown by IdentificationData and written into the freeze-frame
// export. WriteVin replaces it only after the input passes IsVin, and the new value holds for the
// rest of the process.
std::string s_szVin = "WAR8ZZZ1KT0042137";
// Workshop code shown in the identification text. WriteWorkshopCode replaces it only with exactly
// five digits.
std::string s_szWorkshopCode = "00000";

// The order of these fifteen items is the order that the selection flags in LiveDataMenu refer to,
// so the two lists must change together.
const std::vector<unsigned int> ENGINE_ITEMS = {D_RPM,  D_COOLANT, D_BATTERY, D_INTAKE_AIR, D_LOAD,
                                                D_THROTTLE, D_SPEED, D_LAMBDA, D_STFT,   D_LTFT,
                                                D_MAF,  D_INJECTION, D_TIMING, D_LOOP, D_MIL};

// Loops on the live-data menu until ArvenaShowMenu returns something other than 0, 1 or 2, then
// goes back to the engine menu.
void LiveDataMenu(void)
{
    static ArvenaMenu menu{"engine-live", T_LIVE_DATA, {T_SELECT_ITEMS, T_MEASURING_GROUPS, T_QUICK_VIEW}};
    // Engine speed, coolant, battery and the fuel trims are chosen at first.
    static std::vector<bool> selected = {true, true, true, false, false, false, false, false,
                                         false, true, false, false, false, false, false};
    // Groups of five items each, more than one page of the screen.
    static const std::vector<ArvenaGroup> groups = {
        {{D_RPM, U_RPM}, {D_COOLANT, U_CELSIUS}, {D_BATTERY, U_VOLT}, {D_INTAKE_AIR, U_CELSIUS}, {D_LOAD, U_PERCENT}},
        {{D_LAMBDA, U_VOLT}, {D_STFT, U_PERCENT}, {D_LTFT, U_PERCENT}, {D_LOOP, U_NONE}, {D_THROTTLE, U_PERCENT}},
        {{D_SPEED, U_KMH}, {D_MAF, U_GS}, {D_INJECTION, U_MS}, {D_TIMING, U_DEGREE}, {D_MIL, U_NONE}},
    };
    // Every one of the fifteen ENGINE_ITEMS appears exactly once across the three quick pages, as
    // it also does across the three groups, but in a different order and without units.
    static const std::vector<std::vector<unsigned int>> quick = {
        {D_RPM, D_COOLANT, D_BATTERY, D_SPEED, D_LTFT},
        {D_INTAKE_AIR, D_LOAD, D_THROTTLE, D_LAMBDA, D_STFT},
        {D_MAF, D_INJECTION, D_TIMING, D_LOOP, D_MIL},
    };
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            // The flags pair with ENGINE_ITEMS by index. Because they are static, they persist
            // between visits; the true entries at 0, 1, 2 and 9 are D_RPM, D_COOLANT, D_BATTERY
            // and D_LTFT.
            ArvenaSelectLiveData("engine", ENGINE_ITEMS, selected);
            break;
        case 1:
            ArvenaLiveGroups("engine-groups", groups);
            break;
        case 2:
            ArvenaLiveQuick("engine-quick", quick);
            break;
        default:
            return;
        }
    }
}

void ActuationTests(void)
{
    // B_INJECTOR1 + 1 to + 3 reach injectors 2 to 4, e.g. B_INJECTOR1 + 3 is 0x00012016. The ten
    // items likewise reach D_INJECTOR1 + 3, which is 0x00010108.
    static const ArvenaActuationTest test = {
        "engine",
        A_ENGINE_TITLE,
        {B_FUEL_PUMP, B_EGR, B_FAN, B_INJECTOR1, B_INJECTOR1 + 1, B_INJECTOR1 + 2, B_INJECTOR1 + 3, B_EXIT},
        {D_FUEL_PUMP, D_FUEL_PRESSURE, D_EGR_POSITION, D_FAN, D_COOLANT, D_INJECTOR1, D_INJECTOR1 + 1,
         D_INJECTOR1 + 2, D_INJECTOR1 + 3, D_RPM},
    };
    ArvenaRunActuationTest(test);
}

// ---------------------------------------------------------------- special functions
void ThrottleAdaptation(void)
{
    const char *szName = "throttle-adaptation";
    // Only OK starts the adaptation. Any other answer leaves without showing progress or the done
    // message.
    if (ArvenaMessage(szName, M_ADAPT_ASK, T_THROTTLE_ADAPT, MB_TYPE_OKCANCEL) != MB_ANSWER_OK)
        return;
    // The valve of this vehicle sticks at the first run: its lower stop is
    // only learned when the adaptation is repeated.
    for (int iAttempt = 1;; ++iAttempt) {
        ArvenaMessageText(szName,
                          ArvenaSay(PH_ADAPTING_THROTTLE),
                          ArvenaSay(PH_TITLE_THROTTLE_ADAPTATION).c_str(), MB_TYPE_NO_BUTTON);
        ArvenaSleepMs(1500);
        // Trace: attempt 1 shows progress, waits 1.5 s, then asks to retry. On Retry, attempt 2
        // shows progress, waits, and breaks here. So the done message needs two runs, and Cancel
        // at the retry prompt skips it.
        if (iAttempt >= 2)
            break;
        if (ArvenaMessage(szName, M_ADAPT_RETRY, T_THROTTLE_ADAPT, MB_TYPE_RETRYCANCEL) != MB_ANSWER_RETRY)
            return;
    }
    ArvenaMessage(szName, M_ADAPT_DONE, T_THROTTLE_ADAPT, MB_TYPE_OK);
}

void IdleSpeedAdjustment(void)
{
    const char *szName = "idle-speed";
    // Each input is logged as "show input" before it appears and "answer input" with the value
    // afterwards. Cancelled inputs elsewhere log "back input" instead.
    ArvenaLog(std::string("show input ") + szName);
    const int iRpm = InputIntegerID(M_IDLE_PROMPT, T_IDLE_SPEED);
    ArvenaLog(std::string("answer input ") + szName + " " + std::to_string(iRpm));
    // The bounds are inclusive: 650 and 950 pass, while 649 or 951 are rejected before the target
    // is set.
    if (iRpm < 650 || iRpm > 950) {
        ArvenaMessage(szName, M_OUT_OF_RANGE, T_IDLE_SPEED, MB_TYPE_OK);
        return;
    }
    // The idle target is set before the confirmation, which only echoes the number back.
    VehicleSetIdleTarget(iRpm);
    const std::string rpm = std::to_string(iRpm);
    ArvenaMessageText(szName,
                      ArvenaSay(PH_IDLE_SPEED_SET, {rpm}),
                      ArvenaSay(PH_TITLE_IDLE_SPEED).c_str(), MB_TYPE_OK);
}

// Fails unless the length is exact, then checks each character: digits only when bDigitsOnly is
// set, otherwise letters and digits. For example, "12A45" with length 5 and digits only fails at
// 'A'. Characters go through unsigned char so that negative char values never reach isdigit or
// isalnum.
bool IsCode(const std::string &text, size_t length, bool bDigitsOnly)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        const unsigned char uc = static_cast<unsigned char>(c);
        if (bDigitsOnly ? !isdigit(uc) : !isalnum(uc))
            return false;
    }
    return true;
}

// Takes the string by value and returns an uppercase copy, casting through unsigned char for
// toupper.
std::string Upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

void InjectorCoding(void)
{
    const char *szName = "injector-coding";
    ArvenaLog(std::string("show input ") + szName);
    const std::string title = ArvenaSay(PH_TITLE_INJECTOR_CODING);
    const int iInjector =
        InputInteger(ArvenaSay(PH_INJECTOR_NUMBER).c_str(), title.c_str());
    ArvenaLog(std::string("answer input ") + szName + " " + std::to_string(iInjector));
    // Injectors are numbered 1 to 4, matching the four injector buttons of the actuation test.
    if (iInjector < 1 || iInjector > 4) {
        ArvenaMessage(szName, M_OUT_OF_RANGE, T_INJECTOR_CODING, MB_TYPE_OK);
        return;
    }
    // The zeroed 16-byte buffer and its sizeof bound how much input is kept.
    char szCode[16] = {0};
    const std::string prompt = ArvenaSay(PH_INJECTOR_CODE_PROMPT, {std::to_string(iInjector)});
    ArvenaLog(std::string("show input ") + szName + "-code");
    // A negative result counts as cancel: it is logged as "back input" and M_CANCELLED is shown.
    if (InputStringEx(prompt.c_str(), title.c_str(), "", szCode, sizeof szCode) < 0) {
        ArvenaLog(std::string("back input ") + szName + "-code");
        ArvenaMessage(szName, M_CANCELLED, T_INJECTOR_CODING, MB_TYPE_OK);
        return;
    }
    // The code is uppercased before logging and checking, so "ab12cd" is accepted and shown as
    // "AB12CD".
    const std::string code = Upper(szCode);
    ArvenaLog(std::string("answer input ") + szName + "-code " + code);
    if (!IsCode(code, 6, false)) {
        ArvenaMessageText(szName,
                          ArvenaSay(PH_INVALID_INJECTOR_CODE, {code}),
                          title.c_str(), MB_TYPE_OK);
        return;
    }
    // Nothing is stored; only the confirmation naming the injector and code is shown.
    ArvenaMessageText(szName,
                      ArvenaSay(PH_INJECTOR_CODED, {std::to_string(iInjector), code}),
                      title.c_str(), MB_TYPE_OK);
}

void ServiceIntervalReset(void)
{
    const char *szName = "service-reset";
    if (ArvenaMessage(szName, M_SERVICE_ASK, T_SERVICE_RESET, MB_TYPE_OKCANCEL) != MB_ANSWER_OK)
        return;
    // InputNumericIdFunction sets bOK; zero means the input was cancelled.
    int bOK = 0;
    ArvenaLog(std::string("show input ") + szName);
    const double dInterval = InputNumericIdFunction(M_SERVICE_PROMPT, T_SERVICE_RESET, 15.0, 1, &bOK);
    if (!bOK) {
        ArvenaLog(std::string("back input ") + szName);
        ArvenaMessage(szName, M_CANCELLED, T_SERVICE_RESET, MB_TYPE_OK);
        return;
    }
    char szValue[32];
    // The value is formatted before the range check, but the check uses the unrounded number. For
    // example, 30.04 prints as "30.0" yet is rejected because it exceeds 30.0.
    snprintf(szValue, sizeof szValue, "%.1f", dInterval);
    ArvenaLog(std::string("answer input ") + szName + " " + szValue);
    // The range is 5.0 to 30.0 inclusive.
    if (dInterval < 5.0 || dInterval > 30.0) {
        ArvenaMessage(szName, M_OUT_OF_RANGE, T_SERVICE_RESET, MB_TYPE_OK);
        return;
    }
    ArvenaMessageText(szName,
                      ArvenaSay(PH_SERVICE_RESET_DONE, {szValue}),
                      ArvenaSay(PH_TITLE_SERVICE_RESET).c_str(), MB_TYPE_OK);
}

void SpecialFunctions(void)
{
    static ArvenaMenu menu{"engine-special",
                           T_SPECIAL,
                           {T_THROTTLE_ADAPT, T_IDLE_SPEED, T_INJECTOR_CODING, T_SERVICE_RESET}};
    // Menu index follows the order of the item list. Any other result returns to the engine menu.
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ThrottleAdaptation();
            break;
        case 1:
            IdleSpeedAdjustment();
            break;
        case 2:
            InjectorCoding();
            break;
        case 3:
            ServiceIntervalReset();
            break;
        default:
            return;
        }
    }
}

// ---------------------------------------------------------------- identification
void IdentificationData(void)
{
    // The text is built on each call so it reflects the latest s_szVin and s_szWorkshopCode. The
    // other three values are fixed strings.
    const std::string text = ArvenaSay(PH_ECU_IDENTIFICATION,
                                       {"0261S17431", "AR-ECM 11.20.4", "H07", s_szVin, s_szWorkshopCode});
    ArvenaMessageText("engine-identification", text,
                      ArvenaSay(PH_TITLE_ECU_IDENTIFICATION).c_str(), MB_TYPE_OKPRINT);
}

// A valid identification number: 17 letters and digits, without I, O and Q.
bool IsVin(const std::string &vin)
{
    // IsVin is case-sensitive. WriteVin uppercases first, so a lowercase i, o or q is caught as
    // well.
    if (!IsCode(vin, 17, false))
        return false;
    return vin.find_first_of("IOQ") == std::string::npos;
}

void WriteVin(void)
{
    const char *szName = "write-vin";
    char szVin[32] = {0};
    ArvenaLog(std::string("show input ") + szName);
    // Whatever the 32-byte zeroed buffer holds afterwards goes through Upper and IsVin. Only a
    // 17-character result can reach s_szVin.
    InputStringID(M_VIN_PROMPT, T_WRITE_VIN, szVin, sizeof szVin);
    const std::string vin = Upper(szVin);
    ArvenaLog(std::string("answer input ") + szName + " " + vin);
    if (!IsVin(vin)) {
        ArvenaMessage(szName, M_VIN_BAD, T_WRITE_VIN, MB_TYPE_OK);
        return;
    }
    // Replacing the VIN changes both the identification text and the header of later freeze-frame
    // exports.
    s_szVin = vin;
    ArvenaMessage(szName, M_VIN_DONE, T_WRITE_VIN, MB_TYPE_OK);
}

void WriteWorkshopCode(void)
{
    const char *szName = "workshop-code";
    char szCode[16] = {0};
    ArvenaLog(std::string("show input ") + szName);
    const std::string title = ArvenaSay(PH_TITLE_WORKSHOP_CODE);
    InputString(ArvenaSay(PH_WORKSHOP_CODE_PROMPT).c_str(), title.c_str(), szCode,
                sizeof szCode);
    ArvenaLog(std::string("answer input ") + szName + " " + szCode);
    // Exactly five digits are required, so "01234" passes while "1234" or "0123A" fail. No
    // uppercasing is needed here.
    if (!IsCode(szCode, 5, true)) {
        ArvenaMessage(szName, M_OUT_OF_RANGE, T_WORKSHOP_CODE, MB_TYPE_OK);
        return;
    }
    s_szWorkshopCode = szCode;
    ArvenaMessageText(szName,
                      ArvenaSay(PH_WORKSHOP_CODE_WRITTEN, {s_szWorkshopCode}),
                      title.c_str(), MB_TYPE_OK);
}

// Writes the freeze frame of the lean-mixture fault into a text file whose
// path the user chooses.
void ExportFreezeFrame(void)
{
    const char *szName = "freeze-frame";
    char szPath[300] = {0};
    ArvenaLog(std::string("show file ") + szName);
    const std::string title = ArvenaSay(PH_TITLE_EXPORT_FREEZE_FRAME);
    // A result of zero or less, or an empty path, is treated as the user backing out. Only the
    // "back file" log entry is written.
    const int iLength = FileDialog(1, title.c_str(), "*.TXT", "FREEZE.TXT", szPath, sizeof szPath);
    if (iLength <= 0 || szPath[0] == '\0') {
        ArvenaLog(std::string("back file ") + szName);
        return;
    }
    ArvenaLog(std::string("answer file ") + szName + " " + szPath);
    // Mode "w" truncates an existing file at the chosen path.
    FILE *file = fopen(szPath, "w");
    if (file == nullptr) {
        ArvenaMessage(szName, M_EXPORT_FAILED, T_EXPORT_FREEZE, MB_TYPE_OK);
        return;
    }
    // Each row pairs a label and unit with a live data item. Values come from VehicleValue at the
    // moment of writing, not from a stored snapshot.
    static const struct {
        const char *szName;
        unsigned int uiItem;
        const char *szUnit;
    } kFrame[] = {
        {"ENGINE SPEED", D_RPM, "rpm"},          {"COOLANT TEMPERATURE", D_COOLANT, "C"},
        {"ENGINE LOAD", D_LOAD, "%"},            {"VEHICLE SPEED", D_SPEED, "km/h"},
        {"SHORT TERM FUEL TRIM", D_STFT, "%"},   {"LONG TERM FUEL TRIM", D_LTFT, "%"},
        {"FUEL SYSTEM STATUS", D_LOOP, ""},
    };
    // The header carries the current VIN. The trouble code line is fixed text.
    fprintf(file, "ARVENA ENGINE (ECM) FREEZE FRAME\nVIN: %s\nTROUBLE CODE: P0171 System too lean (bank 1)\n",
            s_szVin.c_str());
    for (const auto &line : kFrame)
        fprintf(file, "%s: %s %s\n", line.szName, VehicleValue(line.uiItem).c_str(), line.szUnit);
    // fclose is checked because buffered output can fail when flushed. That failure shows the same
    // message as a failed open.
    const bool bWritten = fclose(file) == 0;
    if (!bWritten) {
        ArvenaMessage(szName, M_EXPORT_FAILED, T_EXPORT_FREEZE, MB_TYPE_OK);
        return;
    }
    // The confirmation names the path that was written.
    ArvenaMessageText(szName, ArvenaSay(PH_FREEZE_FRAME_WRITTEN, {szPath}),
                      title.c_str(), MB_TYPE_OK);
}

void EcuIdentification(void)
{
    static ArvenaMenu menu{"engine-ecu", T_ECU_ID, {T_ID_DATA, T_WRITE_VIN, T_WORKSHOP_CODE, T_EXPORT_FREEZE}};
    // Indices 0 to 3 follow the item list. Any other result returns to the engine menu.
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            IdentificationData();
            break;
        case 1:
            WriteVin();
            break;
        case 2:
            WriteWorkshopCode();
            break;
        case 3:
            ExportFreezeFrame();
            break;
        default:
            return;
        }
    }
}

}  // namespace

// Top-level engine menu, entered from outside this file. It returns to its caller on any index
// outside 0 to 5. The trouble-code functions receive the "engine" name and SYS_ENGINE.
void ArvenaEngineMenu(void)
{
    static ArvenaMenu menu{"engine",
                           T_ENGINE,
                           {T_READ_CODES, T_CLEAR_CODES, T_LIVE_DATA, T_ACTUATION, T_SPECIAL, T_ECU_ID}};
    for (;;) {
        switch (ArvenaShowMenu(menu)) {
        case 0:
            ArvenaShowTroubleCodes("engine", SYS_ENGINE);
            break;
        case 1:
            ArvenaClearTroubleCodes("engine", SYS_ENGINE);
            break;
        case 2:
            LiveDataMenu();
            break;
        case 3:
            ActuationTests();
            break;
        case 4:
            SpecialFunctions();
            break;
        case 5:
            EcuIdentification();
            break;
        default:
            return;
        }
    }
}
