// "hardware.ini": the optional hardware fitted to this handset.
#include "config/hardware.h"

#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "config/ini_values.h"
#include "config/tx_record.h"
#include "protocol/protocol.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"

static const char HARDWARE_FILE[] = "hardware.ini";
// "enable", "has_pa" and "config" are followed by one separator character;
// the module name starts after it.
#define MODULE_KEY_PREFIX 6
#define MODULE_NAME_START (MODULE_KEY_PREFIX + 1)

int CONFIG_ModuleIndex(const char *name)
{
    for (int i = 0; i < TX_MODULE_LAST; i++)
        if (strcasecmp(name, MODULE_NAME[i]) == 0)
            return i;
    return -1;
}

// Module index named by a "<prefix><sep><module>" key, -1 when the key is not
// of that form (also when it is too short to hold a name at all).
static int module_of_key(const char *key, const char *prefix)
{
    if (strncasecmp(key, prefix, MODULE_KEY_PREFIX) != 0)
        return -1;
    if (strlen(key) < MODULE_NAME_START)
        return -1;
    return CONFIG_ModuleIndex(key + MODULE_NAME_START);
}

int CONFIG_HardwareIniHandler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    if (section[0] == '\0') {
        if (strcasecmp(name, "extra-switches") == 0)
            CHAN_SetSwitchCfg(value);
        if (strcasecmp(name, "voice") == 0) {
            if (strcasecmp(value, "audiofx") == 0)
                Transmitter.audio_player = AUDIO_AUDIOFX;
            else if (strcasecmp(value, "dfplayer") == 0)
                Transmitter.audio_player = AUDIO_DF_PLAYER;
            else
                Transmitter.audio_player = AUDIO_NONE;
        }
        if (strcasecmp(name, "txid") == 0)
            Transmitter.txid = (uint32_t)CONFIG_ParseHex(value);
        return 1;
    }
    if (strcasecmp(section, "modules") == 0) {
        if (strcasecmp(name, "force") == 0) {
            if (CONFIG_ParseInt(value) != 0)
                Transmitter.extra_hardware |= FORCE_MODULES;
            return 1;
        }
        int idx = module_of_key(name, "enable");
        if (idx >= 0)
            return MCU_SetPin(&Transmitter.module_enable[idx], value) ? 1 : 0;
        idx = module_of_key(name, "has_pa");
        if (idx >= 0) {
            if (CONFIG_ParseInt(value) != 0)
                Transmitter.module_poweramp |= (uint8_t)(1 << idx);
            else
                Transmitter.module_poweramp &= (uint8_t)~(1 << idx);
            return 1;
        }
        idx = module_of_key(name, "config");
        if (idx >= 0) {
            Transmitter.module_config[idx] = (uint8_t)CONFIG_ParseHex(value);
            return 1;
        }
    }
    return 0;
}

void CONFIG_LoadHardware(void)
{
    CONFIG_IniParse(HARDWARE_FILE, CONFIG_HardwareIniHandler, nullptr);
}
