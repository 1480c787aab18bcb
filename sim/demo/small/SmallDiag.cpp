// The diagnostic program of the small demo makes (DIAG.EXE of every make
// whose libraries live in sim/vehicles/common/lib).  Built from the display
// interface only.
//
// Screens:
//   main    "VEHICLE SYSTEMS": ENGINE, ABS, ECU INFORMATION (message box);
//           BACK ends the program.
//   engine  READ TROUBLE CODES, CLEAR TROUBLE CODES (YES/NO box, then an
//           OK box), LIVE DATA (data stream of six items), IDLE SPEED
//           SETPOINT (integer input, checked against its range).
//   abs     READ TROUBLE CODES, WHEEL SPEEDS (data stream with units).
// BACK on a sub-menu returns to the main menu.
//
// Every event is appended to DIAG_LOG.TXT in the working directory (the
// version directory), one line each, written at once:
//   enter <language number>
//   show <menu> / pick <menu> <item> / back <menu>
//   show <kind> <name> / answer <kind> <name> <value>   other screens
//   exit
// All texts are IDs of the make's libraries (TEXT, TCODE, TCODES, DSTREAM,
// DSTREAMU); only the trouble codes' own short texts and the live values are
// made here.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "diagapi/ShowInterface.h"

namespace {

// ---------------------------------------------------------------- text IDs
// TEXT library
constexpr unsigned int ID_MAIN_TITLE = 0x00000100;
constexpr unsigned int ID_MAIN_ENGINE = 0x00000101;
constexpr unsigned int ID_MAIN_ABS = 0x00000102;
constexpr unsigned int ID_MAIN_ECU_INFO = 0x00000103;
constexpr unsigned int ID_ENGINE_TITLE = 0x00000200;
constexpr unsigned int ID_ENGINE_READ_CODES = 0x00000201;
constexpr unsigned int ID_ENGINE_CLEAR_CODES = 0x00000202;
constexpr unsigned int ID_ENGINE_LIVE_DATA = 0x00000203;
constexpr unsigned int ID_ENGINE_IDLE_SETPOINT = 0x00000204;
constexpr unsigned int ID_ABS_TITLE = 0x00000300;
constexpr unsigned int ID_ABS_READ_CODES = 0x00000301;
constexpr unsigned int ID_ABS_WHEEL_SPEEDS = 0x00000302;
constexpr unsigned int ID_MSG_CLEAR_QUESTION = 0x00000401;
constexpr unsigned int ID_MSG_CLEARED = 0x00000402;
constexpr unsigned int ID_MSG_NO_CODES = 0x00000403;
constexpr unsigned int ID_MSG_NOT_CLEARED = 0x00000404;
constexpr unsigned int ID_MSG_ECU_INFO = 0x00000405;
constexpr unsigned int ID_PROMPT_IDLE_SETPOINT = 0x00000406;
constexpr unsigned int ID_MSG_SETPOINT_STORED = 0x00000407;
constexpr unsigned int ID_MSG_SETPOINT_RANGE = 0x00000408;

// TCODES library: states of a trouble code
constexpr unsigned int ID_STATE_PRESENT = 0x00000001;
constexpr unsigned int ID_STATE_INTERMITTENT = 0x00000002;
constexpr unsigned int ID_STATE_STORED = 0x00000003;


constexpr int IDLE_SETPOINT_MIN = 600;
constexpr int IDLE_SETPOINT_MAX = 1000;

// A live page is sent at most every 400 ms; wait a little longer so that
// every call really sends.
constexpr long LIVE_PAGE_INTERVAL_MS = 420;

// ---------------------------------------------------------------- the log
void Log(const std::string &line)
{
    int fd = open("DIAG_LOG.TXT", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

void LogAnswer(const char *szKind, const char *szName, long lValue)
{
    Log(std::string("answer ") + szKind + " " + szName + " " + std::to_string(lValue));
}

// ---------------------------------------------------------------- vehicle
// What the simulated control units hold.
struct StoredCode {
    unsigned int uiCodeID;   // TCODE library
    unsigned int uiStateID;  // TCODES library
    const char *szCode;      // the code's short text (trouble code hook)
};

const StoredCode ENGINE_CODES[] = {
    {0x00010101, ID_STATE_PRESENT, "P0101"},
    {0x00010171, ID_STATE_INTERMITTENT, "P0171"},
    {0x00010300, ID_STATE_STORED, "P0300"},
};
const StoredCode ABS_CODES[] = {
    {0x00020035, ID_STATE_PRESENT, "C0035"},
    {0x00020110, ID_STATE_STORED, "C0110"},
};

bool s_bEngineCodesCleared = false;
int s_iIdleSetpoint = 780;

// The trouble code hook: the code's short text for its ID.
void TroubleCodeText(unsigned int uiTroubleCodeID, char *szText, int iSize)
{
    if (szText == nullptr || iSize < 1)
        return;
    szText[0] = '\0';
    auto find = [&](const auto &table) {
        for (const StoredCode &code : table)
            if (code.uiCodeID == uiTroubleCodeID) {
                snprintf(szText, static_cast<size_t>(iSize), "%s", code.szCode);
                return true;
            }
        return false;
    };
    if (!find(ENGINE_CODES))
        find(ABS_CODES);
}

// ---------------------------------------------------------------- screens
struct Menu {
    const char *szName;
    unsigned int uiTitle;
    std::vector<unsigned int> items;
};

const Menu MAIN_MENU = {"main", ID_MAIN_TITLE, {ID_MAIN_ENGINE, ID_MAIN_ABS, ID_MAIN_ECU_INFO}};
const Menu ENGINE_MENU = {"engine",
                          ID_ENGINE_TITLE,
                          {ID_ENGINE_READ_CODES, ID_ENGINE_CLEAR_CODES, ID_ENGINE_LIVE_DATA,
                           ID_ENGINE_IDLE_SETPOINT}};
const Menu ABS_MENU = {"abs", ID_ABS_TITLE, {ID_ABS_READ_CODES, ID_ABS_WHEEL_SPEEDS}};

// Shows a menu with the item chosen last preselected.  Returns the item
// chosen, or -1 when the user left with BACK (or the menu could not be sent).
int ShowMenu(const Menu &menu, int iPreselect)
{
    int result = InitMenuID(menu.uiTitle);
    for (unsigned int uiItem : menu.items)
        if (result >= 0)
            result = AddMenuTextID(uiItem);
    if (result < 0) {
        Log(std::string("error ") + menu.szName + " " + std::to_string(result));
        return -1;
    }
    Log(std::string("show ") + menu.szName);
    const int iItem = ShowMenuGetSelectedItem(iPreselect >= 0 ? iPreselect : 0xFF, 0xFF, nullptr);
    if (iItem < 0 || iItem >= static_cast<int>(menu.items.size())) {
        Log(std::string("back ") + menu.szName);
        return -1;
    }
    Log(std::string("pick ") + menu.szName + " " + std::to_string(iItem));
    return iItem;
}

int MessageBox(const char *szName, unsigned int uiMessageID, unsigned int uiTitleID, unsigned short usType)
{
    Log(std::string("show msgbox ") + szName);
    const int iAnswer = ShowMessageBoxID(uiMessageID, uiTitleID, usType);
    LogAnswer("msgbox", szName, iAnswer);
    return iAnswer;
}

void ShowCodes(const char *szName, const StoredCode *pCodes, size_t n, unsigned int uiTitleID)
{
    if (n == 0) {
        MessageBox(szName, ID_MSG_NO_CODES, uiTitleID, MB_TYPE_OK);
        return;
    }
    int result = InitTroubleCode();
    for (size_t i = 0; i < n && result >= 0; ++i)
        result = AddTroubleCode(pCodes[i].uiCodeID, pCodes[i].uiStateID);
    if (result < 0) {
        Log(std::string("error tcodes ") + szName + " " + std::to_string(result));
        return;
    }
    Log(std::string("show tcodes ") + szName);
    LogAnswer("tcodes", szName, ShowTroubleCode());
}

void Sleep(long lMs)
{
    struct timespec wait = {lMs / 1000, (lMs % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

double SecondsSince(const struct timespec &start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

std::string Number(double dValue, int iDecimals)
{
    char text[32];
    snprintf(text, sizeof text, "%.*f", iDecimals, dValue);
    return text;
}

// Engine live data: a warm-up at idle.  Pages go out until the user leaves.
void EngineLiveData(void)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const bool bGerman = GetLanguage() == 3;
    Log("show datastream engine");
    for (int iPage = 0;; ++iPage) {
        const double t = SecondsSince(start);
        const double dRpm = s_iIdleSetpoint + 25.0 * std::sin(t * 1.7) + 8.0 * std::sin(t * 5.3);
        const double dCoolant = 90.0 - 58.0 * std::exp(-t / 40.0);
        const double dIntake = 24.0 + 6.0 * (1.0 - std::exp(-t / 60.0));
        const double dBattery = 14.05 + 0.12 * std::sin(t * 0.9);
        const double dThrottle = 2.4 + 0.3 * std::sin(t * 1.3);
        const char *szIdle = bGerman ? "EIN" : "ON";

        int result = InitDataStream();
        if (result >= 0)
            result = AddDataStreamItem(0x00030001, Number(dRpm, 0).c_str());
        if (result >= 0)
            result = AddDataStreamItem(0x00030002, Number(dCoolant, 1).c_str());
        if (result >= 0)
            result = AddDataStreamItem(0x00030003, Number(dIntake, 1).c_str());
        if (result >= 0)
            result = AddDataStreamItem(0x00030004, Number(dBattery, 2).c_str());
        if (result >= 0)
            result = AddDataStreamItem(0x00030005, Number(dThrottle, 1).c_str());
        if (result >= 0)
            result = AddDataStreamItem(0x00030006, szIdle);
        if (result < 0) {
            Log("error datastream engine " + std::to_string(result));
            return;
        }
        result = ShowDataStream();
        if (result != 0) {
            LogAnswer("datastream", "engine", result);
            return;
        }
        Sleep(LIVE_PAGE_INTERVAL_MS);
    }
}

// ABS wheel speeds while rolling at about 30 km/h, with units; the page's
// answer also carries the group requests, which this one-group page ignores.
void AbsWheelSpeeds(void)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    constexpr unsigned int ID_UNIT_KMH = 0x00060001;
    Log("show datastream abs");
    for (;;) {
        const double t = SecondsSince(start);
        const double dSpeed = 30.0 + 4.0 * std::sin(t * 0.5);
        // Four wheels (the front left one a little slow: its sensor is
        // dirty), then the reference speed computed from them.
        const double dOffsets[4] = {-1.6, 0.3, -0.2, 0.1};
        int result = InitVwDataStream();
        for (unsigned int k = 0; k < 4 && result >= 0; ++k)
            result = AddVwDataStreamItem(0x00050001 + k, ID_UNIT_KMH, Number(dSpeed + dOffsets[k], 1).c_str());
        if (result >= 0)
            result = AddVwDataStreamItem(0x00050005, ID_UNIT_KMH, Number(dSpeed, 1).c_str());
        if (result < 0) {
            Log("error datastream abs " + std::to_string(result));
            return;
        }
        result = ShowVwDataStream();
        if (result == 255 || result < 0) {
            LogAnswer("datastream", "abs", result);
            return;
        }
        Sleep(LIVE_PAGE_INTERVAL_MS);
    }
}

void ClearEngineCodes(void)
{
    if (MessageBox("clear-question", ID_MSG_CLEAR_QUESTION, ID_ENGINE_CLEAR_CODES, MB_TYPE_YESNO) != MB_ANSWER_YES) {
        MessageBox("not-cleared", ID_MSG_NOT_CLEARED, ID_ENGINE_CLEAR_CODES, MB_TYPE_OK);
        return;
    }
    s_bEngineCodesCleared = true;
    MessageBox("cleared", ID_MSG_CLEARED, ID_ENGINE_CLEAR_CODES, MB_TYPE_OK);
}

void IdleSetpoint(void)
{
    Log("show input idle-setpoint");
    const int iValue = InputIntegerID(ID_PROMPT_IDLE_SETPOINT, ID_ENGINE_IDLE_SETPOINT);
    LogAnswer("input", "idle-setpoint", static_cast<long>(static_cast<unsigned int>(iValue)));
    if (iValue < IDLE_SETPOINT_MIN || iValue > IDLE_SETPOINT_MAX) {
        MessageBox("setpoint-range", ID_MSG_SETPOINT_RANGE, ID_ENGINE_IDLE_SETPOINT, MB_TYPE_OK);
        return;
    }
    s_iIdleSetpoint = iValue;
    MessageBox("setpoint-stored", ID_MSG_SETPOINT_STORED, ID_ENGINE_IDLE_SETPOINT, MB_TYPE_OK);
}

void EngineSystem(void)
{
    int iLast = -1;
    for (;;) {
        const int iItem = ShowMenu(ENGINE_MENU, iLast);
        if (iItem < 0)
            return;
        iLast = iItem;
        switch (iItem) {
        case 0:
            ShowCodes("engine", ENGINE_CODES, s_bEngineCodesCleared ? 0 : std::size(ENGINE_CODES),
                      ID_ENGINE_READ_CODES);
            break;
        case 1:
            ClearEngineCodes();
            break;
        case 2:
            EngineLiveData();
            break;
        case 3:
            IdleSetpoint();
            break;
        default:
            break;
        }
    }
}

void AbsSystem(void)
{
    int iLast = -1;
    for (;;) {
        const int iItem = ShowMenu(ABS_MENU, iLast);
        if (iItem < 0)
            return;
        iLast = iItem;
        if (iItem == 0)
            ShowCodes("abs", ABS_CODES, std::size(ABS_CODES), ID_ABS_READ_CODES);
        else
            AbsWheelSpeeds();
    }
}

}  // namespace

int main()
{
    const int iEnter = OnEnterDiagnosticProgram();
    if (iEnter != 0) {
        Log("error enter " + std::to_string(iEnter));
        return 2;
    }
    Log("enter " + std::to_string(GetLanguage()));
    SetTroubleCodeCallBackFunction(TroubleCodeText);
    int iLast = -1;
    for (;;) {
        const int iItem = ShowMenu(MAIN_MENU, iLast);
        if (iItem < 0)
            break;
        iLast = iItem;
        if (iItem == 0)
            EngineSystem();
        else if (iItem == 1)
            AbsSystem();
        else
            MessageBox("ecu-info", ID_MSG_ECU_INFO, ID_MAIN_ECU_INFO, MB_TYPE_OK);
    }
    Log("exit");
    OnExitDiagnosticProgram();
    return 0;
}
