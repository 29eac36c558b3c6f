// VUZE over the CYRF6936: register set-up, scan, ids, bind, data and failsafe
// packets, scrambling, telemetry frames and cadence, as bytes on the bus.
// The protocol's callback is called directly; every value is worked out here
// from the packet format.
#include <gtest/gtest.h>
#include <algorithm>
#include <string.h>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/vuze_telemetry.h"

using radio::Bytes;
using radio::run;

static const Bytes SOP0 = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
static const Bytes SOP7 = {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74};
// Bytes 0 to 3 scramble the packets, bytes 0 to 2 give the bound CRC seed and SOP code, and all
// six go into the auto-bind id.
static const Bytes MFG = {0x11, 0xC2, 0x33, 0x44, 0x55, 0x66};

// The values are positions in the option's list, where "On" comes first.
enum { TELEMETRY_ON = 0, TELEMETRY_OFF = 1 };

using radio::bytes_of;
using radio::count;
using radio::cyrf::channel_writes;
using radio::cyrf::packets;

// Scrambling as the packet format defines it: byte k (1-15) XOR m[(k-1) % 4].
static Bytes scrambled(Bytes p, const Bytes &m)
{
    // Byte 0, the packet type, stays readable. Byte 5 uses m[0] again and byte 15 uses m[2]. XOR
    // undoes itself, so the same function serves for sent packets and for made-up received frames.
    for (int k = 1; k < 16; k++)
        p[k] ^= m[(k - 1) % 4];
    return p;
}

// With telemetry off, as SetUp leaves it, each packet takes two callbacks, which is why many tests
// write run(2 * packets).
class Vuze : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(CYRF6936, PROTOCOL_VUZE, 8);
        ASSERT_TRUE(radio::set_option("Telemetry", "Off"));
        MIXER_Init();
        TELEMETRY_Init();
        // The bind state outlives a test, so it is cleared before the next one looks at it.
        PROTOCOL_SetBindState(0);
    }
    void start(uint32_t fixed_id, const Bytes &mfg = Bytes(6, 0))
    {
        Model.fixed_id = fixed_id;
        // The start reads the manufacturer id from register 0x25, so the answer has to be waiting
        // before PROTOCMD_INIT.
        radio::answer(CYRF6936, 0x25, mfg);
        VUZE_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 2400u);
    }
};

TEST_F(Vuze, StartResetsSetsUpScansAndArmsTheTimer)
{
    start(0);
    // A write is 0x80 | register, a read the bare register number: the {0x25, ...} entry reads the
    // six id bytes between the two writes to register 0x25.
    std::vector<Bytes> expect = {
        {0x9D, 0x38}, {0x83, 0x0F}, {0x86, 0x4A}, {0x8B, 0x00}, {0x90, 0xA4}, {0x91, 0x05},
        {0x92, 0x0E}, {0x9B, 0x55}, {0x9C, 0x05}, {0xB2, 0x3C}, {0xB5, 0x14}, {0xB9, 0x01},
        {0x9E, 0x10}, {0x9F, 0x00}, {0x81, 0x10}, {0xA7, 0x02}, {0xA8, 0x02},
        {0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00},       // manufacturer id
        {0x8F, 0x28}, {0x8E, 0x80},                                 // transmit
        {0x95, 0x00}, {0x96, 0x00},                                 // CRC seed 0
    };
    Bytes sop = {0xA2};
    sop.insert(sop.end(), SOP0.begin(), SOP0.end());
    expect.push_back(sop);
    std::vector<Bytes> scan = radio::cyrf::band_scan_traffic();   // ends in transmit mode
    expect.insert(expect.end(), scan.begin(), scan.end());
    // The scan on the desktop chip yields hop channels 4, 8 and 12, the numbers used throughout
    // these tests.
    expect.push_back({0x80, 0x04});                                 // first hop channel
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CYRF6936), 1);
}

TEST_F(Vuze, AutoBindIdComesFromHopChannelsAndManufacturerId)
{
    start(0);
    // The three hop channels side by side as bytes: 0x04080C.
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_CURRENT_ID), 4u * 65536 + 8 * 256 + 12);   // 264204
    EXPECT_GT(PROTOCOL_Binding(), 11900u);
    // Clears the record of the first start, so the second one runs with another manufacturer id on
    // a fresh radio.
    radio::reset();
    start(0, MFG);
    // ((4^0x11^0x44) << 16 | (8^0xC2^0x55) << 8 | (12^0x33^0x66)) mod 1000000
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_CURRENT_ID), (0x51u * 65536 + 0x9F * 256 + 0x59) % 1000000);
}

TEST_F(Vuze, AutoBindAlternatesBindAndDataPacketsThenSwitchesToBoundCodes)
{
    // A channel is sent as value * 1600 / 10000, cut toward zero: the magnitude in two bytes, low
    // byte first, and the sign as a bit of byte 9 (0x80 for the first of the four channels, 0x10
    // for the last). So -7 gives -1.12, sent as 1 with its sign bit, while -6 gives 0 without one.
    Channels[0] = 10000;   // 1600
    Channels[1] = -5000;   // 800, negative
    Channels[2] = -6;      // scales to 0: no sign
    Channels[3] = -7;      // scales to -1
    Channels[4] = 2500;    // 400
    Channels[5] = -10000;
    Channels[6] = 0;
    Channels[7] = 15000;   // 2400: beyond 100 % is sent unlimited
    start(0);
    // Eight callbacks are four packets: bind, channels 1-4, bind, channels 5-8.
    std::vector<Bytes> t = run(8);
    std::vector<Bytes> expect = {
        // bind: counter 3, hop channels, manufacturer id, countdown 3, next two hops, id 0x04080C
        {0x8A, 3, 0, 4, 8, 12, 0, 0, 0, 0, 0x03, 8, 12, 0x0C, 0x08, 0x04},
        {0x8B, 0x40, 0x06, 0x20, 0x03, 0x00, 0x00, 0x01, 0x00, 0x0B | 0x40 | 0x10, 0x02, 8, 12, 0x0C, 0x08, 0x04},
        {0x8A, 1, 0, 4, 8, 12, 0, 0, 0, 0, 0x01, 8, 12, 0x0C, 0x08, 0x04},
        {0x8C, 0x90, 0x01, 0x40, 0x06, 0x00, 0x00, 0x60, 0x09, 0x0B | 0x40, 0x00, 8, 12, 0x0C, 0x08, 0x04},
    };
    EXPECT_EQ(packets(t), expect);
    // The bind counts down one step per packet, 3, 2, 1, 0, so the fourth packet ends it.
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // After the fourth packet: bound CRC seed 0x0101 and SOP code 0 (all-zero id),
    // power, then the hop to channel 8.
    EXPECT_EQ(count(t, {0x95, 0x01}), 1);
    EXPECT_EQ(count(t, {0x96, 0x01}), 1);
    // A channel is kept for four packets, so only one hop has happened by now.
    EXPECT_EQ(channel_writes(t), (Bytes{8}));
    EXPECT_EQ(count(t, {0x83, TXPOWER_10mW}), 2);
}

TEST_F(Vuze, WithoutTransmitCompletionTheHandsetStillHopsOverAllThreeChannels)
{
    start(0);
    // Thirteen packets hop after the 4th, 8th and 12th, once round the three channels and back to
    // 4.
    std::vector<Bytes> t = run(2 * 13);
    EXPECT_EQ(channel_writes(t), (Bytes{8, 12, 4}));
    EXPECT_EQ(count(t, {0x95, 0x01}), 1);   // the bound codes once the bind ended
}

TEST_F(Vuze, BoundStartScramblesWithTheManufacturerId)
{
    Channels[0] = 10000;
    Channels[1] = -5000;
    // An id other than 0 counts as bound: no bind packets, and the bound codes are set during the
    // start itself.
    start(123456, MFG);   // id 0x01E240
    std::vector<Bytes> init = bytes_of(radio::take());
    // Bound codes: seed c = 0x11 + (0xC2 >> 6) + 0x33 = 0x47; SOP (0x11*4 + 0xC2 + 0x33) mod 256 mod 10 = 7.
    Bytes sop = {0xA2};
    sop.insert(sop.end(), SOP7.begin(), SOP7.end());
    // Only the end of the start is compared here; the register set-up and the scan come before it.
    // The seed is 17 + 3 + 51 = 71 = 0x47, and 68 + 194 + 51 = 313 gives 57, then 7.
    std::vector<Bytes> tail(init.end() - 7, init.end());
    EXPECT_EQ(tail, (std::vector<Bytes>{{0x8F, 0x28}, {0x8E, 0x80}, {0x95, 0x47}, {0x96, 0x47}, sop,
                                         {0x03, 0x00}, {0x83, TXPOWER_10mW}}));
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_CURRENT_ID), 123456u);
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);

    std::vector<Bytes> t = run(2);
    // 0x0B | 0x40 marks channel 2 as negative. In byte 10, 0x80 belongs to a bound start and 3 is
    // the number of packets still to come on this channel. The id follows low byte first: 0x40,
    // 0xE2, 0x01.
    Bytes plain = {0x8B, 0x40, 0x06, 0x20, 0x03, 0, 0, 0, 0, 0x0B | 0x40, 0x80 | 3, 8, 12, 0x40, 0xE2, 0x01};
    EXPECT_EQ(packets(t), (std::vector<Bytes>{scrambled(plain, MFG)}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Vuze, BindRequestFlagsTheNextFourDataPackets)
{
    start(777);   // 0x000309
    // Three ordinary packets go first, so the bind request arrives in the middle of normal
    // sending.
    run(2 * 3);
    VUZE_Cmds(PROTOCMD_BIND);
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> p = packets(run(2 * 6));
    ASSERT_EQ(p.size(), 6u);
    Bytes flags;
    // Keeps the two flag bits and drops the packet counter in the low bits, which changes from
    // packet to packet.
    for (const auto &pkt : p)
        flags.push_back(pkt[10] & 0xC0);
    // 0x80 stays on throughout; 0x40 marks the bind and ends with it after four packets.
    EXPECT_EQ(flags, (Bytes{0xC0, 0xC0, 0xC0, 0xC0, 0x80, 0x80}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Vuze, FailsafePacketsAlternateHalvesWithTwelveChannels)
{
    Model.num_channels = 12;
    Model.limits[1].flags = CH_FAILSAFE_EN;
    // Failsafe values go out as percent in one signed byte: -100 is 0x9C, 50 is 0x32.
    Model.limits[1].failsafe = -100;
    Model.limits[10].flags = CH_FAILSAFE_EN;
    Model.limits[10].failsafe = 50;
    Model.limits[3].failsafe = 20;   // not enabled: sent as 0
    start(777);
    // Every tenth packet carries failsafe values, so twenty packets hold one of each half.
    std::vector<Bytes> p = packets(run(2 * 20));
    ASSERT_EQ(p.size(), 20u);
    // Nine data packets, then the failsafe packet.
    EXPECT_EQ(p[0][0], 0xCB);
    EXPECT_EQ(p[8][0], 0xCD);
    // Byte 2 is channel 2, and 0x40 in byte 9 (0x80 >> 1) says its failsafe is enabled. This is
    // the second packet on channel 12, hence the counter 2 and the next hops 4 and 8.
    Bytes lower = {0xC7, 0, 0x9C, 0, 0, 0, 0, 0, 0, 0x40, 0x80 | 2, 4, 8, 0x09, 0x03, 0x00};
    EXPECT_EQ(p[9], lower);
    EXPECT_EQ(p[19][0], 0xC8);
    // The upper half starts at channel 9, so channel 11 is the third value and its enable bit is
    // 0x80 >> 2 = 0x20.
    EXPECT_EQ(Bytes(p[19].begin() + 1, p[19].begin() + 5), (Bytes{0, 0, 0x32, 0}));
    EXPECT_EQ(p[19][9], 0x20);
}

TEST_F(Vuze, FiveChannelModelSendsTwoGroupsOfFour)
{
    // Channels travel in groups of four: a fifth channel needs a second group, and the two take
    // turns.
    Model.num_channels = 5;
    start(777);
    std::vector<Bytes> p = packets(run(2 * 4));
    Bytes headers;
    for (const auto &pkt : p)
        headers.push_back(pkt[0]);
    EXPECT_EQ(headers, (Bytes{0x8B, 0x8C, 0x8B, 0x8C}));
}

TEST_F(Vuze, OversizedChannelCountIsCappedAtTwelve)
{
    Model.num_channels = 200;
    start(777);
    std::vector<Bytes> p = packets(run(2 * 4));
    Bytes headers;
    for (const auto &pkt : p)
        headers.push_back(pkt[0]);
    // Twelve channels make three groups before the first returns. More than eight channels also
    // add 0x40 to the packet type: 0x8B becomes 0xCB.
    EXPECT_EQ(headers, (Bytes{0xCB, 0xCC, 0xCD, 0xCB}));
}

struct CadenceCase {
    const char *name;
    // 0 starts an auto-bind, any other id a bound session.
    uint32_t fixed_id;
    int telemetry;
    // The delay returned by each callback, in microseconds; those of one packet add up to 2400.
    std::vector<unsigned> delays;
};

class VuzeCadence : public Vuze, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(VuzeCadence, EveryPacketPeriodIs2400Microseconds)
{
    const CadenceCase &c = GetParam();
    Model.proto_opts[0] = c.telemetry;
    start(c.fixed_id);
    std::vector<unsigned> delays;
    // One callback per expected delay, so both lists have the same length.
    run(c.delays.size(), &delays);
    EXPECT_EQ(delays, c.delays);
}

// The splits of the period are 1200 + 1200 without telemetry, 900 + 1300 + 200 with a listening
// step and 900 + 1500 without one. Four packets with three listening steps take 3 * 3 + 2 = 11
// callbacks, and then the pattern repeats on the next channel.
INSTANTIATE_TEST_SUITE_P(Options, VuzeCadence, ::testing::Values(
    CadenceCase{"TelemetryOff", 777, TELEMETRY_OFF, std::vector<unsigned>(16, 1200)},
    // Bound: listen after the first three packets on a channel, not after the fourth.
    CadenceCase{"TelemetryOnBound", 777, TELEMETRY_ON,
                {900, 1300, 200, 900, 1300, 200, 900, 1300, 200, 900, 1500,
                 900, 1300, 200, 900, 1300, 200, 900, 1300, 200, 900, 1500}},
    // Auto-bind: no listening while bind packets are being counted down.
    CadenceCase{"TelemetryOnAutoBind", 0, TELEMETRY_ON,
                {900, 1500, 900, 1500, 900, 1500, 900, 1500,
                 900, 1300, 200, 900, 1300, 200, 900, 1300, 200, 900, 1500}}),
    [](const ::testing::TestParamInfo<CadenceCase> &i) { return std::string(i.param.name); });

TEST_F(Vuze, AutoBindWithAManufacturerIdXorsTheBindIdAndScramblesDataPackets)
{
    Channels[0] = 10000;   // 1600
    start(0, MFG);
    // id ((4^0x11^0x44) << 16 | (8^0xC2^0x55) << 8 | (12^0x33^0x66)) = 0x519F59 = 5349209,
    // mod 1000000 = 349209 = 0x055419
    std::vector<Bytes> t = run(2 * 4);
    // Bytes 6 to 9 carry the four scrambling bytes in the clear, and the first three of them also
    // undo the XOR on the id: 0x19 ^ 0x11 is sent beside 0x11.
    Bytes bind = {0x8A, 3, 0, 4, 8, 12, 0x11, 0xC2, 0x33, 0x44, 0x03, 8, 12,
                  0x19 ^ 0x11, 0x54 ^ 0xC2, 0x05 ^ 0x33};   // not scrambled
    // The flag 0x80 is absent from byte 10, as in other data packets sent during an auto-bind.
    Bytes data = {0x8B, 0x40, 0x06, 0, 0, 0, 0, 0, 0, 0x0B, 0x02, 8, 12, 0x19, 0x54, 0x05};
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], bind);
    EXPECT_EQ(p[1], scrambled(data, MFG));
    // Bound codes after the fourth packet: seed 0x47 in both bytes, SOP code 7.
    EXPECT_EQ(count(t, {0x95, 0x47}), 1);
    EXPECT_EQ(count(t, {0x96, 0x47}), 1);
    Bytes sop = {0xA2};
    sop.insert(sop.end(), SOP7.begin(), SOP7.end());
    EXPECT_EQ(count(t, sop), 1);
}

TEST_F(Vuze, FailsafePacketsOfAnEightChannelModelAreAlwaysTheLowerHalf)
{
    start(777);
    std::vector<Bytes> p = packets(run(2 * 20));
    ASSERT_EQ(p.size(), 20u);
    // Eight channels fit in one half, so both failsafe packets have the same type, and without the
    // 0x40 of larger models.
    EXPECT_EQ(p[9][0], 0x87);
    EXPECT_EQ(p[19][0], 0x87);
}

struct PollCase {
    const char *name;
    int telemetry;
    // One value is handed out per read.
    Bytes status;   // CYRF_04_TX_IRQ_STATUS readings
    // How often the second callback reads the register.
    int reads;
};

class VuzePolling : public Vuze, public ::testing::WithParamInterface<PollCase> {};

TEST_P(VuzePolling, TransmitStatusIsPolledUntilCompleteOrTheLimit)
{
    const PollCase &c = GetParam();
    Model.proto_opts[0] = c.telemetry;
    start(777);
    // The first callback sends the packet; the second, below, waits for its completion.
    run(1);
    radio::answer(CYRF6936, 0x04, c.status);
    EXPECT_EQ(count(run(1), {0x04, 0x00}), c.reads);
}

// Bit 0x02 means complete and ends the polling at once. If it never comes, the limit is 21 reads
// without telemetry and 20 with it.
INSTANTIATE_TEST_SUITE_P(Callbacks, VuzePolling, ::testing::Values(
    PollCase{"WithoutTelemetryNeverComplete", TELEMETRY_OFF, {}, 21},
    PollCase{"WithoutTelemetryCompleteOnThirdRead", TELEMETRY_OFF, {0x00, 0x00, 0x02}, 3},
    PollCase{"WithTelemetryNeverComplete", TELEMETRY_ON, {}, 20},
    PollCase{"WithTelemetryCompleteOnFirstRead", TELEMETRY_ON, {0x02}, 1}),
    [](const ::testing::TestParamInfo<PollCase> &i) { return std::string(i.param.name); });

struct RecoverCase {
    const char *name;
    Bytes status;    // CYRF_04_TX_IRQ_STATUS readings
    // Bit 0x80 is "transmit go"; if it is still set after completion, the chip is stuck.
    uint8_t tx_ctrl;               // CYRF_02_TX_CTRL reading
    int recovers;
};

class VuzeRecovery : public Vuze, public ::testing::WithParamInterface<RecoverCase> {};

TEST_P(VuzeRecovery, TransmitErrorOrStuckGoResetsAndReconfiguresTheChip)
{
    const RecoverCase &c = GetParam();
    Model.proto_opts[0] = TELEMETRY_ON;
    start(777);
    run(1);
    radio::answer(CYRF6936, 0x04, c.status);
    radio::answer(CYRF6936, 0x02, {c.tx_ctrl});
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(2, &d);
    // The start accounts for one reset, each recovery for one more.
    EXPECT_EQ(radio::resets(CYRF6936), 1 + c.recovers);
    if (!c.recovers) {
        EXPECT_EQ(d, (std::vector<unsigned>{1300, 200}));   // listening as usual
        return;
    }
    // The start's register set-up, the bound codes (all-zero id: seed 0x0101,
    // SOP code 0, power 10 mW) and the current channel; no hop after the first
    // packet on a channel, so the next call transmits again.
    std::vector<Bytes> expect = {
        {0x9D, 0x38}, {0x83, 0x0F}, {0x86, 0x4A}, {0x8B, 0x00}, {0x90, 0xA4}, {0x91, 0x05},
        {0x92, 0x0E}, {0x9B, 0x55}, {0x9C, 0x05}, {0xB2, 0x3C}, {0xB5, 0x14}, {0xB9, 0x01},
        {0x9E, 0x10}, {0x9F, 0x00}, {0x81, 0x10}, {0xA7, 0x02}, {0xA8, 0x02},
        {0x8F, 0x28}, {0x8E, 0x80}, {0x95, 0x01}, {0x96, 0x01},
    };
    Bytes sop = {0xA2};
    sop.insert(sop.end(), SOP0.begin(), SOP0.end());
    expect.push_back(sop);
    expect.push_back({0x03, 0x00});
    expect.push_back({0x83, TXPOWER_10mW});
    expect.push_back({0x80, 4});
    // Looks for the first register write of the set-up; what comes before it is the polling and
    // the checks that led to the recovery.
    auto first = std::find(t.begin(), t.end(), Bytes{0x9D, 0x38});
    ASSERT_NE(first, t.end());
    // The min keeps the range inside t: if too little was sent, the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(std::vector<Bytes>(first, first + std::min<size_t>(expect.size(), t.end() - first)), expect);
    // After a recovery there is no listening step: the rest of the period is waited out in one
    // piece (900 + 1500 = 2400), and the next call sends a packet.
    EXPECT_EQ(d, (std::vector<unsigned>{1500, 900}));
}

// Twenty error readings cover every poll allowed with telemetry on, so the completion bit never
// turns up.
INSTANTIATE_TEST_SUITE_P(Telemetry, VuzeRecovery, ::testing::Values(
    RecoverCase{"ErrorWithoutCompletion", Bytes(20, 0x20), 0x00, 1},
    RecoverCase{"TransmitGoStillSet", {0x02}, 0x80, 1},
    RecoverCase{"CompleteAndIdle", {0x02}, 0x00, 0}),
    [](const ::testing::TestParamInfo<RecoverCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- telemetry

static const uint32_t ID = 0x01E240;   // 123456

// A frame as the receiver sends it: type, payload bytes 1-12, the id, scrambled.
static Bytes frame(uint8_t type, const char *payload, uint32_t id = ID)
{
    Bytes f(16, 0);
    f[0] = type;
    // Stops at the first zero byte, leaving the rest at 0. A payload with zeros between its values
    // cannot be passed this way; the voltage and rpm test builds its frame by hand.
    for (int i = 0; i < 12 && payload[i]; i++)
        f[1 + i] = (uint8_t)payload[i];
    // The low byte comes first, as in sent packets. The id has to match the model's, or the frame
    // is dropped.
    f[13] = id & 0xFF;
    f[14] = (id >> 8) & 0xFF;
    f[15] = (id >> 16) & 0xFF;
    return scrambled(f, MFG);
}

// Feeds one frame through the receive path of the listening step.
static void receive(uint8_t count, const Bytes &data)
{
    // Two readings are queued because completion alone (bit 1 without bit 0) makes the protocol
    // read the status a second time.
    radio::answer(CYRF6936, 0x07, {0x02, 0x02});   // receive complete, no error
    radio::answer(CYRF6936, 0x09, {count});
    radio::answer(CYRF6936, 0x21, data);
}

// SetUp stops one callback short of reading a frame, with the receiver already on. Each test then
// queues a frame or a status, and the next callback handles it.
class VuzeFrames : public Vuze {
protected:
    void SetUp() override
    {
        Vuze::SetUp();
        // Has to follow the base SetUp, which turns telemetry off, and precede the start.
        Model.proto_opts[0] = TELEMETRY_ON;
        start(ID, MFG);
        std::vector<unsigned> d;
        run(2, &d);                        // packet sent, receiver on
        // Confirms that the next callback is the listening step; with other delays the tests below
        // would feed the wrong one.
        ASSERT_EQ(d, (std::vector<unsigned>{900, 1300}));
    }
    std::vector<Bytes> listen(uint8_t count, const Bytes &data)
    {
        receive(count, data);
        std::vector<unsigned> d;
        std::vector<Bytes> t = run(1, &d);
        // 200 us is what remains of the packet period after 900 and 1300.
        EXPECT_EQ(d, (std::vector<unsigned>{200}));
        return t;
    }
};

TEST_F(VuzeFrames, ReceiveStepReadsCountAndBufferThenReturnsToTransmit)
{
    std::vector<Bytes> t = listen(16, frame('0', "\x32\0\0\0\0\0\0\0\0\0\0"));
    Bytes rx = {0x21};
    // Sixteen filler bytes clock the frame out of the chip; their number follows the count read
    // from register 9.
    rx.insert(rx.end(), 16, 0x00);
    // The count is read before the buffer, and the chip is back in transmit mode at the end, ready
    // for the next packet.
    EXPECT_EQ(t, (std::vector<Bytes>{{0x07, 0x00}, {0x07, 0x00}, {0x87, 0x80}, {0x09, 0x00}, rx,
                                      {0x8F, 0x28}, {0x8E, 0x80}}));
}

TEST_F(VuzeFrames, VoltageAndRpmFrameStoresNonZeroReadings)
{
    // Readings are two bytes each, low byte first: 50 in the first, 120 in the third, 100 in the
    // fourth. The last one is multiplied by 120 to give 12000 rpm.
    const char payload[12] = {50, 0, 0, 0, 120, 0, 100, 0, 0, 0, 0, 0};
    Bytes f(16, 0);
    f[0] = '0';
    for (int i = 0; i < 12; i++)
        f[1 + i] = (uint8_t)payload[i];
    f[13] = 0x40, f[14] = 0xE2, f[15] = 0x01;
    listen(16, scrambled(f, MFG));
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_VOLT1], 50);
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_VOLT3], 120);
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_RPM1], 100 * 120);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT1));
    // A reading of zero is not marked as updated.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT3));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_RPM1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_VUZE_RPM2));
}

TEST_F(VuzeFrames, TemperatureFrameSkipsMissingSensors)
{
    // 45, missing, 1 and 20 degrees: 0xFF stands for a sensor that is not fitted, and its value is
    // not marked as updated.
    listen(16, frame('1', "\x2D\xFF\x01\x14"));
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_TEMP1], 45);
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_TEMP4], 20);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_TEMP1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_VUZE_TEMP2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_TEMP3));
}

struct GpsCase {
    const char *name;
    uint8_t type;
    // Text as sent, up to twelve characters, without an end mark in the frame.
    const char *payload;
    int id;
    int32_t expect;
};

class VuzeGps : public VuzeFrames, public ::testing::WithParamInterface<GpsCase> {};

TEST_P(VuzeGps, GpsFramesDecodeTheirTextFields)
{
    const GpsCase &c = GetParam();
    listen(16, frame(c.type, c.payload));
    EXPECT_EQ(TELEMETRY_GetValue(c.id), c.expect);
    EXPECT_TRUE(TELEMETRY_IsUpdated(c.id));
}

INSTANTIATE_TEST_SUITE_P(Frames, VuzeGps, ::testing::Values(
    // 012 degrees 30.4567 minutes west
    GpsCase{"Longitude", '2', "01230.4567W", TELEM_GPS_LONG, -(12 * 3600000 + 30 * 60000 + 4567 * 6)},
    GpsCase{"Latitude", '3', "4507.1234N", TELEM_GPS_LAT, 45 * 3600000 + 7 * 60000 + 1234 * 6},
    GpsCase{"Altitude", '4', "123.45", TELEM_GPS_ALT, 123450},
    GpsCase{"AltitudeWithoutPoint", '4', "812", TELEM_GPS_ALT, 812},
    GpsCase{"Velocity", '5', "xxxxxx12.5", TELEM_GPS_SPEED, 12500},
    GpsCase{"Time", '6', "123456251224", TELEM_GPS_TIME,
            (int32_t)(24u * (1u << 26) + 12u * (1u << 22) + 25u * (1u << 17) + 12u * (1u << 12) + 34u * 64 + 56)}),
    [](const ::testing::TestParamInfo<GpsCase> &i) { return std::string(i.param.name); });

struct RejectCase {
    const char *name;
    // The length the chip reports, independent of how many bytes data holds.
    uint8_t count;
    Bytes data;
    int read_bytes;   // bytes read from the receive buffer
};

class VuzeRejects : public VuzeFrames, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(VuzeRejects, BadFramesAreIgnored)
{
    const RejectCase &c = GetParam();
    std::vector<Bytes> t = listen(c.count, c.data);
    // Stays -1 if the buffer is never read, which is what a frame longer than 16 bytes must lead
    // to.
    int read = -1;
    for (const auto &b : t) {
        // One less than the transfer, whose first byte is the command.
        if (b[0] == 0x21)
            read = b.size() - 1;
    }
    EXPECT_EQ(read, c.read_bytes);
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_VOLT1], 0);
    // Neither this voltage nor any other value may count as updated.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
}

// Each case spoils one property of a frame that would otherwise be accepted: the id, the type, or
// the length on either side of 16.
INSTANTIATE_TEST_SUITE_P(Frames, VuzeRejects, ::testing::Values(
    RejectCase{"WrongId", 16, frame('0', "\x32", ID + 1), 16},
    RejectCase{"WrongType", 16, frame(0x40, "\x32"), 16},
    RejectCase{"Short", 10, frame('0', "\x32"), 10},
    RejectCase{"LongerThanTheBufferIsNeverCopied", 17, frame('0', "\x32"), -1}),
    [](const ::testing::TestParamInfo<RejectCase> &i) { return std::string(i.param.name); });

struct RxStatusCase {
    const char *name;
    Bytes status;    // CYRF_07_RX_IRQ_STATUS readings
    // Reads expected before the protocol makes up its mind, one or two.
    int status_reads;
};

class VuzeRxStatus : public VuzeFrames, public ::testing::WithParamInterface<RxStatusCase> {};

TEST_P(VuzeRxStatus, ReceiveErrorOrNoCompletionReadsNoBuffer)
{
    const RxStatusCase &c = GetParam();
    radio::answer(CYRF6936, 0x07, c.status);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    // Status reads, then straight back to transmit: neither the count in register 9 nor the buffer
    // is touched.
    std::vector<Bytes> expect(c.status_reads, Bytes{0x07, 0x00});
    expect.push_back({0x8F, 0x28});
    expect.push_back({0x8E, 0x80});
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{200}));
}

INSTANTIATE_TEST_SUITE_P(Frames, VuzeRxStatus, ::testing::Values(
    // bit 1 without bit 0: read again and OR; bit 2 (error) then rejects the frame
    RxStatusCase{"ErrorFlagOnSecondRead", {0x02, 0x04}, 2},
    RxStatusCase{"ErrorFlagOnFirstRead", {0x06, 0x00}, 2},
    // bits 0 and 1 together: no second read, and not a clean completion
    RxStatusCase{"BothLowBits", {0x03}, 1},
    RxStatusCase{"NothingReceived", {0x00}, 1}),
    [](const ::testing::TestParamInfo<RxStatusCase> &i) { return std::string(i.param.name); });

TEST_F(VuzeFrames, WithoutAFrameTheDesktopMakesUpTelemetry)
{
    radio::fallback(EMU_VuzeTelemetryResponder);   // the desktop's stand-in receiver
    // SetUp has already reached the listening step, so one callback is enough.
    run(1);   // no receiver: the desktop makes the frame up
    EXPECT_EQ((uint32_t)Telemetry.updated[0], 0xFFu);
    EXPECT_EQ((uint32_t)Telemetry.updated[1], 0xFFu);
}

TEST_F(Vuze, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(VUZE_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_VUZE);
    // Off because SetUp chose it; the command reads the option at each call, so the change below
    // shows without a restart.
    EXPECT_EQ((intptr_t)VUZE_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    Model.proto_opts[0] = TELEMETRY_ON;
    EXPECT_EQ((intptr_t)VUZE_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    const char *const *opts = (const char *const *)VUZE_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[1], "On");
    EXPECT_STREQ(opts[2], "Off");
    // The first nullptr ends the values, the second the list of options.
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
}

TEST_F(Vuze, StopAndResetStopTheTimerAndReportTheChip)
{
    start(777);
    EXPECT_EQ((intptr_t)VUZE_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    // From here on the chip fails its reset, which the command reports as -1; the stop above still
    // had a working chip.
    radio::reset_result(CYRF6936, 0);
    EXPECT_EQ((intptr_t)VUZE_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset


using radio::TraceLine;

// Bytes 1-9 of the data packet for channels 1-4: magnitudes of value * 1600 / 10000
// and the sign bits.
static Bytes group0(const std::vector<int32_t> &ch)
{
    Bytes b;
    // The low bits of this byte are always 0x0B in a data packet; the four signs are added above
    // them.
    uint8_t sign = 0x0B;
    for (int i = 0; i < 4; i++) {
        int32_t v = ch[i] * 1600 / 10000;
        // Tested after scaling, so a small negative value that becomes 0 gets no sign bit, just as
        // in the protocol.
        if (v < 0) {
            sign |= 0x80 >> i;
            v = -v;
        }
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    b.push_back(sign);
    return b;
}

TEST(VuzeHandset, ShippedModelSendsItsChannelsAtThePacketRate)
{
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key q 2\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = group0(ParseChannels(lines[0]));
    Bytes after = group0(ParseChannels(lines[1]));
    // The key press must change the packet, or old and new values could not be told apart below.
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<TraceLine> trace = radio::run_trace(r, "CYRF6936", &stray);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(stray, 0);
    // Start: the register set-up, then the scan writes every channel 0-79 in turn.
    EXPECT_EQ(trace[0].bytes, (Bytes{0x9D, 0x38}));
    Bytes scan;
    for (const auto &t : trace) {
        // Stops after 80 channel writes, which keeps the later hops out of the scan list.
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80 && scan.size() < 80)
            scan.push_back(t.bytes[1]);
    }
    for (int i = 0; i < 80; i++)
        ASSERT_EQ(scan[i], i);

    // Packets: one every 2.4 ms; the channel 1-4 packets carry what `channels` printed.
    std::vector<unsigned> times;
    std::vector<Bytes> payloads;
    for (const auto &t : trace) {
        // The write command and a 16-byte packet make 17 bytes.
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0) {
            times.push_back(t.ms);
            // Takes packets for channels 1-4 only, and none from the first 200 ms. The slice is
            // packet bytes 1 to 9, the part group0 builds.
            if (t.bytes[1] == 0x8B && t.ms > trace[0].ms + 200)
                payloads.push_back(Bytes(t.bytes.begin() + 2, t.bytes.begin() + 11));
        }
    }
    ASSERT_GT(times.size(), 400u);
    unsigned span = times.back() - times.front();
    // n packets have n - 1 gaps of 2.4 ms between them.
    EXPECT_NEAR((double)(times.size() - 1), span / 2.4, 1.0);
    // Times are whole milliseconds, so a steady 2.4 ms shows as gaps of 2 or 3.
    for (size_t k = 1; k < times.size(); k++)
        EXPECT_TRUE(times[k] - times[k - 1] == 2 || times[k] - times[k - 1] == 3) << k;
    ASSERT_FALSE(payloads.empty());
    EXPECT_EQ(payloads.front(), before);
    EXPECT_EQ(payloads.back(), after);
    // Each packet holds the old values or the new ones, never a mixture of the two.
    for (const auto &p : payloads)
        EXPECT_TRUE(p == before || p == after);
}
