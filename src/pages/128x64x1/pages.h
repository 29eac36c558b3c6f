#pragma once
// The pages of the user interface: the page table, changing pages with a
// bounded back-stack, quick pages, the page header, the three menus and the
// dialogs other subsystems raise over any page.
#include <stdint.h>
#include "config/layout.h"         // struct elem, its encoding and types
#include "gui/gui.h"

// The page ids in the order of the page list.
enum PageID {
#define PAGEDEF(id, init, event, exit, title, menu) id,
#include "pages/128x64x1/page_list.h"
#undef PAGEDEF
    PAGEID_LAST,   // 30: the count
};

// One row of the page table.
struct page {
    void (*init)(int page);
    void (*event)(void);   // every 100 ms while current; may be none
    void (*exit)(void);    // when the page is left; may be none
    const char *pageName;  // title, menu entry and name in model files
};
extern const struct page pages[PAGEID_LAST];

// Button callback of the current page: consumed when non-zero.
typedef unsigned (*pageActionCB_t)(uint32_t buttons, unsigned flags, void *data);

// ------------------------------------------------------------ framework
void PAGE_Init(void);
void PAGE_ChangeByID(enum PageID id, int menuPage);   // the stack is not touched
void PAGE_PushByID(enum PageID id, int page);
void PAGE_Pop(void);
enum PageID PAGE_GetID(void);          // the current page
enum PageID PAGE_GetCurrentID(void);   // the id on top of the page stack
void PAGE_Event(void);
void PAGE_Exit(void);
void PAGE_Test(void);                  // ends a running range test (before saving)
uint8_t PAGE_SetModal(uint8_t flag);   // returns the old flag
uint8_t PAGE_GetModal(void);
void PAGE_SetActionCB(pageActionCB_t cb);
// The callback every page starts with: Exit goes back, a long Exit to the
// main page. A page's own callback hands it what it does not handle.
unsigned PAGE_DefaultActionCB(uint32_t buttons, unsigned flags, void *data);
void PAGE_SetScrollable(guiScrollable_t *scrollable, uint16_t *selected_slot);
#define PAGE_ROWS GUI_MAX_SCROLLABLE_ROWS   // the rows a page's scrollable list shows
void PAGE_SaveCurrentPos(void);
void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithSize(const char *title, uint16_t width, uint16_t height);
void PAGE_ShowHeader_SetLabel(guiStrCallback_t label_cb, void *data);   // nothing here
void PAGE_RemoveHeader(void);                                            // nothing here
void PAGE_RemoveAllObjects(void);
unsigned PAGE_QuickPage(uint32_t buttons, unsigned flags, void *data);
void PAGE_ChangeQuick(int dir);
int PAGE_IsValidQuickPage(int page);   // ids 2-15: pages that need no argument
const char *PAGE_GetName(int id);
int PAGE_GetNumPages(void);
int PAGE_GetStartPage(void);
// 1 when the protocol delivers telemetry; else the reason into str, 0.
int PAGE_TelemStateCheck(char *str, int len);
// Stores the edited lines of one channel; 0 (and a warning, the copy kept)
// when the mixer has no room for them.
struct mixer_page;
int PAGE_SaveMixerSetup(struct mixer_page *mp);

// ---------------------------------------------------------------- dialogs
void PAGE_ShowSafetyDialog();
void PAGE_ShowBindingDialog(uint8_t update);
void PAGE_CloseBindingDialog();
void PAGE_ShowWarning(const char *title, const char *str);
void PAGE_ShowLowBattDialog(void);
void PAGE_ShowInvalidModule(void);
void PAGE_ShowModuleDialog(const char **missing);   // TX_MODULE_LAST names, set when missing
void PAGE_ShowInvalidStandardMixerDialog(void *guiObj);
void PAGE_ShowResetPermTimerDialog(void *guiObj, int timer);
int PAGE_DialogVisible();
// Telemetry alarms 4-6 announcing: leave any page but the telemetry pages.
void PAGE_ShowTelemetryAlarm(void);

// ---------------------------------------------- main page and its layout
void GetElementSize(unsigned type, uint16_t *w, uint16_t *h);
// Position and size of an element on the screen; 0 when it is empty or of an
// unknown type.
int GetWidgetLoc(const struct elem *elem, uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h);
int MAINPAGE_FindNextElem(unsigned type, int from);   // -1 if none
const char *GetElemName(int type);
const char *GetBoxSource(char *str, int src);       // str: TELEM_STR_LEN bytes
const char *GetBoxSourceReal(char *str, int src);

// Toggle icon byte: bits 6-7 the strip "media/toggleN.bmp", bits 0-5 the icon.
#define TGLICO_WIDTH  8
#define TGLICO_HEIGHT 11
const char *TGLICO_GetImage(int icon, uint16_t *x_off, uint16_t *y_off);
int TGLICO_IconCount(int strip);   // icons in strip 0-3 (0 when the file is missing)
void TGLICO_Init(void);   // forget the strip sizes read so far (tests)

// Build target, version and source revision joined by hyphens.
extern const char OstrevaneVersion[];

// ---------------------------------------------------- page operations
// Each row's init, event and exit. A row without an event or an exit declares
// PAGE_None in its place: never defined and never used.
#define NO_EVENT PAGE_None
#define NO_EXIT PAGE_None
#define PAGEDEF(id, init, event, exit, title, menu) \
    void init(int page);                            \
    void event(void);                               \
    void exit(void);
#include "pages/128x64x1/page_list.h"
#undef PAGEDEF
#undef NO_EVENT
#undef NO_EXIT
