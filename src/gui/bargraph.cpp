// Bar graphs (channel bars) and trim indicators.
#include "gui/gui_internal.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Shows a number from a callback as a filled bar or as a trim marker. Creation clears the caller's
// graph before placing and connecting it, then stores range, direction and callback.
// GUI_DrawBarGraph fetches the value at each draw, clamps it to the range and picks the shape by
// direction; the trim code relies on that clamping and on a range above zero.
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, int16_t min, int16_t max, uint8_t direction,
    int32_t (*Callback)(void *data), void *cb_data)
{
    guiObject_t *obj = &graph->header;
    memset(graph, 0, sizeof(*graph));
    place_object(obj, x, y, width, height, BarGraph);
    connect_object(obj);
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = Callback;
    graph->cb_data = cb_data;
    return obj;
}

// Lines cut to the screen: ticks stand one pixel outside the box.
static void vline(int x, int y, int h)
{
    // The part above the screen is cut off: y -1 with h 2 becomes y 0 with h 1.
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x < 0 || x >= GUI_SCREEN_W || h <= 0)
        return;
    LCD_DrawFastVLine(x, y, h, 0xFFFF);
}

static void hline(int x, int y, int w)
{
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0 || y >= GUI_SCREEN_H || w <= 0)
        return;
    LCD_DrawFastHLine(x, y, w, 0xFFFF);
}

// Fill a part of the bar that holds no value.
static void bar_rest(int x, int y, int w, int h, const struct disp_bargraph *part)
{
    if (w <= 0 || h <= 0)
        return;
    if (Display.flags & BAR_TRANSPARENT)
        GUI_DrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, part->bg_color);
}

static void draw_trim(const guiBarGraph_t *graph, int32_t value)
{
    const guiBox_t *box = &graph->header.box;
    int x = box->x, y = box->y, w = box->width, h = box->height;
    int32_t min = graph->min, max = graph->max, range = max - min;
    // Clears only the inside, so the outline drawn by GUI_DrawBarGraph survives.
    if (w > 2 && h > 2)
        GUI_DrawBackground(x + 1, y + 1, w - 2, h - 2);
    // Symmetric ranges from 101 to 200 get extra ticks where -100 and 100 lie.
    int extended = max > 100 && max <= 200 && (min == -max);
    int centre = value == (max + min) / 2;
    if (graph->direction == TRIM_VERTICAL) {
        int yc = y + (h - 1) / 2;
        // Each tick is two pixels long, one outside the box and one on its edge.
        hline(x - 1, yc, 2);
        hline(x + w - 1, yc, 2);
        if (extended) {
            for (int v = -100; v <= 100; v += 200) {
                // With min -200, max 200 and h 41, -100 lies 10 rows above the bottom row and 100
                // lies 30 above it.
                int off = (v - min) * (h - 1) / range;
                hline(x - 1, y + h - off - 1, 2);
                hline(x + w - 1, y + h - off - 1, 2);
            }
        }
        // Screen y grows downwards, so the offset is taken from the bottom: min lands on the last
        // row, max on the first. For -100..100, h 41 and value 50 the offset is 30, giving y + 10.
        int my = y + h - (h - 1) * (value - min) / range - 1;
        if (centre)
            LCD_FillRect(x, my - 1, w, 3, 0xFFFF);
        else
            hline(x, my, w);
        return;
    }
    int xc = x + (w - 1) / 2;
    vline(xc, y - 1, 2);
    vline(xc, y + h - 1, 2);
    if (extended) {
        for (int v = -100; v <= 100; v += 200) {
            int off = (v - min) * (w - 1) / range;
            vline(x + off, y - 1, 2);
            vline(x + off, y + h - 1, 2);
        }
    }
    int off = (w - 1) * (value - min) / range;
    // The other horizontal direction is mirrored, with min at the right edge.
    int mx = graph->direction == TRIM_HORIZONTAL ? x + off : x + w - off - 1;
    // The centre marker is three pixels wide. At mx 0 its left column would be off the screen, so
    // it starts at 0 with width 2.
    if (centre)
        LCD_FillRect(mx - 1 < 0 ? 0 : mx - 1, y, mx - 1 < 0 ? 2 : 3, h, 0xFFFF);
    else
        vline(mx, y, h);
}

void GUI_DrawBarGraph(guiObject_t *obj)
{
    // The cast back from the object needs header to stay the first member of guiBarGraph_t.
    guiBarGraph_t *graph = (guiBarGraph_t *)obj;
    const guiBox_t *box = &obj->box;
    // Relies on the order of the direction values: bars up to BAR_VERTICAL, trims after it.
    const struct disp_bargraph *part =
        graph->direction <= BAR_VERTICAL ? &Display.bargraph : &Display.trim;
    LCD_DrawRect(box->x, box->y, box->width, box->height, part->outline_color);
    int32_t value = graph->CallBack ? graph->CallBack(graph->cb_data) : 0;
    if (value > graph->max)
        value = graph->max;
    if (value < graph->min)
        value = graph->min;
    // The outline is already drawn here. Past this check range is at least 1, which the divisions
    // below and in draw_trim need.
    if (graph->direction > TRIM_VERTICAL || graph->max <= graph->min)
        return;   // an empty range has no scale to draw on
    int x = box->x + 1, y = box->y + 1, w = box->width - 2, h = box->height - 2;
    if (w < 0 || h < 0)
        return;
    int32_t range = graph->max - graph->min;
    switch (graph->direction) {
    case BAR_HORIZONTAL: {
        // With w 98, range -125..125 and value 0 this gives 98 * 125 / 250 = 49 filled columns;
        // min gives 0 and max the full width.
        int f = w * (value - graph->min) / range;
        if (f > 0)
            LCD_FillRect(x, y, f, h, 0xFFFF);
        bar_rest(x + f, y, w - f, h, part);
        break;
    }
    case BAR_VERTICAL: {
        int f = h * (value - graph->min) / range;
        // Fills from the bottom up, leaving the rest above.
        if (f > 0)
            LCD_FillRect(x, y + h - f, w, f, 0xFFFF);
        bar_rest(x, y, w, h - f, part);
        break;
    }
    default:
        // Works from the outer box, not from the inset x, y, w and h used for bars.
        draw_trim(graph, value);
        break;
    }
}
