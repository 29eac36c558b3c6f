#pragma once
// Drawing on the 128x64 one-bit LCD: shapes, 16-bit BMP images, run-length
// images, the USB logo, and text in the bitmap fonts of media/*.fon.
// Colours: 0 is background, any other value foreground.
#include <stdint.h>

#define LCD_WIDTH 128
#define LCD_HEIGHT 64

// The raw pixel writer of the handset's LCD image (LCD_DrawStart, LCD_DrawPixel,
// LCD_DrawPixelXY, LCD_DrawStop, LCD_Clear, LCD_ForceUpdate, enum DrawDir).
#if __has_include("target/emu_rara7z/lcd_target.h")
#include "target/emu_rara7z/lcd_target.h"
#else
enum DrawDir { DRAW_NWSE = 0, DRAW_SWNE = 1 };
void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                   enum DrawDir dir);
void LCD_DrawPixel(unsigned int color);
void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color);
void LCD_DrawStop(void);
void LCD_Clear(unsigned int color);
void LCD_ForceUpdate(void);
#endif

// ------------------------------------------------------------------ shapes
void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color);
void LCD_DrawFastHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t color);
// Dashes of `space` pixels, starting with a gap: pixel i is drawn when i / space is odd.
void LCD_DrawDashedHLine(int16_t x, int16_t y, int16_t w, int16_t space, uint16_t color);
void LCD_DrawDashedVLine(int16_t x, int16_t y, int16_t h, int16_t space, uint16_t color);
void LCD_DrawLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color);
void LCD_DrawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
void LCD_DrawRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);
void LCD_FillRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);
void LCD_DrawCircle(uint16_t x0, uint16_t y0, uint16_t r, uint16_t color);
void LCD_FillCircle(uint16_t x0, uint16_t y0, uint16_t r, uint16_t color);
void LCD_DrawTriangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2,
                      uint16_t y2, uint16_t color);
void LCD_FillTriangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2,
                      uint16_t y2, uint16_t color);

// ------------------------------------------------------------------ images
// 16-bit BMP files: 5-6-5 (opaque) or 1-5-5-5 (bit 15 set = opaque pixel).
uint8_t LCD_ImageIsTransparent(const char *file);
uint8_t LCD_ImageDimensions(const char *file, uint16_t *w, uint16_t *h);
// The w x h part of the image starting at image pixel (x_off, y_off), drawn at
// (x, y); a negative w or h means the full image width or height.
void LCD_DrawWindowedImageFromFile(uint16_t x, uint16_t y, const char *file, int16_t w,
                                   int16_t h, uint16_t x_off, uint16_t y_off);
void LCD_DrawImageFromFile(uint16_t x, uint16_t y, const char *file);
// Runs (bit 7 colour, bits 0-6 length) into the window the caller opened.
void LCD_DrawRLE(const uint8_t *data, int len, uint32_t color);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);

// ------------------------------------------------------------------- fonts
#define FONT_MAX_NAMES 10
// Empties the font-name registry and closes the current font (start-up, tests).
void FONT_Init(void);
// Font number (1-10) for a font name, registering it if new; 0 when full.
uint8_t FONT_GetFromString(const char *name);
uint8_t LCD_SetFont(unsigned int font);   // returns the previous font number
uint8_t LCD_GetFont(void);
void LCD_SetFontColor(uint16_t color);
void LCD_SetXY(unsigned int x, unsigned int y);
void LCD_PrintCharXY(unsigned int x, unsigned int y, uint32_t c);
void LCD_PrintChar(uint32_t c);           // a line feed returns to the x of LCD_SetXY
void LCD_PrintString(const char *str);    // UTF-8
void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str);
void LCD_GetCharDimensions(uint32_t c, uint16_t *width, uint16_t *height);
void LCD_GetStringDimensions(const char *str, uint16_t *width, uint16_t *height);
