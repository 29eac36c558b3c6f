// The display theme file media/config.ini.
#include "config/display.h"
#include "config/ini.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include <stddef.h>
#include <string.h>
#include <strings.h>

// Fills the global Display record from the theme file. CONFIG_ReadDisplay clears the record, sets
// fallback font and metrics, runs the INI reader with display_handler as its callback, then
// repairs zero row metrics and a missing default font. display_handler routes each line by its
// section: font sections go to handle_label, most others to assign_value, which walks a key table
// and stores through a packed kind and byte offset. default_font_given and first_font carry facts
// from the lines to the final repair, so they are reset before the read starts.
struct display_settings Display;

// The order must match enum FontVal: display_handler uses the index of the matching word directly
// as the index into Display.font. The array size comes from FONT_VAL_COUNT, so an enum entry added
// without its word would leave a null pointer for strcasecmp.
static const char *const FONT_VAL[FONT_VAL_COUNT] = {
    "default", "modelname", "title", "bigbox", "smallbox", "battery", "batt_alarm", "tiny",
    "list", "label", "narrow", "small", "bigboxneg", "smallboxneg", "dialogtitle", "dialogbody",
    "normalbox", "normalboxneg", "section", "textsel", "button", "menu", "listbox",
};

// The value is one byte, so a style or alignment constant put into these tables has to fit 0..255;
// handle_label casts it back to its enum.
struct named_value {
    const char *name;
    uint8_t value;
};
// "left", "right" and "center" do more than select a style: handle_label also derives an alignment
// from them while the label has none.
static const struct named_value BOX_VAL[] = {
    {"none", LABEL_NO_BOX}, {"center", LABEL_CENTER}, {"fill", LABEL_FILL},
    {"left", LABEL_LEFT}, {"right", LABEL_RIGHT}, {"outline", LABEL_BOX},
    {"underline", LABEL_UNDERLINE}, {"squarebox", LABEL_SQUAREBOX}, {"inverted", LABEL_INVERTED},
};
static const struct named_value ALIGN_VAL[] = {
    {"center", ALIGN_CENTER}, {"left", ALIGN_LEFT}, {"right", ALIGN_RIGHT},
};

// Kinds of a plain section's field: the top 3 bits of a packed target.
enum {
    KIND_U8 = 0, KIND_U16 = 1, KIND_COLOR = 2, KIND_U32 = 3, KIND_IGNORE = 4, KIND_FONT = 6,
};
// The offset gets 13 bits, so a field must lie below byte 8192 of its record or it would spill
// into the kind. Example: bg_key1 is the third 16-bit field of disp_keyboard, offset 4, so it
// packs to (2 << 13) | 4 = 0x4004.
#define PACK(kind, rec, field) ((uint16_t)(((kind) << 13) | offsetof(rec, field)))
// Marks a key that is recognised but stored nowhere: assign_value reports it as handled and
// touches no byte.
#define PACK_IGNORE ((uint16_t)(KIND_IGNORE << 13))

// Each table ends with a null key, which is what stops assign_value; a table without that entry
// would be read past its end.
struct field_map {
    const char *key;
    uint16_t target;   // kind << 13 | byte offset within the section's record
};

static const struct field_map GENERAL_MAP[] = {
    {"header_time", PACK_IGNORE},
    {"header_height", PACK(KIND_U8, struct disp_metrics, header_height)},
    {"header_widget_height", PACK(KIND_U8, struct disp_metrics, header_widget_height)},
    {"line_height", PACK(KIND_U8, struct disp_metrics, line_height)},
    {"line_space", PACK(KIND_U8, struct disp_metrics, line_space)},
    {nullptr, 0},
};
// These offsets count from the start of display_settings itself, so the base passed along must be
// the whole record and not one of its parts as with the other maps.
static const struct field_map SELECT_MAP[] = {
    {"width", PACK(KIND_U8, struct display_settings, select_width)},
    {"color", PACK(KIND_COLOR, struct display_settings, select_color)},
    {nullptr, 0},
};
static const struct field_map KEYBOARD_MAP[] = {
    {"font", PACK(KIND_FONT, struct disp_keyboard, font)},
    {"bg_key1", PACK(KIND_COLOR, struct disp_keyboard, bg_key1)},
    {"fg_key1", PACK(KIND_COLOR, struct disp_keyboard, fg_key1)},
    {"bg_key2", PACK(KIND_COLOR, struct disp_keyboard, bg_key2)},
    {"fg_key2", PACK(KIND_COLOR, struct disp_keyboard, fg_key2)},
    {"bg_key3", PACK(KIND_COLOR, struct disp_keyboard, bg_key3)},
    {"fg_key3", PACK(KIND_COLOR, struct disp_keyboard, fg_key3)},
    {"bg_color", PACK(KIND_COLOR, struct disp_keyboard, fill_color)},
    {nullptr, 0},
};
// The list box font is a 16-bit field; the font number goes into its low byte
// (the first byte on this little-endian machine).
static const struct field_map LISTBOX_MAP[] = {
    {"font", PACK(KIND_FONT, struct disp_listbox, font)},
    {"bg_color", PACK(KIND_COLOR, struct disp_listbox, bg_color)},
    {"fg_color", PACK(KIND_COLOR, struct disp_listbox, fg_color)},
    {"bg_select", PACK(KIND_COLOR, struct disp_listbox, bg_select)},
    {"fg_select", PACK(KIND_COLOR, struct disp_listbox, fg_select)},
    {nullptr, 0},
};
static const struct field_map SCROLLBAR_MAP[] = {
    {"bg_color", PACK(KIND_COLOR, struct disp_scrollbar, bg_color)},
    {"fg_color", PACK(KIND_COLOR, struct disp_scrollbar, fg_color)},
    {nullptr, 0},
};
static const struct field_map XYGRAPH_MAP[] = {
    {"bg_color", PACK(KIND_COLOR, struct disp_xygraph, bg_color)},
    {"fg_color", PACK(KIND_COLOR, struct disp_xygraph, fg_color)},
    {"axis_color", PACK(KIND_COLOR, struct disp_xygraph, axis_color)},
    {"grid_color", PACK(KIND_COLOR, struct disp_xygraph, grid_color)},
    {"point_color", PACK(KIND_COLOR, struct disp_xygraph, point_color)},
    {"outline_color", PACK(KIND_COLOR, struct disp_xygraph, outline_color)},
    {nullptr, 0},
};
// Used for both [bargraph] and [trim], since both records are a disp_bargraph. The keys
// "transparent" and "fg_color" are handled before this table is consulted.
static const struct field_map BARGRAPH_MAP[] = {
    {"bg_color", PACK(KIND_COLOR, struct disp_bargraph, bg_color)},
    {"fg_color_pos", PACK(KIND_COLOR, struct disp_bargraph, fg_color_pos)},
    {"fg_color_neg", PACK(KIND_COLOR, struct disp_bargraph, fg_color_neg)},
    {"fg_color_zero", PACK(KIND_COLOR, struct disp_bargraph, fg_color_zero)},
    {"outline_color", PACK(KIND_COLOR, struct disp_bargraph, outline_color)},
    {nullptr, 0},
};

// Decimal with leading blanks and a sign; stops at the first non-digit.
static int32_t parse_int(const char *v)
{
    while (*v == ' ' || *v == '\t')
        v++;
    int neg = 0;
    if (*v == '-' || *v == '+')
        neg = *v++ == '-';
    // The sum is unsigned so that too many digits wrap around instead of overflowing a signed
    // number. Text without a leading digit gives 0.
    uint32_t n = 0;
    for (; *v >= '0' && *v <= '9'; v++)
        n = n * 10 + (uint32_t)(*v - '0');
    // Negation also happens in unsigned arithmetic: "-12" gives n = 12, then 0u - 12 = 4294967284,
    // which converts to -12.
    return (int32_t)(neg ? 0u - n : n);
}

// Hexadecimal RRGGBB reduced to RGB565.
static uint16_t parse_color(const char *v)
{
    while (*v == ' ' || *v == '\t')
        v++;
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        v += 2;
    // Digits shift in from the right until the first character that is not hexadecimal, so an
    // empty value gives 0, black. With more than six digits the last six decide, because the masks
    // below ignore bits 24 and up.
    uint32_t n = 0;
    for (;; v++) {
        char c = *v;
        unsigned d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        n = (n << 4) | d;
    }
    // Keeps the top 5, 6 and 5 bits of red, green and blue. Example: FF8000 gives r = 31, g = 32,
    // b = 0, and 31 * 2048 + 32 * 32 + 0 = 0xFC00.
    uint32_t r = (n >> 19) & 0x1F, g = (n >> 10) & 0x3F, b = (n >> 3) & 0x1F;
    return (uint16_t)(r * 2048 + g * 32 + b);
}

// Leaves *value untouched when the word is unknown, so callers must test the result before using
// it.
static int lookup(const struct named_value *table, size_t count, const char *name, uint8_t *value)
{
    for (size_t i = 0; i < count; i++) {
        if (strcasecmp(table[i].name, name) == 0) {
            *value = table[i].value;
            return 1;
        }
    }
    return 0;
}

// Set once the default style names a font itself; CONFIG_ReadDisplay then keeps that font unless
// its number is 0.
static uint8_t default_font_given;
static uint8_t first_font;   // the first font number the file registered or named

// Besides resolving the name, remembers the lowest non-zero font number seen in this read,
// whatever the order of the lines: 9, 4, 6 leaves first_font at 4. A result of 0 is returned to
// the caller but is no candidate for the fallback.
static uint8_t get_font(const char *name)
{
    uint8_t n = FONT_GetFromString(name);
    if (n && (!first_font || n < first_font))
        first_font = n;
    return n;
}

// Applies key = value to the record at base through the section's map;
// 0 when the key is not in the map.
static int assign_value(const struct field_map *map, void *base, const char *key, const char *value)
{
    for (; map->key; map++) {
        if (strcasecmp(map->key, key) != 0)
            continue;
        // The low 13 bits are the byte offset; the top 3 bits select the store below.
        uint8_t *field = (uint8_t *)base + (map->target & 0x1FFF);
        uint16_t u16;
        uint32_t u32;
        switch (map->target >> 13) {
        case KIND_U8:
            *field = (uint8_t)parse_int(value);
            break;
        case KIND_U16:
            // Copied bytewise because field is a plain byte address; this avoids a store through a
            // pointer of another type.
            u16 = (uint16_t)parse_int(value);
            memcpy(field, &u16, 2);
            break;
        case KIND_COLOR:
            u16 = parse_color(value);
            memcpy(field, &u16, 2);
            break;
        case KIND_U32:
            u32 = (uint32_t)parse_int(value);
            memcpy(field, &u32, 4);
            break;
        // One byte is written even where the field is 16 bits wide, as in the list box. The other
        // byte is 0 because CONFIG_ReadDisplay cleared the record first.
        case KIND_FONT:
            *field = get_font(value);
            break;
        default:
            break;
        }
        return 1;
    }
    return 0;
}

// An unknown key is ignored without a message, and an unknown box type or alignment word leaves
// the label as it was.
static void handle_label(struct LabelDesc *label, const char *key, const char *value)
{
    uint8_t v;
    if (strcasecmp(key, "font") == 0) {
        label->font = get_font(value);
        if (label == &DEFAULT_FONT)
            default_font_given = 1;
    } else if (strcasecmp(key, "font_color") == 0) {
        label->font_color = parse_color(value);
    } else if (strcasecmp(key, "bg_color") == 0) {
        label->fill_color = parse_color(value);
    } else if (strcasecmp(key, "outline_color") == 0) {
        label->outline_color = parse_color(value);
    } else if (strcasecmp(key, "box_type") == 0) {
        if (lookup(BOX_VAL, sizeof(BOX_VAL) / sizeof(BOX_VAL[0]), value, &v)) {
            label->style = (enum LabelType)v;
            // The box type supplies an alignment just as a default: a non-zero one set by an
            // earlier line stays, and a later "align" line overwrites the derived one.
            if (label->align == 0) {
                if (v == LABEL_LEFT)
                    label->align = ALIGN_LEFT;
                else if (v == LABEL_RIGHT)
                    label->align = ALIGN_RIGHT;
                else if (v == LABEL_CENTER)
                    label->align = ALIGN_CENTER;
            }
        }
    } else if (strcasecmp(key, "align") == 0) {
        if (lookup(ALIGN_VAL, sizeof(ALIGN_VAL) / sizeof(ALIGN_VAL[0]), value, &v))
            label->align = (enum LabelAlign)v;
    }
}

// A prefix test, so a section name with anything appended is accepted as well.
static int starts_with(const char *s, const char *prefix)
{
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// Returning 0 marks the line as failed, which happens for an unknown font style. Other unknown
// sections or keys return 1, so they do not turn the reader's result into an error.
static int display_handler(void *user, const char *section, const char *name, const char *value)
{
    struct display_settings *d = (struct display_settings *)user;
    // Six characters are "font", one separator and at least one letter of the style, so section +
    // 5 points at real text: "font:title" gives "title".
    if (starts_with(section, "font") && strlen(section) >= 6) {
        const char *style = section + 5;
        for (int i = 0; i < FONT_VAL_COUNT; i++) {
            if (strcasecmp(style, FONT_VAL[i]) == 0) {
                handle_label(&d->font[i], name, value);
                return 1;
            }
        }
        tfp_printf("Couldn't parse font: %s\n", section);
        return 0;
    }
    if (starts_with(section, "general")) {
        if (strcasecmp(name, "bat_icon") == 0) {
            if (parse_int(value))
                d->flags |= SHOW_BAT_ICON;
            else
                d->flags &= ~SHOW_BAT_ICON;
            return 1;
        }
        if (assign_value(GENERAL_MAP, &d->metrics, name, value))
            return 1;
    }
    if (starts_with(section, "select") && assign_value(SELECT_MAP, d, name, value))
        return 1;
    if (starts_with(section, "keyboard") && assign_value(KEYBOARD_MAP, &d->keyboard, name, value))
        return 1;
    if (starts_with(section, "listbox") && assign_value(LISTBOX_MAP, &d->listbox, name, value))
        return 1;
    if (starts_with(section, "scrollbar") &&
        assign_value(SCROLLBAR_MAP, &d->scrollbar, name, value))
        return 1;
    if (strcasecmp(section, "xygraph") == 0 && assign_value(XYGRAPH_MAP, &d->xygraph, name, value))
        return 1;
    // Both names are compared in full here, unlike the prefix tests above. The two sections share
    // one branch and differ in the record and in the transparency bit they change.
    int bar = strcasecmp(section, "bargraph") == 0, trim = strcasecmp(section, "trim") == 0;
    if (bar || trim) {
        struct disp_bargraph *graph = bar ? &d->bargraph : &d->trim;
        uint8_t flag = bar ? BAR_TRANSPARENT : TRIM_TRANSPARENT;
        if (strcasecmp(name, "transparent") == 0) {
            if (parse_int(value))
                d->flags |= flag;
            else
                d->flags &= ~flag;
        } else if (strcasecmp(name, "fg_color") == 0) {
            // One colour for positive, negative and zero values; a later fg_color_pos,
            // fg_color_neg or fg_color_zero line can still override its own part.
            graph->fg_color_pos = graph->fg_color_neg = graph->fg_color_zero = parse_color(value);
        } else {
            assign_value(BARGRAPH_MAP, graph, name, value);
        }
        return 1;
    }
    tfp_printf("Could not handle [%s] %s=%s\n", section, name, value);
    return 1;
}

// The defaults go in before the file is read, so lines in the file override them and a file that
// cannot be opened leaves them in place. The repairs at the end must follow the read because they
// look at what it produced.
void CONFIG_ReadDisplay(void)
{
    memset(&Display, 0, sizeof(Display));
    DEFAULT_FONT.font = 7;
    DEFAULT_FONT.font_color = 0xFFFF;
    // Without metrics in the file the pages still get rows they can divide by.
    Display.metrics.header_height = DISPLAY_DEFAULT_HEADER_HEIGHT;
    Display.metrics.header_widget_height = DISPLAY_DEFAULT_HEADER_WIDGET_HEIGHT;
    Display.metrics.line_height = DISPLAY_DEFAULT_LINE_HEIGHT;
    Display.metrics.line_space = DISPLAY_DEFAULT_LINE_SPACE;
    default_font_given = 0;
    first_font = 0;
    CONFIG_IniParse("media/config.ini", display_handler, &Display);
    // The file itself may have set 0, or a number whose low byte is 0 such as 256; pages divide by
    // these two values.
    if (Display.metrics.line_height == 0)
        Display.metrics.line_height = 1;
    if (Display.metrics.line_space == 0)
        Display.metrics.line_space = 1;
    // Font number 7 names a slot that may well be empty: without a font of
    // its own the default style takes the first registered font.
    if (!default_font_given || DEFAULT_FONT.font == 0)
        DEFAULT_FONT.font = first_font;
}
