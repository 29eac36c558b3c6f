#pragma once
// The display theme: text styles, widget colours and the row metrics every
// page lays itself out with, read from media/config.ini.
#include <stdint.h>
#include "gui/gui.h"   // struct LabelDesc, LabelType, LabelAlign

// Index into Display.font; the names are the style part of "[font:NAME]".
enum FontVal {
    DEFAULT_FONT_VAL = 0, MODELNAME_FONT_VAL, TITLE_FONT_VAL, BIGBOX_FONT_VAL,
    SMALLBOX_FONT_VAL, BATTERY_FONT_VAL, BATTALARM_FONT_VAL, TINY_FONT_VAL, LIST_FONT_VAL,
    LABEL_FONT_VAL, NARROW_FONT_VAL, SMALL_FONT_VAL, BIGBOXNEG_FONT_VAL, SMALLBOXNEG_FONT_VAL,
    DIALOGTITLE_FONT_VAL, DIALOGBODY_FONT_VAL, NORMALBOX_FONT_VAL, NORMALBOXNEG_FONT_VAL,
    SECTION_FONT_VAL, TEXTSEL_FONT_VAL, BUTTON_FONT_VAL, MENU_FONT_VAL, LISTBOX_FONT_VAL,
    FONT_VAL_COUNT
};

enum DispFlags {
    BAR_TRANSPARENT = 0x01, TRIM_TRANSPARENT = 0x02, SHOW_TIME = 0x40, SHOW_BAT_ICON = 0x80,
};

struct disp_keyboard {
    uint16_t fill_color;
    uint16_t fg_key1, bg_key1, fg_key2, bg_key2, fg_key3, bg_key3;
    uint8_t font;
};
struct disp_listbox {
    uint16_t font;
    uint16_t bg_color, fg_color, bg_select, fg_select, bg_bar, fg_bar;
};
struct disp_scrollbar {
    uint16_t bg_color, fg_color;
};
struct disp_metrics {   // pixels
    uint8_t header_height;          // title row at the top of a page
    uint8_t header_widget_height;   // buttons in the title row; y of the separator
    uint8_t line_height;            // one text row
    uint8_t line_space;             // top of one list row to the next
};
struct disp_bargraph {
    uint16_t bg_color, fg_color_pos, fg_color_neg, fg_color_zero, outline_color;
};
struct disp_xygraph {
    uint16_t bg_color, fg_color, grid_color, axis_color, point_color, outline_color;
};

struct display_settings {
    struct LabelDesc font[FONT_VAL_COUNT];
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;
    uint16_t select_color;
    uint8_t select_width;
    uint8_t flags;          // DispFlags
};

extern struct display_settings Display;

// The styles by name, as LabelDesc lvalues.
#define DEFAULT_FONT     (Display.font[DEFAULT_FONT_VAL])
#define MODELNAME_FONT   (Display.font[MODELNAME_FONT_VAL])
#define TITLE_FONT       (Display.font[TITLE_FONT_VAL])
#define BIGBOX_FONT      (Display.font[BIGBOX_FONT_VAL])
#define SMALLBOX_FONT    (Display.font[SMALLBOX_FONT_VAL])
#define BATTERY_FONT     (Display.font[BATTERY_FONT_VAL])
#define BATTALARM_FONT   (Display.font[BATTALARM_FONT_VAL])
#define TINY_FONT        (Display.font[TINY_FONT_VAL])
#define LIST_FONT        (Display.font[LIST_FONT_VAL])
#define LABEL_FONT       (Display.font[LABEL_FONT_VAL])
#define NARROW_FONT      (Display.font[NARROW_FONT_VAL])
#define SMALL_FONT       (Display.font[SMALL_FONT_VAL])
#define BIGBOXNEG_FONT   (Display.font[BIGBOXNEG_FONT_VAL])
#define SMALLBOXNEG_FONT (Display.font[SMALLBOXNEG_FONT_VAL])
#define DIALOGTITLE_FONT (Display.font[DIALOGTITLE_FONT_VAL])
#define DIALOGBODY_FONT  (Display.font[DIALOGBODY_FONT_VAL])
#define NORMALBOX_FONT   (Display.font[NORMALBOX_FONT_VAL])
#define NORMALBOXNEG_FONT (Display.font[NORMALBOXNEG_FONT_VAL])
#define SECTION_FONT     (Display.font[SECTION_FONT_VAL])
#define TEXTSEL_FONT     (Display.font[TEXTSEL_FONT_VAL])
#define BUTTON_FONT      (Display.font[BUTTON_FONT_VAL])
#define MENU_FONT        (Display.font[MENU_FONT_VAL])
#define LISTBOX_FONT     (Display.font[LISTBOX_FONT_VAL])

// Metrics used when the theme file gives none (a row is never 0 pixels high).
#define DISPLAY_DEFAULT_HEADER_HEIGHT 12
#define DISPLAY_DEFAULT_HEADER_WIDGET_HEIGHT 10
#define DISPLAY_DEFAULT_LINE_HEIGHT 10
#define DISPLAY_DEFAULT_LINE_SPACE 11

// Sets the defaults and reads media/config.ini; a missing file keeps the defaults.
void CONFIG_ReadDisplay(void);
