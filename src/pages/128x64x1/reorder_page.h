#pragma once
// The reorder list: a page on which the user moves, copies, inserts and
// removes the items of a short list, knowing nothing of what they are.
#include <stdint.h>
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

struct reorder_obj {
    guiButton_t up, down, apply, insert, remove, save;
    guiTextSelect_t value, copy;
    guiLabel_t name[PAGE_ROWS];
    guiScrollable_t scrollable;
};

// Entries of the list: 1 ... count the item that was at that place (place
// + 1), REORDER_NEW an item inserted here, 0 an empty place.
#define REORDER_NEW 255
typedef const char *(*reorderTextCB_t)(uint8_t item);
// Gets the new list on "Save" (none: nothing to do). A caller that cannot
// take the list shows why in a dialog, which keeps the reorder page open.
typedef void (*reorderReturnCB_t)(uint8_t *list);

// list: the caller's buffer of at least max_allowed (and list_count) places,
// valid until return_page has run. max_allowed 0: no inserting or removing.
void PAGE_ShowReorderList(uint8_t *list, uint8_t list_count, uint8_t selected,
                          uint8_t max_allowed, reorderTextCB_t text_cb,
                          reorderReturnCB_t return_page);
