// Source numbers and their names, the handset's switches and their positions,
// source selectors, and the main-loop check that reports a moved input.
#include <string.h>
#include "inputs.h"
#include "config/tx_record.h"
#include "gui/gui.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/gui_state.h"

// A source is an index with an optional SRC_INV bit, and the index runs through none, the
// handset's inputs, channels, virtual channels and PPM. Names and switch positions come from
// tables indexed by input number minus one. The selectors split off the inversion bit, step the
// index past absent inputs and put the bit back; the abbreviated ones stop once per switch instead
// of once per position. INPUT_CheckChanges compares readings with last_analogs and last_switches,
// cleared by INPUT_Init, and reports at most one input per call.
const char *const tx_stick_names[NUM_STICK_INPUTS] = { "RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H" };

// Inputs 1-14: base name, and the switch position (-1 for the sticks).
static const char *const input_names[NUM_TX_INPUTS] = {
    "AIL", "ELE", "THR", "RUD",
    "HOLD", "HOLD", "FMODE", "FMODE",
    "SW A", "SW A", "SW A", "SW B", "SW B", "SW B",
};
// Must stay in step with input_names. The positions of one switch stand together in rising order,
// which lets the code below reach the first position by subtraction.
static const int8_t input_pos[NUM_TX_INPUTS] = { -1, -1, -1, -1, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2 };

// Entry 0 is the name for no button, so real buttons count from 1.
static const char *const button_names[NUM_BUTTONS + 1] = {
    "None", "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-",
    "TRIMRH+", "Left", "Right", "Down", "Up", "Enter", "Exit",
};

// Further names for inputs, several of them for the same one. INPUT_MapSourceName walks the table
// by index.
static const struct { const char *name; uint8_t idx; } legacy_names[] = {
    { "DR", INP_HOLD1 }, { "RUD DR", INP_HOLD1 }, { "ELE_DR", INP_HOLD1 }, { "AIL_DR", INP_HOLD1 },
    { "GEAR", INP_HOLD1 }, { "RUD DR0", INP_HOLD0 }, { "RUD DR1", INP_HOLD1 },
    { "ELE DR0", INP_HOLD0 }, { "ELE DR1", INP_HOLD1 }, { "AIL DR0", INP_HOLD0 },
    { "AIL DR1", INP_HOLD1 }, { "FMODE2", INP_FMOD1 }, { "MIX0", INP_FMOD0 },
    { "MIX1", INP_FMOD1 }, { "GEAR0", INP_HOLD0 }, { "GEAR1", INP_HOLD1 }, { "MIX2", INP_FMOD1 },
};
#define NUM_LEGACY_NAMES (sizeof(legacy_names) / sizeof(legacy_names[0]))

#define STICK_MOVE_STEPS 35   // about 4500 on the +-10000 scale

// Stick values at their last report, divided by 128 to fit a byte.
static int8_t last_analogs[NUM_STICK_INPUTS];
// One bit per switch input, with INP_FIRST_SWITCH in bit 0.
static uint32_t last_switches;

// ------------------------------------------------------------------ names
// Appends text and an optional number (>= 0) at *pos, never past INPUT_NAME_LEN.
static void put_text(char *str, unsigned *pos, const char *text, unsigned max)
{
    // Stops at the end of text, at max or when one byte is left for the NUL, so a long name is
    // cut.
    for (unsigned n = 0; text[n] && n < max && *pos < INPUT_NAME_LEN - 1; n++)
        str[(*pos)++] = text[n];
    str[*pos] = '\0';
}

static void put_number(char *str, unsigned *pos, unsigned value)
{
    char digits[4];
    unsigned n = 0;
    // Digits come out lowest first and are written back in reverse: 42 is stored as 2, 4. The body
    // runs at least once, so 0 gives a digit too.
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value && n < sizeof(digits));
    while (n && *pos < INPUT_NAME_LEN - 1)
        str[(*pos)++] = digits[--n];
    str[*pos] = '\0';
}

// Builds a name in str, which must hold INPUT_NAME_LEN bytes. Input 10 is "SW A1", with SRC_INV
// "!SW A1", and with abbrev just "SW A". real ignores a name the user gave a virtual channel.
static const char *source_name(char *str, unsigned src, int abbrev, int real)
{
    unsigned a = SRC_INDEX(src);
    unsigned pos = 0;
    str[0] = '\0';
    if (a == 0) {
        put_text(str, &pos, "None", INPUT_NAME_LEN);
        return str;
    }
    if (SRC_IS_INV(src))
        put_text(str, &pos, "!", 1);
    if (a <= NUM_TX_INPUTS) {
        put_text(str, &pos, input_names[a - 1], INPUT_NAME_LEN);
        if (!abbrev && input_pos[a - 1] >= 0)
            put_number(str, &pos, (unsigned)input_pos[a - 1]);
    } else if (a < SRC_FIRST_VIRT) {
        put_text(str, &pos, "Ch", 2);
        // Channels follow the handset's inputs directly, so source 15 is Ch1.
        put_number(str, &pos, a - NUM_TX_INPUTS);
    } else if (a < SRC_FIRST_PPM) {
        const char *name = Model.virtname[a - SRC_FIRST_VIRT];
        if (!real && name[0]) {
            // A name read from a file may fill the whole field without a NUL.
            put_text(str, &pos, name, VIRT_NAME_LEN - 1);
        } else {
            put_text(str, &pos, "Virt", 4);
            put_number(str, &pos, a - (SRC_FIRST_VIRT - 1));
        }
    } else {
        put_text(str, &pos, "PPM", 3);
        put_number(str, &pos, a - (SRC_FIRST_PPM - 1));
    }
    return str;
}

const char *INPUT_SourceName(char *str, unsigned src) { return source_name(str, src, 0, 0); }
const char *INPUT_SourceNameReal(char *str, unsigned src) { return source_name(str, src, 0, 1); }
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src) { return source_name(str, src, 1, 0); }
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) { return source_name(str, src, 1, 1); }

const char *INPUT_MapSourceName(unsigned idx, unsigned *val)
{
    // A NULL return marks the end of the table and leaves val as it was.
    if (idx >= NUM_LEGACY_NAMES)
        return nullptr;
    *val = legacy_names[idx].idx;
    return legacy_names[idx].name;
}

const char *INPUT_ButtonName(unsigned button)
{
    return button <= NUM_BUTTONS ? button_names[button] : "";
}

// --------------------------------------------------------------- switches
int INPUT_IsAbsent(unsigned idx)
{
    // Bit idx of ignore_src belongs to input idx. Source 0 and sources beyond the handset's inputs
    // are never absent, and the loops that skip inputs rely on that to stop.
    return idx >= 1 && idx <= NUM_TX_INPUTS && (Transmitter.ignore_src & (1u << idx));
}

int INPUT_SwitchPos(unsigned src)
{
    unsigned a = SRC_INDEX(src);
    return (a >= 1 && a <= NUM_TX_INPUTS) ? input_pos[a - 1] : -1;
}

static int same_switch(unsigned a, unsigned b)
{
    return input_names[a - 1] == input_names[b - 1];
}

// Only present positions count: with "2x2" switches position 2 is absent and
// the switches have two positions whichever position is asked about.
int INPUT_NumSwitchPos(unsigned src)
{
    unsigned a = SRC_INDEX(src);
    int p = INPUT_SwitchPos(a);
    if (p < 0)
        return 0;
    // Looks from the asked position upward, and the highest present one sets the count. For source
    // 9 with source 11 absent, source 10 leaves p at 1 and the result is 2.
    for (unsigned i = a + 1; i <= NUM_TX_INPUTS && same_switch(i, a); i++) {
        if (!INPUT_IsAbsent(i))
            p = INPUT_SwitchPos(i);
    }
    return p + 1;
}

int INPUT_GetFirstSwitch(unsigned src)
{
    int p = INPUT_SwitchPos(src);
    // Subtracting from src itself keeps the inversion bit: source 11 has position 2 and gives 9.
    // Sticks and other sources come back unchanged.
    return p > 0 ? (int)src - p : (int)src;
}

// --------------------------------------------------------------- selectors
unsigned INPUT_SelectSource(unsigned src, int dir, uint8_t *changed)
{
    unsigned inv = src & SRC_INV;
    // Both steps are 1, so a long press also moves by a single source here.
    int idx = GUI_TextSelectHelper((int)SRC_INDEX(src), 0, SRC_LAST, dir, 1, 1, nullptr);
    int step = dir > 0 ? 1 : -1;
    while (INPUT_IsAbsent((unsigned)idx))
        idx += step;          // ends at 0 or at 15 at the latest
    unsigned result = (unsigned)idx | inv;
    if (changed)
        *changed = result != src;
    return result;
}

unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir)
{
    // At the end of the range the step moved nothing, and a result of none has no switch to
    // adjust.
    if (newval == origval || SRC_INDEX(newval) == 0)
        return newval;
    unsigned inv = newval & SRC_INV;
    // A long press steps with dir = +-2; an absent input is skipped one input
    // at a time in the direction of travel, so nothing present is jumped over.
    int step = dir > 0 ? 1 : -1;
    int idx = (int)SRC_INDEX(newval);
    // Each pass moves at least one input in the direction of step, so the walk
    // leaves the 14 inputs after a few rounds.
    for (int guard = 0; guard < 2 * NUM_SOURCES; guard++) {
        int p = INPUT_SwitchPos((unsigned)idx);
        int n = INPUT_NumSwitchPos((unsigned)idx);
        // Landing inside a switch leaves it in the direction of travel. From 9 a step up lands on
        // 10, with p 1 and n 3, and goes to 10 + 3 - 1 = 12, the next switch. From 12 a step down
        // lands on 11 and goes to 11 - 2 = 9.
        if (p > 0 && n > 0)
            idx = step > 0 ? idx + n - p : idx - p;
        if (idx < 0)
            idx = 0;
        if (idx > SRC_LAST)
            idx = SRC_LAST;
        if (!INPUT_IsAbsent((unsigned)idx))
            break;
        idx += step;
    }
    return (unsigned)idx | inv;
}

unsigned INPUT_SelectAbbrevSource(unsigned src, int dir)
{
    unsigned newval = INPUT_SelectSource(src, dir, nullptr);
    return INPUT_GetAbbrevSource(src, newval, dir);
}

// Takes the index from new_source and keeps the inversion of src. changed looks at the index
// alone, so a differing inversion in new_source does not count.
unsigned INPUT_SelectInput(unsigned src, unsigned new_source, uint8_t *changed)
{
    unsigned result = SRC_INDEX(new_source) | (src & SRC_INV);
    if (changed)
        *changed = SRC_INDEX(result) != SRC_INDEX(src);
    return result;
}

// ------------------------------------------------------------ change check
void INPUT_Init(void)
{
    memset(last_analogs, 0, sizeof(last_analogs));
    last_switches = 0;
}

// Meant to be called over and over, as each call compares with what the previous ones stored.
void INPUT_CheckChanges(void)
{
    int change = 0;
    int value = 0;
    for (int i = 1; i <= NUM_STICK_INPUTS; i++) {
        int32_t v = CHAN_ReadInput(i);
        // Scales the reading so it fits int8_t: 10000 becomes 78.
        int32_t q = v >> 7;
        q = q > 127 ? 127 : q < -128 ? -128 : q;
        int diff = (int)q - last_analogs[i - 1];
        // The stored value moves only when a stick is reported, so slow travel adds up until it
        // passes the limit: from 0, a reading of 4480 gives 35 and is ignored, 4608 gives 36 and
        // is reported. A stick passed over because another came first keeps its old value for the
        // next call.
        if (!change && (diff > STICK_MOVE_STEPS || diff < -STICK_MOVE_STEPS)) {
            change = MIXER_MapChannel(i);
            value = v;
            last_analogs[i - 1] = (int8_t)q;
        }
    }
    for (int i = INP_FIRST_SWITCH; i <= NUM_TX_INPUTS; i++) {
        uint32_t bit = 1u << (i - INP_FIRST_SWITCH);
        int on = CHAN_ReadInput(i) > 0;
        // Only turning on counts as a change. Turning off just clears the bit, so the next turn on
        // is noticed.
        if (!change && on && !(last_switches & bit)) {
            change = i;
            value = 10000;
        }
        if (on)
            last_switches |= bit;
        else
            last_switches &= ~bit;
    }
    if (!change)
        return;
    GUI_HandleInput(change, value);
    // Only switches have an entry in voice.switches, so the range is checked before indexing. A
    // music number of 0 plays nothing.
    if (change >= INP_FIRST_SWITCH && change <= NUM_TX_INPUTS) {
        uint16_t music = Model.voice.switches[change - INP_FIRST_SWITCH].music;
        if (music)
            MUSIC_Play(music);
    }
}
