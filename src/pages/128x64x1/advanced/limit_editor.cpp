// The limits editor: one output channel's limit stage (reverse, failsafe,
// safety switch and value, end points, scales, subtrim, speed) changed in the
// model as it is edited; "Revert" brings back what the page opened with.
#include "pages/128x64x1/advanced/limit_editor.h"

#include "config/display.h"
#include "config/language.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.advlimit)
#define MP (pagemem.u.mixer_page)

// The order is the row order on screen and the index into item_names. The first three items must
// stay first, because row_cb makes rows up to ITEM_SAFETY pressable.
enum {
    ITEM_REVERSE = 0, ITEM_FAILSAFE, ITEM_SAFETY, ITEM_SAFEVAL, ITEM_MINLIMIT, ITEM_MAXLIMIT,
    ITEM_SCALENEG, ITEM_SCALEPOS, ITEM_SUBTRIM, ITEM_SPEED, ITEM_LAST
};

#define LABEL_W 63
#define VALUE_X 63
#define VALUE_W 60

static struct Limit origin_limit;   // the record as the page opened it
// The item each visible row shows, or -1 for none. row_cb updates it as the list scrolls, and
// value_of searches it.
static int8_t slot_item[PAGE_ROWS];

// The two null entries are the scales: row_cb builds their labels itself and never passes these to
// _tr.
static const char *const item_names[ITEM_LAST] = {
    _tr_noop("Reverse"), _tr_noop("Fail-safe"), _tr_noop("Safety"), _tr_noop("Safe Val"),
    _tr_noop("Min Limit"), _tr_noop("Max Limit"), nullptr, nullptr, _tr_noop("Subtrim"),
    _tr_noop("Speed"),
};
// One buffer per sign, so that both scale rows can be on screen together.
static char scale_label[2][8];

// Finds the widget now showing an item, or null when that item is scrolled out of view; callers
// must test for null.
static guiTextSelect_t *value_of(int item)
{
    for (int s = 0; s < PAGE_ROWS; s++)
        if (slot_item[s] == item && (OBJ.value[s].header.flags & OBJ_USED))
            return &OBJ.value[s];
    return nullptr;
}

static void redraw_item(int item)
{
    guiTextSelect_t *ts = value_of(item);
    if (ts)
        _GUI_Redraw(&ts->header);
}

static const char *number(int value)
{
    // The text lives in the shared tempstring and lasts only until something else is formatted
    // there.
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", value);
    return tempstring;
}

// The safe value means something only with a safety switch.
static void update_safety(void)
{
    struct Limit *l = MP.limit;
    // SRC_INDEX leaves out the inversion flag, so an inverted switch counts as set. Without a
    // switch the stored value is zeroed in the model at once, not just hidden.
    int set = SRC_INDEX(l->safetysw) != 0;
    if (!set)
        l->safetyval = 0;
    guiTextSelect_t *safeval = value_of(ITEM_SAFEVAL);
    // Either row may be off screen or not yet built, so each is updated only if found.
    if (safeval)
        GUI_TextSelectEnable(safeval, (uint8_t)set);
    guiTextSelect_t *safety = value_of(ITEM_SAFETY);
    if (safety)
        GUI_TextSelectEnablePress(safety, (uint8_t)set);
}

static int step(int value, int min, int max, int dir, uint8_t *changed)
{
    return GUI_TextSelectHelper(value, min, max, dir, 1, 5, changed);
}

// Draws and edits a row in one: data is the item number, dir the direction of the step, and dir 0
// only returns the text. Changes go straight into the model's record.
static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Limit *l = MP.limit;
    uint8_t changed = 0;
    switch ((int)(intptr_t)data) {
    case ITEM_REVERSE: {
        // A step sets or clears the flag by its direction rather than toggling, so repeated steps
        // the same way change nothing more.
        uint8_t flags = (uint8_t)(dir > 0 ? l->flags | CH_REVERSE
                                 : dir < 0 ? l->flags & ~CH_REVERSE
                                           : l->flags);
        if (flags != l->flags) {
            l->flags = flags;
            _GUI_Redraw(&OBJ.title.header);
        }
        return (l->flags & CH_REVERSE) ? _tr("Reversed") : _tr("Normal");
    }
    case ITEM_FAILSAFE:
        // While off, steps are ignored and the stored value is kept, so it shows again once a
        // press turns fail-safe on.
        if (!(l->flags & CH_FAILSAFE_EN))
            return _tr("Off");
        l->failsafe = (int8_t)step(l->failsafe, -125, 125, dir, nullptr);
        return number(l->failsafe);
    case ITEM_SAFETY: {
        char name[INPUT_NAME_LEN];
        // The new switch must be stored before update_safety, which reads it to enable or clear
        // the safe value.
        l->safetysw = (uint8_t)INPUT_SelectSource(l->safetysw, dir, &changed);
        update_safety();
        if (changed)
            redraw_item(ITEM_SAFEVAL);
        // Copied to tempstring because the local name buffer is gone after the return.
        tfp_snprintf(tempstring, sizeof(tempstring), "%s", MIXPAGE_SourceName(name, l->safetysw));
        return tempstring;
    }
    case ITEM_SAFEVAL:
        if (!SRC_INDEX(l->safetysw))
            return "0";
        l->safetyval = (int16_t)step(l->safetyval, -150, 150, dir, nullptr);
        return number(l->safetyval);
    case ITEM_MINLIMIT:
        // The lower limit is stored as a positive size and edited as a negative number: 100 shows
        // as -100, and one step up gives -99, stored as 99.
        l->min = (uint8_t)-step(-(int)l->min, -250, 0, dir, nullptr);
        return number(-(int)l->min);
    case ITEM_MAXLIMIT:
        l->max = (uint8_t)step(l->max, 0, 250, dir, nullptr);
        return number(l->max);
    case ITEM_SCALENEG: {
        // A negative scale of 0 means "same as the positive one". With servoscale 100 it shows
        // 100; stepping to 99 stores 99, and stepping back to 100 stores 0, so it follows again.
        int v = step(l->servoscale_neg ? l->servoscale_neg : l->servoscale, 1, 250, dir, nullptr);
        l->servoscale_neg = (uint8_t)(v == l->servoscale ? 0 : v);
        return number(v);
    }
    case ITEM_SCALEPOS:
        l->servoscale = (uint8_t)step(l->servoscale, 1, 250, dir, &changed);
        // The negative row shows this value only while it follows, so only then does it need
        // redrawing.
        if (changed && !l->servoscale_neg)
            redraw_item(ITEM_SCALENEG);
        return number(l->servoscale);
    case ITEM_SUBTRIM: {
        l->subtrim = (int16_t)step(l->subtrim, -500, 500, dir, nullptr);
        // The sign is written apart because the division loses it for small values: -5 gives 0 and
        // 5, shown as "-0.5".
        int a = l->subtrim < 0 ? -l->subtrim : l->subtrim;
        tfp_snprintf(tempstring, sizeof(tempstring), "%s%d.%d", l->subtrim < 0 ? "-" : "", a / 10,
                     a % 10);
        return tempstring;
    }
    default:
        l->speed = (uint8_t)step(l->speed, 0, 250, dir, nullptr);
        return number(l->speed);
    }
}

// Moving a stick or a switch while the safety row is selected chooses it.
static const char *input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    uint8_t changed;
    MP.limit->safetysw = (uint8_t)INPUT_SelectInput(MP.limit->safetysw, (unsigned)src, &changed);
    if (changed)
        redraw_item(ITEM_SAFEVAL);
    // With dir 0 this steps nothing, but it still runs update_safety for the new switch and
    // returns its name.
    return value_cb(obj, 0, data);
}

static void press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    struct Limit *l = MP.limit;
    switch ((int)(intptr_t)data) {
    case ITEM_REVERSE:
        l->flags ^= CH_REVERSE;
        _GUI_Redraw(&OBJ.title.header);
        break;
    case ITEM_FAILSAFE:
        l->flags ^= CH_FAILSAFE_EN;
        break;
    default:   // ITEM_SAFETY
        // A press inverts the chosen switch. With none chosen the field must stay 0, as the
        // inversion flag alone names no source.
        if (SRC_INDEX(l->safetysw))
            l->safetysw ^= SRC_INV;
        break;
    }
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= ITEM_LAST)
        return 0;
    // Recorded before the widgets are made, because update_safety below finds this row through it.
    slot_item[relrow] = (int8_t)absrow;
    const char *label = item_names[absrow];
    if (absrow == ITEM_SCALENEG || absrow == ITEM_SCALEPOS) {
        int pos = absrow == ITEM_SCALEPOS;
        tfp_snprintf(scale_label[pos], sizeof(scale_label[pos]), "Scale%s", pos ? "+" : "-");
        label = scale_label[pos];
    } else {
        label = _tr(label);
    }
    uint16_t h = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.label[relrow], 0, (uint16_t)y, LABEL_W, h, &LABEL_FONT, nullptr,
                       nullptr, label);
    int pressable = absrow <= ITEM_SAFETY;
    GUI_CreateTextSourcePlate(&OBJ.value[relrow], VALUE_X, (uint16_t)y, VALUE_W, h, &TEXTSEL_FONT,
                              pressable ? press_cb : nullptr, value_cb,
                              absrow == ITEM_SAFETY ? input_cb : nullptr,
                              (void *)(intptr_t)absrow);
    // Done for both rows, so whichever is built later, the safe value ends up enabled or disabled
    // to match the switch.
    if (absrow == ITEM_SAFETY || absrow == ITEM_SAFEVAL)
        update_safety();
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    // Each row has one selectable widget, its value, so only column 0 exists.
    if (relrow < 0 || relrow >= PAGE_ROWS || col != 0)
        return nullptr;
    return &OBJ.value[relrow].header;
}

static void revert_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    *MP.limit = origin_limit;
    // The restored record may differ in having a safety switch, so the enabled states are set
    // again before everything is redrawn.
    update_safety();
    GUI_RedrawAllObjects();
}

void PAGE_EditLimitsInit(int page)
{
    // The page argument carries the output channel's index.
    int ch = page;
    MP.limit = MIXER_GetLimit(ch);
    if (!MP.limit)   // not an output channel: nothing to edit
        return;
    MP.channel = (uint8_t)ch;
    if (SRC_INDEX(MP.limit->safetysw) >= NUM_SOURCES)   // names no source: none
        MP.limit->safetysw = 0;
    // Taken after the source check above, so Revert cannot bring back a switch that names no
    // source.
    origin_limit = *MP.limit;
    PAGE_RemoveAllObjects();
    const struct disp_metrics *dm = &Display.metrics;
    GUI_CreateLabelBox(&OBJ.title, 0, 0, 62, dm->header_height, &TITLE_FONT,
                       MIXPAGE_ChanNameProtoCB, nullptr, (const void *)(intptr_t)ch);
    GUI_CreateButtonPlateText(&OBJ.revert, 66, 0, 54, dm->header_widget_height, &BUTTON_FONT,
                              nullptr, revert_pressed, _tr("Revert"));
    // Cleared before the list is built, or value_of could match items left from the last time the
    // page was open.
    for (int s = 0; s < PAGE_ROWS; s++)
        slot_item[s] = -1;
    GUI_CreateScrollable(&OBJ.scrollable, 0, dm->header_height, LCD_WIDTH,
                         LCD_HEIGHT - dm->header_height, dm->line_space, ITEM_LAST, row_cb,
                         getobj_cb, nullptr, nullptr);
    GUI_SetSelected(&OBJ.value[0].header);
}
