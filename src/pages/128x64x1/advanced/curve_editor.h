#pragma once
// The curve editor's objects.
#include "gui/gui.h"

struct advcurve_obj {
    guiTextSelect_t name;   // the curve type
    guiButton_t save;
    guiRect_t rect;
    guiLabel_t pointlbl;
    guiTextSelect_t point;
    guiLabel_t valuelbl;
    guiTextSelect_t value;
    guiLabel_t smoothlbl;
    guiTextSelect_t smooth;
    guiXYGraph_t graph;
};
