// The "Trims" page: the model's six trims with their input, step and
// increase button. The step changes the model at once; the input opens the
// trim editor.
#include "pages/128x64x1/pages.h"

#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/trim_pages.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "trims.h"

// Lists one trim per row and edits the model directly, without a working copy. The rows pass the
// trim's number as callback data, and each callback looks the trim up again through
// MIXER_GetAllTrims. PAGE_TrimStepSelect turns step codes into selector positions and texts, for
// this list and for the trim editor alike. list_pos lives outside the page memory, so the list
// position outlasts the page until PAGE_ResetTrims clears it.
#define OBJ (gui_objs.u.trim)

#define BUTTON_X 0
#define BUTTON_WIDTH 37
#define TEXTSEL_X 38
#define TEXTSEL_WIDTH 52
#define LABEL_X 90
#define LABEL_WIDTH 34
#define HEADING_WIDTH 38

// Step codes run 1 ... 193; the selector walks them from On/Off (191) over
// Toggle and Momentary to 0.1 (1) ... 100 (190).
#define STEP_CODES 193
// In codes, not in trim units: five codes are 0.5 below code 100 and 5 from there on.
#define STEP_LONG 5

static uint16_t list_pos;
// Shared by all callers, so the next numeric step overwrites the text.
static char step_text[8];
static char src_text[INPUT_NAME_LEN];

void PAGE_ResetTrims(void)
{
    list_pos = 0;
}

const char *PAGE_TrimStepSelect(uint8_t *step, int dir)
{
    // Rotates the codes so that 191 comes first: 191 gives 0, 192 gives 1, 193 gives 2, 1 gives 3
    // and 190 gives 192.
    int x = (*step + 2) % STEP_CODES;
    x = GUI_TextSelectHelper(x, 0, STEP_CODES - 1, dir, 1, STEP_LONG, nullptr);
    // Undoes the rotation: 0 gives 190 + 1 = 191, and 3 gives 193 % 193 + 1 = 1. Adding STEP_CODES
    // - 3 instead of subtracting 3 keeps the dividend from going negative. The result is stored
    // for dir 0 too, so a stored 0 becomes 193.
    unsigned code = (unsigned)((x + STEP_CODES - 3) % STEP_CODES + 1);
    *step = (uint8_t)code;
    // The three named codes are tested first, as they lie above 190 and would otherwise print as
    // 101 to 103.
    if (code == TRIM_MOMENTARY)
        return _tr("Momentary");
    if (code == TRIM_TOGGLE)
        return _tr("Toggle");
    if (code == TRIM_ONOFF)
        return _tr("On/Off");
    // Tenths up to code 99 ("9.9"), whole numbers from code 100 on: 100 prints "10", 105 prints
    // "15" and 190 prints "100".
    if (code >= 100)
        tfp_snprintf(step_text, sizeof(step_text), "%d", (int)code - 90);
    else
        tfp_snprintf(step_text, sizeof(step_text), "%d.%d", (int)code / 10, (int)code % 10);
    return step_text;
}

static const char *step_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    // Hands over the model's own step byte, so a step takes effect at once, and a mere redraw may
    // already normalise it.
    return PAGE_TrimStepSelect(&MIXER_GetAllTrims()[(int)(intptr_t)data].step, dir);
}

static const char *src_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    const Trim *t = &MIXER_GetAllTrims()[(int)(intptr_t)data];
    return INPUT_SourceName(src_text, (unsigned)MIXER_MapChannel(t->src));
}

static const char *button_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Shows the increase button only; the decrease button is found in the editor.
    return INPUT_ButtonName(MIXER_GetAllTrims()[(int)(intptr_t)data].pos);
}

static void edit_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_PushByID(PAGEID_TRIMEDIT, (int)(intptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // Objects exist for the visible rows only and are picked by relrow, while absrow names the
    // trim, so after scrolling the same object serves another trim.
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow >= NUM_TRIMS)
        return 0;
    uint16_t lh = Display.metrics.line_height;
    void *t = (void *)(intptr_t)absrow;
    GUI_CreateButtonPlateText(&OBJ.src[relrow], BUTTON_X, y, BUTTON_WIDTH, lh, &BUTTON_FONT,
                              src_cb, edit_cb, t);
    GUI_CreateTextSelectPlate(&OBJ.item[relrow], TEXTSEL_X, y, TEXTSEL_WIDTH, lh, &TINY_FONT,
                              nullptr, step_cb, t);
    GUI_CreateLabelBox(&OBJ.name[relrow], LABEL_X, y, LABEL_WIDTH, lh, &TINY_FONT, button_cb,
                       nullptr, t);
    return 1;
}

void PAGE_TrimInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    uint8_t hh = Display.metrics.header_height;
    uint16_t lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.inputlbl, BUTTON_X, 0, HEADING_WIDTH, hh, &TITLE_FONT, nullptr,
                       nullptr, _tr("Input"));
    GUI_CreateLabelBox(&OBJ.steplbl, TEXTSEL_X, 0, TEXTSEL_WIDTH, lh, &TITLE_FONT, nullptr,
                       nullptr, _tr("Step"));
    GUI_CreateLabelBox(&OBJ.trimposlbl, LABEL_X, 0, HEADING_WIDTH, lh, &TITLE_FONT, nullptr,
                       nullptr, _tr("Trim +"));
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, NUM_TRIMS, row_cb, nullptr, nullptr,
                         nullptr);
    // Called once the scrollable exists, and given the address of list_pos so that the position
    // can be kept there.
    PAGE_SetScrollable(&OBJ.scrollable, &list_pos);
}
