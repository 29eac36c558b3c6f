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
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/reorder_page.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"
#include "trims.h"

#define OBJ (gui_objs.u.advmixcfg)
#define MP (pagemem.u.mixer_page)

// Row identifiers of the views; the complex view shows its rows 3-11 as
// list rows 0-8, and there the common rows are its rows 7-9.
enum { COMMON_SRC = 0, COMMON_CURVE, COMMON_SCALE };
enum { SIMPLE_OFFSET = 3, SIMPLE_LAST };
enum { EXPO_SWITCH1 = 3, EXPO_LINK1, EXPO_SCALE1, EXPO_SWITCH2, EXPO_LINK2, EXPO_SCALE2, EXPO_LAST };
enum {
    COMPLEX_MIXER = 3, COMPLEX_PAGE, COMPLEX_SWITCH, COMPLEX_MUX, COMPLEX_SRC, COMPLEX_CURVE,
    COMPLEX_SCALE, COMPLEX_OFFSET, COMPLEX_TRIM, COMPLEX_LAST
};
#define COMPLEX_FIRST COMPLEX_MIXER

#define ROW_W 60
#define LIST_W 64
#define GRAPH_X 77
#define GRAPH_Y 16
#define GRAPH_SIZE 48
#define GRAPH_Y_RANGE 12510
#define BAR_X 70
#define BAR_Y 15
#define BAR_W 5
#define BAR_H 48
#define SCALE_LIMIT 125
#define GRAPH_LIMIT 12500

static int8_t slot_row[PAGE_ROWS];        // the row identifier built in each list slot
static struct Mixer *graph_line;          // the line the graph shows
static char curve_name[CURVE_NAME_LEN];
static char src_text[INPUT_NAME_LEN];
static char line_name[12];

static const char *const mux_names[MUX_LAST] = {
    _tr_noop("replace"), _tr_noop("mult"), _tr_noop("add"), _tr_noop("max"),
    _tr_noop("min"), _tr_noop("delay"), _tr_noop("beep"), _tr_noop("voice"),
};

static int is_complex(void) { return MP.cur_template == MIXERTEMPLATE_COMPLEX; }
static int is_expo(void) { return MP.cur_template == MIXERTEMPLATE_EXPO_DR; }
static int has_view(void)
{
    return MP.cur_template >= MIXERTEMPLATE_SIMPLE && MP.cur_template <= MIXERTEMPLATE_COMPLEX;
}
static int line_index(const struct Mixer *m) { return (int)(m - MP.mixer); }
static int rate_bit(int rate) { return 1 << (rate - 1); }   // rate 1 mid, 2 low
static int rate_on(int rate) { return SRC_INDEX(MP.mixer[rate].sw) != 0; }
static int rate_linked(int rate) { return (MP.link_curves & rate_bit(rate)) != 0; }

static const char *number_text(int value)
{
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", value);
    return tempstring;
}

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

// ------------------------------------------------------------ row objects
// The value selector built for a row, or none when that row is not shown.
static guiTextSelect_t *value_of(int id)
{
    if (is_complex() && id <= COMMON_SCALE)
        id += COMPLEX_SRC;
    for (int s = 0; s < PAGE_ROWS; s++)
        if (slot_row[s] == id && (OBJ.value[s].header.flags & OBJ_USED))
            return &OBJ.value[s];
    return nullptr;
}

static guiButton_t *button_of(int id)
{
    for (int s = 0; s < PAGE_ROWS; s++)
        if (slot_row[s] == id && (OBJ.label[s].but.header.flags & OBJ_USED) &&
            OBJ.label[s].but.header.Type == Button)
            return &OBJ.label[s].but;
    return nullptr;
}

// The list row of a selected object, -1 outside the list.
static int row_of(const guiObject_t *obj)
{
    for (int s = 0; s < PAGE_ROWS; s++)
        if (obj && (obj == &OBJ.label[s].lbl.header || obj == &OBJ.value[s].header))
            return slot_row[s];
    return -1;
}

void MIXPAGE_RedrawGraphs(void)
{
    if (OBJ.graph.header.flags & OBJ_USED)
        _GUI_Redraw(&OBJ.graph.header);
    if (is_complex() && (OBJ.bar.header.flags & OBJ_USED))
        _GUI_Redraw(&OBJ.bar.header);
}

void MIXPAGE_EndSelectorPress(void)
{
    guiObject_t *obj = GUI_GetSelected();
    if (obj && obj->Type == TextSelect) {
        ((guiTextSelect_t *)obj)->state = 0;
        _GUI_Redraw(obj);
    }
}

// A fixed value needs no source; the expo view keeps it while any rate in
// use shapes one.
static int src_enabled(void)
{
    const struct Mixer *m = MP.cur_mixer;
    if (CURVE_TYPE(&m->curve) != CURVE_FIXED)
        return 1;
    if (is_expo())
        for (int rate = 1; rate <= 2; rate++)
            if (SRC_INDEX(MP.mixer[rate].src) && CURVE_TYPE(&MP.mixer[rate].curve) != CURVE_FIXED)
                return 1;
    return 0;
}

static void set_src_enable(void)
{
    guiTextSelect_t *ts = value_of(COMMON_SRC);
    if (ts) {
        GUI_TextSelectEnable(ts, src_enabled());
        _GUI_Redraw(&ts->header);
    }
}

static int trim_shown(void)
{
    return MIXER_SourceHasTrim(SRC_INDEX(MP.cur_mixer->src));
}

static void update_trim_button(void)
{
    guiButton_t *b = button_of(COMPLEX_TRIM);
    if (b)
        GUI_SetHidden(&b->header, !trim_shown());
}

static int rate_row(int rate, int row) { return row + 3 * (rate - 1); }

// A rate's link, curve and scale work only while its switch is set; its
// curve also not while linked to the high rate.
static void update_rate_widgets(int rate)
{
    int on = rate_on(rate);
    guiButton_t *link = button_of(rate_row(rate, EXPO_LINK1));
    if (link)
        GUI_ButtonEnable(&link->header, (uint8_t)on);
    guiTextSelect_t *curve = value_of(rate_row(rate, EXPO_LINK1));
    if (curve) {
        GUI_TextSelectEnable(curve, (uint8_t)(on && !rate_linked(rate)));
        _GUI_Redraw(&curve->header);
    }
    guiTextSelect_t *scale = value_of(rate_row(rate, EXPO_SCALE1));
    if (scale)
        GUI_TextSelectEnable(scale, (uint8_t)on);
}

// ------------------------------------------------------- value callbacks
static void source_changed(void)
{
    sync_mixers();
    MIXPAGE_RedrawGraphs();
    if (is_complex())
        update_trim_button();
}

static const char *src_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    uint8_t changed;
    m->src = (uint8_t)INPUT_SelectSource(m->src, dir, &changed);
    if (changed)
        source_changed();
    return MIXPAGE_SourceName(src_text, m->src);
}

static const char *src_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    struct Mixer *m = (struct Mixer *)data;
    if (GUI_IsTextSelectEnabled(obj)) {
        uint8_t changed;
        m->src = (uint8_t)INPUT_SelectInput(m->src, (unsigned)src, &changed);
        if (changed)
            source_changed();
    }
    return src_cb(obj, 0, data);
}

static void src_pressed(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (!GUI_IsTextSelectEnabled(obj) || !SRC_INDEX(m->src))
        return;
    m->src ^= SRC_INV;
    source_changed();
}

static const char *switch_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = (struct Mixer *)data;
    int was_set = SRC_INDEX(m->sw) != 0;
    uint8_t changed;
    m->sw = (uint8_t)INPUT_SelectSource(m->sw, dir, &changed);
    if (changed) {
        sync_mixers();
        if (is_expo() && was_set != (SRC_INDEX(m->sw) != 0))
            update_rate_widgets(line_index(m));
        MIXPAGE_RedrawGraphs();
    }
    return MIXPAGE_SourceName(src_text, m->sw);
}

static void switch_pressed(guiObject_t *obj, void *data)
{
    (void)obj;
    struct Mixer *m = (struct Mixer *)data;
    if (!SRC_INDEX(m->sw))
        return;
    m->sw ^= SRC_INV;
    sync_mixers();
    MIXPAGE_RedrawGraphs();
}

static const char *curve_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("Linked");
    uint8_t changed;
    int type = GUI_TextSelectHelper((int)CURVE_TYPE(&m->curve), CURVE_NONE, CURVE_MAX, dir, 1, 1,
                                    &changed);
    if (changed) {
        m->curve.type = (m->curve.type & CURVE_SMOOTHING_BIT) | (uint32_t)type;
        sync_mixers();
        set_src_enable();
        MIXPAGE_RedrawGraphs();
    }
    return CURVE_GetName(curve_name, &m->curve);
}

// Enter on a curve with points opens the curve editor on it.
static void curve_pressed(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (!GUI_IsTextSelectEnabled(obj) || CURVE_TYPE(&m->curve) <= CURVE_FIXED)
        return;
    MP.edit.curveptr = &m->curve;
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

static const char *scale_cb(guiObject_t *obj, int dir, void *data)
{
    int8_t *value = (int8_t *)data;
    if (GUI_IsTextSelectEnabled(obj)) {
        uint8_t changed;
        int v = GUI_TextSelectHelper(*value, -SCALE_LIMIT, SCALE_LIMIT, dir, 1, 5, &changed);
        if (changed) {
            *value = (int8_t)v;
            MIXPAGE_RedrawGraphs();
        }
    }
    return number_text(*value);
}

const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int8_t *value = (int8_t *)data;
    *value = (int8_t)GUI_TextSelectHelper(*value, -100, 100, dir, 1, 5, nullptr);
    return number_text(*value);
}

static const char *mux_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    struct Mixer *m = MP.cur_mixer;
    uint8_t changed;
    int mux = GUI_TextSelectHelper(m->flags & 0x0F, MUX_REPLACE, MUX_LAST - 1, dir, 1, 1, &changed);
    if (changed) {
        m->flags = (uint8_t)((m->flags & ~0x0F) | mux);
        MIXPAGE_RedrawGraphs();
    }
    return _tr(mux_names[mux]);
}

// The number of complex lines, never below the line being edited.
static const char *mixers_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    int n = GUI_TextSelectHelper(MP.num_complex_mixers, line_index(MP.cur_mixer) + 1, 10, dir, 1,
                                 1, &changed);
    if (changed) {
        for (int i = MP.num_complex_mixers; i < n; i++)
            if (!SRC_INDEX(MP.mixer[i].src))
                MP.mixer[i].src = 1;
        MP.num_complex_mixers = (uint8_t)n;
        sync_mixers();
        guiTextSelect_t *page = value_of(COMPLEX_PAGE);
        if (page)
            _GUI_Redraw(&page->header);
        MIXPAGE_RedrawGraphs();
    }
    return number_text(n);
}

// Another line edited: the complex view shows it, the list where it was.
static void show_line(int idx)
{
    guiObject_t *sel = GUI_GetSelected();
    int in_list = sel && GUI_FindScrollableParent(sel) == &OBJ.scrollable;
    int pos = in_list ? GUI_ScrollableGetObjRowOffset(&OBJ.scrollable, sel) : 0;
    MP.cur_mixer = &MP.mixer[idx];
    MIXPAGE_ChangeTemplate(0);
    if (in_list) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(&OBJ.scrollable, pos);
        if (obj)
            GUI_SetSelected(obj);
    }
}

static const char *page_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    int n = GUI_TextSelectHelper(line_index(MP.cur_mixer) + 1, 1, MP.num_mixers, dir, 1, 1,
                                 &changed);
    if (changed)
        show_line(n - 1);
    return number_text(n);
}

static const char *line_text(uint8_t item)
{
    if (item == REORDER_NEW)
        return _tr("New");
    if (item == 0 || item > 10)
        return "";
    tfp_snprintf(line_name, sizeof(line_name), "%s %d", _tr("Mixer"), item);
    return line_name;
}

// The lines in their new order; a new entry is a fresh line for this
// channel. The edited line goes with its line, or is the last one if that
// was removed.
static void lines_reordered(uint8_t *list)
{
    if (!list)
        return;
    struct Mixer lines[10];
    int cur = line_index(MP.cur_mixer), new_cur = -1, n = 0;
    for (; n < 10 && list[n]; n++) {
        if (list[n] == REORDER_NEW || list[n] > 10) {
            memset(&lines[n], 0, sizeof(lines[n]));
            MIXER_InitMixer(&lines[n], MP.channel);
            lines[n].src = 1;
        } else {
            lines[n] = MP.mixer[list[n] - 1];
        }
        if (list[n] == cur + 1 && new_cur < 0)
            new_cur = n;
    }
    if (n == 0)
        return;
    memcpy(MP.mixer, lines, n * sizeof(lines[0]));
    for (int i = n; i < 10; i++) {
        memset(&MP.mixer[i], 0, sizeof(MP.mixer[i]));
        MIXER_InitMixer(&MP.mixer[i], MP.channel);
        MP.mixer[i].src = 0;
    }
    MP.num_complex_mixers = (uint8_t)n;
    MP.cur_mixer = &MP.mixer[new_cur >= 0 ? new_cur : n - 1];
    sync_mixers();
}

// Enter on "Page": the lines in the reorder list.
static void page_pressed(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    memset(MP.list, 0, sizeof(MP.list));
    PAGE_ShowReorderList(MP.list, MP.num_mixers, (uint8_t)line_index(MP.cur_mixer), 10,
                         line_text, lines_reordered);
}

static const char *trim_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return (MP.cur_mixer->flags & MIXER_FLAG_TRIM) ? _tr("Trim") : _tr("No Trim");
}

static void trim_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    MP.cur_mixer->flags ^= MIXER_FLAG_TRIM;
    MIXPAGE_RedrawGraphs();
}

static void link_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    int rate = (int)(intptr_t)data;
    MP.link_curves ^= (uint8_t)rate_bit(rate);
    if (rate_linked(rate)) {
        sync_mixers();
        set_src_enable();
        MIXPAGE_RedrawGraphs();
    }
    update_rate_widgets(rate);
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

// The expo graph shows the rate whose rows are selected.
static void expo_selected(guiObject_t *obj)
{
    int row = row_of(obj);
    int line = row >= EXPO_SWITCH1 && row <= EXPO_SCALE1   ? 1
               : row >= EXPO_SWITCH2 && row <= EXPO_SCALE2 ? 2
                                                           : 0;
    if (graph_line != &MP.mixer[line]) {
        graph_line = &MP.mixer[line];
        MIXPAGE_RedrawGraphs();
    }
}

// ------------------------------------------------------------ the views
static void add_label(int slot, int y, const char *text)
{
    GUI_CreateLabelBox(&OBJ.label[slot].lbl, 0, (uint16_t)y, ROW_W, Display.metrics.line_height,
                       &LABEL_FONT, nullptr, nullptr, text);
}

static guiTextSelect_t *add_value(int slot, int y, guiSelectCallback_t pressed,
                                  guiValueCallback_t value, void *data)
{
    GUI_CreateTextSelectPlate(&OBJ.value[slot], 0, (uint16_t)(y + Display.metrics.line_space),
                              ROW_W, Display.metrics.line_height, &TEXTSEL_FONT, pressed, value,
                              data);
    return &OBJ.value[slot];
}

static void add_source(int slot, int y, struct Mixer *m)
{
    GUI_CreateTextSourcePlate(&OBJ.value[slot], 0, (uint16_t)(y + Display.metrics.line_space),
                              ROW_W, Display.metrics.line_height, &TEXTSEL_FONT, src_pressed,
                              src_cb, src_input_cb, m);
    GUI_TextSelectEnable(&OBJ.value[slot], (uint8_t)src_enabled());
}

static void add_button(int slot, int y, guiStrCallback_t text, guiButtonCallback_t pressed,
                       const void *data)
{
    GUI_CreateButtonPlateText(&OBJ.label[slot].but, 0, (uint16_t)y, ROW_W,
                              Display.metrics.line_height, &BUTTON_FONT, text, pressed, data);
}

// Rows 0-2 of the simple and expo views.
static void common_row(int id, int slot, int y, struct Mixer *m, const char *curve_label)
{
    switch (id) {
    case COMMON_SRC:
        add_label(slot, y, _tr("Src"));
        add_source(slot, y, m);
        break;
    case COMMON_CURVE:
        add_label(slot, y, curve_label);
        add_value(slot, y, curve_pressed, curve_cb, m);
        break;
    default:
        add_label(slot, y, _tr("Scale"));
        add_value(slot, y, nullptr, scale_cb, &m->scalar);
        break;
    }
}

static int simple_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    slot_row[relrow] = (int8_t)absrow;
    struct Mixer *m = &MP.mixer[0];
    if (absrow == SIMPLE_OFFSET) {
        add_label(relrow, y, _tr("Offset"));
        add_value(relrow, y, nullptr, scale_cb, &m->offset);
    } else {
        common_row(absrow, relrow, y, m, _tr("Curve"));
    }
    return 1;
}

static const char *link_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    return (intptr_t)data == 1 ? _tr("Mid-Rate") : _tr("Low-Rate");
}

static int expo_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    static const char *const scale_suffix[3] = {"", "1", "2"};
    static char scale_label[2][8];
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    slot_row[relrow] = (int8_t)absrow;
    if (absrow < EXPO_SWITCH1) {
        common_row(absrow, relrow, y, &MP.mixer[0], _tr("High-Rate"));
        return 1;
    }
    int rate = absrow < EXPO_SWITCH2 ? 1 : 2;
    struct Mixer *m = &MP.mixer[rate];
    int on = rate_on(rate);
    switch (absrow - 3 * (rate - 1)) {
    case EXPO_SWITCH1:
        add_label(relrow, y, rate == 1 ? _tr("Switch1") : _tr("Switch2"));
        // drawn after the label, whose box would cover it
        GUI_CreateRect(&OBJ.sep[relrow], 0, (uint16_t)y, ROW_W, 1, &DEFAULT_FONT);
        add_value(relrow, y, switch_pressed, switch_cb, m);
        break;
    case EXPO_LINK1:
        add_button(relrow, y, link_text, link_pressed, (const void *)(intptr_t)rate);
        GUI_ButtonEnable(&OBJ.label[relrow].but.header, (uint8_t)on);
        add_value(relrow, y, curve_pressed, curve_cb, m);
        GUI_TextSelectEnable(&OBJ.value[relrow], (uint8_t)(on && !rate_linked(rate)));
        break;
    default:
        tfp_snprintf(scale_label[rate - 1], sizeof(scale_label[0]), "%s%s", _tr("Scale"),
                     scale_suffix[rate]);
        add_label(relrow, y, scale_label[rate - 1]);
        add_value(relrow, y, nullptr, scale_cb, &m->scalar);
        GUI_TextSelectEnable(&OBJ.value[relrow], (uint8_t)on);
        break;
    }
    return 1;
}

static int expo_size(int absrow, void *data)
{
    (void)absrow;
    (void)data;
    return 2;
}

static int complex_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    int id = absrow + COMPLEX_FIRST;
    slot_row[relrow] = (int8_t)id;
    struct Mixer *m = MP.cur_mixer;
    switch (id) {
    case COMPLEX_MIXER:
        add_label(relrow, y, _tr("Mixers"));
        add_value(relrow, y, nullptr, mixers_cb, nullptr);
        break;
    case COMPLEX_PAGE:
        add_label(relrow, y, _tr("Page"));
        add_value(relrow, y, page_pressed, page_cb, nullptr);
        break;
    case COMPLEX_SWITCH:
        add_label(relrow, y, _tr("Switch"));
        add_value(relrow, y, switch_pressed, switch_cb, m);
        break;
    case COMPLEX_MUX:
        add_label(relrow, y, _tr("Mux"));
        add_value(relrow, y, nullptr, mux_cb, nullptr);
        break;
    case COMPLEX_SRC:
        add_label(relrow, y, _tr("Src"));
        add_source(relrow, y, m);
        break;
    case COMPLEX_CURVE:
        add_label(relrow, y, _tr("Curve"));
        add_value(relrow, y, curve_pressed, curve_cb, m);
        break;
    case COMPLEX_SCALE:
    case COMPLEX_OFFSET:
        add_label(relrow, y, id == COMPLEX_SCALE ? _tr("Scale") : _tr("Offset"));
        add_value(relrow, y, nullptr, scale_cb, id == COMPLEX_SCALE ? &m->scalar : &m->offset);
        break;
    default:
        add_button(relrow, y, trim_text, trim_pressed, nullptr);
        GUI_SetHidden(&OBJ.label[relrow].but.header, (uint8_t)!trim_shown());
        break;
    }
    return 1;
}

static int complex_size(int absrow, void *data)
{
    (void)data;
    return absrow + COMPLEX_FIRST == COMPLEX_TRIM ? 2 : 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    guiObject_t *first = &OBJ.label[relrow].lbl.header;
    if (GUI_IsSelectable(first) && !(first->flags & OBJ_HIDDEN)) {
        if (col == 0)
            return first;
        col--;
    }
    guiObject_t *value = &OBJ.value[relrow].header;
    return col == 0 && (value->flags & OBJ_USED) ? value : nullptr;
}

static void build_view(void)
{
    uint8_t hh = Display.metrics.header_height, ls = Display.metrics.line_space;
    int lines = ((LCD_HEIGHT - hh) / ls) & ~1;
    uint16_t height = (uint16_t)(lines * ls);
    memset(slot_row, -1, sizeof(slot_row));
    graph_line = &MP.mixer[0];
    MIXER_GetCachedInputs(MP.raw, 0);
    switch (MP.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height,
                                           (uint8_t)(2 * ls), SIMPLE_LAST, simple_row, getobj_cb,
                                           nullptr, nullptr);
        break;
    case MIXERTEMPLATE_EXPO_DR:
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height, ls, EXPO_LAST,
                                           expo_row, getobj_cb, expo_size, nullptr);
        GUI_SelectionNotify(expo_selected);
        break;
    default:
        graph_line = MP.cur_mixer;
        MP.firstObj = GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LIST_W, height,
                                           (uint8_t)(2 * ls), COMPLEX_LAST - COMPLEX_FIRST,
                                           complex_row, getobj_cb, complex_size, nullptr);
        GUI_CreateBarGraph(&OBJ.bar, BAR_X, BAR_Y, BAR_W, BAR_H, -10000, 10000, BAR_VERTICAL,
                           channel_output, nullptr);
        break;
    }
    GUI_CreateXYGraph(&OBJ.graph, GRAPH_X, GRAPH_Y, GRAPH_SIZE, GRAPH_SIZE, -10000,
                      -GRAPH_Y_RANGE, 10000, GRAPH_Y_RANGE, 0, 0, line_response, line_marker,
                      nullptr, nullptr);
    set_src_enable();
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

static void save_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    if (PAGE_SaveMixerSetup(&MP))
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
