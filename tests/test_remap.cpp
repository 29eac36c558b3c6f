// Channel order by protocol: everything on output channels 1-5 follows its
// function to the channel the new protocol expects.
#include <gtest/gtest.h>
#include <string.h>

#include "config/model_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "remap_channels.h"

namespace {

const uint8_t CH1 = 15, INV = 0x80;

Mixer line(uint8_t src, uint8_t dest)
{
    Mixer m = {};
    m.src = src;
    m.dest = dest;
    m.scalar = 100;
    return m;
}

void set_elem(int i, unsigned type, uint8_t src)
{
    elem &e = Model.pagecfg2.elem[i];
    memset(&e, 0, sizeof(e));
    uint32_t word = 10 | (20u << 9) | (type << 18);   // x 10, y 20
    e.blob[0] = word & 0xFF;
    e.blob[1] = (word >> 8) & 0xFF;
    e.blob[2] = (word >> 16) & 0xFF;
    e.src = src;
}

class Remap : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_model(1);
        memset(Model.mixers, 0, sizeof(Model.mixers));
        MIXER_Init();
        // channel k (0-11) is recognisable by its template, limit and safety
        for (int k = 0; k < NUM_OUT_CHANNELS; k++) {
            Model.templates[k] = k % 2 ? MIXERTEMPLATE_COMPLEX : MIXERTEMPLATE_SIMPLE;
            Model.limits[k].max = (uint8_t)(100 + k);
            Model.limits[k].safetysw = (uint8_t)(k + 1);
            Model.safety[CH1 + k] = (uint8_t)(k % 4);
        }
        for (int k = NUM_OUT_CHANNELS; k < NUM_CHANNELS; k++)
            Model.templates[k] = MIXERTEMPLATE_COMPLEX;
    }
    // The channel (by its marks) now stored at output channel k.
    int marks_of(int k) { return Model.limits[k].max - 100; }
};

TEST_F(Remap, FromEATRGToAETRGSwapsChannelsOneAndTwo)
{
    Model.protocol = PROTOCOL_FLYSKY;   // AETRG
    Model.mixers[0] = line(2, 0);       // elevator on channel 1
    Model.mixers[1] = line(1, 1);       // aileron on channel 2
    Model.mixers[2] = line(3, 2);
    RemapChannelsForProtocol(EATRG);
    EXPECT_EQ(Model.mixers[0].dest, 0);
    EXPECT_EQ(Model.mixers[0].src, 1);  // aileron now first after reordering
    EXPECT_EQ(Model.mixers[1].dest, 1);
    EXPECT_EQ(Model.mixers[1].src, 2);
    EXPECT_EQ(Model.mixers[2].dest, 2);
    const int expect[NUM_OUT_CHANNELS] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int k = 0; k < NUM_OUT_CHANNELS; k++) {
        EXPECT_EQ(marks_of(k), expect[k]) << k;
        EXPECT_EQ(Model.limits[k].safetysw, expect[k] + 1) << k;
        EXPECT_EQ(Model.safety[CH1 + k], expect[k] % 4) << k;
        EXPECT_EQ(Model.templates[k], expect[k] % 2 ? MIXERTEMPLATE_COMPLEX : MIXERTEMPLATE_SIMPLE) << k;
    }
}

TEST_F(Remap, FromAETRGToTAERGPutsThrottleOnChannelOne)
{
    Model.protocol = PROTOCOL_DSM2;     // TAERG
    Model.mixers[0] = line(1, 0);       // aileron
    Model.mixers[1] = line(2, 1);       // elevator
    Model.mixers[2] = line(3, 2);       // throttle
    Model.mixers[3] = line(3, 2);
    Model.mixers[4] = line(4, 3);
    Model.mixers[5] = line(5, 7);       // channel 8 stays
    Model.mixers[6] = line(6, 12);      // virtual channels stay
    RemapChannelsForProtocol(AETRG);
    const uint8_t expect_src[] = {3, 3, 1, 2, 4, 5, 6};
    const uint8_t expect_dest[] = {0, 0, 1, 2, 3, 7, 12};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(Model.mixers[i].src, expect_src[i]) << i;
        EXPECT_EQ(Model.mixers[i].dest, expect_dest[i]) << i;
    }
    EXPECT_EQ(Model.mixers[7].src, 0);
    // the throttle channel's limit (end points, safety switch) and template went along
    const int expect[NUM_OUT_CHANNELS] = {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int k = 0; k < NUM_OUT_CHANNELS; k++) {
        EXPECT_EQ(marks_of(k), expect[k]) << k;
        EXPECT_EQ(Model.limits[k].safetysw, expect[k] + 1) << k;
        EXPECT_EQ(Model.safety[CH1 + k], expect[k] % 4) << k;
    }
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);    // was channel 3's
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_SIMPLE);    // was channel 1's
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_COMPLEX);   // was channel 2's
}

TEST_F(Remap, TimersTrimsAndLayoutFollowTheirChannel)
{
    Model.protocol = PROTOCOL_DSM2;     // from AETRG: 1->2, 2->3, 3->1
    Model.timer[0].src = CH1 + 2;       // started by channel 3
    Model.timer[0].resetsrc = CH1;
    Model.timer[1].src = (CH1 + 2) | INV;   // inverted: not moved
    Model.timer[2].src = CH1 + 5;       // channel 6: not moved
    Model.trims[0].src = CH1 + 1;
    Model.trims[0].sw = CH1 + 2;
    Model.trims[1].src = 3;             // a stick, not a channel
    set_elem(0, 2, CH1 + 2);            // toggle: source numbering
    set_elem(1, 0, 33 + 2);             // small box: channel 3 is 35
    set_elem(2, 1, 33 + 0);             // big box
    set_elem(3, 3, 1 + 2);              // bar graph: channel 3 is 3
    set_elem(4, 4, 3);                  // vertical trim 3: not a channel
    set_elem(5, 0, 3);                  // small box of a telemetry value: unchanged
    set_elem(26, 2, CH1 + 1);           // the last element too
    RemapChannelsForProtocol(AETRG);
    EXPECT_EQ(Model.timer[0].src, CH1 + 0);
    EXPECT_EQ(Model.timer[0].resetsrc, CH1 + 1);
    EXPECT_EQ(Model.timer[1].src, (CH1 + 2) | INV);
    EXPECT_EQ(Model.timer[2].src, CH1 + 5);
    EXPECT_EQ(Model.trims[0].src, CH1 + 2);
    EXPECT_EQ(Model.trims[0].sw, CH1 + 0);
    EXPECT_EQ(Model.trims[1].src, 3);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, CH1 + 0);
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 33 + 0);
    EXPECT_EQ(Model.pagecfg2.elem[2].src, 33 + 1);
    EXPECT_EQ(Model.pagecfg2.elem[3].src, 1 + 0);
    EXPECT_EQ(Model.pagecfg2.elem[4].src, 3);
    EXPECT_EQ(Model.pagecfg2.elem[5].src, 3);
    EXPECT_EQ(Model.pagecfg2.elem[26].src, CH1 + 2);
    EXPECT_EQ(Model.pagecfg2.elem[0].blob[0], 10);   // position and type untouched
}

TEST_F(Remap, NothingMovesWithoutTwoDifferentOrders)
{
    Model.mixers[0] = line(2, 0);
    Model.mixers[1] = line(1, 1);
    Model.timer[0].src = CH1;
    ModelRecord before;
    struct { Protocols proto; const uint8_t *oldmap; } cases[] = {
        {PROTOCOL_PPM, AETRG},         // the new protocol has no order
        {PROTOCOL_FLYSKY, nullptr},    // the model's old order is unknown
        {PROTOCOL_FLYSKY, AETRG},      // the same order
        {(Protocols)200, AETRG},       // no such protocol
    };
    for (auto &c : cases) {
        Model.protocol = c.proto;
        memcpy(&before, &Model, sizeof(Model));
        RemapChannelsForProtocol(c.oldmap);
        EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0) << (int)c.proto;
    }
}

TEST_F(Remap, OnlyLinesBeforeTheFirstEmptyOneAreMoved)
{
    Model.protocol = PROTOCOL_FLYSKY;   // from EATRG: 0 <-> 1
    Model.mixers[0] = line(1, 0);
    Model.mixers[1] = line(0, 0);       // ends the list
    Model.mixers[2] = line(2, 0);       // left behind the gap: compaction keeps it, unmoved
    RemapChannelsForProtocol(EATRG);
    EXPECT_EQ(Model.mixers[0].src, 2);
    EXPECT_EQ(Model.mixers[0].dest, 0);
    EXPECT_EQ(Model.mixers[1].src, 1);
    EXPECT_EQ(Model.mixers[1].dest, 1);
}

}  // namespace
