#pragma once
// The main page's objects (one per layout element) and state.
#include <stdint.h>
#include "buttons.h"
#include "config/model_record.h"
#include "gui/gui.h"

union mainpage_elem {
    guiLabel_t box;
    guiImage_t img;
    guiBarGraph_t bar;
};
struct mainpage_obj {
    guiLabel_t name;
    union mainpage_elem elem[NUM_ELEMS];
};
struct main_page {
    buttonAction_t action;    // not used by this page
    uint8_t ignore_release;   // not used by this page
    int16_t battery;          // last battery voltage shown, mV
    int32_t elem[NUM_ELEMS];  // last value shown per element
    uint8_t created[NUM_ELEMS];   // the element has an object
    uint32_t next_battery_ms; // next battery reading
};
