#pragma once
// The memory the pages share: gui_objs holds the GUI objects of the current
// page (cleared whenever they are removed), pagemem its private state (kept
// across page changes, each page initialises its own record).
#include <stdint.h>
#include "buttons.h"
#include "config/model_record.h"
#include "gui/gui.h"
#include "misc.h"

#define PAGE_ROWS GUI_MAX_SCROLLABLE_ROWS

// ------------------------------------------------------------ gui objects
struct about_obj {
    guiLabel_t label[3];
};
struct usb_obj {
    guiLabel_t label;
};
struct splash_obj {
    guiImage_t logo;
    guiLabel_t version;
};
struct menu_obj {
    guiScrollable_t scrollable;
    guiLabel_t idx[PAGE_ROWS];
    guiLabel_t name[PAGE_ROWS];
};
struct lang_obj {
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_ROWS];
};
union mainpage_elem {
    guiLabel_t box;
    guiImage_t img;
    guiBarGraph_t bar;
};
struct mainpage_obj {
    guiLabel_t name;
    union mainpage_elem elem[NUM_ELEMS];
};

struct gui_objects {
    guiDialog_t dialog;
    union {
        struct about_obj about;
        struct usb_obj usb;
        struct splash_obj splash;
        struct menu_obj menu;
        struct lang_obj lang;
        struct mainpage_obj mainpage;
    } u;
};
extern struct gui_objects gui_objs;

// ------------------------------------------------------------- page state
struct main_page {
    buttonAction_t action;    // not used by this page
    uint8_t ignore_release;   // not used by this page
    int16_t battery;          // last battery voltage shown, mV
    int32_t elem[NUM_ELEMS];  // last value shown per element
    uint8_t created[NUM_ELEMS];   // the element has an object
    uint32_t next_battery_ms; // next battery reading
};
struct menu_page {
    uint8_t menu_id;          // the menu's code in bits 4-7: 16, 32 or 48
};
struct usb_page {
    buttonAction_t action;
};

// The mixer editor's working state; the editor pages add to it.
struct mixer_page {
    buttonAction_t action;
    guiObject_t *firstObj;
    struct Mixer mixer[10];
    struct Mixer *mixer_ptr[4];
    struct Mixer *cur_mixer;
    struct Limit *limit;
    uint8_t max_scroll, entries_per_page;
    uint8_t channel;
    uint8_t num_mixers;
    uint8_t num_complex_mixers;
    uint8_t link_curves;
    int32_t raw[NUM_SOURCES];
    uint8_t list[NUM_CHANNELS];
    enum TemplateType cur_template;
};

struct page_memory {
    union {
        struct main_page main_page;
        struct menu_page menu_page;
        struct usb_page usb_page;
        struct mixer_page mixer_page;
    } u;
    uint8_t modal_page;       // used by the main page
};
extern struct page_memory pagemem;

// Dialogs: the dialog area was cleared with the page's objects.
void PAGE_ForgetDialog(void);
// Start-up state of the pages that remember things for the whole run: the
// menus' list positions, the splash times, the dialogs' checks.
void PAGE_ResetMenus(void);
void PAGE_ResetSplash(void);
void PAGE_ResetDialogs(void);
