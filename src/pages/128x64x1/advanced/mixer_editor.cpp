// The mixer editor: all lines of one channel edited through its template
// ("Simple", "Expo&DR", "Complex"; the cyclic templates have no lines), on a
// copy of the lines that Save or a long Enter writes back. A graph shows the
// edited line's response and where its source is; the complex view also
// shows what the channel puts out.
#include "pages/128x64x1/advanced/mixer_editor.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/advanced/mixer_rows.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"

#define OBJ (gui_objs.u.advmixcfg)
#define MP (pagemem.u.mixer_page)

#define LIST_W 64
#define GRAPH_X 77
#define GRAPH_Y 16
#define GRAPH_SIZE 48
#define GRAPH_Y_RANGE 12510
#define BAR_X 70
#define BAR_Y 15
#define BAR_W 5
#define BAR_H 48
#define GRAPH_LIMIT 12500

static struct Mixer *graph_line;          // the line the graph shows

static int is_complex(void) { return MP.cur_template == MIXERTEMPLATE_COMPLEX; }
static int has_view(void)
{
    return MP.cur_template >= MIXERTEMPLATE_SIMPLE && MP.cur_template <= MIXERTEMPLATE_COMPLEX;
}
static int line_index(const struct Mixer *m) { return (int)(m - MP.mixer); }
static int rate_bit(int rate) { return 1 << (rate - 1); }   // rate 1 mid, 2 low
static int rate_on(int rate) { return SRC_INDEX(MP.mixer[rate].sw) != 0; }
static int rate_linked(int rate) { return (MP.link_curves & rate_bit(rate)) != 0; }

// ------------------------------------------------------------ the lines
void sync_mixers(void)
{
    struct Mixer *m = MP.mixer;
    switch (MP.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        m[0].sw = 0;
        m[0].flags = (uint8_t)((m[0].flags & ~0x0F) | MUX_REPLACE);
        MP.num_mixers = 1;
        break;
    case MIXERTEMPLATE_EXPO_DR: {
        // The rates follow the high rate. A rate without its switch is not
        // used; the count reaches the last rate in use, so that a low rate
        // without a mid rate is still saved.
        int n = 1;
        for (int rate = 1; rate <= 2; rate++) {
            if (rate_on(rate)) {
                m[rate].src = m[0].src;
                m[rate].dest = m[0].dest;
                m[rate].flags = (uint8_t)((m[0].flags & MIXER_FLAG_TRIM) | MUX_REPLACE);
                m[rate].offset = 0;
                n = rate + 1;
            } else {
                m[rate].src = 0;
            }
            if (rate_linked(rate))
                m[rate].curve = m[0].curve;
        }
        m[0].flags = (uint8_t)((m[0].flags & ~0x0F) | MUX_REPLACE);
        m[0].offset = 0;
        m[0].sw = 0;
        MP.num_mixers = (uint8_t)n;
        break;
    }
    case MIXERTEMPLATE_COMPLEX:
        MP.num_mixers = MP.num_complex_mixers;
        break;
    default:
        MP.num_mixers = 0;
        break;
    }
}

void MIXPAGE_RedrawGraphs(void)
{
    if (OBJ.graph.header.flags & OBJ_USED)
        _GUI_Redraw(&OBJ.graph.header);
    if (is_complex() && (OBJ.bar.header.flags & OBJ_USED))
        _GUI_Redraw(&OBJ.bar.header);
}

void MIXPAGE_SetGraphLine(struct Mixer *line)
{
    if (graph_line != line) {
        graph_line = line;
        MIXPAGE_RedrawGraphs();
    }
}

void MIXPAGE_EndSelectorPress(void)
{
    guiObject_t *obj = GUI_GetSelected();
    if (obj && obj->Type == TextSelect) {
        ((guiTextSelect_t *)obj)->state = 0;
        _GUI_Redraw(obj);
    }
}

// ------------------------------------------------------- graph and bar
static int32_t source_value(unsigned src)
{
    unsigned idx = SRC_INDEX(src);
    if (idx == 0 || idx >= NUM_SOURCES)
        return 0;
    return idx <= NUM_TX_INPUTS ? MP.raw[idx] : MIXER_GetInputs()[idx];
}

static int32_t clamp(int64_t v, int32_t limit)
{
    return v > limit ? limit : v < -limit ? -limit : (int32_t)v;
}

// The line's response: its curve (mirrored for an inverted source), scale
// and offset.
static int16_t line_response(int16_t xval, void *data)
{
    (void)data;
    const struct Mixer *m = graph_line;
    int x = SRC_IS_INV(m->src) ? -xval : xval;
    int64_t v = (int64_t)CURVE_Evaluate(x, &m->curve) * m->scalar / 100 + m->offset * 100;
    return (int16_t)clamp(v, GRAPH_LIMIT);
}

static uint8_t line_marker(int16_t *x, int16_t *y, uint8_t pos, void *data)
{
    if (pos != 0)
        return 0;
    *x = (int16_t)clamp(source_value(graph_line->src), 10000);
    *y = line_response(*x, data);
    return 1;
}

// What the channel puts out with the working lines in place of its own.
static int32_t channel_output(void *data)
{
    (void)data;
    int32_t *raw = MP.raw;
    const int32_t *live = MIXER_GetInputs();
    memcpy(&raw[MIXER_SRC_CHANNEL1], &live[MIXER_SRC_CHANNEL1],
           (NUM_SOURCES - MIXER_SRC_CHANNEL1) * sizeof(raw[0]));
    const struct Mixer *all = MIXER_GetAllMixers();
    for (int i = 0; i < NUM_MIXERS && SRC_INDEX(all[i].src); i++)
        if (all[i].dest != MP.channel)
            MIXER_ApplyMixer(&all[i], raw, nullptr);
    for (int i = 0; i < MP.num_mixers; i++)
        MIXER_ApplyMixer(&MP.mixer[i], raw, nullptr);
    return clamp(MIXER_ApplyLimits(MP.channel, MP.limit, raw, nullptr, APPLY_ALL), 10000);
}

static void build_view(void)
{
    uint8_t hh = Display.metrics.header_height, ls = Display.metrics.line_space;
    int lines = ((LCD_HEIGHT - hh) / ls) & ~1;
    uint16_t height = (uint16_t)(lines * ls);
    MIXROW_ForgetSlots();
    graph_line = &MP.mixer[0];
    MIXER_GetCachedInputs(MP.raw, 0);
    switch (MP.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height,
                                           (uint8_t)(2 * ls), SIMPLE_LAST, MIXROW_Simple,
                                           MIXROW_GetObj, nullptr, nullptr);
        break;
    case MIXERTEMPLATE_EXPO_DR:
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height, ls, EXPO_LAST,
                                           MIXROW_Expo, MIXROW_GetObj, MIXROW_ExpoSize, nullptr);
        GUI_SelectionNotify(MIXROW_ExpoSelected);
        break;
    default:
        graph_line = MP.cur_mixer;
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height,
                                           (uint8_t)(2 * ls), COMPLEX_LAST - COMPLEX_FIRST,
                                           MIXROW_Complex, MIXROW_GetObj, MIXROW_ComplexSize,
                                           nullptr);
        GUI_CreateBarGraph(&OBJ.bar, BAR_X, BAR_Y, BAR_W, BAR_H, -10000, 10000, BAR_VERTICAL,
                           channel_output, nullptr);
        break;
    }
    GUI_CreateXYGraph(&OBJ.graph, GRAPH_X, GRAPH_Y, GRAPH_SIZE, GRAPH_SIZE, -10000,
                      -GRAPH_Y_RANGE, 10000, GRAPH_Y_RANGE, 0, 0, line_response, line_marker,
                      nullptr, nullptr);
    MIXROW_SetSourceEnable();
}

// ------------------------------------------------------------ the page
static const char *template_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int last = Model.type == MODELTYPE_HELI ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
    uint8_t changed;
    int t = GUI_TextSelectHelper(MP.cur_template, MIXERTEMPLATE_NONE, last, dir, 1, 1, &changed);
    if (changed) {
        MP.cur_template = (enum TemplateType)t;
        MIXPAGE_ChangeTemplate(0);
    }
    return MIXER_TemplateName(MP.cur_template);
}

// The Save button stores the lines as a long Enter does, but without the
// saving sound: leaving the page tells the user. A refused store warns and
// keeps the copy and the page.
static void save_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    enum TemplateType old = MIXER_GetTemplate(MP.channel);
    MIXER_SetTemplate(MP.channel, MP.cur_template);
    if (!MIXER_SetMixers(MP.mixer, MP.num_mixers)) {
        MIXER_SetTemplate(MP.channel, old);
        PAGE_ShowWarning(nullptr, _tr("Not enough free\nmixers: not saved"));
        return;
    }
    PAGE_Pop();
}

// Exit leaves at once, without saving (its release is not passed on); a
// long Enter saves and stays.
static unsigned action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        if (flags & BUTTON_PRESS)
            PAGE_Pop();
        return 1;
    }
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_SaveMixerSetup(&MP);
        MIXPAGE_EndSelectorPress();
        return 1;
    }
    // The release of a press this page took ends here.
    return !(flags & (BUTTON_PRESS | BUTTON_LONGPRESS));
}

static void build_title(void)
{
    PAGE_SetActionCB(action_cb);
    uint8_t hh = Display.metrics.header_height, hw = Display.metrics.header_widget_height;
    GUI_CreateLabelBox(&OBJ.chan, 0, 0, 40, hh, &TITLE_FONT, MIXPAGE_ChanNameProtoCB, nullptr,
                       (const void *)(intptr_t)MP.channel);
    GUI_CreateTextSelectPlate(&OBJ.tmpl, 40, 0, 50, hw, &TEXTSEL_FONT, nullptr, template_cb,
                              nullptr);
    GUI_CreateButtonPlateText(&OBJ.save, 90, 0, 38, hw, &BUTTON_FONT, nullptr, save_pressed,
                              _tr("Save"));
}

void MIXPAGE_ChangeTemplate(int show_header)
{
    int idx = MP.cur_mixer ? line_index(MP.cur_mixer) : -1;
    if (!is_complex() || idx < 0 || idx >= MP.num_complex_mixers)
        MP.cur_mixer = &MP.mixer[0];
    // Only a helicopter has a swash plate.
    if (Model.type != MODELTYPE_HELI && MP.cur_template > MIXERTEMPLATE_COMPLEX)
        MP.cur_template = MIXERTEMPLATE_NONE;
    sync_mixers();
    GUI_SelectionNotify(nullptr);
    if (show_header) {
        PAGE_RemoveAllObjects();
        build_title();
    } else if (MP.firstObj) {
        GUI_RemoveHierObjects(MP.firstObj);
    }
    MP.firstObj = nullptr;
    if (has_view()) {
        MP.max_scroll = MP.entries_per_page = 2;
        build_view();
    }
    GUI_SetSelected(&OBJ.tmpl.header);
}

void PAGE_MixTemplateInit(int page)
{
    (void)page;
    MIXPAGE_ChangeTemplate(1);
}

void PAGE_MixTemplateEvent(void)
{
    if (has_view() && MIXER_GetCachedInputs(MP.raw, 100))
        MIXPAGE_RedrawGraphs();
}
