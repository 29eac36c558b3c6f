#pragma once

// Dims the backlight after a time without key presses.

enum AutoDimmerState { AUTODIMMER_STOP = 0, AUTODIMMER_START = 1 };

void AUTODIMMER_Init(void);
void AUTODIMMER_Check(void);                 // on every new key press
void AUTODIMMER_Update(void);                // the 100 ms step
