// The simulated vehicle behind the ARVENA program: live values that follow
// a short drive cycle and a warming engine, the actuators that the actuation
// tests switch, and the trouble codes of each control unit.
#pragma once

#include <string>
#include <vector>

// Control units of the vehicle.
enum ArvenaSystem { SYS_ENGINE = 0, SYS_ABS, SYS_AIRBAG, SYS_BODY, SYS_CLUSTER, SYS_COUNT };

// One stored trouble code: its code ID (trouble code library), its status
// ID (status library, or S_NONE) and whether the fault is still there (a
// present fault is set again right after clearing).
struct TroubleCodeEntry {
    unsigned int uiCode;
    unsigned int uiStatus;
    bool bPresent;
};

// The vehicle's clock runs while the vehicle is watched: each live page
// moves it on by the page's interval, so that the same walk through the
// screens shows the same values page for page, however fast the machine.
// VehicleStart sets it to 0 (the engine has just been started cold).
void VehicleStart(void);
void VehicleAdvance(double dSeconds);
// Seconds on the vehicle's clock.
double VehicleSeconds(void);

// The current value of a live data or actuation item as the page shows it
// ("812", "14.12", "CLOSED LOOP"); "---" for an unknown item.
std::string VehicleValue(unsigned int uiItem);

// Switches the actuator of an actuation-test button (on/off, open/closed).
void VehicleToggleActuator(unsigned int uiButton);
// Switches every actuator off again (leaving a test ends what it drove).
void VehicleStopActuators(void);

// Idle speed target (rpm) of the engine; the adjustment accepts 650 - 950.
void VehicleSetIdleTarget(int iRpm);
// Tyre rolling circumference (mm) that the cluster's speedometer uses.
void VehicleSetTyreCircumference(int iMillimetres);

// The codes stored in a unit; clearing keeps only the present faults.
const std::vector<TroubleCodeEntry> &VehicleTroubleCodes(ArvenaSystem eSystem);
void VehicleClearTroubleCodes(ArvenaSystem eSystem);
// The code text of a trouble code ID ("P0171"), "" when unknown.
const char *VehicleTroubleCodeText(unsigned int uiCode);
