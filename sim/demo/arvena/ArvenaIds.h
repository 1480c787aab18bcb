// Text IDs of the ARVENA diagnostic program.  Each range belongs to one of
// the make's text libraries (sources in sim/vehicles/ARVENA/lib/):
//   TEXT_xx     menus, titles, messages, prompts, actuation buttons, pictures
//   TCODE_xx    trouble codes (code and description), TCODEH_xx their help
//   TCODES_xx   trouble code statuses
//   DSTREAM_xx  live data and actuation item names (name and unit),
//               DSTREAMH_xx their help, DSTREAM_BOUNDS their bounds
//   DSTREAMU_xx units of the measuring-group pages
//   PICTURE     picture pages and their flash points
#pragma once

// ---------------------------------------------------------------- TEXT
// Titles and the items of the first menu.
constexpr unsigned int T_TITLE_V1120 = 0x00010001;
constexpr unsigned int T_TITLE_V1005 = 0x00010002;
constexpr unsigned int T_ENGINE = 0x00010010;
constexpr unsigned int T_ABS = 0x00010011;
constexpr unsigned int T_AIRBAG = 0x00010012;
constexpr unsigned int T_BODY = 0x00010013;
constexpr unsigned int T_CLUSTER = 0x00010014;
constexpr unsigned int T_SOCKET = 0x00010015;
// Functions of a system.
constexpr unsigned int T_READ_CODES = 0x00010020;
constexpr unsigned int T_CLEAR_CODES = 0x00010021;
constexpr unsigned int T_LIVE_DATA = 0x00010022;
constexpr unsigned int T_ACTUATION = 0x00010023;
constexpr unsigned int T_SPECIAL = 0x00010024;
constexpr unsigned int T_ECU_ID = 0x00010025;
// Special functions.
constexpr unsigned int T_THROTTLE_ADAPT = 0x00010030;
constexpr unsigned int T_IDLE_SPEED = 0x00010031;
constexpr unsigned int T_INJECTOR_CODING = 0x00010032;
constexpr unsigned int T_SERVICE_RESET = 0x00010033;
constexpr unsigned int T_REMOTE_KEY = 0x00010034;
constexpr unsigned int T_SPEEDO_CAL = 0x00010035;
// Live data views.
constexpr unsigned int T_SELECT_ITEMS = 0x00010040;
constexpr unsigned int T_MEASURING_GROUPS = 0x00010041;
constexpr unsigned int T_QUICK_VIEW = 0x00010042;
// ECU identification.
constexpr unsigned int T_ID_DATA = 0x00010050;
constexpr unsigned int T_WRITE_VIN = 0x00010051;
constexpr unsigned int T_WORKSHOP_CODE = 0x00010052;
constexpr unsigned int T_EXPORT_FREEZE = 0x00010053;

// Messages and prompts.
constexpr unsigned int M_CLEAR_ASK = 0x00011001;
constexpr unsigned int M_CLEARED = 0x00011003;
constexpr unsigned int M_NOT_CLEARED = 0x00011004;
constexpr unsigned int M_ADAPT_ASK = 0x00011010;
constexpr unsigned int M_ADAPT_RETRY = 0x00011012;
constexpr unsigned int M_ADAPT_DONE = 0x00011013;
constexpr unsigned int M_IDLE_PROMPT = 0x00011020;
constexpr unsigned int M_OUT_OF_RANGE = 0x00011022;
constexpr unsigned int M_SERVICE_ASK = 0x00011030;
constexpr unsigned int M_SERVICE_PROMPT = 0x00011031;
constexpr unsigned int M_VIN_PROMPT = 0x00011040;
constexpr unsigned int M_VIN_BAD = 0x00011041;
constexpr unsigned int M_VIN_DONE = 0x00011042;
constexpr unsigned int M_KEY_PROMPT = 0x00011050;
constexpr unsigned int M_KEY_BAD = 0x00011052;
constexpr unsigned int M_KEY_DONE = 0x00011053;
constexpr unsigned int M_CANCELLED = 0x00011060;
constexpr unsigned int M_EXPORT_FAILED = 0x00011070;

// Actuation test titles and buttons.
constexpr unsigned int A_ENGINE_TITLE = 0x00012001;
constexpr unsigned int A_ABS_TITLE = 0x00012002;
constexpr unsigned int A_BODY_TITLE = 0x00012003;
constexpr unsigned int A_CLUSTER_TITLE = 0x00012004;
constexpr unsigned int B_FUEL_PUMP = 0x00012010;
constexpr unsigned int B_EGR = 0x00012011;
constexpr unsigned int B_FAN = 0x00012012;
constexpr unsigned int B_INJECTOR1 = 0x00012013;  // ... 0x00012016 injector 4
constexpr unsigned int B_EXIT = 0x00012020;
constexpr unsigned int B_RETURN_PUMP = 0x00012030;
constexpr unsigned int B_INLET_VALVE = 0x00012031;
constexpr unsigned int B_OUTLET_VALVE = 0x00012032;
constexpr unsigned int B_CENTRAL_LOCK = 0x00012040;
constexpr unsigned int B_HORN = 0x00012041;
constexpr unsigned int B_INTERIOR_LIGHT = 0x00012042;
constexpr unsigned int B_GAUGE_SWEEP = 0x00012050;
constexpr unsigned int B_WARNING_LAMPS = 0x00012051;
constexpr unsigned int B_BUZZER = 0x00012052;

// Picture texts (information and titles).
constexpr unsigned int P_SOCKET_INFO = 0x00013001;
constexpr unsigned int P_SOCKET_TITLE = 0x00013002;
constexpr unsigned int P_PINOUT_INFO = 0x00013003;
constexpr unsigned int P_PINOUT_TITLE = 0x00013004;

// ---------------------------------------------------------------- PICTURE
constexpr unsigned int PIC_SOCKET = 0x00000001;
// The same page for Arabic: the viewer mirrors the flash points of a
// right-to-left language, so this page gives its flash point mirrored.
constexpr unsigned int PIC_SOCKET_RTL = 0x00000002;

// ---------------------------------------------------------------- TCODES
constexpr unsigned int S_PRESENT = 0x00000001;
constexpr unsigned int S_INTERMITTENT = 0x00000002;
constexpr unsigned int S_STORED = 0x00000003;
constexpr unsigned int S_PENDING = 0x00000004;
constexpr unsigned int S_NONE = 0xFFFFFFFF;  // no status

// ---------------------------------------------------------------- DSTREAMU
constexpr unsigned int U_RPM = 0x00000001;
constexpr unsigned int U_CELSIUS = 0x00000002;
constexpr unsigned int U_VOLT = 0x00000003;
constexpr unsigned int U_PERCENT = 0x00000004;
constexpr unsigned int U_KMH = 0x00000005;
constexpr unsigned int U_MS = 0x00000006;
constexpr unsigned int U_DEGREE = 0x00000007;
constexpr unsigned int U_GS = 0x00000008;
constexpr unsigned int U_LITRE = 0x00000009;
constexpr unsigned int U_KM = 0x0000000A;
constexpr unsigned int U_NONE = 0x0000000B;  // a blank unit

// ---------------------------------------------------------------- DSTREAM
// Engine: live data items.
constexpr unsigned int D_RPM = 0x00010001;
constexpr unsigned int D_COOLANT = 0x00010002;
constexpr unsigned int D_BATTERY = 0x00010003;
constexpr unsigned int D_INTAKE_AIR = 0x00010004;
constexpr unsigned int D_LOAD = 0x00010005;
constexpr unsigned int D_THROTTLE = 0x00010006;
constexpr unsigned int D_SPEED = 0x00010007;
constexpr unsigned int D_LAMBDA = 0x00010008;
constexpr unsigned int D_STFT = 0x00010009;
constexpr unsigned int D_LTFT = 0x0001000A;
constexpr unsigned int D_MAF = 0x0001000B;
constexpr unsigned int D_INJECTION = 0x0001000C;
constexpr unsigned int D_TIMING = 0x0001000D;
constexpr unsigned int D_LOOP = 0x0001000E;
constexpr unsigned int D_MIL = 0x0001000F;
// Engine: actuation items.
constexpr unsigned int D_FUEL_PUMP = 0x00010101;
constexpr unsigned int D_FUEL_PRESSURE = 0x00010102;
constexpr unsigned int D_EGR_POSITION = 0x00010103;
constexpr unsigned int D_FAN = 0x00010104;
constexpr unsigned int D_INJECTOR1 = 0x00010105;  // ... 0x00010108 injector 4
// ABS / ESP.
constexpr unsigned int D_WHEEL_FL = 0x00020001;
constexpr unsigned int D_WHEEL_FR = 0x00020002;
constexpr unsigned int D_WHEEL_RL = 0x00020003;
constexpr unsigned int D_WHEEL_RR = 0x00020004;
constexpr unsigned int D_BRAKE_SWITCH = 0x00020005;
constexpr unsigned int D_STEERING = 0x00020006;
constexpr unsigned int D_YAW = 0x00020007;
constexpr unsigned int D_RETURN_PUMP = 0x00020101;
constexpr unsigned int D_INLET_VALVE = 0x00020102;
constexpr unsigned int D_OUTLET_VALVE = 0x00020103;
constexpr unsigned int D_BRAKE_PRESSURE = 0x00020104;
// Airbag.
constexpr unsigned int D_DRIVER_SQUIB = 0x00030001;
constexpr unsigned int D_PASSENGER_SQUIB = 0x00030002;
constexpr unsigned int D_PRETENSIONER = 0x00030003;
constexpr unsigned int D_SEAT_OCCUPANCY = 0x00030004;
constexpr unsigned int D_SUPPLY = 0x00030005;
// Body control.
constexpr unsigned int D_DOOR_DRIVER = 0x00040001;
constexpr unsigned int D_DOOR_PASSENGER = 0x00040002;
constexpr unsigned int D_INTERIOR_TEMP = 0x00040003;
constexpr unsigned int D_LOCK_STATE = 0x00040004;
constexpr unsigned int D_LIGHT_SWITCH = 0x00040005;
constexpr unsigned int D_HORN = 0x00040101;
constexpr unsigned int D_INTERIOR_LIGHT = 0x00040102;
// Instrument cluster.
constexpr unsigned int D_FUEL_LEVEL = 0x00050001;
constexpr unsigned int D_ODOMETER = 0x00050002;
constexpr unsigned int D_OUTSIDE_TEMP = 0x00050003;
constexpr unsigned int D_DISPLAYED_SPEED = 0x00050004;
constexpr unsigned int D_GAUGES = 0x00050101;
constexpr unsigned int D_WARNING_LAMPS = 0x00050102;
constexpr unsigned int D_BUZZER = 0x00050103;
