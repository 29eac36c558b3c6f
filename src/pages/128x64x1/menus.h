#pragma once
// The menus' objects and state.
#include <stdint.h>
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

struct menu_obj {
    guiScrollable_t scrollable;
    guiLabel_t idx[PAGE_ROWS];
    guiLabel_t name[PAGE_ROWS];
};
struct menu_page {
    uint8_t menu_id;          // the menu's code in bits 4-7: 16, 32 or 48
};
