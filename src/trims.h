#pragma once
#include <stdint.h>
#include "config/model_record.h"   // Trim

// Step codes of Trim.step above the offset steps: the trim is a switch.
#define TRIM_ONOFF     191
#define TRIM_TOGGLE    192
#define TRIM_MOMENTARY 193
#define TRIM_SWITCH_STEP(step) ((step) >= TRIM_ONOFF)
#define TRIM_MAX_VALUE 100

// The model's six trims.
Trim *MIXER_GetAllTrims(void);
// The active value of trim i (chosen by its switch); i must be below NUM_TRIMS.
int8_t *MIXER_GetTrim(unsigned i);
// The active value of trim i on the +-10000 scale.
int MIXER_GetTrimValue(unsigned i);
// Trim value the mixer adds to source index src (stick sources by function in
// the current stick mode); 0 when no trim applies.
int get_trim(unsigned src);
// Whether any trim applies to source index src.
int MIXER_SourceHasTrim(unsigned src);
// (Re)registers the trim buttons of the model with the button chain; call
// after a model or template load and after the trim editor saved.
void MIXER_RegisterTrimButtons(void);
// Button callback of the trim buttons; always consumes the event.
unsigned MIXER_UpdateTrim(uint32_t buttons, unsigned flags, void *data);
// Unregisters the trim buttons and forgets the last tone (tests).
void TRIM_Init(void);
// Frequency in Hz of the last trim tone, 0 before the first.
unsigned TRIM_LastToneHz(void);
