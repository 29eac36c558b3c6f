// The channel monitor: live values as numbers and small bars, two per row.
// "Mixer output" shows every channel that has a mixer template, "Stick
// input" the handset's inputs (after the trainer inputs in the PPM "Extend"
// mode). Right and Left switch between the two.
#include "pages/128x64x1/pages.h"

#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/chantest_page.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// Draws a scrolling list of bars from a table of source numbers and keeps it live. show_view sets
// the view type, fills the table, reads the first values and then builds the list, in that order
// because each step reads what the one before left in CP. The row and text callbacks receive a bar
// index in place of a pointer and read the cached percentages. PAGE_ChantestEvent refreshes that
// cache and redraws the bars on screen whose value changed.
#define OBJ (gui_objs.u.chantest)
#define CP (pagemem.u.chantest_page)

#define RIGHT_COLUMN_X 63
#define VALUE_OFFSET 37
#define VALUE_WIDTH 23
#define BAR_WIDTH 59
#define BAR_HEIGHT 4
#define BAR_RANGE 125
#define MIXER_ROW_HEIGHT 13
#define MIXER_TEXT_HEIGHT 8
#define VIEW_X 118
#define VIEW_WIDTH 10

static char name_text[INPUT_NAME_LEN];
static char value_text[8];

static int stick_view(void)
{
    return CP.type == MONITOR_RAWINPUT;
}

// The sources of the bars of the current view.
static void choose_sources(void)
{
    int n = 0;
    if (!stick_view()) {
        // No bound is needed here: each channel adds at most one bar and the table has
        // NUM_CHANNELS places.
        for (int ch = 0; ch < NUM_CHANNELS; ch++)
            if (Model.templates[ch] != MIXERTEMPLATE_NONE)
                CP.source[n++] = (uint8_t)CHAN_SRC(ch);
    } else {
        // The top two bits of num_ppmin hold the mode and the low six the count, so 0x46 is mode 1
        // with 6 inputs.
        if ((Model.num_ppmin >> 6) == PPM_IN_SOURCE) {
            // The count is 6 bits of the model: only 8 trainer inputs exist.
            int k = Model.num_ppmin & 0x3F;
            if (k > MAX_PPM_IN_CHANNELS)
                k = MAX_PPM_IN_CHANNELS;
            for (int i = 0; i < k; i++)
                CP.source[n++] = (uint8_t)(SRC_FIRST_PPM + i);
        }
        // Inputs count from 1, and bit i of ignore_src hides input i. The check on n matters
        // because trainer inputs may already have taken places in the table.
        for (int i = 1; i <= NUM_TX_INPUTS && n < CHANTEST_MAX_BARS; i++)
            if (!(Transmitter.ignore_src & (1u << i)))
                CP.source[n++] = (uint8_t)i;
    }
    CP.num_bars = (uint8_t)n;
}

// Percent of a source: an output channel after its limits, anything else
// as the mixer reads it.
static int16_t value_of(unsigned src)
{
    // The division drops the fraction towards zero: 1234 gives 12 and -150 gives -1. Small
    // movements below one percent therefore cause no redraw.
    if (src >= SRC_FIRST_CHAN && src < SRC_FIRST_VIRT)
        return (int16_t)(Channels[src - SRC_FIRST_CHAN] / 100);
    return (int16_t)(MIXER_GetInputs()[src] / 100);
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return INPUT_SourceName(name_text, CP.source[(int)(intptr_t)data]);
}

static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The longest int16_t text, "-32768", takes seven bytes with its terminator and fits the
    // buffer.
    tfp_snprintf(value_text, sizeof(value_text), "%d", CP.pctvalue[(int)(intptr_t)data]);
    return value_text;
}

// Reads the same cached percentage as the number beside it, so the two agree.
static int32_t bar_cb(void *data)
{
    return CP.pctvalue[(int)(intptr_t)data];
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    uint16_t h = stick_view() ? Display.metrics.line_height : MIXER_TEXT_HEIGHT;
    struct LabelDesc name_style = DEFAULT_FONT;
    if (!stick_view())
        name_style.font = TINY_FONT.font;
    struct LabelDesc value_style = TINY_FONT;
    value_style.align = ALIGN_RIGHT;
    for (int col = 0; col < 2; col++) {
        // Two bars share a row: list row 3, column 1 is bar 7, and on screen row 2 it uses slot 5.
        // With an odd number of bars the loop stops before the right half of the last row.
        int n = 2 * absrow + col, slot = 2 * relrow + col;
        if (n >= CP.num_bars || slot < 0 || slot >= CHANTEST_SLOTS)
            break;
        uint16_t x = col ? RIGHT_COLUMN_X : 0;
        void *bar = (void *)(intptr_t)n;
        GUI_CreateLabelBox(&OBJ.chan[slot], x, y, 0, h, &name_style, name_cb, nullptr, bar);
        GUI_CreateLabelBox(&OBJ.value[slot], x + VALUE_OFFSET, y, VALUE_WIDTH, h, &value_style,
                           value_cb, nullptr, bar);
        // The bar starts right under the text. In the mixer view 8 pixels of text and 4 of bar
        // leave one spare in the 13-pixel row.
        GUI_CreateBarGraph(&OBJ.bar[slot], x, y + h, BAR_WIDTH, BAR_HEIGHT, -BAR_RANGE, BAR_RANGE,
                           TRIM_HORIZONTAL, bar_cb, bar);
    }
    return 1;
}

static void show_view(enum monitor_type type);

static unsigned chantest_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    uint32_t right = CHAN_ButtonMask(BUT_RIGHT), left = CHAN_ButtonMask(BUT_LEFT);
    // Both arrows are claimed for press, long press and release, but the view changes on release.
    // Other buttons go to the page's default handling.
    if (!(buttons & (left | right)))
        return PAGE_DefaultActionCB(buttons, flags, data);
    if (flags & BUTTON_RELEASE) {
        if ((buttons & right) && !stick_view())
            show_view(MONITOR_RAWINPUT);
        else if ((buttons & left) && stick_view())
            show_view(MONITOR_MIXEROUTPUT);
    }
    return 1;
}

static void show_view(enum monitor_type type)
{
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(chantest_action_cb);
    // Any type other than MONITOR_RAWINPUT becomes the mixer view. It must be stored before the
    // header is made, since stick_view reads it from here on.
    CP.type = type == MONITOR_RAWINPUT ? MONITOR_RAWINPUT : MONITOR_MIXEROUTPUT;
    uint8_t hh = Display.metrics.header_height;
    PAGE_ShowHeaderWithSize(stick_view() ? _tr("Stick input") : _tr("Mixer output"), VIEW_X, hh);
    choose_sources();
    // Filling the cache before the list is built gives the first drawing real values; unused
    // places are zeroed.
    for (int n = 0; n < CHANTEST_MAX_BARS; n++)
        CP.pctvalue[n] = n < CP.num_bars ? value_of(CP.source[n]) : 0;
    uint8_t row_h = stick_view() ? Display.metrics.line_height + 5 : MIXER_ROW_HEIGHT;
    // The row count rounds up, so 7 bars need 4 rows.
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh, row_h,
                         (uint8_t)((CP.num_bars + 1) / 2), row_cb, nullptr, nullptr, nullptr);
    GUI_CreateLabelBox(&OBJ.page, VIEW_X, 0, VIEW_WIDTH, hh, &DEFAULT_FONT, nullptr, nullptr,
                       stick_view() ? "<-" : "->");
}

void PAGE_ChantestInit(int page)
{
    show_view(page == MONITOR_RAWINPUT ? MONITOR_RAWINPUT : MONITOR_MIXEROUTPUT);
}

void PAGE_ChantestEvent(void)
{
    uint32_t changed = 0;
    // Values of bars scrolled out of sight are refreshed too, so a row built later starts from a
    // current value. One bit per bar fits, as there are at most 22.
    for (int n = 0; n < CP.num_bars && n < CHANTEST_MAX_BARS; n++) {
        int16_t v = value_of(CP.source[n]);
        if (v != CP.pctvalue[n]) {
            CP.pctvalue[n] = v;
            changed |= 1u << n;
        }
    }
    // Only the rows the list has built are on the screen.
    for (int slot = 0; slot < CHANTEST_SLOTS && changed; slot++) {
        guiBarGraph_t *bar = &OBJ.bar[slot];
        if (!(bar->header.flags & OBJ_USED))
            continue;
        // The slot does not tell which bar it shows once the list has scrolled, so the index comes
        // from the data row_cb gave the bar graph.
        int n = (int)(intptr_t)bar->cb_data;
        if (changed & (1u << n)) {
            _GUI_Redraw(&bar->header);
            _GUI_Redraw(&OBJ.value[slot].header);
        }
    }
}

void PAGE_ChantestExit(void) {}
