// The common dialogs raised over any page: safety, binding, warnings, missing
// modules, the standard-mixer reset and the permanent-timer reset.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "config/language.h"
#include "config/model.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "target/common/filesystems/tfp_printf.h"
#include "timer.h"

// The message of the dialog shown. Dialogs keep their own text buffer, so
// that callbacks formatting into tempstring cannot change a shown message.
static char dialog_text[TEMPSTRING_SIZE];
// The dialog on screen, or null when there is none. The dialogs share the one gui_objs.dialog, so
// the show functions test this pointer first, and gui_objs.dialog.CallBack tells which dialog it
// is.
static guiObject_t *dialog;
// Checksum of the text last drawn; 0 makes the next update_text draw, unless the text's own
// checksum is 0.
static uint32_t dialogcrc;
// One bit for each safety source, set while that source is still checked. OK in the safety dialog
// clears a bit, which silences that source until the mask is set to all ones again.
static uint64_t safety_enabled = ~(uint64_t)0;
// Timer index kept from the opening of the reset dialog until its callback runs.
static int reset_timer;

void PAGE_ForgetDialog(void)
{
    // Drops the pointer alone: acknowledged safety sources stay acknowledged, unlike in
    // PAGE_ResetDialogs.
    dialog = nullptr;
}

void PAGE_ResetDialogs(void)
{
    dialog = nullptr;
    dialogcrc = 0;
    safety_enabled = ~(uint64_t)0;
}

int PAGE_DialogVisible()
{
    return dialog != nullptr;
}

static const char *dialog_string(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    return dialog_text;
}

// data goes to the result callback.
static void create_dialog(uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                          guiDialogCallback_t cb, enum DialogType type, void *data)
{
    dialog = GUI_CreateDialog(&gui_objs.dialog, x, y, w, h, nullptr, dialog_string, cb, type,
                              data);
}

// Redraws the dialog only when its text changed since it was last shown.
// The dialog draws its frame again when its last text measured nothing (the
// safety dialog starts empty), which paints over its buttons: they are
// drawn again after it.
static void update_text(void)
{
    uint32_t crc = Crc(dialog_text, (uint32_t)strlen(dialog_text));
    if (crc != dialogcrc) {
        dialogcrc = crc;
        _GUI_Redraw(dialog);
        if (gui_objs.dialog.but1.header.flags & OBJ_USED)
            _GUI_Redraw(&gui_objs.dialog.but1.header);
        if (gui_objs.dialog.but2.header.flags & OBJ_USED)
            _GUI_Redraw(&gui_objs.dialog.but2.header);
    }
}

// ------------------------------------------------------------------ safety
static int lowest_bit(uint64_t mask)
{
    // A mask of 0x28 has bits 3 and 5 set and gives 3; an empty mask gives -1.
    for (int i = 0; i < 64; i++)
        if (mask & ((uint64_t)1 << i))
            return i;
    return -1;
}

static uint64_t unsafe_sources(void)
{
    return PROTOCOL_CheckSafe() & safety_enabled;
}

static void start_protocol(void)
{
    // Acknowledgements last for one start: the next safety check looks at all sources again.
    safety_enabled = ~(uint64_t)0;
    PROTOCOL_Init(1);
}

static void safety_text(int i)
{
    static const int safe_value[] = {0, -100, 0, 100};
    // Bit 0 stands for the throttle, whose channel comes from the protocol's channel map; another
    // bit i is source i. ch counts from 0, so i = 5 gives ch 4 and is read as source 5 below.
    int ch = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, NUM_TX_INPUTS + 2) : i - 1;
    // Mixer values are hundredths of a percent: 10000 becomes 100.
    int value = MIXER_GetSourceVal(ch + 1, APPLY_SAFETY) / 100;
    // A stored setting above SAFE_MAX falls back to entry 0, shown as 0%.
    unsigned s = Model.safety[i] <= SAFE_MAX ? (unsigned)Model.safety[i] : 0u;
    INPUT_SourceName(dialog_text, ch + 1);
    int n = (int)strlen(dialog_text);
    tfp_snprintf(dialog_text + n, (int)sizeof(dialog_text) - n,
                 _tr(" is %d%%,\nsafe value = %d%%"), value, safe_value[s]);
}

static void safety_ok_cb(uint8_t state, void *data)
{
    (void)state;
    (void)data;
    // OK accepts one source at a time. With bits 0 and 3 unsafe, the first OK clears bit 0 and the
    // next PAGE_ShowSafetyDialog call opens a dialog for bit 3; the OK there starts the protocol.
    dialog = nullptr;
    int first = lowest_bit(unsafe_sources());
    if (first >= 0)
        safety_enabled &= ~((uint64_t)1 << first);
    if (!unsafe_sources())
        start_protocol();
}

void PAGE_ShowSafetyDialog()
{
    // Meant to be called repeatedly: the first call opens an empty dialog, and later calls fill in
    // the text, follow the changing value and close the dialog.
    if (!dialog) {
        dialog_text[0] = '\0';
        dialogcrc = 0;
        create_dialog(2, 5, 124, 54, safety_ok_cb, dtOk, nullptr);
        return;
    }
    if (dialog != &gui_objs.dialog.header || gui_objs.dialog.CallBack != safety_ok_cb)
        return;   // another dialog is shown
    uint64_t unsafe = unsafe_sources();
    // The sources became safe while the dialog was open, so the protocol starts without an OK.
    if (!unsafe) {
        GUI_RemoveObj(dialog);
        dialog = nullptr;
        start_protocol();
        return;
    }
    safety_text(lowest_bit(unsafe));
    update_text();
}

// ----------------------------------------------------------------- binding
static void binding_ok_cb(uint8_t state, void *data)
{
    (void)state;
    (void)data;
    dialog = nullptr;
    PROTOCOL_SetBindState(0);
}

void PAGE_ShowBindingDialog(uint8_t update)
{
    // A nonzero update refreshes an open dialog but never opens one; 0 may open it.
    if (update && !dialog)
        return;   // the user closed it
    if (dialog && gui_objs.dialog.CallBack != binding_ok_cb)
        return;
    uint32_t left = PROTOCOL_Binding();
    char name[10];   // at most 9 characters of the model name
    strlcpy(name, Model.name, sizeof(name));
    tfp_snprintf(dialog_text, sizeof(dialog_text), _tr("Binding %s...\nPress ENT to stop"),
                 name);
    // An unlimited bind has no countdown line. Otherwise the milliseconds left are cut to whole
    // seconds: 2999 shows 2.
    if (left != PROTO_BIND_UNLIMITED) {
        int n = (int)strlen(dialog_text);
        tfp_snprintf(dialog_text + n, (int)sizeof(dialog_text) - n, _tr("\n%d seconds left"),
                     (int)(left / 1000));
    }
    if (dialog) {
        update_text();
        return;
    }
    // The dialog is created with its full text, so that text's checksum is stored at once; an
    // update with the same text then draws nothing, and the countdown redraws when its second
    // changes.
    dialogcrc = Crc(dialog_text, (uint32_t)strlen(dialog_text));
    create_dialog(2, 2, 124, 60, binding_ok_cb, dtOk, nullptr);
}

void PAGE_CloseBindingDialog()
{
    // The callback check keeps this from closing some other dialog.
    if (dialog && gui_objs.dialog.CallBack == binding_ok_cb)
        DialogClose(&gui_objs.dialog, 0);
}

// ---------------------------------------------------------------- warnings
static void warning_ok_cb(uint8_t state, void *data)
{
    (void)state;
    (void)data;
    dialog = nullptr;
}

void PAGE_ShowWarning(const char *title, const char *str)
{
    (void)title;   // dialogs show no title on this screen
    // A warning raised while a dialog is open is dropped, not queued.
    if (dialog)
        return;
    // Copying the buffer onto itself would be an overlapping strlcpy, which is undefined; a null
    // str shows an empty message.
    if (str != dialog_text)
        strlcpy(dialog_text, str ? str : "", sizeof(dialog_text));
    dialogcrc = 0;
    create_dialog(5, 5, 118, 54, warning_ok_cb, dtOk, nullptr);
}

void PAGE_ShowLowBattDialog(void)
{
    PAGE_ShowWarning(nullptr, _tr("Battery too low,\ncan't save!"));
}

void PAGE_ShowInvalidModule(void)
{
    PAGE_ShowWarning(nullptr, _tr("Bad/missing\nprotocol modules!"));
}

void PAGE_ShowModuleDialog(const char **missing)
{
    if (dialog)
        return;
    // Built in a local buffer, which PAGE_ShowWarning then copies into dialog_text.
    char text[TEMPSTRING_SIZE];
    strlcpy(text, _tr("Missing Modules:\n"), sizeof(text));
    int n = (int)strlen(text);
    // missing needs at least MULTIMOD + 1 entries, null for a module that is present. When the
    // MULTIMOD entry is set, it is named alone.
    if (missing[MULTIMOD]) {
        tfp_snprintf(text + n, (int)sizeof(text) - n, "%s", missing[MULTIMOD]);
    } else {
        int shown = 0;
        for (int i = 0; i < MULTIMOD; i++) {
            if (!missing[i])
                continue;
            // One name fits, further ones become dots: with A and B missing, the second line reads
            // " A ...".
            if (shown) {
                strlcpy(text + n, " ...", sizeof(text) - n);
                break;
            }
            tfp_snprintf(text + n, (int)sizeof(text) - n, " %s", missing[i]);
            n = (int)strlen(text);
            shown = 1;
        }
    }
    PAGE_ShowWarning(nullptr, text);
}

// ------------------------------------------------------- ok/cancel dialogs
static void invalid_stdmixer_cb(uint8_t state, void *data)
{
    dialog = nullptr;
    // Any result but 1 leaves the model untouched.
    if (state != 1)
        return;
    // Nothing of the old limits survives: reverse, sub-trim, safety, speed
    // and failsafe go too; the template's clear puts back the default end
    // points and servo scale.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    memset(Model.limits, 0, sizeof(Model.limits));
    // Read after the clearing, so that what the template sets is not wiped.
    CONFIG_ReadTemplate("heli_std.ini");
    if (data)
        _GUI_Redraw((guiObject_t *)data);
}

void PAGE_ShowInvalidStandardMixerDialog(void *guiObj)
{
    if (dialog)
        return;
    strlcpy(dialog_text, _tr("Model needs reset\nfor standard mixer"), sizeof(dialog_text));
    dialogcrc = 0;
    create_dialog(2, 2, 124, 60, invalid_stdmixer_cb, dtOkCancel, guiObj);
}

static void reset_permtimer_cb(uint8_t state, void *data)
{
    (void)data;
    dialog = nullptr;
    // The index is stored unchecked when the dialog opens, so its range is tested here before it
    // is used.
    if (state != 1 || reset_timer < 0 || reset_timer >= NUM_TIMERS)
        return;
    // Zeroed before TIMER_Init, so that the timers are set up with the new value in the model.
    Model.timer[reset_timer].val = 0;
    TIMER_Init();
}

void PAGE_ShowResetPermTimerDialog(void *guiObj, int timer)
{
    if (dialog)
        return;
    // Set after the open-dialog test, so a refused request cannot change the timer of a reset
    // dialog already shown.
    reset_timer = timer;
    // Timers are numbered from 1 for the user: index 2 is shown as timer 3.
    tfp_snprintf(dialog_text, sizeof(dialog_text),
                 _tr("Do you really want\nto reset the\n permanent timer %d?"), timer + 1);
    dialogcrc = 0;
    create_dialog(2, 2, 124, 60, reset_permtimer_cb, dtOkCancel, guiObj);
}
