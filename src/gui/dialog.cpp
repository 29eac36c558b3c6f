// Modal dialogs: a framed message with "Ok" and/or "Cancel".
#include "gui/gui_internal.h"
#include "config/display.h"
#include "config/language.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

#define DIALOG_BUTTON_W 37
#define DIALOG_BUTTON_H 15

static guiObject_t *previous_selected_obj;

static const char *ok_string(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Ok");
}

static const char *cancel_string(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Cancel");
}

static void ok_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((guiDialog_t *)data, 1);
}

static void cancel_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((guiDialog_t *)data, 0);
}

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const char *title, guiDialogStrCallback_t string_cb,
    guiDialogCallback_t CallBack, enum DialogType dgType, void *data)
{
    guiObject_t *obj = &dialog->header;
    memset(dialog, 0, sizeof(*dialog));
    place_object(obj, x, y, width, height, Dialog);
    obj->flags |= OBJ_MODAL;
    connect_object(obj);
    dialog->string_cb = string_cb;
    dialog->title = title;
    dialog->CallBack = CallBack;
    dialog->cbData = data;
    dialog->txtbox.x = x + 10;

    int by = y + height - DIALOG_BUTTON_H - 3;
    guiObject_t *last = NULL;
    switch (dgType) {
    case dtOkCancel:
        GUI_CreateButton(&dialog->but1, x + (width - 2 * DIALOG_BUTTON_W) / 2 - 1, by,
                         BUTTON_VUZE10, ok_string, ok_press, dialog);
        last = GUI_CreateButton(&dialog->but2, x + width / 2 + 1, by, BUTTON_VUZE10,
                                cancel_string, cancel_press, dialog);
        break;
    case dtOk:
        last = GUI_CreateButton(&dialog->but1, x + (width - DIALOG_BUTTON_W) / 2, by,
                                BUTTON_VUZE10, ok_string, ok_press, dialog);
        break;
    case dtCancel:
        last = GUI_CreateButton(&dialog->but1, x + (width - DIALOG_BUTTON_W) / 2, by,
                                BUTTON_VUZE10, cancel_string, cancel_press, dialog);
        break;
    default:
        break;
    }
    objDIALOG = dialog;
    GUI_HandleModalButtons(1);
    previous_selected_obj = objSELECTED;
    // Without buttons nothing under the dialog may take Enter.
    objSELECTED = last;
    objModalButton = last;
    return obj;
}

void GUI_DialogDrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    LCD_FillRect(x, y, w, h, 0);
}

void GUI_DrawDialog(guiObject_t *obj)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    const guiBox_t *box = &obj->box;
    // A full repaint has cleared the frame too, so it is drawn again then.
    if (dialog->txtbox.width && dialog->txtbox.height && !FullRedraw) {
        GUI_DialogDrawBackground(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width,
                                 dialog->txtbox.height);
    } else {
        LCD_FillRect(box->x, box->y, box->width, box->height, 0);
        LCD_DrawRoundRect(box->x, box->y, box->width, box->height, 3, 0xFFFF);
        if (box->width > 2 && box->height > 2)
            LCD_DrawRoundRect(box->x + 1, box->y + 1, box->width - 2, box->height - 2, 3, 0xFFFF);
    }
    const char *str = dialog->string_cb ? dialog->string_cb(obj, dialog->cbData)
                                        : (const char *)dialog->cbData;
    if (!str)
        str = "";
    LCD_SetFont(DIALOGBODY_FONT.font);
    LCD_SetFontColor(DIALOGBODY_FONT.font_color);
    uint16_t w, h;
    LCD_GetStringDimensions(str, &w, &h);
    dialog->txtbox.width = w;
    dialog->txtbox.height = h;
    // A message taller than the space above the buttons starts above the
    // frame; only a position above the screen is kept on it (it would wrap).
    int ty = box->y + ((int)box->height - h - DIALOG_BUTTON_H) / 2;
    dialog->txtbox.y = ty < 0 ? 0 : ty;
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, str);
}

// Whether obj is still an object of the screen: in the main list or in the
// row list of one of its scrollables.
static int still_linked(guiObject_t *obj)
{
    return GUI_IsLinked(obj) || GUI_FindScrollableParent(obj) != NULL;
}

void DialogClose(guiDialog_t *dialog, uint8_t state)
{
    void *data = dialog->string_cb ? dialog->cbData : NULL;
    guiDialogCallback_t cb = dialog->CallBack;
    guiObject_t *prev = previous_selected_obj;
    previous_selected_obj = NULL;
    GUI_RemoveObj(&dialog->header);
    if (cb)
        cb(state, data);
    if (objDIALOG) {
        // The callback opened the next dialog: it gives the selection back later.
        if (!previous_selected_obj)
            previous_selected_obj = prev;
        return;
    }
    // The callback may have closed the page and released the object.
    if (prev && still_linked(prev))
        GUI_SetSelected(prev);
}
