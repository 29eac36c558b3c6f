// Feeds arbitrary model records (any source, switch, curve, destination,
// template, trainer setting and count) through the mixer pass, the page-side
// evaluation, the list maintenance and the channel remapping.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "remap_channels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    memset(&Model, 0, sizeof(Model));
    size_t n = size < sizeof(Model) ? size : sizeof(Model);
    memcpy(&Model, data, n);
    data += n;
    size -= n;

    // What is left sets the stick mode and the trainer inputs.
    Transmitter.mode = (Mode)(size > 0 ? data[0] : 2);
    ppmSync = size > 1 ? data[1] & 1 : 1;
    for (int k = 0; k < MAX_PPM_IN_CHANNELS; k++) {
        int32_t v = 0;
        if (size >= 2 + 4 * (size_t)(k + 1))
            memcpy(&v, data + 2 + 4 * k, 4);
        ppmChannels[k] = v;
    }

    MIXER_Init();
    for (int pass = 0; pass < 3; pass++)
        MIXER_CalcChannels();
    while (MIXER_NextSound() >= 0) {
    }

    // What the pages do from the main loop.
    int32_t *raw = MIXER_GetInputs();
    for (unsigned i = 0; i < NUM_MIXERS; i++)
        MIXER_ApplyMixer(&Model.mixers[i], raw, nullptr);
    for (int ch = -1; ch <= NUM_CHANNELS; ch++) {
        MIXER_GetChannel(ch, APPLY_ALL);
        MIXER_GetChannel(ch, APPLY_ALL & ~APPLY_LIMITS);
        MIXER_ApplyLimits(ch, MIXER_GetLimit(ch), raw, nullptr, APPLY_ALL);
    }
    for (int idx = -1; idx <= 128; idx++) {
        MIXER_GetSourceVal(idx, APPLY_ALL);
        switch_is_on((unsigned)idx & 0xFF, raw);
    }
    for (int c = 0; c <= 4; c++)
        MIXER_CreateCyclicOutput(raw, c);

    // List maintenance: replace the first destination's lines with the first few lines.
    Mixer given[4];
    memcpy(given, Model.mixers, sizeof(given));
    MIXER_SetMixers(given, (int)(Model.num_channels % 5));
    MIXER_SetMixers(nullptr, 0);
    Mixer out[NUM_MIXERS];
    for (int ch = 0; ch < NUM_CHANNELS; ch++)
        MIXER_GetMixers(ch, out, NUM_MIXERS);
    RemapChannelsForProtocol(EATRG);
    RemapChannelsForProtocol(TAERG);
    MIXER_CalcChannels();
    while (MIXER_NextSound() >= 0) {
    }
    return 0;
}
