// The sound file reader and the tune player on arbitrary "media/sound.ini"
// contents, with voice on, plus spoken values made from the same bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/tx_record.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "music.h"
#include "fuzz_support.h"

static void setup_once(void)
{
    static bool done;
    if (done)
        return;
    done = true;
    fuzz_enter_temp_dir("fuzz_music", "media");
    clear_transmitter();
    Transmitter.audio_player = AUDIO_DF_PLAYER;
    Transmitter.audio_vol = 10;
    for (int i = 0; i < MAX_VOICEMAP_ENTRIES; i++)
        voice_map[i] = {(uint16_t)i, (uint16_t)(i % 7 ? 100 : 0)};
    fuzz_silence_stdout();   // the diagnostics are not the point here
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup_once();
    if (!fuzz_write_file("media/sound.ini", data, size))
        return 0;
    for (uint16_t m = 0; m <= MUSIC_TOTAL; m++) {
        AUDIO_ClearQueue();
        MUSIC_Play(m);
        if (MUSIC_TuneLength() > MUSIC_MAX_NOTES)
            abort();
    }
    if (size >= 7) {
        int32_t value;
        memcpy(&value, data, 4);
        AUDIO_ClearQueue();
        MUSIC_PlayValue((uint16_t)(data[4] | data[5] << 8), value, data[6], data[size - 1]);
        if (AUDIO_QueueLength() > AUDIO_QUEUE_LENGTH)
            abort();
        char note[4] = {(char)data[0], (char)data[1], (char)data[2], 0};
        MUSIC_Beep(note, (uint16_t)(data[3] * 40), (uint16_t)(data[4] * 40), data[5]);
    }
    return 0;
}
