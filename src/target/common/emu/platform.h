#pragma once
#include <stdint.h>

// What differs between the window build and the headless handset: the time
// source, how the tick is driven, how the firmware waits and how the LCD
// image reaches the user. The headless handset is the default (tests).

struct EmuPlatform {
    uint32_t (*getms)(void);
    void (*tick_start)(void);   // first tick 100 ms from now, then every 1 ms
    void (*tick_stop)(void);
    void (*sleep)(void);        // PWR_Sleep
    void (*wait_tick)(void);    // one poll of a busy wait
    void (*poll)(void);         // let pending window events run
    void (*lcd_init)(void);     // after gui was cleared
    void (*lcd_show)(void);     // the image changed: show it
    void (*usleep)(uint32_t usec);
};

extern const struct EmuPlatform *emu_platform;
void EMU_SetPlatform(const struct EmuPlatform *platform);
