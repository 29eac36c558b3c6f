// The scroll bar at the right edge of a scrollable list (display only here).
#include "gui/gui_internal.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Shows a position among num_items as a thumb inside a framed bar. GUI_SetScrollbar stores the
// position and asks for a redraw, and GUI_DrawScrollbar turns it into pixels; the callback and
// parent are just stored.
#define SCROLLBAR_WIDTH 4
#define THUMB_HEIGHT 6

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, uint16_t x, uint16_t y,
    uint16_t height, uint8_t num_items, guiObject_t *parent,
    int (*press_cb)(guiObject_t *obj, uint8_t pos, int8_t direction, void *data), void *data)
{
    guiObject_t *obj = &scrollbar->header;
    memset(scrollbar, 0, sizeof(*scrollbar));
    place_object(obj, x, y, SCROLLBAR_WIDTH, height, Scrollbar);
    connect_object(obj);
    scrollbar->num_items = num_items;
    scrollbar->cur_pos = 0;
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    return obj;
}

void GUI_DrawScrollbar(guiObject_t *obj)
{
    guiScrollbar_t *scrollbar = (guiScrollbar_t *)obj;
    const guiBox_t *box = &obj->box;
    // One item or none has no position to show, and the division by num_items - 1 below needs at
    // least two.
    if (scrollbar->num_items < 2)
        return;
    GUI_DrawBackground(box->x, box->y, box->width, box->height);
    LCD_DrawRect(box->x, box->y, box->width, box->height, 0xFFFF);
    // A position past the end is drawn as the last item, which keeps the thumb in the bar.
    int pos = scrollbar->cur_pos < scrollbar->num_items ? scrollbar->cur_pos
                                                        : scrollbar->num_items - 1;
    int travel = box->height > THUMB_HEIGHT ? box->height - THUMB_HEIGHT : 0;
    int thumb = box->height < THUMB_HEIGHT ? box->height : THUMB_HEIGHT;
    // Position 0 touches the top and the last item the bottom. With height 46 and 11 items travel
    // is 40, so position 5 lies 20 pixels down and position 10 lies 40 down, ending at 46.
    LCD_FillRect(box->x, box->y + travel * pos / (scrollbar->num_items - 1), box->width, thumb,
                 0xFFFF);
}

void GUI_SetScrollbar(guiScrollbar_t *scrollbar, uint8_t pos)
{
    if (scrollbar->cur_pos == pos)
        return;
    scrollbar->cur_pos = pos;
    _GUI_Redraw(&scrollbar->header);
}

uint8_t GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar)
{
    return scrollbar->num_items;
}

uint8_t GUI_TouchScrollbar(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type)
{
    // No button or touch event is routed to the bar on this handset.
    (void)obj;
    (void)coords;
    (void)press_type;
    return 0;
}
