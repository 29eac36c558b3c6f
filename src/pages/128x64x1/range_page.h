#pragma once
// The range test page's objects and state.
#include <stdint.h>
#include "config/model_record.h"   // TxPower
#include "gui/gui.h"

struct range_obj {
    guiLabel_t label;
};
struct range_page {
    int testing;             // 1 while the power is lowered
    enum TxPower old_power;  // the power to restore
    uint8_t possible;        // the module can lower its power
};

// Starts (1) or ends (0) the range test: the model's power drops to the
// lowest level and comes back.
void RANGE_test(int start);
