// The stick calibration: a page with its own small event loop. Enter on the
// centred sticks takes their zero, the sticks are then moved to their ends
// while the extremes are recorded, Enter shows the result and Enter or Exit
// keeps it; Exit before that puts the old calibration back. The protocol
// stays stopped afterwards.
#include "pages/128x64x1/calibrate_page.h"

#include <stdint.h>
#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/tx_record.h"
#include "misc.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.calibrate)
#define TP (pagemem.u.tx_configure_page)

// Every button of the handset: the calibration takes them all while it runs.
#define ALL_BUTTONS ((1u << (BUT_LAST - 1)) - 1)
#define CALIB_FLAGS (BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY)
// Above any reading, so the first one after the clear becomes the minimum.
#define CALIB_MIN_START INT16_MAX

uint8_t calibrate_state;
static buttonAction_t calibrate_action;
static uint32_t held_at_start;  // buttons already held when the page opened

static void show_text(const char *text)
{
    strlcpy(tempstring, text, TEMPSTRING_SIZE);
    _GUI_Redraw(&OBJ.msg.header);
}

static void clear_extremes(void)
{
    for (int i = 0; i < NUM_STICKS; i++) {
        StickCalibration *c = &Transmitter.calibration[i];
        c->max = 0;
        c->min = CALIB_MIN_START;
        c->zero = (int16_t)CHAN_ReadRawInput(i + 1);
    }
}

static void print_result(void)
{
    for (int i = 0; i < NUM_STICKS; i++) {
        const StickCalibration *c = &Transmitter.calibration[i];
        tfp_printf("Input %d: Max: %d Min: %d Zero: %d\n", i + 1, c->max, c->min, c->zero);
    }
}

static void enter_released(void)
{
    switch (calibrate_state) {
    case CALIB_CENTRE:
        clear_extremes();
        show_text(_tr("Move sticks and knobs\nto max & min positions\nthen press ENT"));
        calibrate_state = CALIB_RECORD;
        break;
    case CALIB_RECORD:
        print_result();
        GUI_DrawBackground(0, 0, LCD_WIDTH, LCD_HEIGHT);
        show_text(_tr("Calibration done.\n \nPress ENT."));
        calibrate_state = CALIB_DONE;
        break;
    default:
        calibrate_state = CALIB_KEEP;
        break;
    }
}

// Asked before every other handler. The release of a button that was
// already held when the calibration began does not move it on: that press
// belongs to the page below.
static unsigned calibrate_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    if (flags & (BUTTON_PRESS | BUTTON_LONGPRESS))
        return 1;
    if (!(flags & BUTTON_RELEASE))
        return 0;
    uint32_t mine = buttons & ~held_at_start;
    held_at_start &= ~buttons;
    if (mine & CHAN_ButtonMask(BUT_EXIT)) {
        calibrate_state = calibrate_state == CALIB_DONE ? CALIB_KEEP : CALIB_RESTORE;
        return 1;
    }
    if (mine & CHAN_ButtonMask(BUT_ENTER)) {
        enter_released();
        return 1;
    }
    return (buttons & (CHAN_ButtonMask(BUT_EXIT) | CHAN_ButtonMask(BUT_ENTER))) ? 1 : 0;
}

static void record_extremes(void)
{
    for (int i = 0; i < NUM_STICKS; i++) {
        int32_t v = CHAN_ReadRawInput(i + 1);
        StickCalibration *c = &Transmitter.calibration[i];
        if (v > c->max)
            c->max = (int16_t)v;
        else if (v < c->min)
            c->min = (int16_t)v;
    }
}

static int finished(void)
{
    return calibrate_state == CALIB_KEEP || calibrate_state == CALIB_RESTORE;
}

void PAGE_CalibInit(int page)
{
    (void)page;
    PROTOCOL_DeInit();
    calibrate_state = CALIB_CENTRE;
    held_at_start = ScanButtons();
    BUTTON_RegisterCallback(&calibrate_action, ALL_BUTTONS, CALIB_FLAGS, calibrate_cb, nullptr);
    strlcpy(tempstring, _tr("Center all \nsticks and knobs\nthen press ENT"), TEMPSTRING_SIZE);
    GUI_CreateLabelBox(&OBJ.msg, 1, 0, 0, 0, &DEFAULT_FONT, nullptr, nullptr, tempstring);
    memcpy(TP.calibration, Transmitter.calibration, sizeof(TP.calibration));

    // Only the buttons, the screen, the power switch and the sticks are
    // served until the calibration ends; the clock's callbacks go on.
    while (!finished()) {
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            PWR_Shutdown();
        if (priority_ready & (1 << MEDIUM_PRIORITY)) {
            BUTTON_Handler();
            CLOCK_ClearReady(1 << MEDIUM_PRIORITY);
        }
        if (priority_ready & (1 << LOW_PRIORITY)) {
            GUI_RefreshScreen();
            CLOCK_ClearReady(0xFF);
        }
        record_extremes();
    }
    if (calibrate_state == CALIB_RESTORE)
        memcpy(Transmitter.calibration, TP.calibration, sizeof(TP.calibration));
    BUTTON_UnregisterCallback(&calibrate_action);
    PAGE_Pop();
}
