// "media/voice.ini" on arbitrary contents: the map never grows past its
// last slot.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "config/ini.h"
#include "config/voice.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = tmpfile();
    if (!fh)
        return 0;
    if (size)
        fwrite(data, 1, size, fh);
    rewind(fh);
    memset(voice_map, 0, sizeof(voice_map));
    voice_map_entries = CUSTOM_ALARM_ID;
    ini_parse_file(fh, CONFIG_VoiceIniHandler, nullptr);
    fclose(fh);
    if (voice_map_entries < CUSTOM_ALARM_ID || voice_map_entries > MAX_VOICEMAP_ENTRIES)
        abort();
    return 0;
}
