// The shell's working directory and its profile file "revuvi.ini": the
// sections and keys the modules read from it.
#pragma once

// The working directory of the shell (a device path, mapped with DevicePath);
// VEHICLES, HELP, res, save and revuvi.ini are relative to it.
#define SHELL_WORK_DIR "/mnt/GAG/CORTALIX"
#define SHELL_PROFILE "revuvi.ini"

// Section UserSetup: the box version dialog before the vehicle selection,
// the beeps of taps on list bodies and on buttons.
#define SHELL_SECTION_USER "UserSetup"
#define SHELL_KEY_SHOW_VERSION "ShowCortalixVersion"
#define SHELL_KEY_BODY_DOWN_VOICE "BodyDownVoice"
#define SHELL_KEY_BUTTON_DOWN_VOICE "ButtonDownVoice"

// Section Communication: the number n of the serial port /dev/ttyS<n>.
#define SHELL_SECTION_COMMUNICATION "Communication"
#define SHELL_KEY_PORT "Port"
