// The raw pixel writer of the LCD image in the gui record; the platform shows
// the image (the window redraws its image box, the headless handset keeps it
// for its screenshots).
#include "target/emu_rara7z/lcd_target.h"

#include <string.h>

#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"

volatile uint8_t LCD_changed;

void LCD_Init(void)
{
    GUI_Clear();
    LCD_changed = 0;
    emu_platform->lcd_init();
    gui.init = 1;
}

void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                   enum DrawDir dir)
{
    gui.xstart = (uint16_t)x0;
    gui.xend = (uint16_t)x1;
    gui.ystart = (uint16_t)y0;
    gui.yend = (uint16_t)y1;
    gui.x = (uint16_t)x0;
    if (dir == DRAW_SWNE) {
        gui.y = (uint16_t)y1;
        gui.dir = -1;
    } else {
        gui.y = (uint16_t)y0;
        gui.dir = 1;
    }
    emu_platform->poll();
}

void LCD_DrawPixel(unsigned int color)
{
    if (gui.x < LCD_WIDTH_PX && gui.y < LCD_HEIGHT_PX) {
        uint8_t shade = color ? GUI_SHADE_SET : GUI_SHADE_CLEAR;
        uint8_t *p = &gui.image[(gui.y * LCD_WIDTH_PX + gui.x) * 3];
        p[0] = p[1] = p[2] = shade;
    }
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = (uint16_t)(gui.y + gui.dir);
    }
}

void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color)
{
    gui.xstart = (uint16_t)x;
    gui.x = (uint16_t)x;
    gui.y = (uint16_t)y;
    LCD_DrawPixel(color);
}

void LCD_DrawStop(void)
{
    LCD_changed = 1;
}

void LCD_ForceUpdate(void)
{
    if (LCD_changed) {
        LCD_changed = 0;
        emu_platform->lcd_show();
    }
}

// The colour is not used: the image is cleared to the background shade.
void LCD_Clear(unsigned int color)
{
    (void)color;
    memset(gui.image, GUI_SHADE_CLEAR, sizeof(gui.image));
    LCD_changed = 1;
}

int LCD_GetPixel(unsigned int x, unsigned int y)
{
    if (x >= LCD_WIDTH_PX || y >= LCD_HEIGHT_PX)
        return 0;
    return gui.image[(y * LCD_WIDTH_PX + x) * 3] == GUI_SHADE_SET;
}
