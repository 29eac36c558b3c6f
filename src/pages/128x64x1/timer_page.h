#pragma once
// The timer page's objects and state: one timer per screen, so one set of
// row objects.
#include "gui/gui.h"

#define TIMER_PAGE_TEXT_LEN 12   // a TIMER_SetString text with its NUL

struct timer_obj {
    guiLabel_t name;
    guiTextSelect_t type;
    guiLabel_t switchlbl;
    guiTextSelect_t src;
    guiLabel_t startlbl;
    guiTextSelect_t start;
    guiLabel_t resetlbl;
    guiTextSelect_t resetsrc;
    guiLabel_t resetpermlbl;
    guiButton_t resetperm;
    guiScrollable_t scrollable;
};
struct timer_page {
    char timer[TIMER_PAGE_TEXT_LEN];   // the start time shown
    char perm[TIMER_PAGE_TEXT_LEN];    // the permanent total on its button
    char name[TIMER_PAGE_TEXT_LEN];    // "Timer1".."Timer4"
};

// The page's saved position back to timer 1 (start-up).
void PAGE_ResetTimerPage(void);
