// Value selectors: a text box with arrows; Left/Right step, Enter acts.
#include "gui/gui_internal.h"
#include "buttons.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include <string.h>

// Runs a value selector as a small state machine over button presses. GUI_PressTextSelect turns a
// button into a point in the box, and GUI_TouchTextSelect notes in state which part was pressed
// and acts on release, or steps at once while the button is held. The value stays with the page:
// ValueCB is called with a direction to step it and with 0 to fetch the text. The enable bits
// decide which parts respond and how the box is drawn.
enum { TS_IDLE = 0, TS_LEFT = 1, TS_RIGHT = 2, TS_CENTRE = 4, TS_LONGPRESSED = 0x80 };
enum { TS_ARROWS = 0x01, TS_PRESS = 0x02 };
#define ARROW_ZONE 4

// Steps value for a ValueCB: dir of 1 or -1 uses shortstep, 2 or -2 uses longstep, and 0 only
// brings the value into line. changed may be NULL.
int GUI_TextSelectHelper(int value, int min, int max, int dir, int shortstep, int longstep,
    uint8_t *changed)
{
    int old = value;
    if (dir > 0 && value < max)
        value += dir > 1 ? longstep : shortstep;
    else if (dir < 0 && value > min)
        value -= dir < -1 ? longstep : shortstep;
    // A value beyond a limit takes the limit and is not rounded, so a limit that is no multiple of
    // shortstep can be reached: 10 plus 5 with max 12 gives 12.
    if (value > max) {
        value = max;
    } else if (value < min) {
        value = min;
    } else if (shortstep >= 2) {
        // nearest multiple of shortstep, halfway rounding up
        int r = value % shortstep;
        // The remainder of a negative value is negative. For -7 with shortstep 5 it is -2, which
        // becomes 3; the value drops to -10 and, as 6 >= 5, rises to -5.
        if (r < 0)
            r += shortstep;
        value -= r;
        if (2 * r >= shortstep)
            value += shortstep;
    }
    if (changed)
        *changed = value != old;
    return value;
}

// Switches the Enter action on or off together with the look that goes with it. Arrows are not
// touched.
void GUI_TextSelectEnablePress(guiTextSelect_t *select, uint8_t enable)
{
    uint8_t old = select->enable;
    if (enable) {
        select->enable |= TS_PRESS;
        select->desc.style = LABEL_BOX;
    } else {
        select->enable &= ~TS_PRESS;
        select->desc.style = LABEL_NO_BOX;
        select->desc.align = ALIGN_CENTER;
    }
    if (old != select->enable)
        _GUI_Redraw(&select->header);
}

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc,
    guiSelectCallback_t select_cb, guiValueCallback_t value_cb, void *cb_data)
{
    guiObject_t *obj = &select->header;
    memset(select, 0, sizeof(*select));
    select->type = TEXTSELECT_VUZE10;
    place_object(obj, x, y, width, height, TextSelect);
    obj->flags |= OBJ_SELECTABLE;
    connect_object(obj);
    select->button = NULL;
    select->state = TS_IDLE;
    select->desc = *desc;
    if (!select->desc.font)   // 0: the theme's default for selectors
        select->desc.font = TEXTSEL_FONT.font ? TEXTSEL_FONT.font : DEFAULT_FONT.font;
    select->SelectCB = select_cb;
    select->ValueCB = value_cb;
    select->cb_data = cb_data;
    select->enable = TS_ARROWS;
    select->InputValueCB = NULL;
    // Needs desc and enable in place, because it overwrites the style in the copy just made: a box
    // with a select_cb, no box and centred text without one.
    GUI_TextSelectEnablePress(select, select_cb != NULL);
    if ((width == 0 || height == 0) && select->desc.style != LABEL_UNDERLINE)
        select->desc.style = LABEL_NO_BOX;
    return obj;
}

guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc,
    guiSelectCallback_t select_cb, guiValueCallback_t value_cb,
    guiInputValueCallback_t input_value_cb, void *cb_data)
{
    guiObject_t *obj = GUI_CreateTextSelectPlate(select, x, y, width, height, desc, select_cb,
                                                 value_cb, cb_data);
    // Set after the call, since GUI_CreateTextSelectPlate zeroes the structure and sets this field
    // to NULL.
    select->InputValueCB = input_value_cb;
    return obj;
}

void GUI_DrawTextSelect(guiObject_t *obj)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    const guiBox_t *box = &obj->box;
    GUI_DrawBackground(box->x, box->y, box->width, box->height);
    if (select->enable & TS_ARROWS) {
        int x = box->x, w = box->width, ym = box->y + box->height / 2;
        if (w >= 6) {   // arrows need their two 3-pixel columns
            LCD_DrawLine(x, ym, x + 2, ym - 2, 0xFFFF);
            LCD_DrawLine(x, ym, x + 2, ym + 2, 0xFFFF);
            LCD_DrawLine(x + w - 3, ym - 2, x + w - 1, ym, 0xFFFF);
            LCD_DrawLine(x + w - 3, ym + 2, x + w - 1, ym, 0xFFFF);
        }
    } else if (select->enable & TS_PRESS) {
        // Without arrows the style is derived from TS_PRESS at each draw, so a style set elsewhere
        // does not last.
        select->desc.style = LABEL_BOX;
    } else {
        select->desc.style = LABEL_NO_BOX;
    }
    // Direction 0 asks for the text without a step.
    const char *str = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    // Leaves 3 pixels on each side for the arrows; a box of 6 or less gives 0 instead of wrapping.
    uint16_t inner = box->width > 6 ? box->width - 6 : 0;
    GUI_DrawLabelHelper(box->x + 3, box->y, inner, box->height, str, &select->desc,
                        obj == objSELECTED);
}

uint8_t GUI_IsTextSelectEnabled(guiObject_t *obj)
{
    return (((guiTextSelect_t *)obj)->enable & TS_ARROWS) ? 1 : 0;
}

// Changes the arrows alone; TS_PRESS survives, so Enter can still act.
void GUI_TextSelectEnable(guiTextSelect_t *select, uint8_t enable)
{
    uint8_t old = select->enable;
    if (enable)
        select->enable |= TS_ARROWS;
    else
        select->enable &= ~TS_ARROWS;
    if (old != select->enable)
        _GUI_Redraw(&select->header);
}

static void value_step(guiTextSelect_t *select, int dir)
{
    if (select->ValueCB)
        select->ValueCB(&select->header, dir, select->cb_data);
}

// press_type is -1 for a release, 0 for a press and another value while held. Returns 1 when the
// event was used.
uint8_t GUI_TouchTextSelect(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    if (press_type == -1) {
        if (select->state == TS_IDLE)
            return 0;
        // Tested before the switch, because a state with this bit added matches none of its cases.
        if (select->state & TS_LONGPRESSED) {
            select->state = TS_IDLE;   // the value was stepped while held
            _GUI_Redraw(obj);
            return 1;
        }
        switch (select->state) {
        case TS_LEFT:
            // The state is idle before the callback runs, and select is not read after it returns.
            select->state = TS_IDLE;
            _GUI_Redraw(obj);
            value_step(select, -1);
            return 1;
        case TS_RIGHT:
            select->state = TS_IDLE;
            _GUI_Redraw(obj);
            value_step(select, 1);
            return 1;
        case TS_CENTRE:
            select->state = TS_IDLE;
            _GUI_Redraw(obj);
            if (select->SelectCB)
                select->SelectCB(obj, select->cb_data);
            return 1;
        default:
            tfp_printf("Error: Should not get here\n");
            return 0;
        }
    }
    // A release was handled above from state alone, so coordinates are needed only from here on.
    if (!coords)
        return 0;
    const guiBox_t *box = &obj->box;
    if (select->enable & TS_ARROWS) {
        int dir = 0;
        // With the box at 10 and a width of 30, x up to 13 is the left arrow and x from 36 is the
        // right one.
        if (coords->x < box->x + ARROW_ZONE)
            dir = -1;
        else if (coords->x >= box->x + box->width - ARROW_ZONE)
            dir = 1;
        if (dir) {
            if (press_type == 0) {
                if (select->state == TS_IDLE)
                    select->state = dir < 0 ? TS_LEFT : TS_RIGHT;
                _GUI_Redraw(obj);
            } else if (select->ValueCB) {
                _GUI_Redraw(obj);
                // Doubling the direction selects longstep in GUI_TextSelectHelper. The flag set
                // next keeps the release from stepping once more.
                value_step(select, 2 * dir);
                select->state |= TS_LONGPRESSED;
            }
            return 1;
        }
    }
    // SelectCB is not called yet; the press is only noted and the release calls it.
    if (press_type == 0 && select->state == TS_IDLE && select->SelectCB &&
        (select->enable & TS_PRESS)) {
        select->state = TS_CENTRE;
        _GUI_Redraw(obj);
        return 1;
    }
    return 0;
}

uint8_t GUI_PressTextSelect(guiObject_t *obj, uint32_t button, int8_t press_type)
{
    const guiBox_t *box = &obj->box;
    struct guiPoint pt;
    // The x chosen below must fall in the zone GUI_TouchTextSelect tests. With the box at 10 and a
    // width of 30, Right gives 37, Left 11 and Enter 25. If several bits are set, Right wins over
    // Left and Left over Enter.
    pt.y = box->y + 1;
    if (button & CHAN_ButtonMask(BUT_RIGHT))
        pt.x = box->x + box->width - 3;
    else if (button & CHAN_ButtonMask(BUT_LEFT))
        pt.x = box->x + 1;
    else if (button & CHAN_ButtonMask(BUT_ENTER))
        pt.x = box->x + box->width / 2;
    else
        return 0;
    return GUI_TouchTextSelect(obj, &pt, press_type);
}
