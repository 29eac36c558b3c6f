#pragma once
// The mixer list page's objects, and the channel and source names all the
// mixer pages show.
#include <stdint.h>
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

union advmixer_name {
    guiButton_t but;   // opens the limits editor, or renames a virtual channel
    guiLabel_t lbl;    // a swash output: not pressable
};
struct advmixer_obj {
    guiScrollable_t scrollable;
    union advmixer_name name[PAGE_ROWS];
    guiButton_t tmpl[PAGE_ROWS];
    guiLabel_t src[PAGE_ROWS];
    guiKeyboard_t keyboard;
};

// Label callbacks; data is the channel number (0-11 output, 12-21 virtual).
// The display name ("!3-THR", "CYC-AIL", "Ch7", a virtual channel's name):
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data);
// The plain source name of the channel ("Ch7", "Virt2" or its name):
const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data);
// A source's name into str (INPUT_NAME_LEN bytes); "None" also for an index
// that names no source.
const char *MIXPAGE_SourceName(char *str, unsigned src);
// The model's output channels as the pages count them (at most 12).
int MIXPAGE_NumOutChannels(void);
// Forgets the list's remembered position (a fresh start, tests).
void MIXPAGE_ResetListPosition(void);
