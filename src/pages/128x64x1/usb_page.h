#pragma once
// The USB page's objects and state.
#include "buttons.h"
#include "gui/gui.h"

struct usb_obj {
    guiLabel_t label;
};
struct usb_page {
    buttonAction_t action;
};
