#pragma once
// The stick calibration page: its one label and its progress.
#include <stdint.h>
#include "gui/gui.h"

struct calibrate_obj {
    guiLabel_t msg;   // shows whatever tempstring holds
};

// 0 waiting for the centred sticks, 1 recording the extremes, 2 done and
// waiting for confirmation, 3 end and keep, 4 end and restore.
enum CalibrateState {
    CALIB_CENTRE = 0, CALIB_RECORD = 1, CALIB_DONE = 2, CALIB_KEEP = 3, CALIB_RESTORE = 4,
};
extern uint8_t calibrate_state;
