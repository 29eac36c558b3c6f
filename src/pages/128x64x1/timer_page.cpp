// The "Timers" page: the model's four timers, one per screen, with type, run
// source, reset source, countdown start and the permanent timer's reset.
// Every edit goes straight into the model, and every edit that changes what a
// timer counts resets its run state at once.
#include "pages/128x64x1/pages.h"

#include <stdint.h>

#include "config/display.h"
#include "config/language.h"
#include "config/model_record.h"
#include "inputs.h"
#include "misc.h"
#include "mixer_standard.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "timer.h"

#define OBJ (gui_objs.u.timer)
#define TP (pagemem.u.timer_page)

#define LABEL_X 0
#define LABEL_W 57
#define VALUE_X 58
#define VALUE_W 65
#define BUTTON_X 61
#define BUTTON_W 59
#define START_MAX_S 5940   // 99 minutes
#define START_STEP_S 5
#define START_LARGE_STEP_S 30

static uint16_t timer_pos;   // the page's saved list position

static const char *const type_names[TIMER_LAST] = {
    _tr_noop("stopwatch"), _tr_noop("stop-prop"), _tr_noop("countdown"),
    _tr_noop("cntdn-prop"), _tr_noop("permanent"),
};

static int is_countdown(unsigned type)
{
    return type == TIMER_COUNTDOWN || type == TIMER_COUNTDOWN_PROP;
}

static int is_proportional(unsigned type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

static int std_heli(void)
{
    return Model.mixer_mode == MIXER_STANDARD && Model.type == MODELTYPE_HELI;
}

// Shows or hides an object of the row; a hidden control cannot be selected.
static void show(guiObject_t *obj, int shown)
{
    if (!(obj->flags & OBJ_USED))
        return;   // the reset source exists only in the advanced mixer mode
    GUI_SetHidden(obj, !shown);
    if (obj->Type == TextSelect || obj->Type == Button)
        GUI_SetSelectable(obj, shown);
}

static void update_visibility(int t)
{
    unsigned type = Model.timer[t].type;
    int countdown = is_countdown(type);
    int permanent = type == TIMER_PERMANENT;
    show(&OBJ.startlbl.header, countdown);
    show(&OBJ.start.header, countdown);
    int reset_sw = !permanent && Model.mixer_mode != MIXER_STANDARD;
    show(&OBJ.resetlbl.header, reset_sw);
    show(&OBJ.resetsrc.header, reset_sw);
    show(&OBJ.resetpermlbl.header, permanent);
    show(&OBJ.resetperm.header, permanent);
    _GUI_Redraw(&OBJ.switchlbl.header);
}

// ------------------------------------------------------------------- type
static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int t = (int)(intptr_t)data;
    struct Timer *timer = &Model.timer[t];
    // One step past "permanent" wraps to "stopwatch"; nothing below it.
    int type = GUI_TextSelectHelper((int)timer->type, 0, TIMER_LAST, dir, 1, 1, nullptr);
    if (type == TIMER_LAST)
        type = TIMER_STOPWATCH;
    if (dir && type != (int)timer->type) {
        timer->type = (TimerType)type;
        TIMER_Reset((uint8_t)t);
        update_visibility(t);
    }
    return _tr(type_names[type]);
}

static const char *switchlbl_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int t = (int)(intptr_t)data;
    return is_proportional(Model.timer[t].type) ? _tr("Control") : _tr("Switch");
}

// ---------------------------------------------------- run and reset source
// The selectors' data is the source field itself; its timer follows from it.
static int timer_of(const uint8_t *field)
{
    for (int t = 0; t < NUM_TIMERS; t++)
        if (field == &Model.timer[t].src || field == &Model.timer[t].resetsrc)
            return t;
    return 0;
}

static const char *source_text(guiObject_t *obj, const uint8_t *field)
{
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, SRC_INDEX(*field) != 0);
    return INPUT_SourceName(tempstring, *field);
}

static void set_source(uint8_t *field, unsigned value)
{
    if (value == *field)
        return;
    *field = (uint8_t)value;
    TIMER_Reset((uint8_t)timer_of(field));
}

static const char *source_cb(guiObject_t *obj, int dir, void *data)
{
    uint8_t *field = (uint8_t *)data;
    if (dir) {
        unsigned src = *field;
        if (std_heli()) {
            // Only none or the channel that carries the throttle.
            int thr = CHAN_SRC(mapped_std_channels.throttle);
            int idx = GUI_TextSelectHelper((int)SRC_INDEX(src), 0, thr, dir, thr, thr, nullptr);
            set_source(field, (unsigned)idx | (src & SRC_INV));
        } else {
            set_source(field, INPUT_SelectSource(src, dir, nullptr));
        }
    }
    return source_text(obj, field);
}

static const char *source_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    uint8_t *field = (uint8_t *)data;
    if (!std_heli() && src > 0)
        set_source(field, INPUT_SelectInput(*field, (unsigned)src, nullptr));
    return source_text(obj, field);
}

static void source_press_cb(guiObject_t *obj, void *data)
{
    uint8_t *field = (uint8_t *)data;
    if (!SRC_INDEX(*field))
        return;
    set_source(field, *field ^ SRC_INV);
    _GUI_Redraw(obj);
}

// ------------------------------------------------------------- start time
static const char *start_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int t = (int)(intptr_t)data;
    struct Timer *timer = &Model.timer[t];
    int s = GUI_TextSelectHelper(timer->timer, 0, START_MAX_S, dir, START_STEP_S,
                                 START_LARGE_STEP_S, nullptr);
    if (dir && s != timer->timer) {
        timer->timer = (uint16_t)s;
        TIMER_Reset((uint8_t)t);
    }
    TIMER_SetString(TP.timer, s * 1000);
    return TP.timer;
}

// -------------------------------------------------------- permanent reset
static const char *perm_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int t = (int)(intptr_t)data;
    // The total never exceeds 99:59:59.899; a larger stored number shows as
    // the time it stands for, within the signed range the text takes.
    uint32_t val = Model.timer[t].val;
    TIMER_SetString(TP.perm, val > INT32_MAX ? INT32_MAX : (int32_t)val);
    return TP.perm;
}

static void perm_press_cb(guiObject_t *obj, const void *data)
{
    PAGE_ShowResetPermTimerDialog(obj, (int)(intptr_t)data);
}

// ---------------------------------------------------------------- the row
static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)relrow;
    (void)data;
    if (absrow < 0 || absrow >= NUM_TIMERS)
        return 0;
    int t = absrow;
    void *tdata = (void *)(intptr_t)t;
    uint16_t ls = Display.metrics.line_space, lh = Display.metrics.line_height;
    int advanced = Model.mixer_mode != MIXER_STANDARD;

    TIMER_Name(TP.name, (uint8_t)t);
    GUI_CreateLabelBox(&OBJ.name, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, nullptr, nullptr,
                       TP.name);
    GUI_CreateTextSelectPlate(&OBJ.type, VALUE_X, y, VALUE_W, lh, &TEXTSEL_FONT, nullptr,
                              type_cb, tdata);
    y += ls;
    GUI_CreateLabelBox(&OBJ.switchlbl, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, switchlbl_cb,
                       nullptr, tdata);
    GUI_CreateTextSourcePlate(&OBJ.src, VALUE_X, y, VALUE_W, lh, &TEXTSEL_FONT,
                              source_press_cb, source_cb, source_input_cb, &Model.timer[t].src);
    y += ls;
    // "Reset" (a permanent timer's button) and "Reset sw" share this line.
    GUI_CreateLabelBox(&OBJ.resetpermlbl, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, nullptr,
                       nullptr, _tr("Reset"));
    GUI_CreateButtonPlateText(&OBJ.resetperm, BUTTON_X, y, BUTTON_W, lh, &BUTTON_FONT,
                              perm_cb, perm_press_cb, tdata);
    if (advanced) {
        GUI_CreateLabelBox(&OBJ.resetlbl, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, nullptr,
                           nullptr, _tr("Reset sw"));
        GUI_CreateTextSourcePlate(&OBJ.resetsrc, VALUE_X, y, VALUE_W, lh, &TEXTSEL_FONT,
                                  source_press_cb, source_cb, source_input_cb,
                                  &Model.timer[t].resetsrc);
        y += ls;
    }
    GUI_CreateLabelBox(&OBJ.startlbl, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, nullptr, nullptr,
                       _tr("Start"));
    GUI_CreateTextSelectPlate(&OBJ.start, VALUE_X, y, VALUE_W, lh, &TEXTSEL_FONT, nullptr,
                              start_cb, tdata);
    update_visibility(t);
    return 1;
}

void PAGE_TimerInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    uint8_t hh = Display.metrics.header_height;
    // One timer fills the list: moving past its last line shows the next.
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         (uint8_t)(LCD_HEIGHT - hh), NUM_TIMERS, row_cb, nullptr, nullptr,
                         nullptr);
    PAGE_SetScrollable(&OBJ.scrollable, &timer_pos);
}

void PAGE_TimerEvent(void) {}

void PAGE_ResetTimerPage(void)
{
    timer_pos = 0;
}
