#pragma once

// Gamepads and joysticks (SDL2) on the handset's sticks and switches, by the
// mapping in "joystick.ini". Main loop only.

void GAMEPAD_Init(void);   // the joystick subsystem; one line when it cannot start
// Hot-plug, switch buttons and stick positions; cheap when called often (it
// looks at the devices every GAMEPAD_POLL_MS, for new ones every
// GAMEPAD_SCAN_MS while none is open).
void GAMEPAD_Poll(void);
#define GAMEPAD_POLL_MS 2
#define GAMEPAD_SCAN_MS 100
const char *GAMEPAD_Name(void);   // the device in use; null when none
