#pragma once
// The language page's objects.
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

struct lang_obj {
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_ROWS];
};
