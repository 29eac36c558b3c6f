#pragma once
// The splash page's objects.
#include "gui/gui.h"

struct splash_obj {
    guiImage_t logo;
    guiLabel_t version;
};
