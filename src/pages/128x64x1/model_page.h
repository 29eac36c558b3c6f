#pragma once
// The model setup page, its swash, protocol option and trainer sub-pages and
// the model file list: their objects and the state they share in pagemem.
#include <stdint.h>
#include "config/model_record.h"
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

// What the model file list is opened for: its page argument.
enum loadSaveType {
    LOAD_MODEL = 0, SAVE_MODEL = 1, LOAD_TEMPLATE = 2, LOAD_ICON = 3, LOAD_LAYOUT = 4,
};

#define MODELPAGE_NAME_CHARS 20   // longest name the keyboard types
#define FIXED_ID_DIGITS 6
#define FIXED_ID_MAX 999999u
#define LOADSAVE_TEXT_LEN 48      // one row of the file list

// Kept while the model setup page, its sub-pages and the file list are shown;
// the file list clears it when it opens.
struct model_page {
    char iconstr[MODEL_NAME_LEN];          // icon list: the icon previewed ("modelico/...")
    char fixed_id[FIXED_ID_DIGITS + 1];    // the fixed-id keyboard's text
    char name[MODEL_NAME_LEN];             // the name keyboard's text
    int kb_result;                         // the keyboard's result word
    uint8_t file_state;      // setup page: the "File" choice; layout list: the layout files
    uint8_t last_mixermode;  // not used on this screen
    uint8_t last_txpower;    // power last shown, restored for a protocol with an amplifier
    uint8_t total_items;     // file list: its rows
    uint8_t menu_type;       // file list: its loadSaveType
    uint8_t modeltype;       // file list: the model's type when it opened
};

// The setup page: per row slot a label (or, in the protocol row, the
// protocol selector) and a selector or button.
union modelpage_col1 {
    guiLabel_t label;
    guiTextSelect_t select;
};
union modelpage_col2 {
    guiTextSelect_t select;
    guiButton_t button;
};
struct modelpage_obj {
    union modelpage_col1 col1[PAGE_ROWS];
    union modelpage_col2 col2[PAGE_ROWS];
    guiScrollable_t scrollable;
    guiKeyboard_t keyboard;
};

// The swash, protocol option and trainer pages: a label and a selector a row.
struct modelcfg_obj {
    guiLabel_t label[PAGE_ROWS];
    guiTextSelect_t value[PAGE_ROWS];
    guiScrollable_t scrollable;
};

// The file list: one label a row, and the icon preview.
struct modelload_obj {
    guiImage_t image;
    guiScrollable_t scrollable;
    guiLabel_t name[PAGE_ROWS];
    char text[PAGE_ROWS][LOADSAVE_TEXT_LEN];
};

// The setup page's saved list position back to its first row (start-up, tests).
void PAGE_ResetModelPage(void);
