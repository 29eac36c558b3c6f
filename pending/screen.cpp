// Weak stand-ins for the handset's raw LCD pixel writer until the target's
// own lands; they keep a plain 128x64 image so the drawing layer can be tested.
#include "screen/128x64x1/lcd.h"
#include <string.h>

__attribute__((weak)) uint8_t pending_lcd_image[LCD_HEIGHT][LCD_WIDTH];
static struct {
    unsigned xstart, xend, ystart, yend, x, y;
    int dir;
} win;

__attribute__((weak)) void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1,
                                         unsigned int y1, enum DrawDir dir)
{
    win.xstart = win.x = x0;
    win.xend = x1;
    win.ystart = y0;
    win.yend = y1;
    win.dir = dir == DRAW_SWNE ? -1 : 1;
    win.y = dir == DRAW_SWNE ? y1 : y0;
}

__attribute__((weak)) void LCD_DrawPixel(unsigned int color)
{
    if (win.x < LCD_WIDTH && win.y < LCD_HEIGHT)
        pending_lcd_image[win.y][win.x] = color ? 1 : 0;
    win.x++;
    if (win.x > win.xend) {
        win.x = win.xstart;
        win.y += win.dir;
    }
}

__attribute__((weak)) void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color)
{
    win.xstart = win.x = x;
    win.y = y;
    LCD_DrawPixel(color);
}

__attribute__((weak)) void LCD_DrawStop(void) {}
__attribute__((weak)) void LCD_ForceUpdate(void) {}
__attribute__((weak)) void LCD_Clear(unsigned int color)
{
    (void)color;
    memset(pending_lcd_image, 0, sizeof(pending_lcd_image));
}
