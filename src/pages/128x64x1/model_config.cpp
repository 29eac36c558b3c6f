// The sub-pages of the model setup page: the helicopter swash, the options of
// the model's protocol and the trainer (PPM) input. Each is a list of a label
// and a selector per row; every change goes into the model at once.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.modelcfg)
#define LABEL_W 63
#define VALUE_X 63
#define VALUE_W 60

static const char *const *proto_strs;   // the option list while the option page is shown

// A step of a selector; dir 0 (drawing) never changes the model.
static int step(int value, int min, int max, int dir, int small, int large, uint8_t *changed)
{
    *changed = 0;
    // When only drawing, the value comes back as stored, even if it lies outside the range.
    if (!dir)
        return value;
    return GUI_TextSelectHelper(value, min, max, dir, small, large, changed);
}

// The text lives in the shared tempstring and lasts only until something else writes there.
static const char *number(int value)
{
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", value);
    return tempstring;
}

// Builds one row in screen slot relrow. The item number travels in the selector's data pointer and
// tells the shared value callback which setting it handles; press and input are null for rows that
// don't react to them.
static void cfg_row(int relrow, int y, guiStrCallback_t label, const void *label_data,
                    guiSelectCallback_t press, guiValueCallback_t value,
                    guiInputValueCallback_t input, int item)
{
    uint16_t h = Display.metrics.line_height;
    GUI_CreateLabelBox(&OBJ.label[relrow], 0, y, LABEL_W, h, &LABEL_FONT, label, nullptr,
                       label_data);
    GUI_CreateTextSourcePlate(&OBJ.value[relrow], VALUE_X, y, VALUE_W, h, &TEXTSEL_FONT, press,
                              value, input, (void *)(intptr_t)item);
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    // Only the selector is handed out, so the label can't be selected.
    return (relrow >= 0 && relrow < PAGE_ROWS) ? &OBJ.value[relrow].header : nullptr;
}

// The list under the header, its first selector selected.
static void cfg_list(int rows, int (*row_cb)(int absrow, int relrow, int y, void *data))
{
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (uint8_t)rows, row_cb, getobj_cb, nullptr,
                         nullptr);
    guiObject_t *obj = GUI_ShowScrollableRowCol(&OBJ.scrollable, 0, 0);
    if (obj)
        GUI_SetSelected(obj);
}

// ----------------------------------------------------------------- swash
enum {
    ITEM_SWASHTYPE, ITEM_ELEINV, ITEM_AILINV, ITEM_COLINV, ITEM_ELEMIX, ITEM_AILMIX, ITEM_COLMIX,
    ITEM_SWASH_LAST
};
static const char *const swash_labels[ITEM_SWASH_LAST] = {
    _tr_noop("SwashType"), _tr_noop("ELE Inv"), _tr_noop("AIL Inv"), _tr_noop("COL Inv"),
    _tr_noop("ELE Mix"), _tr_noop("AIL Mix"), _tr_noop("COL Mix"),
};
// swash_invert bit and swashmix entry of the rows.
static const uint8_t invert_bit[] = { 1, 2, 4 };                 // ELE, AIL, COL
// The rows show elevator first but swashmix holds aileron first: ITEM_ELEMIX has row offset 0 and
// maps to swashmix[1].
static const uint8_t mix_entry[] = { 1, 0, 2 };                  // ELE, AIL, COL

// Serves for both drawing and editing: dir is 0 to draw and otherwise gives the direction of the
// step. Whatever happens, the text returned is that of the value now in the model.
static const char *swash_value(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int item = (int)(intptr_t)data;
    uint8_t changed;
    if (item == ITEM_SWASHTYPE) {
        Model.swash_type = (SwashType)step(Model.swash_type, SWASH_TYPE_NONE, SWASH_TYPE_90, dir, 1, 1,
                                           &changed);
        return MIXER_SwashType(Model.swash_type);
    }
    // Relies on the enum order: the three inversion rows lie between the swash type and the mixes.
    if (item <= ITEM_COLINV) {
        uint8_t bit = invert_bit[item - ITEM_ELEINV];
        // The direction sets or clears the bit instead of flipping it, so repeating the same step
        // has no further effect.
        if (dir > 0)
            Model.swash_invert |= bit;
        else if (dir < 0)
            Model.swash_invert &= (uint8_t)~bit;
        return (Model.swash_invert & bit) ? _tr("Inverted") : _tr("Normal");
    }
    uint8_t *mix = &Model.swashmix[mix_entry[item - ITEM_ELEMIX]];
    *mix = (uint8_t)step(*mix, 0, 100, dir, 1, 5, &changed);
    return number(*mix);
}

static void swash_invert_press(guiObject_t *obj, void *data)
{
    // A press flips just this row's bit: with swash_invert at 5, pressing the aileron row (bit 2)
    // gives 7, and pressing again gives 5. The selector is redrawn because its text depends on the
    // bit.
    Model.swash_invert ^= invert_bit[(int)(intptr_t)data - ITEM_ELEINV];
    _GUI_Redraw(obj);
}

static const char *swash_label(guiObject_t *obj, const void *data)
{
    (void)obj;
    return _tr(swash_labels[(intptr_t)data]);
}

static int swash_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= ITEM_SWASH_LAST)
        return 0;
    int is_invert = absrow >= ITEM_ELEINV && absrow <= ITEM_COLINV;
    cfg_row(relrow, y, swash_label, (const void *)(intptr_t)absrow,
            is_invert ? swash_invert_press : nullptr, swash_value, nullptr, absrow);
    return 1;
}

void PAGE_ModelConfigInit(int page)
{
    (void)page;
    static const char *const headers[] = {
        _tr_noop("Helicopter"), _tr_noop("Airplane"), _tr_noop("Multirotor"),
    };
    // The headers follow the order of the model types. The cast makes a negative type large, so it
    // also falls back to the first entry.
    PAGE_ShowHeader(_tr(headers[(unsigned)Model.type <= MODELTYPE_MULTI ? Model.type : 0]));
    // Other model types get the header alone.
    if (Model.type == MODELTYPE_HELI)
        cfg_list(ITEM_SWASH_LAST, swash_row);
}

// ------------------------------------------------------ protocol options
static const char *option_label(guiObject_t *obj, const void *data)
{
    (void)obj;
    struct ProtoOption opt;
    return PROTOCOL_GetOption(proto_strs, (int)(intptr_t)data, &opt) ? opt.name : "";
}

static const char *option_value(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int k = (int)(intptr_t)data;
    struct ProtoOption opt;
    // The index is checked before proto_opts is read, and a row without an option shows an empty
    // text.
    if (k < 0 || k >= NUM_PROTO_OPTS || !PROTOCOL_GetOption(proto_strs, k, &opt))
        return "";
    // The stored option is clamped in a local copy, so drawing an out-of-range value shows a valid
    // one without changing the model.
    int value = PROTOCOL_ClampOption(&opt, Model.proto_opts[k]);
    uint8_t changed;
    if (opt.numeric)
        value = step(value, opt.min, opt.max, dir, opt.step, opt.step_held, &changed);
    else
        value = step(value, 0, opt.count ? opt.count - 1 : 0, dir, 1, 1, &changed);
    // Only a real change is written. The model is updated before PROTOCOL_SetOptions is called, so
    // the new value is in place by then.
    if (changed) {
        Model.proto_opts[k] = PROTOCOL_ClampOption(&opt, value);
        PROTOCOL_SetOptions();
    }
    if (opt.numeric)
        return number(value);
    return value < opt.count ? opt.values[value] : "";
}

static int option_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    cfg_row(relrow, y, option_label, (const void *)(intptr_t)absrow, nullptr, option_value, nullptr,
            absrow);
    return 1;
}

void PAGE_ModelProtoInit(int page)
{
    (void)page;
    unsigned proto = Model.protocol;
    PAGE_ShowHeader(proto < PROTOCOL_COUNT ? ProtocolNames[proto] : "");
    // Has to be set before the list is built, because the label and value callbacks look their
    // options up in it.
    proto_strs = PROTOCOL_GetOptions();
    int count = PROTOCOL_OptionCount(proto_strs);
    if (count > 0)
        cfg_list(count, option_row);
}

// --------------------------------------------------------------- trainer
enum { ITEM_CENTERPW, ITEM_DELTAPW, ITEM_SWITCH, ITEM_PPM1, ITEM_TRAIN_LAST = ITEM_PPM1 + MAX_PPM_IN_CHANNELS };
#define ITEM_NUMPPM ITEM_SWITCH   // the third row in "Extend" mode

// num_ppmin packs two things: the mode in the top two bits and the channel count in the low six.
// 0xC8 means mode 3 with 8 channels.
static int ppm_mode(void)
{
    return Model.num_ppmin >> 6;
}

static const char *train_label(guiObject_t *obj, const void *data)
{
    (void)obj;
    int item = (int)(intptr_t)data;
    if (item >= ITEM_PPM1) {
        tfp_snprintf(tempstring, sizeof(tempstring), "PPM%d", item - ITEM_PPM1 + 1);
        return tempstring;
    }
    static const char *const labels[] = { _tr_noop("Center PW"), _tr_noop("Delta PW") };
    if (item < ITEM_SWITCH)
        return _tr(labels[item]);
    return ppm_mode() == PPM_IN_SOURCE ? _tr("Num Channels") : _tr("Trainer Sw");
}

// A trainer input: in "Channel" mode an output channel (-1 none), in "Stick"
// mode a stick or switch (-1 none).
static const char *map_value(int k, int dir)
{
    int8_t *map = &Model.ppm_map[k];
    uint8_t changed;
    if (ppm_mode() == PPM_IN_TRAIN1) {
        // A mapping to a channel the model no longer has is dropped before stepping, and only on
        // an edit. With 6 channels, a stored 7 becomes -1 and a step up then gives 0, shown as
        // "Ch1". Drawing leaves the stored value alone.
        if (dir && *map >= Model.num_channels)
            *map = -1;
        *map = (int8_t)step(*map, -1, Model.num_channels - 1, dir, 1, 1, &changed);
        if (*map < 0)
            return _tr("None");
        tfp_snprintf(tempstring, sizeof(tempstring), "Ch%d", *map + 1);
        return tempstring;
    }
    // The map uses -1 for none while the source functions use 0, so the value is converted on the
    // way in and back again after a step.
    unsigned src = *map < 0 ? 0 : (unsigned)*map;
    if (dir)
        src = INPUT_SelectAbbrevSource(src, dir);
    if (dir)
        *map = src ? (int8_t)src : -1;
    return INPUT_SourceNameAbbrevSwitch(tempstring, src);
}

static const char *train_value(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int item = (int)(intptr_t)data;
    uint8_t changed;
    switch (item) {
    case ITEM_CENTERPW:
        Model.ppmin_centerpw = (uint16_t)step(Model.ppmin_centerpw, 1000, 1800, dir, 10, 50, &changed);
        return number(Model.ppmin_centerpw);
    case ITEM_DELTAPW:
        Model.ppmin_deltapw = (uint16_t)step(Model.ppmin_deltapw, 100, 700, dir, 10, 50, &changed);
        return number(Model.ppmin_deltapw);
    case ITEM_SWITCH:
        if (ppm_mode() == PPM_IN_SOURCE) {
            // Only the low six bits are stepped and the mode bits are put back unchanged: one step
            // down from 0xC8 stores 0xC7.
            int n = step(Model.num_ppmin & 0x3F, 1, MAX_PPM_IN_CHANNELS, dir, 1, 1, &changed);
            Model.num_ppmin = (uint8_t)((Model.num_ppmin & 0xC0) | n);
            return number(n);
        }
        // Drawing must not step the switch, so the selection function is called only with a
        // direction.
        if (dir)
            Model.train_sw = (uint8_t)INPUT_SelectSource(Model.train_sw, dir, &changed);
        return INPUT_SourceName(tempstring, Model.train_sw);
    default:
        return map_value(item - ITEM_PPM1, dir);
    }
}

// Moving a stick or switch while the trainer switch is selected chooses it.
static const char *train_input(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    uint8_t changed;
    Model.train_sw = (uint8_t)INPUT_SelectInput(Model.train_sw, (unsigned)src, &changed);
    // Direction 0 only fetches the text for the switch just chosen, without stepping it a second
    // time.
    return train_value(obj, 0, data);
}

static void train_switch_press(guiObject_t *obj, void *data)
{
    (void)data;
    // Flips the inversion flag and keeps the chosen source.
    Model.train_sw ^= SRC_INV;
    _GUI_Redraw(obj);
}

static int train_row(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= ITEM_TRAIN_LAST)
        return 0;
    // The third row accepts presses and moved inputs only when it holds the trainer switch; in
    // "Extend" mode it is a plain channel count.
    int sw = absrow == ITEM_SWITCH && ppm_mode() != PPM_IN_SOURCE;
    cfg_row(relrow, y, train_label, (const void *)(intptr_t)absrow, sw ? train_switch_press : nullptr,
            train_value, sw ? train_input : nullptr, absrow);
    return 1;
}

void PAGE_TrainConfigInit(int page)
{
    (void)page;
    static const char *const headers[] = {
        "", _tr_noop("Trainer Cfg (Channel)"), _tr_noop("Trainer Cfg (Stick)"),
        _tr_noop("PPMIn Cfg (Extend)"),
    };
    int mode = ppm_mode();
    // The mode comes from the top two bits, so it is 0 to 3 and each value has a header.
    PAGE_ShowHeader(_tr(headers[mode]));
    // "Extend" mode stops after the channel count, three rows in all; the other two modes add one
    // row for each trainer input. When the input is off there is no list.
    if (mode != PPM_IN_OFF)
        cfg_list(mode == PPM_IN_SOURCE ? ITEM_NUMPPM + 1 : ITEM_TRAIN_LAST, train_row);
}
