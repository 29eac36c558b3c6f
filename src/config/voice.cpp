// "media/voice.ini": the voice map from sound numbers to recordings.
#include "config/voice.h"

#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "config/ini_values.h"
#include "config/tx_record.h"
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"

// Loads the voice map into a global array with a count of its slots in use. CONFIG_VoiceParse
// clears the map and hands CONFIG_VoiceIniHandler to the INI reader. A "[global]" key names its
// own slot, while "[custom]" entries are appended as they arrive, so the count must be set before
// parsing.
#define VOICE_FILE "media/voice.ini"
#define VOICE_VALUE_LEN 100        // the value is cut to 99 characters

struct VoiceMap voice_map[MAX_VOICEMAP_ENTRIES];
uint16_t voice_map_entries;

// Playing time: the second ","-separated field of the value, 0 when absent.
static uint16_t value_duration(const char *value)
{
    char buf[VOICE_VALUE_LEN];
    strlcpy(buf, value, sizeof(buf));
    const char *comma = strchr(buf, ',');
    if (!comma)
        return 0;
    return (uint16_t)CONFIG_ParseInt(comma + 1);
}

// Slot of a "[global]" key: exactly the "%d" text of 0..199, else -1.
static int global_slot(const char *key)
{
    // One spelling per slot: "0" passes, but "", "-1" and "07" are refused.
    if (key[0] < '0' || key[0] > '9' || (key[0] == '0' && key[1] != '\0'))
        return -1;
    int n = 0;
    for (const char *p = key; *p; p++) {
        // Refusing a fourth digit keeps n at 999 or less; "199" gives 199, "200" gives -1.
        if (*p < '0' || *p > '9' || p - key >= 3)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return n < CUSTOM_ALARM_ID ? n : -1;
}

int CONFIG_VoiceIniHandler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    if (strcasecmp(section, "global") == 0) {
        int slot = global_slot(name);
        if (slot >= 0) {
            voice_map[slot].id = (uint16_t)slot;
            voice_map[slot].duration = value_duration(value);
            return 1;
        }
    } else if (strcasecmp(section, "custom") == 0) {
        if (voice_map_entries >= MAX_VOICEMAP_ENTRIES) {
            tfp_printf("Voice map full (max = %d), ignoring: %s\n", MAX_VOICEMAP_ENTRIES, name);
            return 1;
        }
        // Position decides the slot, not the key: the first entry takes 200 whatever its id, and a
        // repeated key takes another slot.
        struct VoiceMap *v = &voice_map[voice_map_entries++];
        v->id = (uint16_t)CONFIG_ParseInt(name);
        v->duration = value_duration(value);
        return 1;
    }
    tfp_printf("Unknown entry in voice.ini: %s\n", value);
    return 0;
}

void CONFIG_VoiceParse(void)
{
    memset(voice_map, 0, sizeof(voice_map));
    voice_map_entries = CUSTOM_ALARM_ID;
    int r = CONFIG_IniParse(VOICE_FILE, CONFIG_VoiceIniHandler, nullptr);
    if (r != 0) {
        tfp_printf("Failed to parse voice.ini\n");
        if (r > 0)
            CONFIG_PrintFailedLine();
        Transmitter.audio_player = AUDIO_NONE;
    }
}
