// Dims the backlight after auto_dimmer.timer ms without a key press and
// restores it on the next press.
#include "autodimmer.h"

#include <stdint.h>

#include "config/tx_record.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"

// Switches between two states: the periodic update dims once the idle time reaches the timer, and
// a key press restores full brightness. Both share the time of the last key.
static uint32_t last_key_ms;
static AutoDimmerState state;

static bool dimmer_enabled(void)
{
    return Transmitter.auto_dimmer.timer && Transmitter.backlight > Transmitter.auto_dimmer.backlight_dim_value;
}

void AUTODIMMER_Init(void)
{
    last_key_ms = CLOCK_getms();
    state = AUTODIMMER_STOP;
}

void AUTODIMMER_Check(void)
{
    last_key_ms = CLOCK_getms();
    if (dimmer_enabled() && state == AUTODIMMER_START) {
        BACKLIGHT_Brightness(Transmitter.backlight);
        state = AUTODIMMER_STOP;
    }
}

void AUTODIMMER_Update(void)
{
    if (!dimmer_enabled() || state == AUTODIMMER_START)
        return;
    uint32_t now = CLOCK_getms();
    // Unsigned subtraction survives clock wraparound: from 0xFFFFFF00 to 0x100 gives 512 ms.
    if (now - last_key_ms >= Transmitter.auto_dimmer.timer) {
        // Once dimmed, the early return above skips further updates until a key press.
        last_key_ms = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight_dim_value);
        state = AUTODIMMER_START;
    }
}
