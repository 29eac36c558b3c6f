// Push buttons: drawn rounded plates that act on release.
#include "gui/gui_internal.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Indexed by ImageNames; only the drawn 37x15 plate exists on this screen.
const struct ImageMap image_map[IMAGE_MAP_END] = {
    {NULL, 0, 0, 0, 0},
    {NULL, 0, 0, 0, 0},
    {NULL, 0, 0, 0, 0},
    {NULL, 0, 0, 0, 0},
    {NULL, 0, 0, 0, 0},
    {NULL, 0, 0, 0, 0},
    {NULL, 37, 15, 0, 0},
};

// Whatever type comes in, the result is the 37x15 entry, so GUI_ButtonWidth and GUI_ButtonHeight
// report 37 and 15 for each type.
static const struct ImageMap *button_face(enum ButtonType type)
{
    // The other button types have no face here; they get the drawn plate.
    (void)type;
    return &image_map[DRAW_BTN32_15];
}

// Shared constructor behind the three create calls. The record belongs to the caller and is linked
// by address, so it must outlive its place in the list.
static guiObject_t *create_button(guiButton_t *button, uint16_t x, uint16_t y,
    const struct ImageMap *image, guiStrCallback_t strCallback, guiButtonCallback_t CallBack,
    const void *cb_data)
{
    guiObject_t *obj = &button->header;
    // Clearing also wipes next and flags, so a record still in the list has to go through
    // GUI_RemoveObj before it is created again, or the objects behind it are lost.
    memset(button, 0, sizeof(*button));
    button->image = image;
    place_object(obj, x, y, image->width, image->height, Button);
    obj->flags |= OBJ_TRANSPARENT | OBJ_SELECTABLE;
    connect_object(obj);
    button->desc.font = DEFAULT_FONT.font;
    button->strCallback = strCallback;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->flags |= BUTTON_ENABLED;
    return obj;
}

guiObject_t *GUI_CreateButton(guiButton_t *button, uint16_t x, uint16_t y, enum ButtonType type,
    guiStrCallback_t strCallback, guiButtonCallback_t CallBack, const void *cb_data)
{
    return create_button(button, x, y, button_face(type), strCallback, CallBack, cb_data);
}

guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc, guiStrCallback_t strCallback,
    guiButtonCallback_t CallBack, const void *cb_data)
{
    guiObject_t *obj = create_button(button, x, y, button_face(BUTTON_VUZE10), strCallback,
                                     CallBack, cb_data);
    // The copy overwrites the default font that create_button set, hence the second font check
    // below.
    button->desc = *desc;
    if (!button->desc.font)
        button->desc.font = DEFAULT_FONT.font;   // 0: the theme's default
    // A width or height of 0 is kept and makes GUI_DrawButton use the measured text size on that
    // side.
    obj->box.width = width;
    obj->box.height = height;
    return obj;
}

guiObject_t *GUI_CreateIcon(guiButton_t *button, uint16_t x, uint16_t y,
    const struct ImageMap *image, guiButtonCallback_t CallBack, const void *cb_data)
{
    return create_button(button, x, y, image, NULL, CallBack, cb_data);
}

uint16_t GUI_ButtonWidth(enum ButtonType type)
{
    return button_face(type)->width;
}

uint16_t GUI_ButtonHeight(enum ButtonType type)
{
    return button_face(type)->height;
}

void GUI_DrawButton(guiObject_t *obj)
{
    guiButton_t *button = (guiButton_t *)obj;
    // Without a text callback, cb_data itself is the text, so it must then be NULL or a C string.
    const char *str = button->strCallback ? button->strCallback(obj, button->cb_data)
                                          : (const char *)button->cb_data;
    if (!str)
        str = "";
    uint16_t txt_w = 0, txt_h = 0;
    LCD_SetFont(button->desc.font);
    LCD_GetStringDimensions(str, &txt_w, &txt_h);
    uint16_t x = obj->box.x, y = obj->box.y;
    uint16_t w = obj->box.width ? obj->box.width : txt_w;
    uint16_t h = obj->box.height ? obj->box.height : txt_h;
    // Selection inverts the plate: filled with 0xFFFF, text in 0. Otherwise the plate is cleared,
    // and the outline is what shows that the button is enabled.
    if (obj == objSELECTED) {
        LCD_FillRoundRect(x, y, w, h, 3, 0xFFFF);
        LCD_SetFontColor(0);
    } else {
        LCD_FillRoundRect(x, y, w, h, 3, 0);
        if (button->flags & BUTTON_ENABLED)
            LCD_DrawRoundRect(x, y, w, h, 3, 0xFFFF);
        LCD_SetFontColor(0xFFFF);
    }
    // Centres text narrower than the box: with width 37 and text 20 wide, (37 - 20) / 2 + 1 gives
    // x + 9. Wider text starts at x + 1.
    int tx = txt_w < obj->box.width ? x + (obj->box.width - txt_w) / 2 + 1 : x + 1;
    int ty = txt_h < obj->box.height ? y + (obj->box.height - txt_h) / 2 + 1 : y;
    LCD_PrintStringXY(tx, ty, str);
}

void GUI_ButtonEnable(guiObject_t *obj, uint8_t enable)
{
    guiButton_t *button = (guiButton_t *)obj;
    uint8_t old = button->flags;
    if (enable)
        button->flags |= BUTTON_ENABLED;
    else
        button->flags &= ~BUTTON_ENABLED;
    if (old != button->flags)
        _GUI_Redraw(obj);
}

uint8_t GUI_IsButtonEnabled(guiObject_t *obj)
{
    return (((guiButton_t *)obj)->flags & BUTTON_ENABLED) ? 1 : 0;
}

uint8_t GUI_IsButtonLongPress(guiObject_t *obj)
{
    return (((guiButton_t *)obj)->flags & BUTTON_LONGPRESSED) ? 1 : 0;
}

uint8_t GUI_TouchButton(guiObject_t *obj, int8_t press_type)
{
    guiButton_t *button = (guiButton_t *)obj;
    if (press_type == 0) {
        // The long-press bit spans one press: cleared at type 0, set at type 1 and still set at
        // the release, so CallBack can ask GUI_IsButtonLongPress.
        button->flags &= ~BUTTON_LONGPRESSED;
        _GUI_Redraw(obj);
        return 1;
    }
    if (press_type == 1) {
        button->flags |= BUTTON_LONGPRESSED;
        return 0;
    }
    _GUI_Redraw(obj);
    // The callback comes last because it may remove the button or its page; nothing here reads the
    // record afterwards.
    if (button->CallBack)
        button->CallBack(obj, button->cb_data);
    return 1;
}
