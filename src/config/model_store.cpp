// The model store: slot files, the default model, templates, layouts and
// icons, and saving a changed model without ever writing over an unreadable
// file.
#include "config/model.h"

#include <string.h>

#include "config/atomic_file.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model_internal.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "misc.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/protocol.h"
#include "remap_channels.h"
#include "target/common/emu/periph.h"
#include "target/common/filesystems/tfp_printf.h"
#include "timer.h"
#include "trims.h"

// Loads and saves model files through the one global Model and decides when a save may happen.
// CONFIG_ReadModel clears Model, parses the slot's file, sets up mixers, timers, trims and audio
// from it, and records a checksum on the way. CONFIG_SaveModelIfNeeded compares Model with that
// checksum and passes a changed one to CONFIG_WriteModel. A slot whose read gave -2 is held in
// unreadable_slot, which blocks that save until a reset, a successful direct write or a later load
// clears it. Transmitter.current_model picks the slot to save, so it must match what Model holds.
static uint32_t crc32;             // checksum of Model at the end of the last load
// Slot whose existing file could not be read: it is never overwritten by
// save-if-needed with the cleared model that stands in for it.
static int unreadable_slot = -1;

const char *CONFIG_ModelFilename(char *buf, int len, int model_num)
{
    // Slot 0 is the default model, and slot 7 gives "models/model7.ini". The buffer is returned so
    // that the call can stand directly as an argument.
    if (model_num == 0)
        tfp_snprintf(buf, len, "models/default.ini");
    else
        tfp_snprintf(buf, len, "models/model%d.ini", model_num);
    return buf;
}

// Mixer lines written by hand for a channel without a template would be
// dropped by the next compaction; such a channel is a complex one.
static void keep_untemplated_mixers(void)
{
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *mx = &Model.mixers[i];
        // A zero source index marks an unused line, and the dest test keeps the index inside
        // templates. A channel that already has a template keeps it.
        if (SRC_INDEX(mx->src) && mx->dest < NUM_CHANNELS && Model.templates[mx->dest] == MIXERTEMPLATE_NONE)
            Model.templates[mx->dest] = MIXERTEMPLATE_COMPLEX;
    }
}

int CONFIG_ReadModel(int model_num)
{
    char path[MODEL_PATH_LEN];
    crc32 = 0;
    Transmitter.current_model = (uint8_t)model_num;
    clear_model(1);
    uint8_t auto_map;
    CONFIG_ModelFilename(path, sizeof(path), model_num);
    int r = MODEL_ReadFile(path, &auto_map);
    if (r != 0)
        tfp_printf("Failed to parse Model file: %s\n", path);
    if (r > 0)
        CONFIG_PrintFailedLine();
    // Of the failures, -2 alone marks the slot unreadable; any other result, success included,
    // lifts an earlier mark.
    unreadable_slot = r == -2 ? model_num : -1;
    // The layout is a packed list, so an unused first element means that the model brought no
    // layout of its own.
    if (!ELEM_USED(&Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    keep_untemplated_mixers();
    MIXER_SetMixers(nullptr, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // Taken after the adjustments above, so they do not count as user changes, but before the name
    // is filled in: a nameless model differs from its checksum and is written at the next
    // save-if-needed.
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

int CONFIG_WriteModel(int model_num)
{
    char path[MODEL_PATH_LEN];
    CONFIG_ModelFilename(path, sizeof(path), model_num);
    struct CfgWriter w;
    if (!CONFIG_WriterOpen(&w, path)) {
        tfp_printf("Couldn't open file: %s\n", path);
        return 0;
    }
    // Names such as the quick-page titles pass through translation, so it is switched off while
    // the file is written. It comes back on before the close is checked, so a failed close cannot
    // leave it off.
    CONFIG_EnableLanguage(0);
    MODEL_Write(&w, &Model);
    CONFIG_EnableLanguage(1);
    if (!CONFIG_WriterClose(&w))
        return 0;
    if (model_num == unreadable_slot)
        unreadable_slot = -1;
    return 1;
}

int CONFIG_IsModelChanged(void)
{
    return Crc(&Model, sizeof(Model)) != crc32;
}

int CONFIG_SaveModelIfNeeded(void)
{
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
    // CONFIG_ReadModel(0) sets current_model to 0, so the slot is kept here and put back.
    // Resetting slot 3 loads the default file, names it "Model3" and leaves it to be saved as slot
    // 3.
    uint8_t slot = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = slot;
    // The user asked for the default model in this slot: it may be saved.
    unreadable_slot = -1;
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", slot);
}

uint8_t CONFIG_GetCurrentModel(void)
{
    return Transmitter.current_model;
}

int CONFIG_ReadTemplate(const char *filename)
{
    char path[MODEL_PATH_LEN];
    clear_model(0);
    uint8_t auto_map;
    // sizeof counts the terminator, so the prefix takes 10 bytes and a name fits up to
    // sizeof(path) - 10 characters. Model has already been cleared when this test fails.
    if (strlen(filename) + sizeof("template/") > sizeof(path)) {
        tfp_printf("Failed to parse Model file: template/%s\n", filename);
        return 0;
    }
    tfp_snprintf(path, sizeof(path), "template/%s", filename);
    int r = MODEL_ReadFile(path, &auto_map);
    if (r != 0) {
        tfp_printf("Failed to parse Model file: %s\n", path);
        if (r > 0)
            CONFIG_PrintFailedLine();
        return 0;
    }
    keep_untemplated_mixers();
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return 1;
}

int CONFIG_ReadLayout(const char *filename)
{
    // Clears the quick pages along with the elements, since both live in pagecfg2. A failed parse
    // does not bring the old layout back.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    int r = CONFIG_IniParse(filename, CONFIG_LayoutIniHandler, &Model);
    if (r != 0) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        if (r > 0)
            CONFIG_PrintFailedLine();
        return 0;
    }
    return 1;
}

const char *CONFIG_GetIcon(enum ModelType type)
{
    static const char *const icons[] = { "modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp" };
    // The unsigned cast turns a negative type into a large number, so one comparison sends values
    // on both sides of the range to the first icon.
    return icons[(unsigned)type < 3 ? type : 0];
}

const char *CONFIG_GetCurrentIcon(void)
{
    if (Model.icon[0]) {
        char path[MODEL_NAME_LEN];
        MODEL_FieldText(path, Model.icon, MODEL_NAME_LEN);
        // The local copy serves just for the lookup; the pointer returned must outlive this call,
        // so it is the record's own field.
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
    // Separators and ".." are refused so that the name stays directly under ICON_PREFIX. On
    // refusal the field is left all zero, which CONFIG_GetCurrentIcon takes as no icon set.
    if (strlen(value) > MODEL_ICON_NAME_LEN || strchr(value, '/') || strchr(value, '\\') ||
        strstr(value, ".."))
        return 0;
    tfp_snprintf(name, MODEL_NAME_LEN, "%s%s", ICON_PREFIX, value);
    return 1;
}

enum ModelType CONFIG_ParseModelType(const char *value)
{
    int t = MODEL_WordIndex(MODELTYPE_WORDS, NWORDS(MODELTYPE_WORDS), value);
    if (t < 0) {
        tfp_printf("Unknown model type: %s\n", value);
        return MODELTYPE_HELI;
    }
    return (ModelType)t;
}
