// Trims: per-model offsets moved by button pairs (or two-state switch trims),
// their tones, and the trim value the mixer adds to a source.
#include "trims.h"
#include "buttons.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"

// The centre tone lies well above the other trim tones, which run from 1000 to 2000 Hz.
#define CENTRE_TONE_HZ 3951
#define TONE_MS 100
#define TONE_GAP_MS 150

static buttonAction_t trim_action;
// Set only by tones away from the centre. All trims share it, so two trims moved together also
// share one gap.
static uint32_t last_tone_ms;
static unsigned last_tone_hz;

void TRIM_Init(void)
{
    BUTTON_UnregisterCallback(&trim_action);
    last_tone_ms = 0;
    last_tone_hz = 0;
}

unsigned TRIM_LastToneHz(void)
{
    return last_tone_hz;
}

Trim *MIXER_GetAllTrims(void)
{
    return Model.trims;
}

// The switch selects value[j] when its input sw + j is on; inputs beyond the
// source array (a bad record) count as off.
int8_t *MIXER_GetTrim(unsigned i)
{
    // An index out of range gets a scratch value, cleared again on each such call, so a write
    // through the pointer never reaches the model.
    static int8_t none;
    if (i >= NUM_TRIMS) {
        none = 0;
        return &none;
    }
    Trim *t = &Model.trims[i];
    if (t->sw) {
        // The first input that is on wins: with sw = 10, inputs 10, 11 and 12 select value[0],
        // value[1] and value[2]. With none on, value[0] is used.
        const int32_t *raw = MIXER_GetInputs();
        for (unsigned j = 0; j < 3; j++) {
            unsigned idx = t->sw + j;
            if (idx < NUM_SOURCES && raw[idx] > 0)
                return &t->value[j];
        }
    }
    return &t->value[0];
}

int MIXER_GetTrimValue(unsigned i)
{
    // Checked here as well as in MIXER_GetTrim because step is read straight from the array below.
    if (i >= NUM_TRIMS)
        return 0;
    int v = *MIXER_GetTrim(i);
    unsigned step = Model.trims[i].step;
    // Steps 0 to 9 scale the value in tenths: 50 with step 5 gives 2500, and step 0 gives 0. From
    // step 10 up, switch codes included, 50 gives 5000.
    return step <= 9 ? v * (int)step * 100 / 10 : v * 100;
}

int get_trim(unsigned src)
{
    // The first matching trim wins; a later trim on the same source adds nothing.
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        if ((unsigned)MIXER_MapChannel(Model.trims[i].src) == src)
            return MIXER_GetTrimValue(i);
    }
    return 0;
}

int MIXER_SourceHasTrim(unsigned src)
{
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        if ((unsigned)MIXER_MapChannel(Model.trims[i].src) == src)
            return 1;
    }
    return 0;
}

void MIXER_RegisterTrimButtons(void)
{
    uint32_t mask = 0;
    for (unsigned i = 0; i < NUM_TRIMS; i++)
        mask |= CHAN_ButtonMask(Model.trims[i].pos) | CHAN_ButtonMask(Model.trims[i].neg);
    BUTTON_RegisterCallback(&trim_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            MIXER_UpdateTrim, nullptr);
}

static void trim_music_play(unsigned button, int on)
{
    if (button < 1 || button > NUM_BUTTONS)
        return;
    const ButtonVoice *bv = &Model.voice.buttons[button - 1];
    uint16_t music = on ? bv->on : bv->off;
    if (music)
        MUSIC_Play(music);
}

static void trim_as_switch(unsigned flags, unsigned i, int is_neg)
{
    const Trim *t = &Model.trims[i];
    int8_t *v = MIXER_GetTrim(i);
    unsigned button = is_neg ? t->neg : t->pos;
    // Long-press events are dropped so that holding the button does not flip a toggle again.
    if (flags & BUTTON_LONGPRESS)
        return;
    switch (t->step) {
    case TRIM_MOMENTARY:
        if (flags & BUTTON_PRESS) {
            *v = TRIM_MAX_VALUE;
            trim_music_play(button, 1);
        } else if (flags & BUTTON_RELEASE) {
            *v = -TRIM_MAX_VALUE;
            trim_music_play(button, 0);
        }
        break;
    case TRIM_ONOFF:
        if (flags & BUTTON_PRESS) {
            *v = is_neg ? -TRIM_MAX_VALUE : TRIM_MAX_VALUE;
            trim_music_play(button, 1);
        }
        break;
    case TRIM_TOGGLE:
        // Any value other than -100 goes to -100, so a toggle standing at 0 first moves down.
        if (flags & BUTTON_PRESS) {
            *v = *v == -TRIM_MAX_VALUE ? TRIM_MAX_VALUE : -TRIM_MAX_VALUE;
            trim_music_play(button, *v == TRIM_MAX_VALUE);
        }
        break;
    default:
        break;   // codes above 193 do nothing
    }
}

static void trim_tone(unsigned hz, unsigned volume)
{
    last_tone_hz = hz;
    SOUND_SetFrequency(hz, volume);
    SOUND_StartWithoutVibrating(TONE_MS, nullptr);
}

unsigned MIXER_UpdateTrim(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    int u = (flags & BUTTON_LONGPRESS) ? 9 : 1;
    unsigned volume = Transmitter.volume * 10u;
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        const Trim *t = &Model.trims[i];
        uint32_t n = CHAN_ButtonMask(t->neg) & buttons;
        uint32_t p = CHAN_ButtonMask(t->pos) & buttons;
        if (!n && !p)
            continue;
        // Handled before the release filter below, since a momentary trim needs the release to
        // fall back to -100.
        if (TRIM_SWITCH_STEP(t->step)) {
            trim_as_switch(flags, i, n != 0);
            continue;
        }
        if (flags & BUTTON_RELEASE)
            continue;
        // Steps 100 to 190 move by 10 to 100 on short and long presses alike. Step 25 moves by 2,
        // or by 22 on a long press; steps up to 10 move by 1 or 9.
        int s = t->step >= 100 ? t->step - 90 : t->step >= 11 ? t->step * u / 10 : u;
        if (n)
            s = -s;
        int8_t *vp = MIXER_GetTrim(i);
        int v = *vp;
        int w = v + s;
        int end = 1;
        // Value 5 moved by -9 would reach -4 and stops at 0 instead. From 0 itself neither test
        // holds, so the next step leaves the centre.
        if ((v > 0 && w <= 0) || (v < 0 && w >= 0))
            v = 0;   // a trim stops at the centre when it crosses it
        else if (w > TRIM_MAX_VALUE)
            v = TRIM_MAX_VALUE;
        else if (w < -TRIM_MAX_VALUE)
            v = -TRIM_MAX_VALUE;
        else {
            v = w;
            end = 0;
        }
        *vp = (int8_t)v;   // one store: the mixer reads it in the tick
        if (end && (flags & BUTTON_LONGPRESS))
            BUTTON_InterruptLongPress();
        // The centre tone follows the value just moved, which is the active
        // one when the trim's switch selects a second or third value.
        if (v == 0) {
            trim_tone(CENTRE_TONE_HZ, volume);
        } else {
            uint32_t now = CLOCK_getms();
            // The unsigned difference stays right when the millisecond counter wraps. The centre
            // tone above skips this gap, so it sounds even during fast stepping.
            if (now - last_tone_ms > TONE_GAP_MS) {
                last_tone_ms = now;
                int as = s < 0 ? -s : s;
                int av = v < 0 ? -v : v;
                unsigned hz;
                // Moves of more than 8 give a pitch that follows the distance, 1500 Hz at 50 or
                // -50. Smaller moves give 1300 Hz away from the centre and 1000 Hz towards it.
                if (as > 8)
                    hz = 1000 + 10 * (unsigned)av;
                else
                    hz = ((s > 0) == (v > 0)) ? 1300 : 1000;
                trim_tone(hz, volume);
            }
        }
    }
    return 1;
}
