#pragma once
// The telemetry config page's objects: per shown row the alarm's number and
// its three selectors.
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

struct telemcfg_obj {
    guiLabel_t msg;   // shown alone when the protocol has no telemetry
    guiLabel_t idx[PAGE_ROWS];
    guiTextSelect_t name[PAGE_ROWS];
    guiTextSelect_t gtlt[PAGE_ROWS];
    guiTextSelect_t value[PAGE_ROWS];
    guiScrollable_t scrollable;
};

// The page's saved list position back to the first alarm (start-up).
void PAGE_ResetTelemconfigPage(void);
