#pragma once
// The channel monitor's objects and state.
#include <stdint.h>
#include "config/model_record.h"   // NUM_CHANNELS
#include "gui/gui.h"

enum monitor_type { MONITOR_MIXEROUTPUT = 0, MONITOR_RAWINPUT = 1, MONITOR_BUTTONTEST = 2 };

#define CHANTEST_SLOTS 8                 // bars on the screen at once: four rows of two
#define CHANTEST_MAX_BARS NUM_CHANNELS   // 22: every channel, or 8 trainer inputs and 14 inputs

struct chantest_obj {
    guiLabel_t chan[CHANTEST_SLOTS];
    guiLabel_t value[CHANTEST_SLOTS];
    guiBarGraph_t bar[CHANTEST_SLOTS];
    guiLabel_t page;
    guiScrollable_t scrollable;
};
struct chantest_page {
    enum monitor_type type;
    uint8_t num_bars;
    uint8_t source[CHANTEST_MAX_BARS];    // what each bar shows
    int16_t pctvalue[CHANTEST_MAX_BARS];  // the value last drawn, percent
};
