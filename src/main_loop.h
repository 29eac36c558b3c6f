#pragma once
#include <stdint.h>

// Start-up, the main loop and the work of the 5 ms tick.

[[noreturn]] void MAIN_Run(void);   // MAIN_Start(1), then the main loop for ever
// The start-up in its fixed order, up to the first screen drawn. start_radio 0
// leaves the RF modules and the protocol stopped (the in-process page tests).
void MAIN_Start(uint8_t start_radio);
void Init(void);                    // the hardware bring-up
void EventLoop(void);               // one pass of the main loop's work
void medium_priority_cb(void);      // the 5 ms tick: the channels
void TOUCH_Handler(void);           // no touch panel: nothing

// 1 once the transmitter settings and the model have been loaded (in USB mode
// nothing was loaded, so nothing may be saved).
extern uint8_t MAIN_settings_loaded;

// Bench diagnostics, not part of the start-up.
void Banner(void);
void debug_switches(void);
void debug_buttons(void);
