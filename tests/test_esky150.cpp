// ESky150 over the nRF24L01: set-up, address and channels of an id, the
// bind on the fixed address, the flight cycle (each packet twice on one
// channel, channels alternating), packet bytes at and beyond the stick ends,
// the 2-bit switches with the channel count, options and the headless
// handset. Values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

// The base class supplies start, run, sent and cmd: start leaves the traffic of the set-up in
// setup, and run steps the protocol callback, appending each delay it returns to the vector it is
// given.
class Esky150 : public NrfProtocolTest {
protected:
    Esky150() : NrfProtocolTest(PROTOCOL_ESKY150, ESKY150_Cmds, 4) {}
};

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): address = the
// state high byte first; k = the address read little-endian % 37, channels
// k + 2 and k + 42.
struct Esky150Id {
    uint32_t fixed_id;
    Bytes address;
    uint8_t ch0, ch1;
};
// For id 5 the address bytes read little-endian give 0x695CBE02, which is 15 modulo 37, hence
// channels 17 and 57. The two channels of an id are therefore 40 apart.
const Esky150Id id0 = {0, {0xAD, 0x92, 0x44, 0xD5}, 37, 77};
const Esky150Id id5 = {5, {0x02, 0xBE, 0x5C, 0x69}, 17, 57};
const Esky150Id id123456 = {123456, {0xC6, 0xCF, 0x01, 0x0F}, 34, 74};

// The defaults describe a packet with everything centred, so a case sets just the field it moves.
// The fields hold what goes on the air, after clamping and reversal.
struct Values {
    uint16_t t = 1500, a = 1500, e = 1500, r = 1500, aux6 = 1500;
    uint8_t mode = 0, ch7 = 0;
};

// Builds the expected 15-byte packet without using the protocol's own code. A pulse of at most
// 2000 (0x7D0) needs three bits above its low byte, which leaves the upper nibble of each high
// byte free: byte 2 carries the two switch codes there, and bytes 4, 6 and 8 carry aux6 from its
// highest nibble to its lowest. With aux6 at 2000 and the sticks centred those bytes are 0x75,
// 0xD5 and 0x05.
Bytes flight(const Esky150Id &id, const Values &v)
{
    Bytes p = {id.ch0, id.ch1,
               (uint8_t)(v.mode << 6 | (v.ch7 << 4 & 0x30) | v.t >> 8), (uint8_t)(v.t & 0xFF),
               (uint8_t)((v.aux6 >> 4 & 0xF0) | v.a >> 8), (uint8_t)(v.a & 0xFF),
               (uint8_t)((v.aux6 & 0xF0) | v.e >> 8), (uint8_t)(v.e & 0xFF),
               (uint8_t)((v.aux6 << 4) | v.r >> 8), (uint8_t)(v.r & 0xFF), 0, 0, 0, 0};
    // The sum is kept in eight bits and wraps on purpose: it covers the 14 bytes before it, modulo
    // 256.
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum += b;
    p.push_back(sum);
    return p;
}

// The id's address stands on both sides of the fixed bind address, and three zeros fill the packet
// up to the same 15 bytes as a flight packet, since the payload width is set once at the start.
Bytes bind_packet(const Esky150Id &id)
{
    Bytes p = id.address;
    p.insert(p.end(), {0x73, 0x73, 0x74, 0x63});
    p.insert(p.end(), id.address.begin(), id.address.end());
    p.insert(p.end(), {0, 0, 0});
    return p;
}

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Literal bytes check flight() itself; most other tests take its result as their expected value,
// so a mistake there would otherwise pass unseen.
TEST_F(Esky150, CentredPacketOfId5IsTheseBytes)
{
    // 1500 = 0x5DC everywhere: 05 DC, 50|05 DC, D0|05 DC, C0|05 DC; sum 0x5AE
    EXPECT_EQ(flight(id5, Values()),
              (Bytes{17, 57, 0x05, 0xDC, 0x55, 0xDC, 0xD5, 0xDC, 0xC5, 0xDC, 0, 0, 0, 0, 0xAE}));
}

TEST_F(Esky150, StartSets2MbpsTheBindReceiveAddressAndBank1Set1WithRegisters8And14)
{
    start(5);
    EXPECT_EQ(radio::first_delay(), 10000u);
    // A first byte from 0x20 to 0x3F writes the register given by its low five bits. The command
    // 0x50 0x73 has to come before 0x3C and 0x3D, because the nRF24L01 ignores writes to those two
    // feature registers until it is activated.
    std::vector<Bytes> expect = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x01}, {0x23, 0x02}, {0x24, 0x00},
        {0x26, 0x0B}, {0x26, 0x0B},               // 10 mW, then 2 Mbps (bit 3 already set)
        {0x27, 0x70}, {0x31, 15}, {0x2A, 0x73, 0x73, 0x74, 0x63}, {0x50, 0x73}, {0x3C, 0x01}, {0x3D, 0x07},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, radio::nrf::REG_8 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.push_back({0x26, 0x0B});
    expect.push_back({0xE1});
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    // 0x0E is the earlier 0x0C with the power-up bit added, so the chip is powered up as the last
    // step of the set-up.
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(printed(), "ESky2 protocol started\nTX ID 02 BE 5C 69\nUsing channels 17 and 57\n"
                         "Trying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

class Esky150Ids : public Esky150, public ::testing::WithParamInterface<Esky150Id> {};

TEST_P(Esky150Ids, EachPacketGoesTwiceOnOneChannelTheChannelsAlternating)
{
    const Esky150Id &id = GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(8, &d);
    EXPECT_EQ(d, std::vector<unsigned>(8, 4800));
    // The address of the id is written by the first callback and not by the set-up, so it takes
    // the first place in the traffic and moves the first channel write to t[1].
    EXPECT_EQ(t[0], with_command(0x30, id.address));
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{id.ch0, id.ch1, id.ch0, id.ch1}));
    EXPECT_EQ(payloads(t), std::vector<Bytes>(8, flight(id, Values())));
    // the channel changes just before the first of its two packets
    EXPECT_EQ(t[1], (Bytes{0x25, id.ch0}));
    EXPECT_EQ(t[4], (Bytes{0x25, id.ch1}));
}

INSTANTIATE_TEST_SUITE_P(Ids, Esky150Ids, ::testing::Values(id0, id5, id123456));

TEST_F(Esky150, PacketIsRebuiltForEveryChannelChange)
{
    start(5);
    // This first callback builds a packet and sends its first copy. The stick moved afterwards
    // must not show in the second copy, only in the pair that follows.
    run(1);
    Channels[0] = 10000;
    Values v;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(id5, v)}));    // the same packet again
    v.t = 2000;
    EXPECT_EQ(sent(2), std::vector<Bytes>(2, flight(id5, v)));
}

struct StickCase {
    const char *name;
    int ch;
    int32_t value;
    Values v;
};

Values with(uint16_t Values::*f, uint16_t x)
{
    Values v;
    v.*f = x;
    return v;
}

class Esky150Sticks : public Esky150, public ::testing::WithParamInterface<StickCase> {};

// The stick is set after the start and still shows in the first packet, because the packet is
// built in the callback. Pulses are value * 500 / 10000 + 1500, so 20 is the smallest step (1501);
// a reversed channel sends 3000 minus its pulse, so rudder 5000 gives 3000 - 1750 = 1250.
TEST_P(Esky150Sticks, SticksArePulsesAileronAndRudderReversed)
{
    const StickCase &c = GetParam();
    start(5);
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(id5, c.v)}));
}

INSTANTIATE_TEST_SUITE_P(Values, Esky150Sticks, ::testing::Values(
    StickCase{"ThrottleLow", 1, -10000, with(&Values::t, 1000)},
    StickCase{"ThrottleHigh", 1, 10000, with(&Values::t, 2000)},
    StickCase{"ThrottleBeyond", 1, 13000, with(&Values::t, 2000)},
    StickCase{"AileronHighIsLow", 2, 10000, with(&Values::a, 1000)},
    StickCase{"AileronLowIsHigh", 2, -10000, with(&Values::a, 2000)},
    StickCase{"ElevatorStep", 3, 20, with(&Values::e, 1501)},
    StickCase{"RudderReversed", 4, 5000, with(&Values::r, 1250)},
    StickCase{"Aux6High", 6, 10000, with(&Values::aux6, 2000)},       // 0x7D0 split over 4, 6, 8
    StickCase{"Aux6Low", 6, -10000, with(&Values::aux6, 1000)}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

struct SwitchCase {
    int32_t value;
    uint8_t code;
};

class Esky150Switches : public Esky150, public ::testing::WithParamInterface<SwitchCase> {};

// The four codes split the range at -5000, 0 and 5000, each limit belonging to the upper code.
// Both channels get the same value, so code 2 makes byte 2 0x80 | 0x20 | 0x05 = 0xA5 with the
// throttle centred.
TEST_P(Esky150Switches, Channels5And7AreTwoBitValuesWhenTheModelHasThem)
{
    const SwitchCase &c = GetParam();
    Model.num_channels = 7;
    start(5);
    Channels[4] = c.value;
    Channels[6] = c.value;
    Values v;
    v.mode = c.code;
    v.ch7 = c.code;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(id5, v)}));
    // with four channels both are 0 whatever they hold
    cmd(PROTOCMD_DEINIT);
    Model.num_channels = 4;
    start(5);
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(id5, Values())}));
}

INSTANTIATE_TEST_SUITE_P(Values, Esky150Switches, ::testing::Values(
    SwitchCase{-10000, 0}, SwitchCase{-5001, 0}, SwitchCase{-5000, 1}, SwitchCase{-1, 1},
    SwitchCase{0, 2}, SwitchCase{4999, 2}, SwitchCase{5000, 3}, SwitchCase{10000, 3}));

TEST_F(Esky150, BindSendsSixPacketsOnChannel1ThenFlies)
{
    start(123456, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 10u);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    Bytes b = with_command(0xA0, bind_packet(id123456));
    // The first bind callback writes address and channel and sends two copies. The next four send
    // one each, which makes six packets in five callbacks of 2000 us, the 10 ms that
    // PROTOCOL_Binding reports.
    EXPECT_EQ(t, (std::vector<Bytes>{{0x30, 0x73, 0x73, 0x74, 0x63}, {0x25, 1}, b, b}));
    t = run(4, &d);
    EXPECT_EQ(payloads(t), std::vector<Bytes>(4, bind_packet(id123456)));
    EXPECT_EQ(PROTOCOL_Binding(), 10u);
    t = run(1, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{2000, 2000, 2000, 2000, 2000, 4800}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // The callback after the last bind packet already flies: it replaces the bind address, selects
    // the id's first channel and sends a flight packet in the same step.
    EXPECT_EQ(t, (std::vector<Bytes>{with_command(0x30, id123456.address), {0x25, 34},
                                     with_command(0xA0, flight(id123456, Values()))}));
}

TEST_F(Esky150, ReBindOptionMakesTheStartBind)
{
    ASSERT_TRUE(radio::set_option("Re-bind", "Yes"));
    start(5);
    EXPECT_EQ(PROTOCOL_Binding(), 10u);
    EXPECT_EQ(payloads(run(1)).size(), 2u);
    // A stored option beyond the two choices has to count as Yes too, so this start binds just
    // like the one before.
    Model.proto_opts[0] = 7;                  // out of range: Yes
    cmd(PROTOCMD_DEINIT);
    start(5);
    EXPECT_EQ(PROTOCOL_Binding(), 10u);
}

TEST_F(Esky150, PowerChangeIsWrittenWithTheNextBuild)
{
    start(5);
    run(1);
    Model.tx_power = TXPOWER_150mW;
    // The second callback repeats the packet and builds nothing, so the new power waits for the
    // third. It then writes 0x0F: the power bits go from 01 to 11 and bit 3, the 2 Mbps rate,
    // stays set.
    EXPECT_TRUE(radio::nrf::reg_writes(run(1), 0x06).empty());
    EXPECT_EQ(radio::nrf::reg_writes(run(1), 0x06), (Bytes{0x0F}));
}

TEST_F(Esky150, CommandsAnswerSevenChannelsFourByDefaultAndTheOption)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 7u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 4u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 0u);
    // The answer is a pointer to a string list: the option's name, its choices, then two nulls in
    // a row.
    const char *const *opts = (const char *const *)cmd(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Re-bind");
    EXPECT_STREQ(opts[1], "No");
    EXPECT_STREQ(opts[2], "Yes");
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
}

TEST(Esky150Handset, ModelSendsEachPacketTwiceEvery4Point8MsAlternatingChannels)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("ESky150", 4, "TAER"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    // Turns a recorded set of channel values into the expected packet, with the clamp and the two
    // reversals done here again. It reads up to the sixth value, so the set must hold at least
    // six.
    auto from = [](const std::vector<int32_t> &ch) {
        auto pulse = [&](int n) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint16_t)(v * 500 / 10000 + 1500);
        };
        Values v;
        v.t = pulse(1);
        v.a = 3000 - pulse(2);
        v.e = pulse(3);
        v.r = 3000 - pulse(4);
        v.aux6 = pulse(6);
        return flight(id0, v);
    };
    Bytes before = from(h.channels[0]), after = from(h.channels[1]);
    // If both sets gave the same packet, the checks below could not show that the change of the
    // sticks reached the air.
    ASSERT_NE(before, after);
    ASSERT_GT(h.payloads.size(), 180u);
    EXPECT_EQ(h.payloads.front().bytes, before);
    EXPECT_EQ(h.payloads.back().bytes, after);
    for (size_t k = 0; k < h.payloads.size(); k++) {
        const Bytes &p = h.payloads[k].bytes;
        EXPECT_TRUE(p == before || p == after) << k;
        // Packets with an odd index are second copies, so they must equal the one before even
        // where the channel values change between the two.
        if (k % 2 == 1) {
            EXPECT_EQ(p, h.payloads[k - 1].bytes) << k;
        }
    }
    // n packets have n - 1 gaps, so the time from first to last divided by 4.8 ms must give that
    // number, with 1.5 packets allowed for times rounded to whole milliseconds.
    unsigned span = h.payloads.back().ms - h.payloads.front().ms;
    EXPECT_NEAR((double)(h.payloads.size() - 1), span / 4.8, 1.5);
    std::vector<Bytes> traffic;
    for (const auto &t : h.trace)
        traffic.push_back(t.bytes);
    Bytes chans = radio::nrf::channels(traffic);
    ASSERT_GT(chans.size(), 90u);
    for (size_t k = 0; k < chans.size(); k++)
        EXPECT_EQ(chans[k], k % 2 ? id0.ch1 : id0.ch0) << k;
}

}  // namespace
