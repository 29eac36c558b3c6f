// The on-screen keyboard: a full-screen key grid driven by the six buttons.
#include "gui/gui_internal.h"
#include "buttons.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "music.h"
#include <string.h>

// Runs a modal keyboard that edits the caller's text buffer in place. Button events enter at
// press_cb, which moves the highlight, edits the text, switches layout or ends the input through
// finish. The layouts are strings with one byte per key, and the same byte serves as label
// selector, highlight state (lastchar) and input character. Drawing and navigation both look keys
// up through layout(), so a change to the strings affects both. The struct and the text buffer
// must stay valid until finish has called back.
enum {
    // The codes lie below 32, so they can stand in the layout strings beside printable characters,
    // and c >= 32 tells the two apart.
    KEY_SPECIAL = 1, KEY_ALPHA = 2, KEY_DONE = 6, KEY_DEL = 8, KEY_CAPS = 9,
};
enum { KB_CAPS = 0x01, KB_FOLLOW = 0x02 };
#define KB_ROWS 4
#define KEY_W 11
#define KEY_H 12
// The rows start at y 14, 26, 38 and 50; the last ends at 62, inside the 64 pixel screen and below
// the text field.
#define ROW_Y(r) (14 + KEY_H * (r))

// A hex escape takes in every hex digit that follows it, so a key such as A to F or 0 to 9 can't
// directly follow one in the same literal.
static const char *const alpha[KB_ROWS] = {
    "QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06",
};
static const char *const numpad[KB_ROWS] = {
    "123", "456", "789\x08", "0\x06",
};
static const char *const mixed[KB_ROWS] = {
    "1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06",
};
// Indexed by the keyboard type, so the order has to match enum KeyboardType.
static const char *const *const array[] = { alpha, numpad, mixed };

static const char *const *layout(const guiKeyboard_t *kb)
{
    return array[kb->type <= KEYBOARD_SPECIAL ? kb->type : KEYBOARD_ALPHA];
}

static int row_len(const guiKeyboard_t *kb, int row)
{
    return strlen(layout(kb)[row]);
}

static int is_switch(uint8_t c)
{
    return c == KEY_SPECIAL || c == KEY_ALPHA;
}

// Screen box of the key at string position pos of a row.
static void key_box(const char *row_str, int row, int pos, guiBox_t *box)
{
    // Keys with a code, and the space bar, have fixed places. The others are centred as a group,
    // counting only printable keys: in the row with Z to M, first is 1 and n is 7, so Z starts at
    // (128 - 77) / 2 = 25 and M at 91, between CAP and DEL.
    uint8_t c = row_str[pos];
    box->y = ROW_Y(row);
    box->height = KEY_H;
    switch (c) {
    case KEY_CAPS:    box->x = 0;   box->width = 23; return;
    case KEY_DEL:     box->x = 104; box->width = 23; return;
    case KEY_SPECIAL:
    case KEY_ALPHA:   box->x = 0;   box->width = 29; return;
    case KEY_DONE:    box->x = 98;  box->width = 29; return;
    case ' ':         box->x = 29;  box->width = 69; return;
    default: break;
    }
    int first = -1, last = -1;
    for (int k = 0; row_str[k]; k++) {
        if ((uint8_t)row_str[k] >= 32) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    int n = last - first + 1;
    box->x = (128 - KEY_W * n) / 2 + KEY_W * (pos - first);
    box->width = KEY_W;
}

static void draw_key(const guiKeyboard_t *kb, const guiBox_t *box, uint8_t c, int highlighted)
{
    // Holds four characters and the terminator, which "DONE" and ".?12" use up; a longer label
    // needs a bigger array.
    char face[5] = "";
    switch (c) {
    case KEY_DONE:    strcpy(face, "DONE"); break;
    case KEY_CAPS:    strcpy(face, "CAP"); break;
    case KEY_DEL:     strcpy(face, "DEL"); break;
    case KEY_SPECIAL: strcpy(face, ".?12"); break;
    case KEY_ALPHA:   strcpy(face, "ABC"); break;
    default:
        if (c >= 32) {
            // The layouts hold capitals only; without KB_CAPS the face shows the lower case letter
            // that kb_update_string will insert.
            face[0] = (c >= 'A' && c <= 'Z' && !(kb->flags & KB_CAPS)) ? c + ('a' - 'A') : c;
            face[1] = 0;
        }
        break;
    }
    uint16_t fg, bg;
    if (c == KEY_DONE) {
        fg = Display.keyboard.fg_key3;
        bg = Display.keyboard.bg_key3;
    } else if (c >= 32) {
        fg = Display.keyboard.fg_key1;
        bg = Display.keyboard.bg_key1;
    } else {
        fg = Display.keyboard.fg_key2;
        bg = Display.keyboard.bg_key2;
    }
    // One pixel less each way leaves a gap between neighbouring keys.
    uint16_t w = box->width - 1, h = box->height - 1;
    if (highlighted) {
        LCD_FillRoundRect(box->x, box->y, w, h, 1, 0xFFFF);
        LCD_SetFontColor(bg);
    } else {
        LCD_FillRoundRect(box->x, box->y, w, h, 1, 0);
        LCD_DrawRoundRect(box->x, box->y, w, h, 1, 0xFFFF);
        LCD_SetFontColor(fg);
    }
    LCD_SetFont(Display.keyboard.font);
    uint16_t tw, th;
    LCD_GetStringDimensions(face, &tw, &th);
    LCD_PrintStringXY(box->x + ((int)w - tw) / 2, box->y + ((int)h - th) / 2, face);
}

// Highlight or clear the first key whose code is lastchar.
static void draw_lastchar(const guiKeyboard_t *kb, int highlighted)
{
    const char *const *rows = layout(kb);
    for (int r = 0; r < KB_ROWS; r++) {
        for (int k = 0; rows[r][k]; k++) {
            if ((uint8_t)rows[r][k] == kb->lastchar) {
                guiBox_t box;
                key_box(rows[r], r, k, &box);
                draw_key(kb, &box, kb->lastchar, highlighted);
                return;
            }
        }
    }
}

static void draw_keys(guiKeyboard_t *kb)
{
    const char *const *rows = layout(kb);
    for (int r = 0; r < KB_ROWS; r++) {
        for (int k = 0; rows[r][k]; k++) {
            uint8_t c = rows[r][k];
            guiBox_t box;
            key_box(rows[r], r, k, &box);
            // After a layout switch lastchar still holds the code of the old switch key, say 1
            // where the new layout has 2. It has to be replaced before the comparison below, or no
            // key would be highlighted.
            if (is_switch(c) && is_switch(kb->lastchar))
                kb->lastchar = c;   // the highlight stays on the switch key
            draw_key(kb, &box, c, c == kb->lastchar);
        }
    }
}

static void draw_text(const guiKeyboard_t *kb)
{
    LCD_SetFont(Display.keyboard.font);
    uint16_t w, h;
    LCD_GetCharDimensions('A', &w, &h);
    LCD_FillRoundRect(1, 1, 126, 11, 1, 0);
    LCD_DrawRoundRect(1, 1, 126, 11, 1, 0xFFFF);
    LCD_SetFontColor(0xFFFF);
    LCD_PrintStringXY(3, ((int)11 - h) / 2 + 1, kb->text ? kb->text : "");
}

void GUI_DrawKeyboard(guiObject_t *obj)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)obj;
    // Wipes the previous layout, whose keys may lie where the new one has none; draw_keys alone
    // doesn't clear between keys.
    LCD_FillRect(0, 0, GUI_SCREEN_W, GUI_SCREEN_H, Display.keyboard.fill_color);
    draw_keys(kb);
    draw_text(kb);
}

// d moves along the row and e between rows, both wrapping around; e takes precedence when it is
// not 0.
static void move_highlight(guiKeyboard_t *kb, int d, int e)
{
    MUSIC_Play(MUSIC_KEY_PRESSING);
    const char *const *rows = layout(kb);
    int row = kb->last_row, col;
    if (e) {
        row += e;
        if (row < 0)
            row = KB_ROWS - 1;
        if (row >= KB_ROWS)
            row = 0;
        kb->last_row = row;
        // From P (column 9), down goes to L (8), DEL (8) and DONE (2), and once more down returns
        // to P, because last_col stays 9 throughout.
        col = kb->last_col;
        if (col > row_len(kb, row) - 1)
            col = row_len(kb, row) - 1;   // not stored: moving back returns to the column
    } else {
        int len = row_len(kb, row);
        // The three wide keys of this bottom row don't line up with the columns above, so the
        // position comes from lastchar and last_col is left for the way back up. The check for 0
        // is needed because strchr would find the terminator.
        if (row == KB_ROWS - 1 && kb->type != KEYBOARD_NUM) {
            const char *at = strchr(rows[row], kb->lastchar);
            col = (at && kb->lastchar) ? at - rows[row] : 0;
        } else {
            col = kb->last_col;
            if (col > len - 1)
                col = len - 1;   // the remembered column may lie past a shorter row
        }
        col += d;
        if (col < 0)
            col = len - 1;
        if (col >= len)
            col = 0;
        if (!(row == KB_ROWS - 1 && kb->type != KEYBOARD_NUM))
            kb->last_col = col;
    }
    // The old key must be cleared before lastchar changes, since lastchar is the only record of
    // which key is highlighted.
    draw_lastchar(kb, 0);
    kb->lastchar = rows[row][col];
    draw_lastchar(kb, 1);
}

// Remove the last character (a whole UTF-8 sequence).
static void delete_last(char *text)
{
    size_t len = strlen(text);
    if (!len)
        return;
    len--;
    // Skips continuation bytes (10xxxxxx) back to the lead byte: for 61 C3 A9 len goes from 2 to
    // 1, and cutting there leaves 61.
    while (len > 0 && ((uint8_t)text[len] & 0xC0) == 0x80)
        len--;
    text[len] = 0;
}

static void kb_update_string(guiKeyboard_t *kb, uint8_t c)
{
    char *text = kb->text;
    if (!text)
        return;
    if (c == KEY_DEL) {
        if (!text[0])
            return;
        delete_last(text);
    } else if (kb->type == KEYBOARD_NUM) {
        // The number is rebuilt from the text and printed again, so "0" followed by 5 becomes "5".
        // With max_size 200, "12" and 3 give 123, while "25" and 0 are refused and the text stays
        // as it was.
        int64_t value = 0;
        for (const char *p = text; *p >= '0' && *p <= '9'; p++) {
            // Stopping once past the limit keeps value far inside 64 bits, however long the
            // initial text is.
            value = value * 10 + (*p - '0');
            if (value > kb->max_size)
                break;
        }
        value = value * 10 + (c - '0');
        if (value > kb->max_size)
            return;
        tfp_sprintf(text, "%d", (int)value);
    } else {
        size_t len = strlen(text);
        // Here max_size counts bytes without the terminator, so the buffer needs max_size + 1. The
        // sign is tested first because the cast would turn a negative limit into a huge one.
        if (kb->max_size < 0 || len >= (size_t)kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        text[len] = (c >= 'A' && c <= 'Z' && !(kb->flags & KB_CAPS)) ? c + ('a' - 'A') : c;
        text[len + 1] = 0;
    }
    draw_text(kb);
}

static void finish(guiKeyboard_t *kb, int done)
{
    // Without a CallBack neither DONE nor Exit ends the input; the keyboard stays registered.
    if (!kb->CallBack)
        return;
    // Tells the caller how the input ended: 0 for Exit, at least 1 for DONE, where a value already
    // above 0 is kept. Exit doesn't restore the text, so edits remain in the buffer.
    if (kb->cb_data) {
        if (!done)
            *kb->cb_data = 0;
        else if (*kb->cb_data < 1)
            *kb->cb_data = 1;
    }
    // Unregistered before CallBack runs, since CallBack may reuse the struct, and
    // GUI_CreateKeyboard would zero action. For the same reason kb isn't touched after the call.
    BUTTON_UnregisterCallback(&kb->action);
    kb->CallBack(&kb->header, kb->cb_data);
}

static unsigned press_cb(uint32_t button, unsigned flags, void *data)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)data;
    uint32_t enter = CHAN_ButtonMask(BUT_ENTER);
    // Has to be tested before the plain Enter branch, which would delete just one character. Long
    // presses on other keys act like normal ones.
    if ((button & enter) && (flags & BUTTON_LONGPRESS) && kb->lastchar == KEY_DEL) {
        if (kb->text)
            kb->text[0] = 0;
        draw_text(kb);
    } else if (button & CHAN_ButtonMask(BUT_RIGHT)) {
        move_highlight(kb, 1, 0);
    } else if (button & CHAN_ButtonMask(BUT_LEFT)) {
        move_highlight(kb, -1, 0);
    } else if (button & CHAN_ButtonMask(BUT_UP)) {
        move_highlight(kb, 0, -1);
    } else if (button & CHAN_ButtonMask(BUT_DOWN)) {
        move_highlight(kb, 0, 1);
    } else if (button & enter) {
        switch (kb->lastchar) {
        case KEY_CAPS:
            kb->flags ^= KB_CAPS;
            // Capitals change only the faces, not the key boxes, so the keys can be drawn over the
            // old ones without a full redraw.
            draw_keys(kb);
            break;
        case KEY_SPECIAL:
        case KEY_ALPHA:
            // The numeric layout has no switch key, so this only toggles between the other two.
            kb->type = kb->type == KEYBOARD_ALPHA ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
            _GUI_Redraw(&kb->header);
            break;
        case KEY_DONE:
            finish(kb, 1);
            break;
        default:
            kb_update_string(kb, kb->lastchar);
            break;
        }
    } else if (button & CHAN_ButtonMask(BUT_EXIT)) {
        finish(kb, 0);
    }
    return 1;
}

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
    int32_t max_size, void (*CallBack)(guiObject_t *obj, void *data), int *cb_data)
{
    guiObject_t *obj = &keyboard->header;
    memset(keyboard, 0, sizeof(*keyboard));
    obj->Type = Keyboard;
    obj->flags |= OBJ_MODAL;
    connect_object(obj);
    keyboard->type = type <= KEYBOARD_SPECIAL ? type : KEYBOARD_ALPHA;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->flags = KB_FOLLOW;
    keyboard->last_row = 0;
    keyboard->last_col = 0;
    // Needs type to be set already; the highlight starts on the first key, Q or 1.
    keyboard->lastchar = layout(keyboard)[0][0];
    BUTTON_RegisterCallback(&keyboard->action, BUTTON_MASK_NAV,
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, press_cb, keyboard);
    keyboard->CallBack = CallBack;
    keyboard->cb_data = cb_data;
    return obj;
}

uint8_t GUI_TouchKeyboard(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type)
{
    // No touch panel on this handset: the keys are reached by the buttons only.
    (void)obj;
    (void)coords;
    (void)press_type;
    return 0;
}
