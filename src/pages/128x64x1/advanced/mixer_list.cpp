// The "Mixer" page: one row per output channel of the model and per virtual
// channel, with the channel's name (limits editor, or renaming a virtual
// channel), its template (mixer editor) and the source of its first line.
#include "pages/128x64x1/advanced/mixer_list.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/reorder_page.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// Builds the channel list row by row and starts whatever a row can open. The list calls row_cb for
// one visible slot at a time; row_channel turns the row number into a channel number, which
// travels to the text and press callbacks inside their data pointer. Pressing a template copies
// the channel's lines from Model into the page memory MP before the editor page is pushed, so the
// editor works on a copy. Renaming and reordering also use buffers of their own and write to Model
// only after an accepted result.
#define OBJ (gui_objs.u.advmixer)
#define MP (pagemem.u.mixer_page)

// The columns on the 128 pixel wide screen: the name covers x 0 to 34, the template 36 to 81 and
// the source 85 to 123, so widening one means moving the next.
#define NAME_W 35
#define TMPL_X 36
#define TMPL_W 46
#define SRC_X 85
#define SRC_W 39        // ends where the scroll bar begins
#define VIRT_NAME_MAX (VIRT_NAME_LEN - 1)

static uint16_t list_pos;               // the list's remembered position
static char chan_name[24];              // the text MIXPAGE_ChanNameProtoCB returns
static char src_name[INPUT_NAME_LEN];
// The virtual channel name being typed: the page's own buffer, so that a
// dialog shown meanwhile cannot replace it.
static char virt_text[VIRT_NAME_LEN];
static int virt_result;
// Kept here because rename_done receives just the keyboard object and the result, not the channel.
static int virt_channel;

void MIXPAGE_ResetListPosition(void)
{
    list_pos = 0;
}

int MIXPAGE_NumOutChannels(void)
{
    // The cap keeps loops over the outputs, and the arithmetic in row_channel, within
    // NUM_OUT_CHANNELS even if the model holds a larger count.
    return Model.num_channels > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : Model.num_channels;
}

const char *MIXPAGE_SourceName(char *str, unsigned src)
{
    // A source in range is passed on whole, with its inversion bit; one out of range becomes plain
    // 0.
    return INPUT_SourceName(str, SRC_INDEX(src) < NUM_SOURCES ? src : 0);
}

static int is_swash_template(unsigned tmpl)
{
    return tmpl >= MIXERTEMPLATE_CYC1 && tmpl <= MIXERTEMPLATE_CYC3;
}

// The first three virtual channels feed the swash outputs of a helicopter.
static int is_cyclic_output(int ch)
{
    // With 12 outputs this lets through channels 12, 13 and 14, and only for a helicopter. They
    // count as swash channels once at least one of the model's outputs has a swash template.
    if (Model.type != MODELTYPE_HELI || ch < NUM_OUT_CHANNELS || ch > NUM_OUT_CHANNELS + 2)
        return 0;
    for (int i = 0; i < MIXPAGE_NumOutChannels(); i++)
        if (is_swash_template(Model.templates[i]))
            return 1;
    return 0;
}

static const uint8_t *channel_order(void)
{
    unsigned proto = Model.protocol;
    // Null for a protocol number outside the table; the name callback then falls back to the plain
    // source name.
    return proto < PROTOCOL_COUNT ? ProtocolChannelMap[proto] : nullptr;
}

// Picks one of three forms: the swash name, the output number with the protocol's own channel
// name, or the plain source name. Output channel 2, reversed and mapped to the throttle, gives
// "!3-THR". The text is in chan_name, which MIXPAGE_ChannelNameCB also writes, so it must be used
// before either is called again.
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    static const char *const cyclic[3] = {"AIL", "ELE", "COL"};
    int ch = (int)(intptr_t)data;
    char name[INPUT_NAME_LEN];
    if (ch < 0 || ch >= NUM_CHANNELS) {
        chan_name[0] = '\0';
        return chan_name;
    }
    if (is_cyclic_output(ch)) {
        tfp_snprintf(chan_name, sizeof(chan_name), "%s-%s", "CYC", cyclic[ch - NUM_OUT_CHANNELS]);
        return chan_name;
    }
    // The range test comes first because limits exist for output channels only; a virtual channel
    // never counts as reversed.
    int reversed = ch < NUM_OUT_CHANNELS && (Model.limits[ch].flags & CH_REVERSE);
    const uint8_t *order = channel_order();
    if (order && ch < PROTO_MAP_LEN) {
        tfp_snprintf(chan_name, sizeof(chan_name), "%s%d-%s", reversed ? "!" : "", ch + 1,
                     INPUT_SourceNameAbbrevSwitch(name, order[ch]));
        return chan_name;
    }
    // An output beyond those the model uses loses its reverse mark in this form.
    reversed = reversed && ch < MIXPAGE_NumOutChannels();
    tfp_snprintf(chan_name, sizeof(chan_name), "%s%s", reversed ? "!" : "",
                 INPUT_SourceName(name, (unsigned)CHAN_SRC(ch)));
    return chan_name;
}

const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    int ch = (int)(intptr_t)data;
    return INPUT_SourceName(chan_name, ch >= 0 && ch < NUM_CHANNELS ? (unsigned)CHAN_SRC(ch) : 0);
}

// Row r shows output channel r while the model has it, then the ten
// virtual channels.
static int row_channel(int row)
{
    // With 8 outputs, row 7 is channel 7 and row 8 is 8 + 12 - 8 = 12, the first virtual channel;
    // channels 8 to 11 get no row.
    int n = MIXPAGE_NumOutChannels();
    return row < n ? row : row + NUM_OUT_CHANNELS - n;
}

// The channel's template; a value no template has counts as none.
static enum TemplateType known_template(int ch)
{
    unsigned tmpl = MIXER_GetTemplate(ch);
    return tmpl <= MIXERTEMPLATE_MAX ? (enum TemplateType)tmpl : MIXERTEMPLATE_NONE;
}

static const char *template_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return MIXER_TemplateName(known_template((int)(intptr_t)data));
}

// The source of the channel's first line, unless that line is a fixed value.
static const char *source_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(intptr_t)data;
    // Lines with source index 0 are unused entries, so their dest means nothing and they are
    // skipped.
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if (SRC_INDEX(m->src) == 0 || m->dest != ch)
            continue;
        // Ends the search instead of going on: a fixed first line leaves the column empty even if
        // a later line of the channel has a source.
        if (CURVE_TYPE(&m->curve) == CURVE_FIXED)
            break;
        return MIXPAGE_SourceName(src_name, m->src);
    }
    return "";
}

// ------------------------------------------------------------ mixer editor
// A line as the editor may show it: what names nothing becomes none.
static void make_editable(struct Mixer *m)
{
    if (SRC_INDEX(m->src) >= NUM_SOURCES)
        m->src = 0;
    if (SRC_INDEX(m->sw) >= NUM_SOURCES)
        m->sw = 0;
    // Clears the type but keeps the smoothing bit, which shares the same field.
    if (CURVE_TYPE(&m->curve) > CURVE_MAX)
        m->curve.type &= CURVE_SMOOTHING_BIT;
    // The low four bits choose the mux and index a name table of MUX_LAST entries in the editor;
    // the other flags are kept.
    if ((m->flags & 0x0F) >= MUX_LAST)
        m->flags &= (uint8_t)~0x0F;
}

static int same_curve(const struct Curve *a, const struct Curve *b)
{
    // Compares the smoothing bit and every stored point too, even points the curve type does not
    // use, so two curves that look alike can still count as different.
    return a->type == b->type && memcmp(a->points, b->points, sizeof(a->points)) == 0;
}

static void open_editor(int ch)
{
    MP.cur_template = known_template(ch);
    MP.limit = MIXER_GetLimit(ch);
    MP.channel = (uint8_t)ch;
    MP.num_mixers = 1;
    memset(MP.mixer, 0, sizeof(MP.mixer));
    // All ten working lines start with the channel's defaults but no source, so lines beyond those
    // read from the model count as unused.
    for (int i = 0; i < 10; i++) {
        MIXER_InitMixer(&MP.mixer[i], ch);
        MP.mixer[i].src = 0;
    }
    // A channel without a template keeps the blank lines and a count of one; whatever lines the
    // model still holds for it are not read.
    if (MP.cur_template != MIXERTEMPLATE_NONE) {
        MP.num_mixers = (uint8_t)MIXER_GetMixers(ch, MP.mixer, 10);
        for (int i = 0; i < MP.num_mixers; i++)
            make_editable(&MP.mixer[i]);
    }
    // A complex channel opens with all its lines, and with one at least.
    MP.num_complex_mixers = MP.num_mixers ? MP.num_mixers : 1;
    MP.cur_mixer = &MP.mixer[0];
    MP.link_curves = 0xFF;
    if (MP.cur_template == MIXERTEMPLATE_EXPO_DR) {
        if (MP.num_mixers >= 2 && !same_curve(&MP.mixer[1].curve, &MP.mixer[0].curve))
            MP.link_curves &= ~0x01;
        if (MP.num_mixers >= 3 && !same_curve(&MP.mixer[2].curve, &MP.mixer[0].curve))
            MP.link_curves &= ~0x02;
    }
    // Comes last because the editor page takes its channel, template and lines from MP.
    PAGE_PushByID(PAGEID_MIXTEMPL, 0);
}

static void template_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    open_editor((int)(intptr_t)data);
}

static void limits_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_PushByID(PAGEID_EDITLIMIT, (int)(intptr_t)data);
}

// ----------------------------------------------------- virtual channel names
static void rename_done(guiObject_t *obj, void *data)
{
    GUI_RemoveObj(obj);
    PAGE_SetModal(0);
    // Anything but a positive result leaves the stored name as it was. An accepted empty text
    // clears it, and the next rename then offers the numbered default.
    if (*(int *)data > 0)
        strlcpy(Model.virtname[virt_channel - NUM_OUT_CHANNELS], virt_text, VIRT_NAME_LEN);
}

static void rename_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    virt_channel = (int)(intptr_t)data;
    const char *stored = Model.virtname[virt_channel - NUM_OUT_CHANNELS];
    if (stored[0]) {
        size_t n = strnlen(stored, VIRT_NAME_MAX);   // a read name may lack its NUL
        memcpy(virt_text, stored, n);
        virt_text[n] = '\0';
    } else {
        // Channel 13 is offered as "Virt2": 13 - 12 + 1.
        tfp_snprintf(virt_text, sizeof(virt_text), "Virt%d", virt_channel - NUM_OUT_CHANNELS + 1);
    }
    // Zero is what rename_done takes as not accepted, so a result left from an earlier rename
    // cannot count.
    virt_result = 0;
    PAGE_SetModal(1);
    GUI_CreateKeyboard(&OBJ.keyboard, KEYBOARD_ALPHA, virt_text, VIRT_NAME_MAX, rename_done,
                       &virt_result);
}

// ------------------------------------------------------- reordering channels
static const char *reorder_text(uint8_t item)
{
    // List items are channel numbers plus one, which leaves 0 free for an empty place.
    if (item < 1 || item > NUM_CHANNELS)
        return "";
    return MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(intptr_t)(item - 1));
}

static int count_lines(int ch)
{
    int n = 0;
    for (int i = 0; i < NUM_MIXERS; i++)
        if (SRC_INDEX(Model.mixers[i].src) && Model.mixers[i].dest == ch)
            n++;
    return n;
}

// Position j of the new order takes the lines, limits and template of the
// channel list[j] - 1. Copies can need more lines than the model holds: then
// nothing changes and the user is told.
static void reorder_done(uint8_t *list)
{
    // A null list means the user gave up; the model stays as it is.
    if (!list)
        return;
    int from[NUM_CHANNELS];
    int needed = 0;
    for (int j = 0; j < NUM_CHANNELS; j++) {
        // -1 marks a position with no channel, which ends up without lines, with default limits
        // and no template.
        from[j] = list[j] >= 1 && list[j] <= NUM_CHANNELS ? list[j] - 1 : -1;
        // Counted once for each position that takes the channel: one with 3 lines placed twice
        // needs 6.
        if (from[j] >= 0)
            needed += count_lines(from[j]);
    }
    if (needed > NUM_MIXERS) {
        tfp_printf("Need %d free mixers, but only %d are available\n", needed, NUM_MIXERS);
        PAGE_ShowWarning(nullptr, _tr("Not enough free\nmixers: not saved"));
        return;
    }
    // The new state is built in local copies, because a swap written straight into Model would
    // read entries it had already replaced.
    struct Mixer mixers[NUM_MIXERS];
    struct Limit limits[NUM_OUT_CHANNELS];
    uint8_t templates[NUM_CHANNELS];
    // Entries left at zero have no source, so those after the last copied line are unused.
    memset(mixers, 0, sizeof(mixers));
    int n = 0;
    for (int j = 0; j < NUM_CHANNELS; j++) {
        int old = from[j];
        for (int i = 0; i < NUM_MIXERS && old >= 0; i++) {
            const struct Mixer *m = &Model.mixers[i];
            // Lines keep their relative order within a channel, which matters because the first
            // line is the one the list shows. With list[0] = 3, the lines of channel 2 are copied
            // with dest 0.
            if (SRC_INDEX(m->src) && m->dest == old) {
                mixers[n] = *m;
                mixers[n++].dest = (uint8_t)j;
            }
        }
        if (j < NUM_OUT_CHANNELS) {
            // Limits exist for outputs only, so an output position filled from a virtual channel
            // gets defaults.
            if (old >= 0 && old < NUM_OUT_CHANNELS) {
                limits[j] = Model.limits[old];
            } else {
                memset(&limits[j], 0, sizeof(limits[j]));
                MIXER_SetDefaultLimit(&limits[j]);
            }
        }
        templates[j] = old >= 0 ? Model.templates[old] : (uint8_t)MIXERTEMPLATE_NONE;
    }
    memcpy(Model.mixers, mixers, sizeof(mixers));
    memcpy(Model.limits, limits, sizeof(limits));
    memcpy(Model.templates, templates, sizeof(templates));
    MIXER_SetMixers(nullptr, 0);
}

// The channel of the selected row, where the reorder list starts.
static int selected_channel(void)
{
    // The selected object is looked up in both columns; the first row on screen plus its slot
    // gives the list row. Without a match the reorder list starts at channel 0.
    guiObject_t *sel = GUI_GetSelected();
    int first = GUI_ScrollableCurrentRow(&OBJ.scrollable);
    for (int s = 0; s < PAGE_ROWS; s++)
        if (sel && (sel == &OBJ.name[s].but.header || sel == &OBJ.tmpl[s].header))
            return row_channel(first + s);
    return 0;
}

// A long Right reorders the channels; the rest is the default (Exit).
static unsigned action_cb(uint32_t buttons, unsigned flags, void *data)
{
    if ((buttons & CHAN_ButtonMask(BUT_RIGHT)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_ShowReorderList(MP.list, NUM_CHANNELS, (uint8_t)selected_channel(), 0, reorder_text,
                             reorder_done);
        // 1 reports the press as handled, so the default action does not also run.
        return 1;
    }
    return PAGE_DefaultActionCB(buttons, flags, data);
}

// ------------------------------------------------------------------ list
static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    int ch = row_channel(absrow);
    // The channel number itself is stored in the pointer, so nothing has to stay alive for the
    // callbacks.
    const void *cd = (const void *)(intptr_t)ch;
    uint16_t h = Display.metrics.line_height;
    if (ch < NUM_OUT_CHANNELS)
        GUI_CreateButtonPlateText(&OBJ.name[relrow].but, 0, y, NAME_W, h, &BUTTON_FONT,
                                  MIXPAGE_ChanNameProtoCB, limits_pressed, cd);
    else if (is_cyclic_output(ch))
        GUI_CreateLabelBox(&OBJ.name[relrow].lbl, 0, y, NAME_W, h, &LABEL_FONT,
                           MIXPAGE_ChanNameProtoCB, nullptr, cd);
    else
        GUI_CreateButtonPlateText(&OBJ.name[relrow].but, 0, y, NAME_W, h, &BUTTON_FONT,
                                  MIXPAGE_ChanNameProtoCB, rename_pressed, cd);
    GUI_CreateButtonPlateText(&OBJ.tmpl[relrow], TMPL_X, y, TMPL_W, h, &BUTTON_FONT, template_cb,
                              template_pressed, cd);
    GUI_CreateLabelBox(&OBJ.src[relrow], SRC_X, y, SRC_W, h, &TEXTSEL_FONT, source_cb, nullptr,
                       cd);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    guiObject_t *name = &OBJ.name[relrow].but.header;
    // On a swash row the name is a label that cannot be selected, so column 0 gives the template
    // button there, as any other column does on every row.
    if (col == 0 && GUI_IsSelectable(name))
        return name;
    return &OBJ.tmpl[relrow].header;
}

void PAGE_MixerInit(int page)
{
    (void)page;
    // Clears what the editor left in the shared page memory; the list position survives because it
    // is a static outside it.
    memset(&MP, 0, sizeof(MP));
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader(_tr("Mixer    Reorder:Hold R+"));
    uint8_t hh = Display.metrics.header_height;
    // The row count must agree with row_channel: 8 outputs and 10 virtual channels make 18 rows.
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (uint8_t)(MIXPAGE_NumOutChannels() + NUM_VIRT_CHANNELS),
                         row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&OBJ.scrollable, &list_pos);
}
