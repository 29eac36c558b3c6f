#pragma once
// The memory the pages share: gui_objs holds the GUI objects of the current
// page (cleared whenever they are removed), pagemem its private state (kept
// across page changes, each page initialises its own record).
// Each page declares its records in its own header; a new page adds its
// header here and one member to each union it uses.
#include <stdint.h>
#include "buttons.h"
#include "config/model_record.h"
#include "gui/gui.h"
#include "misc.h"
#include "pages/128x64x1/about_page.h"
#include "pages/128x64x1/advanced/curve_editor.h"
#include "pages/128x64x1/advanced/limit_editor.h"
#include "pages/128x64x1/advanced/mixer_editor.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/chantest_page.h"
#include "pages/128x64x1/calibrate_page.h"
#include "pages/128x64x1/language_page.h"
#include "pages/128x64x1/layout_pages.h"
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/menus.h"
#include "pages/128x64x1/mixer_page.h"
#include "pages/128x64x1/model_page.h"
#include "pages/128x64x1/reorder_page.h"
#include "pages/128x64x1/range_page.h"
#include "pages/128x64x1/splash_page.h"
#include "pages/128x64x1/trim_pages.h"
#include "pages/128x64x1/telemconfig_page.h"
#include "pages/128x64x1/telemtest_page.h"
#include "pages/128x64x1/timer_page.h"
#include "pages/128x64x1/tx_configure_page.h"
#include "pages/128x64x1/usb_page.h"

struct gui_objects {
    guiDialog_t dialog;
    union {
        struct about_obj about;
        struct usb_obj usb;
        struct splash_obj splash;
        struct menu_obj menu;
        struct lang_obj lang;
        struct mainpage_obj mainpage;
        struct modelpage_obj modelpage;
        struct modelcfg_obj modelcfg;
        struct modelload_obj modelload;
        struct advmixer_obj advmixer;
        struct advmixcfg_obj advmixcfg;
        struct advcurve_obj advcurve;
        struct advlimit_obj advlimit;
        struct reorder_obj reorder;
        struct mainconfig_obj mainconfig;
        struct mainlayout_obj mainlayout;
        struct toggleselect_obj toggleselect;
        struct trim_obj trim;
        struct trim2_obj trim2;
        struct chantest_obj chantest;
        struct range_obj range;
        struct timer_obj timer;
        struct telemcfg_obj telemcfg;
        struct telemtest_obj telemtest;
        struct tx_obj tx;
        struct calibrate_obj calibrate;
    } u;
};
extern struct gui_objects gui_objs;

// ------------------------------------------------------------- page state
struct page_memory {
    union {
        struct main_page main_page;
        struct menu_page menu_page;
        struct usb_page usb_page;
        struct mixer_page mixer_page;
        struct model_page model_page;
        struct layout_page layout_page;
        struct toggle_select_page toggle_select_page;
        struct trim_page trim_page;
        struct chantest_page chantest_page;
        struct range_page range_page;
        struct timer_page timer_page;
        struct telemtest_page telemtest_page;
        struct tx_configure_page tx_configure_page;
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
void PAGE_ResetMainConfig(void);
void PAGE_ResetTrims(void);
