// The layout editor: the main page's elements as boxes at their places.
// Enter picks the selected box up, the arrows move it pixel by pixel (ten
// per long-press repeat), Exit puts it down and then leaves.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "pages/128x64x1/layout_pages.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// Edits element positions directly in the model and redraws the boxes from it after each step.
// selected_for_move in LP is the mode: -1 while choosing a box, otherwise the index of the element
// the arrows move. select_cb copies the chosen element's place and size into LP, where the X and Y
// labels and the limits in move read them. The fixed objects must be created before the boxes,
// because show_boxes deletes what follows y_value.
#define OBJ (gui_objs.u.mainlayout)
#define LP (pagemem.u.layout_page)

#define MARKER_COLUMNS 9
#define MARKER_ROWS 5
#define MOVE_STEP 1
#define MOVE_LONG_STEP 10
#define TOP_Y 1   // the first row under the title: y 0 would end the list

// The move marker, column by column (bit j is row j): a four-way arrow.
static const uint8_t marker_bits[MARKER_COLUMNS] = {4, 14, 0, 10, 27, 10, 0, 14, 4};

static char x_text[6], y_text[6];
// Each element has its own text, because the boxes fetch theirs when they are drawn, long after
// box_label has moved on to the next.
static char box_text[NUM_ELEMS][8];

static int moving(void)
{
    return LP.selected_for_move >= 0;
}

// Finds the element by the address of its box; -1 means the object is not one of the boxes.
static int box_index(const guiObject_t *obj)
{
    for (int i = 0; i < NUM_ELEMS; i++)
        if (obj == &OBJ.elem[i].header)
            return i;
    return -1;
}

static void draw_marker(guiObject_t *obj, const void *data)
{
    (void)data;
    for (int c = 0; c < MARKER_COLUMNS; c++)
        for (int j = 0; j < MARKER_ROWS; j++)
            if (marker_bits[c] & (1 << j))
                LCD_FillRect(obj->box.x + c, obj->box.y + j, 1, 1, 0xFFFF);
}

static const char *x_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    tfp_snprintf(x_text, sizeof(x_text), "%d", LP.selected_x);
    return x_text;
}

static const char *y_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    tfp_snprintf(y_text, sizeof(y_text), "%d", LP.selected_y);
    return y_text;
}

static void select_cb(guiObject_t *obj)
{
    int i = obj ? box_index(obj) : -1;
    uint16_t x, y, w, h;
    // Anything but a box with a known place leaves the last numbers standing.
    if (i < 0 || !GetWidgetLoc(&Model.pagecfg2.elem[i], &x, &y, &w, &h))
        return;
    LP.selected_x = x;
    LP.selected_y = y;
    LP.selected_w = w;
    LP.selected_h = h;
    _GUI_Redraw(&OBJ.x_value.header);
    _GUI_Redraw(&OBJ.y_value.header);
}

static void box_pressed(guiObject_t *obj, int8_t press_type, const void *data)
{
    // Boxes are selectable for the moves; a press on one does nothing.
    (void)obj;
    (void)press_type;
    (void)data;
}

static const char *box_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return box_text[(int)(intptr_t)data];
}

static void box_label(int i, unsigned type)
{
    char *t = box_text[i];
    int num = 1;
    // Counts the earlier elements of the same type: a search starting at j that returns j means j
    // is of that type. With batteries at 0, 2 and 5, element 5 is labelled "B: 3".
    for (int j = 0; j < i; j++)
        if (MAINPAGE_FindNextElem(type, j) == j)
            num++;
    switch (type) {
    case ELEM_MODELICO:
        // The size is taken from the array, as t is only a pointer; a longer translation is cut to
        // seven bytes.
        strlcpy(t, _tr("Model"), sizeof(box_text[i]));
        break;
    case ELEM_BATTERY:
        tfp_snprintf(t, sizeof(box_text[i]), "B: %d", num);
        break;
    case ELEM_TXPOWER:
        tfp_snprintf(t, sizeof(box_text[i]), "P: %d", num);
        break;
    default:
        tfp_snprintf(t, sizeof(box_text[i]), "%d", num);
        break;
    }
}

// One box per element of the list, in element order (that is the order the
// selection moves in). Elements off the screen keep a box that draws nothing
// so they can be selected and moved back.
static void show_boxes(void)
{
    // Deletes the boxes of the last call and keeps the marker and the coordinate labels, which
    // come earlier in the chain. An object created after y_value in PAGE_LayoutEditInit would be
    // deleted here too.
    if (OBJ.y_value.header.next)
        GUI_RemoveHierObjects(OBJ.y_value.header.next);
    for (int i = 0; i < NUM_ELEMS; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        // The first unused element ends the list, while one without a place is merely skipped. Box
        // i therefore stays tied to element i, as box_index requires.
        if (!ELEM_USED(e))
            break;
        uint16_t x, y, w, h;
        if (!GetWidgetLoc(e, &x, &y, &w, &h))
            continue;
        unsigned type = ELEM_TYPE(e);
        box_label(i, type);
        const struct LabelDesc *style =
            (type == ELEM_VTRIM || type == ELEM_HTRIM) ? &OBJ.trim_style : &OBJ.box_style;
        GUI_CreateLabelBox(&OBJ.elem[i], x, y, w, h, style, box_cb, box_pressed,
                           (const void *)(intptr_t)i);
    }
}

// Nothing is saved or undone here: each step has already written the new position to the model.
static void stop_moving(void)
{
    LP.selected_for_move = -1;
    GUI_SetHidden(&OBJ.move_marker.header, 1);
}

// Moves the element being moved by dir (+-1 a press, +-2 a long-press
// repeat) along x or y, within the screen.
static void move(int horizontal, int dir)
{
    // May be called only while moving, as -1 would index before the array.
    int i = LP.selected_for_move;
    struct elem *e = &Model.pagecfg2.elem[i];
    int x = (int)ELEM_X(e), y = (int)ELEM_Y(e);
    uint8_t changed = 0;
    if (horizontal) {
        // The far limit keeps the whole element visible: one 40 pixels wide on a 128-pixel screen
        // stops at x 88. An element wider than the screen stays at 0.
        int max = LCD_WIDTH - (int)LP.selected_w;
        x = GUI_TextSelectHelper(x, 0, max > 0 ? max : 0, dir, MOVE_STEP, MOVE_LONG_STEP, &changed);
    } else {
        int max = LCD_HEIGHT - (int)LP.selected_h;
        y = GUI_TextSelectHelper(y, TOP_Y, max > TOP_Y ? max : TOP_Y, dir, MOVE_STEP,
                                 MOVE_LONG_STEP, &changed);
    }
    // At the edge nothing has moved, so the boxes need no rebuild.
    if (!changed)
        return;
    // The position and the type are set together, so the old type is passed back unchanged.
    ELEM_SetPos(e, (unsigned)x, (unsigned)y, ELEM_TYPE(e));
    show_boxes();
    // show_boxes has just replaced the box that was selected, so the selection is set again on the
    // same element.
    GUI_SetSelected(&OBJ.elem[i].header);
}

static unsigned layout_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        // Exit acts on release, but its press and long press are claimed as well. The first Exit
        // ends a move and the next one leaves the page.
        if (flags & BUTTON_RELEASE) {
            if (moving())
                stop_moving();
            else
                PAGE_Pop();
        }
        return 1;
    }
    guiObject_t *sel = GUI_GetSelected();
    if (!sel || (flags & BUTTON_RELEASE))
        return 0;
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
        // A held Enter is claimed without effect, so the repeats do nothing after the press has
        // picked up the box.
        if (flags & BUTTON_LONGPRESS)
            return 1;
        if (moving())
            return 0;
        int i = box_index(sel);
        if (i < 0)
            return 0;
        LP.selected_for_move = i;
        // Refreshes the size in LP before the first step, since move takes its limits from there.
        select_cb(sel);
        GUI_SetHidden(&OBJ.move_marker.header, 0);
        return 1;
    }
    // While no box is picked up the arrows are not used here, which leaves them to change the
    // selection.
    if (!moving())
        return 0;
    // The size of dir selects the step: 1 moves one pixel and 2 moves ten.
    int dir = (flags & BUTTON_LONGPRESS) ? 2 : 1;
    if (buttons & CHAN_ButtonMask(BUT_LEFT))
        move(1, -dir);
    else if (buttons & CHAN_ButtonMask(BUT_RIGHT))
        move(1, dir);
    else if (buttons & CHAN_ButtonMask(BUT_UP))
        move(0, -dir);
    else if (buttons & CHAN_ButtonMask(BUT_DOWN))
        move(0, dir);
    return 1;
}

void PAGE_LayoutEditInit(int page)
{
    (void)page;
    PAGE_SetActionCB(layout_action_cb);
    LP.selected_x = LP.selected_y = LP.selected_w = LP.selected_h = 0;
    // Zero would not do as the idle value, because it is the index of the first element.
    LP.selected_for_move = -1;
    OBJ.box_style = TINY_FONT;
    OBJ.box_style.style = LABEL_SQUAREBOX;
    OBJ.box_style.font_color = 0xFFFF;
    OBJ.box_style.outline_color = 0xFFFF;
    // Copied after the font and colours are set, so trims differ from the other boxes in shape
    // alone.
    OBJ.trim_style = OBJ.box_style;
    OBJ.trim_style.style = LABEL_BRACKET;

    struct LabelDesc left = TINY_FONT;
    left.style = LABEL_LEFT;
    left.align = ALIGN_LEFT;
    static const struct LabelDesc no_frame = {0, LABEL_NO_BOX, ALIGN_LEFT, 0, 0, 0};
    GUI_CreateRectCB(&OBJ.move_marker, 41, 1, MARKER_COLUMNS, MARKER_ROWS, &no_frame, draw_marker,
                     nullptr);
    GUI_SetHidden(&OBJ.move_marker.header, 1);
    GUI_CreateLabelBox(&OBJ.x_label, 0, 1, 0, 0, &left, nullptr, nullptr, "X:");
    GUI_CreateLabelBox(&OBJ.x_value, 8, 1, 13, 6, &left, x_cb, nullptr, nullptr);
    GUI_CreateLabelBox(&OBJ.y_label, 22, 1, 0, 0, &left, nullptr, nullptr, "Y:");
    // This must remain the last object created before show_boxes.
    GUI_CreateLabelBox(&OBJ.y_value, 30, 1, 9, 6, &left, y_cb, nullptr, nullptr);
    // Registered before the first box is selected, so that this selection can already fill in the
    // coordinates.
    GUI_SelectionNotify(select_cb);
    show_boxes();
    GUI_Select1stSelectableObj();
}
