// Joysway over the A7105: set-up with its two calibrations, ids, the channel
// bytes, the packet and its sum, the channel sequence and the bind pair every
// 254 packets, as bytes on the bus. Every expected value is worked out here
// from the packet format.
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
#include "target/common/emu/clock.h"

using radio::Bytes;
using radio::run;
using a7105::packets;
using a7105::packet_channels;

// Fifteen bytes of content and one of sum.
#define PACKET_LEN 16
// Used for the first calibration and again for packets 254 and 255.
#define BIND_ID    0x5475C52Au
// The shift leaves 24 bits of the state, so the top byte of an id is exactly 0xF8.
#define ID_123456  0xF8C6CF01u   // (generator state >> 8) | 0xF8000000

// The position in the list is the register number; the 51 entries run from 0x00 to 0x32.
static const Bytes REGS = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF5, 0x00, 0x15,
    0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80, 0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F,
    0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A, 0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0x00,
};

class Joysway : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(A7105, PROTOCOL_JOYSWAY, 4);
        // Gives ID_123456. Tests that need another id overwrite it before start(), which is when
        // the id is written to the chip.
        Model.fixed_id = 123456;
        MIXER_Init();
        // The bind state is global, and the tests expect PROTOCOL_Binding() to stay 0 through
        // start and bind.
        PROTOCOL_SetBindState(0);
    }
    // The first callback is due 2400 us after the command, the later ones 6000 us apart. A failed
    // assertion returns from start() alone, not from the test.
    void start(ProtoCmds cmd = PROTOCMD_INIT)
    {
        JOYSWAY_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 2400u);
    }
};

// Bytes 0-14 and their sum modulo 256.
static Bytes with_sum(Bytes p)
{
    // Added up in a wide type and cut to its low byte at the end. The first packet in
    // PacketLayoutAndSum adds up to 1884, and 1884 - 7 * 256 = 92, so its last byte is 0x5C.
    unsigned sum = 0;
    for (uint8_t b : p)
        sum += b;
    p.push_back((uint8_t)sum);
    return p;
}

TEST_F(Joysway, StartWritesTheTableAndCalibratesUnderBothIds)
{
    start();
    std::vector<Bytes> expect = a7105::table_writes(REGS);
    // Order matters: the id goes in first, writing 0x01 to register 0x02 starts the calibration,
    // 0x42 reads that register until it clears, 0xA0 puts the chip in standby, and then 0x62 reads
    // the result. The pass under the model's own id comes second, so that id is the one left in
    // the chip.
    a7105::append(expect, {a7105::id_write(BIND_ID), {0xB0}, {0x02, 0x01}, {0x42}, {0x42}, {0xA0}, {0x62},
                           {0x24, 0x13}, {0x25, 0x09},
                           a7105::id_write(ID_123456), {0xB0}, {0x02, 0x01}, {0x42}, {0xA0}, {0x62},
                           {0x24, 0x13}, {0x25, 0x09},
                           {0x0B, 0x33}, {0x0C, 0x31}, {0x28, 0x0D}, {0xA0}});
    EXPECT_EQ(radio::bytes_of(radio::take()), expect);
    // One reset means the first attempt succeeded; a failing set-up makes five.
    EXPECT_EQ(radio::resets(A7105), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);   // never a bind dialog
}

struct IdCase {
    const char *name;
    uint32_t fixed_id, id;
};

// Joysway is already a googletest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class JoyswayIds : public Joysway, public ::testing::WithParamInterface<IdCase> {};

TEST_P(JoyswayIds, IdIsTheGeneratorStateWithTheTopBitsSet)
{
    Model.fixed_id = GetParam().fixed_id;
    start();
    EXPECT_EQ(radio::count(radio::bytes_of(radio::take()), a7105::id_write(GetParam().id)), 1);
    // Three packets are needed because the own id is written again with the third.
    std::vector<Bytes> t = run(3);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 3u);
    uint32_t id = GetParam().id;
    // The id travels in bytes 1 to 4, highest byte first.
    EXPECT_EQ(Bytes(p[0].begin() + 1, p[0].begin() + 5),
              (Bytes{(uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id}));
    EXPECT_EQ(radio::count(t, a7105::id_write(id)), 1);   // from the third packet on
}

// The generator from 0xB2C54A2F, the fixed id's bytes (lowest first) when set, four zeros.
INSTANTIATE_TEST_SUITE_P(Ids, JoyswayIds, ::testing::Values(
    IdCase{"NoFixedId", 0, 0xF8AD9244},
    IdCase{"FixedId123456", 123456, ID_123456},
    IdCase{"FixedId1", 1, 0xF82A02AA}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

struct ByteCase {
    const char *name;
    int32_t value;
    // Division drops the fraction towards zero: -10001 * 102 / 10000 is -102 and gives 0 by the
    // sum, while -10100 gives -103 and takes the limit. Half throw is 51 + 102 = 153.
    uint8_t byte;
};

class JoyswayChannelBytes : public Joysway, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(JoyswayChannelBytes, ChannelValueToByte)
{
    // All four channels get the same value, so one comparison covers the four byte positions.
    for (int ch = 0; ch < 4; ch++)
        Channels[ch] = GetParam().value;
    start();
    Bytes p = packets(run(1), PACKET_LEN)[0];
    uint8_t b = GetParam().byte;
    // Channels 1 and 2 are in bytes 6 and 7, channels 3 and 4 in bytes 10 and 11.
    EXPECT_EQ((Bytes{p[6], p[7], p[10], p[11]}), (Bytes{b, b, b, b}));
}

// v = value * 102 / 10000; 0 below -102, else v + 102 up to 255.
INSTANTIATE_TEST_SUITE_P(Values, JoyswayChannelBytes, ::testing::Values(
    ByteCase{"Full", 10000, 204},
    ByteCase{"Centre", 0, 102},
    ByteCase{"FullLow", -10000, 0},
    ByteCase{"Half", 5000, 153},
    ByteCase{"HalfLow", -5000, 51},
    ByteCase{"BeyondFullIsLimited", 15000, 255},      // 153 + 102
    ByteCase{"BarelyBelowFullLow", -10001, 0},        // v = -102
    ByteCase{"BelowFullLowIsZero", -10100, 0},        // v = -103
    ByteCase{"FarBelow", -15000, 0}),
    [](const ::testing::TestParamInfo<ByteCase> &i) { return std::string(i.param.name); });

TEST_F(Joysway, PacketLayoutAndSum)
{
    Channels[0] = 10000;    // 204
    Channels[1] = 0;        // 102
    Channels[2] = -10000;   // 0
    Channels[3] = 15000;    // 255
    start();
    std::vector<Bytes> p = packets(run(2), PACKET_LEN);
    ASSERT_EQ(p.size(), 2u);
    // Byte 0 and byte 14 mark the place in the cycle: 0xDD and 0x30 on the first packet. Bytes 8,
    // 9, 12 and 13 hold a fixed 100.
    EXPECT_EQ(p[0], with_sum({0xDD, 0xF8, 0xC6, 0xCF, 0x01, 0x00, 204, 102, 100, 100, 0, 255, 100, 100, 0x30}));
    // The second packet differs in its marks 0xFF and 0xAA and therefore in its sum: 2040 - 7 *
    // 256 = 248.
    EXPECT_EQ(p[1], with_sum({0xFF, 0xF8, 0xC6, 0xCF, 0x01, 0x00, 204, 102, 100, 100, 0, 255, 100, 100, 0xAA}));
}

TEST_F(Joysway, ChannelsTheModelDoesNotSendCarry100)
{
    for (int ch = 0; ch < 4; ch++)
        Channels[ch] = 10000;
    // Channels 3 and 4 still stand at 10000, which would be 204; the 100 shows that they are not
    // read. It is not the centre value either, which is 102.
    Model.num_channels = 2;
    start();
    Bytes p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ((Bytes{p[6], p[7], p[10], p[11]}), (Bytes{204, 204, 100, 100}));
    radio::reset();
    Model.num_channels = 0;     // as 1
    start();
    p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ((Bytes{p[6], p[7], p[10], p[11]}), (Bytes{204, 100, 100, 100}));
    radio::reset();
    // The count is limited to 4, the number of channel bytes the packet has.
    Model.num_channels = 30;    // as 4
    start();
    p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ((Bytes{p[6], p[7], p[10], p[11]}), (Bytes{204, 204, 204, 204}));
}

TEST_F(Joysway, ChannelSequenceAndTheBindPairEvery254Packets)
{
    start();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(300, &d);
    // The bind pair and the id writes do not change the 6000 us rhythm.
    EXPECT_EQ(d, std::vector<unsigned>(300, 6000));
    Bytes ch = packet_channels(t);
    ASSERT_EQ(ch.size(), 300u);
    EXPECT_EQ(Bytes(ch.begin(), ch.begin() + 8), (Bytes{0x30, 0x30, 0x30, 0x30, 0x32, 0x30, 0x33, 0x30}));
    // Odd packets on 0x30; even ones step on by one from the fifth packet and
    // wrap from 0x44 to 0x30.
    for (int c = 1; c < 254; c += 2)
        ASSERT_EQ(ch[c], 0x30) << c;
    // The even packets stand at 0x32 on packet 4, and (40 - 4) / 2 = 18 steps later at 0x44.
    EXPECT_EQ(ch[40], 0x44);
    EXPECT_EQ(ch[42], 0x30);
    EXPECT_EQ(ch[44], 0x31);
    // Packet 254 starts the next cycle: bind id, channel 0x0A, bind marks; packet 256 the own id.
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    EXPECT_EQ(ch[254], 0x0A);
    EXPECT_EQ(ch[255], 0x30);
    EXPECT_EQ(ch[256], 0x30);
    EXPECT_EQ(p[254][0], 0xDD);
    EXPECT_EQ(p[254][14], 0x30);
    EXPECT_EQ(p[255][0], 0xFF);
    EXPECT_EQ(p[253][0], 0xFF);
    // One write covers packets 254 and 255. Packets 0 and 1 open the first cycle without it and go
    // out under the own id.
    EXPECT_EQ(radio::count(t, a7105::id_write(BIND_ID)), 1);
    EXPECT_EQ(radio::count(t, a7105::id_write(ID_123456)), 2);   // packets 2 and 256
    // Within the packet's call: the id write comes first, then standby and the packet.
    size_t at = 0;
    int seen = 0;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == a7105::id_write(BIND_ID))
            at = i;
        // A packet write is the command 0xE0, one more byte and the 16 of the packet. The count
        // stands last in the condition, so it moves on for packet writes alone.
        if (t[i].size() == PACKET_LEN + 2 && t[i][0] == 0xE0 && seen++ == 254) {
            EXPECT_EQ(i, at + 2);
        }
    }
}

TEST_F(Joysway, BindCommandRestartsTheCycle)
{
    start();
    // Ten packets take the cycle past its start: the next one would be on 0x35, so 0x30 below can
    // come just from a restart.
    run(10);
    JOYSWAY_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> t = run(3);
    EXPECT_EQ(packet_channels(t), (Bytes{0x30, 0x30, 0x30}));
    EXPECT_EQ(packets(t, PACKET_LEN)[0][0], 0xDD);
}

TEST_F(Joysway, ChipThatNeverCalibratesLeavesTheTimerStopped)
{
    // One bad result for each of the five attempts; each fails at its first calibration.
    radio::answer(A7105, 0x40 | 0x22, Bytes(5, 0x10));
    testing::internal::CaptureStdout();
    JOYSWAY_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: A7105 failed its set-up 5 times, Joysway stays stopped\n");
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::resets(A7105), 5);
}

// A calibration still running after 500 ms fails the attempt at once: no
// standby strobe and no look at the calibration result before the next reset.
TEST_F(Joysway, CalibrationThatNeverEndsFailsBeforeTheStandbyStrobe)
{
    radio::idle_answer(A7105, 0x01);   // A7105_02_CALC never clears
    uint32_t t0 = CLOCK_getms();
    testing::internal::CaptureStdout();
    JOYSWAY_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: A7105 failed its set-up 5 times, Joysway stays stopped\n");
    EXPECT_FALSE(radio::timer_armed());
    // The difference can be exact because the waits run on the emulated clock.
    EXPECT_EQ(CLOCK_getms() - t0, 5u * 500);   // five attempts, 500 ms each
    std::vector<Bytes> t = radio::bytes_of(radio::take());
    EXPECT_EQ(radio::count(t, a7105::id_write(BIND_ID)), 5);
    EXPECT_EQ(radio::count(t, {0xA0}), 0);          // A7105_STANDBY
    EXPECT_EQ(radio::count(t, {0x40 | 0x22}), 0);   // A7105_22_IF_CALIB_I
    // An attempt that fails under the bind id does not go on to the own id.
    EXPECT_EQ(radio::count(t, a7105::id_write(ID_123456)), 0);
}

TEST_F(Joysway, CommandAnswers)
{
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_NUMCHAN), 4u);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 4u);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_CURRENT_ID), 123456u);
    EXPECT_EQ((intptr_t)JOYSWAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_GETOPTIONS), 0u);
    start();
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(A7105, 0);
    // A failed chip reset is reported as -1, so the answer is compared as a signed number.
    EXPECT_EQ((intptr_t)JOYSWAY_Cmds(PROTOCMD_RESET), -1);
}

// The handset: a four-channel model sends a packet every 6 ms carrying the
// aileron value that `channels` prints.
TEST(JoyswayHandset, ModelTransmitsItsChannelsAtThePacketRate)
{
    HeadlessRun r = a7105::run_model(a7105::model_file("protocol=Joysway\nnum_channels=4\ntx_power=150mW\n"),
                                     a7105::stick_script());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // The formula without its limits, which holds as long as the printed value is within full
    // throw.
    int before = a7105::channel_value(lines[0], 1) * 102 / 10000 + 102;
    int after = a7105::channel_value(lines[1], 1) * 102 / 10000 + 102;
    // Without a stick movement the comparisons at both ends of the trace would show nothing.
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "A7105", &stray);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(trace[0].bytes, (Bytes{0x00, 0x00}));   // the table starts with register 0
    std::vector<a7105::TimedPacket> p = a7105::trace_packets(trace, PACKET_LEN);
    ASSERT_GT(p.size(), 150u);
    // Trace times are whole milliseconds, and a 6000 us period falls on them exactly.
    for (size_t k = 1; k < p.size(); k++)
        EXPECT_EQ(p[k].ms - p[k - 1].ms, 6u) << k;
    EXPECT_EQ(p[0].bytes[0], 0xDD);
    // The model file sets no fixed id, so this is the id of the case NoFixedId.
    EXPECT_EQ(Bytes(p[0].bytes.begin() + 1, p[0].bytes.begin() + 5), (Bytes{0xF8, 0xAD, 0x92, 0x44}));
    EXPECT_EQ(p.front().bytes[6], before);
    EXPECT_EQ(p.back().bytes[6], after);
    // The byte goes from the old value to the new without a packet in between carrying something
    // else.
    for (const auto &pkt : p)
        EXPECT_TRUE(pkt.bytes[6] == before || pkt.bytes[6] == after);
}
