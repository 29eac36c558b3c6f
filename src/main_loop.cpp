// Start-up in its fixed order, the main loop, power-off and the 5 ms tick work.
#include "main_loop.h"

#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "gui/gui.h"
#include "inputs.h"
#include "misc.h"
#include "misc_waits.h"
#include "mixer.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/fs.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/identity.h"
#include "target/common/emu/periph.h"
#include "target/common/emu/power.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"
#include "timer.h"

// Brings the handset up, then splits its work between a 5 ms tick that computes the channels and a
// loop that does the rest. MAIN_Run starts up once, then calls EventLoop whenever a priority_ready
// bit is set and sleeps between passes. Those bits are the state shared with the clock: EventLoop
// clears each one as it serves it. Settings and model must be loaded before the tick work is
// installed, because the mixer reads both.
uint8_t MAIN_settings_loaded;

#define SHUTDOWN_TUNE_MS 700
#define SPLASH_PLAYS_TUNE 4   // a longer splash_delay: the splash page plays it

// Called in tick context, possibly while the main loop is editing the model, so nothing reached
// from here may lock, allocate or use stdio.
void medium_priority_cb(void)
{
    MIXER_CalcChannels();
}

void TOUCH_Handler(void) {}

void Init(void)
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

// Does not return: PWR_Shutdown ends the run, so the rest of the EventLoop pass is skipped.
static void power_off(void)
{
    if (!(BATTERY_Check() & BATTERY_CRITICAL)) {   // the critical path saved already
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    if (Transmitter.music_shutdown) {
        MUSIC_Play(MUSIC_SHUTDOWN);
        CLOCK_WaitMs(SHUTDOWN_TUNE_MS);
    }
    PWR_Shutdown();
}

void EventLoop(void)
{
    CLOCK_ResetWatchdog();
    // The tick has already computed the channels; this bit only wakes the loop. Left set, it would
    // make MAIN_Run start a pass after every sleep.
    CLOCK_ClearReady(1 << MEDIUM_PRIORITY);
    if (PWR_CheckPowerSwitch())
        power_off();
    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();
    if (priority_ready & (1 << LOW_PRIORITY)) {
        // Cleared before the work, so a 100 ms period that ends during it sets the bit again and
        // is not lost.
        CLOCK_ClearReady(1 << LOW_PRIORITY);
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        AUDIO_CheckQueue();
        GUI_RefreshScreen();
    }
}

void MAIN_Start(uint8_t start_radio)
{
    Init();
    if (PWR_CheckPowerSwitch())
        PWR_Shutdown();
    LCD_Clear(0);
    // USB_Connect never returns, so the loading below runs only with a mounted file system, and
    // MAIN_settings_loaded stays 0 in USB mode.
    if ((ScanButtons() & BUTTON_MASK_ENTER) || !FS_Mount(nullptr, "")) {
        LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
        USB_Connect();
    }
    // Comes first because later steps take the language, backlight, contrast and splash delay from
    // Transmitter.
    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);
    MAIN_settings_loaded = 1;

    BACKLIGHT_Brightness(Transmitter.backlight);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_SetFontColor(DEFAULT_FONT.font_color);
    if (Transmitter.splash_delay <= SPLASH_PLAYS_TUNE)
        MUSIC_Play(MUSIC_STARTUP);

    GUI_HandleButtons(1);
    // Zeroes the channels and source values, so it must run before the tick work that fills them
    // is installed.
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();

    // Drops stale bits, so the wait below ends on a fresh 100 ms period, about 20 ticks long.
    CLOCK_ClearReady(0xFF);
    CLOCK_SetTickWork(medium_priority_cb);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    while (!(priority_ready & (1 << LOW_PRIORITY)))   // channels computed by now
        CLOCK_WaitTick();
    // LOW_PRIORITY is not cleared after the wait, so the first EventLoop pass can do the slow work
    // at once.
    if (start_radio)
        PROTOCOL_InitModules();
    GUI_DrawScreen();
}

void MAIN_Run(void)
{
    MAIN_Start(1);
    for (;;) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}

// ------------------------------------------------------- bench diagnostics
void Banner(void)
{
    uint8_t name[TXNAME_MAX + 1];
    uint8_t mfg[CYRF_MFG_ID_LEN];
    TxName(name, TXNAME_MAX);
    tfp_printf("\nOstrevane\n");
    tfp_printf("BootLoader    : '%s'\n", (const char *)name);
    tfp_printf("Power         : '%s'\n", CYRF_MaxPower() == CYRF_PWR_10MW ? "10mW" : "100mW");
    tfp_printf("SPI Flash     : '%X'\n", (unsigned)SPIFlash_ReadID());
    CYRF_Reset();
    CYRF_GetMfgData(mfg);
    tfp_printf("CYRF Mfg Data : '%02X %02X %02X %02X %02X %02X'\n",
               mfg[0], mfg[1], mfg[2], mfg[3], mfg[4], mfg[5]);
}

void debug_switches(void)
{
    // Indexed by input number, which starts at 1, hence the extra element; entries below
    // INP_FIRST_SWITCH stay unset and are not read.
    int32_t last[GUI_NUM_RAW + 1];
    char name[INPUT_NAME_LEN];
    for (int i = INP_FIRST_SWITCH; i <= GUI_NUM_RAW; i++)
        last[i] = CHAN_ReadRawInput(i);
    while (!PWR_CheckPowerSwitch()) {
        int changed = 0;
        for (int i = INP_FIRST_SWITCH; i <= GUI_NUM_RAW; i++) {
            int32_t v = CHAN_ReadRawInput(i);
            // Each switch position is its own input, so moving switch A from position 0 to 2 can
            // print both SW A0 and SW A2.
            if (v != last[i]) {
                last[i] = v;
                changed = 1;
                tfp_printf("%s=%d  ", INPUT_SourceName(name, i), (int)v);
            }
        }
        if (changed)
            tfp_printf("\n");
    }
    PWR_Shutdown();
}

void debug_buttons(void)
{
    uint32_t last = ScanButtons();
    while (!PWR_CheckPowerSwitch()) {
        uint32_t now = ScanButtons();
        // One bit per changed button: last 0x1000 and now 0 give diff 0x1000, and as now lacks
        // that bit the button prints as "Up".
        uint32_t diff = now ^ last;
        if (!diff)
            continue;
        for (unsigned b = 1; b < BUT_LAST; b++) {
            uint32_t mask = CHAN_ButtonMask(b);
            if (diff & mask)
                tfp_printf("%s(%s)  ", INPUT_ButtonName(b), (now & mask) ? "Down" : "Up");
        }
        tfp_printf("\n");
        last = now;
    }
    PWR_Shutdown();
}
