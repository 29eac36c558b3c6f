// "Telemetry config": the model's six telemetry alarms, each the value it
// watches, the direction of the comparison and the threshold, edited in the
// model record at once.
#include "pages/128x64x1/pages.h"

#include <stdint.h>

#include "config/display.h"
#include "config/model_record.h"
#include "misc.h"
#include "music.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"

#define OBJ (gui_objs.u.telemcfg)

#define COL_NAME 0
#define COL_GTLT 1
#define COL_VALUE 2
#define MSG_X 20
#define MSG_Y 10

static uint16_t telemcfg_pos;   // the page's saved list position
static char msg_text[40];       // "Telemetry\nis not supported"

void PAGE_ResetTelemconfigPage(void)
{
    telemcfg_pos = 0;
}

static guiObject_t *row_obj(int alarm, int col)
{
    return GUI_GetScrollableObj(&OBJ.scrollable, alarm, col);
}

// ------------------------------------------------------------- the value
static const char *name_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    int n = TELEMETRY_GetNumTelemSrc();
    int old = Model.telem_alarm[i];
    int id = GUI_TextSelectHelper(old, 0, n, dir, 1, 1, nullptr);
    // Values that cannot carry an alarm (no maximum) are stepped over, in
    // the direction of travel, and downward once the last one is reached.
    int step = dir > 0 ? 1 : -1;
    for (int guard = 0; id != 0 && TELEMETRY_GetMaxValue((unsigned)id) == 0 && guard <= n;
         guard++) {
        if (id >= n)
            step = -1;
        id = GUI_TextSelectHelper(id, 0, n, step, 1, 1, nullptr);
    }
    Model.telem_alarm[i] = (uint8_t)id;
    if (id != old)
        _GUI_Redraw(row_obj(i, COL_VALUE));
    return TELEMETRY_ShortName(tempstring, (unsigned)id);
}

// ------------------------------------------------------- the comparison
static const char *gtlt_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    uint8_t bit = (uint8_t)(1 << i);
    int below = (Model.telem_flags & bit) ? 1 : 0;
    // Right moves toward ">" (the bit clear), Left toward "<=".
    int v = GUI_TextSelectHelper(below, 0, 1, -dir, 1, 1, nullptr);
    if (v != below) {
        if (v)
            Model.telem_flags |= bit;
        else
            Model.telem_flags &= (uint8_t)~bit;
        TELEMETRY_ResetAlarm(i);
    }
    return v ? "<=" : ">";
}

static void gtlt_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    MUSIC_Play((uint16_t)(MUSIC_TELEMALARM1 + (int)(intptr_t)data));
}

// -------------------------------------------------------- the threshold
static const char *limit_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    unsigned id = Model.telem_alarm[i];
    if (!id)
        return "----";
    int32_t min = TELEMETRY_GetMinValue(id), max = TELEMETRY_GetMaxValue(id);
    int32_t v = Model.telem_alarm_val[i];
    // Coarser steps for the values with a large range, and above 1000 or
    // 10000 where a single unit means little.
    int small = 1, large = 10;
    if (v > 1000 || (v == 1000 && dir > 0)) {
        small = 10;
        large = 100;
    }
    if (min >= 50) {
        small = 50;
        large = 500;
    } else if (max >= 10000) {
        if (v > 10000 || (v == 10000 && dir > 0)) {
            small = 100;
            large = 1000;
        }
    } else if (max >= 1000) {
        small = 10;
        large = 100;
    }
    v = GUI_TextSelectHelper(v, min, max, dir, small, large, nullptr);
    // The step grid need not hold the minimum (VUZE RPM: 120 with steps of
    // 50): rounding must not take the threshold below it, or each redraw
    // would move it between 100 and 120.
    if (v < min)
        v = min;
    else if (v > max)
        v = max;
    Model.telem_alarm_val[i] = v;
    return TELEMETRY_GetValueStrByValue(tempstring, id, v);
}

// ---------------------------------------------------------------- the row
static const char *idx_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%d", (int)(intptr_t)data + 1);
    return tempstring;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= NUM_TELEM_ALARMS)
        return 0;
    void *alarm = (void *)(intptr_t)absrow;
    uint16_t lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.idx[relrow], 0, y, 9, lh, &TINY_FONT, idx_cb, nullptr, alarm);
    GUI_CreateTextSelectPlate(&OBJ.name[relrow], 9, y, 51, lh, &TEXTSEL_FONT, nullptr, name_cb,
                              alarm);
    GUI_CreateTextSelectPlate(&OBJ.gtlt[relrow], 61, y, 21, lh, &TINY_FONT, gtlt_press_cb,
                              gtlt_cb, alarm);
    GUI_CreateTextSelectPlate(&OBJ.value[relrow], 83, y, 40, lh, &TEXTSEL_FONT, nullptr,
                              limit_cb, alarm);
    return 3;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    switch (col) {
    case COL_NAME: return &OBJ.name[relrow].header;
    case COL_GTLT: return &OBJ.gtlt[relrow].header;
    default: return &OBJ.value[relrow].header;
    }
}

void PAGE_TelemconfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (!PAGE_TelemStateCheck(msg_text, sizeof(msg_text))) {
        GUI_CreateLabelBox(&OBJ.msg, MSG_X, MSG_Y, 0, 0, &DEFAULT_FONT, nullptr, nullptr,
                           msg_text);
        return;
    }
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG));
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, NUM_TELEM_ALARMS, row_cb, getobj_cb,
                         nullptr, nullptr);
    PAGE_SetScrollable(&OBJ.scrollable, &telemcfg_pos);
}

void PAGE_TelemconfigEvent(void) {}
