// The curve graph of the mixer and curve editors.
#include "gui/gui_internal.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Plots a function over a fixed value range, scaled to the object's box with integer arithmetic.
// Creation stores the range, the grid steps and the callbacks; drawing then asks CallBack for a y
// value per pixel column and point_cb for the marked points. Layers go from back to front:
// background, grid, axes, curve, points, outline. Screen y grows downward, so heights are
// subtracted from the bottom of the box.
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y,
    uint16_t gridx, uint16_t gridy, int16_t (*Callback)(int16_t xval, void *data),
    uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data),
    uint8_t (*touch_cb)(int16_t x, int16_t y, void *data), void *cb_data)
{
    guiObject_t *obj = &graph->header;
    memset(graph, 0, sizeof(*graph));
    place_object(obj, x, y, width, height, XYGraph);
    connect_object(obj);
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->CallBack = Callback;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = cb_data;
    return obj;
}

void GUI_DrawXYGraph(guiObject_t *obj)
{
    guiXYGraph_t *graph = (guiXYGraph_t *)obj;
    const guiBox_t *box = &obj->box;
    const int x = box->x, y = box->y, w = box->width, h = box->height;
    const int32_t min_x = graph->min_x, max_x = graph->max_x;
    const int32_t min_y = graph->min_y, max_y = graph->max_y;
    // Both ends belong to the range, so -100..100 spans 201 values. The 1 added also keeps the
    // largest value inside the box when a curve height is scaled.
    const int32_t span_x = max_x - min_x + 1, span_y = max_y - min_y + 1;

    LCD_FillRect(x, y, w, h, Display.xygraph.bg_color);
    if (w > 0 && h > 0 && span_x > 1 && span_y > 1) {   // a graph needs a range on both axes
        if (graph->grid_x) {
            for (int32_t v = min_x + graph->grid_x; v < max_x; v += graph->grid_x) {
                // Zero is left to the axis, which has its own colour.
                if (v == 0)
                    continue;
                LCD_DrawFastVLine(x + w * (v - min_x + 1) / span_x, y, h, Display.xygraph.grid_color);
            }
        }
        if (graph->grid_y) {
            for (int32_t v = min_y + graph->grid_y; v < max_y; v += graph->grid_y) {
                if (v == 0)
                    continue;
                LCD_DrawFastHLine(x, y + h - h * (v - min_y + 1) / span_y, w,
                                  Display.xygraph.grid_color);
            }
        }
        // Drawn when zero lies strictly inside the range; at an edge there is no axis line.
        if (min_x < 0 && max_x > 0)
            LCD_DrawFastVLine(x + (-min_x) * w / (max_x - min_x), y, h, Display.xygraph.axis_color);
        if (min_y < 0 && max_y > 0)
            LCD_DrawFastHLine(x, y + h - (-min_y) * h / (max_y - min_y), w,
                              Display.xygraph.axis_color);
        if (graph->CallBack) {
            int lastx = x, lasty = y + h - 1;
            for (int i = 0; i < w; i++) {
                // Spreads the range over the columns. With -100..100 and w 50, column 25 gives
                // -100 + 201 * 25 / 50 = 0.
                int32_t xval = min_x + span_x * i / w;
                int32_t yval = graph->CallBack(xval, graph->cb_data);
                // Height above the bottom: with h 50 and -100..100, a yval of 0 gives 50 * 100 /
                // 201 = 24, drawn at y + 25.
                int32_t row = h * (yval - min_y) / span_y;
                // Values beyond the graph's range stay on its edge, inside the box.
                if (row < 0)
                    row = 0;
                if (row > h - 1)
                    row = h - 1;
                int px = x + i, py = y + h - row - 1;
                // The first column has no point before it and only becomes the start of the next
                // line.
                if (i)
                    LCD_DrawLine(lastx, lasty, px, py, Display.xygraph.fg_color);
                lastx = px;
                lasty = py;
            }
        }
        if (graph->point_cb) {
            int16_t px, py;
            // point_cb returns 0 to end the list. pos is an int so that the limit of 256 can be
            // reached; a uint8_t would wrap and loop on.
            for (int pos = 0; pos < 256 && graph->point_cb(&px, &py, pos, graph->cb_data); pos++) {
                int cx = x + (px - min_x + 1) * w / span_x;
                int cy = y + h - (py - min_y + 1) * h / span_y;
                // A point is a 5 by 5 block around its centre, cut off at the box. One that lies
                // wholly outside ends up with x1 < x0 or y1 < y0 and is not drawn.
                int x0 = cx - 2 < x ? x : cx - 2, x1 = cx + 2 > x + w - 1 ? x + w - 1 : cx + 2;
                int y0 = cy - 2 < y ? y : cy - 2, y1 = cy + 2 > y + h - 1 ? y + h - 1 : cy + 2;
                if (x1 >= x0 && y1 >= y0)
                    LCD_FillRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1, Display.xygraph.point_color);
            }
        }
    }
    if (Display.xygraph.outline_color != Display.xygraph.bg_color)
        LCD_DrawRect(x, y, w, h, Display.xygraph.outline_color);
}
