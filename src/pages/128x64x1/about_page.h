#pragma once
// The about page's objects.
#include "gui/gui.h"

struct about_obj {
    guiLabel_t label[3];
};
