// "media/voice.ini" on arbitrary contents: the map never grows past its
// last slot.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ini.h"
#include "config/voice.h"
#include "fuzz_support.h"

// Parses the input as the voice file from a reset map and aborts if the entry count leaves its
// range.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    memset(voice_map, 0, sizeof(voice_map));
    // Map and count are globals that outlive a run, so both are reset to keep inputs independent.
    voice_map_entries = CUSTOM_ALARM_ID;
    ini_parse_file(fh, CONFIG_VoiceIniHandler, nullptr);
    fclose(fh);
    if (voice_map_entries < CUSTOM_ALARM_ID || voice_map_entries > MAX_VOICEMAP_ENTRIES)
        abort();
    return 0;
}
