#pragma once
#include <stdint.h>

// The handset body without its toolkit: the window record, the key map and
// key handling, the raw inputs. The window classes only forward events here.

#define LCD_WIDTH_PX 128
#define LCD_HEIGHT_PX 64
#define GUI_SCALE 2
#define GUI_NUM_RAW 14
#define GUI_NUM_FINAL 12

class Fl_Output;

struct Gui {
    uint16_t xstart, xend;
    uint16_t ystart, yend;
    uint16_t x, y;
    int8_t dir;
    uint32_t buttons;
    int throttle, rudder, elevator, aileron;
    int aux2, aux3, aux4, aux5, aux6, aux7;
    int rud_dr, ail_dr, ele_dr, dr, gear, mix, fmod, hold, trn;
    uint8_t powerdown;
    uint8_t mouse;
    uint16_t mousex, mousey;
    Fl_Output *raw[GUI_NUM_RAW];
    Fl_Output *final[GUI_NUM_FINAL];
    uint8_t image[LCD_WIDTH_PX * LCD_HEIGHT_PX * 3];
    uint8_t scaled_img[LCD_WIDTH_PX * GUI_SCALE * LCD_HEIGHT_PX * GUI_SCALE * 3];
    uint8_t init;
};
extern struct Gui gui;

#define GUI_SHADE_SET 0x00
#define GUI_SHADE_CLEAR 0xAA

// Key codes of the toolkit (X keysyms) the key map uses.
#define KEY_LEFT 0xFF51
#define KEY_UP 0xFF52
#define KEY_RIGHT 0xFF53
#define KEY_DOWN 0xFF54
#define KEY_RETURN 13
#define KEY_ESCAPE 0xFF1B
// The toolkit's codes of the Return and keypad Enter keys (typed text "\r").
#define KEY_TK_RETURN 0xFF0D
#define KEY_TK_KP_ENTER 0xFF8D

// Button bit for a key (text: the typed text, may be null); -1 when none.
int GUI_GetButton(int key, const char *text, int shift);
// Key down: a button, the power switch or a control step. 1 when the key was known.
int GUI_KeyDown(int key, const char *text, int shift);
// Key up: releases the key's button by its key code (the toolkit's text on a
// key up is the last key down's), also when Shift went up first.
void GUI_KeyUp(int key, const char *text, int shift);
// 1 when key is a control key (stick step, switch, power) of the key map.
int GUI_IsControlKey(int key);
// Mouse over the image: column 0..255, row 0..127 of the magnified image.
void GUI_Mouse(int pressed, int col, int row);
void GUI_Clear(void);           // the record to zero, touch calibration to identity
                                // (and every stick back to the keys)
void set_stick_positions(void);

uint32_t ScanButtons(void);     // bit i while button i + 1 is held

// A gamepad's analog position (-10000..10000) of stick input 1..4, read by
// the tick from then on. A key step of that stick hands it back to the keys,
// starting from the step nearest the gamepad's position.
#define GUI_STICK_KEYS INT32_MIN
void GUI_SetAnalogStick(int input, int32_t value);
int32_t GUI_AnalogStick(int input);   // GUI_STICK_KEYS while the keys move it
void GUI_ReleaseAnalogSticks(void);   // every stick back to its keys' position

void CHAN_Init(void);
int32_t CHAN_ReadInput(int channel);     // -10000 .. 10000
int32_t CHAN_ReadRawInput(int channel);
void CHAN_SetSwitchCfg(const char *str);

struct touch { uint16_t x, y, z1, z2; };
void SPITouch_Init(void);
struct touch SPITouch_GetCoords(void);
int SPITouch_IRQ(void);
void SPITouch_Calibrate(int32_t xscale, int32_t yscale, int32_t xoff, int32_t yoff);
