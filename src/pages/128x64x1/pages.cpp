// The page framework: the page table, page changes with a bounded stack, the
// page button handler, quick pages, the header and saved list positions.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "mixer.h"
#include "music.h"
#include "notify.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// Moves the user from page to page and sends button input to the page shown. A page change ends in
// PAGE_ChangeByID, which saves the list position, leaves the old page, clears its objects and
// calls the new page's init; push, pop and the quick pages first adjust the stack and then call
// it. Button events enter at page_handler, which offers them to the quick pages and then to the
// callback the current page has set. PAGE_Init has to run first, because it resets the stack,
// registers the handler and opens the splash page.
struct gui_objects gui_objs;
struct page_memory pagemem;

const struct page pages[PAGEID_LAST] = {
#define NO_EVENT nullptr
#define NO_EXIT nullptr
#define PAGEDEF(id, init, event, exit, title, menu) {init, event, exit, title},
#include "pages/128x64x1/page_list.h"
#undef PAGEDEF
#undef NO_EVENT
#undef NO_EXIT
};

// The main page takes entry 0, which leaves room for five pushed pages.
#define PAGE_STACK_SIZE 6
#define NAV_FLAGS (BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY)
// Quick pages open only the pages that need nothing from a caller.
#define QUICK_FIRST PAGEID_MODELMNU
#define QUICK_LAST  PAGEID_RANGE

// Can differ from *page_stack: PAGE_ChangeByID alone leaves the stack as it is, so during the
// splash this is PAGEID_SPLASH while the stack top is PAGEID_MAIN.
static enum PageID cur_page;
static enum PageID _page_stack[PAGE_STACK_SIZE];
// Points at the top entry in use, not at the next free one.
static enum PageID *page_stack = _page_stack;
static uint8_t modal;
static pageActionCB_t ActionCB;
static uint8_t quick_page_enabled;
static guiScrollable_t *page_scrollable;
static uint16_t *current_selected;
static guiLabel_t headerLabel;
static buttonAction_t page_action;
static unsigned page_changes;         // counts page changes
static uint32_t swallow_release;      // buttons whose press changed the page

static unsigned default_action_cb(uint32_t buttons, unsigned flags, void *data);

// What the protocol, telemetry and battery modules raise over any page.
static const struct NotifyHandlers page_handlers = {
    PAGE_DialogVisible,
    PAGE_ShowSafetyDialog,
    PAGE_ShowBindingDialog,
    PAGE_CloseBindingDialog,
    PAGE_ShowModuleDialog,
    PAGE_ShowLowBattDialog,
    PAGE_ShowTelemetryAlarm,
    PAGE_Test,
};

static int gui_modal(void)
{
    return GUI_IsModal() != nullptr;
}

static unsigned pushed_pages(void)
{
    return (unsigned)(page_stack - _page_stack);
}

// Page changes and "back" wait while a keyboard, a dialog or a page-level
// procedure is active.
static int change_refused(void)
{
    return modal || gui_modal();
}

// Returns non-zero when the event was consumed. It compares page_changes before and after the
// callbacks to learn whether this press moved to another page.
static unsigned page_handler(uint32_t buttons, unsigned flags, void *data)
{
    // A new press starts a new cycle, so a mark left from an earlier one must not eat its release.
    if (flags & BUTTON_PRESS)
        swallow_release &= ~buttons;
    if (gui_modal())
        return 0;
    // A press that closed a page ends with its release: the page now shown
    // must not take that release as its own.
    if ((flags & BUTTON_RELEASE) && (buttons & swallow_release)) {
        swallow_release &= ~buttons;
        return 1;
    }
    unsigned changes = page_changes;
    unsigned used;
    if (quick_page_enabled && PAGE_QuickPage(buttons, flags, data))
        used = 1;
    else
        used = ActionCB ? ActionCB(buttons, flags, data) : 0;
    // The splash, for example, ends on the press itself; without this mark the main page would
    // receive the release of that button. A change made on a release has nothing left to swallow.
    if (used && !(flags & BUTTON_RELEASE) && page_changes != changes)
        swallow_release |= buttons;
    return used;
}

void PAGE_Init(void)
{
    cur_page = PAGEID_MAIN;
    page_stack = _page_stack;
    _page_stack[0] = PAGEID_MAIN;
    modal = 0;
    page_scrollable = nullptr;
    current_selected = nullptr;
    ActionCB = default_action_cb;
    quick_page_enabled = 0;
    swallow_release = 0;
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    PAGE_ResetDialogs();
    PAGE_ResetMenus();
    PAGE_ResetSplash();
    PAGE_ResetModelPage();
    PAGE_ResetMainConfig();
    PAGE_ResetTrims();
    PAGE_ResetTimerPage();
    PAGE_ResetTelemconfigPage();
    PAGE_ResetTelemtestPage();
    PAGE_ResetTxConfigPage();
    BUTTON_RegisterCallback(&page_action, BUTTON_MASK_NAV, NAV_FLAGS, page_handler, nullptr);
    NOTIFY_Register(&page_handlers);
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
}

void PAGE_ChangeByID(enum PageID id, int menuPage)
{
    if (change_refused() || (unsigned)id >= PAGEID_LAST)
        return;
    // Needs the old list and its selected object, so it comes before exit and before the objects
    // are removed.
    PAGE_SaveCurrentPos();
    page_scrollable = nullptr;
    current_selected = nullptr;
    if (pages[cur_page].exit)
        pages[cur_page].exit();
    GUI_SelectionNotify(nullptr);
    // Set before init runs, because an init may change the page again (the splash does so with a
    // zero delay) and the nested call must then leave the right page.
    cur_page = id;
    page_changes++;
    BUTTON_InterruptLongPress();
    // Other pages keep the setting: one reached from the main page still has quick pages, one
    // reached through the menu does not.
    if (id == PAGEID_MAIN)
        quick_page_enabled = 1;
    else if (id == PAGEID_MENU)
        quick_page_enabled = 0;
    PAGE_RemoveAllObjects();
    // Installed before init so that init can replace it with PAGE_SetActionCB.
    ActionCB = default_action_cb;
    pages[id].init(menuPage);
    // If init moved on to another page, cur_page no longer equals id and the nested call has
    // already restored that page's selection.
    if (page_scrollable && current_selected && cur_page == id) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(page_scrollable, *current_selected);
        if (obj)
            GUI_SetSelected(obj);
    }
}

void PAGE_PushByID(enum PageID id, int page)
{
    if (change_refused() || (unsigned)id >= PAGEID_LAST)
        return;
    // Tested before the pointer moves: with five pages pushed, a sixth would be written past the
    // array.
    if (pushed_pages() >= PAGE_STACK_SIZE - 1) {
        tfp_printf("ERROR: Page stack limit(%d) exceeded\n", PAGE_STACK_SIZE);
        return;
    }
    *++page_stack = id;
    PAGE_ChangeByID(id, page);
}

// Checks for refusal itself, since the stack is emptied before PAGE_ChangeByID gets a chance to
// refuse.
static void go_main(void)
{
    if (change_refused())
        return;
    page_stack = _page_stack;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
}

// From main, menu, model it returns to the menu; with one page pushed or none it ends at the main
// page. The init of the page returned to gets 0, not the argument it was first opened with.
void PAGE_Pop(void)
{
    if (change_refused())
        return;
    if (pushed_pages() >= 2) {
        page_stack--;
        PAGE_ChangeByID(*page_stack, 0);
    } else {
        go_main();
    }
}

enum PageID PAGE_GetID(void)
{
    return cur_page;
}

enum PageID PAGE_GetCurrentID(void)
{
    return *page_stack;
}

void PAGE_Event(void)
{
    if (pages[cur_page].event)
        pages[cur_page].event();
}

void PAGE_Exit(void)
{
    if (pages[cur_page].exit)
        pages[cur_page].exit();
}

// Ends a running range test, whatever the short name says: the range page
// stops its test and is shown afresh.
void PAGE_Test(void)
{
    if (cur_page != PAGEID_RANGE)
        return;
    PAGE_RangeExit();
    PAGE_RemoveAllObjects();
    ActionCB = default_action_cb;
    PAGE_RangeInit(0);
}

uint8_t PAGE_SetModal(uint8_t flag)
{
    uint8_t old = modal;
    modal = flag;
    return old;
}

uint8_t PAGE_GetModal(void)
{
    return modal;
}

void PAGE_SetActionCB(pageActionCB_t cb)
{
    ActionCB = cb;
}

// Called from a page's init. The slot is read after that init and written when the page is left,
// so it must outlive the page's objects; a null for either argument turns saving and restoring
// off.
void PAGE_SetScrollable(guiScrollable_t *scrollable, uint16_t *selected_slot)
{
    page_scrollable = scrollable;
    current_selected = selected_slot;
}

void PAGE_SaveCurrentPos(void)
{
    if (page_scrollable && current_selected)
        *current_selected = (uint16_t)GUI_ScrollableGetObjRowOffset(page_scrollable,
                                                                    GUI_GetSelected());
}

void PAGE_ShowHeaderWithSize(const char *title, uint16_t width, uint16_t height)
{
    // The label lives outside gui_objs, so clearing the page objects does not zero it, and there
    // is one header at a time.
    GUI_CreateLabelBox(&headerLabel, 0, 0, width, height, &TITLE_FONT, nullptr, nullptr, title);
}

void PAGE_ShowHeader(const char *title)
{
    PAGE_ShowHeaderWithSize(title, LCD_WIDTH, Display.metrics.header_height);
}

void PAGE_ShowHeader_SetLabel(guiStrCallback_t label_cb, void *data)
{
    (void)label_cb;
    (void)data;
}

void PAGE_RemoveHeader(void) {}

void PAGE_RemoveAllObjects(void)
{
    if (GUI_IsEmpty())
        return;
    // The GUI lets go of the objects before their memory is zeroed, and the dialog is forgotten
    // last because it lies in that same memory.
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    PAGE_ForgetDialog();
    BUTTON_InterruptLongPress();
}

// ------------------------------------------------------------ quick pages
static int quick_slot_page(int slot)
{
    int id = Model.pagecfg2.quickpage[slot];
    // 0 stands for an empty slot; ids outside 2 to 15 count as empty too.
    return (id >= QUICK_FIRST && id <= QUICK_LAST) ? id : 0;
}

// Walks a ring of NUM_QUICKPAGES + 1 positions, where 0 is the main page and i + 1 is slot i.
void PAGE_ChangeQuick(int dir)
{
    if (change_refused())
        return;
    int pos = 0;
    for (int i = 0; i < NUM_QUICKPAGES; i++) {
        if (quick_slot_page(i) && quick_slot_page(i) == (int)cur_page) {
            pos = i + 1;
            break;
        }
    }
    for (;;) {
        // Adding NUM_QUICKPAGES modulo one more is a step back: with 4 slots, 0 becomes 4 and 3
        // becomes 2. Empty slots are passed over, and the loop ends at position 0 at the latest.
        pos = (pos + (dir > 0 ? 1 : NUM_QUICKPAGES)) % (NUM_QUICKPAGES + 1);
        if (pos == 0 || quick_slot_page(pos - 1))
            break;
    }
    if (pos == 0) {
        go_main();
        return;
    }
    enum PageID id = (enum PageID)quick_slot_page(pos - 1);
    // Replaces whatever was pushed, so going back from a quick page leads to the main page.
    page_stack = _page_stack + 1;
    _page_stack[1] = id;
    PAGE_ChangeByID(id, 0);
}

unsigned PAGE_QuickPage(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    if (!(flags & BUTTON_LONGPRESS))
        return 0;
    if (buttons & CHAN_ButtonMask(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

int PAGE_IsValidQuickPage(int page)
{
    return page >= QUICK_FIRST && page <= QUICK_LAST;
}

const char *PAGE_GetName(int id)
{
    if (id < 0 || id >= PAGEID_LAST)
        return "";
    return _tr(pages[id].pageName);
}

int PAGE_GetNumPages(void)
{
    return PAGEID_LAST;
}

int PAGE_GetStartPage(void)
{
    return PAGEID_MENU;
}

// ------------------------------------------------------- default callback
static unsigned default_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    // The press of Exit is consumed without effect; the release goes back one page. After a long
    // press has changed the page, page_handler swallows the release, so it does not pop as well.
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT)))
        return 0;
    if (flags & BUTTON_LONGPRESS)
        go_main();
    else if (flags & BUTTON_RELEASE)
        PAGE_Pop();
    return 1;
}

unsigned PAGE_DefaultActionCB(uint32_t buttons, unsigned flags, void *data)
{
    return default_action_cb(buttons, flags, data);
}

// ------------------------------------------------------------ shared helpers
int PAGE_TelemStateCheck(char *str, int len)
{
    int state = PROTOCOL_GetTelemetryState();
    if (state == PROTO_TELEM_ON)
        return 1;
    tfp_snprintf(str, len, "%s%s%s", _tr("Telemetry"), "\n",
                 state == PROTO_TELEM_OFF ? _tr("is turned off") : _tr("is not supported"));
    return 0;
}

int PAGE_SaveMixerSetup(struct mixer_page *mp)
{
    // Remembered because the template is set before the mixers are stored; if they do not fit, it
    // is put back and the channel keeps its former template.
    enum TemplateType old = MIXER_GetTemplate(mp->channel);
    MIXER_SetTemplate(mp->channel, mp->cur_template);
    if (!MIXER_SetMixers(mp->mixer, mp->num_mixers)) {
        MIXER_SetTemplate(mp->channel, old);
        PAGE_ShowWarning(nullptr, _tr("Not enough free\nmixers: not saved"));
        BUTTON_InterruptLongPress();
        return 0;
    }
    MUSIC_Play(MUSIC_SAVING);
    BUTTON_InterruptLongPress();
    return 1;
}
