// The simulated vehicle: a 40-second drive cycle (idle, pull away, cruise at
// 60 km/h, brake to a stop), an engine that warms up from 20 degrees, a
// lean mixture whose long-term fuel trim hunts across its limit (the cause
// of P0171), and the actuators switched by the actuation tests.  Every
// value is a function of the vehicle's clock (ArvenaVehicle.h), never of
// the wall clock.
#include "ArvenaVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>

#include "ArvenaIds.h"

namespace {

double s_dSeconds = 0.0;
int s_iIdleTarget = 780;
int s_iTyreCircumference = 1985;  // mm; the speedometer reads 4 % high with it
std::set<unsigned int> s_setActive;     // buttons whose actuator is switched on
std::map<unsigned int, double> s_mapSince;  // when each actuator was last switched

bool IsOn(unsigned int uiButton)
{
    return s_setActive.count(uiButton) != 0;
}

// Seconds since an actuator was last switched (large when never).
double SinceSwitched(unsigned int uiButton)
{
    auto it = s_mapSince.find(uiButton);
    return it == s_mapSince.end() ? 1e6 : VehicleSeconds() - it->second;
}

std::string Fixed(double dValue, int iDecimals)
{
    char text[32];
    snprintf(text, sizeof text, "%.*f", iDecimals, dValue);
    // "-0" reads oddly on a screen.
    if (text[0] == '-' && std::strtod(text, nullptr) == 0.0)
        return std::string(text + 1);
    return text;
}

// Position in the drive cycle.
double CyclePhase(void)
{
    return std::fmod(VehicleSeconds(), 40.0);
}

double VehicleSpeed(void)
{
    const double p = CyclePhase();
    if (p < 10.0)
        return 0.0;
    if (p < 18.0)
        return (p - 10.0) / 8.0 * 60.0;
    if (p < 30.0)
        return 60.0 + 1.5 * std::sin(VehicleSeconds() * 0.9);
    if (p < 38.0)
        return (38.0 - p) / 8.0 * 60.0;
    return 0.0;
}

bool Accelerating(void)
{
    const double p = CyclePhase();
    return p >= 10.0 && p < 18.0;
}

bool Braking(void)
{
    const double p = CyclePhase();
    return p >= 30.0 && p < 38.0;
}

double Coolant(void)
{
    double d = 20.0 + 72.0 * (1.0 - std::exp(-VehicleSeconds() / 60.0));
    if (IsOn(B_FAN))
        d -= 3.0 * (1.0 - std::exp(-SinceSwitched(B_FAN) / 4.0));
    return d;
}

bool ClosedLoop(void)
{
    return Coolant() > 40.0;
}

int CutInjectors(void)
{
    int n = 0;
    for (unsigned int b = B_INJECTOR1; b < B_INJECTOR1 + 4; ++b)
        n += IsOn(b) ? 1 : 0;
    return n;
}

double EngineSpeed(void)
{
    const double t = VehicleSeconds();
    const double speed = VehicleSpeed();
    // Cold engines idle higher; each cut-off injector costs about 90 rpm.
    double idle = s_iIdleTarget + std::max(0.0, (60.0 - Coolant()) * 4.0) + 25.0 * std::sin(t * 2.1);
    idle -= 90.0 * CutInjectors();
    if (speed <= 0.0)
        return idle;
    return std::max(idle, speed * 36.0 + (Accelerating() ? 600.0 : 0.0));
}

double Load(void)
{
    if (Accelerating())
        return 64.0 + 3.0 * std::sin(VehicleSeconds() * 1.7);
    if (Braking())
        return 12.0;
    return VehicleSpeed() > 0.0 ? 35.0 : 22.0 + 1.5 * std::sin(VehicleSeconds());
}

double Throttle(void)
{
    if (Accelerating())
        return 38.0;
    if (Braking() || VehicleSpeed() <= 0.0)
        return 0.0;
    return 14.0;
}

// The long-term trim learns in steps of 0.4 % every 0.4 s.
constexpr double TRIM_STEP_SECONDS = 0.4;

double LongTermTrim(void)
{
    // A small intake leak: the adaptation hunts between 8.9 % and 12.1 %,
    // 0.4 % a step, up for eight steps and down for eight, so that the trim
    // passes its +10 % limit on the third step up and is back within it on
    // the sixth step down (steps counted on the vehicle's clock, from 0).
    const long lStep = std::lround(VehicleSeconds() / TRIM_STEP_SECONDS) % 16;
    const long lUp = lStep <= 8 ? lStep : 16 - lStep;
    return 8.9 + 0.4 * static_cast<double>(lUp);
}

std::string OnOff(unsigned int uiButton, const char *szOn, const char *szOff)
{
    return IsOn(uiButton) ? szOn : szOff;
}

struct CodeText {
    unsigned int uiCode;
    const char *szText;
};

// Code texts of every code the units can store (what the trouble-code hook
// hands to the shell).
constexpr CodeText CODE_TEXTS[] = {
    {0x00010001, "P0171"}, {0x00010002, "P0300"}, {0x00010003, "P0420"}, {0x00010004, "P0113"},
    {0x00010005, "P0401"}, {0x00010006, "P0301"}, {0x00010007, "P0335"}, {0x00010008, "P0442"},
    {0x00020001, "C0035"}, {0x00020002, "C0265"}, {0x00020003, "U0100"},
    {0x00030001, "B0001"}, {0x00030002, "B0081"}, {0x00040001, "B1318"}, {0x00040002, "B1601"},
    {0x00050001, "U0140"}, {0x00050002, "B1200"},
};

std::vector<TroubleCodeEntry> s_Codes[SYS_COUNT] = {
    {{0x00010001, S_PRESENT, true},
     {0x00010002, S_INTERMITTENT, false},
     {0x00010003, S_STORED, false},
     {0x00010004, S_PENDING, false},
     {0x00010005, S_STORED, false},
     {0x00010006, S_INTERMITTENT, false},
     {0x00010007, S_STORED, false},
     {0x00010008, S_PENDING, false}},
    {{0x00020001, S_INTERMITTENT, false}, {0x00020002, S_STORED, false}, {0x00020003, S_STORED, false}},
    {{0x00030001, S_PRESENT, true}, {0x00030002, S_INTERMITTENT, false}},
    {{0x00040001, S_STORED, false}, {0x00040002, S_INTERMITTENT, false}},
    {{0x00050001, S_STORED, false}, {0x00050002, S_NONE, false}},
};

}  // namespace

void VehicleStart(void)
{
    s_dSeconds = 0.0;
}

void VehicleAdvance(double dSeconds)
{
    if (dSeconds > 0.0)
        s_dSeconds += dSeconds;
}

double VehicleSeconds(void)
{
    return s_dSeconds;
}

std::string VehicleValue(unsigned int uiItem)
{
    const double t = VehicleSeconds();
    switch (uiItem) {
    case D_RPM:
        return Fixed(EngineSpeed(), 0);
    case D_COOLANT:
        return Fixed(Coolant(), 1);
    case D_BATTERY:
        return Fixed(14.1 + 0.08 * std::sin(t * 0.7) - (IsOn(B_FAN) ? 0.3 : 0.0) - (IsOn(B_FUEL_PUMP) ? 0.1 : 0.0),
                     2);
    case D_INTAKE_AIR:
        return Fixed(18.0 + 6.0 * (1.0 - std::exp(-t / 120.0)), 1);
    case D_LOAD:
        return Fixed(Load(), 1);
    case D_THROTTLE:
        return Fixed(Throttle(), 1);
    case D_SPEED:
        return Fixed(VehicleSpeed(), 0);
    case D_LAMBDA:
        return Fixed(ClosedLoop() ? 0.45 + 0.38 * std::sin(t * 6.0) : 0.85, 3);
    case D_STFT:
        return Fixed(ClosedLoop() ? 3.0 * std::sin(t * 1.3) : 0.0, 1);
    case D_LTFT:
        return Fixed(LongTermTrim(), 1);
    case D_MAF:
        return Fixed(EngineSpeed() * Load() * 0.16 / 1000.0 + 0.4, 2);
    case D_INJECTION:
        return Fixed(2.2 + Load() * 0.06 + (ClosedLoop() ? 0.0 : 0.4), 2);
    case D_TIMING:
        return Fixed(VehicleSpeed() > 0.0 ? 24.0 + 4.0 * std::sin(t * 0.5) : 10.0 + 1.5 * std::sin(t * 2.3), 1);
    case D_LOOP:
        return ClosedLoop() ? "CLOSED LOOP" : "OPEN LOOP";
    case D_MIL:
        return "ON";
    case D_FUEL_PUMP:
        return OnOff(B_FUEL_PUMP, "ON", "OFF");
    case D_FUEL_PRESSURE: {
        // The pump builds pressure within a second; it leaks down slowly.
        const double since = SinceSwitched(B_FUEL_PUMP);
        if (IsOn(B_FUEL_PUMP))
            return Fixed(0.4 + 3.4 * (1.0 - std::exp(-since / 0.5)), 2);
        return Fixed(0.4 + 3.4 * std::exp(-since / 3.0), 2);
    }
    case D_EGR_POSITION:
        return Fixed(IsOn(B_EGR) ? 85.0 * (1.0 - std::exp(-SinceSwitched(B_EGR) / 0.4)) : 0.0, 0);
    case D_FAN:
        return OnOff(B_FAN, "ON", "OFF");
    case D_INJECTOR1:
    case D_INJECTOR1 + 1:
    case D_INJECTOR1 + 2:
    case D_INJECTOR1 + 3:
        return OnOff(B_INJECTOR1 + (uiItem - D_INJECTOR1), "CUT OFF", "ACTIVE");
    case D_WHEEL_FL:
        return Fixed(VehicleSpeed() * 1.004, 1);
    case D_WHEEL_FR:
        return Fixed(VehicleSpeed() * 0.998, 1);
    case D_WHEEL_RL:
        return Fixed(VehicleSpeed() * 1.001, 1);
    case D_WHEEL_RR:
        return Fixed(VehicleSpeed() * 0.997, 1);
    case D_BRAKE_SWITCH:
        return Braking() ? "PRESSED" : "RELEASED";
    case D_STEERING:
        return Fixed(VehicleSpeed() > 0.0 ? 25.0 * std::sin(t * 0.3) : 0.0, 1);
    case D_YAW:
        return Fixed(VehicleSpeed() * 0.05 * std::sin(t * 0.3), 2);
    case D_RETURN_PUMP:
        return OnOff(B_RETURN_PUMP, "ON", "OFF");
    case D_INLET_VALVE:
        return OnOff(B_INLET_VALVE, "CLOSED", "OPEN");
    case D_OUTLET_VALVE:
        return OnOff(B_OUTLET_VALVE, "OPEN", "CLOSED");
    case D_BRAKE_PRESSURE: {
        // The pump feeds the wheel through the (normally open) inlet valve;
        // an open outlet valve lets the pressure off.
        double bar = 0.0;
        if (IsOn(B_RETURN_PUMP) && !IsOn(B_INLET_VALVE))
            bar = 35.0;
        if (IsOn(B_OUTLET_VALVE))
            bar = 0.0;
        return Fixed(bar, 1);
    }
    case D_DRIVER_SQUIB:
        return Fixed(2.31 + 0.01 * std::sin(t * 3.0), 2);
    case D_PASSENGER_SQUIB:
        return Fixed(2.24 + 0.01 * std::sin(t * 2.0), 2);
    case D_PRETENSIONER:
        return Fixed(2.42 + 0.01 * std::sin(t * 2.5), 2);
    case D_SEAT_OCCUPANCY:
        return "EMPTY";
    case D_SUPPLY:
        return Fixed(13.9 + 0.05 * std::sin(t * 0.7), 2);
    case D_DOOR_DRIVER:
        return std::fmod(t, 30.0) >= 5.0 && std::fmod(t, 30.0) < 8.0 ? "OPEN" : "CLOSED";
    case D_DOOR_PASSENGER:
        return "CLOSED";
    case D_INTERIOR_TEMP:
        return Fixed(21.5 + 0.8 * (1.0 - std::exp(-t / 200.0)), 1);
    case D_LOCK_STATE:
        return OnOff(B_CENTRAL_LOCK, "LOCKED", "UNLOCKED");
    case D_LIGHT_SWITCH:
        return "AUTO";
    case D_HORN:
        return OnOff(B_HORN, "ON", "OFF");
    case D_INTERIOR_LIGHT:
        return OnOff(B_INTERIOR_LIGHT, "ON", "OFF");
    case D_FUEL_LEVEL:
        return Fixed(42.0 - t * 0.002, 1);
    case D_ODOMETER:
        return Fixed(84213.0 + t * 0.008, 0);
    case D_OUTSIDE_TEMP:
        return Fixed(14.5, 1);
    case D_DISPLAYED_SPEED:
        return Fixed(VehicleSpeed() * 1.04 * 1985.0 / s_iTyreCircumference, 0);
    case D_GAUGES:
        return OnOff(B_GAUGE_SWEEP, "SWEEPING", "NORMAL");
    case D_WARNING_LAMPS:
        return OnOff(B_WARNING_LAMPS, "ALL ON", "NORMAL");
    case D_BUZZER:
        return OnOff(B_BUZZER, "ON", "OFF");
    default:
        return "---";
    }
}

void VehicleToggleActuator(unsigned int uiButton)
{
    if (IsOn(uiButton))
        s_setActive.erase(uiButton);
    else
        s_setActive.insert(uiButton);
    s_mapSince[uiButton] = VehicleSeconds();
}

void VehicleStopActuators(void)
{
    for (unsigned int uiButton : s_setActive)
        s_mapSince[uiButton] = VehicleSeconds();
    s_setActive.clear();
}

void VehicleSetIdleTarget(int iRpm)
{
    s_iIdleTarget = iRpm;
}

void VehicleSetTyreCircumference(int iMillimetres)
{
    if (iMillimetres > 0)
        s_iTyreCircumference = iMillimetres;
}

const std::vector<TroubleCodeEntry> &VehicleTroubleCodes(ArvenaSystem eSystem)
{
    return s_Codes[eSystem];
}

void VehicleClearTroubleCodes(ArvenaSystem eSystem)
{
    std::vector<TroubleCodeEntry> kept;
    for (const TroubleCodeEntry &entry : s_Codes[eSystem])
        if (entry.bPresent)
            kept.push_back(entry);
    s_Codes[eSystem] = kept;
}

const char *VehicleTroubleCodeText(unsigned int uiCode)
{
    for (const CodeText &code : CODE_TEXTS)
        if (code.uiCode == uiCode)
            return code.szText;
    return "";
}
