// The curve editor: one working line's curve edited point by point on a
// copy, shown on a graph. "Save" writes the copy back to the mixer editor's
// line and goes back; a long Enter also stores the channel's lines in the
// model and stays; Exit drops the copy.
#include "pages/128x64x1/advanced/curve_editor.h"

#include "config/display.h"
#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "pages/128x64x1/advanced/mixer_editor.h"
#include "pages/128x64x1/page_mem.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.advcurve)
#define MP (pagemem.u.mixer_page)
#define ED (pagemem.u.mixer_page.edit)

#define LEFT_W 74
#define GRAPH_X 77
#define GRAPH_SIZE 50
#define DEADBAND_MAX 255   // tenths of a percent, read as an unsigned byte

// Static because type_cb hands back text built here, which must still exist after the callback has
// returned.
static char name_text[CURVE_NAME_LEN];

static unsigned curve_type(void) { return CURVE_TYPE(&ED.curve); }
static int is_multipoint(unsigned type) { return type >= CURVE_3POINT && type <= CURVE_13POINT; }
// Expo and deadband shape the two halves apart, or both alike.
static int has_halves(unsigned type) { return type == CURVE_EXPO || type == CURVE_DEADBAND; }
// ED.pointnum is -1 while both halves are edited as one; points[0] then stands for both.
static int edited_point(void) { return ED.pointnum < 0 ? 0 : ED.pointnum; }

static void redraw(guiObject_t *obj)
{
    // Which widgets exist depends on the curve type, so a callback may ask for one that this page
    // did not create; that request is dropped.
    if (obj->flags & OBJ_USED)
        _GUI_Redraw(obj);
}

static int16_t graph_cb(int16_t xval, void *data)
{
    (void)data;
    // Drawing works on its own copy: in symmetric mode points[1] may still hold an older value,
    // and the graph must show both halves alike without changing ED.curve.
    struct Curve curve = ED.curve;
    if (ED.pointnum < 0)
        curve.points[1] = curve.points[0];
    int y = CURVE_Evaluate(ED.reverse ? -xval : xval, &curve);
    // The graph takes 16-bit values, so the result is held at the limits; a plain cast would turn
    // 40000 into -25536.
    return (int16_t)(y > INT16_MAX ? INT16_MAX : y < INT16_MIN ? INT16_MIN : y);
}

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    unsigned type = curve_type();
    // Only multi-point curves can change type here, and only among themselves; for others this
    // selector just shows the name.
    if (is_multipoint(type)) {
        uint8_t changed;
        int t = GUI_TextSelectHelper((int)type, CURVE_3POINT, CURVE_13POINT, dir, 1, 1, &changed);
        if (changed) {
            // The smoothing flag shares this field with the type number, so it is carried over.
            // The point values stay as they are.
            ED.curve.type = (ED.curve.type & CURVE_SMOOTHING_BIT) | (uint32_t)t;
            redraw(&OBJ.graph.header);
            // Drawing the point selector runs point_cb, which pulls the index into the new type's
            // range: index 12 of a 13-point curve becomes 2 on a 3-point one.
            redraw(&OBJ.point.header);
        }
    }
    return CURVE_GetName(name_text, &ED.curve);
}

static const char *smooth_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    int on = GUI_TextSelectHelper(CURVE_SMOOTHING(&ED.curve), 0, 1, dir, 1, 1, &changed);
    if (changed) {
        ED.curve.type = (ED.curve.type & ~CURVE_SMOOTHING_BIT) | (on ? CURVE_SMOOTHING_BIT : 0);
        redraw(&OBJ.value.header);
        redraw(&OBJ.graph.header);
    }
    return on ? _tr("Yes") : _tr("No");
}

// The point of a multi-point curve, numbered from 1 on the screen. Showing
// clamps too, so a type with fewer points brings it back into range.
static const char *point_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    // The last index is worked out from the numeric type code: code 9 gives 2, so three points,
    // and code 14 gives 12, so thirteen. Renumbering the curve types would break this.
    int last = 2 * (int)curve_type() - 16;
    ED.pointnum = (int8_t)GUI_TextSelectHelper(ED.pointnum, 0, last, dir, 1, 1, &changed);
    if (changed)
        redraw(&OBJ.value.header);
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", ED.pointnum + 1);
    return tempstring;
}

static const char *halves_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    // Here -1 means both halves, 0 is points[0] and 1 is points[1]. Choosing -1 copies nothing
    // yet, so stepping back to a single half finds its old value until a value is changed or the
    // curve is written back.
    ED.pointnum = (int8_t)GUI_TextSelectHelper(ED.pointnum, -1, 1, dir, 1, 1, &changed);
    if (changed) {
        redraw(&OBJ.value.header);
        redraw(&OBJ.graph.header);
    }
    return ED.pointnum < 0 ? _tr("Symmetric") : ED.pointnum == 0 ? _tr("Pos") : _tr("Neg");
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    int8_t *point = &ED.curve.points[edited_point()];
    int8_t old = *point;
    const char *text;
    if (curve_type() == CURVE_DEADBAND) {
        // A deadband point uses the signed byte as an unsigned one to reach 255: 200 is stored as
        // -56, read back as 200 and shown as "20.0". Without the cast, values above 127 would come
        // out negative.
        int v = GUI_TextSelectHelper((uint8_t)*point, 0, DEADBAND_MAX, dir, 1, 5, nullptr);
        *point = (int8_t)(uint8_t)v;
        tfp_snprintf(tempstring, sizeof(tempstring), "%d.%d", v / 10, v % 10);
        text = tempstring;
    } else {
        text = PAGEMIXER_SetNumberCB(obj, dir, point);
    }
    if (*point != old) {
        redraw(&OBJ.graph.header);
        // The second half follows only on a real change; merely drawing the value leaves it alone.
        if (ED.pointnum < 0)
            ED.curve.points[1] = ED.curve.points[0];
    }
    return text;
}

static void write_back(void)
{
    // Repeated here because switching to symmetric without touching the value leaves points[1]
    // with its old number.
    if (ED.pointnum < 0)
        ED.curve.points[1] = ED.curve.points[0];
    *ED.curveptr = ED.curve;
}

static void save_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    write_back();
    PAGE_Pop();
}

// Exit leaves on its press, without writing back; the framework keeps its
// release from the mixer editor. A long Enter stores and stays.
static unsigned action_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)data;
    // Events that are neither a press nor a long press, such as releases, are reported as handled
    // and do nothing else.
    if (!(flags & (BUTTON_PRESS | BUTTON_LONGPRESS)))
        return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_Pop();
        return 1;
    }
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        // The order matters: the copy must be in the working line before sync_mixers copies the
        // high rate's curve to linked rates, and both must be done before the lines are stored.
        write_back();
        sync_mixers();   // a rate linked to this curve follows it
        PAGE_SaveMixerSetup(&MP);
        // The long press may have left the selected text selector in its pressed state, and the
        // release is swallowed above, so the state is reset here.
        MIXPAGE_EndSelectorPress();
        return 1;
    }
    return 0;
}

static void add_label(guiLabel_t *label, int x, int y, int w, const char *text)
{
    GUI_CreateLabelBox(label, (uint16_t)x, (uint16_t)y, (uint16_t)w, Display.metrics.line_height,
                       &LABEL_FONT, nullptr, nullptr, text);
}

static void add_select(guiTextSelect_t *select, int x, int y, int w, guiValueCallback_t cb)
{
    GUI_CreateTextSelectPlate(select, (uint16_t)x, (uint16_t)y, (uint16_t)w,
                              Display.metrics.line_height, &TEXTSEL_FONT, nullptr, cb, nullptr);
}

void PAGE_EditCurvesInit(int page)
{
    (void)page;
    PAGE_SetActionCB(action_cb);
    // The opener chooses the curve through ED.curveptr; with none chosen, the first working line's
    // curve is edited.
    if (!ED.curveptr)
        ED.curveptr = &MP.mixer[0].curve;
    ED.pointnum = 0;
    ED.reverse = 0;
    // The line that owns the curve is found by address, to learn whether its source is inverted;
    // the graph is then mirrored to match. Without a match it stays unmirrored.
    for (int i = 0; i < 10; i++)
        if (&MP.mixer[i].curve == ED.curveptr)
            ED.reverse = MP.mixer[i].src & SRC_INV;
    ED.curve = *ED.curveptr;
    unsigned type = curve_type();
    // Equal halves open as symmetric: 30 and 30 start at -1, while 30 and 20 start on the positive
    // half. This is settled before the widgets are made, since their callbacks read ED.
    if (has_halves(type) && ED.curve.points[0] == ED.curve.points[1])
        ED.pointnum = -1;

    const struct disp_metrics *dm = &Display.metrics;
    int ls = dm->line_space;
    GUI_CreateTextSelectPlate(&OBJ.name, 0, 0, 60, dm->header_height, &TEXTSEL_FONT, nullptr,
                              type_cb, nullptr);
    GUI_CreateButtonPlateText(&OBJ.save, 68, 0, 60, dm->header_widget_height, &BUTTON_FONT,
                              nullptr, save_pressed, _tr("Save"));
    GUI_CreateRect(&OBJ.rect, 0, dm->header_widget_height, 128, 1, &DEFAULT_FONT);
    // Row of the value label, with its selector one line below. The extra rows of multi-point and
    // two-half curves push it down from the third line to the fourth.
    int v = 2 * ls;
    if (is_multipoint(type)) {
        add_label(&OBJ.smoothlbl, 0, ls, 39, _tr("Smooth"));
        add_select(&OBJ.smooth, 39, ls, 35, smooth_cb);
        add_label(&OBJ.pointlbl, 0, 2 * ls, 50, _tr("Point"));
        add_select(&OBJ.point, 50, 2 * ls, 24, point_cb);
        v = 3 * ls;
    } else if (has_halves(type)) {
        add_label(&OBJ.pointlbl, 0, ls, LEFT_W, _tr("Pos/Neg"));
        add_select(&OBJ.point, 0, 2 * ls, LEFT_W, halves_cb);
        v = 3 * ls;
    }
    add_label(&OBJ.valuelbl, 0, v, LEFT_W, _tr("Value"));
    add_select(&OBJ.value, 0, v + ls, LEFT_W, value_cb);
    GUI_CreateXYGraph(&OBJ.graph, GRAPH_X, dm->line_height, GRAPH_SIZE, GRAPH_SIZE, -10000,
                      -10000, 10000, 10000, 0, 0, graph_cb, nullptr, nullptr, nullptr);
    // The point selector is created only for multi-point and two-half curves, so other types keep
    // the default selection.
    if (OBJ.point.header.flags & OBJ_USED)
        GUI_SetSelected(&OBJ.point.header);
}
