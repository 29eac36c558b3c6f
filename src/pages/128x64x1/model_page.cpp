// The "Model setup" page: the model's file operations, name, icon, type,
// transmitter power, trainer input, protocol with its bind button, fixed id
// and channel count. Every change goes into the model at once; the name and
// a reset are also saved at once.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "inputs.h"
#include "misc.h"
#include "mixer_standard.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "remap_channels.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/periph.h"
#include "target/common/filesystems/tfp_printf.h"

// Row numbers in display order. They index row_labels and select the case in row_cb, so a new row
// needs an entry in both at the same position; ITEM_LAST is the row count given to the list.
enum {
    ITEM_FILE, ITEM_NAME, ITEM_ICON, ITEM_TYPE, ITEM_TXPOWER, ITEM_PPMIN, ITEM_PROTO,
    ITEM_FIXEDID, ITEM_NUMCHAN, ITEM_LAST
};
// The first three values go to the load/save page as its page argument, so they must stay equal to
// the menu types named in file_press. FILE_RESET has to stay last, because file_press opens that
// page for every smaller value.
enum { FILE_LOAD, FILE_COPY, FILE_TEMPLATE, FILE_RESET, FILE_LAST = FILE_RESET };

#define OBJ (gui_objs.u.modelpage)
#define MP (pagemem.u.model_page)
#define LABEL_W 63
#define VALUE_X 63
#define VALUE_W 60
#define ICON_NAME_OFFSET 9   // past "modelico/"

// PAGE_SetScrollable gets its address, and rebuild reads it to return to the same row after the
// keyboard.
static uint16_t model_pos;   // the row the page reopens at

// The protocol entry is null because that row has its selector in place of a label; row_cb creates
// no label there, so label_text is not asked for it.
static const char *const row_labels[ITEM_LAST] = {
    _tr_noop("File"), _tr_noop("Model name"), _tr_noop("Icon"), _tr_noop("Model type"),
    _tr_noop("Tx power"), _tr_noop("PPM In"), nullptr, _tr_noop("Fixed ID"),
    _tr_noop("# Channels"),
};
static const char *const file_words[] = {
    _tr_noop("Load..."), _tr_noop("Copy To..."), _tr_noop("Template.."), _tr_noop("Reset"),
};
static const char *const type_words[] = { _tr_noop("Heli"), _tr_noop("Plane"), _tr_noop("Multi") };
// Indexed by the top two bits of Model.num_ppmin; four entries cover every value those bits can
// take.
static const char *const ppm_words[] = {
    _tr_noop("None"), _tr_noop("Channel"), _tr_noop("Stick"), _tr_noop("Extend"),
};

void PAGE_ResetModelPage(void)
{
    model_pos = 0;
}

static guiObject_t *row_obj(int item, int col)
{
    // Can be null, for instance for a row that is not on screen, so both users below test the
    // result.
    return GUI_GetScrollableObj(&OBJ.scrollable, item, col);
}

static void redraw_row(int item, int col)
{
    guiObject_t *obj = row_obj(item, col);
    if (obj)
        _GUI_Redraw(obj);
}

// A selector's Enter acts only while there is something to open.
static void enable_press(int item, int enable)
{
    guiObject_t *obj = row_obj(item, 0);
    // The type is tested before the cast because a row's control may also be a button, which has
    // no press flag to set.
    if (obj && obj->Type == TextSelect)
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, enable ? 1 : 0);
}

static int has_options(void)
{
    return PROTOCOL_OptionCount(PROTOCOL_GetOptions()) > 0;
}

// Sets the same three flags as the end of row_cb, for rows that already exist when the model
// changes under them. A new condition has to go into both places.
static void update_actions(void)
{
    enable_press(ITEM_TYPE, Model.type == MODELTYPE_HELI);
    enable_press(ITEM_PPMIN, (Model.num_ppmin >> 6) != PPM_IN_OFF);
    enable_press(ITEM_PROTO, has_options());
}

// A step of a selector; dir 0 (drawing) never changes the model.
static int step(int value, int min, int max, int dir, uint8_t *changed)
{
    *changed = 0;
    // The value comes back as it is, even outside min..max, so callers that use it as an index
    // check it themselves.
    if (!dir)
        return value;
    return GUI_TextSelectHelper(value, min, max, dir, 1, 1, changed);
}

// text shortened, as "abc..", until it fits a button of width w.
static const char *fit_button(const char *text, uint16_t w)
{
    // The result lives in tempstring and lasts until the next text is formatted there. The
    // argument must therefore be another buffer, which is why the callers pass local copies.
    char *s = tempstring;
    strlcpy(s, text, sizeof(tempstring));
    // The measurement below uses the current font, so the button's font has to be set first.
    LCD_SetFont(BUTTON_FONT.font);
    for (;;) {
        uint16_t tw, th;
        LCD_GetStringDimensions(s, &tw, &th);
        size_t len = strlen(s);
        // One pixel is kept free on each side: a button 60 wide takes text up to 58. The length
        // test ends the loop when nothing but ".." is left.
        if (tw <= w - 2 || len <= 2)
            return s;
        // Drops one of the dots added by the previous pass, so that the next cut removes real
        // characters: "abcdefgh" becomes "abcde..", then "abc..", then "a..", then "..".
        if (s[len - 1] == '.')
            len--;
        size_t keep = len > 3 ? len - 3 : 0;
        // s[keep] is the first byte to go. If it is a UTF-8 continuation byte, its lead byte would
        // stay behind alone: for C3 A9 with the cut at A9, keep moves back to C3 and both bytes
        // go.
        while (keep > 0 && ((uint8_t)s[keep] & 0xC0) == 0x80)
            keep--;   // never cut a character in two
        strlcpy(s + keep, "..", sizeof(tempstring) - keep);
    }
}

static const char *label_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The row number travels in the data pointer itself; row_cb puts it there.
    return _tr(row_labels[(intptr_t)data]);
}

// ------------------------------------------------------------------ File
static const char *file_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    MP.file_state = (uint8_t)step(MP.file_state, FILE_LOAD, FILE_LAST, dir, &changed);
    return _tr(file_words[MP.file_state <= FILE_LAST ? MP.file_state : 0]);
}

static void file_press(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (MP.file_state < FILE_RESET) {
        PAGE_PushByID(PAGEID_LOADSAVE, MP.file_state);   // LOAD_MODEL, SAVE_MODEL, LOAD_TEMPLATE
        return;
    }
    // The reset model is saved before the screen is refreshed. The rows are not rebuilt, so their
    // Enter flags are set again by hand and the redraw then fetches the new texts.
    CONFIG_ResetModel();
    CONFIG_SaveModelIfNeeded();
    update_actions();
    GUI_RedrawAllObjects();
}

// ------------------------------------------------------ name and fixed id
static void rebuild(void)
{
    // Builds the whole page again, since show_keyboard removed it, then scrolls to the saved
    // position and selects the row there. The File selector starts again at "Load...".
    PAGE_ModelInit(0);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&OBJ.scrollable, model_pos);
    if (obj)
        GUI_SetSelected(obj);
}

// The keyboard replaces the page; it edits a buffer of the page, so that no
// text formatted meanwhile can change what DONE stores.
static void show_keyboard(enum KeyboardType type, char *text, int32_t max,
                          void (*done)(guiObject_t *obj, void *data))
{
    // The position is saved while the list is still registered. The list is then unregistered
    // before its objects go, so that the page code keeps no pointer to a removed list.
    PAGE_SaveCurrentPos();
    PAGE_SetScrollable(nullptr, nullptr);
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // The text is edited in place. The limit is a number of characters for the name but the
    // largest value for the fixed id. The done handlers read MP.kb_result directly and ignore
    // their data argument.
    GUI_CreateKeyboard(&OBJ.keyboard, type, text, max, done, &MP.kb_result);
}

static void name_done(guiObject_t *obj, void *data)
{
    (void)data;
    GUI_RemoveObj(obj);
    if (MP.kb_result) {
        // The whole field is defined: the model's checksum covers every byte.
        memset(Model.name, 0, sizeof(Model.name));
        strlcpy(Model.name, MP.name, sizeof(Model.name));
        CONFIG_SaveModelIfNeeded();
    }
    // Needed when the edit was cancelled too, because the page's objects were removed to show the
    // keyboard.
    rebuild();
}

static void name_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // One byte less than the buffer is copied over zeros, so the text is terminated even if the
    // name fills its field in the model.
    memset(MP.name, 0, sizeof(MP.name));
    memcpy(MP.name, Model.name, sizeof(MP.name) - 1);
    // Starting from 0 means the old name is kept unless the keyboard reports a result.
    MP.kb_result = 0;
    show_keyboard(KEYBOARD_ALPHA, MP.name, MODELPAGE_NAME_CHARS, name_done);
}

static const char *name_text(guiObject_t *obj, const void *data)
{
    (void)data;
    // A terminated copy is needed twice over: the model's field may be full, and fit_button
    // overwrites tempstring while it works.
    char name[MODEL_NAME_LEN];
    memcpy(name, Model.name, sizeof(name) - 1);
    name[sizeof(name) - 1] = '\0';
    return fit_button(name, obj->box.width);
}

// Digits of text up to FIXED_ID_MAX; anything else ends the number.
static uint32_t parse_id(const char *text)
{
    // "12a3" gives 12, and an empty text gives 0. The test after each digit keeps value at or
    // below the limit before the next multiplication, so 32 bits cannot overflow while
    // FIXED_ID_MAX is below 429496729.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (uint32_t)(*text - '0');
        if (value > FIXED_ID_MAX)
            return FIXED_ID_MAX;
    }
    return value;
}

// The id goes into the model but is not saved here, unlike the name. Entering "0" has the same
// effect as an empty text, since 0 stands for no fixed id.
static void id_done(guiObject_t *obj, void *data)
{
    (void)data;
    if (MP.kb_result)
        Model.fixed_id = parse_id(MP.fixed_id);   // an empty text: no fixed id
    GUI_RemoveObj(obj);
    rebuild();
}

static void id_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Without a fixed id the protocol's current id is offered, so confirming it unchanged turns it
    // into the fixed one.
    uint32_t id = Model.fixed_id ? Model.fixed_id : PROTOCOL_CurrentID();
    // An id of more digits than the field holds is not offered.
    if (id && id <= FIXED_ID_MAX)
        tfp_snprintf(MP.fixed_id, sizeof(MP.fixed_id), "%u", (unsigned)id);
    else
        MP.fixed_id[0] = '\0';
    // Starts at 1, unlike for the name: id_done stores the text unless the keyboard clears this
    // flag.
    MP.kb_result = 1;
    show_keyboard(KEYBOARD_NUM, MP.fixed_id, FIXED_ID_MAX, id_done);
}

static const char *id_text(guiObject_t *obj, const void *data)
{
    (void)data;
    // Room for the ten digits of the largest 32-bit number and the terminator; a longer
    // translation of "None" is cut.
    char text[12];
    if (Model.fixed_id)
        tfp_snprintf(text, sizeof(text), "%u", (unsigned)Model.fixed_id);
    else
        strlcpy(text, _tr("None"), sizeof(text));
    return fit_button(text, obj->box.width);
}

// ------------------------------------------------------------------ icon
static const char *icon_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    char icon[MODEL_NAME_LEN];
    memcpy(icon, Model.icon, sizeof(icon) - 1);
    icon[sizeof(icon) - 1] = '\0';
    // An empty icon field means the default icon of the model's type; choose_icon on the load page
    // clears the field for that choice.
    if (!icon[0])
        return _tr("Default");
    // "modelico/heli.bmp" is shown as "heli". The length test keeps the pointer inside the string
    // when the stored path is shorter than the folder prefix.
    const char *name = strlen(icon) > ICON_NAME_OFFSET ? icon + ICON_NAME_OFFSET : "";
    strlcpy(tempstring, name, sizeof(tempstring));
    char *dot = strchr(tempstring, '.');
    if (dot)
        *dot = '\0';
    return tempstring;
}

static void icon_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Nothing is handed back: choose_icon writes Model.icon itself, and icon_text reads it at the
    // next drawing.
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
}

// ------------------------------------------------------------ type, power
static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    int type = step(Model.type, MODELTYPE_HELI, MODELTYPE_MULTI, dir, &changed);
    if (changed) {
        // Leaving the helicopter type switches to the advanced mixer, and stepping back to it does
        // not restore the earlier mixer mode.
        Model.type = (ModelType)type;
        // The standard mixer serves helicopters only.
        if (type != MODELTYPE_HELI)
            Model.mixer_mode = MIXER_ADVANCED;
        enable_press(ITEM_TYPE, type == MODELTYPE_HELI);
    }
    // The cast turns a negative type into a large number, so one comparison catches both ends and
    // a bad type shows the first word.
    return _tr(type_words[(unsigned)Model.type <= MODELTYPE_MULTI ? Model.type : 0]);
}

static void type_press(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_TYPECFG, 0);
}

static const char *power_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Without a power amplifier the step is ignored, so the stored power cannot be changed from
    // this row.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        return _tr("Default");
    uint8_t changed;
    Model.tx_power = (TxPower)step(Model.tx_power, TXPOWER_100uW, TXPOWER_150mW, dir, &changed);
    if (Model.tx_power >= TXPOWER_LAST)
        return "";
    // Remembered for change_protocol. A trip through a protocol without amplifier sets the model
    // to 150 mW, but this line is not reached then, so the earlier choice returns with the next
    // amplified protocol.
    MP.last_txpower = Model.tx_power;
    return TXPOWER_Names[Model.tx_power];
}

// --------------------------------------------------------------- PPM in
static void change_ppm(int mode)
{
    // The mode sits in the top two bits of num_ppmin. The input is started when leaving "None" and
    // stopped when entering it; a change between two active modes leaves it running.
    int old = Model.num_ppmin >> 6;
    if (old == PPM_IN_OFF && mode != PPM_IN_OFF)
        PPMin_Start();
    else if (mode == PPM_IN_OFF)
        PPMin_Stop();
    if (mode == PPM_IN_TRAIN1) {
        // PPM input i drives output channel i.
        memset(Model.ppm_map, -1, sizeof(Model.ppm_map));
        // Entries beyond the model's channels keep -1, which marks them as unused: with 6
        // channels, entries 0 to 5 hold 0 to 5.
        for (int i = 0; i < Model.num_channels && i < MAX_PPM_IN_CHANNELS; i++)
            Model.ppm_map[i] = (int8_t)i;
    } else if (mode == PPM_IN_TRAIN2) {
        memset(Model.ppm_map, -1, sizeof(Model.ppm_map));
        // The values count from 1 here, not from 0 as above: entry 0 holds 1, entry 1 holds 2.
        for (int i = 0; i < NUM_STICK_INPUTS; i++)
            Model.ppm_map[i] = (int8_t)(i + 1);
    }
    // The low six bits are kept: 0x48 with mode 2 becomes 0x08 | 0x80 = 0x88. The remaining mode,
    // PPM_IN_SOURCE, changes these bits but leaves ppm_map as it was.
    Model.num_ppmin = (uint8_t)((Model.num_ppmin & 0x3F) | (mode << 6));
}

static const char *ppm_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    int mode = step(Model.num_ppmin >> 6, PPM_IN_OFF, PPM_IN_SOURCE, dir, &changed);
    if (changed) {
        change_ppm(mode);
        enable_press(ITEM_PPMIN, mode != PPM_IN_OFF);
    }
    return _tr(ppm_words[Model.num_ppmin >> 6]);
}

static void ppm_press(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_TRAINCFG, 0);
}

// ------------------------------------------------------------- protocol
// The selector offers "None" and the protocols this firmware has whose
// module is fitted.
static int offered(int proto)
{
    return PROTOCOL_HasModule(proto);
}

static int next_protocol(int proto, int dir)
{
    // Walks past protocols that are not offered: from 3, with 4 and 5 missing, a step up gives 6.
    // There is no wrap; at either end the same protocol comes back, which proto_cb takes as no
    // change.
    int d = dir > 0 ? 1 : -1;
    for (int p = proto + d; p >= 0 && p < (int)PROTOCOL_COUNT; p += d)
        if (offered(p))
            return p;
    return proto;
}

static void change_protocol(int proto)
{
    // Taken before Model.protocol is overwritten, because the remapping below needs the channel
    // order the model had until now.
    const uint8_t *oldmap = (unsigned)Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol]
                                                                      : nullptr;
    // The old protocol is shut down while it is still the model's protocol. The new one is loaded
    // before its default channel count is asked for.
    PROTOCOL_DeInit();
    Model.protocol = (Protocols)proto;
    PROTOCOL_Load(1);
    Model.num_channels = (uint8_t)PROTOCOL_DefaultNumChannels();
    Model.tx_power = PROTOCOL_HasPowerAmp(proto) ? (TxPower)MP.last_txpower : TXPOWER_150mW;
    // The option values belonged to the old protocol and would be misread by the new one.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    redraw_row(ITEM_NUMCHAN, 0);
    redraw_row(ITEM_TXPOWER, 0);
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(oldmap);
    // Column 1 of this row is the bind button, whose text depends on whether the new protocol
    // binds by itself.
    redraw_row(ITEM_PROTO, 1);
    enable_press(ITEM_PROTO, has_options());
    // The new protocol stays stopped until the bind button or the next model load.
}

static const char *proto_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int proto = Model.protocol;
    if (dir && (unsigned)proto < PROTOCOL_COUNT) {
        int next = next_protocol(proto, dir);
        if (next != proto)
            change_protocol(next);
    }
    // Read again, since change_protocol may just have replaced it.
    proto = Model.protocol;
    if ((unsigned)proto >= PROTOCOL_COUNT)
        return "";
    if (proto == PROTOCOL_NONE)
        return _tr("None");
    if (PROTOCOL_HasModule(proto))
        return ProtocolNames[proto];
    // The star marks a protocol whose module is not available. A model can still hold one,
    // although next_protocol does not offer it.
    tfp_snprintf(tempstring, sizeof(tempstring), "*%s", ProtocolNames[proto]);
    return tempstring;
}

static void proto_press(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_PROTOCFG, 0);
}

static const char *bind_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return PROTOCOL_AutoBindEnabled() ? _tr("Re-Init") : _tr("Bind");
}

static void bind_press(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The same test as in bind_text, so the press does what the button says.
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

static const char *numchan_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    // The upper limit comes from the current protocol. Drawing does not clamp, so a stored count
    // above the limit is shown unchanged until it is stepped.
    Model.num_channels = (uint8_t)step(Model.num_channels, 1, PROTOCOL_NumChannels(), dir, &changed);
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", Model.num_channels);
    return tempstring;
}

// ------------------------------------------------------------------ list
static void value_select(int relrow, int x, int y, guiSelectCallback_t press, guiValueCallback_t value)
{
    // x also picks the storage: 0 means the left column, which only the protocol row uses for a
    // selector.
    GUI_CreateTextSelectPlate(x == 0 ? &OBJ.col1[relrow].select : &OBJ.col2[relrow].select, x, y,
                              VALUE_W, Display.metrics.line_height, &TEXTSEL_FONT, press, value,
                              nullptr);
}

static void value_button(int relrow, int y, guiStrCallback_t text, guiButtonCallback_t press)
{
    GUI_CreateButtonPlateText(&OBJ.col2[relrow].button, VALUE_X, y, VALUE_W,
                              Display.metrics.line_height, &BUTTON_FONT, text, press, nullptr);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // relrow picks one of the PAGE_ROWS sets of objects, while absrow is the item shown in it.
    // Both are checked because they index fixed arrays.
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= ITEM_LAST)
        return 0;
    if (absrow != ITEM_PROTO)
        GUI_CreateLabelBox(&OBJ.col1[relrow].label, 0, y, LABEL_W, Display.metrics.line_height,
                           &LABEL_FONT, label_text, nullptr, (const void *)(intptr_t)absrow);
    switch (absrow) {
    case ITEM_FILE:    value_select(relrow, VALUE_X, y, file_press, file_cb); break;
    case ITEM_NAME:    value_button(relrow, y, name_text, name_press); break;
    case ITEM_ICON:    value_button(relrow, y, icon_text, icon_press); break;
    case ITEM_TYPE:    value_select(relrow, VALUE_X, y, type_press, type_cb); break;
    case ITEM_TXPOWER: value_select(relrow, VALUE_X, y, nullptr, power_cb); break;
    case ITEM_PPMIN:   value_select(relrow, VALUE_X, y, ppm_press, ppm_cb); break;
    case ITEM_PROTO:
        value_select(relrow, 0, y, proto_press, proto_cb);
        value_button(relrow, y, bind_text, bind_press);
        break;
    case ITEM_FIXEDID: value_button(relrow, y, id_text, id_press); break;
    case ITEM_NUMCHAN: value_select(relrow, VALUE_X, y, nullptr, numchan_cb); break;
    }
    // The Enter actions that depend on the model.
    if (absrow == ITEM_TYPE)
        GUI_TextSelectEnablePress(&OBJ.col2[relrow].select, Model.type == MODELTYPE_HELI);
    else if (absrow == ITEM_PPMIN)
        GUI_TextSelectEnablePress(&OBJ.col2[relrow].select, (Model.num_ppmin >> 6) != PPM_IN_OFF);
    else if (absrow == ITEM_PROTO)
        GUI_TextSelectEnablePress(&OBJ.col1[relrow].select, has_options());
    return 1;
}

// Column 0 is the row's control: the protocol selector in the protocol row,
// else the selector or button on the right.
static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    // relrow counts from the first visible row: with row 3 at the top, relrow 3 is row 6, the
    // protocol row.
    int absrow = GUI_ScrollableCurrentRow(&OBJ.scrollable) + relrow;
    if (absrow == ITEM_PROTO && col == 0)
        return &OBJ.col1[relrow].select.header;
    // The header is reached through the selector member for buttons too, so users must look at
    // Type before treating the object as a selector.
    return &OBJ.col2[relrow].select.header;
}

void PAGE_ModelInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    // The objects live in OBJ, so they have to leave the screen before their memory is cleared.
    PAGE_RemoveAllObjects();
    memset(&OBJ, 0, sizeof(OBJ));
    // The load/save page uses the same page memory and clears it, so both fields are set afresh
    // each time this page is built.
    MP.file_state = FILE_LOAD;
    MP.last_txpower = Model.tx_power;
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL));
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, ITEM_LAST, row_cb, getobj_cb, nullptr,
                         nullptr);
    // Undoes the unregistering in show_keyboard and ties the list to model_pos again.
    PAGE_SetScrollable(&OBJ.scrollable, &model_pos);
}

// Empty because the callbacks do the work when a control is drawn, stepped or pressed.
void PAGE_ModelEvent(void)
{
}
