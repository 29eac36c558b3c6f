// "Telemetry monitor": the received values on the fixed screens of each
// telemetry family and the GPS screen they share. Stale values show
// inverted, a value whose alarm sounds blinks, Enter or Exit mutes the
// sounding alarms, Left and Right change between the two screens.
#include "pages/128x64x1/pages.h"

#include <stdint.h>
#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "misc.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"

// Draws telemetry screens from constant tables and keeps the values on them current.
// PAGE_TelemtestInit checks for telemetry, and show_screen picks the tables by protocol family and
// current_page, then creates header and rows, whose labels get their text through element_text.
// PAGE_TelemtestEvent walks the same layout table, compares the new record with the saved one and
// redraws or restyles the visible values. Both walks count entries alike, so box number k stands
// for layout entry k; changing one loop means changing the other. When there is no telemetry,
// current_page is telemetry_off and the refresh does nothing.
#define OBJ (gui_objs.u.telemtest)
#define TP (pagemem.u.telemtest_page)

// Element kinds (bits 4-7 of row_type) and the line of the row each is on.
#define TYPE_INDEX  0x10   // the row's number, "tiny"
// Header tables use this kind without a row, as their entries are placed in the header.
#define TYPE_HEADER 0x20   // a header word
#define TYPE_LABEL  0x30   // a value's name and ":", first line
#define TYPE_LABEL3 0x40   // the same, third line
#define TYPE_VALUE  0x80   // a value, first line
#define TYPE_VALUE2 0x90   // second line
#define TYPE_VALUE4 0xA0   // fourth line
// Kind and row share one byte: TYPE_VALUE2 on row 1 is 0x91, which the masks split into 0x90 and
// 1. Rows above 15 would spill into the kind.
#define TYPE_MASK   0xF0
#define ROW_MASK    0x0F
// Bit 7 is set in the value kinds and clear in the index, header and label kinds, so one test
// finds what needs refreshing.
#define IS_VALUE(kind) ((kind) & 0x80)

// Header word codes.
enum {
    // Codes start at 1 because a source of 0 ends a table.
    HDR_TEMP = 1, HDR_VOLT, HDR_RPM, HDR_GPS, HDR_A, HDR_B, HDR_L, HDR_R, HDR_F, HDR_H,
    HDR_RXV, HDR_BAT, HDR_DSM, HDR_SIGNAL, HDR_MISC, HDR_ARROW = 255,
};
// Indexed by header code, so its order must match the enum; the empty first string fills the
// unused code 0.
static const char *const header_words[] = {
    "", _tr_noop("Temp"), _tr_noop("Volt"), _tr_noop("RPM"), _tr_noop("GPS"), "A", "B", "L",
    "R", "F", "H", _tr_noop("RxV"), _tr_noop("Bat"), "DSM", _tr_noop("Signl"), _tr_noop("Misc"),
};

#define ROW(kind, row) ((uint8_t)((kind) | (row)))
// The zero source in the last field stops the loops over a table.
#define END {0, 0, 0, 0}

// ----------------------------------------------------------------- VUZE
static const struct telem_layout vuze_header_basic[] = {
    {TYPE_HEADER, 8, 35, HDR_TEMP}, {TYPE_HEADER, 48, 35, HDR_VOLT},
    {TYPE_HEADER, 87, 35, HDR_RPM}, {TYPE_HEADER, 117, 10, HDR_ARROW}, END,
};
// Entries must be sorted by row: row_cb and the refresh stop at the first entry of a later row, so
// one out of order would not be shown or updated.
static const struct telem_layout vuze_layout_basic[] = {
    {ROW(TYPE_INDEX, 0), 0, 8, 1},
    {ROW(TYPE_VALUE, 0), 8, 35, TELEM_VUZE_TEMP1},
    {ROW(TYPE_VALUE, 0), 48, 35, TELEM_VUZE_VOLT1},
    {ROW(TYPE_VALUE, 0), 87, 35, TELEM_VUZE_RPM1},
    {ROW(TYPE_INDEX, 1), 0, 8, 2},
    {ROW(TYPE_VALUE, 1), 8, 35, TELEM_VUZE_TEMP2},
    {ROW(TYPE_VALUE, 1), 48, 35, TELEM_VUZE_VOLT2},
    {ROW(TYPE_VALUE, 1), 87, 35, TELEM_VUZE_RPM2},
    {ROW(TYPE_INDEX, 2), 0, 8, 3},
    {ROW(TYPE_VALUE, 2), 8, 35, TELEM_VUZE_TEMP3},
    {ROW(TYPE_VALUE, 2), 48, 35, TELEM_VUZE_VOLT3},
    {ROW(TYPE_INDEX, 3), 0, 8, 4},
    {ROW(TYPE_VALUE, 3), 8, 35, TELEM_VUZE_TEMP4},
    END,
};

// ------------------------------------------------------------------ GPS
static const struct telem_layout vuze_header_gps[] = {
    {TYPE_HEADER, 90, 35, HDR_GPS}, {TYPE_HEADER, 117, 10, HDR_ARROW}, END,
};
// A row here is four text lines high and holds two values, each with its label on the line above
// it. The family tables below all point to this layout.
static const struct telem_layout vuze_layout_gps[] = {
    {ROW(TYPE_LABEL, 0), 0, 0, TELEM_GPS_LAT},
    {ROW(TYPE_VALUE2, 0), 0, 121, TELEM_GPS_LAT},
    {ROW(TYPE_LABEL3, 0), 0, 0, TELEM_GPS_LONG},
    {ROW(TYPE_VALUE4, 0), 0, 121, TELEM_GPS_LONG},
    {ROW(TYPE_LABEL, 1), 0, 0, TELEM_GPS_ALT},
    {ROW(TYPE_VALUE2, 1), 0, 121, TELEM_GPS_ALT},
    {ROW(TYPE_LABEL3, 1), 0, 0, TELEM_GPS_SPEED},
    {ROW(TYPE_VALUE4, 1), 0, 121, TELEM_GPS_SPEED},
    {ROW(TYPE_LABEL, 2), 0, 0, TELEM_GPS_TIME},
    {ROW(TYPE_VALUE2, 2), 0, 121, TELEM_GPS_TIME},
    END,
};

// ------------------------------------------------------------------ DSM
static const struct telem_layout dsm_header_basic[] = {
    {TYPE_HEADER, 90, 35, HDR_DSM}, {TYPE_HEADER, 117, 10, HDR_ARROW}, END,
};
// Header words also work inside rows, where they name the value to their right.
static const struct telem_layout dsm_layout_basic[] = {
    {ROW(TYPE_HEADER, 0), 0, 8, HDR_A},
    {ROW(TYPE_VALUE, 0), 7, 35, TELEM_DSM_FLOG_FADESA},
    {ROW(TYPE_HEADER, 0), 43, 8, HDR_B},
    {ROW(TYPE_VALUE, 0), 50, 35, TELEM_DSM_FLOG_FADESB},
    {ROW(TYPE_HEADER, 0), 86, 8, HDR_F},
    {ROW(TYPE_VALUE, 0), 93, 35, TELEM_DSM_FLOG_FRAMELOSS},
    {ROW(TYPE_HEADER, 1), 0, 8, HDR_L},
    {ROW(TYPE_VALUE, 1), 7, 35, TELEM_DSM_FLOG_FADESL},
    {ROW(TYPE_HEADER, 1), 43, 8, HDR_R},
    {ROW(TYPE_VALUE, 1), 50, 35, TELEM_DSM_FLOG_FADESR},
    {ROW(TYPE_HEADER, 1), 86, 8, HDR_H},
    {ROW(TYPE_VALUE, 1), 93, 35, TELEM_DSM_FLOG_HOLDS},
    {ROW(TYPE_HEADER, 2), 0, 25, HDR_TEMP},
    {ROW(TYPE_VALUE, 2), 25, 35, TELEM_DSM_FLOG_TEMP1},
    {ROW(TYPE_HEADER, 2), 61, 25, HDR_RXV},
    {ROW(TYPE_VALUE, 2), 86, 35, TELEM_DSM_FLOG_VOLT1},
    {ROW(TYPE_HEADER, 3), 0, 25, HDR_BAT},
    {ROW(TYPE_VALUE, 3), 25, 35, TELEM_DSM_FLOG_VOLT2},
    {ROW(TYPE_HEADER, 3), 61, 25, HDR_RPM},
    {ROW(TYPE_VALUE, 3), 86, 35, TELEM_DSM_FLOG_RPM1},
    END,
};

// ---------------------------------------------------------------- FrSky
static const struct telem_layout frsky_header_basic[] = {
    {TYPE_HEADER, 8, 35, HDR_MISC}, {TYPE_HEADER, 48, 35, HDR_BAT},
    {TYPE_HEADER, 87, 35, HDR_SIGNAL}, {TYPE_HEADER, 117, 10, HDR_ARROW}, END,
};
static const struct telem_layout frsky_layout_basic[] = {
    {ROW(TYPE_INDEX, 0), 0, 8, 1},
    {ROW(TYPE_VALUE, 0), 8, 35, TELEM_FRSKY_RSSI},
    {ROW(TYPE_VALUE, 0), 48, 35, TELEM_FRSKY_VOLT1},
    {ROW(TYPE_VALUE, 0), 86, 35, TELEM_FRSKY_LQI},
    {ROW(TYPE_INDEX, 1), 0, 8, 2},
    {ROW(TYPE_VALUE, 1), 48, 35, TELEM_FRSKY_VOLT2},
    {ROW(TYPE_VALUE, 1), 86, 35, TELEM_FRSKY_LRSSI},
    END,
};

#undef ROW
#undef END

// Indexed by current_page, so the basic screen must come first and GPS second. The numbers are the
// count of rows and the height of a row in lines: 4 rows of 1 line, or 3 rows of 4 lines. The row
// count must agree with the rows used in the layout.
static const struct telem_layout2 vuze_page[] = {
    {vuze_header_basic, vuze_layout_basic, 4, 1},
    {vuze_header_gps, vuze_layout_gps, 3, 4},
};
static const struct telem_layout2 dsm_page[] = {
    {dsm_header_basic, dsm_layout_basic, 4, 1},
    {vuze_header_gps, vuze_layout_gps, 3, 4},
};
static const struct telem_layout2 frsky_page[] = {
    {frsky_header_basic, frsky_layout_basic, 2, 1},
    {vuze_header_gps, vuze_layout_gps, 3, 4},
};

#define MSG_X 20
#define MSG_Y 10
#define BLINK_EVERY 4   // a sounding alarm's value shows inverted one refresh in four

// Kept outside the page's own memory, so the screen last chosen is shown again on the next visit.
static enum TeleMetryMonitorType current_page = telemetry_basic;
static unsigned refresh_count;
static char msg_text[40];   // "Telemetry\nis not supported"

void PAGE_ResetTelemtestPage(void)
{
    current_page = telemetry_basic;
    refresh_count = 0;
}

static const struct telem_layout2 *shown_screen(void)
{
    // current_page must be basic or GPS here, as it indexes a two-entry table; the refresh returns
    // early on telemetry_off and Init replaces it before drawing.
    switch (TELEMETRY_Type()) {
    case TELEM_VUZE: return &vuze_page[current_page];
    case TELEM_DSM: return &dsm_page[current_page];
    default: return &frsky_page[current_page];
    }
}

// ---------------------------------------------------------------- texts
static const char *header_word(unsigned code)
{
    // Tested before the table lookup, because its code 255 lies beyond the words. The arrow points
    // toward the screen that can be reached from this one.
    if (code == HDR_ARROW)
        return current_page == telemetry_gps ? "<-" : "->";
    if (code < sizeof(header_words) / sizeof(header_words[0]))
        return _tr(header_words[code]);
    return "";
}

static const char *element_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    const struct telem_layout *e = (const struct telem_layout *)data;
    // The kind decides how source is read: a plain number for an index, a word code for a header,
    // otherwise a telemetry value's ID.
    switch (e->row_type & TYPE_MASK) {
    case TYPE_INDEX:
        tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%d", e->source);
        return tempstring;
    case TYPE_HEADER:
        return header_word(e->source);
    case TYPE_LABEL:
    case TYPE_LABEL3: {
        TELEMETRY_ShortName(tempstring, e->source);
        size_t n = strlen(tempstring);
        // The colon replaces the terminator, so a new one follows; tempstring needs room for the
        // name and two more bytes.
        tempstring[n] = ':';
        tempstring[n + 1] = '\0';
        return tempstring;
    }
    default:
        return TELEMETRY_GetValueStr(tempstring, e->source);
    }
}

// ---------------------------------------------------------------- rows
static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)relrow;
    const struct telem_layout2 *screen = (const struct telem_layout2 *)data;
    uint16_t lh = Display.metrics.line_height;
    int k = 0;
    // k counts the entries of earlier rows too, so a box keeps the same number whichever row is
    // being built. The limit keeps k inside the box array.
    for (const struct telem_layout *e = screen->layout; e->source && k < TELEM_MON_BOXES;
         e++, k++) {
        int row = e->row_type & ROW_MASK;
        if (row < absrow)
            continue;
        if (row > absrow)
            break;
        // Labels and header words keep this font; index numbers and values choose their own below.
        const struct LabelDesc *style = &DEFAULT_FONT;
        int top = y;
        switch (e->row_type & TYPE_MASK) {
        case TYPE_INDEX: style = &TINY_FONT; break;
        // Lines are counted from the top of the row: with y 10 and a line height of 8, the second
        // line starts at 18, the third at 26 and the fourth at 34.
        case TYPE_LABEL3: top = y + 2 * lh; break;
        case TYPE_VALUE: style = &TP.font; break;
        case TYPE_VALUE2: style = &TP.font; top = y + lh; break;
        case TYPE_VALUE4: style = &TP.font; top = y + 3 * lh; break;
        default: break;
        }
        GUI_CreateLabelBox(&OBJ.box[k], e->x, (uint16_t)top, e->width, lh, style, element_text,
                           nullptr, e);
    }
    return 0;
}

static void show_message(void)
{
    GUI_CreateLabelBox(&OBJ.msg, MSG_X, MSG_Y, 0, 0, &DEFAULT_FONT, nullptr, nullptr, msg_text);
}

static void show_screen(void)
{
    const struct telem_layout2 *screen = shown_screen();
    PAGE_RemoveAllObjects();
    // The DSM and GPS headers begin their words at x 90, which leaves the left side free for the
    // page name. The other basic screens have column words from x 8, so their title stays empty.
    int titled = TELEMETRY_Type() == TELEM_DSM || current_page == telemetry_gps;
    PAGE_ShowHeader(titled ? PAGE_GetName(PAGEID_TELEMMON) : "");
    // Value labels point at this font, so it is prepared before the scrollable that creates them.
    TP.font = TINY_FONT;
    TP.font.style = LABEL_SQUAREBOX;
    uint8_t hh = Display.metrics.header_height;
    int k = 0;
    for (const struct telem_layout *e = screen->header; e->source && k < TELEM_MON_HEADERS;
         e++, k++) {
        GUI_CreateLabelBox(&OBJ.header[k], e->x, 0, e->width, hh,
                           e->source == HDR_ARROW ? &NARROW_FONT : &DEFAULT_FONT, element_text,
                           nullptr, e);
    }
    // The row height in the table is in lines and becomes pixels here. The screen is passed as
    // callback data, which is how row_cb finds its layout.
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         (uint8_t)(screen->row_height * Display.metrics.line_space),
                         screen->num_items, row_cb, nullptr, nullptr, (void *)screen);
    // The starting point for the refresh, which redraws a value when it differs from this copy.
    memcpy((void *)&TP.telem, (const void *)&Telemetry, sizeof(TP.telem));
}

// -------------------------------------------------------------- buttons
static unsigned monitor_buttons(uint32_t buttons, unsigned flags, void *data)
{
    uint32_t left = CHAN_ButtonMask(BUT_LEFT), right = CHAN_ButtonMask(BUT_RIGHT);
    // Left and Right are taken here on press as well as release, and also when there is no screen
    // further that way, so the default action never gets them while values are shown.
    if (current_page != telemetry_off && (buttons & (left | right))) {
        if (flags & BUTTON_RELEASE) {
            // The screens do not wrap around: Right works from the basic screen and Left from GPS.
            if ((buttons & right) && current_page == telemetry_basic) {
                current_page = telemetry_gps;
                show_screen();
            } else if ((buttons & left) && current_page == telemetry_gps) {
                current_page = telemetry_basic;
                show_screen();
            }
        }
        return 1;
    }
    // Muting does not use up the button; Enter and Exit still go on to the default action.
    if ((flags & BUTTON_PRESS) &&
        (buttons & (CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))))
        TELEMETRY_MuteAlarm();
    return PAGE_DefaultActionCB(buttons, flags, data);
}

void PAGE_TelemtestInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(monitor_buttons);
    if (!PAGE_TelemStateCheck(msg_text, sizeof(msg_text))) {
        // Marks the page as having no values, which stops the refresh and hands Left and Right to
        // the default action.
        current_page = telemetry_off;
        PAGE_RemoveAllObjects();
        show_message();
        return;
    }
    // An earlier visit without telemetry may have left this state behind; it has to go before
    // show_screen uses current_page as an index.
    if (current_page == telemetry_off)
        current_page = telemetry_basic;
    show_screen();
}

// ------------------------------------------------------------- refresh
void PAGE_TelemtestEvent(void)
{
    if (current_page == telemetry_off)
        return;
    // With the count starting at 0, the 4th, 8th and 12th refreshes blink. Overflow does not
    // disturb the rhythm, as the unsigned range is a multiple of 4.
    int blink = ++refresh_count % BLINK_EVERY == 0;
    TelemetryRecord now;
    // The comparison and the copy saved at the end use the same snapshot. A value that arrives
    // during the loop therefore still counts as changed at the next refresh.
    memcpy((void *)&now, (const void *)&Telemetry, sizeof(now));
    const struct telem_layout2 *screen = shown_screen();
    int first = GUI_ScrollableCurrentRow(&OBJ.scrollable);
    // One past the last visible row: with first 1 and 3 rows visible, last is 4 and rows 1 to 3
    // are refreshed.
    int last = first + GUI_ScrollableVisibleRows(&OBJ.scrollable);
    int k = 0;
    for (const struct telem_layout *e = screen->layout; e->source && k < TELEM_MON_BOXES;
         e++, k++) {
        int row = e->row_type & ROW_MASK;
        // Skipped entries still advance k, which keeps it in step with the boxes made by row_cb.
        if (row < first)
            continue;
        if (row >= last)
            break;
        if (!IS_VALUE(e->row_type))
            continue;
        const struct LabelDesc *style;
        // A stale value stays inverted through all refreshes, while a fresh one with an alarm is
        // inverted just on the blink.
        if ((TELEMETRY_HasAlarm(e->source) && blink) || !TELEMETRY_IsUpdated(e->source)) {
            style = &NORMALBOXNEG_FONT;
        } else {
            style = &NORMALBOX_FONT;
            // The style may be the same as before, so a changed number needs its own redraw
            // request.
            if (_TELEMETRY_GetValue(&now, e->source) != _TELEMETRY_GetValue(&TP.telem, e->source))
                _GUI_Redraw(&OBJ.box[k].header);
        }
        GUI_SetLabelDesc(&OBJ.box[k], style);
    }
    // The whole record is saved, including values scrolled out of view, so later comparisons are
    // against this refresh.
    memcpy((void *)&TP.telem, (const void *)&now, sizeof(TP.telem));
}
