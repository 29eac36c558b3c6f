// Moves a model's channel-related settings from one protocol channel order to
// another, so that every function lands on the channel the receiver expects.
#include "remap_channels.h"

#include <string.h>

#include "config/layout.h"
#include "config/model_record.h"
#include "mixer.h"
#include "protocol/protocol.h"

#define REMAP_CHANNELS PROTO_MAP_LEN   // output channels 1-5 take part

// If val is offset + i for a channel i of 0-4, the moved channel offset + chmap[i].
// Only the exact byte matches: an inverted source stays where it is.
static uint8_t _map_inp(const uint8_t *chmap, uint8_t val, unsigned offset)
{
    if (val >= offset && val < offset + REMAP_CHANNELS)
        return (uint8_t)(offset + chmap[val - offset]);
    return val;
}

static uint8_t map_inp(const uint8_t *chmap, uint8_t val)
{
    return _map_inp(chmap, val, MIXER_SRC_CHANNEL1);
}

void RemapChannelsForProtocol(const uint8_t *oldmap)
{
    unsigned proto = Model.protocol;
    const uint8_t *newmap = proto < PROTOCOL_COUNT ? ProtocolChannelMap[proto] : nullptr;
    if (!oldmap || !newmap || memcmp(oldmap, newmap, REMAP_CHANNELS) == 0)
        return;

    // chmap[i]: the position in the new order of the input at old position i.
    uint8_t chmap[REMAP_CHANNELS];
    for (unsigned i = 0; i < REMAP_CHANNELS; i++) {
        chmap[i] = (uint8_t)i;   // an input missing from the new order stays put
        for (unsigned j = 0; j < REMAP_CHANNELS; j++) {
            if (newmap[j] == oldmap[i]) {
                chmap[i] = (uint8_t)j;
                break;
            }
        }
    }

    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Mixer *m = &Model.mixers[i];
        if (m->src == 0)
            break;
        if (m->dest < REMAP_CHANNELS)
            m->dest = chmap[m->dest];
    }

    uint8_t templates[REMAP_CHANNELS];
    Limit limits[REMAP_CHANNELS];
    uint8_t safety[REMAP_CHANNELS];
    memcpy(templates, Model.templates, sizeof(templates));
    memcpy(limits, Model.limits, sizeof(limits));
    memcpy(safety, &Model.safety[MIXER_SRC_CHANNEL1], sizeof(safety));
    for (unsigned k = 0; k < REMAP_CHANNELS; k++) {
        Model.templates[chmap[k]] = templates[k];
        Model.limits[chmap[k]] = limits[k];
        Model.safety[MIXER_SRC_CHANNEL1 + chmap[k]] = safety[k];
    }

    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        Model.trims[i].src = map_inp(chmap, Model.trims[i].src);
        Model.trims[i].sw = map_inp(chmap, Model.trims[i].sw);
    }
    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        Model.timer[i].src = map_inp(chmap, Model.timer[i].src);
        Model.timer[i].resetsrc = map_inp(chmap, Model.timer[i].resetsrc);
    }
    for (unsigned i = 0; i < NUM_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        switch (ELEM_TYPE(e)) {
        case ELEM_TOGGLE:
            e->src = map_inp(chmap, e->src);
            break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            e->src = _map_inp(chmap, e->src, BOX_SRC_CHAN1);
            break;
        case ELEM_BAR:
            e->src = _map_inp(chmap, e->src, BAR_SRC_CHAN1);
            break;
        default:
            break;
        }
    }
    MIXER_SetMixers(nullptr, 0);
}
