// The trim editor: a copy of one trim (input, step, both buttons, value
// switch), stored into the model with "Save"; Exit drops it.
#include "pages/128x64x1/pages.h"

#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/trim_pages.h"
#include "screen/128x64x1/lcd.h"
#include "trims.h"

// Changes are made on TP.trim, a copy that PAGE_TrimEditInit takes from the model, so leaving
// without "Save" changes nothing there. The scrollable's rows route steps through value_cb and
// moved inputs through input_cb, both told by the item number in their data which field to edit.
// save_cb writes the whole copy back, registers the trim buttons anew and closes the page.
#define OBJ (gui_objs.u.trim2)
#define TP (pagemem.u.trim_page)

#define LABEL2_X 0
#define LABEL2_WIDTH 60
#define TEXTSEL2_X 60
#define TEXTSEL2_WIDTH 63
#define BUTTON2_X 63
#define BUTTON2_Y 0
#define BUTTON2_WIDTH 57

// In the order of TrimEditItem: the row number picks both the name here and the case in value_cb.
static const char *const item_names[TRIMITEM_LAST] = {
    "Input", "Trim Step", "Trim -", "Trim +", "Switch",
};
// One buffer for the input and the switch row, so each call that names a source overwrites the
// previous text.
static char src_text[INPUT_NAME_LEN];

// The next button in direction dir that the handset has; the button itself
// when there is none.
static uint8_t step_button(uint8_t button, int dir)
{
    // A plain redraw keeps the stored button, even one that the handset ignores.
    if (!dir)
        return button;
    int step = dir > 0 ? 1 : -1;
    // Moves one place at a time, whatever the size of dir, and passes over buttons whose bit is
    // set in ignore_buttons. From 3 upwards with bit 4 set the result is 5. There is no wrap at 0
    // or NUM_BUTTONS.
    for (int b = button + step; b >= 0 && b <= NUM_BUTTONS; b += step)
        if (!(Transmitter.ignore_buttons & (1u << b)))
            return (uint8_t)b;
    return button;
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    Trim *t = &TP.trim;
    switch ((int)(intptr_t)data) {
    case TRIMITEM_INPUT:
        if (dir)
            t->src = (uint8_t)INPUT_SelectSource(t->src, dir, nullptr);
        // Only the shown name goes through MIXER_MapChannel; t->src keeps its own number.
        return INPUT_SourceName(src_text, (unsigned)MIXER_MapChannel(t->src));
    case TRIMITEM_TRIMSTEP:
        return PAGE_TrimStepSelect(&t->step, dir);
    case TRIMITEM_TRIMNEG:
        t->neg = step_button(t->neg, dir);
        return INPUT_ButtonName(t->neg);
    case TRIMITEM_TRIMPOS:
        t->pos = step_button(t->pos, dir);
        return INPUT_ButtonName(t->pos);
    // Only the switch row gets here, as row_cb creates no row from TRIMITEM_LAST on.
    default:
        if (dir)
            t->sw = (uint8_t)INPUT_SelectSource(t->sw, dir, nullptr);
        return INPUT_SourceName(src_text, t->sw);
    }
}

// A moved stick or switch: the input row takes the stick by its physical
// number, the switch row the moved input as it is.
static const char *input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    Trim *t = &TP.trim;
    int item = (int)(intptr_t)data;
    if (item == TRIMITEM_INPUT)
        t->src = (uint8_t)INPUT_SelectInput(t->src, (unsigned)MIXER_MapChannel(src), nullptr);
    else if (item == TRIMITEM_TRIMSWITCH)
        t->sw = (uint8_t)INPUT_SelectInput(t->sw, (unsigned)src, nullptr);
    // A direction of 0 makes value_cb return the text of the new value without stepping it.
    return value_cb(obj, 0, data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow >= TRIMITEM_LAST)
        return 0;
    uint16_t lh = Display.metrics.line_height;
    void *item = (void *)(intptr_t)absrow;
    GUI_CreateLabelBox(&OBJ.label[relrow], LABEL2_X, y, LABEL2_WIDTH, lh, &LABEL_FONT, nullptr,
                       nullptr, _tr(item_names[absrow]));
    // The step and button rows get no input callback, so a moved stick leaves them alone.
    int follows_input = absrow == TRIMITEM_INPUT || absrow == TRIMITEM_TRIMSWITCH;
    GUI_CreateTextSourcePlate(&OBJ.value[relrow], TEXTSEL2_X, y, TEXTSEL2_WIDTH, lh,
                              &TEXTSEL_FONT, nullptr, value_cb, follows_input ? input_cb : nullptr,
                              item);
    return 1;
}

static void save_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The copy is stored before the buttons are registered, so that the registration finds the new
    // ones. The page closes last because TP lies in pagemem.u, which other pages use for their own
    // state.
    MIXER_GetAllTrims()[TP.index] = TP.trim;
    MIXER_RegisterTrimButtons();
    PAGE_Pop();
}

void PAGE_TrimEditInit(int page)
{
    // A number outside the list edits trim 0, so TP.index can serve as an index in save_cb without
    // another check.
    TP.index = (uint8_t)(page >= 0 && page < NUM_TRIMS ? page : 0);
    TP.trim = MIXER_GetAllTrims()[TP.index];
    PAGE_RemoveAllObjects();
    uint8_t hh = Display.metrics.header_height;
    uint16_t lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.header, 0, 0, LABEL2_WIDTH, hh, &TITLE_FONT, nullptr, nullptr,
                       _tr("Edit"));
    GUI_CreateButtonPlateText(&OBJ.save, BUTTON2_X, BUTTON2_Y, BUTTON2_WIDTH, lh, &BUTTON_FONT,
                              nullptr, save_cb, _tr("Save"));
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, TRIMITEM_LAST, row_cb, nullptr, nullptr, nullptr);
    // The input row's control, selected only after the scrollable has been set up, because the
    // object belongs to its rows.
    GUI_SetSelected(&OBJ.value[0].header);
}
