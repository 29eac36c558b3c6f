// The standard (helicopter) mixer mode. Each function (throttle, pitch, gyro,
// dual rates) is a set of mixer lines into one destination, one line per
// position of its function switch. The roles are rebuilt on every load; the
// switches come from the model's own lines, and the presets stand in for
// functions whose lines name no switch.
#include "mixer_standard.h"

#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"
#include "timer.h"

#define STD_PITCH_DEST    14   // virtual channel 3: the swash collective input
#define STD_UNUSED_DEST   21   // virtual channel 10: never part of the layout
#define STD_MAX_FUNC_LINES 4   // lines of one function: 3 switch positions + hold
#define STD_ORDER_CHANNELS 3   // output channels 1-3 carry throttle, aileron, elevator

struct MappedSimpleChannels mapped_std_channels;

static const uint8_t preset_switches[SWITCHFUNC_LAST] = {
    INP_FMOD0,   // SWITCHFUNC_FLYMODE
    INP_HOLD0,   // SWITCHFUNC_HOLD
    INP_FMOD0,   // SWITCHFUNC_GYROSENSE
    INP_HOLD0,   // SWITCHFUNC_DREXP_AIL
    INP_HOLD0,   // SWITCHFUNC_DREXP_ELE
    INP_FMOD0,   // SWITCHFUNC_DREXP_RUD
};

static const uint8_t *channel_order(void)
{
    unsigned proto = Model.protocol;
    const uint8_t *map = proto < PROTOCOL_COUNT ? ProtocolChannelMap[proto] : nullptr;
    return map ? map : EATRG;
}

// First of output channels 1-3 that carries input in the order, else dflt.
static uint8_t order_channel(const uint8_t *map, uint8_t input, uint8_t dflt)
{
    for (uint8_t ch = 0; ch < STD_ORDER_CHANNELS; ch++)
        if (map[ch] == input)
            return ch;
    return dflt;
}

static unsigned mux_of(const struct Mixer *m)
{
    return m->flags & 0x0F;
}

const char *STDMIXER_ModeName(int mode)
{
    return mode == MIXER_ADVANCED ? "Advanced" : "Standard";
}

void STDMIXER_Preset(void)
{
    if (Model.mixer_mode == MIXER_ADVANCED)
        return;
    const uint8_t *map = channel_order();
    struct MappedSimpleChannels *m = &mapped_std_channels;
    m->aile = NUM_OUT_CHANNELS;        // virtual channel 1: swash aileron input
    m->elev = NUM_OUT_CHANNELS + 1;    // virtual channel 2: swash elevator input
    m->throttle = order_channel(map, INP_THROTTLE, 2);
    m->rudd = 3;
    m->pitch = STD_PITCH_DEST;
    m->gear = 4;
    m->aux2 = 6;
    m->actual_aile = order_channel(map, INP_AILERON, 1);
    m->actual_elev = order_channel(map, INP_ELEVATOR, 0);
    for (int i = 0; i < SWITCHFUNC_LAST; i++)
        m->switches[i] = preset_switches[i];
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

// Slot a line names, or -1: the first test that applies, each only while the
// slot has not been found yet.
static int line_slot(const struct Mixer *mx, const uint8_t *found)
{
    const struct MappedSimpleChannels *m = &mapped_std_channels;
    if ((mx->dest == m->gear || mx->dest == m->aux2) && mx->sw && !found[SWITCHFUNC_GYROSENSE])
        return SWITCHFUNC_GYROSENSE;
    if (mx->dest == m->rudd && mx->sw && !found[SWITCHFUNC_DREXP_RUD])
        return SWITCHFUNC_DREXP_RUD;
    if (mx->dest == m->aile && !found[SWITCHFUNC_DREXP_AIL])
        return SWITCHFUNC_DREXP_AIL;
    if (mx->dest == m->elev && !found[SWITCHFUNC_DREXP_ELE])
        return SWITCHFUNC_DREXP_ELE;
    if (mx->dest == STD_PITCH_DEST && !found[SWITCHFUNC_FLYMODE])
        return SWITCHFUNC_FLYMODE;
    return -1;
}

void STDMIXER_InitSwitches(void)
{
    struct MappedSimpleChannels *m = &mapped_std_channels;
    if (m->throttle < NUM_OUT_CHANNELS && Model.limits[m->throttle].safetysw)
        m->switches[SWITCHFUNC_HOLD] = Model.limits[m->throttle].safetysw & 0x7F;

    // The switches the lines name, gathered apart from the presets: a preset
    // slot must not count as found, or the lines' own switches never win.
    uint8_t found[SWITCHFUNC_LAST] = { 0 };
    int count = 0;
    const struct Mixer *mixers = MIXER_GetAllMixers();
    for (int i = 0; i < NUM_MIXERS && count < SWITCHFUNC_LAST - 1; i++) {
        const struct Mixer *mx = &mixers[i];
        if (!SRC_INDEX(mx->src) || mux_of(mx) != MUX_REPLACE)
            continue;
        int slot = line_slot(mx, found);
        if (slot < 0)
            continue;
        found[slot] = mx->sw;   // inversion included; 0 leaves the slot open
        if (found[slot])
            count++;
    }
    for (int i = 0; i < SWITCHFUNC_LAST; i++)
        if (found[i])
            m->switches[i] = found[i];
}

void save_switch(int dest, enum FunctionSwitch switch_type, int thold_sw)
{
    if (switch_type < 0 || switch_type >= SWITCHFUNC_LAST)
        return;
    struct Mixer mix[STD_MAX_FUNC_LINES];
    int s = INPUT_GetFirstSwitch(mapped_std_channels.switches[switch_type]);
    int count = MIXER_GetMixers(dest, mix, STD_MAX_FUNC_LINES);
    if (count <= 0)
        return;

    struct Mixer hold;
    bool have_hold = false;
    if (thold_sw && count > 2 && mix[count - 1].sw != mix[1].sw) {
        hold = mix[--count];
        have_hold = true;
    }
    mix[0].sw = 0;   // always on: the lines after it override it
    int npos = INPUT_NumSwitchPos((unsigned)s);
    for (int i = 1; i < npos && i < STD_MAX_FUNC_LINES; i++) {
        if (i >= count) {
            mix[i] = mix[i - 1];
            count = i + 1;
        }
        mix[i].sw = (uint8_t)(s + i);
    }
    if (have_hold && count < STD_MAX_FUNC_LINES) {
        mix[count] = hold;
        mix[count].sw = (uint8_t)(thold_sw | SRC_INV);
        count++;
    }
    MIXER_SetMixers(mix, count);
}

void STDMIXER_SaveSwitches(void)
{
    const struct MappedSimpleChannels *m = &mapped_std_channels;
    save_switch(m->gear, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m->aux2, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m->aile, SWITCHFUNC_DREXP_AIL, 0);
    save_switch(m->elev, SWITCHFUNC_DREXP_ELE, 0);
    save_switch(m->rudd, SWITCHFUNC_DREXP_RUD, 0);
    save_switch(m->throttle, SWITCHFUNC_FLYMODE, 0);
    save_switch(m->pitch, SWITCHFUNC_FLYMODE, INPUT_GetFirstSwitch(m->switches[SWITCHFUNC_HOLD]));
}

void STDMIXER_SetChannelOrderByProtocol(void)
{
    CLOCK_ResetWatchdog();
    const uint8_t *map = channel_order();
    struct MappedSimpleChannels *m = &mapped_std_channels;

    uint8_t safetysw = 0;
    int16_t safetyval = 0;
    for (uint8_t ch = 0; ch < STD_ORDER_CHANNELS; ch++) {
        if (Model.limits[ch].safetysw) {
            safetysw = Model.limits[ch].safetysw;
            safetyval = Model.limits[ch].safetyval;
        }
        switch (map[ch]) {
        case INP_THROTTLE:
            m->throttle = ch;
            break;
        case INP_AILERON:
            m->aile = m->actual_aile = ch;
            break;
        case INP_ELEVATOR:
            m->elev = m->actual_elev = ch;
            break;
        default:
            break;
        }
    }
    // The throttle-hold safety goes with the throttle.
    Model.limits[m->throttle].safetysw = safetysw;
    Model.limits[m->throttle].safetyval = safetyval;
    Model.limits[m->actual_aile].safetysw = 0;
    Model.limits[m->actual_aile].safetyval = 0;
    Model.limits[m->actual_elev].safetysw = 0;
    Model.limits[m->actual_elev].safetyval = 0;

    Model.templates[m->throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[m->actual_aile] = MIXERTEMPLATE_CYC1;
    Model.templates[m->actual_elev] = MIXERTEMPLATE_CYC2;

    for (int i = 0; i < NUM_MIXERS; i++) {
        struct Mixer *mx = &Model.mixers[i];
        if (!SRC_INDEX(mx->src))
            continue;
        if (mx->dest == STD_UNUSED_DEST)
            mx->src = 0;
        else if (mux_of(mx) == MUX_REPLACE && mx->src == INP_THROTTLE && mx->dest < NUM_OUT_CHANNELS)
            mx->dest = m->throttle;
    }
    Model.templates[STD_UNUSED_DEST] = MIXERTEMPLATE_NONE;

    m->aile = NUM_OUT_CHANNELS;
    m->elev = NUM_OUT_CHANNELS + 1;

    for (uint8_t i = 0; i < NUM_TIMERS; i++) {
        if (Model.timer[i].src) {
            Model.timer[i].src = (uint8_t)(m->throttle + SRC_FIRST_CHAN);
            TIMER_Reset(i);
        }
    }
    CLOCK_ResetWatchdog();
}

bool STDMIXER_ValidateTraditionModel(void)
{
    const struct MappedSimpleChannels *m = &mapped_std_channels;
    unsigned lines[NUM_CHANNELS] = { 0 };
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *mx = &Model.mixers[i];
        if (SRC_INDEX(mx->src) && mux_of(mx) == MUX_REPLACE && mx->dest < NUM_CHANNELS)
            lines[mx->dest]++;
    }
    unsigned cyclic = 0;
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        if (Model.templates[ch] >= MIXERTEMPLATE_CYC1 && Model.templates[ch] <= MIXERTEMPLATE_CYC3)
            cyclic++;
    return lines[STD_UNUSED_DEST] == 0
        && lines[m->throttle] == 3
        && lines[m->pitch] >= 3 && lines[m->pitch] <= 4
        && lines[m->gear] + lines[m->aux2] >= 3
        && lines[m->aile] + lines[m->elev] + lines[m->rudd] == 9
        && cyclic == 3;
}
