// The mixer: every 5 ms (tick context) the model's mixer lines turn the
// inputs into 12 output and 10 virtual channels, the swash outputs are
// computed, and each output channel passes its limit stage into Channels.
// Also the mixer list maintenance done by the editors (main loop).
//
// Nothing here may lock, allocate or use stdio while called from the tick:
// sounds asked for by beep and voice lines go through a small lock-free ring
// that the main loop drains into the music player.
#include "mixer.h"

#include <atomic>
#include <string.h>

#include "config/language.h"
#include "config/layout.h"
#include "config/tx_record.h"
#include "curves.h"
#include "inputs.h"
#include "trims.h"
#include "music.h"
#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"

int32_t Channels[NUM_OUT_CHANNELS];
volatile int32_t ppmChannels[MAX_PPM_IN_CHANNELS];
volatile uint8_t ppmSync;

// Source values by source index; kept between passes.
static int32_t raw[NUM_SOURCES];

#define MIXVAL_MIN (-32768)
#define MIXVAL_MAX 32767
#define MUX_TYPE_MASK 0x0F

static inline int32_t clamp_range(int64_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : (int32_t)v);
}

static inline int32_t clamp16(int64_t v) { return clamp_range(v, MIXVAL_MIN, MIXVAL_MAX); }

static inline int32_t clamp32(int64_t v) { return clamp_range(v, INT32_MIN, INT32_MAX); }

// ------------------------------------------------------------ sound ring
#define SOUND_RING_SIZE 8   // power of two
static uint16_t sound_ring[SOUND_RING_SIZE];
static std::atomic<uint32_t> sound_head;   // written by the producer (tick)
static std::atomic<uint32_t> sound_tail;   // written by the consumer (main loop)
static_assert(std::atomic<uint32_t>::is_always_lock_free, "sound ring needs lock-free indices");

static void queue_sound(uint16_t music)
{
    uint32_t head = sound_head.load(std::memory_order_relaxed);
    uint32_t tail = sound_tail.load(std::memory_order_acquire);
    if (head - tail >= SOUND_RING_SIZE)
        return;   // main loop is behind; a dropped beep is harmless
    sound_ring[head % SOUND_RING_SIZE] = music;
    sound_head.store(head + 1, std::memory_order_release);
}

int MIXER_NextSound()
{
    uint32_t tail = sound_tail.load(std::memory_order_relaxed);
    uint32_t head = sound_head.load(std::memory_order_acquire);
    if (tail == head)
        return -1;
    int music = sound_ring[tail % SOUND_RING_SIZE];
    sound_tail.store(tail + 1, std::memory_order_release);
    return music;
}

void MIXER_DrainSounds()
{
    int music;
    while ((music = MIXER_NextSound()) >= 0)
        MUSIC_Play((uint16_t)music);
}

// ------------------------------------------------------------ helpers
bool switch_is_on(unsigned sw, const int32_t *raw)
{
    unsigned idx = sw & 0x7F;
    if (idx == 0)
        return true;
    if (idx >= NUM_SOURCES)
        return false;   // no such source: reads 0
    int32_t v = raw[idx];
    return (sw & 0x80) ? v < 0 : v > 0;
}

int MIXER_MapChannel(int input)
{
    // Inputs 1-4 by stick mode; index 0 unused. The mapping is its own inverse.
    static const uint8_t mode_map[4][5] = {
        {0, 1, 2, 3, 4},   // mode 1
        {0, 1, 3, 2, 4},   // mode 2: elevator <-> throttle
        {0, 4, 2, 3, 1},   // mode 3: aileron <-> rudder
        {0, 4, 3, 2, 1},   // mode 4: both
    };
    unsigned mode = Transmitter.mode;
    if (input < 1 || input > 4 || mode < 1 || mode > 4)
        return input;
    return mode_map[mode - 1][input];
}

static inline unsigned ppm_mode() { return Model.num_ppmin >> 6; }

static inline unsigned ppm_count()
{
    unsigned n = Model.num_ppmin & 0x3F;
    return n < MAX_PPM_IN_CHANNELS ? n : MAX_PPM_IN_CHANNELS;
}

static inline bool trainer_on()
{
    return (Model.train_sw & 0x7F) != 0 && switch_is_on(Model.train_sw, raw);
}

int map_ppm_channels(int idx)
{
    for (int k = 0; k < MAX_PPM_IN_CHANNELS; k++)
        if (Model.ppm_map[k] == idx)
            return k;
    return -1;
}

// ------------------------------------------------------------ evaluation
void MIXER_Init()
{
    memset(Channels, 0, sizeof(Channels));
    memset(raw, 0, sizeof(raw));
    sound_tail.store(sound_head.load(std::memory_order_acquire), std::memory_order_release);
}

int32_t *MIXER_GetInputs() { return raw; }

Mixer *MIXER_GetAllMixers() { return Model.mixers; }

void MIXER_UpdateRawInputs()
{
    unsigned mode = ppm_mode();
    for (int i = 1; i <= NUM_TX_INPUTS; i++) {
        // The trainer switch may itself be an input of this loop: test it each time.
        if (mode == PPM_IN_TRAIN2 && trainer_on()) {
            int k = map_ppm_channels(i);
            if (k >= 0) {
                if (ppmSync)
                    raw[i] = ppmChannels[k];
                continue;   // no frame: hold the last value
            }
        }
        raw[i] = CHAN_ReadInput(MIXER_MapChannel(i));
    }
    if (mode == PPM_IN_SOURCE && ppmSync) {
        unsigned n = ppm_count();
        for (unsigned k = 0; k < n; k++)
            raw[MIXER_SRC_PPM1 + k] = ppmChannels[k];
    }
}

// Trims by source index for one pass, or null: then get_trim is asked.
static inline int trim_of(const int32_t *trims, unsigned idx)
{
    return trims ? trims[idx] : get_trim(idx);
}

// The pass asks for the trim of nearly every line and channel; get_trim walks
// all trims each time. Within a pass the answer changes only when a trim's
// selector switch reads a channel (written during the pass), so the table is
// used only when no selector reaches index 15 or above (sw + 2 < 15).
static bool fill_trim_table(int32_t *trims)
{
    for (unsigned i = 0; i < NUM_TRIMS; i++)
        if (Model.trims[i].sw && Model.trims[i].sw + 2 >= MIXER_SRC_CHANNEL1)
            return false;
    memset(trims, 0, NUM_SOURCES * sizeof(*trims));
    for (int i = NUM_TRIMS - 1; i >= 0; i--) {   // the first trim of a source wins
        unsigned src = (unsigned)MIXER_MapChannel(Model.trims[i].src);
        if (src < NUM_SOURCES)
            trims[src] = MIXER_GetTrimValue(i);
    }
    return true;
}

// One line; src, dest and the switch were read once by the caller, so a line
// rewritten by the main loop during the pass cannot move the indices.
static void apply_line(const Mixer *mixer, unsigned src, unsigned dest, unsigned sw,
                       int32_t *raw, const int32_t *orig_value, const int32_t *trims)
{
    unsigned sidx = src & 0x7F;
    if (sidx == 0 || dest >= NUM_CHANNELS || !switch_is_on(sw, raw))
        return;
    int32_t v = sidx < NUM_SOURCES ? raw[sidx] : 0;
    if (src & 0x80)
        v = v == INT32_MIN ? INT32_MAX : -v;
    v = CURVE_Evaluate(v, &mixer->curve);
    int64_t value = (int64_t)v * mixer->scalar / 100 + mixer->offset * 100;

    int32_t *dst = &raw[MIXER_SRC_CHANNEL1 + dest];
    int64_t d = *dst;
    unsigned mux = mixer->flags & MUX_TYPE_MASK;
    switch (mux) {
    case MUX_MULTIPLY:
        value = value * d / 10000;
        break;
    case MUX_ADD:
        value = value + d;
        break;
    case MUX_MAX:
        value = value > d ? value : d;
        break;
    case MUX_MIN:
        value = value < d ? value : d;
        break;
    case MUX_DELAY: {
        int64_t pct = value / 100;
        if (pct == 0 || !orig_value) {
            value = d;
            break;
        }
        if (pct < 0)
            pct = -pct;
        int64_t rate = 50000 / (pct * 50);
        int64_t prev = *orig_value;
        value = d < prev - rate ? prev - rate : (d > prev + rate ? prev + rate : d);
        break;
    }
    case MUX_BEEP:
    case MUX_VOICE:
        if (orig_value && *orig_value / 10 != value / 10 && d / 10 == value / 10) {
            if (mux == MUX_BEEP)
                queue_sound(MUSIC_SAVING);
            else if (Model.voice.mixer[dest].music)
                queue_sound(Model.voice.mixer[dest].music);
        }
        value = d;
        break;
    default:   // MUX_REPLACE and anything past MUX_LAST
        break;
    }
    // Delay, beep and voice lines output D, not V: the source's trim belongs to
    // V, so adding it here would add it again on every pass.
    bool outputs_value = mux != MUX_DELAY && mux != MUX_BEEP && mux != MUX_VOICE;
    if (outputs_value && (mixer->flags & MIXER_FLAG_TRIM)) {
        int trim = sidx < NUM_SOURCES ? trim_of(trims, sidx) : get_trim(sidx);
        value += (src & 0x80) ? -trim : trim;
    }
    *dst = clamp16(value);
}

void MIXER_ApplyMixer(const Mixer *mixer, int32_t *raw, const int32_t *orig_value)
{
    apply_line(mixer, mixer->src, mixer->dest, mixer->sw, raw, orig_value, nullptr);
}

static void eval_mixers(int32_t *raw, const int32_t *trims)
{
    int32_t orig_value[NUM_CHANNELS];
    memcpy(orig_value, &raw[MIXER_SRC_CHANNEL1], sizeof(orig_value));
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        const Mixer *mixer = &Model.mixers[i];
        unsigned src = mixer->src;
        if ((src & 0x7F) == 0)
            break;
        unsigned dest = mixer->dest;
        if (dest >= NUM_CHANNELS)
            continue;   // no such destination (a broken file or a list being rewritten)
        apply_line(mixer, src, dest, mixer->sw, raw, &orig_value[dest], trims);
    }
}

void MIXER_EvalMixers(int32_t *raw) { eval_mixers(raw, nullptr); }

int MIXER_CreateCyclicOutput(const int32_t *raw, int cycnum)
{
    if (cycnum < 1 || cycnum > 3)
        return 0;
    unsigned type = Model.swash_type;
    if (type == SWASH_TYPE_NONE || type >= SWASH_TYPE_LAST)
        return raw[MIXER_SRC_VIRT1 - 1 + cycnum];
    int64_t a = raw[MIXER_SRC_VIRT1];       // aileron: virtual channel 1
    int64_t e = raw[MIXER_SRC_VIRT1 + 1];   // elevator: virtual channel 2
    int64_t k = raw[MIXER_SRC_VIRT1 + 2];   // collective: virtual channel 3
    if (Model.swash_invert & 0x01)
        e = -e;
    if (Model.swash_invert & 0x02)
        a = -a;
    if (Model.swash_invert & 0x04)
        k = -k;
    a = Model.swashmix[0] * a / 100;
    e = Model.swashmix[1] * e / 100;
    k = Model.swashmix[2] * k / 100;

    int64_t out[3];
    switch (type) {
    case SWASH_TYPE_120:
        out[0] = k - e;
        out[1] = k + e / 2 + a;
        out[2] = k + e / 2 - a;
        break;
    case SWASH_TYPE_120X:
        out[0] = k - a;
        out[1] = k + a / 2 + e;
        out[2] = k + a / 2 - e;
        break;
    case SWASH_TYPE_140:
        out[0] = k - e;
        out[1] = k + e + a;
        out[2] = k + e - a;
        break;
    default:   // SWASH_TYPE_90
        out[0] = k - e;
        out[1] = k + a;
        out[2] = k - a;
        break;
    }
    // The limit stage clamps; this only keeps the value an int.
    return clamp32(out[cycnum - 1]);
}

// The limit stage of a channel 0..21 with its trim already looked up.
static int limit_stage(int channel, const Limit *limit, const int32_t *raw, const int32_t *values,
                       unsigned flags, int trim)
{
    int64_t value = (int64_t)raw[MIXER_SRC_CHANNEL1 + channel] + trim;
    if (channel >= NUM_OUT_CHANNELS || !limit)
        return clamp32(value);

    bool safety = false;
    if ((flags & APPLY_SAFETY) && (limit->safetysw & 0x7F) && switch_is_on(limit->safetysw, raw)) {
        value = limit->safetyval * 100;
        safety = true;
    }
    if (flags & APPLY_SCALAR) {
        unsigned s = (value < 0 && limit->servoscale_neg) ? limit->servoscale_neg : limit->servoscale;
        value = value * (int64_t)s / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit->flags & CH_REVERSE))
        value = -value;
    if (flags & APPLY_SUBTRIM)
        value += limit->subtrim * 10;
    if (!safety && values && (flags & APPLY_SPEED) && limit->speed) {
        int64_t rate = ((limit->speed * 10000 / 60) * 5) / 100;
        int64_t prev = values[channel];
        if (value > prev + rate)
            value = prev + rate;
        else if (value < prev - rate)
            value = prev - rate;
    }
    if (flags & APPLY_LIMITS)
        return clamp_range(value, -limit->min * 100, limit->max * 100);
    return clamp16(value);
}

int MIXER_ApplyLimits(int channel, const Limit *limit, const int32_t *raw,
                      const int32_t *values, unsigned flags)
{
    if (channel < 0 || channel >= NUM_CHANNELS)
        return 0;
    return limit_stage(channel, limit, raw, values, flags, get_trim(MIXER_SRC_CHANNEL1 + channel));
}

static int get_channel(int channel, unsigned flags, const int32_t *trims)
{
    if (channel < 0 || channel >= NUM_CHANNELS)
        return 0;
    int trim = trim_of(trims, MIXER_SRC_CHANNEL1 + channel);
    if (channel >= NUM_OUT_CHANNELS)   // a virtual channel has no limit stage
        return clamp32((int64_t)raw[MIXER_SRC_CHANNEL1 + channel] + trim);
    if (ppm_mode() == PPM_IN_TRAIN1 && trainer_on()) {
        int k = map_ppm_channels(channel);
        if (k >= 0)
            return ppmSync ? ppmChannels[k] : Channels[channel];
    }
    return limit_stage(channel, &Model.limits[channel], raw, Channels, flags, trim);
}

int MIXER_GetChannel(int channel, unsigned flags) { return get_channel(channel, flags, nullptr); }

int MIXER_GetSourceVal(int idx, unsigned flags)
{
    if (idx < 0 || idx >= NUM_SOURCES)
        return 0;
    if (idx >= MIXER_SRC_CHANNEL1 && idx < MIXER_SRC_PPM1)
        return MIXER_GetChannel(idx - MIXER_SRC_CHANNEL1, flags);
    return raw[idx];
}

bool MIXER_GetCachedInputs(int32_t *cache, unsigned threshold)
{
    bool changed = false;
    for (int i = 1; i <= NUM_TX_INPUTS; i++) {
        int64_t diff = (int64_t)raw[i] - cache[i];
        if (diff > (int64_t)threshold || -diff > (int64_t)threshold) {
            cache[i] = raw[i];
            changed = true;
        }
    }
    return changed;
}

void MIXER_CalcChannels()
{
    MIXER_UpdateRawInputs();
    int32_t trim_table[NUM_SOURCES];
    const int32_t *trims = fill_trim_table(trim_table) ? trim_table : nullptr;
    eval_mixers(raw, trims);
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        unsigned tmpl = Model.templates[i];
        if (tmpl >= MIXERTEMPLATE_CYC1 && tmpl <= MIXERTEMPLATE_CYC3)
            raw[MIXER_SRC_CHANNEL1 + i] = MIXER_CreateCyclicOutput(raw, tmpl - (MIXERTEMPLATE_CYC1 - 1));
    }
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = get_channel(i, APPLY_ALL, trims);
}

void MIXER_SetDefaultLimit(Limit *limit)
{
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}

// ------------------------------------------------------------ lists
static inline bool line_used(const Mixer *m) { return (m->src & 0x7F) != 0; }

int MIXER_GetMixers(int ch, Mixer *mixers, int count)
{
    int n = 0;
    for (unsigned i = 0; i < NUM_MIXERS && n < count; i++) {
        const Mixer *m = &Model.mixers[i];
        if (line_used(m) && m->dest == ch)
            mixers[n++] = *m;
    }
    return n;
}

static bool template_keeps_lines(unsigned dest)
{
    if (dest >= NUM_CHANNELS)
        return false;   // no such destination: the line can never run
    unsigned t = Model.templates[dest];
    return t != MIXERTEMPLATE_NONE && !(t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3);
}

// Removes unused lines and lines of destinations that have none (no template,
// swash outputs); moves the rest up and zero-fills the tail.
static int compact_mixers()
{
    int n = 0;
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        const Mixer *m = &Model.mixers[i];
        if (!line_used(m) || !template_keeps_lines(m->dest))
            continue;
        if ((unsigned)n != i)
            Model.mixers[n] = *m;
        n++;
    }
    memset(&Model.mixers[n], 0, (NUM_MIXERS - n) * sizeof(Mixer));
    return n;
}

// Sorts the first n lines by destination, keeping the order within each.
static void fix_mixer_dependencies(int n)
{
    Mixer sorted[NUM_MIXERS];
    int pos = 0;
    for (int dest = 0; dest < NUM_CHANNELS && pos < n; dest++)
        pos += MIXER_GetMixers(dest, &sorted[pos], n - pos);
    memset(&sorted[pos], 0, (NUM_MIXERS - pos) * sizeof(Mixer));
    memcpy(Model.mixers, sorted, sizeof(sorted));
}

int MIXER_SetMixers(Mixer *mixers, int count)
{
    if (!mixers || count < 0)
        count = 0;
    if (count > 0) {
        unsigned d = mixers[0].dest;
        int k = 0;
        for (unsigned i = 0; i < NUM_MIXERS; i++)
            if (line_used(&Model.mixers[i]) && Model.mixers[i].dest != d)
                k++;
        if (count + k > NUM_MIXERS) {
            tfp_printf("Need %d free mixers, but only %d are available\n", count, NUM_MIXERS - k);
            return 0;
        }
        for (unsigned i = 0; i < NUM_MIXERS; i++)
            if (line_used(&Model.mixers[i]) && Model.mixers[i].dest == d)
                Model.mixers[i].src = 0;
    }
    int n = compact_mixers();
    for (int i = 0; i < count; i++) {
        Mixer *m = &mixers[i];
        if ((m->src & 0x7F) == 0 && CURVE_TYPE(&m->curve) == CURVE_FIXED)
            m->src = 1;   // a fixed value needs no source but must not end the list
        if ((m->src & 0x7F) == 0 || m->dest >= NUM_CHANNELS)
            continue;
        Mixer *line = &Model.mixers[n++];
        *line = *m;
        if (Model.templates[m->dest] != MIXERTEMPLATE_COMPLEX)
            line->flags |= MIXER_FLAG_TRIM;
    }
    fix_mixer_dependencies(n);
    return 1;
}

void MIXER_InitMixer(Mixer *mixer, int ch)
{
    mixer->src = (uint8_t)(ch + 1);
    mixer->dest = (uint8_t)ch;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->sw = 0;
    mixer->curve.type = (mixer->curve.type & CURVE_SMOOTHING_BIT) | CURVE_EXPO;
    memset(mixer->curve.points, 0, sizeof(mixer->curve.points));
}

TemplateType MIXER_GetTemplate(int ch)
{
    if (ch < 0 || ch >= NUM_CHANNELS)
        return MIXERTEMPLATE_NONE;
    return (TemplateType)Model.templates[ch];
}

void MIXER_SetTemplate(int ch, TemplateType value)
{
    if (ch >= 0 && ch < NUM_CHANNELS)
        Model.templates[ch] = (uint8_t)value;
}

const char *MIXER_TemplateName(TemplateType tmpl)
{
    static const char *const names[] = {
        "None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3",
    };
    if ((unsigned)tmpl < sizeof(names) / sizeof(names[0]))
        return _tr(names[tmpl]);
    return _tr("Unknown");
}

const char *MIXER_SwashType(int swash_type)
{
    if (swash_type >= 0 && swash_type < SWASH_TYPE_LAST)
        return _tr(SWASH_Names[swash_type]);
    return "";
}

Limit *MIXER_GetLimit(int ch)
{
    if (ch < 0 || ch >= NUM_OUT_CHANNELS)
        return nullptr;
    return &Model.limits[ch];
}

void MIXER_SetLimit(int ch, const Limit *limit)
{
    if (ch >= 0 && ch < NUM_OUT_CHANNELS && limit)
        Model.limits[ch] = *limit;
}
