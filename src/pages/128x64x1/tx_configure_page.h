#pragma once
// The transmitter config page's objects and the state the stick calibration
// keeps.
#include "config/tx_record.h"
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

// A row's control: a value selector, or the button of the rows that open a
// page of their own.
union tx_value {
    guiTextSelect_t ts;
    guiButton_t but;
};
struct tx_obj {
    guiLabel_t title[PAGE_ROWS];   // a section's title, on the rows that open one
    guiLabel_t label[PAGE_ROWS];
    union tx_value value[PAGE_ROWS];
    guiScrollable_t scrollable;
};
struct tx_configure_page {
    struct StickCalibration calibration[NUM_STICKS];   // as before the calibration
};

// The page's saved list position back to the first row (start-up).
void PAGE_ResetTxConfigPage(void);
