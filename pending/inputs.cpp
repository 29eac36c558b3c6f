// Weak stand-ins for functions the input, button and trim units call before
// their owners' units exist. The real definitions always win.
#include <stdint.h>
#include "autodimmer.h"
#include "gui/gui.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/power.h"

__attribute__((weak)) uint32_t CLOCK_getms(void) { return 0; }
__attribute__((weak)) uint32_t ScanButtons(void) { return 0; }
__attribute__((weak)) int32_t CHAN_ReadInput(int) { return 0; }
__attribute__((weak)) void SOUND_SetFrequency(unsigned, unsigned) {}
__attribute__((weak)) void SOUND_StartWithoutVibrating(unsigned, uint16_t (*)(void)) {}
__attribute__((weak)) void AUTODIMMER_Check(void) {}
__attribute__((weak)) void MUSIC_Play(uint16_t) {}
__attribute__((weak)) void GUI_HandleInput(int, int) {}
// The common stepping rule of the selectors (as the GUI will provide it).
__attribute__((weak)) int GUI_TextSelectHelper(int value, int min, int max, int dir, int shortstep,
                                               int longstep, uint8_t *changed)
{
    int v = value;
    if (dir > 0 && v < max)
        v += dir > 1 ? longstep : shortstep;
    else if (dir < 0 && v > min)
        v -= dir < -1 ? longstep : shortstep;
    if (v > max)
        v = max;
    else if (v < min)
        v = min;
    else if (shortstep >= 2)
        v = (v + shortstep / 2) / shortstep * shortstep;
    if (changed)
        *changed = v != value;
    return v;
}
