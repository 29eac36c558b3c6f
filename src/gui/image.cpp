// Bitmap images drawn from BMP files, optionally selectable.
#include "gui/gui_internal.h"
#include "misc.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Creates image objects, draws them from their file, passes presses to their callback and swaps
// the picture later. Creation fills the struct and links it into the object list; GUI_DrawImage
// then takes path, offsets and box from it. Both change functions go through change_image, which
// returns early when nothing differs and otherwise asks for a redraw. The path is kept as a
// pointer, so its string must outlive the object's use of it.
static uint32_t path_crc(const char *file)
{
    return file ? Crc(file, strlen(file)) : 0;
}

static uint8_t is_transparent(const char *file)
{
    return file ? LCD_ImageIsTransparent(file) : 0;
}

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, uint16_t x_off, uint16_t y_off, const char *file,
    void (*CallBack)(guiObject_t *obj, int8_t press_type, const void *data),
    const void *cb_data)
{
    guiObject_t *obj = &image->header;
    // Must come first: it also clears the header, whose flags are built up with |= below.
    memset(image, 0, sizeof(*image));
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    image->callback = CallBack;
    image->cb_data = cb_data;
    image->crc = path_crc(file);
    place_object(obj, x, y, width, height, Image);
    if (CallBack)
        obj->flags |= OBJ_SELECTABLE;
    if (is_transparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    connect_object(obj);
    return obj;
}

// The box grown by one pixel on every side, cut at the screen's top and left
// edges (the unsigned coordinates would wrap there).
static void grown_box(const guiBox_t *box, int *x, int *y, int *w, int *h)
{
    *x = box->x - 1;
    *y = box->y - 1;
    *w = box->width + 2;
    *h = box->height + 2;
    // A box at x 0 with width 10 gives x 0 and w 11: the missing left column is dropped, the right
    // one stays.
    if (*x < 0) {
        *x = 0;
        *w -= 1;
    }
    if (*y < 0) {
        *y = 0;
        *h -= 1;
    }
}

void GUI_DrawImage(guiObject_t *obj)
{
    guiImage_t *image = (guiImage_t *)obj;
    const guiBox_t *box = &obj->box;
    int gx, gy, gw, gh;
    grown_box(box, &gx, &gy, &gw, &gh);
    // Clears one pixel beyond the box, so the frame of an earlier selection goes away too.
    GUI_DrawBackground(gx, gy, gw, gh);
    if (image->file)
        LCD_DrawWindowedImageFromFile(box->x, box->y, image->file, box->width, box->height,
                                      image->x_off, image->y_off);
    // The frame lies just outside the box and hides no image pixels; its top and left sides are
    // left out at the screen edge.
    if (obj == objSELECTED) {
        int right = box->x + box->width, bottom = box->y + box->height;
        if (box->y > 0)
            LCD_DrawFastHLine(gx, box->y - 1, gw, 0xFFFF);
        LCD_DrawFastHLine(gx, bottom, gw, 0xFFFF);
        if (box->x > 0)
            LCD_DrawFastVLine(box->x - 1, gy, gh, 0xFFFF);
        LCD_DrawFastVLine(right, gy, gh, 0xFFFF);
    }
}

uint8_t GUI_TouchImage(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type)
{
    (void)coords;
    guiImage_t *image = (guiImage_t *)obj;
    if (image->callback)
        image->callback(obj, press_type, image->cb_data);
    return 1;
}

static void change_image(guiImage_t *image, const char *file, uint16_t x_off, uint16_t y_off,
                         int resize)
{
    guiObject_t *obj = &image->header;
    uint32_t crc = path_crc(file);
    // The CRC covers the path text, not the file's contents. It catches a caller that reuses one
    // buffer for a new path, where the pointer alone looks unchanged.
    if (file == image->file && crc == image->crc && x_off == image->x_off && y_off == image->y_off)
        return;
    uint16_t w, h;
    if (resize && file && LCD_ImageDimensions(file, &w, &h)) {
        guiBox_t *box = &obj->box;
        // The redraw only covers the new, smaller box, so the strips it gives up are cleared here.
        // From 40x30 to 24x20 that is 40x10 at the bottom, then 16x20 at the right.
        if (h < box->height)
            GUI_DrawBackground(box->x, box->y + h, box->width, box->height - h);
        if (w < box->width)
            GUI_DrawBackground(box->x + w, box->y, box->width - w, h < box->height ? h : box->height);
        box->width = w;
        box->height = h;
    }
    image->file = file;
    image->crc = crc;
    image->x_off = x_off;
    image->y_off = y_off;
    if (is_transparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    else
        obj->flags &= ~OBJ_TRANSPARENT;
    _GUI_Redraw(obj);
}

void GUI_ChangeImage(guiImage_t *image, const char *file, uint16_t x_off, uint16_t y_off)
{
    change_image(image, file, x_off, y_off, 0);
}

void GUI_ReplaceImage(guiImage_t *image, const char *file, uint16_t x_off, uint16_t y_off)
{
    change_image(image, file, x_off, y_off, 1);
}
