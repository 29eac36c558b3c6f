// The model file: reading it leniently into Model, writing it back in its
// canonical form, and the model store around it (slots, default model,
// templates, layouts, icons, save-if-changed).
#include "config/model.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/tx.h"
#include "config/voice.h"
#include "curves.h"
#include "extended_audio.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "remap_channels.h"
#include "target/common/emu/periph.h"
#include "target/common/filesystems/tfp_printf.h"
#include "telemetry.h"
#include "timer.h"
#include "trims.h"

// Translates between the text of a model file and the global Model record, and decides when that
// record is loaded and saved. A load clears Model, sends each line through CONFIG_ModelIniHandler
// to the handler of its section, applies fix-ups and then takes a checksum. Saving compares
// against that checksum and lets write_model emit the sections in a fixed order. The line handlers
// share cur_mixer and auto_map, which are reset before a read. Order matters in the file as well:
// the protocol must precede its options, a mixer's src its other keys, and the ppm-in mode its map
// lines.
#define SRC_NAME_LEN INPUT_NAME_LEN
#define ICON_PREFIX "modelico/"
// Length of "modelico/" without its NUL. write_model cuts this many characters off the stored icon
// path, so the two defines have to change together.
#define ICON_PREFIX_LEN 9
#define LAYOUT_SECTION "gui-128x64"
#define MAX_BOX_SRC BOX_SRC_LAST                // 54: Virt10 as a box source
#define MAX_BAR_SRC NUM_CHANNELS               // 22
// Largest value of the 9-bit x and y fields. ELEM_SetPos masks with 0x1FF, so 512 would silently
// become 0 if it got that far.
#define MAX_ELEM_XY 511

static uint32_t crc32;             // checksum of Model at the end of the last load
static uint8_t auto_map;           // "automap" seen during the current read
static int cur_mixer = -1;         // slot the mixer keys of the current read go to
// Slot whose existing file could not be read: it is never overwritten by
// save-if-needed with the cleared model that stands in for it.
static int unreadable_slot = -1;

/* ------------------------------------------------------------ word tables */

static const char *const MODELTYPE_WORDS[] = { "heli", "plane", "multi" };
// In these tables the position of a word is the number kept in the record, so the order has to
// follow the matching enum. Files hold the word itself.
static const char *const TEMPLATE_WORDS[] = { "none", "simple", "expo_dr", "complex", "cyclic1", "cyclic2", "cyclic3" };
// The index is kept in the low four bits of the mixer flags, which leaves room for at most 16
// words.
static const char *const MUX_WORDS[] = { "replace", "multiply", "add", "max", "min", "delay", "beep", "voice" };
// The index shares curve.type with CURVE_SMOOTHING_BIT, so it must not reach that bit.
static const char *const CURVE_WORDS[] = {
    "none", "fixed", "min/max", "zero/max", "greater-than-0", "less-than-0", "absval", "expo",
    "deadband", "3point", "5point", "7point", "9point", "11point", "13point",
};
static const char *const TIMER_WORDS[] = { "stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent" };
static const char *const SAFETY_WORDS[] = { "none", "min", "zero", "max" };
// The index is kept in the top two bits of num_ppmin. Four words fill that field exactly, which is
// why write_ppmin can index this table without a range check.
static const char *const PPMIN_WORDS[] = { "none", "channel", "stick", "extend" };
// Works on real arrays only. Inside a function that received the table as a pointer it would give
// a wrong count, so the helpers below take the count as a parameter.
#define NWORDS(t) ((int)(sizeof(t) / sizeof((t)[0])))

// Index of value in a word table by plain match, -1 when absent.
static int word_index(const char *const *table, int count, const char *value)
{
    // Case is ignored, but unlike in lenient_index a blank and an underscore are different
    // characters here. The first match wins.
    for (int i = 0; i < count; i++)
        if (strcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

// Word of idx, or null for an index outside the table (never written).
static const char *word_at(const char *const *table, int count, unsigned idx)
{
    // A negative number passed as idx arrives as a huge unsigned value and is therefore caught by
    // the same test.
    return idx < (unsigned)count ? table[idx] : nullptr;
}

/* ---------------------------------------------------------- name matching */

// Lenient comparison: case-insensitive, and a blank matches an underscore.
// Returns 0 when the texts match.
static int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        unsigned a = (unsigned char)*s1, b = (unsigned char)*s2;
        if (a == b) {
            // Both texts end here together. If one ends earlier, its NUL meets another character,
            // none of the rules below pairs them, and the loop returns 1 before reading past the
            // end.
            if (!a)
                return 0;
            continue;
        }
        // The two cases of an ASCII letter are 32 apart: 'a' is 97 and 'A' is 65.
        if ((a >= 'a' && a - 32 == b) || (b >= 'a' && b - 32 == a))
            continue;
        if ((a == ' ' && b == '_') || (a == '_' && b == ' '))
            continue;
        // The result only separates match from mismatch. It carries no order and cannot be used
        // for sorting.
        return 1;
    }
}

// word_index with the lenient comparison, used for layout element names and ppm-in modes, so
// "small_box" and "Small box" are two different cases: neither blank nor underscore matches the
// "-" of "Small-box".
static int lenient_index(const char *const *table, int count, const char *value)
{
    for (int i = 0; i < count; i++)
        if (mapstrcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

// Tries three sets of names in turn: the regular source names, the transmitter's stick names, then
// the aliases. The first match wins, so a regular name hides an equal alias. NUM_SOURCES means
// that nothing matched.
static unsigned match_source(const char *name)
{
    char buf[SRC_NAME_LEN];
    for (unsigned i = 0; i < NUM_SOURCES; i++)
        if (mapstrcasecmp(INPUT_SourceNameReal(buf, i), name) == 0)
            return i;
    // Source 0 is "no source", so stick name i belongs to source i + 1. write_trims does the
    // reverse when it writes a trim's src.
    for (unsigned i = 0; i < NUM_STICK_INPUTS; i++)
        if (mapstrcasecmp(tx_stick_names[i], name) == 0)
            return i + 1;
    unsigned val;
    const char *alias;
    // The alias list has no count; a null name ends it. Each call also fills val with the source
    // number that belongs to the alias.
    for (unsigned i = 0; (alias = INPUT_MapSourceName(i, &val)) != nullptr; i++)
        if (mapstrcasecmp(alias, name) == 0)
            return val;
    return NUM_SOURCES;
}

// Reads a source name with an optional leading "!". The result is 0 both for no source and for an
// unknown name, so callers cannot tell the two apart; only the unknown name prints a diagnostic.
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
    // A match on source 0 returns a plain 0, dropping the inversion just as get_source does.
    for (unsigned i = 0; i < NUM_SOURCES; i++)
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(buf, i), value) == 0)
            return i ? i | inv : 0;
    // No diagnostic is printed here, since the callers treat a miss differently: handle_trim keeps
    // the switch it had, while layout_handler stores the toggle without a source.
    return NUM_SOURCES;
}

// Button numbers run from 0 to NUM_BUTTONS inclusive, hence the "<=" in the loop. An unknown name
// gives 0, which write_trims leaves out of the file.
static uint8_t get_button(const char *section, const char *value)
{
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
            // With enough digits acc wraps modulo 2^64 and may look small again. The flag
            // remembers that the number was once too large, so that the 8-bit kinds can still
            // saturate.
            if (acc > 1000000000ull)
                big = 1;
        } else if (c == '-') {
            // The sign is only a flag and may stand anywhere in the number: "12-" reads as -12,
            // the same as "-12".
            neg = 1;
        } else if (c == ',' || c == '\0') {
            // A number without digits is stored as 0, so "1,,3" gives 1, 0, 3 and an empty text
            // gives a single 0.
            int64_t v = neg ? (int64_t)(0 - acc) : (int64_t)acc;
            // The 16-bit kind is cut rather than saturated: 70000 is stored as 70000 - 65536 =
            // 4464.
            if (kind == LIST_S16) {
                v = (int16_t)(uint16_t)(uint64_t)v;
            } else {
                // The signed byte range is symmetric, so -128 in a file becomes -127 and 200
                // becomes 127.
                int64_t lo = kind == LIST_S8 ? -127 : 0, hi = kind == LIST_S8 ? 127 : 255;
                if (big)
                    v = neg ? lo : hi;
                v = v < lo ? lo : v > hi ? hi : v;
            }
            values[count++] = (int32_t)v;
            // A full array ends the list without looking at the rest of the text. Toggle lines
            // depend on this, because a switch name follows their fifth number.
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
    // For "10,20,Ch1" and n = 2 the second comma brings n to 0, the loop steps past it once more
    // and stops on "Ch1". A comma at the very end yields an empty text, not null.
    for (; n && *s; s++)
        if (*s == ',')
            n--;
    return n ? nullptr : s;
}

/* ----------------------------------------------------- layout elements */

static int elem_empty(const struct elem *e) { return !ELEM_USED(e); }

// Fills a slot of the element table. ELEM_SetPos comes last and rewrites only blob bytes 0 to 2;
// as ELEM_USED looks at the position alone, a free slot keeps counting as free until that call.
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
    // Timers are tried first, then telemetry, then channels, so an earlier family wins when names
    // are equal. Timer index 0 becomes box source 1.
    for (uint8_t i = 0; i < NUM_TIMERS; i++) {
        TIMER_Name(buf, i);
        if (mapstrcasecmp(buf, name) == 0)
            return (uint8_t)(i + 1);
    }
    // Telemetry value 1 is stored as 5 and value 28 as 32. box_source_name subtracts the same 4.
    for (unsigned i = 1; i <= 28; i++)
        if (mapstrcasecmp(TELEMETRY_Name(buf, i), name) == 0)
            return (uint8_t)(i + 4);
    unsigned src = get_source(section, name);
    // Source 15, the first channel, is stored as 33, and source 36 as 54. A valid source that is
    // not a channel ends as 0 without a message, while an unknown name was already reported by
    // get_source.
    if (src >= SRC_FIRST_CHAN && src + 18 <= MAX_BOX_SRC)
        return (uint8_t)(src + 18);
    return 0;
}

// Handles one line of a layout, from a model file or a layout file. It returns 1 on every path, so
// a layout line that cannot be used is skipped and never makes the read fail.
static int layout_handler(ModelRecord *m, const char *section, const char *name, const char *value)
{
    if (strncasecmp(name, "quickpage", 9) == 0) {
        // Only the single character after "quickpage" is looked at: "quickpage1" gives 0. Without
        // a digit the NUL gives a negative n, which the range check rejects.
        int n = name[9] - '1';
        if (n < 0 || n >= NUM_QUICKPAGES) {
            tfp_printf("%s: Only %d quickpages are supported\n", section, NUM_QUICKPAGES);
            return 1;
        }
        // The position in the page list is the stored page id. If no name matches, the quick page
        // keeps its previous value.
        for (int i = 0; i < PAGE_GetNumPages(); i++) {
            if (mapstrcasecmp(PAGE_GetName(i), value) == 0) {
                m->pagecfg2.quickpage[n] = (uint8_t)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, n + 1);
        return 1;
    }
    // Quick pages were handled above for whatever section the caller let through. Elements count
    // only in the section of this screen size, and those of other layouts are ignored.
    if (strcasecmp(section, LAYOUT_SECTION) != 0)
        return 1;
    struct elem *e = nullptr;
    // The first unused element is taken, so the order of the lines in the file becomes the order
    // of the table.
    for (int i = 0; i < NUM_ELEMS && !e; i++)
        if (elem_empty(&m->pagecfg2.elem[i]))
            e = &m->pagecfg2.elem[i];
    if (!e) {
        tfp_printf("No free element available (max = %d)\n", NUM_ELEMS);
        return 1;
    }
    int type = lenient_index(ELEM_Names, ELEM_LAST, name);
    if (type < 0)
        return 1;
    int32_t num[5] = { 0 };
    // The list stops at the first letter without storing anything for it: "10,20,Ch1" gives 10 and
    // 20 with a count of 2, and the name is picked up later through after_commas.
    int count = parse_int_list(value, num, 5, LIST_S16);
    if (count < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    // Checked before ELEM_SetPos could mask the values. Position 0,0 passes, but an element stored
    // there still counts as unused, so the next line takes the same slot.
    if (num[0] < 0 || num[0] > MAX_ELEM_XY || num[1] < 0 || num[1] > MAX_ELEM_XY)
        return 1;
    uint8_t src = 0;
    uint8_t icons[3] = { 0, 0, 0 };
    const char *text;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        // A box needs exactly two numbers followed by a name. "10,20" has no second comma and
        // "10,20,30" counts three numbers; both lines are dropped.
        if (count != 2 || !(text = after_commas(value, 2)))
            return 1;
        src = box_source(section, text);
        break;
    case ELEM_BAR:
        if (count != 2 || !(text = after_commas(value, 2)))
            return 1;
        src = get_source(section, text);
        // Bars count channels from 1: source 15 becomes 1 and source 36 becomes 22. A source that
        // is not a channel is stored as 0.
        src = (src >= SRC_FIRST_CHAN && src - 14 <= MAX_BAR_SRC) ? (uint8_t)(src - 14) : 0;
        break;
    case ELEM_TOGGLE: {
        // A toggle is x, y, three icon numbers and a switch name. parse_int_list fills its five
        // places and stops, and the name begins after the fifth comma.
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
        // With only x and y given, num[2] still holds its initial 0, so the trim element is stored
        // without a trim number.
        src = (num[2] >= 1 && num[2] <= NUM_TRIMS) ? (uint8_t)num[2] : 0;
        break;
    default:
        break;
    }
    // The record is not touched before this point, so each line rejected above leaves the slot
    // free for the next one.
    elem_set(e, (unsigned)num[0], (unsigned)num[1], (unsigned)type, src, icons);
    return 1;
}

// Callback for reading a layout file on its own; user must point to a ModelRecord. Model files
// reach the same code through their "gui-" sections.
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
    // A later "src" line that takes this slot sets nothing but src, so the other fields must hold
    // their defaults already. 100 and the trim flag are the values write_mixer leaves out.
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

static int handle_mixer(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    static const char *const keys[] = { "src", "dest", "switch", "scalar", "offset", "usetrim",
                                        "muxtype", "curvetype", "points", "smooth" };
    // The index in keys is the case number of the switch below, so a key inserted in the middle
    // shifts all the cases after it.
    int key = word_index(keys, NWORDS(keys), name);
    if (key < 0) {
        tfp_printf("%s: Couldn't parse key: %s\n", section, name);
        return 0;
    }
    if (key == 0) {
        // Reset before anything can fail. Otherwise the keys that follow a failed "src" would
        // alter the mixer before it.
        cur_mixer = -1;
        int slot = -1;
        // Mixer sections carry no number. It is the "src" line, not the header, that claims the
        // first free slot, so src has to come first in its section; a key ahead of it would still
        // go to the previous mixer.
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
        // get_source gives 0 for an unknown name, which turns negative here and is refused like
        // any source below the first channel.
        int dest = (int)get_source(section, value) - SRC_FIRST_CHAN;
        if (dest < 0 || dest >= NUM_CHANNELS) {
            tfp_printf("%s: Invalid mixer destination: %s\n", section, value);
            // The slot is given back whole and cur_mixer dropped, so the remaining keys of this
            // section alter nothing and the next "src" may reuse the slot.
            free_mixer(mx);
            cur_mixer = -1;
            return 0;
        }
        mx->dest = (uint8_t)dest;
        return 1;
    }
    case 2: mx->sw = get_source(section, value); return 1;
    // Scalar and offset are cut to eight bits, not clamped: 200 is stored as -56.
    case 3: mx->scalar = (int8_t)v; return 1;
    case 4: mx->offset = (int8_t)v; return 1;
    case 5:
        if (v)
            mx->flags |= MIXER_FLAG_TRIM;
        else
            mx->flags &= (uint8_t)~MIXER_FLAG_TRIM;
        return 1;
    case 6: {
        // An unknown word prints a message but keeps the old type and accepts the line. A known
        // one replaces only the low four bits, so the trim flag survives whichever key comes
        // first.
        int t = word_index(MUX_WORDS, NWORDS(MUX_WORDS), value);
        if (t < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            mx->flags = (uint8_t)((mx->flags & ~0x0F) | t);
        return 1;
    }
    case 7: {
        // The smoothing bit is carried over, which lets "smooth" and "curvetype" appear in either
        // order.
        int t = word_index(CURVE_WORDS, NWORDS(CURVE_WORDS), value);
        if (t < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            mx->curve.type = (mx->curve.type & CURVE_SMOOTHING_BIT) | (uint32_t)t;
        return 1;
    }
    case 8: {
        int32_t pts[MAX_POINTS];
        // Only the points that were read are replaced. A shorter list leaves the remaining points
        // of the curve as they are, and values are clamped to -127..127.
        int n = parse_int_list(value, pts, MAX_POINTS, LIST_S8);
        for (int i = 0; i < n; i++)
            mx->curve.points[i] = (int8_t)pts[i];
        return 1;
    }
    // Reached only by index 9, "smooth", since each of the other keys has its own case or returned
    // earlier.
    default:
        if (v)
            mx->curve.type |= CURVE_SMOOTHING_BIT;
        else
            mx->curve.type &= ~(uint32_t)CURVE_SMOOTHING_BIT;
        return 1;
    }
}

// Stores the template number for an output or virtual channel. An unknown word prints a message
// and leaves the field alone, yet the line still counts as accepted.
static int handle_template(uint8_t *field, const char *section, const char *value)
{
    int t = word_index(TEMPLATE_WORDS, NWORDS(TEMPLATE_WORDS), value);
    if (t < 0)
        tfp_printf("%s: Unknown template: %s\n", section, value);
    else
        *field = (uint8_t)t;
    return 1;
}

// Applies one key of a "[channelN]" section; idx is N - 1 and was range-checked by the caller.
// Numbers are cut to the width of their field, not clamped.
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
        // The file holds the lower limit as a negative number and the record holds its size:
        // "min=-120" is stored as 120. write_channels puts the minus sign back.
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
        // "off" clears the flag but keeps the stored position. Any other text is taken as a number
        // and switches failsafe on, so text without digits enables it at 0.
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
        // An unknown button name is stored as 0 and so removes the button, whereas an unknown
        // switch further down leaves the old one in place.
        t->pos = get_button(section, value);
    } else if (strcasecmp(name, "neg") == 0) {
        t->neg = get_button(section, value);
    } else if (strcasecmp(name, "step") == 0) {
        t->step = (uint8_t)v;
    } else if (strcasecmp(name, "switch") == 0) {
        unsigned s = get_switch_source(value);
        if (s != NUM_SOURCES)
            t->sw = (uint8_t)s;
    } else if (strcasecmp(name, "value") == 0) {
        int32_t vals[3];
        // Up to three values are taken. A shorter list changes only the first ones, and each is
        // clamped to -127..127.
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
    // The two tables differ in order: bit 0 of swash_invert belongs to ele_inv, but swashmix[0]
    // belongs to ail_mix. write_swash_timers_alarms has its own copies, which must stay in step
    // with these.
    static const char *const inv_keys[] = { "ele_inv", "ail_inv", "col_inv" };
    static const char *const mix_keys[] = { "ail_mix", "ele_mix", "col_mix" };
    if (strcasecmp(name, "type") == 0) {
        int t = word_index(SWASH_Names, SWASH_TYPE_LAST, value);
        if (t < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            m->swash_type = (SwashType)t;
        return 1;
    }
    int k = word_index(inv_keys, 3, name);
    if (k >= 0) {
        // A nonzero value sets the bit; zero leaves it as it is. The bits start from whatever the
        // record held before the read.
        if (v)
            m->swash_invert |= (uint8_t)(1 << k);
        return 1;
    }
    k = word_index(mix_keys, 3, name);
    if (k >= 0) {
        m->swashmix[k] = (uint8_t)v;
        return 1;
    }
    return 0;
}

static int handle_timer(ModelRecord *m, int idx, const char *section, const char *name,
                        const char *value, int64_t v)
{
    struct Timer *t = &m->timer[idx];
    if (strcasecmp(name, "type") == 0) {
        int k = word_index(TIMER_WORDS, NWORDS(TIMER_WORDS), value);
        if (k < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            t->type = (TimerType)k;
    } else if (strcasecmp(name, "src") == 0) {
        t->src = get_source(section, value);
    } else if (strcasecmp(name, "resetsrc") == 0) {
        t->resetsrc = get_source(section, value);
    } else if (strcasecmp(name, "time") == 0) {
        // Cut to 16 bits, so 65536 would be stored as 0.
        t->timer = (uint16_t)v;
    } else if (strcasecmp(name, "val") == 0) {
        t->val = (uint32_t)v;
    } else {
        // Not a timer key. The caller then goes on through its remaining section tests, matches
        // none of them, and the line ends as an unknown section.
        return -1;
    }
    return 1;
}

static int handle_telemalarm(ModelRecord *m, int idx, const char *section, const char *name,
                             const char *value, int64_t v)
{
    if (strcasecmp(name, "source") == 0) {
        char buf[TELEM_STR_LEN];
        int count = TELEMETRY_GetNumTelemSrc();
        // Telemetry sources count from 1, because 0 in telem_alarm marks an alarm that is not in
        // use.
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
        // Each alarm owns one bit of telem_flags: alarm 1 has idx 0 and uses bit 0.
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
        // num_ppmin packs two fields, the mode in bits 6-7 and the channel count in bits 0-5. Mode
        // "stick" has index 2, so with 8 channels the byte is 2 * 64 + 8 = 136.
        if (k >= 0)
            m->num_ppmin = (uint8_t)((m->num_ppmin & 0x3F) | (k << 6));
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        // Clamped to six bits, since a larger count would spill into the mode. The clamp is done
        // on the 64-bit value, before anything is cut.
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
        // The channel number is part of the key: "map1" fills ppm_map[0]. Keys without a usable
        // number or above the limit are accepted and ignored.
        int32_t n = CONFIG_ParseSectionNum(name + 3);
        if (n < 1 || n > MAX_PPM_IN_CHANNELS)
            return 1;
        uint8_t src = get_source(section, value);
        // The meaning of a map entry depends on the mode, so the "mode" line must already have
        // been read. write_ppmin writes it first for that reason to hold.
        if ((m->num_ppmin >> 6) == PPM_IN_TRAIN1) {
            // A trainer channel stands in for an output or virtual channel.
            m->ppm_map[n - 1] = (src >= SRC_FIRST_CHAN && src < SRC_FIRST_PPM)
                ? (int8_t)(src - SRC_FIRST_CHAN) : -1;
        } else {
            // Here the entry is the source number itself, including the inversion flag. It may
            // turn negative in the signed field, so write_ppmin casts it back through uint8_t.
            m->ppm_map[n - 1] = (int8_t)src;
        }
        return 1;
    }
    return -1;
}

static int handle_voice(ModelRecord *m, const char *section, const char *name, const char *value,
                        int64_t v)
{
    // The range tests come first because v indexes voice_map in the last one. They run on the
    // 64-bit value, so a huge number is refused before the cut to uint16_t could bring it into
    // range.
    if (v < CUSTOM_ALARM_ID || v >= MAX_VOICEMAP_ENTRIES || voice_map[v].duration == 0) {
        tfp_printf("%s: Music %s not found in voice.ini or below ID %d\n", section, value,
                   CUSTOM_ALARM_ID);
        return 0;
    }
    uint16_t music = (uint16_t)v;
    char buf[SRC_NAME_LEN + 8];
    // The key, not the value, names what the sound belongs to. Switches, timers, telemetry alarms
    // and mixer channels are tried in that order, and the same names are produced by write_voice.
    for (int i = 0; i < VOICE_SWITCHES; i++) {
        if (strcasecmp(INPUT_SourceNameReal(buf, INP_FIRST_SWITCH + i), name) == 0) {
            m->voice.switches[i].music = music;
            return 1;
        }
    }
    for (int i = 0; i < VOICE_TIMERS; i++) {
        // Keys count from 1 while the array counts from 0: "timer1" sets timer[0].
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
    // Without an option list the line is accepted and has no effect.
    if (!opts)
        return 1;
    int count = PROTOCOL_OptionCount(opts);
    // Bounded by both the protocol's list and the size of the value array, as a list may name more
    // options than the record can hold.
    for (int i = 0; i < count && i < NUM_PROTO_OPTS; i++) {
        struct ProtoOption o;
        // o is read only after PROTOCOL_GetOption has succeeded; the order of the two tests
        // matters.
        if (!PROTOCOL_GetOption(opts, i, &o) || mapstrcasecmp(o.name, name) != 0)
            continue;
        if (o.numeric) {
            // Saturate to 32 bits first, so a huge number is not cut into range.
            int64_t v = CONFIG_ParseInt(value);
            int32_t x = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
            values[i] = PROTOCOL_ClampOption(&o, x);
            return 1;
        }
        // A worded option is stored as the position of its word in the option's own list. An
        // unknown word keeps the old value and still accepts the line, whereas an unknown option
        // name returns 0.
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

static int handle_radio(ModelRecord *m, const char *name, const char *value, int64_t v)
{
    if (strcasecmp(name, "protocol") == 0) {
        int p = word_index(ProtocolNames, PROTOCOL_COUNT, value);
        if (p < 0) {
            tfp_printf("Unknown protocol: %s\n", value);
            return 1;
        }
        m->protocol = (Protocols)p;
        // Must happen before the first "[protocol_opts]" line, whose names are looked up through
        // PROTOCOL_GetOptions.
        PROTOCOL_Load(1);
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        m->num_channels = (uint8_t)v;
        return 1;
    }
    if (strcasecmp(name, "fixed_id") == 0) {
        // The cut to 32 bits undoes the signed form used when writing: 4294967295 is written as -1
        // and reads back as 4294967295.
        m->fixed_id = (uint32_t)v;
        return 1;
    }
    if (strcasecmp(name, "tx_power") == 0) {
        int p = word_index(TXPOWER_Names, TXPOWER_LAST, value);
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
        // Keeps at most 22 characters and the closing NUL; a longer name is cut.
        strlcpy(m->name, value, 23);
        return 1;
    }
    // Accepted and ignored at the top level. Templates are set per channel in their own sections.
    if (strcasecmp(name, "template") == 0)
        return 1;
    if (strcasecmp(name, "icon") == 0) {
        // An empty value is valid and removes the icon, which makes CONFIG_GetCurrentIcon fall
        // back to the one of the model type.
        if (value[0] == '\0') {
            m->icon[0] = '\0';
            return 1;
        }
        // Parsed into a local buffer because CONFIG_ParseIconName zeroes its output before
        // checking; a rejected name thus leaves the present icon alone.
        char icon[MODEL_NAME_LEN];
        if (!CONFIG_ParseIconName(icon, value)) {
            tfp_printf("Invalid icon name: %s\n", value);
            return 0;
        }
        // Copies the full field, zero tail included, so no bytes of a longer earlier name stay
        // behind in the checksummed record.
        memcpy(m->icon, icon, sizeof(icon));
        return 1;
    }
    if (strcasecmp(name, "permanent_timer") == 0) {
        m->permanent_timer = (uint32_t)v;
        return 1;
    }
    if (strcasecmp(name, "type") == 0) {
        int t = word_index(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), value);
        if (t < 0)
            return 0;
        m->type = (ModelType)t;
        return 1;
    }
    if (strcasecmp(name, "automap") == 0) {
        // Only noted here. The remapping needs the complete mixer list, so the loading functions
        // do it after the last line.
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

// Number of a section "<prefix>N"; 0 for none, a negative or a zero number.
static int32_t section_num(const char *section, unsigned prefix_len)
{
    // The parser saturates, so an enormous number comes back as INT32_MAX and is treated as above
    // the limit instead of wrapping to a valid index.
    return CONFIG_ParseSectionNum(section + prefix_len);
}

// Callback for each key of a model or template file; user must point to a ModelRecord. It picks
// the handler by section name. Returning 0 marks the line as bad, while 1 accepts it, even if its
// content was ignored.
int CONFIG_ModelIniHandler(void *user, const char *section, const char *name, const char *value)
{
    ModelRecord *m = (ModelRecord *)user;
    // Parsed once for all handlers. For a value that is a word the number has no meaning, and the
    // handlers look at the text instead.
    int64_t v = CONFIG_ParseInt(value);
    int r;

    // An unknown key ahead of the first section gets -1 here, matches none of the tests below and
    // ends in the diagnostic at the bottom.
    if (section[0] == '\0' && (r = handle_top(m, name, value, v)) >= 0)
        return r;
    if (strcasecmp(section, "radio") == 0)
        return handle_radio(m, name, value, v);
    if (strcasecmp(section, "protocol_opts") == 0)
        return CONFIG_ReadProtoOption(PROTOCOL_GetOptions(), m->proto_opts, name, value);
    if (strncasecmp(section, "mixer", 5) == 0)
        return handle_mixer(m, section, name, value, v);
    if (strncasecmp(section, "channel", 7) == 0) {
        int32_t n = section_num(section, 7);
        if (n == 0) {
            tfp_printf("Unknown Channel: %s\n", section);
            return 0;
        }
        // The numbered sections share one rule: a missing, zero or negative number fails the line,
        // but a number above the limit is accepted and skipped, so a file with more channels still
        // loads.
        if (n > NUM_OUT_CHANNELS) {
            tfp_printf("%s: Only %d channels are supported\n", section, NUM_OUT_CHANNELS);
            return 1;
        }
        return handle_channel(m, n - 1, section, name, value, v);
    }
    if (strncasecmp(section, "virtchan", 8) == 0) {
        int32_t n = section_num(section, 8);
        if (n == 0) {
            tfp_printf("Unknown Virtual Channel: %s\n", section);
            return 0;
        }
        if (n > NUM_VIRT_CHANNELS) {
            tfp_printf("%s: Only %d virtual channels are supported\n", section, NUM_VIRT_CHANNELS);
            return 1;
        }
        if (strcasecmp(name, "name") == 0) {
            strlcpy(m->virtname[n - 1], value, VIRT_NAME_LEN);
            return 1;
        }
        // templates holds the output channels first and the virtual ones behind them, so
        // "virtchan1" uses entry NUM_OUT_CHANNELS.
        if (strcasecmp(name, "template") == 0)
            return handle_template(&m->templates[NUM_OUT_CHANNELS + n - 1], section, value);
        tfp_printf("%s: Unknown key: %s\n", section, name);
        return 0;
    }
    if (strncasecmp(section, "trim", 4) == 0) {
        int32_t n = section_num(section, 4);
        if (n == 0) {
            tfp_printf("Unknown Trim: %s\n", section);
            return 0;
        }
        if (n > NUM_TRIMS) {
            tfp_printf("%s: Only %d trims are supported\n", section, NUM_TRIMS);
            return 1;
        }
        return handle_trim(m, n - 1, section, name, value, v);
    }
    if (strcasecmp(section, "swash") == 0 && handle_swash(m, section, name, value, v))
        return 1;
    if (strncasecmp(section, "timer", 5) == 0) {
        int32_t n = section_num(section, 5);
        if (n == 0) {
            tfp_printf("Unknown Timer: %s\n", section);
            return 0;
        }
        if (n > NUM_TIMERS) {
            tfp_printf("%s: Only %d timers are supported\n", section, NUM_TIMERS);
            return 1;
        }
        // A negative result means that the key was not recognised, and control falls through to
        // the final diagnostic.
        if ((r = handle_timer(m, n - 1, section, name, value, v)) >= 0)
            return r;
    }
    if (strncasecmp(section, "telemalarm", 10) == 0) {
        int32_t n = section_num(section, 10);
        if (n == 0) {
            tfp_printf("Unknown Telem-alarm: %s\n", section);
            return 0;
        }
        if (n > NUM_TELEM_ALARMS)
            return 1;
        if ((r = handle_telemalarm(m, n - 1, section, name, value, v)) >= 0)
            return r;
    }
    if (strncasecmp(section, "safety", 6) == 0) {
        // "auto" is no source name. It stands for entry 0 of safety, which is otherwise unused
        // because source 0 means none; write_safety writes that entry as "Auto".
        int is_auto = strcasecmp(name, "auto") == 0;
        unsigned src = is_auto ? 0 : get_source(section, name);
        int k = word_index(SAFETY_WORDS, NWORDS(SAFETY_WORDS), value);
        // An inverted source names no safety element.
        if ((is_auto || (src != 0 && src < NUM_SOURCES)) && k >= 0) {
            m->safety[src] = (uint8_t)k;
            return 1;
        }
    }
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

/* ---------------------------------------------------------------- writing */

static const char *src_name(char *buf, unsigned src)
{
    // Gives the form that match_source tries first, so names written with it can be found again
    // when the file is read.
    return INPUT_SourceNameReal(buf, src);
}

// Bounded copy of a fixed text field that may lack its NUL.
static const char *field_text(char *buf, const char *field, size_t field_len)
{
    // Looks at no more than field_len - 1 characters, which leaves room for the NUL. buf must
    // therefore hold at least field_len bytes.
    size_t n = strnlen(field, field_len - 1);
    memcpy(buf, field, n);
    buf[n] = '\0';
    return buf;
}

static void write_mixer(struct CfgWriter *w, const struct Mixer *mx)
{
    char buf[SRC_NAME_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", "mixer");
    CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, mx->src));
    // dest is a channel index from 0, but the file names it as a source, because handle_mixer
    // reads it back through get_source.
    CONFIG_WriterPrintf(w, "%s=%s\n", "dest", src_name(buf, CHAN_SRC(mx->dest)));
    if (mx->sw)
        CONFIG_WriterPrintf(w, "%s=%s\n", "switch", src_name(buf, mx->sw));
    // From here on a field is written only when it differs from the value free_mixer gives it,
    // which is what a mixer without that key should hold.
    if (mx->scalar != 100)
        CONFIG_WriterPrintf(w, "%s=%d\n", "scalar", mx->scalar);
    if (mx->offset)
        CONFIG_WriterPrintf(w, "%s=%d\n", "offset", mx->offset);
    if (!(mx->flags & MIXER_FLAG_TRIM))
        CONFIG_WriterPrintf(w, "%s=%d\n", "usetrim", 0);
    const char *mux = word_at(MUX_WORDS, NWORDS(MUX_WORDS), mx->flags & 0x0F);
    if (mux && (mx->flags & 0x0F) != MUX_REPLACE)
        CONFIG_WriterPrintf(w, "%s=%s\n", "muxtype", mux);
    unsigned ctype = CURVE_TYPE(&mx->curve);
    const char *curve = word_at(CURVE_WORDS, NWORDS(CURVE_WORDS), ctype);
    // Without a curve, the points and the smoothing flag are left out as well.
    if (!curve || ctype == CURVE_NONE)
        return;
    CONFIG_WriterPrintf(w, "%s=%s\n", "curvetype", curve);
    // The type decides how many points are in use. The clamp keeps the loop within the array
    // whatever count comes back.
    unsigned n = CURVE_NumPoints(&mx->curve);
    if (n > MAX_POINTS)
        n = MAX_POINTS;
    if (n) {
        CONFIG_WriterPrintf(w, "%s=", "points");
        // The first point is written without a comma, giving a line such as "points=-100,0,100".
        for (unsigned i = 0; i < n; i++)
            CONFIG_WriterPrintf(w, i ? ",%d" : "%d", mx->curve.points[i]);
        CONFIG_WriterPrintf(w, "\n");
    }
    if (CURVE_SMOOTHING(&mx->curve))
        CONFIG_WriterPrintf(w, "%s=%d\n", "smooth", 1);
}

// Writes the mixers of one destination in slot order and tells whether there were any. Calling it
// per channel groups the mixers by channel, so after a reload the slots may be ordered differently
// than before.
static int write_mixers_of(struct CfgWriter *w, const ModelRecord *m, unsigned dest)
{
    int written = 0;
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
    // Has to cover each field that write_channels can write. A field missing here would be lost
    // for a channel that is at its defaults otherwise.
    return l->flags == 0 && l->safetysw == 0 && l->safetyval == 0 && l->max == 150 &&
           l->min == 150 && l->servoscale == 100 && l->servoscale_neg == 0 && l->failsafe == 0 &&
           l->speed == 0 && l->subtrim == 0;
}

static void write_template(struct CfgWriter *w, uint8_t tmpl)
{
    const char *word = word_at(TEMPLATE_WORDS, NWORDS(TEMPLATE_WORDS), tmpl);
    if (word && tmpl != MIXERTEMPLATE_NONE)
        CONFIG_WriterPrintf(w, "%s=%s\n", "template", word);
}

static void write_channels(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        const struct Limit *l = &m->limits[i];
        int written = 0;
        // The section header appears only if a limit or the template differs from the defaults.
        // The mixers of the channel follow in either case.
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
            // The position is written only while failsafe is on, because reading a number would
            // switch it on.
            if (l->flags & CH_FAILSAFE_EN)
                CONFIG_WriterPrintf(w, "%s=%d\n", "failsafe", l->failsafe);
            // The format adds the minus sign to the stored size, so 120 appears as "min=-120".
            if (l->min != 150)
                CONFIG_WriterPrintf(w, "%s=-%d\n", "min", l->min);
            write_template(w, m->templates[i]);
        }
        // "|=" rather than "||": the mixers must be written even when written is already 1, and a
        // short-circuit would skip the call.
        written |= write_mixers_of(w, m, (unsigned)i);
        if (written)
            CONFIG_WriterPrintf(w, "\n");
    }
    for (int i = 0; i < NUM_VIRT_CHANNELS; i++) {
        char name[VIRT_NAME_LEN];
        field_text(name, m->virtname[i], VIRT_NAME_LEN);
        // Virtual channels follow the outputs in templates and in the mixer destinations, hence
        // the same offset in both places below.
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
    // With the mode off nothing is written, so the channel count, pulse widths and map entries are
    // not kept across a save and reload.
    unsigned mode = m->num_ppmin >> 6;
    if (mode == PPM_IN_OFF)
        return;
    CONFIG_WriterPrintf(w, "[%s]\n", "ppm-in");
    CONFIG_WriterPrintf(w, "%s=%s\n", "mode", PPMIN_WORDS[mode]);
    CONFIG_WriterPrintf(w, "%s=%d\n", "num_channels", m->num_ppmin & 0x3F);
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
            // -1 marks a channel without a mapping.
            int map = m->ppm_map[i];
            if (map == -1)
                continue;
            // Undoes the two encodings of handle_ppmin. In channel mode entry 0 is the first
            // channel, so SRC_FIRST_CHAN is added; otherwise the byte is the source number with
            // its inversion flag.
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
        // A trim without a source counts as unused, and its other settings are not written.
        if (!t->src)
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "trim", i + 1);
        unsigned idx = SRC_INDEX(t->src);
        // Sticks are written under the transmitter's own stick names, so the "!" of an inverted
        // source has to be added by hand here; src_name receives the flag with the number.
        if (idx >= 1 && idx <= NUM_STICK_INPUTS)
            CONFIG_WriterPrintf(w, "%s=%s%s\n", "src", SRC_IS_INV(t->src) ? "!" : "",
                                tx_stick_names[idx - 1]);
        else
            CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, t->src));
        // 0 means no button. The upper bound keeps a damaged number from reaching
        // INPUT_ButtonName.
        if (t->pos && t->pos <= NUM_BUTTONS)
            CONFIG_WriterPrintf(w, "%s=%s\n", "pos", INPUT_ButtonName(t->pos));
        if (t->neg && t->neg <= NUM_BUTTONS)
            CONFIG_WriterPrintf(w, "%s=%s\n", "neg", INPUT_ButtonName(t->neg));
        if (t->step != 1)
            CONFIG_WriterPrintf(w, "%s=%d\n", "step", t->step);
        // Written in switch form because handle_trim reads this key with get_switch_source, not
        // get_source.
        if (t->sw)
            CONFIG_WriterPrintf(w, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(buf, t->sw));
        // One nonzero value is enough to write all three, since the list is read by position.
        if (t->value[0] || t->value[1] || t->value[2])
            CONFIG_WriterPrintf(w, "%s=%d,%d,%d\n", "value", t->value[0], t->value[1], t->value[2]);
    }
}

static void write_swash_timers_alarms(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[TELEM_STR_LEN];
    const char *swash = word_at(SWASH_Names, SWASH_TYPE_LAST, m->swash_type);
    // Without a swash type the inversions and mix values are not written either.
    if (swash && m->swash_type != SWASH_TYPE_NONE) {
        static const char *const inv_keys[] = { "ele_inv", "ail_inv", "col_inv" };
        static const char *const mix_keys[] = { "ail_mix", "ele_mix", "col_mix" };
        CONFIG_WriterPrintf(w, "[%s]\n", "swash");
        CONFIG_WriterPrintf(w, "%s=%s\n", "type", swash);
        for (int i = 0; i < 3; i++)
            if (m->swash_invert & (1 << i))
                CONFIG_WriterPrintf(w, "%s=%d\n", inv_keys[i], 1);
        for (int i = 0; i < 3; i++)
            if (m->swashmix[i] != 60)
                CONFIG_WriterPrintf(w, "%s=%d\n", mix_keys[i], m->swashmix[i]);
    }
    for (int i = 0; i < NUM_TIMERS; i++) {
        const struct Timer *t = &m->timer[i];
        // A stopwatch without a source is taken as an unused timer, and its reset source is
        // dropped along with it.
        if (!t->src && t->type == TIMER_STOPWATCH)
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "timer", i + 1);
        const char *type = word_at(TIMER_WORDS, NWORDS(TIMER_WORDS), t->type);
        if (type && t->type != TIMER_STOPWATCH)
            CONFIG_WriterPrintf(w, "%s=%s\n", "type", type);
        if (t->src)
            CONFIG_WriterPrintf(w, "%s=%s\n", "src", src_name(buf, t->src));
        if (t->resetsrc)
            CONFIG_WriterPrintf(w, "%s=%s\n", "resetsrc", src_name(buf, t->resetsrc));
        // time is written for the two countdown types only, and val for the permanent type only,
        // so the other types do not keep them.
        if ((t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP) && t->timer)
            CONFIG_WriterPrintf(w, "%s=%d\n", "time", t->timer);
        if (t->type == TIMER_PERMANENT && t->val)
            CONFIG_WriterPrintf(w, "%s=%d\n", "val", (int)t->val);
    }
    for (int i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (!m->telem_alarm[i])
            continue;
        CONFIG_WriterPrintf(w, "[%s%d]\n", "telemalarm", i + 1);
        // The short name is the form handle_telemalarm compares with.
        CONFIG_WriterPrintf(w, "%s=%s\n", "source", TELEMETRY_ShortName(buf, m->telem_alarm[i]));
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
        // A number outside the word table gives null and is skipped, as is "none".
        const char *word = word_at(SAFETY_WORDS, NWORDS(SAFETY_WORDS), m->safety[i]);
        if (word && m->safety[i] != SAFE_NONE)
            CONFIG_WriterPrintf(w, "%s=%s\n", i == 0 ? "Auto" : src_name(buf, i), word);
    }
}

// Display name of a box source as written to files.
static const char *box_source_name(char *buf, unsigned src)
{
    if (src == 0 || src > MAX_BOX_SRC)
        return "None";
    // Reverses box_source: 1 to 4 are timers, 5 to 32 telemetry values 1 to 28, and 33 onwards
    // channels from source 15.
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
        // Reading fills the table from the front, so the first unused element is taken as its end.
        // An element placed behind a gap would not be written.
        if (elem_empty(e))
            break;
        unsigned type = ELEM_TYPE(e), x = ELEM_X(e), y = ELEM_Y(e);
        const char *name = word_at(ELEM_Names, ELEM_LAST, type);
        if (!name)
            continue;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            CONFIG_WriterPrintf(w, "%s=%d,%d,%s\n", name, x, y, box_source_name(buf, e->src));
            break;
        case ELEM_TOGGLE:
            // A switch with two positions has no use for the third icon, and 0 is written in its
            // place to keep five numbers on the line.
            CONFIG_WriterPrintf(w, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e->extra[0], e->extra[1],
                                INPUT_NumSwitchPos(e->src) == 2 ? 0 : e->extra[2],
                                INPUT_SourceNameAbbrevSwitchReal(buf, e->src));
            break;
        case ELEM_BAR:
            // Adds back the 14 that layout_handler took off: bar source 1 is written as source 15.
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
        // Page 0 stands for an empty slot. The upper bound keeps PAGE_GetName within the page
        // list.
        int page = m->pagecfg2.quickpage[i];
        if (page && page < PAGE_GetNumPages())
            CONFIG_WriterPrintf(w, "%s%d=%s\n", "quickpage", i + 1, PAGE_GetName(page));
    }
}

static void write_voice(struct CfgWriter *w, const ModelRecord *m)
{
    char buf[SRC_NAME_LEN];
    CONFIG_WriterPrintf(w, "[%s]\n", "voice");
    // The keys have to be the ones handle_voice compares with, in the same numbering from 1. Music
    // 0 means no sound and is left out.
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
    for (int i = 0; i < count && i < NUM_PROTO_OPTS; i++) {
        struct ProtoOption o;
        if (!PROTOCOL_GetOption(opts, i, &o))
            continue;
        // Numbers are written even when 0. A worded option is written only if its stored position
        // lies within the option's list, so an invalid one disappears from the file.
        if (o.numeric)
            CONFIG_WriterPrintf(w, "%s=%d\n", o.name, m->proto_opts[i]);
        else if (m->proto_opts[i] >= 0 && m->proto_opts[i] < o.count)
            CONFIG_WriterPrintf(w, "%s=%s\n", o.name, o.values[m->proto_opts[i]]);
    }
    CONFIG_WriterPrintf(w, "\n");
}

static void write_model(struct CfgWriter *w, ModelRecord *m)
{
    char name[MODEL_NAME_LEN];
    CONFIG_WriterPrintf(w, "%s=%s\n", "name", field_text(name, m->name, MODEL_NAME_LEN));
    if (m->permanent_timer)
        CONFIG_WriterPrintf(w, "%s=%d\n", "permanent_timer", (int)m->permanent_timer);
    CONFIG_WriterPrintf(w, "%s=%s\n", "mixermode", m->mixer_mode == MIXER_STANDARD ? "Standard" : "Advanced");
    // The record keeps the full path and the file only the name: "modelico/heli.bmp" is written as
    // "heli.bmp". Reading puts the prefix back, and a path with nothing behind the prefix is not
    // written.
    field_text(name, m->icon, MODEL_NAME_LEN);
    if (strlen(name) > ICON_PREFIX_LEN)
        CONFIG_WriterPrintf(w, "%s=%s\n", "icon", name + ICON_PREFIX_LEN);
    const char *type = word_at(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), m->type);
    if (type && m->type != MODELTYPE_HELI)
        CONFIG_WriterPrintf(w, "%s=%s\n", "type", type);

    CONFIG_WriterPrintf(w, "[%s]\n", "radio");
    // An invalid number is written as entry 0 instead of reading beyond the table; tx_power below
    // follows the same rule.
    CONFIG_WriterPrintf(w, "%s=%s\n", "protocol", ProtocolNames[(unsigned)m->protocol < PROTOCOL_COUNT ? (unsigned)m->protocol : 0u]);
    if (m->num_channels)
        CONFIG_WriterPrintf(w, "%s=%d\n", "num_channels", m->num_channels);
    if (m->fixed_id)
        CONFIG_WriterPrintf(w, "%s=%d\n", "fixed_id", (int)m->fixed_id);
    CONFIG_WriterPrintf(w, "%s=%s\n", "tx_power", TXPOWER_Names[m->tx_power < TXPOWER_LAST ? m->tx_power : 0]);
    CONFIG_WriterPrintf(w, "\n");

    // Comes after [radio] because the reader can match options only once the protocol is loaded.
    // These calls fix the order of the sections in the file.
    write_proto_opts(w, m);
    write_channels(w, m);
    write_ppmin(w, m);
    write_trims(w, m);
    write_swash_timers_alarms(w, m);
    write_safety(w, m);
    write_layout(w, m);
    write_voice(w, m);
}

/* ------------------------------------------------------------ model store */

const char *CONFIG_ModelFilename(char *buf, int len, int model_num)
{
    // Slot 0 is the default model. buf is returned so that the call can stand directly inside a
    // print.
    if (model_num == 0)
        tfp_snprintf(buf, len, "models/default.ini");
    else
        tfp_snprintf(buf, len, "models/model%d.ini", model_num);
    return buf;
}

// Reads a model or template file into Model. Returns the reader's result
// (0 all lines good, n the first bad line, -1 the file is missing) or -2 when
// the file exists but could not be opened or read.
static int read_model_file(const char *path)
{
    // Cleared so that a mixer key ahead of the first "src" cannot reach a slot left over from an
    // earlier read.
    cur_mixer = -1;
    FILE *fh = fopen(path, "r");
    // Only these two errors mean that there is no file. Any other failure counts as unreadable,
    // which CONFIG_ReadModel uses to protect the slot.
    if (!fh)
        return (errno == ENOENT || errno == ENOTDIR) ? -1 : -2;
    int r = ini_parse_file(fh, CONFIG_ModelIniHandler, &Model);
    // A read error can look like a normal end of file to the parser, so it overrides the parser's
    // result. It has to be asked for before fclose.
    if (ferror(fh))
        r = -2;
    fclose(fh);
    cur_mixer = -1;
    return r;
}

// Mixer lines written by hand for a channel without a template would be
// dropped by the next compaction; such a channel is a complex one.
static void keep_untemplated_mixers(void)
{
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *mx = &Model.mixers[i];
        // SRC_INDEX drops the inversion flag, leaving 0 for a free slot. The test on dest keeps
        // the index into templates within its range.
        if (SRC_INDEX(mx->src) && mx->dest < NUM_CHANNELS && Model.templates[mx->dest] == MIXERTEMPLATE_NONE)
            Model.templates[mx->dest] = MIXERTEMPLATE_COMPLEX;
    }
}

// Makes model_num the current model and loads it into Model. It returns 1 even when the file is
// missing or has bad lines; Model then holds the cleared values plus whatever could be read.
int CONFIG_ReadModel(int model_num)
{
    char path[MODEL_PATH_LEN];
    crc32 = 0;
    Transmitter.current_model = (uint8_t)model_num;
    clear_model(1);
    auto_map = 0;
    CONFIG_ModelFilename(path, sizeof(path), model_num);
    int r = read_model_file(path);
    if (r != 0)
        tfp_printf("Failed to parse Model file: %s\n", path);
    // Only an existing but unreadable file is protected. A missing one gives -1, so saving may
    // create it, and a file with bad lines may be overwritten.
    unreadable_slot = r == -2 ? model_num : -1;
    // No element in the first slot means that the model brought no layout of its own.
    if (elem_empty(&Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    // Set before the checksum is taken, so this adjustment alone does not make the model count as
    // changed.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    keep_untemplated_mixers();
    MIXER_SetMixers(nullptr, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // The fix-ups above are covered by the checksum and do not count as edits. The default name
    // given below comes later, so a model without a name counts as changed and is written at the
    // next save.
    crc32 = Crc(&Model, sizeof(Model));
    if (Model.name[0] == '\0')
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PPMin_Start();
    else
        PPMin_Stop();
    AUDIO_Init();
    STDMIXER_Preset();
    return 1;
}

// Writes Model to the file of model_num, which need not be the current slot. Returns 1 only if the
// file was opened and closed without an error.
int CONFIG_WriteModel(int model_num)
{
    char path[MODEL_PATH_LEN];
    CONFIG_ModelFilename(path, sizeof(path), model_num);
    struct CfgWriter w;
    if (!CONFIG_WriterOpen(&w, path)) {
        tfp_printf("Couldn't open file: %s\n", path);
        return 0;
    }
    CONFIG_EnableLanguage(0);
    write_model(&w, &Model);
    // Switched back on before the result of closing is checked, so the failing path does not leave
    // translation off.
    CONFIG_EnableLanguage(1);
    if (!CONFIG_WriterClose(&w))
        return 0;
    // The slot now holds a complete file written from Model, so the block on saving is lifted.
    if (model_num == unreadable_slot)
        unreadable_slot = -1;
    return 1;
}

int CONFIG_IsModelChanged(void)
{
    // The checksum covers the raw bytes, so even a changed byte behind the NUL of a text field
    // counts as an edit.
    return Crc(&Model, sizeof(Model)) != crc32;
}

int CONFIG_SaveModelIfNeeded(void)
{
    // Nothing to save is a success, the same result as a completed write.
    if (!CONFIG_IsModelChanged())
        return 1;
    int slot = Transmitter.current_model;
    if (slot == unreadable_slot) {
        char path[MODEL_PATH_LEN];
        tfp_printf("Not saving over unreadable model file: %s\n",
                   CONFIG_ModelFilename(path, sizeof(path), slot));
        return 0;
    }
    return CONFIG_WriteModel(slot);
}

void CONFIG_ResetModel(void)
{
    // CONFIG_ReadModel(0) makes 0 the current model, so the slot is remembered here and put back
    // afterwards.
    uint8_t slot = Transmitter.current_model;
    // Runs while Model still names the old protocol; the read below replaces it.
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = slot;
    // The user asked for the default model in this slot: it may be saved.
    unreadable_slot = -1;
    // The name is set after the checksum was taken, so the copied default normally counts as
    // changed and is saved into this slot.
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", slot);
}

uint8_t CONFIG_GetCurrentModel(void)
{
    return Transmitter.current_model;
}

int CONFIG_ReadTemplate(const char *filename)
{
    char path[MODEL_PATH_LEN];
    // Model is cleared before the name is checked, so a failed call does not bring back the
    // earlier model.
    clear_model(0);
    auto_map = 0;
    // sizeof("template/") is 10 and includes the NUL, so the test covers the whole path. A name
    // that fills the buffer exactly still passes.
    if (strlen(filename) + sizeof("template/") > sizeof(path)) {
        tfp_printf("Failed to parse Model file: template/%s\n", filename);
        return 0;
    }
    tfp_snprintf(path, sizeof(path), "template/%s", filename);
    // Stricter than CONFIG_ReadModel: one bad line is enough to return 0, and the steps below are
    // skipped although the good lines are already in Model.
    if (read_model_file(path) != 0) {
        tfp_printf("Failed to parse Model file: %s\n", path);
        return 0;
    }
    keep_untemplated_mixers();
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    // No new checksum is taken here, so CONFIG_SaveModelIfNeeded compares the applied template
    // with the last loaded model.
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return 1;
}

int CONFIG_ReadLayout(const char *filename)
{
    // Clears the quick pages together with the elements, as both live in pagecfg2. Elements must
    // be empty beforehand because layout_handler only fills free slots.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    if (CONFIG_IniParse(filename, CONFIG_LayoutIniHandler, &Model) != 0) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    return 1;
}

const char *CONFIG_GetIcon(enum ModelType type)
{
    static const char *const icons[] = { "modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp" };
    // The table follows the order of ModelType. The unsigned cast sends negative values to the
    // fallback as well, which is the heli icon.
    return icons[(unsigned)type < 3 ? type : 0];
}

const char *CONFIG_GetCurrentIcon(void)
{
    if (Model.icon[0]) {
        char path[MODEL_NAME_LEN];
        field_text(path, Model.icon, MODEL_NAME_LEN);
        // The check uses the bounded copy, as the field may lack its NUL. The result points into
        // Model and changes with the next model that is loaded.
        if (fexists(path))
            return Model.icon;
        return "media/noicon.bmp";
    }
    return CONFIG_GetIcon(Model.type);
}

int CONFIG_ParseIconName(char *name, const char *value)
{
    // The whole field is defined: the model's checksum covers every byte.
    memset(name, 0, MODEL_NAME_LEN);
    // Separators and ".." are refused so that the finished path stays within the icon folder. On
    // failure name is left all zero.
    if (strlen(value) > MODEL_ICON_NAME_LEN || strchr(value, '/') || strchr(value, '\\') ||
        strstr(value, ".."))
        return 0;
    tfp_snprintf(name, MODEL_NAME_LEN, "%s%s", ICON_PREFIX, value);
    return 1;
}

enum ModelType CONFIG_ParseModelType(const char *value)
{
    // Unlike the "type" key of a model file, which fails on an unknown word, this falls back to
    // heli after the message.
    int t = word_index(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), value);
    if (t < 0) {
        tfp_printf("Unknown model type: %s\n", value);
        return MODELTYPE_HELI;
    }
    return (ModelType)t;
}
