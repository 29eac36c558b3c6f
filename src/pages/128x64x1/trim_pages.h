#pragma once
// The trim list and the trim editor: their objects and state, and the step
// selector both use.
#include <stdint.h>
#include "config/model_record.h"   // Trim
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"  // PAGE_ROWS

struct trim_obj {
    guiLabel_t inputlbl, steplbl, trimposlbl;
    guiButton_t src[PAGE_ROWS];
    guiTextSelect_t item[PAGE_ROWS];
    guiLabel_t name[PAGE_ROWS];
    guiScrollable_t scrollable;
};

enum TrimEditItem {
    TRIMITEM_INPUT = 0, TRIMITEM_TRIMSTEP, TRIMITEM_TRIMNEG, TRIMITEM_TRIMPOS, TRIMITEM_TRIMSWITCH, TRIMITEM_LAST,
};
struct trim2_obj {
    guiLabel_t header;
    guiButton_t save;
    guiLabel_t label[PAGE_ROWS];
    guiTextSelect_t value[PAGE_ROWS];
    guiScrollable_t scrollable;
};

struct trim_page {
    uint8_t index;   // the trim being edited
    Trim trim;       // the editor's working copy
};

// Steps a trim step code by dir (0 only normalises it) in the order On/Off,
// Toggle, Momentary, 0.1 ... 100, and gives its text ("0.5", "10", "On/Off").
const char *PAGE_TrimStepSelect(uint8_t *step, int dir);
