#pragma once
#include <stdint.h>

// This handset's LCD: the window (or the headless handset) and the raw pixel writer.

enum DrawDir { DRAW_NWSE = 0, DRAW_SWNE = 1 };   // top to bottom, bottom to top

void LCD_Init(void);
void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                   enum DrawDir dir);
void LCD_DrawPixel(unsigned int color);
void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color);
void LCD_DrawStop(void);
void LCD_ForceUpdate(void);
void LCD_Clear(unsigned int color);
extern volatile uint8_t LCD_changed;   // drawing finished since the image was last shown
// 1 when the pixel at column x, row y is set (dark); 0 when clear or outside.
int LCD_GetPixel(unsigned int x, unsigned int y);
