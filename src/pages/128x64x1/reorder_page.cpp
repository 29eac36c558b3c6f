// The reorder list: items move up and down, one is copied onto another
// place, and where the caller allows, new items go in and items come out.
// The page works on item numbers and asks the caller for their texts; "Save"
// hands the new list to the caller, Exit leaves without it.
#include "pages/128x64x1/reorder_page.h"

#include "config/display.h"
#include "config/language.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"

// Edits the caller's buffer in place, guided by the shared state in rl. PAGE_ShowReorderList fills
// rl and pushes the page, PAGE_ReorderInit numbers the items and builds the controls, and pressed
// and the two selector callbacks then change the list or the places in it. Texts are looked up
// from the list when asked for, so a change needs just a redraw. Since the buffer itself is
// edited, its contents are changed even when Save is not used.
#define OBJ (gui_objs.u.reorder)

enum { MOVE_UP = 0, MOVE_DOWN, APPLY, INSERT, REMOVE, SAVE };

#define LEFT_W 55
#define HALF_W 27
#define RIGHT_X 59
#define RIGHT_W 65
#define LIST_W 69

// One set of state for the page, so one list can be edited at a time. After Init, selected and
// copyto stay below count, and count stays at or below max.
static struct {
    reorderReturnCB_t return_page;
    reorderTextCB_t text_cb;
    uint8_t *list;
    uint8_t count;
    uint8_t selected;
    uint8_t max;
    uint8_t copyto;
} rl;

void PAGE_ShowReorderList(uint8_t *list, uint8_t list_count, uint8_t selected,
                          uint8_t max_allowed, reorderTextCB_t text_cb,
                          reorderReturnCB_t return_page)
{
    // PAGE_ReorderInit reads rl, so it is filled before the page is pushed.
    rl.list = list;
    rl.count = list_count;
    rl.selected = selected;
    rl.copyto = selected;
    rl.max = max_allowed;
    rl.text_cb = text_cb;
    rl.return_page = return_page;
    PAGE_PushByID(PAGEID_REORDER, 0);
}

static const char *entry_text(uint8_t place)
{
    if (place >= rl.max || !rl.text_cb)
        return "";
    // The callback gets the entry, not the place, so it must also accept 0 and REORDER_NEW.
    return rl.text_cb(rl.list[place]);
}

static void redraw_all(void)
{
    _GUI_Redraw(&OBJ.value.header);
    _GUI_Redraw(&OBJ.copy.header);
    // Rows without a created label are skipped.
    for (int s = 0; s < PAGE_ROWS; s++)
        if (OBJ.name[s].header.flags & OBJ_USED)
            _GUI_Redraw(&OBJ.name[s].header);
}

static void show_selected(void)
{
    GUI_ShowScrollableRowCol(&OBJ.scrollable, rl.selected, 0);
}

static void swap(int a, int b)
{
    uint8_t t = rl.list[a];
    rl.list[a] = rl.list[b];
    rl.list[b] = t;
}

static void pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    switch ((int)(intptr_t)data) {
    case MOVE_UP:
        if (rl.selected > 0) {
            swap(rl.selected - 1, rl.selected);
            // The selection follows the moved item, so pressing again moves the same item on.
            rl.selected--;
        }
        break;
    case MOVE_DOWN:
        if (rl.selected + 1 < rl.count) {
            swap(rl.selected, rl.selected + 1);
            rl.selected++;
        }
        break;
    case APPLY:
        // Overwrites the target and keeps the source: 1 2 3 with place 0 copied to place 2 becomes
        // 1 2 1.
        if (rl.copyto != rl.selected)
            rl.list[rl.copyto] = rl.list[rl.selected];
        break;
    case INSERT:
        if (rl.count < rl.max) {
            // Runs from the end so that no entry is overwritten before it has been moved.
            // Inserting at place 1 of 1 2 3 gives 1 255 2 3.
            for (int i = rl.count; i > rl.selected; i--)
                rl.list[i] = rl.list[i - 1];
            rl.list[rl.selected] = REORDER_NEW;
            rl.count++;
        }
        break;
    case REMOVE:
        // The last item cannot be removed, which keeps count - 1 a valid place for the selectors.
        if (rl.count >= 2) {
            for (int i = rl.selected; i + 1 < rl.count; i++)
                rl.list[i] = rl.list[i + 1];
            // The freed place becomes empty: removing place 1 from 1 2 3 gives 1 3 0.
            rl.list[--rl.count] = 0;
            // Removing the item at the end leaves selected one past the list, so it steps back.
            if (rl.selected == rl.count)
                rl.selected--;
            if (rl.copyto >= rl.count)
                rl.copyto = (uint8_t)(rl.count - 1);
        }
        break;
    default:   // SAVE
        if (rl.return_page)
            rl.return_page(rl.list);
        // After the pop, return skips the redraw below, which is meant for this page's objects.
        PAGE_Pop();
        return;
    }
    show_selected();
    redraw_all();
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    rl.selected = (uint8_t)GUI_TextSelectHelper(rl.selected, 0, rl.count - 1, dir, 1, 5, &changed);
    if (changed)
        show_selected();
    return entry_text(rl.selected);
}

static const char *copy_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    rl.copyto = (uint8_t)GUI_TextSelectHelper(rl.copyto, 0, rl.count - 1, dir, 1, 5, nullptr);
    return entry_text(rl.copyto);
}

static const char *row_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    return entry_text((uint8_t)(intptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    GUI_CreateLabelBox(&OBJ.name[relrow], RIGHT_X, (uint16_t)y, RIGHT_W,
                       Display.metrics.line_height, &LISTBOX_FONT, row_text, nullptr,
                       (const void *)(intptr_t)absrow);
    return 1;
}

static const char *button_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Indexed by the action number, so the order must match the enum above.
    static const char *const names[] = {
        _tr_noop("Up"), _tr_noop("Dn"), _tr_noop("Copy To"), "+", "-", _tr_noop("Save"),
    };
    return _tr(names[(int)(intptr_t)data]);
}

static void add_button(guiButton_t *b, int x, int y, int w, int action)
{
    GUI_CreateButtonPlateText(b, (uint16_t)x, (uint16_t)y, (uint16_t)w,
                              Display.metrics.line_height, &BUTTON_FONT, button_text, pressed,
                              (const void *)(intptr_t)action);
}

void PAGE_ReorderInit(int page)
{
    (void)page;
    // Read before max is raised below, after which a max of 0 could no longer be recognised.
    int can_insert = rl.max != 0;
    // With max 0 and count 4, max becomes 4, so the list and entry_text cover the existing items.
    if (rl.max < rl.count)
        rl.max = rl.count;
    if (rl.count == 0 || !rl.list) {   // nothing to order
        PAGE_ShowHeader("");
        return;
    }
    if (rl.selected >= rl.count)
        rl.selected = rl.copyto = 0;
    // Whatever the buffer held is replaced by item numbers: count 3 and max 5 give 1 2 3 0 0.
    for (int i = 0; i < rl.max; i++)
        rl.list[i] = (uint8_t)(i < rl.count ? i + 1 : 0);

    int h = Display.metrics.line_height;
    add_button(&OBJ.up, 0, 0, HALF_W, MOVE_UP);
    add_button(&OBJ.down, 28, 0, HALF_W, MOVE_DOWN);
    GUI_CreateTextSelectPlate(&OBJ.value, 0, (uint16_t)h, LEFT_W, (uint16_t)h, &TEXTSEL_FONT,
                              nullptr, value_cb, nullptr);
    add_button(&OBJ.apply, 0, 2 * h, LEFT_W, APPLY);
    GUI_CreateTextSelectPlate(&OBJ.copy, 0, (uint16_t)(3 * h), LEFT_W, (uint16_t)h, &TEXTSEL_FONT,
                              nullptr, copy_cb, nullptr);
    if (can_insert) {
        add_button(&OBJ.insert, 0, 4 * h, HALF_W, INSERT);
        add_button(&OBJ.remove, 28, 4 * h, HALF_W, REMOVE);
    }
    add_button(&OBJ.save, RIGHT_X, 0, RIGHT_W, SAVE);
    GUI_CreateScrollable(&OBJ.scrollable, RIGHT_X, (uint16_t)h, LIST_W, (uint16_t)(LCD_HEIGHT - h),
                         Display.metrics.line_space, rl.max, row_cb, nullptr, nullptr, nullptr);
    // The list only shows the order; the buttons and selectors change it.
    GUI_SetSelectable(&OBJ.scrollable.header, 0);
    show_selected();
    GUI_SetSelected(&OBJ.up.header);
}
