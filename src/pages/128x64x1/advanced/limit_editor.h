/*
 * Gives storage to the limits page's widgets, pairing label[i] with value[i] per visible row.
 */
#pragma once
// The limits editor's objects.
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

struct advlimit_obj {
    guiLabel_t title;
    guiButton_t revert;
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_ROWS];
    guiTextSelect_t value[PAGE_ROWS];
};
