// The rows of the mixer editor's views: which row each list slot holds, the
// selectors and buttons of the rows, what each changes in the working lines
// and which of them work in the lines' present state.
#include "pages/128x64x1/advanced/mixer_rows.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_editor.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/reorder_page.h"
#include "target/common/filesystems/tfp_printf.h"
#include "trims.h"

// Fills the slots of the scroll list for the simple, expo and complex views, and carries out what
// their selectors and buttons change. Each row builder notes in slot_row which row it put in a
// slot; value_of and button_of search that table to find a widget again when a change elsewhere
// must enable, hide or redraw it. The callbacks edit the working lines in MP directly, through
// their data pointer or MP.cur_mixer. Changes to a source, switch or curve run sync_mixers first,
// then refresh dependent widgets and the graphs.
#define OBJ (gui_objs.u.advmixcfg)
#define MP (pagemem.u.mixer_page)

#define ROW_W 60
#define SCALE_LIMIT 125

static int8_t slot_row[PAGE_ROWS];        // the row identifier built in each list slot
static char curve_name[CURVE_NAME_LEN];
// Shared by the source and the switch selectors, so a returned text holds until the next of these
// callbacks runs.
static char src_text[INPUT_NAME_LEN];
static char line_name[12];

static const char *const mux_names[MUX_LAST] = {
    _tr_noop("replace"), _tr_noop("mult"), _tr_noop("add"), _tr_noop("max"),
    _tr_noop("min"), _tr_noop("delay"), _tr_noop("beep"), _tr_noop("voice"),
};

static int is_complex(void) { return MP.cur_template == MIXERTEMPLATE_COMPLEX; }
static int is_expo(void) { return MP.cur_template == MIXERTEMPLATE_EXPO_DR; }
static int line_index(const struct Mixer *m) { return (int)(m - MP.mixer); }
// Valid for rates 1 and 2 only, giving bits 1 and 2; rate 0, the high rate, has no link and would
// shift by -1.
static int rate_bit(int rate) { return 1 << (rate - 1); }   // rate 1 mid, 2 low
static int rate_on(int rate) { return SRC_INDEX(MP.mixer[rate].sw) != 0; }
static int rate_linked(int rate) { return (MP.link_curves & rate_bit(rate)) != 0; }

static const char *number_text(int value)
{
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", value);
    return tempstring;
}

void MIXROW_ForgetSlots(void)
{
    // -1 is no row's identifier, so lookups find nothing until the row builders have filled the
    // slots again.
    memset(slot_row, -1, sizeof(slot_row));
}

// ------------------------------------------------------------ row objects
// The value selector built for a row, or none when that row is not shown.
static guiTextSelect_t *value_of(int id)
{
    // Lets callers ask for the source row by its common identifier in every view. It relies on the
    // complex view's source, curve and scale identifiers following each other in the same order as
    // the common ones.
    if (is_complex() && id <= COMMON_SCALE)
        id += COMPLEX_SRC;
    for (int s = 0; s < PAGE_ROWS; s++)
        if (slot_row[s] == id && (OBJ.value[s].header.flags & OBJ_USED))
            return &OBJ.value[s];
    return nullptr;
}

static guiButton_t *button_of(int id)
{
    // A slot's label and button share memory in a union, so the type must be checked before the
    // object is treated as a button.
    for (int s = 0; s < PAGE_ROWS; s++)
        if (slot_row[s] == id && (OBJ.label[s].but.header.flags & OBJ_USED) &&
            OBJ.label[s].but.header.Type == Button)
            return &OBJ.label[s].but;
    return nullptr;
}

// The list row of a selected object, -1 outside the list.
static int row_of(const guiObject_t *obj)
{
    // The label and button headers share one address, so testing the label also finds a selected
    // link or trim button.
    for (int s = 0; s < PAGE_ROWS; s++)
        if (obj && (obj == &OBJ.label[s].lbl.header || obj == &OBJ.value[s].header))
            return slot_row[s];
    return -1;
}

// A fixed value needs no source; the expo view keeps it while any rate in
// use shapes one.
static int src_enabled(void)
{
    const struct Mixer *m = MP.cur_mixer;
    // Example: with the high rate fixed and the mid rate shaping a source with a curve, the
    // selector stays enabled; once the mid rate is fixed as well, it depends on the low rate.
    if (CURVE_TYPE(&m->curve) != CURVE_FIXED)
        return 1;
    if (is_expo())
        for (int rate = 1; rate <= 2; rate++)
            if (SRC_INDEX(MP.mixer[rate].src) && CURVE_TYPE(&MP.mixer[rate].curve) != CURVE_FIXED)
                return 1;
    return 0;
}

void MIXROW_SetSourceEnable(void)
{
    guiTextSelect_t *ts = value_of(COMMON_SRC);
    if (ts) {
        GUI_TextSelectEnable(ts, src_enabled());
        // The text depends on the enabled state, since src_cb shows "None" while disabled, so the
        // selector must be drawn again.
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

// The two rate groups are laid out alike, three rows apart: rate 1 adds 0, rate 2 adds 3. A row
// added to one group must be added to the other, and the 3 changed here and in MIXROW_Expo.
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
        // Needed because curve_cb switches between "Linked" and the curve's name with the enabled
        // state.
        _GUI_Redraw(&curve->header);
    }
    guiTextSelect_t *scale = value_of(rate_row(rate, EXPO_SCALE1));
    if (scale)
        GUI_TextSelectEnable(scale, (uint8_t)on);
}

// ------------------------------------------------------- value callbacks
static void source_changed(void)
{
    // The lines are made consistent before the graphs are marked, so that the graphs show the
    // adjusted lines.
    sync_mixers();
    MIXPAGE_RedrawGraphs();
    if (is_complex())
        update_trim_button();
}

static const char *src_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // While disabled the stored source is neither changed nor shown, so this callback does not
    // lose it.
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
    // Direction 0 changes nothing and just gets the text, so both ways of choosing a source show
    // it alike.
    return src_cb(obj, 0, data);
}

static void src_pressed(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // No source cannot be inverted; setting the bit on index 0 would give a nonzero value that
    // still names nothing.
    if (!GUI_IsTextSelectEnabled(obj) || !SRC_INDEX(m->src))
        return;
    m->src ^= SRC_INV;
    source_changed();
}

static const char *switch_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = (struct Mixer *)data;
    // Remembered before the change, because the rate's widgets depend only on whether a switch is
    // set, not on which one.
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
    // Inverting keeps the index, so the switch stays set and the rate's widgets need no update.
    m->sw ^= SRC_INV;
    sync_mixers();
    MIXPAGE_RedrawGraphs();
}

static const char *curve_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // A rate whose switch is not set has this selector disabled too, so it also reads "Linked".
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("Linked");
    uint8_t changed;
    int type = GUI_TextSelectHelper((int)CURVE_TYPE(&m->curve), CURVE_NONE, CURVE_MAX, dir, 1, 1,
                                    &changed);
    if (changed) {
        // The smoothing bit lives in the same field as the type and must survive a change of type.
        m->curve.type = (m->curve.type & CURVE_SMOOTHING_BIT) | (uint32_t)type;
        sync_mixers();
        // A change to or from a fixed curve decides whether the source selector is needed.
        MIXROW_SetSourceEnable();
        MIXPAGE_RedrawGraphs();
    }
    return CURVE_GetName(curve_name, &m->curve);
}

// Enter on a curve with points opens the curve editor on it.
static void curve_pressed(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // Types up to CURVE_FIXED have no points to edit, so Enter does nothing on them.
    if (!GUI_IsTextSelectEnabled(obj) || CURVE_TYPE(&m->curve) <= CURVE_FIXED)
        return;
    // Points into the working line itself, not at a copy, so the line must stay in place while the
    // curve editor is open.
    MP.edit.curveptr = &m->curve;
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

static const char *scale_cb(guiObject_t *obj, int dir, void *data)
{
    int8_t *value = (int8_t *)data;
    if (GUI_IsTextSelectEnabled(obj)) {
        uint8_t changed;
        // The limits of -125 and 125 fit an int8_t, whose largest value is 127, so the cast below
        // loses nothing. Offsets use this callback too and have the same range.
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
        // Only the low four bits are replaced: flags 0x12 with mux 5 becomes 0x15, so the other
        // flags stay.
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
        // Source index 0 marks an unused line, so each added line needs some source to count; one
        // that already has a source keeps it.
        for (int i = MP.num_complex_mixers; i < n; i++)
            if (!SRC_INDEX(MP.mixer[i].src))
                MP.mixer[i].src = 1;
        MP.num_complex_mixers = (uint8_t)n;
        sync_mixers();
        guiTextSelect_t *page = value_of(COMPLEX_PAGE);
        // The page selector's upper limit depends on the number of lines, so it is drawn again.
        if (page)
            _GUI_Redraw(&page->header);
        MIXPAGE_RedrawGraphs();
    }
    return number_text(n);
}

// Another line edited: the complex view shows it, the list where it was.
static void show_line(int idx)
{
    // The selection is noted as a position in the list, because the rebuild replaces the selected
    // object itself.
    guiObject_t *sel = GUI_GetSelected();
    int in_list = sel && GUI_FindScrollableParent(sel) == &OBJ.scrollable;
    int pos = in_list ? GUI_ScrollableGetObjRowOffset(&OBJ.scrollable, sel) : 0;
    // Must be set before the rebuild: the row builders give the selectors pointers into the line
    // that MP.cur_mixer names at that moment.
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
    // Tested before the range check, which would otherwise give a new entry an empty text.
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
    // A null list means the reordering was given up, so the lines stay.
    if (!list)
        return;
    struct Mixer lines[10];
    int cur = line_index(MP.cur_mixer), new_cur = -1, n = 0;
    for (; n < 10 && list[n]; n++) {
        if (list[n] == REORDER_NEW || list[n] > 10) {
            memset(&lines[n], 0, sizeof(lines[n]));
            MIXER_InitMixer(&lines[n], MP.channel);
            // A new line gets a source at once, since a line without one counts as unused.
            lines[n].src = 1;
        } else {
            lines[n] = MP.mixer[list[n] - 1];
        }
        // If the edited line was copied, its first copy stays the edited one.
        if (list[n] == cur + 1 && new_cur < 0)
            new_cur = n;
    }
    // An empty list changes nothing, so the channel keeps at least one line.
    if (n == 0)
        return;
    // Collected in a local array first, because moving lines in place would overwrite some before
    // they were read.
    memcpy(MP.mixer, lines, n * sizeof(lines[0]));
    // The places behind the last line go back to the unused state: channel defaults without a
    // source.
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
    // lines_reordered reads up to the first zero, so no entries of an earlier list may remain
    // behind the new ones.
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
    // The bit is toggled before anything else, since the steps below read the new state. From
    // 0xFF, pressing the low rate's link gives 0xFD, which unlinks it.
    MP.link_curves ^= (uint8_t)rate_bit(rate);
    // Only linking can change the rate's curve. Unlinking leaves the lines as they are and merely
    // makes the curve selector usable.
    if (rate_linked(rate)) {
        sync_mixers();
        MIXROW_SetSourceEnable();
        MIXPAGE_RedrawGraphs();
    }
    update_rate_widgets(rate);
}

// The expo graph shows the rate whose rows are selected.
void MIXROW_ExpoSelected(guiObject_t *obj)
{
    int row = row_of(obj);
    int line = row >= EXPO_SWITCH1 && row <= EXPO_SCALE1   ? 1
               : row >= EXPO_SWITCH2 && row <= EXPO_SCALE2 ? 2
                                                           : 0;
    MIXPAGE_SetGraphLine(&MP.mixer[line]);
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
    // The selector stands one text line below its label, so a row made of both takes two lines.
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
    // Sets the same state as MIXROW_SetSourceEnable, so a row scrolled into view agrees with one
    // updated in place.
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

int MIXROW_Simple(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    // Noted for every row built, so that value_of can find the selectors made below.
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

int MIXROW_Expo(int absrow, int relrow, int y, void *data)
{
    (void)data;
    static const char *const scale_suffix[3] = {"", "1", "2"};
    // Static and one per rate, so that both texts stay valid after this call and can be on screen
    // together. "Scale1" needs 7 of the 8 bytes; a longer translation is cut short.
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
    // Shifts the low rate's rows onto the mid rate's, so that one set of cases serves both.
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
        // The enabled states set in this switch must follow the same rules as update_rate_widgets,
        // or a row would change its state when scrolled out and back.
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

int MIXROW_ExpoSize(int absrow, void *data)
{
    (void)absrow;
    (void)data;
    return 2;
}

int MIXROW_Complex(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    // The offset keeps complex row identifiers apart from the common ones, which value_of
    // translates.
    int id = absrow + COMPLEX_FIRST;
    slot_row[relrow] = (int8_t)id;
    // The selectors hold pointers into this line, so showing another line takes a rebuild, as
    // show_line does.
    struct Mixer *m = MP.cur_mixer;
    switch (id) {
    case COMPLEX_MIXER:
        add_label(relrow, y, _tr("Mixers"));
        // No data pointer here or in the page and mux rows: their callbacks read the page memory
        // directly.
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
        // Follows the same rule as update_trim_button: the button appears only if the line's
        // source has a trim.
        GUI_SetHidden(&OBJ.label[relrow].but.header, (uint8_t)!trim_shown());
        break;
    }
    return 1;
}

int MIXROW_ComplexSize(int absrow, void *data)
{
    (void)data;
    return absrow + COMPLEX_FIRST == COMPLEX_TRIM ? 2 : 1;
}

guiObject_t *MIXROW_GetObj(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    guiObject_t *first = &OBJ.label[relrow].lbl.header;
    // Columns count only what can be selected. A link row has the link in column 0 and the curve
    // in column 1; a row with a plain label has its selector in column 0.
    if (GUI_IsSelectable(first) && !(first->flags & OBJ_HIDDEN)) {
        if (col == 0)
            return first;
        col--;
    }
    guiObject_t *value = &OBJ.value[relrow].header;
    // The used flag matters on the trim row, which builds no selector; with its button hidden,
    // that row offers nothing to select.
    return col == 0 && (value->flags & OBJ_USED) ? value : nullptr;
}
