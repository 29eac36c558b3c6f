// The main page config page: the layout's elements by kind with their
// sources, deleting and adding elements, the four quick pages and loading a
// layout. A long Enter opens the layout editor.
#include "pages/128x64x1/model_page.h"   // LOAD_LAYOUT: the file list's layout mode
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "inputs.h"
#include "pages/128x64x1/layout_pages.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"

// Presents the model's element list as rows sorted by kind, followed by rows for the quick pages,
// adding and loading. show_list is the one way to build the page: it clears the objects, has
// order_rows map rows to elements, and creates the list whose callbacks read that map. Names,
// selectors and delete marks go by element index, not by row. Adding or deleting shifts these
// indexes or the row count, so both end with a new show_list.
#define OBJ (gui_objs.u.mainconfig)
#define LP (pagemem.u.layout_page)

#define NAME_WIDTH 55
#define VALUE_X 56
#define VALUE_WIDTH 67
#define ROW_WIDTH 123
#define NEWTYPE_WIDTH 68
#define ADD_X 69
#define ADD_WIDTH 54
#define FIXED_ROWS (NUM_QUICKPAGES + 2)   // the quick pages, "Add" and "Load"
#define TRIM_SRC_LAST NUM_TRIMS

static_assert(QUICKPAGE_FIRST == PAGEID_MODELMNU && QUICKPAGE_LAST == PAGEID_RANGE,
              "quick pages are the pages that need no argument");
static_assert(NUM_ELEMS <= 32, "one delete bit per element");

// The kinds the list groups the elements by, in the order it shows them.
enum Group { GRP_BOX, GRP_TOGGLE, GRP_BAR, GRP_TRIM, GRP_MODEL, GRP_BATTERY, GRP_TXPOWER, GRP_OTHER };
// Indexed by element type. The two box sizes share a group, as do the vertical and horizontal
// trims, and so they are numbered together.
static const uint8_t group_of_type[ELEM_LAST] = {
    GRP_BOX, GRP_BOX, GRP_TOGGLE, GRP_BAR, GRP_TRIM, GRP_TRIM, GRP_MODEL, GRP_BATTERY, GRP_TXPOWER,
};
static const char *const group_word[GRP_TXPOWER + 1] = {
    "Box", "Toggle", "Bar", "Trimbar", "Model", "Battery", "TxPower",
};

static uint16_t list_pos;                  // the list's position for the whole run
// Kept per element because the row's label or button holds on to the text after element_row
// returns.
static char elem_name[NUM_ELEMS][16];
static char menu_name[NUM_QUICKPAGES][16];
static char value_text[TELEM_STR_LEN];     // a selector's text, drawn at once

static unsigned group_of(unsigned type)
{
    // A type beyond the table still gets a group, so its element has a row and can be deleted.
    return type < ELEM_LAST ? group_of_type[type] : (unsigned)GRP_OTHER;
}

static struct elem *element(int i)
{
    return &Model.pagecfg2.elem[i];
}

void PAGE_ResetMainConfig(void)
{
    list_pos = 0;
}

static int count_elements(void)
{
    // Used elements stand at the front without gaps: create_element fills the first free place and
    // delete_cb closes the hole it makes.
    int n = 0;
    while (n < NUM_ELEMS && ELEM_USED(element(n)))
        n++;
    return n;
}

// Rows of the elements: grouped by kind, each group in element order.
static void order_rows(void)
{
    int n = count_elements(), row = 0;
    LP.num_elems = (uint8_t)n;
    // One pass per group keeps the element order within it. Toggle, small box, bar, big box gives
    // the rows 1, 3, 0, 2. Each element belongs to exactly one group, so row_elem receives n
    // entries.
    for (unsigned g = GRP_BOX; g <= GRP_OTHER; g++)
        for (int i = 0; i < n; i++)
            if (group_of(ELEM_TYPE(element(i))) == g)
                LP.row_elem[row++] = (uint8_t)i;
}

// Number (from 1) of element i among the elements of its group.
static int number_in_group(int i)
{
    unsigned g = group_of(ELEM_TYPE(element(i)));
    // Counts in the same order as the rows, so the numbers within a group rise down the list.
    int num = 1;
    for (int j = 0; j < i; j++)
        if (group_of(ELEM_TYPE(element(j))) == g)
            num++;
    return num;
}

int create_element(void)
{
    int i = 0;
    while (i < NUM_ELEMS && ELEM_USED(element(i)))
        i++;
    if (i == NUM_ELEMS)
        return -1;
    // A chosen type outside the known ones falls back to the small box.
    unsigned type = LP.newelem < ELEM_LAST ? LP.newelem : (unsigned)ELEM_SMALLBOX;
    uint16_t w, h;
    GetElementSize(type, &w, &h);
    struct elem *e = element(i);
    // Clearing the element also sets its source to 0, shown as "None", so no value of an earlier
    // element remains.
    memset(e, 0, sizeof(*e));
    // The height is centred in the 54 rows that begin at y 10: an element 14 high lands at (54 -
    // 14) / 2 + 10 = 30.
    ELEM_SetPos(e, (LCD_WIDTH - w) / 2, (54 - h) / 2 + 10, type);
    return i;
}

// -------------------------------------------------------------- sources
static int telemetry_on(void)
{
    return PROTOCOL_GetTelemetryState() == PROTO_TELEM_ON;
}

// A box source steps over the telemetry values the protocol does not send.
static int step_box_source(int src, int dir)
{
    src = GUI_TextSelectHelper(src, 0, BOX_SRC_LAST, dir, 1, 5, nullptr);
    // The last telemetry source in use: with 10 values it is BOX_SRC_TELEM1 + 9, and without
    // telemetry the source just before the first one.
    int last_telem = telemetry_on() ? BOX_SRC_TELEM1 - 1 + TELEMETRY_GetNumTelemSrc()
                                    : BOX_SRC_TELEM1 - 1;
    // A large telemetry count must not reach into the channel sources that follow.
    if (last_telem > BOX_SRC_CHAN1 - 1)
        last_telem = BOX_SRC_CHAN1 - 1;
    // Landing in the unused stretch jumps to its far side: upwards to the first channel, downwards
    // to the last telemetry value. This holds for steps of five as well.
    if (src > last_telem && src < BOX_SRC_CHAN1)
        src = dir > 0 ? BOX_SRC_CHAN1 : last_telem;
    return src;
}

static const char *source_text(const struct elem *e)
{
    // A stored source out of range is shown as source 0, or "None" for a trim, but the model is
    // not changed by showing it.
    unsigned src = e->src;
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return GetBoxSource(value_text, (int)(src <= BOX_SRC_LAST ? src : 0));
    case ELEM_TOGGLE:
        // The range test uses the index alone, while the full value is passed on with whatever
        // else it carries.
        return INPUT_SourceNameAbbrevSwitch(value_text, SRC_INDEX(src) <= SRC_LAST ? src : 0);
    case ELEM_BAR:
        // A bar stores a channel number from 1, and the general numbering has the 14 handset
        // inputs before the channels, so channel 1 becomes source 15.
        return INPUT_SourceName(value_text, src >= 1 && src <= NUM_CHANNELS ? src + 14 : 0);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (src < 1 || src > TRIM_SRC_LAST)
            return _tr("None");
        tfp_snprintf(value_text, sizeof(value_text), "%s%d", _tr("Trim"), (int)src);
        return value_text;
    default:
        return _tr("None");
    }
}

// Whether a step down from here asks to delete the element: the source is
// at its first value ("None").
static int at_first_source(const struct elem *e)
{
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
    case ELEM_BAR:
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return e->src == 0;
    case ELEM_TOGGLE:
        return SRC_INDEX(e->src) == 0;
    default:
        return 1;   // no source: "None" only
    }
}

// Boxes and bars move by 1, or by 5 on a long press; trims always move by 1. Kinds without a
// source are left as they are.
static void step_source(struct elem *e, int dir)
{
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        e->src = (uint8_t)step_box_source(e->src, dir);
        break;
    case ELEM_TOGGLE:
        e->src = (uint8_t)INPUT_SelectAbbrevSource(SRC_INDEX(e->src) <= SRC_LAST ? e->src : 0, dir);
        break;
    case ELEM_BAR:
        e->src = (uint8_t)GUI_TextSelectHelper(e->src, 0, NUM_CHANNELS, dir, 1, 5, nullptr);
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        e->src = (uint8_t)GUI_TextSelectHelper(e->src, 0, TRIM_SRC_LAST, dir, 1, 1, nullptr);
        break;
    default:
        break;
    }
}

// "Delete" lives only on the page: the element keeps its source until Enter
// deletes it, and stepping up from "Delete" shows the source again.
static const char *source_cb(guiObject_t *obj, int dir, void *data)
{
    int i = (int)(intptr_t)data;
    struct elem *e = element(i);
    uint32_t bit = 1u << i;
    // From source 1, a step down shows "None", the next one "Delete", and further ones change
    // nothing. A step up then only removes the mark. Pressing is enabled together with the mark,
    // so Enter reaches delete_cb only while "Delete" is shown. With dir 0 the text is fetched and
    // nothing changes.
    if (dir < 0 && !(LP.delete_shown & bit) && at_first_source(e)) {
        LP.delete_shown |= bit;
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, 1);
    } else if (dir > 0 && (LP.delete_shown & bit)) {
        LP.delete_shown &= ~bit;
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, 0);
    } else if (dir && !(LP.delete_shown & bit)) {
        step_source(e, dir);
    }
    return (LP.delete_shown & bit) ? _tr("Delete") : source_text(e);
}

static void show_list(int row_offset);

static void delete_cb(guiObject_t *obj, void *data)
{
    int i = (int)(intptr_t)data;
    uint32_t bit = 1u << i;
    if (!(LP.delete_shown & bit))
        return;
    guiScrollable_t *scrl = &OBJ.scrollable;
    // The position must be read now, because show_list removes the row object it is worked out
    // from.
    int pos = GUI_ScrollableGetObjRowOffset(scrl, obj);
    // The later elements move down one place, which keeps the list free of gaps. For the last
    // element the length is 0.
    memmove(element(i), element(i + 1), (size_t)(NUM_ELEMS - 1 - i) * sizeof(struct elem));
    // After the shift the last place holds a stale copy; clearing it marks the place unused and
    // ends a full list.
    memset(element(NUM_ELEMS - 1), 0, sizeof(struct elem));
    // The "Delete" marks of the later elements move down with them.
    uint32_t below = LP.delete_shown & (bit - 1);
    // Marks below i stay and those above move down one bit; the deleted element's own mark would
    // land on i - 1 and is masked out. Deleting element 1 with marks 10110 leaves 01010: elements
    // 2 and 4 are now 1 and 3.
    LP.delete_shown = below | ((LP.delete_shown >> 1) & ~(bit - 1));
    show_list(pos);
}

// ------------------------------------------------------------ quick pages
static const char *quickpage_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    uint8_t *slot = &Model.pagecfg2.quickpage[(int)(intptr_t)data];
    // 1 stands for the empty slot while stepping.
    int page = PAGE_IsValidQuickPage(*slot) ? *slot : QUICKPAGE_FIRST - 1;
    if (dir) {
        // A long press also moves a single page, as only the sign of dir is used.
        int step = dir > 0 ? 1 : -1;
        int next = page + step;
        while (next >= QUICKPAGE_FIRST && next <= QUICKPAGE_LAST && !PAGE_IsValidQuickPage(next))
            next += step;
        if (next >= QUICKPAGE_FIRST - 1 && next <= QUICKPAGE_LAST)
            page = next;
        *slot = (uint8_t)(page >= QUICKPAGE_FIRST ? page : 0);
    }
    return page >= QUICKPAGE_FIRST ? PAGE_GetName(page) : _tr("None");
}

// -------------------------------------------------------- add and load
static const char *newelem_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // The choice stays in LP, where create_element reads it when "Add" is pressed.
    LP.newelem = (uint8_t)GUI_TextSelectHelper(LP.newelem, 0, ELEM_LAST - 1, dir, 1, 1, nullptr);
    return GetElemName(LP.newelem);
}

static void add_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // With a full layout the button does nothing.
    if (create_element() < 0)
        return;
    list_pos = 0;
    show_list(0);
}

static void load_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
}

static void toggle_cb(guiObject_t *obj, const void *data)
{
    TGLICO_Select(obj, (int)(intptr_t)data);
}

// ------------------------------------------------------------------ rows
static const char *toggle_name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return elem_name[(int)(intptr_t)data];
}

static void element_row(int absrow, int relrow, int y)
{
    // From here on the element index is used and passed to the callbacks; the row number would
    // point to another element whenever sorting has changed the order.
    int i = LP.row_elem[absrow];
    unsigned type = ELEM_TYPE(element(i));
    unsigned g = group_of(type);
    uint16_t lh = Display.metrics.line_height;
    tfp_snprintf(elem_name[i], sizeof(elem_name[i]), "%s%d",
                 g <= GRP_TXPOWER ? _tr(group_word[g]) : "", number_in_group(i));
    const void *data = (const void *)(intptr_t)i;
    // Only a toggle gets a button as its name, which opens its icon editor; the other kinds get a
    // plain label.
    if (type == ELEM_TOGGLE)
        GUI_CreateButtonPlateText(&OBJ.name[relrow].button, 0, y, NAME_WIDTH, lh, &BUTTON_FONT,
                                  toggle_name_cb, toggle_cb, data);
    else
        GUI_CreateLabelBox(&OBJ.name[relrow].label, 0, y, NAME_WIDTH, lh, &LABEL_FONT, nullptr,
                           nullptr, elem_name[i]);
    guiTextSelect_t *sel = &OBJ.value[relrow];
    GUI_CreateTextSelectPlate(sel, VALUE_X, y, VALUE_WIDTH, lh, &TEXTSEL_FONT, delete_cb,
                              source_cb, (void *)(intptr_t)i);
    // A row that scrolls back into view is created anew, so its press state is restored from the
    // mark in LP.
    GUI_TextSelectEnablePress(sel, (LP.delete_shown >> i) & 1);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    int n = LP.num_elems;
    uint16_t lh = Display.metrics.line_height;
    // The ranges follow one another: with 5 elements, rows 0-4 are elements, 5-8 the quick pages,
    // 9 "Add" and 10 "Load".
    if (absrow < n) {
        element_row(absrow, relrow, y);
    } else if (absrow < n + NUM_QUICKPAGES) {
        int q = absrow - n;
        tfp_snprintf(menu_name[q], sizeof(menu_name[q]), "%s %d", _tr("Menu"), q + 1);
        GUI_CreateLabelBox(&OBJ.name[relrow].label, 0, y, ROW_WIDTH, lh, &LABEL_FONT, nullptr,
                           nullptr, menu_name[q]);
        // The selector sits one line below its title, which relies on size_cb giving these rows
        // two lines.
        GUI_CreateTextSelectPlate(&OBJ.value[relrow], 0, y + lh, ROW_WIDTH, lh, &TEXTSEL_FONT,
                                  nullptr, quickpage_cb, (void *)(intptr_t)q);
    } else if (absrow == n + NUM_QUICKPAGES) {
        GUI_CreateTextSelectPlate(&OBJ.value[relrow], 0, y, NEWTYPE_WIDTH, lh, &TEXTSEL_FONT,
                                  nullptr, newelem_cb, nullptr);
        GUI_CreateButtonPlateText(&OBJ.name[relrow].button, ADD_X, y, ADD_WIDTH, lh,
                                  &BUTTON_FONT, nullptr, add_cb, _tr("Add"));
    } else {
        GUI_CreateButtonPlateText(&OBJ.name[relrow].button, 0, y, ROW_WIDTH, lh, &BUTTON_FONT,
                                  nullptr, load_cb, _tr("Load"));
    }
    return 1;
}

// The quick-page rows hold a title line and a selector line.
static int size_cb(int absrow, void *data)
{
    (void)data;
    int n = LP.num_elems;
    return (absrow >= n && absrow < n + NUM_QUICKPAGES) ? 2 : 1;
}

// The whole page anew, the list showing the packed position row_offset.
static void show_list(int row_offset)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Layout: Long-Press ENT"));
    // Must run before the list is created, since the row count and the row and size callbacks
    // depend on num_elems and row_elem.
    order_rows();
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (uint8_t)(LP.num_elems + FIXED_ROWS), row_cb,
                         nullptr, size_cb, nullptr);
    PAGE_SetScrollable(&OBJ.scrollable, &list_pos);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&OBJ.scrollable, row_offset);
    if (obj)
        GUI_SetSelected(obj);
}

static unsigned mainconfig_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    // Taken before the default handling, so a long Enter opens the layout editor whichever row is
    // selected.
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_PushByID(PAGEID_LAYOUT, 0);
        return 1;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

void PAGE_MainLayoutInit(int page)
{
    (void)page;
    // This memory is shared with the layout editor, so its values are cleared. Delete marks and
    // the chosen new type start afresh each time the page is built.
    memset(&LP, 0, sizeof(LP));
    LP.selected_for_move = -1;
    PAGE_SetActionCB(mainconfig_action_cb);
    // The framework shows the remembered position once the page is built.
    show_list(0);
}
