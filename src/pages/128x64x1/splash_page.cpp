// The splash page: a picture and the firmware version for the configured
// time after start-up, then the main page; any navigation button ends it.
#include "pages/128x64x1/pages.h"

#include "buttons.h"
#include "config/display.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "music.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"

// Draws the start-up screen in init and does the timing in the periodic event, which also plays
// the start-up sound once. The timeout and the button callback both leave through PAGE_ChangeByID,
// so the page stack stays at the main page.
#define SPLASH_FILE "media/splash.bmp"
#define STARTUP_SOUND_MS 500

const char OstrevaneVersion[] = OSTREVANE_TARGET "-" OSTREVANE_VERSION "-" OSTREVANE_REVISION;

#define OBJ (gui_objs.u.splash)

// Kept for the whole run: the splash is shown once.
static uint8_t started;
static uint32_t time_end;
static uint32_t time_startup_msg;

void PAGE_ResetSplash(void)
{
    started = 0;
    time_end = time_startup_msg = 0;
}

// The signed difference survives the wrap of the counter: now 0x10 and when 0xFFFFFFF0 give 32, so
// the time has passed.
static int passed(uint32_t now, uint32_t when)
{
    return (int32_t)(now - when) >= 0;
}

static unsigned splash_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    (void)flags;
    if (!(buttons & BUTTON_MASK_NAV))
        return 0;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

void PAGE_SplashInit(int page)
{
    (void)page;
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_action_cb);
    uint16_t w, h;
    int lh = Display.metrics.line_height;
    // The picture is left out if it is missing or would not fit above the version line.
    if (LCD_ImageDimensions(SPLASH_FILE, &w, &h) && w <= LCD_WIDTH - 2 && h < 61 - lh)
        GUI_CreateImageOffset(&OBJ.logo, (LCD_WIDTH - w) / 2, (LCD_HEIGHT - h - lh) / 2, w, h, 0,
                              0, SPLASH_FILE, nullptr, nullptr);
    GUI_CreateLabelBox(&OBJ.version, 0, LCD_HEIGHT - 1 - lh, LCD_WIDTH, lh, &TINY_FONT, nullptr,
                       nullptr, OstrevaneVersion);
}

void PAGE_SplashEvent(void)
{
    if (GUI_IsModal())
        return;
    uint32_t now = CLOCK_getms();
    // Time counts from the first event without a dialog, not from init.
    if (!started) {
        started = 1;
        // The delay is in tenths of a second: 35 gives 3500 ms.
        time_end = now + Transmitter.splash_delay * 100u;
        time_startup_msg = now + STARTUP_SOUND_MS;
        if (!time_startup_msg)
            time_startup_msg = 1;   // 0 means played
    }
    if (time_startup_msg && passed(now, time_startup_msg)) {
        AUDIO_Init();
        AUDIO_SetVolume();
        MUSIC_Play(MUSIC_STARTUP);
        time_startup_msg = 0;
    }
    // Checked after the sound, so a delay of 5, also 500 ms, still plays it.
    if (passed(now, time_end))
        PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit(void) {}
