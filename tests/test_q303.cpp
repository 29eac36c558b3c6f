// Q303 over the nRF24L01's XN297 emulation in its four formats: set-up,
// ids and hop channels, the four bind packets on channel 2, flight packets
// (10-bit packed and 16-bit sticks, the Q303 flags), the edge-triggered
// button byte of CX10D and CX10WD, the CX35 command sequence from switch
// channels, cadence and a model on the headless handset. Every value is
// worked out here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;
using Traffic = std::vector<Bytes>;

namespace {

enum { Q303 = 0, CX35, CX10D, CX10WD };
const char *const format_names[4] = {"Q303", "CX35", "CX10D", "CX10WD"};
const unsigned periods[4] = {1500, 3000, 3000, 3000};
const size_t lengths[4] = {10, 10, 11, 11};
const Bytes bind_addr(5, 0xCC);

// Generator state for fixed id 0: 0xAD9244D5, txid D5 44 92 AD (bits 0-7
// first). The CX formats keep txid 0 & 7 = 5: step 5 * 3 + 6 = 21.
Bytes txid(int format)
{
    return format == CX35 || format == CX10D ? Bytes{0x05, 0x44, 0x92, 0xAD} : Bytes{0xD5, 0x44, 0x92, 0xAD};
}

// Q303 and CX10WD: 70 + (0xD5 & 3) and the next three of that parity.
// CX10D: from 20 up by 21, less 51 above 65 (plus 21 below 20); CX35 every third of those.
Bytes hops(int format)
{
    switch (format) {
    case CX35: return {20, 32, 44, 56};
    case CX10D: return {20, 41, 62, 32, 53, 23, 44, 65, 35, 56, 26, 47, 38, 59, 29, 50};
    default: return {71, 73, 75, 77};
    }
}

Bytes flight_addr(int format)
{
    Bytes a = {0x55};
    Bytes t = txid(format);
    a.insert(a.end(), t.begin(), t.end());
    return a;
}

xn297::Frame frame(int format, const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    f.whitening = format != Q303;
    return f;
}

Bytes bind_packet(int format)
{
    Bytes p = {0xAA};
    Bytes t = txid(format);
    p.insert(p.end(), t.begin(), t.end());
    p.resize(lengths[format], 0);
    return p;
}

// The centred sticks: 10-bit a = e = 500, t = r = 500 -> 7D 1F 47 D1 F4;
// 16-bit 1500 each -> DC 05.
const Bytes sticks10 = {0x7D, 0x1F, 0x47, 0xD1, 0xF4};
const Bytes sticks16 = {0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05};

Bytes cx35_packet(uint8_t command)
{
    // gimbal (channel 11) centred: 731 - 10000 * 389 / 20000 = 537: 537 >> 2, 537 * 64 + 62
    Bytes p = {0x55};
    for (uint8_t x : sticks10)    // one by one: GCC 12 at -O2 misreads a range insert here
        p.push_back(x);
    p.insert(p.end(), {0x86, 0x7E, 0x80, command});
    return p;
}

Bytes cx10_packet(int format, uint8_t buttons)
{
    Bytes p = {0x55};
    for (uint8_t x : sticks16)
        p.push_back(x);
    if (format == CX10D)
        p.insert(p.end(), {0x02, buttons});
    else
        p.insert(p.end(), {(uint8_t)(buttons | 0x02), 0x00});
    return p;
}

class Q303Test : public NrfProtocolTest {
protected:
    Q303Test() : NrfProtocolTest(PROTOCOL_Q303, Q303_Cmds, 11) {}
    void start(int format, uint32_t fixed_id = 0)
    {
        ASSERT_TRUE(radio::set_option("Format", format_names[format]));
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // The four bind packets and the switch to the flight address.
    Traffic run_bind() { return run(5); }
    // The next flight packet as the format builds it (the frame decoded by comparison).
    Bytes next_packet(int format, const Bytes &expect_msg)
    {
        std::vector<Bytes> p = payloads(run(1));
        EXPECT_EQ(p.size(), 1u);
        if (p.empty())
            return {};
        EXPECT_EQ(p[0], xn297::Plain(frame(format, flight_addr(format)), expect_msg));
        return p[0];
    }
};

// --------------------------------------------------------------- set-up

struct SetupCase {
    int format;
    uint8_t rate, power;     // RF_SETUP writes
};
class Q303Setup : public Q303Test, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Q303Setup, StartSetsRateWhiteningAndTheBindAddress)
{
    const SetupCase &c = GetParam();
    start(c.format);
    Traffic expect = radio::nrf::tx_mode();
    Traffic rest = {{0x26, c.rate}, {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0xE1}, {0xE2},
                    {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x00}, {0x26, c.power},
                    {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73}};
    expect.insert(expect.end(), rest.begin(), rest.end());
    Traffic bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(PROTOCOL_Binding(), periods[c.format] / 250);
}

INSTANTIATE_TEST_SUITE_P(Formats, Q303Setup, ::testing::Values(
    SetupCase{Q303, 0x27, 0x23},       // 250 kbps
    SetupCase{CX35, 0x07, 0x03},       // 1 Mbps
    SetupCase{CX10D, 0x07, 0x03}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::string(format_names[i.param.format]); });

// ------------------------------------------------- bind, ids and hopping

class Q303Formats : public Q303Test, public ::testing::WithParamInterface<int> {};

TEST_P(Q303Formats, FourBindPacketsOnChannel2ThenFlightHopsTheIdsChannels)
{
    const int f = GetParam();
    start(f);
    std::vector<unsigned> d;
    Traffic t = run_bind();
    std::vector<Bytes> binds = payloads(t);
    ASSERT_EQ(binds.size(), 4u);
    for (const Bytes &b : binds)
        EXPECT_EQ(b, xn297::Plain(frame(f, bind_addr), bind_packet(f)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(4, 2));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const Bytes h = hops(f);
    Traffic flight = run((int)h.size() * 2, &d);
    Bytes expect = h;
    expect.insert(expect.end(), h.begin(), h.end());
    EXPECT_EQ(radio::nrf::channels(flight), expect);
    EXPECT_EQ(d, std::vector<unsigned>(h.size() * 2, periods[f]));
    std::vector<Bytes> p = payloads(flight);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].size(), xn297::Plain(frame(f, flight_addr(f)), Bytes(lengths[f], 0)).size());
}

INSTANTIATE_TEST_SUITE_P(Formats, Q303Formats, ::testing::Values(Q303, CX35, CX10D, CX10WD),
    [](const ::testing::TestParamInfo<int> &i) { return std::string(format_names[i.param]); });

TEST_F(Q303Test, HopChannelsOfAnotherFixedId)
{
    // fixed id 123456: state 0xC6CF010F, txid 0F 01 CF C6; Q303: 70 + 3 ...;
    // CX10D: 0x0F & 7 = 7, step 27: 20, 47, 74 - 51 = 23, ...
    start(Q303, 123456);
    run_bind();
    EXPECT_EQ(radio::nrf::channels(run(4)), (Bytes{73, 75, 77, 79}));
    start(CX10D, 123456);
    run_bind();
    EXPECT_EQ(radio::nrf::channels(run(16)),
              (Bytes{20, 47, 23, 50, 26, 53, 29, 56, 32, 59, 35, 62, 38, 65, 41, 44}));
}

// --------------------------------------------------------- flight packets

struct PacketCase {
    const char *name;
    int format;
    std::vector<int32_t> ch;       // channels 1-11
    Bytes packet;
};
class Q303Packets : public Q303Test, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Q303Packets, SticksAndFlagsLandInTheirBytes)
{
    const PacketCase &c = GetParam();
    start(c.format);
    run_bind();
    for (int i = 0; i < 11; i++)
        Channels[i] = c.ch[i];
    next_packet(c.format, c.packet);
}

const std::vector<int32_t> centred(11, 0);
std::vector<int32_t> sticks(int32_t a, int32_t e, int32_t t, int32_t r)
{
    std::vector<int32_t> c(11, 0);
    c[0] = a;
    c[1] = e;
    c[2] = t;
    c[3] = r;
    return c;
}
std::vector<int32_t> with(std::vector<int32_t> c, int ch, int32_t v)
{
    c[ch - 1] = v;
    return c;
}

INSTANTIATE_TEST_SUITE_P(Packets, Q303Packets, ::testing::Values(
    // 10-bit a = scale(1, 1000, 0), e = scale(2, 1000, 0), t, r on 0..1000, packed
    PacketCase{"Q303Centred", Q303, centred, {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x40}},
    PacketCase{"Q303Low", Q303, sticks(-10000, -10000, -10000, -10000),
               {0x55, 0xFA, 0x3E, 0x80, 0x00, 0x00, 0x10, 0x10, 0x03, 0x40}},
    PacketCase{"Q303High", Q303, sticks(10000, 10000, 10000, 10000),
               {0x55, 0x00, 0x00, 0x0F, 0xA3, 0xE8, 0x10, 0x10, 0x03, 0x40}},
    // a 250, e 625, t 625, r 250
    PacketCase{"Q303HalfWay", Q303, sticks(5000, -2500, 2500, -5000),
               {0x55, 0x3E, 0xA7, 0x19, 0xC4, 0xFA, 0x10, 0x10, 0x03, 0x40}},
    PacketCase{"Q303Switches", Q303, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0},
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0xC3, 0xD9}},
    PacketCase{"Q303Channel11Low", Q303, with(centred, 11, -5001),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x44}},
    PacketCase{"Q303Channel11AtMinus5000", Q303, with(centred, 11, -5000),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x40}},
    PacketCase{"Q303Channel11High", Q303, with(centred, 11, 5001),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x60}},
    PacketCase{"Q303Channel11At5000", Q303, with(centred, 11, 5000),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x10, 0x10, 0x03, 0x40}},
    // CX35: aileron reversed (1000 - a); the gimbal from channel 11, 731 .. 342
    PacketCase{"Cx35Low", CX35, sticks(-10000, -10000, -10000, -10000),
               {0x55, 0x00, 0x3E, 0x80, 0x00, 0x00, 0x86, 0x7E, 0x80, 0x00}},
    PacketCase{"Cx35GimbalDown", CX35, with(centred, 11, -10000),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0xB6, 0xFE, 0x80, 0x00}},
    PacketCase{"Cx35GimbalUp", CX35, with(centred, 11, 10000),
               {0x55, 0x7D, 0x1F, 0x47, 0xD1, 0xF4, 0x55, 0xBE, 0x80, 0x00}},
    // 16-bit little-endian: 1000..2000 for aileron and throttle, 2000..1000 the others
    PacketCase{"Cx10dLow", CX10D, sticks(-10000, -10000, -10000, -10000),
               {0x55, 0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xD0, 0x07, 0x02, 0x00}},
    PacketCase{"Cx10dHalfWayAndChannel6", CX10D, with(sticks(5000, -2500, 2500, -5000), 6, 1),
               {0x55, 0xD6, 0x06, 0x59, 0x06, 0x59, 0x06, 0xD6, 0x16, 0x02, 0x00}},
    PacketCase{"Cx10wdHigh", CX10WD, sticks(10000, 10000, 10000, 10000),
               {0x55, 0xD0, 0x07, 0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0x02, 0x00}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------- buttons

struct ButtonCase {
    const char *name;
    int format;
    uint8_t after_fall, after_rise, after_fall2, after_rise2;
};
class Q303Buttons : public Q303Test, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Q303Buttons, Channel5EdgesToggleTheButtonByteAfterFiftyPackets)
{
    const ButtonCase &c = GetParam();
    start(c.format);
    run_bind();
    Channels[4] = -10000;
    for (int k = 0; k < 50; k++)                      // quiet: 0 whatever channel 5 does
        next_packet(c.format, cx10_packet(c.format, 0));
    next_packet(c.format, cx10_packet(c.format, c.after_fall));
    next_packet(c.format, cx10_packet(c.format, c.after_fall));   // a level, not an edge
    Channels[4] = 0;                                                // centre: neither
    next_packet(c.format, cx10_packet(c.format, c.after_fall));
    Channels[4] = 10000;
    next_packet(c.format, cx10_packet(c.format, c.after_rise));
    next_packet(c.format, cx10_packet(c.format, c.after_rise));
    Channels[4] = -1;
    next_packet(c.format, cx10_packet(c.format, c.after_fall2));
    Channels[4] = 1;
    next_packet(c.format, cx10_packet(c.format, c.after_rise2));
}

INSTANTIATE_TEST_SUITE_P(Formats, Q303Buttons, ::testing::Values(
    // CX10D: a fall subtracts 0x80 (bit 7 toggles), a rise toggles bit 6
    ButtonCase{"Cx10d", CX10D, 0x80, 0xC0, 0x40, 0x00},
    // CX10WD: a fall toggles 0x20, a rise 0x40
    ButtonCase{"Cx10wd", CX10WD, 0x20, 0x60, 0x40, 0x00}),
    [](const ::testing::TestParamInfo<ButtonCase> &i) { return std::string(i.param.name); });

TEST_F(Q303Test, Cx35SendsNothingThenNineThenNineWithTheRepeatBitUntilASwitchMoves)
{
    start(CX35);
    run_bind();
    for (int k = 0; k < 50; k++)
        next_packet(CX35, cx35_packet(0));
    for (int k = 50; k < 150; k++)
        next_packet(CX35, cx35_packet(9));
    for (int k = 150; k < 300; k++)
        next_packet(CX35, cx35_packet(0x29));
}

TEST_F(Q303Test, Cx35SwitchesBecomeCommandsHeldUntilTheNextOne)
{
    start(CX35);
    run_bind();
    run(250);
    struct Step {
        int ch;
        int32_t value;
        uint8_t command;
    };
    const Step steps[] = {
        {0, 0, 0x29},           // nothing moved
        {5, 10000, 14},         // channel 5 up
        {0, 0, 14},             // held
        {5, -10000, 15},        // channel 5 down
        {10, 10000, 17},        // channel 10 either way
        {10, -10000, 17 | 0x20},// again: the repeat bit tells it apart
        {10, 10000, 17},
        {8, 10000, 12},
        {8, 0, 12 | 0x20},      // 0 counts as down
        {7, 10000, 11},         // channel 7 up only
        {7, -10000, 11},        // down re-arms it, the command stays
        {7, 10000, 11 | 0x20},
        {6, 10000, 16},         // channel 6: the video channel
        {6, 0, 16},
        {6, 10000, 16 | 0x20},
    };
    for (const Step &s : steps) {
        if (s.ch)
            Channels[s.ch - 1] = s.value;
        SCOPED_TRACE(s.ch);
        next_packet(CX35, cx35_packet(s.command));
    }
}

TEST_F(Q303Test, Cx35TwoSwitchesInOnePacketGiveTwoCommandsInTurn)
{
    start(CX35);
    run_bind();
    run(250);
    Channels[4] = 10000;      // channel 5 first in the order
    Channels[9] = 10000;      // then channel 10
    next_packet(CX35, cx35_packet(14));
    next_packet(CX35, cx35_packet(17));
    next_packet(CX35, cx35_packet(17));
}

TEST_F(Q303Test, Cx35VideoChannelBeepsItsNumber)
{
    start(CX35);
    run_bind();
    run(250);
    printed();
    Channels[5] = 10000;
    run(1);
    EXPECT_NE(printed().find("beep"), std::string::npos);
}

TEST_F(Q303Test, PowerChangeIsWrittenWithTheNextPacket)
{
    start(CX10WD);
    run_bind();
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(radio::nrf::reg_writes(run(3), 0x06), (Bytes{0x07}));
}

TEST_F(Q303Test, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(Q303_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(Q303_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(Q303_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ((intptr_t)Q303_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    const char *const *opts = (const char *const *)Q303_Cmds(PROTOCMD_GETOPTIONS);
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Format");
    ASSERT_EQ(o.count, 4);
    EXPECT_STREQ(o.values[3], "CX10WD");
    Model.proto_opts[0] = -4;      // hand-edited below the list: the first format
    Q303_Cmds(PROTOCMD_INIT);
    std::vector<Bytes> binds = payloads(run(1));
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0], xn297::Plain(frame(Q303, bind_addr), bind_packet(Q303)));
}

// ------------------------------------------------------ headless handset

TEST(Q303Handset, Q303ModelBindsThenSendsItsSticksEvery1500Us)
{
    const std::string model =
        "name=Q303 quad\n[radio]\nprotocol=Q303\nnum_channels=11\ntx_power=10mW\n"
        "[protocol_opts]\nFormat=Q303\n\n"
        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\nkey e 2\n"
                                            "wait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    // the channels as Q303 packs them
    auto packet = [](const std::string &line) {
        std::vector<int32_t> c = ParseChannels(line);
        auto sc = [&c](int ch, int a, int b) {
            int32_t v = c[ch - 1] > 10000 ? 10000 : c[ch - 1] < -10000 ? -10000 : c[ch - 1];
            return (uint16_t)(a + (v + 10000) * (b - a) / 20000);
        };
        uint16_t a = sc(1, 1000, 0), e = sc(2, 1000, 0), t = sc(3, 0, 1000), ru = sc(4, 0, 1000);
        Bytes p = {0x55, (uint8_t)(a >> 2), (uint8_t)(a << 6 | e >> 4), (uint8_t)(e << 4 | t >> 6),
                   (uint8_t)(t << 2 | ru >> 8), (uint8_t)ru, 0x10, 0x10, 0x03, 0x40};
        return xn297::Plain(frame(Q303, flight_addr(Q303)), p);
    };
    const Bytes first = packet(lines[0]), last = packet(lines[1]);
    ASSERT_NE(first, last);
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    const Bytes bind = xn297::Plain(frame(Q303, bind_addr), bind_packet(Q303));
    std::vector<Bytes> binds, flight;
    std::vector<unsigned> times;
    for (const auto &l : trace) {
        if (l.bytes.size() < 2 || l.bytes[0] != 0xA0)
            continue;
        Bytes f(l.bytes.begin() + 1, l.bytes.end());
        if (flight.empty() && f == bind) {
            binds.push_back(f);
        } else {
            flight.push_back(f);
            times.push_back(l.ms);
        }
    }
    EXPECT_EQ(binds.size(), 4u);
    ASSERT_GT(flight.size(), 600u);
    EXPECT_NEAR((flight.size() - 1) / (double)(times.back() - times.front()), 1.0 / 1.5, 0.01);
    EXPECT_EQ(flight.front(), first);
    EXPECT_EQ(flight.back(), last);
    for (const Bytes &f : flight)
        EXPECT_TRUE(f == first || f == last);
}

}  // namespace
