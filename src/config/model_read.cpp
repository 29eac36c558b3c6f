// The model file's reader: every line of a model, template or layout file
// leniently into the model record, with a diagnostic for what it cannot use.
#include "config/model.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "config/ini_values.h"
#include "config/layout.h"
#include "config/model_internal.h"
#include "config/voice.h"
#include "curves.h"
#include "inputs.h"
#include "misc.h"
#include "protocol/protocol.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"
#include "timer.h"

// Largest x or y an element may have, the top of a nine-bit range. layout_handler drops a line
// beyond it without a diagnostic.
#define MAX_ELEM_XY 511

// This and cur_mixer are state that the INI callback keeps between lines. MODEL_ReadFile resets
// both at the start, so two reads must not overlap.
static uint8_t auto_map;           // "automap" seen during the current read
static int cur_mixer = -1;         // slot the mixer keys of the current read go to

/* ---------------------------------------------------------- name matching */

// Lenient comparison: case-insensitive, and a blank matches an underscore.
// Returns 0 when the texts match.
static int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        unsigned a = (unsigned char)*s1, b = (unsigned char)*s2;
        if (a == b) {
            // The texts match only when both end together. If one is a prefix of the other, its
            // NUL meets a character that no rule below accepts, so the result is 1.
            if (!a)
                return 0;
            continue;
        }
        if ((a >= 'a' && a - 32 == b) || (b >= 'a' && b - 32 == a))
            continue;
        if ((a == ' ' && b == '_') || (a == '_' && b == ' '))
            continue;
        return 1;
    }
}

// Like MODEL_WordIndex but with the lenient comparison, so "a_b" finds a table entry "A B". The
// first match wins; -1 means none. The table may hold no null within count, since each entry is
// compared directly.
static int lenient_index(const char *const *table, int count, const char *value)
{
    for (int i = 0; i < count; i++)
        if (mapstrcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

// Resolves a source name in three passes: the real source names, then the stick names, then the
// aliases. A name present in more than one pass takes the earlier meaning. NUM_SOURCES, one past
// the last valid index, reports failure, because 0 is itself a valid answer meaning no source.
static unsigned match_source(const char *name)
{
    char buf[SRC_NAME_LEN];
    for (unsigned i = 0; i < NUM_SOURCES; i++)
        if (mapstrcasecmp(INPUT_SourceNameReal(buf, i), name) == 0)
            return i;
    // Stick i is source i + 1, because source 0 is taken by "None".
    for (unsigned i = 0; i < NUM_STICK_INPUTS; i++)
        if (mapstrcasecmp(tx_stick_names[i], name) == 0)
            return i + 1;
    unsigned val;
    const char *alias;
    // The alias list has no count: it ends at the first null, and val receives the source index
    // that the alias stands for.
    for (unsigned i = 0; (alias = INPUT_MapSourceName(i, &val)) != nullptr; i++)
        if (mapstrcasecmp(alias, name) == 0)
            return val;
    return NUM_SOURCES;
}

// Turns a source name with an optional leading "!" into the stored byte, the index with SRC_INV
// added. An unknown name gives a diagnostic and 0, so callers cannot tell it from an explicit
// "None" and treat both as no source.
static uint8_t get_source(const char *section, const char *value)
{
    const char *name = value;
    uint8_t inv = 0;
    if (name[0] == '!') {
        inv = SRC_INV;
        name++;
    }
    unsigned src = match_source(name);
    // "!None" is no source: an inverted 0 would be written back as "None".
    if (src == 0)
        return 0;
    if (src < NUM_SOURCES)
        return (uint8_t)(src | inv);
    tfp_printf("%s: Could not parse Source %s\n", section, value);
    return 0;
}

// A source in switch form ("SW A", "!HOLD"): the first source 0..44 whose
// switch form matches; NUM_SOURCES when none does.
static unsigned get_switch_source(const char *value)
{
    char buf[SRC_NAME_LEN];
    unsigned inv = 0;
    if (value[0] == '!') {
        inv = SRC_INV;
        value++;
    }
    // Index 0 is returned without the inversion bit, for the same reason as in get_source. Failure
    // is NUM_SOURCES rather than 0, which lets handle_trim keep the old switch on an unknown name
    // while the toggle element falls back to 0.
    for (unsigned i = 0; i < NUM_SOURCES; i++)
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(buf, i), value) == 0)
            return i ? i | inv : 0;
    return NUM_SOURCES;
}

// Button names are compared ignoring case, but a blank does not match an underscore here. An
// unknown name gives a diagnostic and 0, the same value as the first button name.
static uint8_t get_button(const char *section, const char *value)
{
    // The bound is inclusive: index 0 plus NUM_BUTTONS further names.
    for (unsigned i = 0; i <= NUM_BUTTONS; i++)
        if (strcasecmp(INPUT_ButtonName(i), value) == 0)
            return (uint8_t)i;
    tfp_printf("%s: Could not parse Button %s\n", section, value);
    return 0;
}

/* --------------------------------------------------------- integer lists */

enum { LIST_S8, LIST_U8, LIST_S16 };

// Reads "n,n,n": a digit extends the number, "-" makes it negative, "," or
// the end stores it; any other character ends the list without storing the
// number in progress. Returns how many numbers were stored.
static int parse_int_list(const char *text, int32_t *values, int max_count, int kind)
{
    int count = 0;
    uint64_t acc = 0;
    int neg = 0, big = 0;
    for (const char *p = text;; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            acc = acc * 10 + (uint64_t)(c - '0');
            // The flag stays set until the next comma, so a digit string long enough to wrap acc
            // still counts as too big and is not mistaken for a small number.
            if (acc > 1000000000ull)
                big = 1;
        } else if (c == '-') {
            neg = 1;
        } else if (c == ',' || c == '\0') {
            // An empty piece stores 0, so "1,,3" gives 1, 0, 3 and an empty text gives a single 0.
            // The negation is done unsigned, which is defined for any acc.
            int64_t v = neg ? (int64_t)(0 - acc) : (int64_t)acc;
            if (kind == LIST_S16) {
                // The 16-bit kind keeps the low 16 bits instead of clamping: 65541 is stored as 5.
                v = (int16_t)(uint16_t)(uint64_t)v;
            } else {
                // The 8-bit kinds saturate instead. With LIST_S8, "-200" becomes -127 and
                // "99999999999" becomes 127; the signed range is symmetric, so -128 is not
                // produced.
                int64_t lo = kind == LIST_S8 ? -127 : 0, hi = kind == LIST_S8 ? 127 : 255;
                if (big)
                    v = neg ? lo : hi;
                v = v < lo ? lo : v > hi ? hi : v;
            }
            // The store comes before the max_count test, so max_count must be at least 1. Once the
            // list is full the rest of the text is not looked at, which lets a toggle line carry a
            // switch name after its five numbers.
            values[count++] = (int32_t)v;
            if (c == '\0' || count == max_count)
                break;
            acc = 0;
            neg = big = 0;
        } else {
            break;
        }
    }
    return count;
}

// Start of the text after the n-th ",", or null when there are fewer.
static const char *after_commas(const char *s, int n)
{
    // With n = 2, "5,10,Timer" yields "Timer". "5,10" has one comma, leaves n at 1 and yields
    // null, while "5,10," yields an empty string.
    for (; n && *s; s++)
        if (*s == ',')
            n--;
    return n ? nullptr : s;
}

/* ----------------------------------------------------- layout elements */

static void elem_set(struct elem *e, unsigned x, unsigned y, unsigned type, uint8_t src,
                     const uint8_t *icons)
{
    e->src = src;
    for (int i = 0; i < 3; i++)
        e->extra[i] = icons[i];
    ELEM_SetPos(e, x, y, type);
}

// Box source of a name: timers 1..4, telemetry values 5..32, channels 33..54.
static uint8_t box_source(const char *section, const char *name)
{
    char buf[TELEM_STR_LEN];
    // Timers, then telemetry, then channels: a name that fits several groups goes to the first.
    // The first two passes print nothing on a miss; the diagnostic for an unknown name comes from
    // get_source.
    for (uint8_t i = 0; i < NUM_TIMERS; i++) {
        TIMER_Name(buf, i);
        if (mapstrcasecmp(buf, name) == 0)
            return (uint8_t)(i + 1);
    }
    // Telemetry value 1 becomes box source 5, directly after the four timers, and value 28 becomes
    // 32.
    for (unsigned i = 1; i <= 28; i++)
        if (mapstrcasecmp(TELEMETRY_Name(buf, i), name) == 0)
            return (uint8_t)(i + 4);
    unsigned src = get_source(section, name);
    // The offset of 18 places the first channel source, 15, at box source 33. Sources below the
    // channels are refused by the first test, and those past the last virtual channel by the
    // second, as are inverted ones, whose extra bit puts them above the limit. All of these show
    // as 0.
    if (src >= SRC_FIRST_CHAN && src + 18 <= MAX_BOX_SRC)
        return (uint8_t)(src + 18);
    return 0;
}

// Handles one layout line: either a quick page or a screen element. It returns 1 on every path, so
// a bad layout line may print a diagnostic but does not count as a failed line. Quick pages are
// handled before the section is checked and so are accepted from any section passed in, while
// elements must come from LAYOUT_SECTION.
static int layout_handler(ModelRecord *m, const char *section, const char *name, const char *value)
{
    if (strncasecmp(name, "quickpage", 9) == 0) {
        // "quickpage1" gives 0. A bare "quickpage" has its NUL at this position and gives a
        // negative number, which the range check refuses. Only this one character is read as the
        // number.
        int n = name[9] - '1';
        if (n < 0 || n >= NUM_QUICKPAGES) {
            tfp_printf("%s: Only %d quickpages are supported\n", section, NUM_QUICKPAGES);
            return 1;
        }
        const char *page;
        for (int i = QUICKPAGE_FIRST; i <= QUICKPAGE_LAST && (page = MODEL_QuickPageName(i)); i++) {
            if (mapstrcasecmp(page, value) == 0) {
                m->pagecfg2.quickpage[n] = (uint8_t)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, n + 1);
        return 1;
    }
    if (strcasecmp(section, LAYOUT_SECTION) != 0)
        return 1;
    // The first unused element is chosen before the line is parsed, but nothing is written to it
    // until elem_set at the end. Any early return therefore leaves it free for the next line.
    struct elem *e = nullptr;
    for (int i = 0; i < NUM_ELEMS && !e; i++)
        if (!ELEM_USED(&m->pagecfg2.elem[i]))
            e = &m->pagecfg2.elem[i];
    if (!e) {
        tfp_printf("No free element available (max = %d)\n", NUM_ELEMS);
        return 1;
    }
    int type = lenient_index(ELEM_Names, ELEM_LAST, name);
    if (type < 0)
        return 1;
    // The zeros matter: a trim element reads num[2] even when the line gave just two numbers, and
    // then gets source 0.
    int32_t num[5] = { 0 };
    int count = parse_int_list(value, num, 5, LIST_S16);
    if (count < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    // This check has to precede elem_set, which takes the coordinates as unsigned: a negative one
    // would turn into a huge value.
    if (num[0] < 0 || num[0] > MAX_ELEM_XY || num[1] < 0 || num[1] > MAX_ELEM_XY)
        return 1;
    uint8_t src = 0;
    uint8_t icons[3] = { 0, 0, 0 };
    const char *text;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        // A box line is "x,y,name". The name's first letter ends the number list, so count is
        // exactly 2. "5,10" is dropped for lack of a second comma, and "5,10," because its empty
        // third piece counts as a number.
        if (count != 2 || !(text = after_commas(value, 2)))
            return 1;
        src = box_source(section, text);
        break;
    case ELEM_BAR:
        if (count != 2 || !(text = after_commas(value, 2)))
            return 1;
        src = get_source(section, text);
        // Bars number the channels from 1: source 15 becomes 1 and the last channel 22. Anything
        // else, including an inverted channel, becomes 0; the element is still placed, without a
        // source.
        src = (src >= SRC_FIRST_CHAN && src - 14 <= MAX_BAR_SRC) ? (uint8_t)(src - 14) : 0;
        break;
    case ELEM_TOGGLE: {
        // A toggle line is "x,y,icon,icon,icon,switch", for example "10,20,1,2,3,SW A": five
        // numbers, then the text after the fifth comma. Without that comma the line is dropped,
        // but an unknown switch name keeps the element with source 0.
        if (count != 5 || !(text = after_commas(value, 5)))
            return 1;
        unsigned s = get_switch_source(text);
        src = s == NUM_SOURCES ? 0 : (uint8_t)s;
        for (int i = 0; i < 3; i++)
            icons[i] = (uint8_t)num[2 + i];
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // Trims are numbered from 1 here; a missing or out-of-range number becomes 0 and the
        // element is kept.
        src = (num[2] >= 1 && num[2] <= NUM_TRIMS) ? (uint8_t)num[2] : 0;
        break;
    default:
        break;
    }
    elem_set(e, (unsigned)num[0], (unsigned)num[1], (unsigned)type, src, icons);
    return 1;
}

// Callback for reading a layout on its own. user must point to a ModelRecord, whose free elements
// are filled in file order, so whoever replaces a layout has to clear the old elements first.
int CONFIG_LayoutIniHandler(void *user, const char *section, const char *name, const char *value)
{
    return layout_handler((ModelRecord *)user, section, name, value);
}

/* ---------------------------------------------------------- reading lines */

static void free_mixer(struct Mixer *mx)
{
    mx->src = 0;                   // first: the mixer pass skips the line from now on
    memset(&mx->curve, 0, sizeof(mx->curve));
    mx->dest = 0;
    mx->sw = 0;
    mx->scalar = 100;
    mx->offset = 0;
    mx->flags = MIXER_FLAG_TRIM;
}

// The keys after "src" go to the mixer it started; without one (no mixer
// started in this read, or its "src" failed) they alter no mixer.
static int current_mixer_valid(const ModelRecord *m)
{
    return cur_mixer >= 0 && cur_mixer < NUM_MIXERS && m->mixers[cur_mixer].src != 0;
}

// Applies one key of a mixer section. The section's number is ignored: a "src" line claims the
// first free mixer, and the keys that follow go to it through cur_mixer. "src" must therefore come
// first in its section. An unknown key returns 0, while keys without a mixer are accepted and
// dropped.
static int handle_mixer(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    static const char *const keys[] = { "src", "dest", "switch", "scalar", "offset", "usetrim",
                                        "muxtype", "curvetype", "points", "smooth" };
    int key = MODEL_WordIndex(keys, NWORDS(keys), name);
    if (key < 0) {
        tfp_printf("%s: Couldn't parse key: %s\n", section, name);
        return 0;
    }
    if (key == 0) {
        // Cleared before anything can fail, so that after a refused "src" the following keys do
        // not land in the previous mixer.
        cur_mixer = -1;
        int slot = -1;
        // A source of 0 is what marks a mixer as free, so mixers are packed into the record in
        // file order whatever numbers their sections carry.
        for (int i = 0; i < NUM_MIXERS && slot < 0; i++)
            if (m->mixers[i].src == 0)
                slot = i;
        if (slot < 0) {
            tfp_printf("%s: Only %d mixers are supported\n", section, NUM_MIXERS);
            return 1;
        }
        uint8_t src = get_source(section, value);
        if (src == 0)
            return 1;              // the slot stays free; its keys are dropped
        m->mixers[slot].src = src;
        cur_mixer = slot;
        return 1;
    }
    if (!current_mixer_valid(m))
        return 1;                  // no mixer of its own: alters nothing
    struct Mixer *mx = &m->mixers[cur_mixer];
    switch (key) {
    case 1: {
        // An unknown name or "None" makes get_source return 0, which turns negative here and is
        // refused. An inverted channel lands above NUM_CHANNELS and is refused too.
        int dest = (int)get_source(section, value) - SRC_FIRST_CHAN;
        if (dest < 0 || dest >= NUM_CHANNELS) {
            tfp_printf("%s: Invalid mixer destination: %s\n", section, value);
            // A mixer without a valid destination is given back completely, so the next "src" can
            // reuse the slot and the remaining keys of this section find no mixer.
            free_mixer(mx);
            cur_mixer = -1;
            return 0;
        }
        mx->dest = (uint8_t)dest;
        return 1;
    }
    case 2: mx->sw = get_source(section, value); return 1;
    case 3: mx->scalar = (int8_t)v; return 1;
    case 4: mx->offset = (int8_t)v; return 1;
    case 5:
        if (v)
            mx->flags |= MIXER_FLAG_TRIM;
        else
            mx->flags &= (uint8_t)~MIXER_FLAG_TRIM;
        return 1;
    case 6: {
        int t = MODEL_WordIndex(MUX_WORDS, NWORDS(MUX_WORDS), value);
        // The mux type is stored as its word index in the low four bits of flags. The upper bits,
        // where the trim flag lives, must survive, since "usetrim" may have been read earlier.
        if (t < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            mx->flags = (uint8_t)((mx->flags & ~0x0F) | t);
        return 1;
    }
    case 7: {
        int t = MODEL_WordIndex(CURVE_WORDS, NWORDS(CURVE_WORDS), value);
        // The smoothing bit shares this field with the curve type. Keeping it here, and changing
        // nothing but that bit under "smooth", makes the two keys independent of their order in
        // the file.
        if (t < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            mx->curve.type = (mx->curve.type & CURVE_SMOOTHING_BIT) | (uint32_t)t;
        return 1;
    }
    case 8: {
        int32_t pts[MAX_POINTS];
        // Fewer numbers than MAX_POINTS leave the remaining points as they were; numbers beyond it
        // are ignored.
        int n = parse_int_list(value, pts, MAX_POINTS, LIST_S8);
        for (int i = 0; i < n; i++)
            mx->curve.points[i] = (int8_t)pts[i];
        return 1;
    }
    default:
        if (v)
            mx->curve.type |= CURVE_SMOOTHING_BIT;
        else
            mx->curve.type &= ~(uint32_t)CURVE_SMOOTHING_BIT;
        return 1;
    }
}

// Stores the template's word index. An unknown word leaves the field unchanged and the line still
// counts as handled.
static int handle_template(uint8_t *field, const char *section, const char *value)
{
    int t = MODEL_WordIndex(TEMPLATE_WORDS, NWORDS(TEMPLATE_WORDS), value);
    if (t < 0)
        tfp_printf("%s: Unknown template: %s\n", section, value);
    else
        *field = (uint8_t)t;
    return 1;
}

// Applies one key of a channel section; idx counts from 0. Numbers are cut to the width of their
// field, not clamped, so a "speed" of 300 is stored as 44. Only an unknown key returns 0.
static int handle_channel(ModelRecord *m, int idx, const char *section, const char *name,
                          const char *value, int64_t v)
{
    struct Limit *l = &m->limits[idx];
    if (strcasecmp(name, "reverse") == 0) {
        if (v)
            l->flags |= CH_REVERSE;
        else
            l->flags &= (uint8_t)~CH_REVERSE;
    } else if (strcasecmp(name, "safetysw") == 0) {
        l->safetysw = get_source(section, value);
    } else if (strcasecmp(name, "safetyval") == 0) {
        l->safetyval = (int16_t)v;
    } else if (strcasecmp(name, "max") == 0) {
        l->max = (uint8_t)v;
    } else if (strcasecmp(name, "min") == 0) {
        // The lower limit is stored as a positive distance: "-100" in the file becomes 100 in the
        // record.
        l->min = (uint8_t)(0 - (uint64_t)v);
    } else if (strcasecmp(name, "speed") == 0) {
        l->speed = (uint8_t)v;
    } else if (strcasecmp(name, "scalar") == 0) {
        l->servoscale = (uint8_t)v;
    } else if (strcasecmp(name, "scalar-") == 0) {
        l->servoscale_neg = (uint8_t)v;
    } else if (strcasecmp(name, "subtrim") == 0) {
        l->subtrim = (int16_t)v;
    } else if (strcasecmp(name, "failsafe") == 0) {
        // "off" has to be tested as text, because a failsafe of 0 is a real position. It clears
        // the enable flag alone and leaves the stored position as it was.
        if (strcasecmp(value, "off") == 0) {
            l->flags &= (uint8_t)~CH_FAILSAFE_EN;
        } else {
            l->failsafe = (int8_t)v;
            l->flags |= CH_FAILSAFE_EN;
        }
    } else if (strcasecmp(name, "template") == 0) {
        return handle_template(&m->templates[idx], section, value);
    } else {
        tfp_printf("%s: Unknown key: %s\n", section, name);
        return 0;
    }
    return 1;
}

static int handle_trim(ModelRecord *m, int idx, const char *section, const char *name,
                       const char *value, int64_t v)
{
    struct Trim *t = &m->trims[idx];
    if (strcasecmp(name, "src") == 0) {
        t->src = get_source(section, value);
    } else if (strcasecmp(name, "pos") == 0) {
        t->pos = get_button(section, value);
    } else if (strcasecmp(name, "neg") == 0) {
        t->neg = get_button(section, value);
    } else if (strcasecmp(name, "step") == 0) {
        t->step = (uint8_t)v;
    } else if (strcasecmp(name, "switch") == 0) {
        // Trims spell their switch in switch form, unlike the other source keys here. An unknown
        // name keeps the old switch, without a diagnostic, whereas an unknown "src" resets the
        // field to 0.
        unsigned s = get_switch_source(value);
        if (s != NUM_SOURCES)
            t->sw = (uint8_t)s;
    } else if (strcasecmp(name, "value") == 0) {
        int32_t vals[3];
        // Up to three values, each clamped to -127..127. A shorter list leaves the later ones
        // untouched.
        int n = parse_int_list(value, vals, 3, LIST_S8);
        for (int i = 0; i < n; i++)
            t->value[i] = (int8_t)vals[i];
    } else {
        tfp_printf("%s: Unknown trim setting: %s\n", section, name);
        return 0;
    }
    return 1;
}

// 1 when handled, 0 when the key is not a swash key.
static int handle_swash(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    // The position in each table is the stored index, and the two orders differ: inversion bits
    // run elevator, aileron, collective (1, 2, 4), while swashmix runs aileron, elevator,
    // collective. Reordering either table would change the meaning of the saved data.
    static const char *const inv_keys[] = { "ele_inv", "ail_inv", "col_inv" };
    static const char *const mix_keys[] = { "ail_mix", "ele_mix", "col_mix" };
    if (strcasecmp(name, "type") == 0) {
        int t = MODEL_WordIndex(SWASH_Names, SWASH_TYPE_LAST, value);
        if (t < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            m->swash_type = (SwashType)t;
        return 1;
    }
    int k = MODEL_WordIndex(inv_keys, 3, name);
    if (k >= 0) {
        // A nonzero value sets the bit, but zero does not clear it, so the result depends on
        // swash_invert being 0 before the file is read.
        if (v)
            m->swash_invert |= (uint8_t)(1 << k);
        return 1;
    }
    k = MODEL_WordIndex(mix_keys, 3, name);
    if (k >= 0) {
        m->swashmix[k] = (uint8_t)v;
        return 1;
    }
    return 0;
}

// Returns 1 when the key was handled and -1 when it is no timer key; the caller then falls through
// to its "Unknown Section" diagnostic. An unknown type word keeps the old type and still returns
// 1.
static int handle_timer(ModelRecord *m, int idx, const char *section, const char *name,
                        const char *value, int64_t v)
{
    struct Timer *t = &m->timer[idx];
    if (strcasecmp(name, "type") == 0) {
        int k = MODEL_WordIndex(TIMER_WORDS, NWORDS(TIMER_WORDS), value);
        if (k < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            t->type = (TimerType)k;
    } else if (strcasecmp(name, "src") == 0) {
        t->src = get_source(section, value);
    } else if (strcasecmp(name, "resetsrc") == 0) {
        t->resetsrc = get_source(section, value);
    } else if (strcasecmp(name, "time") == 0) {
        t->timer = (uint16_t)v;
    } else if (strcasecmp(name, "val") == 0) {
        t->val = (uint32_t)v;
    } else {
        return -1;
    }
    return 1;
}

// Returns 1 when handled, 0 for an unknown telemetry source, and -1 for a key that is none of its
// own, which the caller ends up reporting as an unknown section.
static int handle_telemalarm(ModelRecord *m, int idx, const char *section, const char *name,
                             const char *value, int64_t v)
{
    if (strcasecmp(name, "source") == 0) {
        char buf[TELEM_STR_LEN];
        int count = TELEMETRY_GetNumTelemSrc();
        // Sources count from 1 and are stored that way. How many there are is asked at run time,
        // so the same name can be accepted or refused depending on the telemetry in use at this
        // moment.
        for (int i = 1; i <= count; i++) {
            if (strcasecmp(TELEMETRY_ShortName(buf, (unsigned)i), value) == 0) {
                m->telem_alarm[idx] = (uint8_t)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown telemetry src: %s\n", section, value);
        return 0;
    }
    if (strcasecmp(name, "above") == 0) {
        // One bit per alarm: the third alarm has idx 2 and uses bit value 4. The other alarms'
        // bits are kept.
        if (v)
            m->telem_flags |= (uint8_t)(1 << idx);
        else
            m->telem_flags &= (uint8_t)~(1 << idx);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        m->telem_alarm_val[idx] = (int32_t)v;
        return 1;
    }
    return -1;
}

// 1 handled, -1 not a ppm-in key.
static int handle_ppmin(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    if (strcasecmp(name, "mode") == 0) {
        int k = lenient_index(PPMIN_WORDS, NWORDS(PPMIN_WORDS), value);
        // num_ppmin packs two values: the mode in the top two bits and the channel count in the
        // lower six. Mode index 2 with 8 channels is 0x88. Each key replaces its own part, so the
        // two may come in any order.
        if (k >= 0)
            m->num_ppmin = (uint8_t)((m->num_ppmin & 0x3F) | (k << 6));
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        // Clamped to the six bits available; without this, 64 would spill into the mode bits.
        int64_t n = v < 0 ? 0 : v > 63 ? 63 : v;
        m->num_ppmin = (uint8_t)((m->num_ppmin & 0xC0) | n);
        return 1;
    }
    if (strcasecmp(name, "switch") == 0) {
        m->train_sw = get_source(section, value);
        return 1;
    }
    if (strcasecmp(name, "centerpw") == 0) {
        m->ppmin_centerpw = (uint16_t)v;
        return 1;
    }
    if (strcasecmp(name, "deltapw") == 0) {
        m->ppmin_deltapw = (uint16_t)v;
        return 1;
    }
    if (strncasecmp(name, "map", 3) == 0) {
        int32_t n = CONFIG_ParseSectionNum(name + 3);
        if (n < 1 || n > MAX_PPM_IN_CHANNELS)
            return 1;
        uint8_t src = get_source(section, value);
        // How a map line is stored depends on the mode already in the record, so "mode" must be
        // read before any "map" line. In trainer mode the entry is a channel index from 0, with -1
        // for anything that is no channel; otherwise it is the source number itself.
        if ((m->num_ppmin >> 6) == PPM_IN_TRAIN1) {
            // A trainer channel stands in for an output or virtual channel.
            m->ppm_map[n - 1] = (src >= SRC_FIRST_CHAN && src < SRC_FIRST_PPM)
                ? (int8_t)(src - SRC_FIRST_CHAN) : -1;
        } else {
            m->ppm_map[n - 1] = (int8_t)src;
        }
        return 1;
    }
    return -1;
}

static int handle_voice(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    // The range tests must stay ahead of the voice_map access, as v comes straight from the file
    // and is used as the array index. A duration of 0 marks an entry without a voice.
    if (v < CUSTOM_ALARM_ID || v >= MAX_VOICEMAP_ENTRIES || voice_map[v].duration == 0) {
        tfp_printf("%s: Music %s not found in voice.ini or below ID %d\n", section, value,
                   CUSTOM_ALARM_ID);
        return 0;
    }
    uint16_t music = (uint16_t)v;
    // The name is tried as a switch, a timer, a telemetry alarm and then a mixer channel. Timers
    // and alarms count from 1 in the file and from 0 in the record, so "timer1" sets
    // voice.timer[0].
    char buf[SRC_NAME_LEN + 8];
    for (int i = 0; i < VOICE_SWITCHES; i++) {
        if (strcasecmp(INPUT_SourceNameReal(buf, INP_FIRST_SWITCH + i), name) == 0) {
            m->voice.switches[i].music = music;
            return 1;
        }
    }
    for (int i = 0; i < VOICE_TIMERS; i++) {
        tfp_snprintf(buf, sizeof(buf), "timer%d", i + 1);
        if (strcasecmp(buf, name) == 0) {
            m->voice.timer[i].music = music;
            return 1;
        }
    }
    for (int i = 0; i < VOICE_TELEMETRY; i++) {
        tfp_snprintf(buf, sizeof(buf), "telemalarm%d", i + 1);
        if (strcasecmp(buf, name) == 0) {
            m->voice.telemetry[i].music = music;
            return 1;
        }
    }
    for (int i = 0; i < VOICE_MIXERS; i++) {
        if (strcasecmp(INPUT_SourceNameReal(buf, CHAN_SRC(i)), name) == 0) {
            m->voice.mixer[i].music = music;
            return 1;
        }
    }
    tfp_printf("%s: unknown source name '%s'\n", section, name);
    return 0;
}

// Protocol options, matched against the option list of the model's
// protocol (loaded when "protocol" was read).
int CONFIG_ReadProtoOption(const char *const *opts, int16_t *values, const char *name,
                           const char *value)
{
    if (!opts)
        return 1;
    int count = PROTOCOL_OptionCount(opts);
    for (int i = 0; i < count && i < NUM_PROTO_OPTS; i++) {
        struct ProtoOption o;
        if (!PROTOCOL_GetOption(opts, i, &o) || mapstrcasecmp(o.name, name) != 0)
            continue;
        if (o.numeric) {
            // Saturate to 32 bits first, so a huge number is not cut into range.
            int64_t v = CONFIG_ParseInt(value);
            // For example, 4294967301 is 2^32 + 5: a plain cast would make it 5, a believable
            // setting, while saturating lets PROTOCOL_ClampOption bring it to the option's upper
            // limit.
            int32_t x = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
            values[i] = PROTOCOL_ClampOption(&o, x);
            return 1;
        }
        // A choice is stored as its position among the option's values. An unknown one leaves
        // values[i] as it was and still returns 1, because 0 is reserved for an unknown option
        // name.
        for (int j = 0; j < o.count; j++) {
            if (mapstrcasecmp(o.values[j], value) == 0) {
                values[i] = (int16_t)j;
                return 1;
            }
        }
        tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        return 1;
    }
    return 0;
}

// Applies one key of the radio section. Unknown protocol or power words print a diagnostic, keep
// the old setting and return 1; only an unknown key returns 0. "protocol" must come before the
// protocol options, since it decides which option list they are matched against.
static int handle_radio(ModelRecord *m, const char *name, const char *value, int64_t v)
{
    if (strcasecmp(name, "protocol") == 0) {
        int p = MODEL_WordIndex(ProtocolNames, PROTOCOL_COUNT, value);
        if (p < 0) {
            tfp_printf("Unknown protocol: %s\n", value);
            return 1;
        }
        m->protocol = (Protocols)p;
        PROTOCOL_Load(1);
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        m->num_channels = (uint8_t)v;
        return 1;
    }
    if (strcasecmp(name, "fixed_id") == 0) {
        m->fixed_id = (uint32_t)v;
        return 1;
    }
    if (strcasecmp(name, "tx_power") == 0) {
        int p = MODEL_WordIndex(TXPOWER_Names, TXPOWER_LAST, value);
        if (p < 0)
            tfp_printf("Unknown Tx power: %s\n", value);
        else
            m->tx_power = (TxPower)p;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

// 1 handled, 0 failed, -1 not a top-level key.
static int handle_top(ModelRecord *m, const char *name, const char *value, int64_t v)
{
    if (strcasecmp(name, "name") == 0) {
        utf8_strlcpy(m->name, value, 23);
        return 1;
    }
    // Accepted without effect, so that the line is not reported as unknown.
    if (strcasecmp(name, "template") == 0)
        return 1;
    if (strcasecmp(name, "icon") == 0) {
        if (value[0] == '\0') {
            m->icon[0] = '\0';
            return 1;
        }
        // Parsed into a local buffer because CONFIG_ParseIconName empties its output on failure;
        // this way a bad name leaves the model's current icon in place.
        char icon[MODEL_NAME_LEN];
        if (!CONFIG_ParseIconName(icon, value)) {
            tfp_printf("Invalid icon name: %s\n", value);
            return 0;
        }
        memcpy(m->icon, icon, sizeof(icon));
        return 1;
    }
    if (strcasecmp(name, "permanent_timer") == 0) {
        m->permanent_timer = (uint32_t)v;
        return 1;
    }
    if (strcasecmp(name, "type") == 0) {
        int t = MODEL_WordIndex(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), value);
        if (t < 0)
            return 0;
        m->type = (ModelType)t;
        return 1;
    }
    if (strcasecmp(name, "automap") == 0) {
        // Zero does not take back an earlier request: once set, the flag holds until the next
        // MODEL_ReadFile.
        if (v)
            auto_map = 1;
        return 1;
    }
    if (strcasecmp(name, "mixermode") == 0) {
        if (strcasecmp(value, "Advanced") == 0)
            m->mixer_mode = MIXER_ADVANCED;
        else if (strcasecmp(value, "Standard") == 0)
            m->mixer_mode = MIXER_STANDARD;
        return 1;
    }
    return -1;
}

// Numbered sections: their prefix length, how many are kept, the diagnostics.
static const struct NumberedSection CHANNEL_SECTIONS = {
    7, NUM_OUT_CHANNELS, "Unknown Channel: %s\n", "channels"
};
static const struct NumberedSection VIRTCHAN_SECTIONS = {
    8, NUM_VIRT_CHANNELS, "Unknown Virtual Channel: %s\n", "virtual channels"
};
static const struct NumberedSection TRIM_SECTIONS = {
    4, NUM_TRIMS, "Unknown Trim: %s\n", "trims"
};
static const struct NumberedSection TIMER_SECTIONS = {
    5, NUM_TIMERS, "Unknown Timer: %s\n", "timers"
};
static const struct NumberedSection TELEMALARM_SECTIONS = {
    10, NUM_TELEM_ALARMS, "Unknown Telem-alarm: %s\n", nullptr
};

// Routes one line to the handler of its section and returns 1 for a handled line, 0 for a bad one.
// Sections with numbers are matched by prefix and their number is checked separately. A handler
// that does not know the key lets the line fall through the remaining tests, none of which match,
// down to the "Unknown Section" diagnostic.
int CONFIG_ModelIniHandler(void *user, const char *section, const char *name, const char *value)
{
    ModelRecord *m = (ModelRecord *)user;
    // Converted once for all handlers, including those whose key holds text and which ignore v.
    int64_t v = CONFIG_ParseInt(value);
    int r;

    if (section[0] == '\0' && (r = handle_top(m, name, value, v)) >= 0)
        return r;
    if (strcasecmp(section, "radio") == 0)
        return handle_radio(m, name, value, v);
    if (strcasecmp(section, "protocol_opts") == 0)
        return CONFIG_ReadProtoOption(PROTOCOL_GetOptions(), m->proto_opts, name, value);
    if (strncasecmp(section, "mixer", 5) == 0)
        return handle_mixer(m, section, name, value, v);
    if (strncasecmp(section, "channel", 7) == 0) {
        // A result of 0 means the number was refused, and r then holds the value to return.
        // Section numbers start at 1, hence the n - 1 for the record.
        int32_t n = CONFIG_SectionNumber(&CHANNEL_SECTIONS, section, &r);
        if (n == 0)
            return r;
        return handle_channel(m, n - 1, section, name, value, v);
    }
    if (strncasecmp(section, "virtchan", 8) == 0) {
        int32_t n = CONFIG_SectionNumber(&VIRTCHAN_SECTIONS, section, &r);
        if (n == 0)
            return r;
        if (strcasecmp(name, "name") == 0) {
            utf8_strlcpy(m->virtname[n - 1], value, VIRT_NAME_LEN);
            return 1;
        }
        // Virtual channels share the templates array with the output channels and follow them: the
        // first one uses index NUM_OUT_CHANNELS.
        if (strcasecmp(name, "template") == 0)
            return handle_template(&m->templates[NUM_OUT_CHANNELS + n - 1], section, value);
        tfp_printf("%s: Unknown key: %s\n", section, name);
        return 0;
    }
    if (strncasecmp(section, "trim", 4) == 0) {
        int32_t n = CONFIG_SectionNumber(&TRIM_SECTIONS, section, &r);
        if (n == 0)
            return r;
        return handle_trim(m, n - 1, section, name, value, v);
    }
    if (strcasecmp(section, "swash") == 0 && handle_swash(m, section, name, value, v))
        return 1;
    if (strncasecmp(section, "timer", 5) == 0) {
        int32_t n = CONFIG_SectionNumber(&TIMER_SECTIONS, section, &r);
        if (n == 0)
            return r;
        if ((r = handle_timer(m, n - 1, section, name, value, v)) >= 0)
            return r;
    }
    if (strncasecmp(section, "telemalarm", 10) == 0) {
        int32_t n = CONFIG_SectionNumber(&TELEMALARM_SECTIONS, section, &r);
        if (n == 0)
            return r;
        if ((r = handle_telemalarm(m, n - 1, section, name, value, v)) >= 0)
            return r;
    }
    // Here the key is a source name and the value a safety word, the reverse of most sections.
    // "auto" uses entry 0, which is why a source that resolves to 0 must be refused: a misspelt
    // name would otherwise overwrite the "auto" setting.
    if (strncasecmp(section, "safety", 6) == 0) {
        int is_auto = strcasecmp(name, "auto") == 0;
        unsigned src = is_auto ? 0 : get_source(section, name);
        int k = MODEL_WordIndex(SAFETY_WORDS, NWORDS(SAFETY_WORDS), value);
        // An inverted source names no safety element.
        if ((is_auto || (src != 0 && src < NUM_SOURCES)) && k >= 0) {
            m->safety[src] = (uint8_t)k;
            return 1;
        }
    }
    // Any "gui-" section is accepted, so a layout meant for another screen size is skipped
    // quietly, apart from its quick pages.
    if (strncasecmp(section, "gui-", 4) == 0) {
        layout_handler(m, section, name, value);
        return 1;
    }
    if (strcasecmp(section, "ppm-in") == 0 && (r = handle_ppmin(m, section, name, value, v)) >= 0)
        return r;
    if (strcasecmp(section, "voice") == 0)
        return handle_voice(m, section, name, value, v);
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

// Lines are applied to the global Model as they are read, so a failure midway leaves the earlier
// lines in effect. Nothing is reset first either: settings absent from the file keep their values,
// which lets a template be laid over an existing model.
int MODEL_ReadFile(const char *path, uint8_t *automap)
{
    auto_map = 0;
    cur_mixer = -1;
    FILE *fh = fopen_regular(path, "r");
    if (!fh) {
        *automap = auto_map;
        // errno must be examined before another library call can change it. A missing file or
        // directory gives -1; any other failure to open gives -2, so the caller can tell an absent
        // model from an unreadable one.
        return (errno == ENOENT || errno == ENOTDIR) ? -1 : -2;
    }
    int r = ini_parse_file(fh, CONFIG_ModelIniHandler, &Model);
    // A read error can look like a normal end of file to the parser, so the stream is checked
    // before it is closed, and -2 replaces whatever the parser returned.
    if (ferror(fh))
        r = -2;
    fclose(fh);
    // Later direct calls of the callback, as from the list preview, start without a mixer and
    // cannot continue the last one of this file.
    cur_mixer = -1;
    *automap = auto_map;
    return r;
}
