// Filled or outlined rectangles; pages draw extra content in the callback.
#include "gui/gui_internal.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Sets up a rectangle in memory the caller provides and later paints it from its own copy of the
// label description. The structure is zeroed before place_object fills the header inside it.
// Drawing goes fill, outline, callback, so the callback's content lies on top.
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc,
    void (*CallBack)(guiObject_t *obj, const void *data), const void *data)
{
    guiObject_t *obj = &rect->header;
    memset(rect, 0, sizeof(*rect));
    place_object(obj, x, y, width, height, Rect);
    connect_object(obj);
    rect->desc = *desc;
    rect->CallBack = CallBack;
    rect->cbData = data;
    return obj;
}

guiObject_t *GUI_CreateRect(guiRect_t *rect, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc)
{
    return GUI_CreateRectCB(rect, x, y, width, height, desc, NULL, NULL);
}

void GUI_DrawRect(guiObject_t *obj)
{
    guiRect_t *rect = (guiRect_t *)obj;
    const guiBox_t *box = &obj->box;
    if (rect->desc.style == LABEL_TRANSPARENT)
        GUI_DrawBackground(box->x, box->y, box->width, box->height);
    else
        LCD_FillRect(box->x, box->y, box->width, box->height, rect->desc.fill_color);
    // An opaque rectangle skips the outline when it has the fill's colour, as it would not show. A
    // transparent one painted no fill_color, so that comparison means nothing there and the
    // outline is drawn.
    if (rect->desc.style == LABEL_TRANSPARENT || rect->desc.fill_color != rect->desc.outline_color)
        LCD_DrawRect(box->x, box->y, box->width, box->height, rect->desc.outline_color);
    if (rect->CallBack)
        rect->CallBack(obj, rect->cbData);
}
