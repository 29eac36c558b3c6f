// Power switch, backlight, contrast, vibration and buzzer replacements.
#include "target/common/emu/power.h"

#include <stdlib.h>

#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"
#include "target/common/filesystems/tfp_printf.h"

#define SUPPLY_MV 5100

void PWR_Init(void) {}
uint16_t PWR_ReadVoltage(void) { return SUPPLY_MV; }
void PWR_JumpToProgrammer(void) {}

// Every busy wait of the firmware polls the power switch, so a second poll in
// the same millisecond is a wait: it waits for the clock to move on (and the
// headless handset advances its virtual clock there).
int PWR_CheckPowerSwitch(void)
{
    static uint32_t last_ms;
    static uint8_t polled;
    uint32_t now = CLOCK_getms();
    if (polled && now == last_ms)
        emu_platform->wait_tick();
    else
        emu_platform->poll();
    polled = 1;
    last_ms = CLOCK_getms();
    return gui.powerdown;
}

void PWR_Shutdown(void)
{
    CLOCK_Stop();
    exit(0);
}

void BACKLIGHT_Init(void) {}
void BACKLIGHT_Brightness(unsigned brightness) { tfp_printf("Backlight: %d\n", brightness); }
void LCD_Contrast(unsigned contrast) { tfp_printf("Contrast: %d\n", contrast); }

void VIBRATINGMOTOR_Init(void) {}
void VIBRATINGMOTOR_Start(void) {}
void VIBRATINGMOTOR_Stop(void) {}

static const struct EmuBuzzer *buzzer;

void SOUND_SetOutput(const struct EmuBuzzer *output)
{
    buzzer = output;
}

void SOUND_Init(void)
{
    if (buzzer)
        buzzer->init();
}

void SOUND_SetFrequency(unsigned frequency, unsigned volume)
{
    if (buzzer)
        buzzer->set_frequency(frequency, volume);
}

// The vibration motor is silent, so both starts sound alike.
void SOUND_Start(unsigned msec, uint16_t (*next_note_cb)(void), uint8_t vibrate)
{
    (void)vibrate;
    tfp_printf("beep\n");
    if (buzzer)
        buzzer->start(msec, next_note_cb);
}

void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next_note_cb)(void))
{
    tfp_printf("beep\n");
    if (buzzer)
        buzzer->start(msec, next_note_cb);
}

void SOUND_Stop(void)
{
    if (buzzer)
        buzzer->stop();
}

int AUDIO_send_char(char c) { return c; }

void _usleep(uint32_t usec)
{
    emu_platform->usleep(usec);
}
