#pragma once
#include <stdint.h>
#include "config/model_record.h"

// Source numbers: bits 0-6 the index, bit 7 inverted. Index 0 is none; 1-14 the
// handset's raw inputs (sticks, then every switch position), then 12 output
// channels, 10 virtual channels and 8 trainer inputs.
enum {
    INP_NONE = 0,
    INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER,
    INP_HOLD0, INP_HOLD1, INP_FMOD0, INP_FMOD1,
    INP_SWA0, INP_SWA1, INP_SWA2, INP_SWB0, INP_SWB1, INP_SWB2,
    INP_LAST,                                   // 15: first source after the inputs
};
#define NUM_STICK_INPUTS 4
#define INP_FIRST_SWITCH INP_HOLD0              // 5

#define SRC_INV            0x80
#define SRC_INDEX(src)     ((src) & 0x7F)
#define SRC_IS_INV(src)    (((src) & SRC_INV) != 0)
#define SRC_FIRST_CHAN     INP_LAST                              // 15: "Ch1"
#define SRC_FIRST_VIRT     (SRC_FIRST_CHAN + NUM_OUT_CHANNELS)  // 27: "Virt1"
#define SRC_FIRST_PPM      (SRC_FIRST_VIRT + NUM_VIRT_CHANNELS) // 37: "PPM1"
#define SRC_LAST           (NUM_SOURCES - 1)                    // 44: "PPM8"
// Source index of mixer destination ch: 0-11 output channels, 12-21 virtual.
#define CHAN_SRC(ch)       (SRC_FIRST_CHAN + (ch))

// Longest source name with its NUL: "!" + a 9-character virtual name.
#define INPUT_NAME_LEN 12

// Physical names of inputs 1-4 ("RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H").
extern const char *const tx_stick_names[NUM_STICK_INPUTS];

// Names of a source into str (at least INPUT_NAME_LEN bytes); returns str.
// Full form with the switch position digit ("SW A2"); abbreviated without it
// ("SW A"); the *Real forms name virtual channels "Virt%d" whatever the model
// calls them (model files use those).
const char *INPUT_SourceName(char *str, unsigned src);
const char *INPUT_SourceNameReal(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);

// Input i (1-14) is absent on this handset (its bit in Transmitter.ignore_src).
int INPUT_IsAbsent(unsigned idx);
// Position number (0-2) of a switch input, -1 for anything else.
int INPUT_SwitchPos(unsigned src);
// Number of present positions of the switch src belongs to, 0 if not a switch.
int INPUT_NumSwitchPos(unsigned src);
// Input of position 0 of the switch src belongs to (src itself if not a switch).
int INPUT_GetFirstSwitch(unsigned src);

// Source selectors: step the index by dir over 0-44, skipping absent inputs,
// keeping the inversion bit. changed may be null.
unsigned INPUT_SelectSource(unsigned src, int dir, uint8_t *changed);
unsigned INPUT_SelectAbbrevSource(unsigned src, int dir);     // switches once, as position 0
unsigned INPUT_SelectInput(unsigned src, unsigned new_source, uint8_t *changed);
unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir);

// Legacy switch names the model reader accepts: idx 0-16 give the text and
// store the source index in *val; any other idx gives null.
const char *INPUT_MapSourceName(unsigned idx, unsigned *val);
// "None", "TRIMLV-" ... "Exit" for buttons 0-14, "" for anything else.
const char *INPUT_ButtonName(unsigned button);

// Main loop, every pass: reports a moved stick or a switch that came on to
// the GUI (and plays the model's switch sound).
void INPUT_CheckChanges(void);
// Forgets the last reported stick and switch state (start-up, tests).
void INPUT_Init(void);
