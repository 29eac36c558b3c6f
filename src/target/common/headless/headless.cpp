// The headless platform: virtual time. Every wait point of the firmware moves
// the clock on by one millisecond, runs that millisecond's tick and then the
// script lines that came due.
#include "target/common/headless/headless.h"

#include "target/common/emu/clock.h"
#include "target/common/emu/platform.h"

void (*HEADLESS_StepHook)(void);
// The key script's runner, once a script is loaded: the platform itself does
// not depend on the script unit.
static void (*script_run_due)(void);

static uint32_t virtual_ms;
static uint32_t first_tick_ms;
static uint8_t ticking;
static uint8_t in_tick;

#define FIRST_TICK_DELAY_MS 100

static uint32_t headless_getms(void) { return virtual_ms; }

static void headless_tick_start(void)
{
    first_tick_ms = virtual_ms + FIRST_TICK_DELAY_MS;
    ticking = 1;
}

static void headless_tick_stop(void) { ticking = 0; }

static void run_script(void)
{
    if (script_run_due)
        script_run_due();
}

static void step_1ms(void)
{
    virtual_ms++;
    if (ticking && !in_tick && (int32_t)(virtual_ms - first_tick_ms) >= 0) {
        in_tick = 1;
        ALARMhandler();
        in_tick = 0;
    }
    run_script();
    if (HEADLESS_StepHook)
        HEADLESS_StepHook();
}

static void headless_nothing(void) {}
static void headless_usleep(uint32_t usec) { (void)usec; }   // no time passes inside a step

static void headless_lcd_init(void)
{
    run_script();   // the lines before the first wait or press
}

static const struct EmuPlatform headless_platform = {
    headless_getms, headless_tick_start, headless_tick_stop,
    step_1ms, step_1ms, headless_nothing, headless_lcd_init, headless_nothing, headless_usleep,
};

const struct EmuPlatform *emu_platform = &headless_platform;

void EMU_SetPlatform(const struct EmuPlatform *platform)
{
    emu_platform = platform;
}

void HEADLESS_Install(void)
{
    emu_platform = &headless_platform;
}

void HEADLESS_SetScriptRunner(void (*run_due)(void))
{
    script_run_due = run_due;
}

void HEADLESS_SetTime(uint32_t ms)
{
    virtual_ms = ms;
}

void HEADLESS_Advance(uint32_t ms)
{
    while (ms--)
        step_1ms();
}
