// FrSky X over the CC2500: the CRC-16, chip set-up and calibration, hop
// step, bind packets, data frames with channel scaling, the failsafe sweep,
// the acknowledge sequence, the FCC and EU formats, frames decoded into
// telemetry and the desktop's stand-in receiver, as bytes on the bus. Every
// value is worked out here from the packet format.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include "radio/hand_ids.h"
#include "headless_model.h"
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/frsky_telemetry.h"

using radio::Bytes;
using radio::run;
using radio::bytes_of;

// The table of the reflected CCITT polynomial: entry i is i shifted right
// eight times, 0x8408 XORed in for every 1 shifted out.
static std::vector<uint16_t> hand_table()
{
    // Built from the polynomial rather than copied, so a wrong entry in the protocol's own table
    // cannot be repeated here.
    std::vector<uint16_t> t(256);
    for (int i = 0; i < 256; i++) {
        uint16_t r = (uint16_t)i;
        for (int b = 0; b < 8; b++) {
            // The lowest bit has to be kept before the shift, which would otherwise lose it.
            int out = r & 1;
            r >>= 1;
            if (out)
                r ^= 0x8408;
        }
        t[i] = r;
    }
    return t;
}

// The register runs most significant byte first over the reflected table.
static uint16_t hand_crc16(const uint8_t *data, size_t len)
{
    // Built on the first call and kept for the later ones.
    static const std::vector<uint16_t> table = hand_table();
    uint16_t r = 0;
    // The register moves left although the table belongs to a right-shifting CRC, so a stock
    // reflected or unreflected CCITT routine would not give the same values. The top register byte
    // is XORed with the data byte to pick the entry. No data gives 0.
    for (size_t i = 0; i < len; i++)
        r = (uint16_t)((r << 8) ^ table[((r >> 8) ^ data[i]) & 0xFF]);
    return r;
}

TEST(FrskyXCrc, TableAndCheckValueAreTheDefinedOnes)
{
    std::vector<uint16_t> t = hand_table();
    // Entry 1 loses its single 1 on the first shift and becomes 0x8408; seven more shifts bring it
    // to 0x1189.
    EXPECT_EQ(std::vector<uint16_t>(t.begin(), t.begin() + 4), (std::vector<uint16_t>{0x0000, 0x1189, 0x2312, 0x329B}));
    const uint8_t nine[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Fixes the mixed form as a whole. A change of shift direction or table would miss this value
    // even if the four entries above stayed right.
    EXPECT_EQ(hand_crc16(nine, 9), 0x604A);
}

// Indexes 0 to 46 are the data hops. Index 47, radio channel 0, is the bind channel, and the last
// two entries appear just in the final group of the bind packets.
static const uint8_t HOP[50] = {
    2, 212, 187, 162, 137, 112, 87, 62, 37, 12, 222, 197, 172, 147, 122, 97, 72,
    47, 22, 232, 207, 182, 157, 132, 107, 82, 57, 32, 7, 217, 192, 167, 142, 117,
    92, 67, 42, 17, 227, 202, 177, 152, 127, 102, 77, 52, 27, 0, 29, 3,
};
static const uint8_t PATABLE_10MW = 0xA9;

// The hop step drawn from the id's generator: the first non-zero
// (step & 0xFEFEFEFE) mod 47.
static int hand_chanskip(uint32_t fixed_id)
{
    uint32_t s = radio::hand_serial_id(fixed_id);
    int skip = 0;
    // The generator is stepped at least once, and again for as long as the result is 0, because a
    // step of 0 would keep the radio on a single channel. The result lies between 1 and 46.
    while (skip == 0) {
        s = radio::hand_lfsr(s, 0);
        // The mask clears the lowest bit of each of the four bytes before the remainder is taken,
        // so a plain s mod 47 would give a different step.
        skip = (int)((s & 0xFEFEFEFEu) % 47);
    }
    return skip;
}

// The eight 12-bit slots of a data frame, from bytes 9-20.
static std::vector<int> slots(const Bytes &p)
{
    // The packet must have at least 21 bytes, which is not checked here; the tests assert how many
    // bursts of the right length they got before they call this.
    std::vector<int> v;
    for (int k = 0; k < 4; k++) {
        const uint8_t *q = &p[9 + 3 * k];
        // Three bytes hold two values. 1775 = 0x6EF and 273 = 0x111 travel as EF 16 11: the low
        // half of the middle byte tops the first value, and its high half is the bottom of the
        // second.
        v.push_back(q[0] | (q[1] & 0x0F) << 8);
        v.push_back(q[1] >> 4 | q[2] << 4);
    }
    return v;
}

class FrskyX : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module, the protocol and eight channels are fitted first, since loading the protocol
        // and setting options by name depend on them.
        radio::fit_model(CC2500, PROTOCOL_FRSKYX, 8);
        PROTOCOL_Load(1);
        MIXER_Init();
        TELEMETRY_Init();
        PROTOCOL_SetBindState(0);
    }
    void start(ProtoCmds cmd = PROTOCMD_INIT, uint32_t fixed_id = 0)
    {
        // Sets the model's fixed id and the expected radio id together, so the two cannot drift
        // apart. A fixed id put into Model beforehand is overwritten.
        Model.fixed_id = fixed_id;
        id = (uint16_t)radio::hand_serial_id(fixed_id);
        FRSKYX_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
    // n data cycles (four calls each); the frames sent.
    std::vector<Bytes> frames(int n, size_t len = 30) { return radio::bursts(run(4 * n), 0x7F, len); }
    // Holds 0 until start() has run, so expectations that use it must be built after that.
    uint16_t id = 0;
};

struct SetupCase {
    const char *name;
    int eu;
    int bind;
    // The writes that differ between the formats, which come first in the traffic. What follows is
    // the same for both.
    std::vector<Bytes> format_rows;
};

class FrskyXSetup : public FrskyX, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(FrskyXSetup, ChipSetUpCalibratesEveryHopThenSetsTheAddress)
{
    const SetupCase &c = GetParam();
    // Both options have to be set before the start, which reads them while it sets the chip up.
    ASSERT_TRUE(radio::set_option("Format", c.eu ? "EU" : "FCC"));
    ASSERT_TRUE(radio::set_option("Freq-Fine", -4));
    start(c.bind ? PROTOCMD_BIND : PROTOCMD_INIT);
    std::vector<Bytes> expect = c.format_rows;
    const std::vector<Bytes> shared = {
        {0x19, 0x16}, {0x1A, 0x6C}, {0x1B, 0x43}, {0x1C, 0x40}, {0x1D, 0x91}, {0x21, 0x56},
        {0x22, 0x10}, {0x23, 0xA9}, {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59},
        {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x03, 0x07}, {0x09, 0x00},
    };
    expect.insert(expect.end(), shared.begin(), shared.end());
    // The fine trim -4 as a byte. It is written here, before the calibration, and a second time
    // after it.
    expect.push_back({0x0C, 0xFC});
    expect.push_back({0x36});
    // Every hop goes through the same six steps: idle, channel, calibrate, then three reads. The
    // bind channel is calibrated last as the 48th.
    for (int h = 0; h <= 47; h++) {   // 47: the bind channel, radio channel 0
        expect.push_back({0x36});
        expect.push_back({0x0A, h == 47 ? (uint8_t)0 : HOP[h]});
        expect.push_back({0x33});
        // 0xA3 is register 0x23 with the read bit 0x80 set. The three results are kept for each
        // hop and written back when the radio moves there, as the data cycle test shows.
        expect.push_back({0xA3, 0x00});
        expect.push_back({0xA4, 0x00});
        expect.push_back({0xA5, 0x00});
    }
    expect.push_back({0x00, 0x2F});
    expect.push_back({0x02, 0x6F});
    expect.push_back({0x0C, 0xFC});
    expect.push_back({0x18, 0x08});
    // The address comes after the shared rows, which set it to 0x00: 0x03 for binding, otherwise
    // the low byte of the id.
    expect.push_back({0x09, c.bind ? (uint8_t)0x03 : (uint8_t)(id & 0xFF)});
    expect.push_back({0x07, 0x05});
    // The full traffic is compared, so the order of the steps and the absence of extra writes are
    // tested too.
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CC2500), 1);
    EXPECT_EQ(PROTOCOL_Binding(), c.bind ? PROTO_BIND_UNLIMITED : 0u);
}

// Two cases cover both formats and both bind states, because the format decides the leading rows
// and the bind state just the address and the reported state.
INSTANTIATE_TEST_SUITE_P(Formats, FrskyXSetup, ::testing::Values(
    SetupCase{"Fcc", 0, 0, {{0x02, 0x06}, {0x00, 0x06}, {0x17, 0x0C}, {0x18, 0x18}, {0x06, 0x1E},
                            {0x07, 0x04}, {0x08, 0x01}, {0x3E, 0xFF}, {0x0B, 0x0A}, {0x0C, 0x00},
                            {0x0D, 0x5C}, {0x0E, 0x76}, {0x0F, 0x27}, {0x10, 0x7B}, {0x11, 0x61},
                            {0x12, 0x13}, {0x13, 0x23}, {0x14, 0x7A}, {0x15, 0x51}}},
    SetupCase{"EuBinding", 1, 1, {{0x02, 0x06}, {0x00, 0x06}, {0x17, 0x0E}, {0x18, 0x18}, {0x06, 0x23},
                                  {0x07, 0x04}, {0x08, 0x01}, {0x3E, 0xFF}, {0x0B, 0x08}, {0x0C, 0x00},
                                  {0x0D, 0x5C}, {0x0E, 0x80}, {0x0F, 0x00}, {0x10, 0x7B}, {0x11, 0xF8},
                                  {0x12, 0x03}, {0x13, 0x23}, {0x14, 0x7A}, {0x15, 0x53}}}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::string(i.param.name); });

TEST_F(FrskyX, DataCycleSendsTurnsListensAndReads)
{
    // The answers must be in place before start(), where the calibration reads them. Hop h returns
    // 3h, 3h + 1 and 3h + 2, at most 143, so a value stored under the wrong hop or register would
    // be recognised.
    for (int h = 0; h < 48; h++) {   // calibration values read back per hop
        radio::answer(CC2500, 0xA3, {(uint8_t)(3 * h)});
        radio::answer(CC2500, 0xA4, {(uint8_t)(3 * h + 1)});
        radio::answer(CC2500, 0xA5, {(uint8_t)(3 * h + 2)});
    }
    start();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(4, &d);
    // Send, turn to reception, listen and read: the four delays add up to 9000 microseconds for
    // one frame.
    EXPECT_EQ(d, (std::vector<unsigned>{5500, 200, 3000, 300}));
    // The exact number guards the fixed positions used below: ten entries before the frame, three
    // around it and five for reception.
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 10),
              (std::vector<Bytes>{{0x00, 0x2F}, {0x02, 0x6F},                      // transmit
                                  {0x36}, {0x23, 0}, {0x24, 1}, {0x25, 2}, {0x0A, HOP[0]},   // hop 0
                                  {0x3E, PATABLE_10MW}, {0x3A}, {0x36}}));
    EXPECT_EQ(t[10], (Bytes{0x3B}));
    // The FIFO command and 30 packet bytes, the FCC size.
    EXPECT_EQ(t[11].size(), 31u);
    EXPECT_EQ(t[12], (Bytes{0x35}));
    // Receive mode, idle, receive; then the read step reads the receive
    // count (0 here: nothing to read).
    EXPECT_EQ(std::vector<Bytes>(t.begin() + 13, t.end()),
              (std::vector<Bytes>{{0x02, 0x2F}, {0x00, 0x6F}, {0x36}, {0x34}, {0xFB, 0x00}}));
}

TEST_F(FrskyX, DataFrameHeaderChannelsSequenceAndCrc)
{
    // The values include some beyond the normal range of 10000 on either side, so that both limits
    // of the scaling are reached.
    const int32_t ch[8] = {10000, -10000, 15000, 0, 5000, -5000, 0, -20000};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    start();
    int skip = hand_chanskip(0);
    // Two frames, because the halves alternate: the first carries channels 1-8, the second the
    // upper half.
    std::vector<Bytes> p = frames(2);
    ASSERT_EQ(p.size(), 2u);
    // v = ch * 751 / 10000 + 1024, within 1 .. 2046: 1775, 273, 2046 (2150),
    // 1024, 1399, 649, 1024, 1 (-478).
    const std::vector<int> expect = {1775, 273, 2046, 1024, 1399, 649, 1024, 1};
    // 0x1D = 29 is the number of bytes that follow. Byte 4 has the low two bits of the hop step
    // above a six-bit hop index, and byte 5 the rest of the step: a step of 23 splits into 3 and
    // 5.
    Bytes head = {0x1D, (uint8_t)(id & 0xFF), (uint8_t)(id >> 8), 0x02,
                  (uint8_t)((skip % 4) * 64 + 0), (uint8_t)(skip / 4), 0x10, 0x00, 0x00};
    EXPECT_EQ(Bytes(p[0].begin(), p[0].begin() + 9), head);
    EXPECT_EQ(slots(p[0]), expect);
    EXPECT_EQ(slots(p[1]), expect);   // eight channels: the upper half repeats them, no bit 11
    // The second frame has moved on by one step from index 0, so its index is the step itself.
    EXPECT_EQ(p[1][4], (skip % 4) * 64 + skip);
    EXPECT_EQ(p[0][21], 0x08);        // nothing received yet
    EXPECT_EQ(p[1][21], 0x08);
    EXPECT_EQ(Bytes(p[0].begin() + 22, p[0].begin() + 28), Bytes(6, 0));
    // The CRC covers bytes 3 to 27, leaving out the length and the id, and is sent high byte
    // first. Other quantities in the frame, such as the id, go low byte first.
    uint16_t crc = hand_crc16(&p[0][3], 25);
    EXPECT_EQ(p[0][28], crc >> 8);
    EXPECT_EQ(p[0][29], crc & 0xFF);
}

TEST_F(FrskyX, TwelveChannelsMarkTheUpperHalfAndRepeatBeyondTheModel)
{
    Model.num_channels = 12;
    // Each channel gets its own value, so a slot filled from the wrong channel cannot pass.
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1000;
    start();
    std::vector<Bytes> p = frames(2);
    ASSERT_EQ(p.size(), 2u);
    // Slots 8-11 carry channels 9-12 with bit 11 (2048 + v); slots 12-15 are
    // beyond the model: channels 5-8 again, without it.
    std::vector<int> upper;
    for (int i = 8; i < 12; i++)
        upper.push_back(2048 + i * 1000 * 751 / 10000 + 1024);
    for (int i = 4; i < 8; i++)
        upper.push_back(i * 1000 * 751 / 10000 + 1024);
    // A receiver tells the halves apart by bit 11, so the repeated channels 5-8 must come without
    // it even though they travel in the upper frame.
    EXPECT_EQ(slots(p[1]), upper);
    EXPECT_EQ(slots(p[1])[1], 2048 + 9000 * 751 / 10000 + 1024);
    Channels[9] = 0;
    // The next pair of frames again ends with an upper one. 3072 = 2048 + 1024 shows that the
    // channels are read afresh for each frame.
    EXPECT_EQ(slots(frames(2)[1])[1], 3072);
}

TEST_F(FrskyX, ChannelCountFromAFileBeyondTwelveIsTwelve)
{
    // The model asks for far more channels than a frame can hold. The expected frame is the
    // twelve-channel one, with channels 5-8 in the last four slots.
    Model.num_channels = 200;
    for (int i = 0; i < 12; i++)
        Channels[i] = 2000;
    start();
    std::vector<Bytes> p = frames(2);
    ASSERT_EQ(p.size(), 2u);
    int v = 2000 * 751 / 10000 + 1024;
    EXPECT_EQ(slots(p[1]), (std::vector<int>{2048 + v, 2048 + v, 2048 + v, 2048 + v, v, v, v, v}));
}

TEST_F(FrskyX, HopStepOf23GivesCounterThreeAndFive)
{
    // Searches for a fixed id with the wanted step. 23 = 5 * 4 + 3 puts a value other than 0 into
    // both parts of the split step.
    uint32_t fid = 1;
    while (hand_chanskip(fid) != 23)
        fid++;
    start(PROTOCMD_INIT, fid);
    std::vector<Bytes> t = run(4 * 28);
    std::vector<Bytes> p = radio::bursts(t, 0x7F, 30);
    ASSERT_EQ(p.size(), 28u);
    // Hop indexes 0, 23, 46, 22, 45, ..., the 28th is 27 * 23 mod 47 = 10.
    Bytes chans = radio::writes_of(t, 0x0A);
    for (int k = 0; k < 28; k++) {
        SCOPED_TRACE(k);
        // The index grows by 23 and wraps at 47, so the radio channel, the index sent and the
        // position in the table can be checked against each other.
        int channr = k * 23 % 47;
        EXPECT_EQ(chans[k], HOP[channr]);
        EXPECT_EQ(p[k][4], 3 * 64 + channr);
        EXPECT_EQ(p[k][5], 5);
    }
    // 27 * 23 = 621, which leaves 10 modulo 47; 3 * 64 + 10 = 202.
    EXPECT_EQ(p[27][4], 202);
}

struct FailsafeCase {
    const char *name;
    const char *option;
    std::vector<int> flagged;     // frames (from 1) with a failsafe value
    std::vector<int> values;      // the failsafe value each carries
};

class FrskyXFailsafe : public FrskyX, public ::testing::WithParamInterface<FailsafeCase> {};

TEST_P(FrskyXFailsafe, SweepSendsOneFailsafeValuePerFrameEvery64Frames)
{
    const FailsafeCase &c = GetParam();
    // Channel 2 has a failsafe of its own, given in percent, while the channels without the flag
    // take the value of the chosen option.
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = -100;   // -10000 * 751 / 10000 + 1024 = 273
    // Channel 10 lies beyond this eight-channel model, so its value must not turn up in the sweep.
    Model.limits[9].flags = CH_FAILSAFE_EN;
    Model.limits[9].failsafe = 50;     // 2048 + 375 + 1024
    ASSERT_TRUE(radio::set_option("Failsafe", c.option));
    for (int i = 0; i < 12; i++)
        Channels[i] = 1000;
    start();
    // Long enough for two complete sweeps, frames 67-74 and 141-148, and the pause between them.
    std::vector<Bytes> p = frames(160);
    ASSERT_EQ(p.size(), 160u);
    std::vector<int> flagged, values;
    for (int k = 0; k < 160; k++) {
        // Byte 7 is 0 in an ordinary frame.
        if (!p[k][7])
            continue;
        flagged.push_back(k + 1);
        // Flag 0x10 + 2j carries channel j's value in slot j of its half.
        values.push_back(slots(p[k])[(p[k][7] & 0x0F) / 2]);
    }
    EXPECT_EQ(flagged, c.flagged);
    EXPECT_EQ(values, c.values);
}

static std::vector<int> frames_from(int first, int n, int gap = 0)
{
    // Frame numbers from first, and a second run of the same length from gap unless gap is 0: (67,
    // 8, 141) gives 67 to 74 and 141 to 148.
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back(first + i);
    if (gap) {
        for (int i = 0; i < n; i++)
            v.push_back(gap + i);
    }
    return v;
}

// After 65 frames the next frame on the lower half starts the sweep (frame
// 67); it ends one frame after the last channel and the count starts again, so
// the next sweep starts at frame 141.
INSTANTIATE_TEST_SUITE_P(Options, FrskyXFailsafe, ::testing::Values(
    FailsafeCase{"Hold", "Hold", frames_from(67, 8, 141),
                 {2047, 273, 2047, 2047, 2047, 2047, 2047, 2047,
                  2047, 273, 2047, 2047, 2047, 2047, 2047, 2047}},
    FailsafeCase{"NoPulse", "NoPulse", frames_from(67, 8, 141),
                 {0, 273, 0, 0, 0, 0, 0, 0, 0, 273, 0, 0, 0, 0, 0, 0}},
    FailsafeCase{"RxSendsNone", "RX", {}, {}}),
    [](const ::testing::TestParamInfo<FailsafeCase> &i) { return std::string(i.param.name); });

TEST_F(FrskyX, TwelveChannelSweepMarksTheUpperChannels)
{
    // No failsafe option is set here; the values expected below are the Hold ones.
    Model.num_channels = 12;
    Model.limits[9].flags = CH_FAILSAFE_EN;
    Model.limits[9].failsafe = 50;
    start();
    std::vector<Bytes> p = frames(80);
    Bytes flags;
    std::vector<int> upper;
    // Index 66 is frame 67, the first of the sweep. The two frames after the twelfth value show
    // that the flags go back to 0.
    for (int k = 66; k < 80; k++) {
        flags.push_back(p[k][7]);
        // The flag numbers start again for channels 9-12, so bit 11 of the value is what marks
        // them as upper channels: 4095 = 2048 + 2047.
        if (k >= 66 + 8 && k < 66 + 12) {   // failsafe channels 8-11, slot (chan & 7) | offset
            int slot = ((k - 66) & 7);
            upper.push_back(slots(p[k])[slot]);
        }
    }
    // Frames 67-78: flags 0x10, 0x12 ... 0x1E, then around again 0x10 ... 0x16.
    EXPECT_EQ(flags, (Bytes{0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x10, 0x12, 0x14, 0x16, 0, 0}));
    // Hold for channels 9, 11, 12: 4095; channel 10: 2048 + 50 * 100 * 751 / 10000 + 1024.
    EXPECT_EQ(upper, (std::vector<int>{4095, 2048 + 375 + 1024, 4095, 4095}));
}

TEST_F(FrskyX, LastChannelCanCarryTheReceivedSignalStrength)
{
    // The strength goes into the last channel of the model, not of the frame: with six channels
    // that is slot 5.
    Model.num_channels = 6;
    ASSERT_TRUE(radio::set_option("RSSIChan", "LastChan"));
    Telemetry.value[TELEM_FRSKY_RSSI] = 50;
    start();
    std::vector<Bytes> p = frames(1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(slots(p[0])[5], 1050);   // 50 * 21
    // The neighbouring slot still carries its own channel, 0 scaled to 1024.
    EXPECT_EQ(slots(p[0])[4], 1024);
}

// A receiver frame: 0x0E, the id, bytes 3-12, their CRC, then the signal
// strength and link quality the chip appends.
static Bytes x_frame(uint16_t id, uint8_t b4, uint8_t b5, uint8_t rssi_byte, uint8_t lqi_byte, int crc_delta = 0)
{
    // 0x0E = 14 counts the bytes after the first up to the end of the CRC. With the two status
    // bytes the transfer is 17 bytes. b4 carries a measurement and b5 the sequence numbers.
    Bytes f = {0x0E, (uint8_t)(id & 0xFF), (uint8_t)(id >> 8), 0x02, b4, b5, 6, 7, 8, 9, 10, 11, 12};
    // The CRC covers the ten bytes from index 3 on. crc_delta spoils it without touching the data.
    uint16_t crc = (uint16_t)(hand_crc16(&f[3], 10) + crc_delta);
    f.push_back((uint8_t)(crc >> 8));
    f.push_back((uint8_t)crc);
    f.push_back(rssi_byte);
    f.push_back(lqi_byte);
    return f;
}

class FrskyXFrames : public FrskyX {
protected:
    // One data cycle, the frame answered in its read step; the traffic of that step.
    std::vector<Bytes> receive(uint8_t count, const Bytes &data)
    {
        // Send, turn and listen, so that the answers are waiting when the fourth call reads. It
        // has to begin at a cycle boundary and ends at one, so calls can follow each other or
        // frames().
        run(3);
        radio::answer(CC2500, 0xFB, {count});
        radio::answer(CC2500, 0xFF, data);
        return run(1);
    }
    void SetUp() override
    {
        FrskyX::SetUp();
        // Started here so that id is already valid when a test builds its frame.
        start();
    }
};

TEST_F(FrskyXFrames, VoltageFrameAndLinkValues)
{
    // 0x2D: no bit 7, a voltage of 45 * 10; 0xC5 = -59: -29 - 70.
    std::vector<Bytes> t = receive(17, x_frame(id, 0x2D, 0x00, 0xC5, 0x80 | 0x22));
    Bytes fifo = {0xFF};
    fifo.insert(fifo.end(), 17, 0x00);
    // The read takes exactly the 17 bytes reported by the count, and nothing else goes over the
    // bus in this step.
    EXPECT_EQ(t, (std::vector<Bytes>{{0xFB, 0x00}, fifo}));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x22);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -99);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
    // Byte 4 holds one of two measurements, told apart by bit 7, so a voltage frame must not mark
    // the signal strength as new.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
}

TEST_F(FrskyXFrames, SignalStrengthFrameHasBit7Set)
{
    // 0xBF without bit 7 is 63. The last status byte, 0x05, has bit 7 clear and the frame is still
    // taken: here the frame's own CRC decides, whereas the D8 frames depend on that bit.
    receive(17, x_frame(id, 0xBF, 0x00, 0x10, 0x05));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 63);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], 8 - 70);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
}

struct XRejectCase {
    const char *name;
    int count;
    int id_delta;
    // Replaces byte 0 after the frame is built. The CRC does not cover that byte, so a refusal can
    // come just from the check of the byte itself.
    uint8_t first;
    int crc_delta;
    // Bytes read from the FIFO, or -1 if it was not read.
    int fifo_read;
};

class FrskyXRejects : public FrskyXFrames, public ::testing::WithParamInterface<XRejectCase> {};

TEST_P(FrskyXRejects, BadFramesChangeNothing)
{
    const XRejectCase &c = GetParam();
    // The sequence byte 0x80 would restart the acknowledge sequence if the frame were taken, which
    // makes a wrongly accepted frame visible in the next frame sent as well.
    Bytes f = x_frame((uint16_t)(id + c.id_delta), 0x2D, 0x80, 0xC5, 0xA2, c.crc_delta);
    f[0] = c.first;
    std::vector<Bytes> t = receive((uint8_t)c.count, f);
    int read = -1;
    for (const Bytes &b : t) {
        if (b[0] == 0xFF)
            read = (int)b.size() - 1;
    }
    EXPECT_EQ(read, c.fifo_read);
    // Link quality and strength are appended by the chip even to a bad frame, so they too must
    // wait until the frame has passed its checks.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    // The acknowledge sequence is untouched too.
    std::vector<Bytes> p = frames(1);
    ASSERT_EQ(p.size(), 1u);
    // 0x08 is what is sent before anything has been received.
    EXPECT_EQ(p[0][21], 0x08);
}

// A short, foreign or damaged frame is read and then dropped. Counts of 0 and 34 are refused
// before the FIFO read.
INSTANTIATE_TEST_SUITE_P(Frames, FrskyXRejects, ::testing::Values(
    XRejectCase{"Short", 16, 0, 0x0E, 0, 16},
    XRejectCase{"WrongFirstByte", 17, 0, 0x0F, 0, 17},
    XRejectCase{"OtherId", 17, 1, 0x0E, 0, 17},
    XRejectCase{"BadCrc", 17, 0, 0x0E, 1, 17},
    XRejectCase{"NothingReceived", 0, 0, 0x0E, 0, -1},
    XRejectCase{"CountBeyondTheBufferIsNotRead", 34, 0, 0x0E, 0, -1}),
    [](const ::testing::TestParamInfo<XRejectCase> &i) { return std::string(i.param.name); });

TEST_F(FrskyXFrames, AcknowledgeSequenceRestartsAndCountsOn)
{
    receive(17, x_frame(id, 0x2D, 0x80, 0, 0));   // high nibble 8: restart
    std::vector<Bytes> p = frames(5);
    Bytes seq;
    for (const Bytes &f : p)
        seq.push_back(f[21]);
    // The high half restarts at 8 and then runs 1, 2, 3, 0, while the low half, the received
    // number, stays 0 because no further frame arrives.
    EXPECT_EQ(seq, (Bytes{0x80, 0x10, 0x20, 0x30, 0x00}));
    // Acknowledging 1 (bits 4-5) moves the received number on; 2 would not.
    receive(17, x_frame(id, 0x2D, 0x10, 0, 0));
    // The first of these frames moves the received number from 0 to 1. This one carries 3, which
    // does not follow 1, so the number stays where it is.
    receive(17, x_frame(id, 0x2D, 0x30, 0, 0));
    p = frames(1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][21] & 0x0F, 1);
}

TEST_F(FrskyX, DesktopReceiverFramesWithAMatchingCrcAreTaken)
{
    // Rewound so that window w reads recorded frame w, which the numbers below count on.
    EMU_FrskyTelemetryRestart();
    radio::fallback(EMU_FrskyTelemetryResponder);
    start();
    std::vector<int> taken;
    for (int w = 1; w <= 19; w++) {
        // Cleared before each window, since flags left by an earlier frame would make a refused
        // one look taken.
        Telemetry.updated[0] = Telemetry.updated[1] = 0;
        run(4);
        // Link quality is updated by both kinds of accepted frame, voltage and signal strength, so
        // its flag serves as the sign that a frame was taken.
        if (TELEMETRY_IsUpdated(TELEM_FRSKY_LQI))
            taken.push_back(w);
        if (w == 4) {   // 0e id id 02 bf ...: signal strength 0x3F, link quality 0xd3 & 0x7f
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x3F);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x53);
            // The cast applies before the division: 0xCA is -54, half of that is -27, and less 70
            // it gives -97.
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], (int8_t)0xCA / 2 - 70);
        }
        if (w == 9) {   // 0e id id 02 2d ...: 45 * 10
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
        }
    }
    EXPECT_EQ(taken, (std::vector<int>{4, 6, 9, 12, 15, 18}));
}

struct FormatCase {
    const char *name;
    const char *at_start;
    const char *while_running;
    size_t len;
};

class FrskyXFormat : public FrskyX, public ::testing::WithParamInterface<FormatCase> {};

// The length byte, the transfer and the CRC's place all follow the size the
// chip was set up for at start; a format changed while running waits for the
// next start.
TEST_P(FrskyXFormat, EveryPacketAgreesWithItsOwnLength)
{
    const FormatCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Format", c.at_start));
    start();
    // Changed after the start on purpose. The length expected below is still the one for at_start.
    ASSERT_TRUE(radio::set_option("Format", c.while_running));
    std::vector<Bytes> t = run(8);
    std::vector<Bytes> fifo;
    // The bursts are gathered at whatever length they have. Filtering by the expected length, as
    // frames() does, would hide a packet of the wrong size.
    for (const Bytes &b : t) {
        if (b[0] == 0x7F)
            fifo.push_back(Bytes(b.begin() + 1, b.end()));
    }
    ASSERT_EQ(fifo.size(), 2u);
    for (const Bytes &p : fifo) {
        EXPECT_EQ(p.size(), c.len);
        EXPECT_EQ(p[0], c.len - 1);
        // Length and id at the front and the CRC at the end take five bytes, so 25 are covered in
        // the FCC format and 28 in the EU format.
        uint16_t crc = hand_crc16(&p[3], c.len - 5);
        EXPECT_EQ(p[c.len - 2] << 8 | p[c.len - 1], crc);
    }
}

// The last two cases switch in both directions, so a packet that mixes the old size with the new
// length byte or CRC position would fail either way.
INSTANTIATE_TEST_SUITE_P(Formats, FrskyXFormat, ::testing::Values(
    FormatCase{"Fcc", "FCC", "FCC", 30},
    FormatCase{"Eu", "EU", "EU", 33},
    FormatCase{"FccTurnedEuWhileRunning", "FCC", "EU", 30},
    FormatCase{"EuTurnedFccWhileRunning", "EU", "FCC", 33}),
    [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

TEST_F(FrskyX, BindSendsFiftyPacketsOnTheBindChannelThenData)
{
    start(PROTOCMD_BIND);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(50, &d);
    EXPECT_EQ(d, std::vector<unsigned>(50, 9000));
    std::vector<Bytes> p = radio::bursts(t, 0x7F, 30);
    ASSERT_EQ(p.size(), 50u);
    // The bind channel is index 47 of the hop table, which is radio channel 0.
    EXPECT_EQ(radio::writes_of(t, 0x0A), Bytes(50, 0));
    // The first packet, the last group and the last packet; 49 mod 10 = 9, so the last packet
    // repeats the last group.
    for (int s : {0, 9, 49}) {
        SCOPED_TRACE(s);
        int b = (s % 10) * 5;
        // Bytes 1 and 2 are the fixed bind address, and the handset's id follows. Byte 1 matches
        // the 0x03 that the chip's address register holds during a bind.
        Bytes expect = {0x1D, 0x03, 0x01, (uint8_t)(id & 0xFF), (uint8_t)(id >> 8), (uint8_t)b};
        for (int i = 0; i < 5; i++)
            expect.push_back(HOP[b + i]);
        expect.push_back(0x02);
        expect.push_back(0x10);
        // Zeros fill the packet up to the CRC, which then takes bytes 28 and 29.
        expect.resize(28, 0);
        uint16_t crc = hand_crc16(&expect[3], 25);
        expect.push_back((uint8_t)(crc >> 8));
        expect.push_back((uint8_t)crc);
        EXPECT_EQ(p[s], expect);
    }
    EXPECT_EQ(Bytes(p[9].begin() + 6, p[9].begin() + 11), (Bytes{52, 27, 0, 29, 3}));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    d.clear();
    t = run(2, &d);
    // Unlike in the D8 form, ending the bind takes a call of its own with a delay of 100
    // microseconds, and the first data frame follows in the next call.
    EXPECT_EQ(d, (std::vector<unsigned>{100, 5500}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(radio::count(t, {0x09, (uint8_t)(id & 0xFF)}), 1);
    // A single channel write, for hop 0, also shows that the hops are not calibrated again after
    // the bind.
    EXPECT_EQ(radio::writes_of(t, 0x0A), (Bytes{HOP[0]}));
}

TEST_F(FrskyX, FineTrimFollowsAtTheNextDataFrame)
{
    start();
    run(4);
    ASSERT_TRUE(radio::set_option("Freq-Fine", 9));
    std::vector<Bytes> t = run(4);
    ASSERT_FALSE(t.empty());
    // The trim is the first write of the cycle, ahead of the switch to transmit, so the frame
    // already goes out on the corrected frequency.
    EXPECT_EQ(t[0], (Bytes{0x0C, 9}));
    EXPECT_TRUE(radio::writes_of(run(4), 0x0C).empty());
}

TEST_F(FrskyX, CommandsAnswerTheProtocolsFacts)
{
    // The frame format allows twelve channels, while a new model starts with eight.
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ((intptr_t)FRSKYX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    Model.proto_opts[1] = 0;
    const char *const *opts = (const char *const *)FRSKYX_Cmds(PROTOCMD_GETOPTIONS);
    // Asking for the options has a side effect: a gain of 0 in the model is replaced by 100. Other
    // values are left alone, as the 7 below shows.
    EXPECT_EQ(Model.proto_opts[1], 100);   // "AD2GAIN" 0 becomes 100
    Model.proto_opts[1] = 7;
    FRSKYX_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[1], 7);
    const char *names[5] = {"Failsafe", "AD2GAIN", "Freq-Fine", "Format", "RSSIChan"};
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 5);
    for (int i = 0; i < 5; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, names[i]);
        // The numeric limits are checked for the gain alone; for the other options the name is
        // enough.
        if (i == 1) {
            EXPECT_TRUE(o.numeric);
            EXPECT_EQ(o.max, 2000);
            EXPECT_EQ(o.step, 1);
            EXPECT_EQ(o.step_held, 10);
        }
    }
    Model.fixed_id = 9;
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_CURRENT_ID), 9u);
    start();
    EXPECT_EQ((intptr_t)FRSKYX_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    // Lets the chip's next reset fail, which the command has to report as -1.
    radio::reset_result(CC2500, 0);
    EXPECT_EQ((intptr_t)FRSKYX_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset

static const char FRSKYX_MODEL[] =
    "name=FrskyX test\n[radio]\nprotocol=FrskyX\nnum_channels=8\ntx_power=10mW\n\n"
    "[protocol_opts]\nFailsafe=RX\n\n"
    "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
    "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
    "[safety]\nAIL=zero\n";

TEST(FrskyXHandset, ModelTransmitsAFrameEveryNineMilliseconds)
{
    // The model sets Failsafe to RX, which sends no failsafe values. With a sweep running, the
    // slot of channel 2 could hold one of those and upset the comparisons at the end.
    HeadlessRun r = RunModelHeadless(FRSKYX_MODEL, "trace-spi trace.txt\nwait 1500\nchannels\n"
                                                          "key e 3\nwait 300\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    ASSERT_NE(before[1], after[1]);
    // The limits 1 and 2046 belong to the scaling, as in the frame tests above.
    auto scaled = [](int32_t v) { return std::max(1, std::min(2046, v * 751 / 10000 + 1024)); };

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CC2500", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    // The first row of the FCC set-up, so the trace begins with the chip's configuration.
    EXPECT_EQ(trace[0].bytes, (Bytes{0x02, 0x06}));
    int calibrations = 0, fifo_reads = 0;
    std::vector<unsigned> times;
    std::vector<int> sent;
    for (const auto &t : trace) {
        EXPECT_EQ(t.module, "CC2500");
        calibrations += t.bytes == Bytes{0x33};
        // The FIFO command and the 17 bytes of a receiver frame.
        fifo_reads += t.bytes.size() == 18 && t.bytes[0] == 0xFF;   // the stand-in receiver's frames
        if (t.bytes.size() == 31 && t.bytes[0] == 0x7F) {
            times.push_back(t.ms);
            // Slot 1 is channel 2 in either half, because an eight-channel model repeats its
            // channels in the upper frame. No frame has to be skipped.
            sent.push_back(slots(Bytes(t.bytes.begin() + 1, t.bytes.end()))[1]);
        }
    }
    // The 47 hops and the bind channel, once for the whole run: hopping uses the stored values and
    // does not calibrate again.
    EXPECT_EQ(calibrations, 48);
    ASSERT_GT(times.size(), 100u);
    EXPECT_GT(fifo_reads, 100);
    double span = times.back() - times.front();
    // One frame per 9000 microsecond cycle, counted as intervals between the first frame and the
    // last.
    EXPECT_NEAR((double)(times.size() - 1), span / 9.0, 2.0);
    // A quarter of the way through lies before the key presses, the last frame after them.
    EXPECT_EQ(sent[sent.size() / 4], scaled(before[1]));
    EXPECT_EQ(sent.back(), scaled(after[1]));
}
