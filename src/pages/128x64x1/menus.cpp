// The main, model and transmitter menus: numbered lists of the pages each
// menu holds, filtered by the model's mixer mode.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// A page's menu code: bits 4-7 the menu listing it, bits 0-3 the mixer modes
// it is listed in.
#define NO_MENU    0
#define MENU_MAIN  0x10
#define MENU_MODEL 0x20
#define MENU_TX    0x30
#define MODES_ADVANCED MIXER_ADVANCED
#define MODES_ALL      (MIXER_ADVANCED | MIXER_STANDARD)

// Including the page list with PAGEDEF reduced to its last argument gives one code per page, in
// list order. The table is indexed by page id, so the ids must follow the same list.
static const uint8_t menu_code[PAGEID_LAST] = {
#define PAGEDEF(id, init, event, exit, title, menu) menu,
#include "pages/128x64x1/page_list.h"
#undef PAGEDEF
};

// Kept outside the page memory, so a position survives leaving the menu until PAGE_ResetMenus
// clears it.
static uint16_t menu_pos[3];                    // each menu's saved list position
static char idx_text[PAGE_ROWS][4];
#define OBJ (gui_objs.u.menu)
#define MP (pagemem.u.menu_page)

// Every bit of the model's mixer mode must be present in the page's code. A page with NO_MENU
// never matches, as menu_id is never 0 while a menu is shown.
static int listed(int id)
{
    unsigned code = menu_code[id];
    unsigned mode = Model.mixer_mode;
    return (code & 0xF0) == MP.menu_id && (code & mode) == mode;
}

// Page id of the k-th entry of the current menu, -1 past the end.
static int entry_page(int k)
{
    // k counts down only on listed pages, because the && skips the decrement for the others. With
    // k = 1 the first listed page takes it to 0 and the second is returned.
    for (int id = 0; id < PAGEID_LAST; id++)
        if (listed(id) && k-- == 0)
            return id;
    return -1;
}

void PAGE_ResetMenus(void)
{
    memset(menu_pos, 0, sizeof(menu_pos));
}

static void entry_pressed(guiObject_t *obj, int8_t press_type, const void *data)
{
    (void)obj;
    // Only press type -1 opens the page; other press events are ignored.
    if (press_type == -1)
        PAGE_PushByID((enum PageID)(intptr_t)data, 0);
}

static const char *entry_name(guiObject_t *obj, const void *data)
{
    (void)obj;
    return PAGE_GetName((int)(intptr_t)data);
}

// absrow is the entry in the whole menu and relrow the slot on the screen, whose label and text
// buffer are reused as the list scrolls.
static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    int id = entry_page(absrow);
    if (relrow < 0 || relrow >= PAGE_ROWS || id < 0)
        return 0;
    tfp_snprintf(idx_text[relrow], sizeof(idx_text[relrow]), "%d.", absrow + 1);
    uint16_t h = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.idx[relrow], 0, y, 16, h, &LABEL_FONT, nullptr, nullptr,
                       idx_text[relrow]);
    GUI_CreateLabelBox(&OBJ.name[relrow], 17, y, 94, h, &MENU_FONT, entry_name, entry_pressed,
                       (const void *)(intptr_t)id);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    return &OBJ.name[relrow].header;
}

static void menu_init(uint8_t menu_id, enum PageID self)
{
    // Has to be set before the entries are counted, since listed() reads it.
    MP.menu_id = menu_id;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(self));
    int count = 0;
    while (entry_page(count) >= 0)
        count++;
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (uint8_t)count, row_cb, getobj_cb, nullptr,
                         nullptr);
    // Turns the menu code into an index: 0x10 gives 0, 0x20 gives 1 and 0x30 gives 2.
    PAGE_SetScrollable(&OBJ.scrollable, &menu_pos[(menu_id >> 4) - 1]);
}

void PAGE_MenuInit(int page)
{
    (void)page;
    menu_init(MENU_MAIN, PAGEID_MENU);
}

void PAGE_ModelMenuInit(int page)
{
    (void)page;
    menu_init(MENU_MODEL, PAGEID_MODELMNU);
}

void PAGE_TxMenuInit(int page)
{
    (void)page;
    menu_init(MENU_TX, PAGEID_TXMENU);
}
