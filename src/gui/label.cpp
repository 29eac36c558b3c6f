// Text labels and the text box helper shared with buttons and selectors.
#include "gui/gui_internal.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Creates text labels, draws them and passes presses to their callback. A label gets its text at
// each draw, either from strCallback or by taking cb_data itself as the string, so that data must
// stay valid as long as the label is drawn. GUI_DrawLabel hands text, box and description to
// GUI_DrawLabelHelper, which needs no label object and can therefore draw for other widgets. The
// helper paints in a fixed order: background, box or fill, then text.
guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc, guiStrCallback_t strCallback,
    guiPressCallback_t pressCallback, const void *data)
{
    guiObject_t *obj = &label->header;
    memset(label, 0, sizeof(*label));
    place_object(obj, x, y, width, height, Label);
    if (pressCallback)
        obj->flags |= OBJ_SELECTABLE;
    connect_object(obj);
    label->desc = *desc;
    // A size of 0 means that the helper takes the size from the text at each draw, so box and fill
    // styles are dropped; an underline still works, as it follows the text width.
    if ((width == 0 || height == 0) && label->desc.style != LABEL_UNDERLINE)
        label->desc.style = LABEL_NO_BOX;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    label->cb_data = data;
    if (!label->desc.font) {
        label->desc.font = LABEL_FONT.font ? LABEL_FONT.font : DEFAULT_FONT.font;
    }
    return obj;
}

// Redraws only if something differs, so it can be called repeatedly at little cost. The
// description is stored as given, without the font fallback used at creation, so desc must name
// its font.
void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc)
{
    if (memcmp(&label->desc, desc, sizeof(*desc)) == 0)
        return;
    label->desc = *desc;
    _GUI_Redraw(&label->header);
}

static void draw_brackets(int x, int y, int w, int h)
{
    // Tall boxes (10x30) get brackets above and below with open sides; others (40x12) get them
    // left and right. The corners are cut by two pixels.
    if (h > 2 * w) {
        LCD_DrawLine(x, y + 2, x + 2, y, 0xFFFF);
        LCD_DrawLine(x + 2, y, x + w - 3, y, 0xFFFF);
        LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, 0xFFFF);
        LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, 0xFFFF);
        LCD_DrawLine(x + 2, y + h - 1, x + w - 3, y + h - 1, 0xFFFF);
        LCD_DrawLine(x + w - 3, y + h - 1, x + w - 1, y + h - 3, 0xFFFF);
    } else {
        LCD_DrawLine(x + 2, y, x, y + 2, 0xFFFF);
        LCD_DrawLine(x, y + 2, x, y + h - 3, 0xFFFF);
        LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, 0xFFFF);
        LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, 0xFFFF);
        LCD_DrawLine(x + w - 1, y + 2, x + w - 1, y + h - 3, 0xFFFF);
        LCD_DrawLine(x + w - 1, y + h - 3, x + w - 3, y + h - 1, 0xFFFF);
    }
}

void GUI_DrawLabelHelper(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const char *str,
    const struct LabelDesc *desc, uint8_t is_selected)
{
    if (!str)
        str = "";
    uint16_t txt_w, txt_h;
    // The font must be set before measuring, as the size of the text depends on it.
    LCD_SetFont(desc->font);
    LCD_GetStringDimensions(str, &txt_w, &txt_h);
    // One spare column: right-aligned text ends one pixel short of the box edge.
    txt_w++;
    if (w == 0)
        w = txt_w;
    if (h == 0)
        h = txt_h;
    GUI_DrawBackground(x, y, w, h);

    switch (desc->style) {
    case LABEL_BOX:
    case LABEL_BRACKET:
    case LABEL_SQUAREBOX:
        if (is_selected) {
            // Narrow boxes have no room for corners of radius 3.
            if (desc->style == LABEL_SQUAREBOX || w <= 4)
                LCD_FillRect(x, y, w, h, 0xFFFF);
            else
                LCD_FillRoundRect(x, y, w, h, 3, 0xFFFF);
        } else if (desc->style == LABEL_SQUAREBOX) {
            // A fill_color of 0 selects the outline instead of a fill.
            if (desc->fill_color)
                LCD_FillRect(x, y, w, h, desc->fill_color);
            else
                LCD_DrawRect(x, y, w, h, 0xFFFF);
        } else if (desc->style == LABEL_BRACKET) {
            draw_brackets(x, y, w, h);
        } else {
            LCD_DrawRoundRect(x, y, w, h, 3, 0xFFFF);
        }
        break;
    default:
        if (is_selected || desc->style == LABEL_INVERTED)
            LCD_FillRect(x, y, w, h, 0xFFFF);
        else if (desc->style == LABEL_FILL)
            LCD_FillRect(x, y, w, h, desc->fill_color);
        break;
    }

    int tx;
    // With w 40 and 19 pixel text, txt_w is 20: centred text starts at x + 11, right-aligned at x
    // + 20. Text that doesn't fit starts at x + 1, unless it is right-aligned; then it runs out to
    // the left.
    if (desc->align == ALIGN_RIGHT)
        tx = x + w - txt_w;
    else if (txt_w < w && desc->align != ALIGN_LEFT)
        tx = x + 1 + (w - txt_w + 1) / 2;
    else
        tx = x + 1;
    int ty = y + ((int)h - txt_h + 1) / 2;
    if (desc->style == LABEL_UNDERLINE)
        LCD_DrawFastHLine(x, ty + txt_h - 1, w, 0xFFFF);
    // Matches the cases filled with 0xFFFF above, where text in the normal colour could vanish.
    if (is_selected || desc->style == LABEL_INVERTED)
        LCD_SetFontColor(~desc->font_color);
    else
        LCD_SetFontColor(desc->font_color);
    LCD_PrintStringXY(tx, ty, str);
}

void GUI_DrawLabel(guiObject_t *obj)
{
    guiLabel_t *label = (guiLabel_t *)obj;
    const char *str = label->strCallback ? label->strCallback(obj, label->cb_data)
                                         : (const char *)label->cb_data;
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, obj->box.width, obj->box.height, str,
                        &label->desc, obj == objSELECTED);
}

uint8_t GUI_TouchLabel(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type)
{
    (void)coords;
    guiLabel_t *label = (guiLabel_t *)obj;
    if (label->pressCallback)
        label->pressCallback(obj, press_type, label->cb_data);
    // Returns 1 even when there is no callback.
    return 1;
}
