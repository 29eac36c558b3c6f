// The toggle icon editor: for each position of a toggle element's switch the
// icon the main page shows, picked from the icons of the four strips. Icon 0
// of the first strip stands for "no icon".
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "inputs.h"
#include "pages/128x64x1/layout_pages.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"

// Picks are written straight into the toggle element's extra bytes in Model.pagecfg2, one icon
// byte per switch position, so leaving the page needs no store step. PAGE_ToggleEditInit checks
// the element, notes its index, keeps a copy of the bytes for Revert and installs the key handler.
// From then on show_position rebuilds the whole page after a change of position, a pick or a
// revert, and the scroll callbacks fill the icon grid. Between these steps TP carries the element
// index, the current position and the saved bytes.
#define OBJ (gui_objs.u.toggleselect)
#define TP (pagemem.u.toggle_select_page)

// Two bits of the icon byte hold the strip, so four strips are the limit of the format.
#define TGL_STRIPS 4
#define REVERT_X 78
#define REVERT_WIDTH 50
#define SEPARATOR_X 20
#define POS_LABEL_WIDTH 10
#define POS_ICON_X 10
#define POS_ROW_SPACE 13
#define GRID_X 22
#define GRID_WIDTH 106
#define GRID_SPACE 12   // icon to icon, both ways

static const char *const pos_names[3] = {"0:", "1:", "2:"};
static char header_text[INPUT_NAME_LEN];

// Valid only after PAGE_ToggleEditInit has checked the element and stored TP.tglidx; the index is
// not checked again here.
static struct elem *toggle(void)
{
    return &Model.pagecfg2.elem[TP.tglidx];
}

// Both the way in (TGLICO_Select) and the page's own init ask this. The range test comes first
// because the number is used as an index right after it.
static int is_toggle_with_source(int element)
{
    if (element < 0 || element >= NUM_ELEMS)
        return 0;
    const struct elem *e = &Model.pagecfg2.elem[element];
    return ELEM_USED(e) && ELEM_TYPE(e) == ELEM_TOGGLE && SRC_INDEX(e->src) != 0 &&
           SRC_INDEX(e->src) <= SRC_LAST;
}

void TGLICO_Select(guiObject_t *obj, int element)
{
    (void)obj;
    if (!is_toggle_with_source(element))
        return;
    PAGE_SaveCurrentPos();
    PAGE_PushByID(PAGEID_TGLEDIT, element);
}

// Switch positions of the element's source; a stick or channel has two.
static int num_positions(void)
{
    // The upper limit matches the three entries of pos_names: a source with 6 positions counts as
    // 3. The lower limit also keeps the result usable as the divisor in toggle_action_cb, so a
    // count of 0 becomes 2.
    int n = INPUT_NumSwitchPos(SRC_INDEX(toggle()->src));
    return n < 2 ? 2 : n > 3 ? 3 : n;
}

static int total_icons(void)
{
    int n = 0;
    for (int s = 0; s < TGL_STRIPS; s++)
        n += TGLICO_IconCount(s);
    return n;
}

// Icon byte of the k-th icon counted over the strips in order.
static uint8_t icon_at(int k)
{
    // Takes each strip's count off k until k falls inside a strip. With strips of 10 and 5 icons,
    // k = 12 passes strip 0, leaves 2 and gives (1 << 6) | 2 = 66. TGLICO_IconCount stops at 64,
    // so k never reaches into the strip bits.
    for (int s = 0; s < TGL_STRIPS; s++) {
        int n = TGLICO_IconCount(s);
        if (k < n)
            return (uint8_t)((s << 6) | k);
        k -= n;
    }
    // A k past the last icon ends up as "no icon".
    return 0;
}

// Grid position of an icon byte; 0 for none or an icon no strip holds.
static int grid_index(uint8_t icon)
{
    // The reverse of icon_at: with strips of 10 and 5 icons, byte 66 splits into strip 1 and index
    // 2 and gives 10 + 2 = 12.
    int strip = icon >> 6, idx = icon & 0x3F, k = 0;
    if (idx >= TGLICO_IconCount(strip))
        return 0;
    for (int s = 0; s < strip; s++)
        k += TGLICO_IconCount(s);
    return k + idx;
}

// Declared early because the calls form a circle: show_position installs row_cb, which installs
// icon_pressed, which calls show_position.
static void show_position(int p);

static void icon_pressed(guiObject_t *obj, int8_t press_type, const void *data)
{
    (void)obj;
    // Only press type -1 stores the icon; calls with another type leave the model as it is.
    if (press_type != -1)
        return;
    // The data pointer is the icon byte itself, put there by row_cb, not an address.
    toggle()->extra[TP.position] = (uint8_t)(intptr_t)data;
    show_position(TP.position);
}

static void revert_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Brings back the bytes saved when the page opened, so picks made for other positions since
    // then are undone as well, not just the one on screen.
    memcpy(toggle()->extra, TP.tglicons, sizeof(TP.tglicons));
    show_position(0);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // relrow counts the rows on screen and picks the image objects, absrow counts the rows of the
    // whole grid and picks the icons. The check keeps relrow inside the object array.
    if (relrow < 0 || relrow >= TGLEDIT_ICON_ROWS)
        return 0;
    int total = total_icons();
    for (int j = 0; j < TGLEDIT_COLUMNS; j++) {
        int k = absrow * TGLEDIT_COLUMNS + j;
        // The last row may be only partly filled. Its remaining objects are not created, which is
        // why getobj_cb tests OBJ_USED before handing one out.
        if (k >= total)
            break;
        uint8_t icon = icon_at(k);
        uint16_t x_off, y_off;
        const char *file = TGLICO_GetImage(icon, &x_off, &y_off);
        GUI_CreateImageOffset(&OBJ.icon[relrow * TGLEDIT_COLUMNS + j], GRID_X + GRID_SPACE * j, y,
                              TGLICO_WIDTH, TGLICO_HEIGHT, x_off, y_off, file, icon_pressed,
                              (const void *)(intptr_t)icon);
    }
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= TGLEDIT_ICON_ROWS || col < 0 || col >= TGLEDIT_COLUMNS)
        return nullptr;
    guiObject_t *obj = &OBJ.icon[relrow * TGLEDIT_COLUMNS + col].header;
    return (obj->flags & OBJ_USED) ? obj : nullptr;
}

// The whole page for switch position p, the icon of p selected.
static void show_position(int p)
{
    // p must be below num_positions(): the callers pass 0, the current position or a value taken
    // modulo the count. It is stored first so that a later pick goes to the position on screen.
    TP.position = (uint8_t)p;
    // The objects below are created again in the same storage, so the old ones have to go first.
    PAGE_RemoveAllObjects();
    uint8_t hh = Display.metrics.header_height, hwh = Display.metrics.header_widget_height;
    INPUT_SourceNameAbbrevSwitch(header_text, SRC_INDEX(toggle()->src));
    PAGE_ShowHeaderWithSize(header_text, REVERT_X, hh);
    GUI_CreateButtonPlateText(&OBJ.revert, REVERT_X, 0, REVERT_WIDTH, hwh, &BUTTON_FONT, nullptr,
                              revert_cb, _tr("Revert"));
    struct LabelDesc line = DEFAULT_FONT;
    line.style = LABEL_FILL;
    line.fill_color = line.outline_color = 0xFFFF;   // drawn in the foreground
    GUI_CreateRect(&OBJ.separator, SEPARATOR_X, hwh, 1, LCD_HEIGHT - hh, &line);
    for (int i = 0; i < num_positions(); i++) {
        uint16_t y = (uint16_t)(hh + 5 + POS_ROW_SPACE * i);
        struct LabelDesc style = DEFAULT_FONT;
        if (i == p) {
            style.style = LABEL_INVERTED;
            style.align = ALIGN_CENTER;
        }
        GUI_CreateLabelBox(&OBJ.pos_label[i], 0, y, POS_LABEL_WIDTH, TGLICO_HEIGHT, &style, nullptr,
                           nullptr, pos_names[i]);
        uint16_t x_off, y_off;
        const char *file = TGLICO_GetImage(toggle()->extra[i], &x_off, &y_off);
        GUI_CreateImageOffset(&OBJ.pos_icon[i], POS_ICON_X, y, TGLICO_WIDTH, TGLICO_HEIGHT, x_off,
                              y_off, file, nullptr, nullptr);
    }
    // Rounded up so that a partly filled last row counts: 17 icons in 8 columns would make (17 +
    // 7) / 8 = 3 rows.
    int rows = (total_icons() + TGLEDIT_COLUMNS - 1) / TGLEDIT_COLUMNS;
    // The division and multiplication cut the height to whole icon rows. A header of 12 would
    // leave 50 lines, which gives 4 rows or 48 lines.
    GUI_CreateScrollable(&OBJ.scrollable, GRID_X, hh + 1, GRID_WIDTH,
                         ((62 - hh) / GRID_SPACE) * GRID_SPACE, GRID_SPACE, (uint8_t)rows, row_cb,
                         getobj_cb, nullptr, nullptr);
    // The flat grid position splits into row and column: with 8 columns, 12 is row 1, column 4. A
    // byte whose icon is not in its strip selects the first icon.
    int k = grid_index(toggle()->extra[p]);
    guiObject_t *obj = GUI_ShowScrollableRowCol(&OBJ.scrollable, k / TGLEDIT_COLUMNS,
                                                k % TGLEDIT_COLUMNS);
    // There may be no object at that place, for instance when no strip holds an icon; the
    // selection is then left alone.
    if (obj)
        GUI_SetSelected(obj);
}

// Up and Down pick the switch position, Left and Right the icon, Enter
// stores it; everything acts on the release.
static unsigned toggle_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    // Enter is passed on so that the selected object's own callback runs, icon_pressed or
    // revert_cb. This test has to stand before the release test, which would swallow the press.
    if (buttons & CHAN_ButtonMask(BUT_ENTER))
        return 0;
    // Events other than the release are reported as handled without doing anything, so one key
    // press makes one step.
    if (!(flags & BUTTON_RELEASE))
        return 1;
    int n = num_positions();
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_Pop();
    } else if (buttons & CHAN_ButtonMask(BUT_UP)) {
        // n is added before the modulo because -1 % n is negative in C++. From position 0 of 3
        // this gives (0 + 3 - 1) % 3 = 2.
        show_position((TP.position + n - 1) % n);
    } else if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        show_position((TP.position + 1) % n);
    } else if (buttons & (CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT))) {
        guiObject_t *sel = GUI_GetSelected();
        guiObject_t *obj = (buttons & CHAN_ButtonMask(BUT_LEFT)) ? GUI_GetPrevSelectable(sel)
                                                                 : GUI_GetNextSelectable(sel);
        if (obj)
            GUI_SetSelected(obj);
    }
    return 1;
}

void PAGE_ToggleEditInit(int page)
{
    if (!is_toggle_with_source(page)) {
        // Nothing to edit: the title only, Exit goes back.
        PAGE_ShowHeader(PAGE_GetName(PAGEID_TGLEDIT));
        return;
    }
    // The index has to be set before the next line, since toggle() reads it.
    TP.tglidx = (uint8_t)page;
    // Taken once here and not in show_position, which runs again after each pick and would
    // overwrite the bytes Revert needs.
    memcpy(TP.tglicons, toggle()->extra, sizeof(TP.tglicons));
    PAGE_SetActionCB(toggle_action_cb);
    show_position(0);
}
