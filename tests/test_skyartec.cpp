// Skyartec over the CC2500: register set-up, the id as sync word, address
// and channel, bind and data packets, the twelve-step cycle and the end of
// the bind, as bytes on the bus. Every value is worked out here from the
// packet format.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include "headless_model.h"
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::run;
using radio::bytes_of;

// Each pair is a register address and its value, sent as a separate write. The order counts,
// because the start test compares the whole bus traffic with this list. The values at 0x04, 0x05,
// 0x09 and 0x0A do not last: the bind and data packets each write their own sync word, address and
// channel there.
static const std::vector<Bytes> SETUP = {
    {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F},
    {0x2B, 0x3F}, {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1},
    {0x10, 0x2D}, {0x11, 0x20}, {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD},
    {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10}, {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C},
    {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA}, {0x24, 0x0A}, {0x25, 0x00},
    {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x07, 0x05},
    {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
};

// Both ends are included, and indexes count from the packet's first byte, without the 0x7F FIFO
// command in front of it.
static uint8_t xor_of(const Bytes &b, int from, int to)
{
    uint8_t x = 0;
    for (int i = from; i <= to; i++)
        x ^= b[i];
    return x;
}

class Skyartec : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(CC2500, PROTOCOL_SKYARTEC, 7);
        MIXER_Init();
    }
    // The fixed id, and whatever the chip should answer at 0xF0 and 0xF1, must be in place before
    // this call, because INIT reads the chip. The callback is only armed here, so the next run(1)
    // is the first step of the cycle. A failed ASSERT leaves this helper but not the calling test.
    void start(uint32_t fixed_id = 0)
    {
        Model.fixed_id = fixed_id;
        SKYARTEC_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
    // The id as the bind packet carries it, most significant byte first.
    uint32_t bound_id()
    {
        // Valid only straight after start(), when the next callback sends the bind packet.
        std::vector<Bytes> p = radio::bursts(run(1), 0x7F, 12);
        // EXPECT, since gtest's ASSERT macros need a function returning void; the empty case is
        // handled in the return below.
        EXPECT_EQ(p.size(), 1u);
        // The top byte is cast first: promoted to a plain int, 0xB2 << 24 would not fit.
        return p.empty() ? 0 : (uint32_t)p[0][4] << 24 | p[0][5] << 16 | p[0][6] << 8 | p[0][7];
    }
};

TEST_F(Skyartec, StartSetsUpTheChipThenTransmitModePowerAndStrobes)
{
    // The two reads at the end of the expected list appear as the address followed by a 0 byte.
    start();
    std::vector<Bytes> expect = SETUP;
    for (const Bytes &b : std::vector<Bytes>{{0x00, 0x2F}, {0x02, 0x6F}, {0x3E, 0xA9},
                                             {0x3B}, {0x3A}, {0x32}, {0x36},
                                             {0xF0, 0x00}, {0xF1, 0x00}})   // part number, version
        expect.push_back(b);
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CC2500), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);   // no bind dialog
}

// partnum and version are the chip's answers at 0xF0 and 0xF1, and id is the result expected on
// the air. The name becomes part of the gtest name, so it may hold only letters, digits and
// underscores.
struct IdCase {
    const char *name;
    uint32_t fixed_id;
    uint8_t partnum, version;
    uint32_t id;
};

class SkyartecIds : public Skyartec, public ::testing::WithParamInterface<IdCase> {};

TEST_P(SkyartecIds, IdFromTheFixedIdOrTheChipWithZeroBytesFilled)
{
    const IdCase &c = GetParam();
    radio::answer(CC2500, 0xF0, {c.partnum});
    radio::answer(CC2500, 0xF1, {c.version});
    start(c.fixed_id);
    EXPECT_EQ(bound_id(), c.id);
}

// The seed 0xB2C54A2F is XORed with fixed_id and with fixed_id << 16. In the chip case bits 16-23
// are hit twice: 0xC5 ^ 0x03 ^ 0x08 = 0xCE, the 0x08 coming from 0x800 << 8.
INSTANTIATE_TEST_SUITE_P(Ids, SkyartecIds, ::testing::Values(
    // The desktop chip reads 0: the seed as it is.
    IdCase{"DesktopChip", 0, 0, 0, 0xB2C54A2Fu},
    // 0xB2C54A2F ^ (1 + (1 << 16)).
    IdCase{"FixedIdOne", 1, 0, 0, 0xB2C44A2Eu},
    // A fitted chip (part 0x80, version 0x03): ^ 0x80 << 24, ^ 0x03 << 16,
    // ^ (0x30 | 0x08) << 8, ^ (0x800 | 0) << 8 = 0x32CE722F.
    IdCase{"ChipPartAndVersion", 0, 0x80, 0x03, 0x32CE722Fu},
    // ^ 0x00C50000 (the shifted copy leaves 32 bits) clears bits 16-23: they
    // stay 0 and 0xC5 is ORed into the lowest byte, 0x2F | 0xC5 = 0xEF.
    IdCase{"ZeroByteFilledIntoTheLowest", 0x00C50000u, 0, 0, 0xB2004AEFu},
    // 0xB2C54A2F ^ 0x002F002F = 0xB2EA4A00: the lowest byte 0 becomes 0x2F.
    IdCase{"ZeroLowestByte", 0x2F, 0, 0, 0xB2EA4A2Fu}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(Skyartec, CycleIsSixTransmissionsEachFollowedByIdleAndPowerAtTheEnd)
{
    start();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12, &d);
    // Twelve steps of 3000 microseconds make a 36 ms cycle, with a packet on every second step.
    EXPECT_EQ(d, std::vector<unsigned>(12, 3000));
    EXPECT_EQ(radio::bursts(t, 0x7F, 12).size(), 1u);   // the bind packet
    EXPECT_EQ(radio::bursts(t, 0x7F, 20).size(), 5u);   // and five data packets
    EXPECT_EQ(radio::count(t, {0x36}), 6);
    EXPECT_EQ(t.back(), (Bytes{0x3E, 0xA9}));
    EXPECT_EQ(t[t.size() - 2], (Bytes{0x36}));
}

TEST_F(Skyartec, BindPacketGoesOutOnTheFixedAddress0x7D)
{
    start();   // id 0xB2C54A2F
    std::vector<Bytes> t = run(1);
    Bytes bind = {0x0B, 0x7D, 0x01, 0x01, 0xB2, 0xC5, 0x4A, 0x2F, 0x00, 0x00, 0xC5, 0x00};
    // The XOR starts at byte 3, so length, address and byte 2 are left out: 0x01 ^ 0xB2 ^ 0xC5 ^
    // 0x4A ^ 0x2F ^ 0xC5 = 0xD6.
    bind[11] = xor_of(bind, 3, 10);
    Bytes fifo = {0x7F};
    fifo.insert(fifo.end(), bind.begin(), bind.end());
    EXPECT_EQ(t, (std::vector<Bytes>{{0x04, 0x7D}, {0x05, 0x7D}, {0x09, 0x7D}, {0x0A, 0x7D},
                                      {0x3B}, fifo, {0x35}}));
}

TEST_F(Skyartec, DataPacketCarriesSevenChannelsOnTheIdsAddress)
{
    Model.num_channels = 3;   // all seven go out anyway
    const int32_t ch[7] = {10000, 0, -10000, 5000, -5000, 15000, -10100};
    for (int i = 0; i < 7; i++)
        Channels[i] = ch[i];
    start();
    run(2);   // the bind packet and its idle strobe
    std::vector<Bytes> t = run(1);
    // v = ch * 640 / 10000: +640 -> 1280, 0 -> 640, -640 -> 0, 320 -> 960,
    // -320 -> 320, 960 -> 1600 capped at 1280, -646 -> below -640 -> 0.
    Bytes data = {0x13, 0xC5, 0x01, 0x05, 0x00, 0x02, 0x80, 0x00, 0x00, 0x03, 0xC0,
                  0x01, 0x40, 0x05, 0x00, 0x00, 0x00, 0, 0, 0};
    // Byte 17 covers all seven channels, byte 18 leaves out the seventh. With these values both
    // come to 0; the next test uses values that tell them apart.
    data[17] = xor_of(data, 3, 16);
    data[18] = xor_of(data, 3, 14);
    // Sum of the high bytes of channels 1-6 only, here 0x10.
    data[19] = (uint8_t)(0x05 + 0x02 + 0x00 + 0x03 + 0x01 + 0x05);
    Bytes fifo = {0x7F};
    fifo.insert(fifo.end(), data.begin(), data.end());
    // Sync word from the id's low bytes, address bits 16-23, channel bits 24-31.
    EXPECT_EQ(t, (std::vector<Bytes>{{0x04, 0x2F}, {0x05, 0x4A}, {0x09, 0xC5}, {0x0A, 0xB2},
                                      {0x3B}, fifo, {0x35}}));
}

TEST_F(Skyartec, ChecksumsCoverTheirBytes)
{
    // All within full scale, so the formula below needs no limiting. Channel 7 becomes -448 + 640
    // = 192 = 0x00C0, which makes bytes 17 and 18 differ by 0xC0.
    const int32_t ch[7] = {1234, -4321, 777, 9999, -1, 3000, -7000};
    for (int i = 0; i < 7; i++)
        Channels[i] = ch[i];
    start(4242);
    run(2);
    std::vector<Bytes> p = radio::bursts(run(1), 0x7F, 20);
    ASSERT_EQ(p.size(), 1u);
    for (int i = 0; i < 7; i++) {
        // Division truncates towards zero: -4321 gives -276 and so 364, and -1 gives exactly the
        // centre, 640.
        int32_t v = ch[i] * 640 / 10000 + 640;
        EXPECT_EQ(p[0][3 + 2 * i] << 8 | p[0][4 + 2 * i], v) << i;
    }
    EXPECT_EQ(p[0][17], xor_of(p[0], 3, 16));
    EXPECT_EQ(p[0][18], xor_of(p[0], 3, 14));
    EXPECT_EQ(p[0][19], (uint8_t)(p[0][3] + p[0][5] + p[0][7] + p[0][9] + p[0][11] + p[0][13]));
}

TEST_F(Skyartec, BindEndsAfterTenThousandCyclesWithOneLine)
{
    start();
    // One cycle short of the end. Output is captured only around the last one, so a bind ending
    // earlier would leave the captured text empty.
    for (int k = 0; k < 9999; k++)
        run(12);
    testing::internal::CaptureStdout();
    std::vector<Bytes> last = run(12);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Done binding\n");
    EXPECT_EQ(radio::bursts(last, 0x7F, 12).size(), 1u);
    std::vector<Bytes> after = run(12);
    EXPECT_EQ(radio::bursts(after, 0x7F, 12).size(), 0u);
    // The slot of the bind packet now carries a sixth data packet.
    EXPECT_EQ(radio::bursts(after, 0x7F, 20).size(), 6u);
}

TEST_F(Skyartec, BindButtonRestartsTheSameWay)
{
    start();
    run(24);
    SKYARTEC_Cmds(PROTOCMD_BIND);
    // A running cycle steps every 3000 microseconds, so the 10000 shows a fresh start.
    EXPECT_EQ(radio::first_delay(), 10000u);
    EXPECT_EQ(radio::bursts(run(12), 0x7F, 12).size(), 1u);
}

TEST_F(Skyartec, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_NUMCHAN), 7u);
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 7u);
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_GETOPTIONS), 0u);
    // The cast to a signed type lets negative answers, such as the -1 of a failed reset below,
    // compare as such.
    EXPECT_EQ((intptr_t)SKYARTEC_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 55;
    // Answered from the model, before any INIT.
    EXPECT_EQ(SKYARTEC_Cmds(PROTOCMD_CURRENT_ID), 55u);
    start();
    EXPECT_EQ((intptr_t)SKYARTEC_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(CC2500, 0);
    EXPECT_EQ((intptr_t)SKYARTEC_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset

static const char SKYARTEC_MODEL[] =
    "name=Skyartec test\n[radio]\nprotocol=Skyartec\nnum_channels=7\ntx_power=10mW\n\n"
    "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
    "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
    "[safety]\nAIL=zero\n";

TEST(SkyartecHandset, ModelTransmitsSixPacketsEvery36Milliseconds)
{
    HeadlessRun r = RunModelHeadless(SKYARTEC_MODEL, "trace-spi trace.txt\nwait 1000\nchannels\n"
                                                            "key e 3\nwait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    // The key press must move the elevator, or the two comparisons at the end could not tell old
    // values from new.
    ASSERT_NE(before[1], after[1]);
    // Rebuilds the 14 channel bytes of a data packet from the printed channels, limited to 0..1280
    // and high byte first.
    auto sent = [](const std::vector<int32_t> &ch) {
        Bytes b;
        for (int i = 0; i < 7; i++) {
            int32_t v = ch[i] * 640 / 10000;
            v = v < -640 ? 0 : std::min(v + 640, 1280);
            b.push_back((uint8_t)(v >> 8));
            b.push_back((uint8_t)v);
        }
        return b;
    };

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CC2500", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].module, "CC2500");
    EXPECT_EQ(trace[0].bytes, (Bytes{0x16, 0x07}));
    std::vector<unsigned> times;
    std::vector<Bytes> data;
    int binds = 0;
    for (const auto &t : trace) {
        EXPECT_EQ(t.module, "CC2500");
        if (t.bytes[0] != 0x7F)
            continue;
        times.push_back(t.ms);
        // Sizes include the 0x7F command: 1 + 12 for a bind packet, 1 + 20 for data. Channel bytes
        // 3-16 of the packet therefore sit at 4-17 here.
        if (t.bytes.size() == 13)
            binds++;
        else if (t.bytes.size() == 21)
            data.push_back(Bytes(t.bytes.begin() + 4, t.bytes.begin() + 18));
    }
    ASSERT_GT(times.size(), 150u);
    double span = times.back() - times.front();
    EXPECT_NEAR((double)(times.size() - 1), span / 6.0, 2.0);   // one every 6 ms
    // Binding lasts 10000 cycles of 36 ms, 360 seconds, so this run of about a second stays in it
    // and one packet in six is a bind packet.
    EXPECT_NEAR(binds, (int)times.size() / 6, 1);
    ASSERT_FALSE(data.empty());
    // A quarter of the way in lies well inside the first 1000 ms wait, before the key press; the
    // last packet comes after it.
    EXPECT_EQ(data[data.size() / 4], sent(before));
    EXPECT_EQ(data.back(), sent(after));
}
