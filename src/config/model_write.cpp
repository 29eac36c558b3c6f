// The model file's writer: the model record in its canonical form, leaving
// out what holds the cleared values so that the file reads back the same.
#include <string.h>

#include "config/atomic_file.h"
#include "config/layout.h"
#include "config/model_internal.h"
#include "curves.h"
#include "inputs.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "timer.h"

// Turns a model record into ini text, section by section, through one CfgWriter. MODEL_Write puts
// out the top-level keys and the radio section, then calls the section writers in a fixed order;
// mixers are not a pass of their own but follow the channel they feed. Numbers become words by way
// of the shared word tables, and a value without a word is mostly left out instead of being
// written as a number. The defaults tested here must agree with those a cleared model holds,
// because a key left out reads back as that default.
static const char *src_name(char *buf, unsigned src)
{
    return INPUT_SourceNameReal(buf, src);
}

static void write_mixer(struct CfgWriter *w, const struct Mixer *mx)
{
    // One buffer serves several names in turn, so a name must be printed before the next one is
    // fetched.
    char buf[SRC_NAME_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", "mixer");
    CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, mx->src));
    CONFIG_WriterPrintf(w, "%s=%s\n", "dest", src_name(buf, CHAN_SRC(mx->dest)));
    if (mx->sw)
        CONFIG_WriterPrintf(w, "%s=%s\n", "switch", src_name(buf, mx->sw));
    // The silent defaults are a scalar of 100, an offset of 0 and trim switched on, which is why
    // trim is mentioned just when it is off.
    if (mx->scalar != 100)
        CONFIG_WriterPrintf(w, "%s=%d\n", "scalar", mx->scalar);
    if (mx->offset)
        CONFIG_WriterPrintf(w, "%s=%d\n", "offset", mx->offset);
    if (!(mx->flags & MIXER_FLAG_TRIM))
        CONFIG_WriterPrintf(w, "%s=%d\n", "usetrim", 0);
    // The low four bits of flags hold the mux type and other bits hold options such as trim. A low
    // part of 2 picks MUX_WORDS[2] and gives "muxtype=add"; a number past the table gives no word
    // and no line.
    const char *mux = MODEL_WordAt(MUX_WORDS, NWORDS(MUX_WORDS), mx->flags & 0x0F);
    if (mux && (mx->flags & 0x0F) != MUX_REPLACE)
        CONFIG_WriterPrintf(w, "%s=%s\n", "muxtype", mux);
    unsigned ctype = CURVE_TYPE(&mx->curve);
    const char *curve = MODEL_WordAt(CURVE_WORDS, NWORDS(CURVE_WORDS), ctype);
    // Without a known curve there is nothing for points or smoothing to belong to, so the mixer
    // ends here.
    if (!curve || ctype == CURVE_NONE)
        return;
    CONFIG_WriterPrintf(w, "%s=%s\n", "curvetype", curve);
    unsigned n = CURVE_NumPoints(&mx->curve);
    // Keeps the loop inside the points array, whatever count the curve type reports.
    if (n > MAX_POINTS)
        n = MAX_POINTS;
    if (n) {
        CONFIG_WriterPrintf(w, "%s=", "points");
        // The list is built piecewise on one line, with a comma before every point but the first:
        // three points -100, 0 and 100 give "points=-100,0,100".
        for (unsigned i = 0; i < n; i++)
            CONFIG_WriterPrintf(w, i ? ",%d" : "%d", mx->curve.points[i]);
        CONFIG_WriterPrintf(w, "\n");
    }
    if (CURVE_SMOOTHING(&mx->curve))
        CONFIG_WriterPrintf(w, "%s=%d\n", "smooth", 1);
}

static int write_mixers_of(struct CfgWriter *w, const ModelRecord *m, unsigned dest)
{
    int written = 0;
    // Scans the whole table, so the lines of one channel need not lie together; they are written
    // in table order. The result tells the caller whether anything was printed, which decides the
    // blank line after the channel.
    for (int i = 0; i < NUM_MIXERS; i++) {
        if (m->mixers[i].src && m->mixers[i].dest == dest) {
            write_mixer(w, &m->mixers[i]);
            written = 1;
        }
    }
    return written;
}

static int limit_is_cleared(const struct Limit *l)
{
    // True when a channel has nothing to say about its limits. The list must cover the same fields
    // and defaults as the key tests in write_channels: a field missing here would be lost whenever
    // it was the one thing changed. Both max and min are 150 because min is stored without its
    // sign.
    return l->flags == 0 && l->safetysw == 0 && l->safetyval == 0 && l->max == 150 &&
           l->min == 150 && l->servoscale == 100 && l->servoscale_neg == 0 && l->failsafe == 0 &&
           l->speed == 0 && l->subtrim == 0;
}

static void write_template(struct CfgWriter *w, uint8_t tmpl)
{
    const char *word = MODEL_WordAt(TEMPLATE_WORDS, NWORDS(TEMPLATE_WORDS), tmpl);
    // MIXERTEMPLATE_NONE is what a missing key stands for, so it is not written.
    if (word && tmpl != MIXERTEMPLATE_NONE)
        CONFIG_WriterPrintf(w, "%s=%s\n", "template", word);
}

static void write_channels(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        const struct Limit *l = &m->limits[i];
        int written = 0;
        // A template alone is enough to open the section, even when the limits are untouched.
        if (!limit_is_cleared(l) || m->templates[i] != MIXERTEMPLATE_NONE) {
            written = 1;
            CONFIG_WriterPrintf(w, "[%s%d]\n", "channel", i + 1);
            if (l->flags & CH_REVERSE)
                CONFIG_WriterPrintf(w, "%s=%d\n", "reverse", 1);
            if (l->safetysw)
                CONFIG_WriterPrintf(w, "%s=%s\n", "safetysw", src_name(buf, l->safetysw));
            if (l->safetyval)
                CONFIG_WriterPrintf(w, "%s=%d\n", "safetyval", l->safetyval);
            if (l->max != 150)
                CONFIG_WriterPrintf(w, "%s=%d\n", "max", l->max);
            if (l->speed)
                CONFIG_WriterPrintf(w, "%s=%d\n", "speed", l->speed);
            if (l->servoscale != 100)
                CONFIG_WriterPrintf(w, "%s=%d\n", "scalar", l->servoscale);
            if (l->servoscale_neg)
                CONFIG_WriterPrintf(w, "%s=%d\n", "scalar-", l->servoscale_neg);
            if (l->subtrim)
                CONFIG_WriterPrintf(w, "%s=%d\n", "subtrim", l->subtrim);
            // Written even when the value is 0, because this key is the file's one trace of the
            // failsafe flag; leaving it out would lose the difference between a failsafe of 0 and
            // none.
            if (l->flags & CH_FAILSAFE_EN)
                CONFIG_WriterPrintf(w, "%s=%d\n", "failsafe", l->failsafe);
            // The stored magnitude gets its minus sign here, so a min of 120 is written as
            // "min=-120".
            if (l->min != 150)
                CONFIG_WriterPrintf(w, "%s=-%d\n", "min", l->min);
            write_template(w, m->templates[i]);
        }
        // The call stands outside the block above because a channel with cleared limits can still
        // have mixers. Their "dest" key names the channel, so they need no channel header before
        // them. Channel numbers are zero-based here and one-based in the headers.
        written |= write_mixers_of(w, m, (unsigned)i);
        if (written)
            CONFIG_WriterPrintf(w, "\n");
    }
    for (int i = 0; i < NUM_VIRT_CHANNELS; i++) {
        char name[VIRT_NAME_LEN];
        MODEL_FieldText(name, m->virtname[i], VIRT_NAME_LEN);
        // Virtual channels continue the numbering of the output channels, in templates as well as
        // in mixer destinations. The first one is written as [virtchan1] but has index
        // NUM_OUT_CHANNELS.
        uint8_t tmpl = m->templates[NUM_OUT_CHANNELS + i];
        if (name[0] || tmpl != MIXERTEMPLATE_NONE) {
            CONFIG_WriterPrintf(w, "[%s%d]\n", "virtchan", i + 1);
            if (name[0])
                CONFIG_WriterPrintf(w, "%s=%s\n", "name", name);
            write_template(w, tmpl);
        }
        if (write_mixers_of(w, m, (unsigned)(NUM_OUT_CHANNELS + i)))
            CONFIG_WriterPrintf(w, "\n");
    }
}

static void write_ppmin(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    // num_ppmin packs two values: the mode above bit 5 and the channel count in the low six bits.
    // For example 0x48 gives mode 1, written as "channel", and 8 channels.
    unsigned mode = m->num_ppmin >> 6;
    if (mode == PPM_IN_OFF)
        return;
    CONFIG_WriterPrintf(w, "[%s]\n", "ppm-in");
    CONFIG_WriterPrintf(w, "%s=%s\n", "mode", PPMIN_WORDS[mode]);
    CONFIG_WriterPrintf(w, "%s=%d\n", "num_channels", m->num_ppmin & 0x3F);
    // In the "extend" mode neither the switch nor the channel map is written.
    if (mode != PPM_IN_SOURCE)
        CONFIG_WriterPrintf(w, "%s=%s\n", "switch", src_name(buf, m->train_sw));
    // Left out when they hold the cleared values, so that any other value
    // (0 included) reads back as written.
    if (m->ppmin_centerpw != 1500)
        CONFIG_WriterPrintf(w, "%s=%d\n", "centerpw", m->ppmin_centerpw);
    if (m->ppmin_deltapw != 400)
        CONFIG_WriterPrintf(w, "%s=%d\n", "deltapw", m->ppmin_deltapw);
    if (mode != PPM_IN_SOURCE) {
        for (int i = 0; i < MAX_PPM_IN_CHANNELS; i++) {
            int map = m->ppm_map[i];
            // -1 marks an unmapped input. It has to be caught before the cast below, which would
            // turn it into source 255.
            if (map == -1)
                continue;
            // The map means different things by mode. In channel mode it is a zero-based channel
            // number, so SRC_FIRST_CHAN is added; otherwise it is already a source number, and the
            // cast restores one stored as negative, such as -56 for 200.
            unsigned src = mode == PPM_IN_TRAIN1 ? (unsigned)(map + SRC_FIRST_CHAN) : (uint8_t)map;
            // In channel mode only output and virtual channels read back.
            if (mode == PPM_IN_TRAIN1 && (map < 0 || src >= SRC_FIRST_PPM))
                continue;
            CONFIG_WriterPrintf(w, "%s%d=%s\n", "map", i + 1, src_name(buf, src));
        }
    }
    CONFIG_WriterPrintf(w, "\n");
}

static void write_trims(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    for (int i = 0; i < NUM_TRIMS; i++) {
        const struct Trim *t = &m->trims[i];
        // A trim without a source is unused, and its other fields are dropped with it. The section
        // number keeps the slot, so gaps survive a save and a load.
        if (!t->src)
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "trim", i + 1);
        unsigned idx = SRC_INDEX(t->src);
        // Stick inputs are written by their names in tx_stick_names instead of through src_name.
        // SRC_INDEX drops the inversion mark, so it is put back as a leading "!". Indexes start at
        // 1 because 0 means no source, hence the idx - 1.
        if (idx >= 1 && idx <= NUM_STICK_INPUTS)
            CONFIG_WriterPrintf(w, "%s=%s%s\n", "src", SRC_IS_INV(t->src) ? "!" : "",
                                tx_stick_names[idx - 1]);
        else
            CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, t->src));
        // Button numbers start at 1, with 0 for none; a number past NUM_BUTTONS is left out rather
        // than looked up.
        if (t->pos && t->pos <= NUM_BUTTONS)
            CONFIG_WriterPrintf(w, "%s=%s\n", "pos", INPUT_ButtonName(t->pos));
        if (t->neg && t->neg <= NUM_BUTTONS)
            CONFIG_WriterPrintf(w, "%s=%s\n", "neg", INPUT_ButtonName(t->neg));
        if (t->step != 1)
            CONFIG_WriterPrintf(w, "%s=%d\n", "step", t->step);
        if (t->sw)
            CONFIG_WriterPrintf(w, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(buf, t->sw));
        // The three values share one key, so a single non-zero one brings out the full list, as in
        // "value=0,5,0".
        if (t->value[0] || t->value[1] || t->value[2])
            CONFIG_WriterPrintf(w, "%s=%d,%d,%d\n", "value", t->value[0], t->value[1], t->value[2]);
    }
}

static void write_swash_timers_alarms(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[TELEM_STR_LEN];
    const char *swash = MODEL_WordAt(SWASH_Names, SWASH_TYPE_LAST, m->swash_type);
    // With no swash type the section is skipped as a whole, so inversions and mixes set without a
    // type are not kept.
    if (swash && m->swash_type != SWASH_TYPE_NONE) {
        static const char *const inv_keys[] = { "ele_inv", "ail_inv", "col_inv" };
        static const char *const mix_keys[] = { "ail_mix", "ele_mix", "col_mix" };
        CONFIG_WriterPrintf(w, "[%s]\n", "swash");
        CONFIG_WriterPrintf(w, "%s=%s\n", "type", swash);
        // Bit i of swash_invert belongs to inv_keys[i]: a value of 5 gives ele_inv and col_inv.
        // The mix keys below start with ail instead of ele, so the two tables cannot share an
        // index.
        for (int i = 0; i < 3; i++)
            if (m->swash_invert & (1 << i))
                CONFIG_WriterPrintf(w, "%s=%d\n", inv_keys[i], 1);
        for (int i = 0; i < 3; i++)
            if (m->swashmix[i] != 60)
                CONFIG_WriterPrintf(w, "%s=%d\n", mix_keys[i], m->swashmix[i]);
    }
    for (int i = 0; i < NUM_TIMERS; i++) {
        const struct Timer *t = &m->timer[i];
        // A stopwatch without a source counts as an unused timer. Another type is written even
        // without a source, so that the chosen type is kept.
        if (!t->src && t->type == TIMER_STOPWATCH)
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "timer", i + 1);
        const char *type = MODEL_WordAt(TIMER_WORDS, NWORDS(TIMER_WORDS), t->type);
        if (type && t->type != TIMER_STOPWATCH)
            CONFIG_WriterPrintf(w, "%s=%s\n", "type", type);
        if (t->src)
            CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, t->src));
        if (t->resetsrc)
            CONFIG_WriterPrintf(w, "%s=%s\n", "resetsrc", src_name(buf, t->resetsrc));
        // The time belongs to the two countdown types and the running value to the permanent
        // timer; for other types they are not saved.
        if ((t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP) && t->timer)
            CONFIG_WriterPrintf(w, "%s=%d\n", "time", t->timer);
        if (t->type == TIMER_PERMANENT && t->val)
            CONFIG_WriterPrintf(w, "%s=%d\n", "val", (int)t->val);
    }
    for (int i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (!m->telem_alarm[i])
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "telemalarm", i + 1);
        CONFIG_WriterPrintf(w, "%s=%s\n", "source", TELEMETRY_ShortName(buf, m->telem_alarm[i]));
        // One bit per alarm, counted from bit 0: flags of 0x05 mark alarms 1 and 3 as "above". The
        // threshold below is written even when it is 0.
        if (m->telem_flags & (1 << i))
            CONFIG_WriterPrintf(w, "%s=%d\n", "above", 1);
        CONFIG_WriterPrintf(w, "%s=%d\n", "value", (int)m->telem_alarm_val[i]);
    }
}

static void write_safety(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", "safety");
    for (unsigned i = 0; i < NUM_SOURCES; i++) {
        const char *word = MODEL_WordAt(SAFETY_WORDS, NWORDS(SAFETY_WORDS), m->safety[i]);
        // Entry 0 is not a real source and is written under the fixed key "Auto"; a safety value
        // of 2 there gives "Auto=zero".
        if (word && m->safety[i] != SAFE_NONE)
            CONFIG_WriterPrintf(w, "%s=%s\n", i == 0 ? "Auto" : src_name(buf, i), word);
    }
}

// Display name of a box source as written to files.
static const char *box_source_name(char *buf, unsigned src)
{
    // Box sources put several kinds of value in one number range: timers first, then telemetry up
    // to 32, then inputs and channels. Box source 32 is telemetry item 28 and 33 is source 15. The
    // tests run from low to high, so their order matters.
    if (src == 0 || src > MAX_BOX_SRC)
        return "None";
    if (src <= NUM_TIMERS) {
        TIMER_Name(buf, (uint8_t)(src - 1));
        return buf;
    }
    if (src <= 32)
        return TELEMETRY_Name(buf, src - 4);
    return src_name(buf, src - 18);
}

static void write_layout(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[TELEM_STR_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", LAYOUT_SECTION);
    for (int i = 0; i < NUM_ELEMS; i++) {
        const struct elem *e = &m->pagecfg2.elem[i];
        // The first unused element ends the list, so elements must be packed without gaps. An
        // element of unknown type is merely skipped and those after it are still written.
        if (!ELEM_USED(e))
            break;
        unsigned type = ELEM_TYPE(e), x = ELEM_X(e), y = ELEM_Y(e);
        const char *name = MODEL_WordAt(ELEM_Names, ELEM_LAST, type);
        if (!name)
            continue;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            CONFIG_WriterPrintf(w, "%s=%d,%d,%s\n", name, x, y, box_source_name(buf, e->src));
            break;
        case ELEM_TOGGLE:
            // A two-position switch has no use for a third icon, so 0 is written for it whatever
            // the record holds.
            CONFIG_WriterPrintf(w, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e->extra[0], e->extra[1],
                                INPUT_NumSwitchPos(e->src) == 2 ? 0 : e->extra[2],
                                INPUT_SourceNameAbbrevSwitchReal(buf, e->src));
            break;
        case ELEM_BAR:
            // Bar sources leave out timers and telemetry, so the offset differs from that of the
            // boxes: bar source 1 is source 15, the same one as box source 33.
            CONFIG_WriterPrintf(w, "%s=%d,%d,%s\n", name, x, y,
                                e->src <= MAX_BAR_SRC ? src_name(buf, e->src + 14u) : "None");
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            CONFIG_WriterPrintf(w, "%s=%d,%d,%d\n", name, x, y, e->src);
            break;
        default:
            CONFIG_WriterPrintf(w, "%s=%d,%d\n", name, x, y);
            break;
        }
    }
    for (int i = 0; i < NUM_QUICKPAGES; i++) {
        int page = m->pagecfg2.quickpage[i];
        // The range is checked before the title lookup, and a page without a title gets no line.
        // The key carries the slot number, so later pages keep their places.
        const char *name = page >= QUICKPAGE_FIRST && page <= QUICKPAGE_LAST
                               ? MODEL_QuickPageName(page) : nullptr;
        if (name)
            CONFIG_WriterPrintf(w, "%s%d=%s\n", "quickpage", i + 1, name);
    }
}

static void write_voice(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", "voice");
    // A music number of 0 means that nothing is assigned. Switches and mixer channels are keyed by
    // source name, timers and telemetry alarms by their one-based number.
    for (int i = 0; i < VOICE_SWITCHES; i++)
        if (m->voice.switches[i].music)
            CONFIG_WriterPrintf(w, "%s=%d\n", src_name(buf, INP_FIRST_SWITCH + i), m->voice.switches[i].music);
    for (int i = 0; i < VOICE_TIMERS; i++)
        if (m->voice.timer[i].music)
            CONFIG_WriterPrintf(w, "timer%d=%d\n", i + 1, m->voice.timer[i].music);
    for (int i = 0; i < VOICE_TELEMETRY; i++)
        if (m->voice.telemetry[i].music)
            CONFIG_WriterPrintf(w, "telemalarm%d=%d\n", i + 1, m->voice.telemetry[i].music);
    for (int i = 0; i < VOICE_MIXERS; i++)
        if (m->voice.mixer[i].music)
            CONFIG_WriterPrintf(w, "%s=%d\n", src_name(buf, CHAN_SRC(i)), m->voice.mixer[i].music);
}

static void write_proto_opts(struct CfgWriter *w, ModelRecord *m)
{
    const char *const *opts = PROTOCOL_GetOptions();
    if (!opts)
        return;
    CONFIG_WriterPrintf(w, "[%s]\n", "protocol_opts");
    int count = PROTOCOL_OptionCount(opts);
    // Bounded by both the protocol's list and the size of proto_opts, so a longer list is cut off.
    for (int i = 0; i < count && i < NUM_PROTO_OPTS; i++) {
        struct ProtoOption o;
        if (!PROTOCOL_GetOption(opts, i, &o))
            continue;
        // Numeric options are written as they are. The others hold an index into the option's
        // value list and are written as that word; an index outside the list leaves the option
        // out.
        if (o.numeric)
            CONFIG_WriterPrintf(w, "%s=%d\n", o.name, m->proto_opts[i]);
        else if (m->proto_opts[i] >= 0 && m->proto_opts[i] < o.count)
            CONFIG_WriterPrintf(w, "%s=%s\n", o.name, o.values[m->proto_opts[i]]);
    }
    CONFIG_WriterPrintf(w, "\n");
}

void MODEL_Write(struct CfgWriter *w, ModelRecord *m)
{
    char name[MODEL_NAME_LEN];
    // The keys from here to "type" must come before the first section header, since an ini key
    // belongs to the header above it.
    CONFIG_WriterPrintf(w, "%s=%s\n", "name", MODEL_FieldText(name, m->name, MODEL_NAME_LEN));
    if (m->permanent_timer)
        CONFIG_WriterPrintf(w, "%s=%d\n", "permanent_timer", (int)m->permanent_timer);
    CONFIG_WriterPrintf(w, "%s=%s\n", "mixermode", m->mixer_mode == MIXER_STANDARD ? "Standard" : "Advanced");
    MODEL_FieldText(name, m->icon, MODEL_NAME_LEN);
    // The record holds the icon with its directory prefix and the file holds the bare name;
    // CONFIG_ParseIconName adds the prefix again. Text no longer than the prefix has no name in it
    // and is skipped.
    if (strlen(name) > ICON_PREFIX_LEN)
        CONFIG_WriterPrintf(w, "%s=%s\n", "icon", name + ICON_PREFIX_LEN);
    const char *type = MODEL_WordAt(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), m->type);
    if (type && m->type != MODELTYPE_HELI)
        CONFIG_WriterPrintf(w, "%s=%s\n", "type", type);

    CONFIG_WriterPrintf(w, "[%s]\n", "radio");
    // A protocol number outside the table is written as entry 0, so the key is present in the file
    // in either case. The transmit power below is treated the same way.
    CONFIG_WriterPrintf(w, "%s=%s\n", "protocol", ProtocolNames[(unsigned)m->protocol < PROTOCOL_COUNT ? (unsigned)m->protocol : 0u]);
    if (m->num_channels)
        CONFIG_WriterPrintf(w, "%s=%d\n", "num_channels", m->num_channels);
    if (m->fixed_id)
        CONFIG_WriterPrintf(w, "%s=%d\n", "fixed_id", (int)m->fixed_id);
    CONFIG_WriterPrintf(w, "%s=%s\n", "tx_power", TXPOWER_Names[m->tx_power < TXPOWER_LAST ? m->tx_power : 0]);
    CONFIG_WriterPrintf(w, "\n");

    write_proto_opts(w, m);
    write_channels(w, m);
    write_ppmin(w, m);
    write_trims(w, m);
    write_swash_timers_alarms(w, m);
    write_safety(w, m);
    write_layout(w, m);
    write_voice(w, m);
}
