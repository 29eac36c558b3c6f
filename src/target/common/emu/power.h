#pragma once
#include <stdint.h>

// Power, backlight, contrast, vibration and buzzer of the handset.

void PWR_Init(void);
uint16_t PWR_ReadVoltage(void);      // mV
void PWR_JumpToProgrammer(void);
int PWR_CheckPowerSwitch(void);      // processes pending events; 1 after a power-off request
[[noreturn]] void PWR_Shutdown(void);  // stops the tick and exits with status 0, no save

void BACKLIGHT_Init(void);
void BACKLIGHT_Brightness(unsigned brightness);
void LCD_Contrast(unsigned contrast);

void VIBRATINGMOTOR_Init(void);
void VIBRATINGMOTOR_Start(void);
void VIBRATINGMOTOR_Stop(void);

// The sound output prints "beep" for every start. The notes sound where an
// output is set (the window's tone generator); without one (the headless
// handset, the tests) next_note_cb is never called. Main loop only.
struct EmuBuzzer {
    void (*init)(void);
    void (*set_frequency)(unsigned frequency, unsigned volume);   // Hz, 0..100
    void (*start)(unsigned msec, uint16_t (*next_note_cb)(void));
    void (*stop)(void);
};
void SOUND_SetOutput(const struct EmuBuzzer *output);   // null: silent
void SOUND_Init(void);
void SOUND_SetFrequency(unsigned frequency, unsigned volume);
void SOUND_Start(unsigned msec, uint16_t (*next_note_cb)(void), uint8_t vibrate);
void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next_note_cb)(void));
void SOUND_Stop(void);

int AUDIO_send_char(char c);
void _usleep(uint32_t usec);         // resumes after interruptions for the remaining time
