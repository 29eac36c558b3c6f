// The main page: the model name and the model's own arrangement of value
// boxes, toggle icons, bars, trims, model icon, battery and transmit power.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"
#include "timer.h"
#include "trims.h"

// The voltage is read again at most once in this many milliseconds.
#define BATTERY_CHECK_MS 2000
// The longest text battery_cb makes is six characters, such as "12.34V", so it fits with its
// terminator.
#define BATTERY_TEXT_LEN 8

#define OBJ (gui_objs.u.mainpage)
#define MP (pagemem.u.main_page)

// Width and height in pixels, indexed by element type, so the rows must stay in the order of the
// ELEM_ constants.
static const uint8_t elem_size[ELEM_LAST][2] = {
    {48, 10}, {48, 14}, {8, 11}, {4, 24}, {4, 49}, {49, 4}, {52, 36}, {26, 6}, {26, 6},
};

// Each element has its own buffer because show_box_cb returns a pointer into it; with a shared
// one, two boxes would overwrite each other's text.
static char box_text[NUM_ELEMS][TELEM_STR_LEN];
static char battery_text[BATTERY_TEXT_LEN];

// ------------------------------------------------------ layout helpers
void GetElementSize(unsigned type, uint16_t *w, uint16_t *h)
{
    if (type >= ELEM_LAST) {
        *w = *h = 0;
        return;
    }
    *w = elem_size[type][0];
    *h = elem_size[type][1];
}

// Returns 0 and leaves the outputs untouched for an unused slot or an unknown type, so the results
// may be read only after a nonzero return.
int GetWidgetLoc(const struct elem *elem, uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h)
{
    unsigned type = ELEM_TYPE(elem);
    if (!ELEM_USED(elem) || type >= ELEM_LAST)
        return 0;
    *x = (uint16_t)ELEM_X(elem);
    *y = (uint16_t)ELEM_Y(elem);
    GetElementSize(type, w, h);
    // The table size is only a fallback for the model icon: the real image size replaces it when
    // the image can be measured, and is then cut at the screen edge. On a 128 pixel wide screen an
    // icon 52 wide at x = 100 becomes 28 wide.
    if (type == ELEM_MODELICO) {
        uint16_t iw, ih;
        if (LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &iw, &ih)) {
            *w = iw;
            *h = ih;
        }
        // The first test keeps the subtraction from going below zero for a position already off
        // the screen; such an element keeps its full size here, and create_element drops it.
        if (*x < LCD_WIDTH && *x + *w > LCD_WIDTH)
            *w = (uint16_t)(LCD_WIDTH - *x);
        if (*y < LCD_HEIGHT && *y + *h > LCD_HEIGHT)
            *h = (uint16_t)(LCD_HEIGHT - *y);
    }
    return 1;
}

// Folds both box sizes into one kind and both trim directions into another, so that a search for
// either variant finds both.
static unsigned map_type(unsigned type)
{
    if (type == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (type == ELEM_HTRIM)
        return ELEM_VTRIM;
    return type;
}

// Searches from index from onwards and returns the slot found, or -1. To go on to the next match,
// pass the last result plus one; a negative start counts as 0.
int MAINPAGE_FindNextElem(unsigned type, int from)
{
    if (from < 0)
        from = 0;
    for (int i = from; i < NUM_ELEMS; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        // Used elements are stored without gaps: the first unused slot ends the list, here as in
        // PAGE_MainInit.
        if (!ELEM_USED(e))
            break;
        if (map_type(ELEM_TYPE(e)) == map_type(type))
            return i;
    }
    return -1;
}

const char *GetElemName(int type)
{
    if (type < 0 || type >= ELEM_LAST)
        return "";
    return _tr(ELEM_Names[type]);
}

// Box sources run from 1 as timers, then telemetry values, then channels; each range is shifted to
// the numbering of the module that names it. The offsets 4 and 18 are literals, so they must be
// kept in step with the BOX_SRC_ constants. Source 0 and anything past the last range get the name
// of input source 0.
static const char *box_source_name(char *str, int src, int real)
{
    if (src >= 1 && src < BOX_SRC_TELEM1) {
        TIMER_Name(str, (uint8_t)(src - 1));
        return str;
    }
    if (src >= BOX_SRC_TELEM1 && src < BOX_SRC_CHAN1)
        return TELEMETRY_Name(str, (unsigned)(src - 4));
    if (src >= BOX_SRC_CHAN1 && src <= BOX_SRC_LAST)
        return real ? INPUT_SourceNameReal(str, (unsigned)(src - 18))
                    : INPUT_SourceName(str, (unsigned)(src - 18));
    return INPUT_SourceName(str, 0);
}

const char *GetBoxSource(char *str, int src)
{
    return box_source_name(str, src, 0);
}

const char *GetBoxSourceReal(char *str, int src)
{
    return box_source_name(str, src, 1);
}

// ------------------------------------------------------- element values
static int is_timer(int src) { return src >= 1 && src < BOX_SRC_TELEM1; }
static int is_telem(int src) { return src >= BOX_SRC_TELEM1 && src < BOX_SRC_CHAN1; }

// Timers are in milliseconds, telemetry in its own units and channels in whole percent. The
// division drops the fraction, so 5000 and 5049 both give 50 and a change smaller than one percent
// causes no redraw.
static int32_t get_boxval(int src)
{
    if (is_timer(src))
        return TIMER_GetValue((uint8_t)(src - 1));
    if (is_telem(src))
        return TELEMETRY_GetValue(src - 4);
    return MIXER_GetChannel(src - BOX_SRC_CHAN1, APPLY_SAFETY | APPLY_SCALAR) / 100;
}

// The data pointer carries the element's index, not an address. The source is looked up in the
// model and its value is read at the time of drawing, not taken from MP.elem, which serves only to
// detect changes.
static const char *show_box_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    int src = Model.pagecfg2.elem[i].src;
    char *str = box_text[i];
    if (is_timer(src))
        TIMER_SetString(str, get_boxval(src));
    else if (is_telem(src))
        TELEMETRY_GetValueStr(str, (unsigned)(src - 4));
    else
        tfp_snprintf(str, TELEM_STR_LEN, "%3d%%", (int)get_boxval(src));
    return str;
}

// The source is a channel number counted from 1, so 0 would give index -1; has_source rules that
// out before a bar is created. The result is used unscaled against the bar's range of -10000 to
// 10000.
static int32_t bar_cb(void *data)
{
    int i = (int)(intptr_t)data;
    return MIXER_GetChannel(Model.pagecfg2.elem[i].src - 1, APPLY_SAFETY);
}

// A trim is multiplied by 100 to fit the same bar range: a trim of 25 gives 2500, a quarter of the
// way from the centre to the end.
static int32_t trim_cb(void *data)
{
    int i = (int)(intptr_t)data;
    return *MIXER_GetTrim(Model.pagecfg2.elem[i].src - 1) * 100;
}

// Shows the stored voltage, not a new reading, so the text agrees with the value update_battery
// compares against. Up to 1000 mV a placeholder appears. Otherwise the last digit is cut, not
// rounded: 7428 mV gives " 7.42V".
static const char *battery_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    int mv = MP.battery;
    if (mv <= 1000)
        strlcpy(battery_text, "-.--V", sizeof(battery_text));
    else
        tfp_snprintf(battery_text, sizeof(battery_text), "%2d.%02dV", mv / 1000, (mv % 1000) / 10);
    return battery_text;
}

static const char *txpower_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return Model.tx_power < TXPOWER_LAST ? TXPOWER_Names[Model.tx_power] : "";
}

static const char *model_name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return Model.name;
}

// The negative style marks a timer below zero, and a telemetry value that has an alarm or is not
// being updated.
static const struct LabelDesc *box_style(unsigned type, int neg)
{
    if (type == ELEM_BIGBOX)
        return neg ? &BIGBOXNEG_FONT : &BIGBOX_FONT;
    return neg ? &SMALLBOXNEG_FONT : &SMALLBOX_FONT;
}

// Icon of a toggle element for the state of its source; 0 for none.
static uint8_t toggle_icon(const struct elem *e)
{
    unsigned src = SRC_INDEX(e->src);
    if (src == 0 || src >= NUM_SOURCES)
        return 0;
    const int32_t *raw = MIXER_GetInputs();
    // The positions of a switch are consecutive sources, and extra[k] is the icon for the position
    // k places after the chosen source. With source 20 the loop looks at 20, 21 and 22. A position
    // without an icon is skipped, so it shows nothing when active.
    if (src >= INP_FIRST_SWITCH && src < INP_LAST) {
        int first = INPUT_GetFirstSwitch(src);
        for (unsigned k = 0; k < 3; k++) {
            // Only positions of this switch: a missing third position does
            // not read the next switch.
            if (src + k >= INP_LAST || INPUT_GetFirstSwitch(src + k) != first)
                break;
            if (e->extra[k] && raw[src + k] > 0)
                return e->extra[k];
        }
        return 0;
    }
    // Any other source has two states: extra[1] above zero, extra[0] at zero or below.
    return e->extra[raw[src] > 0 ? 1 : 0];
}

// Without an icon for the current state the object is hidden, not removed, so that a later event
// can show it again.
static void show_toggle(int i)
{
    const struct elem *e = &Model.pagecfg2.elem[i];
    uint8_t icon = toggle_icon(e);
    guiImage_t *img = &OBJ.elem[i].img;
    if (!icon) {
        GUI_SetHidden(&img->header, 1);
        return;
    }
    uint16_t x_off, y_off;
    const char *file = TGLICO_GetImage(icon, &x_off, &y_off);
    GUI_ChangeImage(img, file, x_off, y_off);
    GUI_SetHidden(&img->header, 0);
}

// Whether a source of an element names something that exists.
static int has_source(unsigned type, unsigned src)
{
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return src >= 1 && src <= BOX_SRC_LAST;
    case ELEM_TOGGLE:
        return SRC_INDEX(src) >= 1 && SRC_INDEX(src) < NUM_SOURCES;
    case ELEM_BAR:
        return src >= 1 && src <= NUM_CHANNELS;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return src >= 1 && src <= NUM_TRIMS;
    default:
        return 1;
    }
}

// Builds the object for one element. On every early return created[i] stays 0, and PAGE_MainEvent
// then never touches the slot, whose object was not set up.
static void create_element(int i)
{
    const struct elem *e = &Model.pagecfg2.elem[i];
    uint16_t x, y, w, h;
    if (!GetWidgetLoc(e, &x, &y, &w, &h))
        return;
    // A layout may place elements outside the screen: what lies off the
    // screen is cut, an element entirely off it is left out.
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT)
        return;
    if (x + w > LCD_WIDTH)
        w = (uint16_t)(LCD_WIDTH - x);
    if (y + h > LCD_HEIGHT)
        h = (uint16_t)(LCD_HEIGHT - y);
    unsigned type = ELEM_TYPE(e);
    if (!has_source(type, e->src))
        return;
    void *data = (void *)(intptr_t)i;
    union mainpage_elem *o = &OBJ.elem[i];
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: {
        // The value is stored before the first event so that update_box has something to compare
        // with and redraws only on a real change.
        int32_t v = get_boxval(e->src);
        MP.elem[i] = v;
        GUI_CreateLabelBox(&o->box, x, y, w, h, box_style(type, is_timer(e->src) && v < 0),
                           show_box_cb, nullptr, data);
        break;
    }
    case ELEM_TOGGLE: {
        uint16_t x_off, y_off;
        // This image is provisional; PAGE_MainInit calls show_toggle afterwards to pick the icon
        // for the source's present state.
        const char *file = TGLICO_GetImage(e->extra[0], &x_off, &y_off);
        GUI_CreateImageOffset(&o->img, x, y, w, h, x_off, y_off, file, nullptr, nullptr);
        MP.elem[i] = -1;
        break;
    }
    case ELEM_BAR:
        MP.elem[i] = bar_cb(data);
        GUI_CreateBarGraph(&o->bar, x, y, w, h, -10000, 10000, BAR_VERTICAL, bar_cb, data);
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        MP.elem[i] = trim_cb(data);
        GUI_CreateBarGraph(&o->bar, x, y, w, h, -10000, 10000,
                           type == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL, trim_cb, data);
        break;
    case ELEM_MODELICO:
        GUI_CreateImageOffset(&o->img, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), nullptr, nullptr);
        break;
    case ELEM_BATTERY:
        GUI_CreateLabelBox(&o->box, x, y, w, h, &BATTERY_FONT, battery_cb, nullptr, nullptr);
        break;
    case ELEM_TXPOWER:
        GUI_CreateLabelBox(&o->box, x, y, w, h, &TINY_FONT, txpower_cb, nullptr, nullptr);
        break;
    default:
        return;
    }
    // Set only once the object exists, since the event handler relies on it.
    MP.created[i] = 1;
}

// ---------------------------------------------------------------- buttons
static unsigned main_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    if (flags == BUTTON_PRESS) {
        if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
            PAGE_PushByID(PAGEID_MENU, 0);
            return 1;
        }
        if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
            for (uint8_t t = 0; t < NUM_TIMERS; t++)
                TIMER_StartStop(t);
            return 1;
        }
        if (buttons & CHAN_ButtonMask(BUT_LEFT)) {
            for (uint8_t t = 0; t < NUM_TIMERS; t++)
                TIMER_Reset(t);
            return 1;
        }
    }
    if (PAGE_QuickPage(buttons, flags, data))
        return 1;
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT)))
        MIXER_UpdateTrim(buttons, flags, data);
    return 1;
}

// ------------------------------------------------------------------- page
void PAGE_MainInit(int page)
{
    (void)page;
    // The objects are removed before their memory is cleared, as that memory is a union shared
    // with other pages.
    PAGE_RemoveAllObjects();
    memset(&MP, 0, sizeof(MP));
    memset(&OBJ, 0, sizeof(OBJ));
    PAGE_SetModal(0);
    PAGE_SetActionCB(main_action_cb);
    // Must follow the memset of MP, which would clear it.
    MP.next_battery_ms = CLOCK_getms() + BATTERY_CHECK_MS;

    GUI_CreateLabelBox(&OBJ.name, 0, 0, LCD_WIDTH, Display.metrics.line_height, &MODELNAME_FONT,
                       model_name_cb, nullptr, nullptr);
    for (int i = 0; i < NUM_ELEMS && ELEM_USED(&Model.pagecfg2.elem[i]); i++)
        create_element(i);
    // Gives battery_cb a voltage to show and update_battery a value to compare with before the
    // first timed check.
    MP.battery = (int16_t)PWR_ReadVoltage();
    for (int i = 0; i < NUM_ELEMS; i++)
        if (MP.created[i] && ELEM_TYPE(&Model.pagecfg2.elem[i]) == ELEM_TOGGLE)
            show_toggle(i);
}

static void update_box(int i, unsigned type, int src)
{
    guiLabel_t *label = &OBJ.elem[i].box;
    int32_t v = get_boxval(src);
    if (is_timer(src)) {
        // The sign is compared separately because division rounds towards zero: 500 ms and -500 ms
        // both give second 0, yet the style has to change between them. Otherwise only a new whole
        // second redraws, so going from 59900 to 59100 does nothing.
        if ((v < 0) != (MP.elem[i] < 0)) {
            GUI_SetLabelDesc(label, box_style(type, v < 0));
            MP.elem[i] = v;
            _GUI_Redraw(&label->header);
        } else if (v / 1000 != MP.elem[i] / 1000) {
            MP.elem[i] = v;
            _GUI_Redraw(&label->header);
        }
    } else if (is_telem(src)) {
        if (!TELEMETRY_HasAlarm(src - 4) && TELEMETRY_IsUpdated(TELEM_ANY_UPDATED)) {
            GUI_SetLabelDesc(label, box_style(type, 0));
            if (v != MP.elem[i]) {
                MP.elem[i] = v;
                _GUI_Redraw(&label->header);
            }
        } else {
            // The stored value is left alone here, so once updates resume the box is redrawn if
            // the value differs from the last one stored.
            GUI_SetLabelDesc(label, box_style(type, 1));
        }
    } else if (v != MP.elem[i]) {
        MP.elem[i] = v;
        _GUI_Redraw(&label->header);
    }
}

static void update_battery(int i)
{
    uint32_t now = CLOCK_getms();
    // The signed difference keeps working when the millisecond counter wraps: 10 ms before the
    // wrap, with the check due 16 ms after it, the result is -26 and the function waits.
    if ((int32_t)(now - MP.next_battery_ms) < 0)
        return;
    MP.next_battery_ms = now + BATTERY_CHECK_MS;
    int mv = PWR_ReadVoltage();
    guiLabel_t *label = &OBJ.elem[i].box;
    if (mv < Transmitter.batt_alarm)
        GUI_SetLabelDesc(label, &BATTALARM_FONT);
    int step = mv / 10, old = MP.battery / 10;
    // Compares in steps of 10 mV with the last voltage shown and ignores a rise of a single step,
    // which hides flicker. With 7420 shown, 7430 is ignored while 7410 and 7440 are drawn. As the
    // stored value stays put, a slow rise still shows once it reaches two steps.
    if (step != old && step != old + 1) {
        MP.battery = (int16_t)mv;
        _GUI_Redraw(&label->header);
    }
}

void PAGE_MainEvent(void)
{
    // While a modal state is set nothing on the page is polled or redrawn.
    if (PAGE_GetModal())
        return;
    for (int i = 0; i < NUM_ELEMS; i++) {
        if (!MP.created[i])
            continue;
        const struct elem *e = &Model.pagecfg2.elem[i];
        unsigned type = ELEM_TYPE(e);
        int32_t v;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            update_box(i, type, e->src);
            break;
        case ELEM_TOGGLE:
            show_toggle(i);
            break;
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            // The same callbacks feed the drawing, so the value compared has the scale of the
            // value drawn.
            v = type == ELEM_BAR ? bar_cb((void *)(intptr_t)i) : trim_cb((void *)(intptr_t)i);
            if (v != MP.elem[i]) {
                MP.elem[i] = v;
                _GUI_Redraw(&OBJ.elem[i].bar.header);
            }
            break;
        case ELEM_BATTERY:
            update_battery(i);
            break;
        default:
            break;
        }
    }
}

void PAGE_MainExit(void) {}
