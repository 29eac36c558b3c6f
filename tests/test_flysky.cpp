// FlySky over the A7105: register set-up and calibration, ids and hop lists,
// bind and data packets, the four "WLToys ext." variants, cadence, power
// changes, bad input and a chip that never calibrates, as bytes on the bus.
// Every expected value is worked out here from the packet format.
#include <gtest/gtest.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "a7105_traffic.h"
#include "headless_run.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"

using radio::Bytes;
using radio::run;
using a7105::packets;
using a7105::packet_channels;
using a7105::word;

#define PACKET_LEN 21

// The register table in address order, 0xFF where a register is left alone.
static const Bytes REGS = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};

class Flysky : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(A7105, PROTOCOL_FLYSKY, 8);
        MIXER_Init();
        PROTOCOL_SetBindState(0);
    }
    void start(uint32_t fixed_id, const char *ext = "Off")
    {
        Model.fixed_id = fixed_id;
        ASSERT_TRUE(radio::set_option("WLToys ext.", ext));
        FLYSKY_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 2400u);
    }
};

// The whole start: id, table, IF calibration (read once, then polled), VCO
// calibration at both band ends, transmit mode and power, then the power again.
static std::vector<Bytes> setup_traffic(const Bytes &regs, uint8_t power)
{
    std::vector<Bytes> t = {a7105::id_write(0x5475C52A)};
    a7105::append(t, a7105::table_writes(regs));
    a7105::append(t, {{0xA0}, {0x02, 0x01}, {0x42}, {0x42}, {0x62},
                      {0x24, 0x13}, {0x26, 0x3B},
                      {0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
                      {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
                      {0x25, 0x08}, {0x0B, 0x33}, {0x0C, 0x31}, {0x28, power}, {0xA0},
                      {0x28, power}});
    return t;
}

TEST_F(Flysky, StartWritesTheTableCalibratesAndArmsTheTimer)
{
    start(123456);
    EXPECT_EQ(radio::bytes_of(radio::take()), setup_traffic(REGS, 0x0D));
    EXPECT_EQ(radio::resets(A7105), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);   // a fixed id: no bind
}

TEST_F(Flysky, Cx20ChangesThreeRegistersAndThePeriod)
{
    Bytes regs = REGS;
    regs[0x0E] = 0x01;
    regs[0x1F] = 0x1F;
    regs[0x20] = 0x1E;
    start(123456, "CX20");
    EXPECT_EQ(radio::bytes_of(radio::take()), setup_traffic(regs, 0x0D));
    std::vector<unsigned> d;
    run(4, &d);
    EXPECT_EQ(d, std::vector<unsigned>(4, 3984));
}

struct IdCase {
    const char *name;
    uint32_t fixed_id;
    uint32_t id;
    Bytes hops, hops_cx20;
};

class FlyskyIds : public Flysky, public ::testing::WithParamInterface<IdCase> {};

TEST_P(FlyskyIds, IdAndHopChannels)
{
    const IdCase &c = GetParam();
    start(c.fixed_id);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CURRENT_ID), c.id);
    std::vector<Bytes> t = run(32);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(Bytes(p[0].begin() + 1, p[0].begin() + 5),
              (Bytes{(uint8_t)c.id, (uint8_t)(c.id >> 8), (uint8_t)(c.id >> 16), (uint8_t)(c.id >> 24)}));
    Bytes twice = c.hops;
    twice.insert(twice.end(), c.hops.begin(), c.hops.end());
    EXPECT_EQ(packet_channels(t), twice);

    radio::reset();
    start(c.fixed_id, "CX20");
    EXPECT_EQ(packet_channels(run(16)), c.hops_cx20);
}

// chanrow = id & 15 picks seed row chanrow / 2 (reversed for an odd chanrow),
// chanoffset = (id & 0xFF) >> 4. Entry i: nibble (high for i & 2 clear) * 10,
// + 80 for odd i, - chanoffset. CX20 makes 10 into 65 and 160 into 55 / 45 / 41.
INSTANTIATE_TEST_SUITE_P(Ids, FlyskyIds, ::testing::Values(
    // 0x01E240: row 0 (12 34 56 78), offset 4: 1*10-4 = 6, 1*10+80-4 = 86, 2*10-4 = 16, ...
    IdCase{"Id123456", 123456, 0x01E240,
           {6, 86, 16, 96, 26, 106, 36, 116, 46, 126, 56, 136, 66, 146, 76, 156},
           {61, 86, 16, 96, 26, 106, 36, 116, 46, 126, 56, 136, 66, 146, 76, 41}},
    // 0xA5: digit A is moved down by 0x70 to 0x35: row 2 (41 82 36 57) reversed, offset 3;
    // the last entry is 7*10+80-3 = 147.
    IdCase{"DigitAboveNineMovesDown", 0xA5, 0x35,
           {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37},
           {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 52, 77, 87, 62, 117, 37}},
    // 0x01E24B: row 5 (76 84 13 52) reversed, offset 4.
    IdCase{"OddRowIsReversed", 123467, 0x01E24B,
           {96, 16, 126, 46, 106, 26, 86, 6, 116, 36, 156, 76, 136, 56, 146, 66},
           {96, 16, 126, 46, 106, 26, 86, 61, 116, 36, 41, 76, 136, 56, 146, 66}},
    // 0x97: digit 9 stays; row 3 (84 13 65 72) reversed, offset 9 (CX20: 160 becomes 41).
    IdCase{"DigitNineStays", 0x97, 0x97,
           {91, 11, 141, 61, 121, 41, 131, 51, 101, 21, 81, 1, 111, 31, 151, 71},
           {91, 11, 141, 61, 121, 41, 131, 51, 101, 21, 81, 56, 111, 31, 32, 71}}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(Flysky, WithoutFixedIdTheIdComesFromBothRecordsCrcs)
{
    start(0);
    uint32_t id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    if ((id & 0xF0) > 0x90)
        id -= 0x70;
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CURRENT_ID), id);
}

TEST_F(Flysky, DataPacketCarriesTheChannelWordsUpToOnePastTheCount)
{
    Model.num_channels = 4;
    Channels[0] = 10000;    // 10000 * 497 / 10000 + 1497 = 1994
    Channels[1] = -10000;   // 1000
    Channels[2] = 0;        // 1497
    Channels[3] = -40000;   // -491: 0
    Channels[4] = 40000;    // 3485, no upper limit; word 4 is one past the count
    Channels[5] = 10000;    // beyond: 0
    start(123456);
    std::vector<Bytes> p = packets(run(1), PACKET_LEN);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Bytes{0x55, 0x40, 0xE2, 0x01, 0x00, 0xCA, 0x07, 0xE8, 0x03, 0xD9, 0x05, 0x00, 0x00,
                           0x9D, 0x0D, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Flysky, ChannelCountOutsideTheRangeIsClamped)
{
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = 10000;
    Model.num_channels = 0;    // as 1: words 0 and 1
    start(123456);
    Bytes p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ(word(p, 5), 1994u);
    EXPECT_EQ(word(p, 7), 1994u);
    EXPECT_EQ(word(p, 9), 0u);

    radio::reset();
    Model.num_channels = 40;   // as 12: every word, and V6x6 sees channels 9-12
    start(123456, "V6x6");
    p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ(word(p, 5), 1994u);
    EXPECT_EQ(word(p, 11), 1994u);
    EXPECT_EQ(p[13], 0x83);
    EXPECT_EQ(p[14], 0xFF);
}

struct ExtCase {
    const char *name;
    const char *ext;
    uint8_t num_channels;
    std::vector<int> positive;    // channels (1-based) set to +1, the others 0
    Bytes tail;                   // packet bytes 10-20
};

class FlyskyExt : public Flysky, public ::testing::WithParamInterface<ExtCase> {};

TEST_P(FlyskyExt, SwitchFlagsOfTheVariant)
{
    const ExtCase &c = GetParam();
    Model.num_channels = c.num_channels;
    for (int n : c.positive)
        Channels[n - 1] = 1;   // above centre, still word 1497
    start(123456, c.ext);
    Bytes p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ(Bytes(p.begin() + 10, p.end()), c.tail);
}

// Words are 1497 (D9 05) unless the variant rewrites the byte; bytes 10 and 12
// are the high bytes of words 2 and 3.
INSTANTIATE_TEST_SUITE_P(Variants, FlyskyExt, ::testing::Values(
    ExtCase{"OffLeavesTheWords", "Off", 8, {5, 6, 7, 8},
            {0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05}},
    ExtCase{"V9x9", "V9x9", 8, {5, 6, 7, 8},
            {0x05 | 0x40 | 0x80, 0xD9, 0x05 | 0x20 | 0x10, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05}},
    ExtCase{"V9x9OnlyChannel5", "V9x9", 8, {5},
            {0x05, 0xD9, 0x05 | 0x20, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05}},
    ExtCase{"V6x6TwelveChannels", "V6x6", 12, {5, 6, 7, 8, 9, 10, 11, 12},
            {0x05, 0xD9, 0x05, 0x83, 0xFF, 0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02}},
    // Channels 9-12 count only when the model sends them.
    ExtCase{"V6x6EightChannels", "V6x6", 8, {5, 6, 7, 8, 9, 10, 11, 12},
            {0x05, 0xD9, 0x05, 0x03, 0x40 | 0x80 | 0x10 | 0x01, 0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02}},
    ExtCase{"V6x6Channel9", "V6x6", 9, {9},
            {0x05, 0xD9, 0x05, 0x83, 0x20, 0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02}}),
    [](const ::testing::TestParamInfo<ExtCase> &i) { return std::string(i.param.name); });

// The sequence position survives restarts (the power-up packet is checked in
// the handset run below), so here it is found from the first 0x14.
TEST_F(Flysky, V912FlagsAndASequenceRepeatingEveryTenPackets)
{
    Channels[4] = 1;
    Channels[5] = 1;
    start(123456, "V912");
    std::vector<Bytes> p = packets(run(30), PACKET_LEN);
    ASSERT_EQ(p.size(), 30u);
    const Bytes seq = {0x14, 0x31, 0x40, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49};
    int pos = -1;
    for (int k = 0; k < 10 && pos < 0; k++) {
        if (p[k][17] == 0x14)
            pos = k;
    }
    ASSERT_GE(pos, 0);
    for (int k = 0; k < 30; k++) {
        int s = ((k - pos) % 10 + 10) % 10;
        EXPECT_EQ(Bytes(p[k].begin() + 10, p[k].begin() + 17),
                  (Bytes{0x05, 0xD9, 0x05 | 0x20, 0x00, 0x80 | 0x40, 0x27, 0x03})) << k;
        EXPECT_EQ(p[k][17], seq[s]) << k;
        EXPECT_EQ(p[k][18], s == 0 ? 0x02 : 0x00) << k;
        EXPECT_EQ(p[k][19], 0x00);
        EXPECT_EQ(p[k][20], 0x00);
    }
}

TEST_F(Flysky, Cx20InvertsTheSecondWordAndCountsInTheLastByte)
{
    Channels[1] = 10000;   // 3000 - 1994 = 1006
    start(123456, "CX20");
    std::vector<Bytes> p = packets(run(3), PACKET_LEN);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(word(p[0], 7), 1006u);
    EXPECT_EQ(word(p[0], 5), 1497u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(p[k][19], 0x00);
        EXPECT_EQ(p[k][20], k * 16 + 0x0A);
    }
}

TEST_F(Flysky, WithoutFixedIdThreeBindPacketsOnChannelOneThenData)
{
    Channels[0] = 10000;
    start(0);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    uint32_t left = PROTOCOL_Binding();
    EXPECT_GE(left, 3774u);   // 1510 * 2500 / 1000 = 3775 ms
    EXPECT_LE(left, 3775u);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(2, &d);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    a7105::append(t, run(3));
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 5u);
    Bytes firsts;
    for (const auto &pkt : p)
        firsts.push_back(pkt[0]);
    EXPECT_EQ(firsts, (Bytes{0xAA, 0xAA, 0xAA, 0x55, 0x55}));
    EXPECT_EQ(word(p[0], 5), 1994u);         // a bind packet carries the channels too
    EXPECT_EQ(PROTOCOL_Binding(), 0u);       // ended with the third bind packet
    Bytes ch = packet_channels(t);
    EXPECT_EQ(Bytes(ch.begin(), ch.begin() + 3), (Bytes{1, 1, 1}));
    uint32_t id = FLYSKY_Cmds(PROTOCMD_CURRENT_ID);
    EXPECT_EQ(p[3][1] | p[3][2] << 8 | p[3][3] << 16 | (uint32_t)p[3][4] << 24, id);
}

TEST_F(Flysky, BindCommandBindsEvenWithAFixedId)
{
    Model.fixed_id = 123456;
    FLYSKY_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> t = run(4);
    // Hops of 0x01E240 start 6, 86, 16, 96: the fourth packet is data on hop 3.
    EXPECT_EQ(packet_channels(t), (Bytes{1, 1, 1, 96}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Flysky, Cx20BindLastsLonger)
{
    start(0, "CX20");
    EXPECT_GE(PROTOCOL_Binding(), 9959u);   // 3984 * 2500 / 1000 = 9960 ms
}

TEST_F(Flysky, EveryPacketIs1510MicrosecondsApart)
{
    start(0);
    std::vector<unsigned> d;
    run(20, &d);
    EXPECT_EQ(d, std::vector<unsigned>(20, 1510));
}

TEST_F(Flysky, PowerFollowsTheModelAtTheNextDataPacket)
{
    start(123456);
    std::vector<Bytes> t = run(2);
    EXPECT_EQ(radio::count(t, {0x28, 0x0D}), 0);
    Model.tx_power = TXPOWER_100mW;
    t = run(2);
    EXPECT_EQ(radio::count(t, {0x28, 0x1F}), 1);    // once, then remembered
    EXPECT_EQ(t[3], (Bytes{0x28, 0x1F}));           // after burst, channel and transmit
}

TEST_F(Flysky, OptionValueOutOfRangeSendsPlainPackets)
{
    Model.proto_opts[0] = 9;
    Model.fixed_id = 123456;
    Channels[1] = 10000;
    FLYSKY_Cmds(PROTOCMD_INIT);
    std::vector<unsigned> d;
    Bytes p = packets(run(1, &d), PACKET_LEN)[0];
    EXPECT_EQ(d[0], 1510u);
    EXPECT_EQ(word(p, 7), 1994u);
    EXPECT_EQ(Bytes(p.begin() + 13, p.end()), (Bytes{0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05, 0xD9, 0x05}));
}

TEST_F(Flysky, ChipThatNeverCalibratesLeavesTheTimerStopped)
{
    radio::answer(A7105, 0x40 | 0x22, Bytes(5, 0x10));   // IF calibration failed, every time
    Model.fixed_id = 0;
    testing::internal::CaptureStdout();
    FLYSKY_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: A7105 failed its set-up 5 times, Flysky stays stopped\n");
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::resets(A7105), 5);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Flysky, CalibrationThatNeverEndsTimesOutOnEveryAttempt)
{
    radio::idle_answer(A7105, 0x01);   // A7105_02_CALC never clears
    uint32_t t0 = CLOCK_getms();
    testing::internal::CaptureStdout();
    FLYSKY_Cmds(PROTOCMD_INIT);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("A7105"), std::string::npos);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(CLOCK_getms() - t0, 5u * 500);   // five attempts, 500 ms each
}

TEST_F(Flysky, CommandAnswers)
{
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ((intptr_t)FLYSKY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    const char *const *opts = (const char *const *)FLYSKY_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "WLToys ext.");
    const char *values[] = {"Off", "V9x9", "V6x6", "V912", "CX20"};
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(opts[1 + i], values[i]);
    EXPECT_EQ(opts[6], nullptr);
    EXPECT_EQ(opts[7], nullptr);
    start(123456);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(A7105, 0);
    EXPECT_EQ((intptr_t)FLYSKY_Cmds(PROTOCMD_RESET), -1);
}

// The handset with a V912 model: set-up, a packet every 1.51 ms carrying the
// aileron channel that `channels` prints, and the V912 sequence from power-up.
TEST(FlyskyHandset, ModelTransmitsItsChannelsAtThePacketRate)
{
    HeadlessRun r = a7105::run_model(
        a7105::model_file("protocol=Flysky\nnum_channels=8\nfixed_id=123456\ntx_power=150mW\n",
                          "WLToys ext.=V912\n"),
        a7105::stick_script());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    unsigned before = a7105::channel_value(lines[0], 1) * 497 / 10000 + 1497;
    unsigned after = a7105::channel_value(lines[1], 1) * 497 / 10000 + 1497;
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "A7105", &stray);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(trace[0].bytes, a7105::id_write(0x5475C52A));

    std::vector<a7105::TimedPacket> p = a7105::trace_packets(trace, PACKET_LEN);
    ASSERT_GT(p.size(), 500u);
    unsigned span = p.back().ms - p.front().ms;
    EXPECT_NEAR((double)(p.size() - 1), span / 1.51, 1.0);
    for (size_t k = 1; k < p.size(); k++)
        EXPECT_TRUE(p[k].ms - p[k - 1].ms == 1 || p[k].ms - p[k - 1].ms == 2) << k;
    // Power-up: the sequence starts at its second entry; every tenth packet 0x14, 0x02.
    EXPECT_EQ(p[0].bytes[17], 0x31);
    EXPECT_EQ(p[0].bytes[18], 0x00);
    EXPECT_EQ(p[9].bytes[17], 0x14);
    EXPECT_EQ(p[9].bytes[18], 0x02);
    EXPECT_EQ(word(p.front().bytes, 5), before);
    EXPECT_EQ(word(p.back().bytes, 5), after);
    for (const auto &pkt : p) {
        EXPECT_EQ(pkt.bytes[0], 0x55);
        EXPECT_TRUE(word(pkt.bytes, 5) == before || word(pkt.bytes, 5) == after);
    }
}
