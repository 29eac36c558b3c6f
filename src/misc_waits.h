#pragma once
#include <stdint.h>

// The handset's waits. The Enter waits and USB mode poll once per clock tick,
// feed the watchdog and shut down when the power switch is pressed.

void Delay(uint32_t count);   // a busy loop of count steps, no clock
void wait_press(void);        // until Enter is held
void wait_release(void);      // until Enter is released
// Enables USB, waits for the power switch and shuts down.
[[noreturn]] void USB_Connect(void);
