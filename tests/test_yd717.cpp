// YD717 and its four relatives over the nRF24L01: set-up, the address from
// the id, flight packets at the ends of the sticks in each format, the
// acknowledgement test of the model's own address and the fall-back to bind
// packets on the format's bind address, option values out of range and the
// headless handset, as bytes on the bus. Every value is worked out here from
// the packet format.
#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// Address: the generator state (0xB2C54A2F, fixed_id bytes, four zero steps)
// from its top byte down, then 0xC1.
const Bytes addr0 = {0xAD, 0x92, 0x44, 0xD5, 0xC1};
const Bytes addr1234abcd = {0xD3, 0x36, 0x0B, 0xFD, 0xC1};

const uint8_t TX_DONE = 0x2E;     // STATUS: sent (acknowledged)
const uint8_t NO_ACK = 0x1E;      // STATUS: retries used up

// The check byte of the formats other than YD717: the complement of the sum.
Bytes checked(Bytes p)
{
    uint8_t s = 0;
    for (int i = 0; i < 8; i++)
        s += p[i];
    p.push_back((uint8_t)~s);
    return p;
}

Bytes with(uint8_t first, const Bytes &rest)
{
    Bytes b = {first};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

class Yd717 : public NrfProtocolTest {
protected:
    Yd717() : NrfProtocolTest(PROTOCOL_YD717, YD717_Cmds, 9) {}
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT)
    {
        begin(fixed_id, cmd, 500);
    }
};

// ------------------------------------------------------------- set-up

std::vector<Bytes> set_up(uint8_t en_aa, const Bytes &addr)
{
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x20, 0x0A}, {0x21, en_aa}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0x1A}, {0x25, 60},
        {0x26, 0x07}, {0x26, 0x03},                             // 1 Mbps, 10 mW
        {0x27, 0x70}, {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8}, {0x35, 8}, {0x36, 8}, {0x37, 0x00},
        {0x3C, 0x3F}, {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x3F}, {0x3D, 0x07},
        with(0x2A, addr), with(0x30, addr),
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    return expect;
}

TEST_F(Yd717, StartSetsUpFiveByteAddressesAt1MbpsFeaturesAndTheBank1Set1)
{
    start(0);
    EXPECT_EQ(bytes_of(radio::take()), set_up(0x3F, addr0));
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
}

TEST_F(Yd717, WithoutAutoAcknowledgeTheChipDoesNotAcknowledge)
{
    ASSERT_TRUE(radio::set_option("USE A.ACK", "No"));
    start(0x1234ABCD);
    EXPECT_EQ(bytes_of(radio::take()), set_up(0x00, addr1234abcd));
}

TEST_F(Yd717, BindStartsAlikeAndBothAnswerAutoBind)
{
    start(0, PROTOCMD_BIND);
    std::vector<Bytes> bound = bytes_of(radio::take());
    start(0, PROTOCMD_INIT);
    EXPECT_EQ(bytes_of(radio::take()), bound);
    EXPECT_EQ(YD717_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
}

// ---------------------------------------------------- flight packets

struct FlightCase {
    const char *name;
    const char *format;
    uint8_t num_channels;
    int32_t ch[9];
    Bytes packet;          // with the check byte where the format has one
};

class Yd717Flight : public Yd717, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(Yd717Flight, FirstPacketCarriesSticksTrimsAndFlags)
{
    const FlightCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Format", c.format));
    Model.num_channels = c.num_channels;
    for (int i = 0; i < 9; i++)
        Channels[i] = c.ch[i];
    start(0);
    std::vector<Bytes> t = run(1);
    std::vector<Bytes> expect = {{0x27, 0x30}, {0xE1}, with(0xA0, c.packet)};
    EXPECT_EQ(t, expect);
}

// Stick byte c = (v * 255 / 10000 + 256) >> 1: 0 -> 128, -100 % -> 0,
// +100 % -> 255, 5000 -> 191, -5000 -> 64. Throttle c(3), rudder 255 - c(4)
// (XinXun c(4)) with trim (255 - c(4)) >> 1, elevator c(2) with trim c(2) >> 1,
// aileron 255 - c(1) with trim (255 - c(1)) >> 1. YD717 order: thr, rud,
// ele trim, ele, ail, ail trim, rud trim, flags; the others: thr, rud,
// rud trim, ele, ail, ele trim, ail trim, flags, check byte.
INSTANTIATE_TEST_SUITE_P(Packets, Yd717Flight, ::testing::Values(
    FlightCase{"Yd717Centred", "YD717", 5, {}, {128, 127, 64, 128, 127, 63, 63, 0x00}},
    FlightCase{"Yd717Low", "YD717", 5, {-10000, -10000, -10000, -10000}, {0, 255, 0, 0, 255, 127, 127, 0x00}},
    FlightCase{"Yd717High", "YD717", 5, {10000, 10000, 10000, 10000}, {255, 0, 127, 255, 0, 0, 0, 0x00}},
    FlightCase{"Yd717HalfAndBeyond", "YD717", 5, {5000, -5000, 15000, -15000},
               {255, 255, 32, 64, 64, 32, 127, 0x00}},
    FlightCase{"SkyWalkerCentred", "Sky Wlkr", 5, {}, {128, 127, 63, 128, 127, 64, 63, 0x00, 0x43}},
    FlightCase{"SkyWalkerHigh", "Sky Wlkr", 5, {10000, 10000, 10000, 10000},
               checked({255, 0, 0, 255, 0, 127, 0, 0x00})},
    // XinXun's rudder is not reversed: 128 at centre
    FlightCase{"XinXunCentred", "XinXun", 5, {}, {128, 128, 63, 128, 127, 64, 63, 0x00, 0x42}},
    FlightCase{"XinXunLow", "XinXun", 5, {-10000, -10000, -10000, -10000},
               checked({0, 0, 127, 0, 255, 0, 127, 0x00})},
    FlightCase{"NiHuiCentred", "Ni Hui", 5, {}, checked({128, 127, 63, 128, 127, 64, 63, 0x00})},
    FlightCase{"SymaX4Centred", "SymaX4", 5, {}, checked({128, 127, 63, 128, 127, 64, 63, 0x00})},
    // flags: channel 5 bits 0-3, 6 0x80, 7 0x40, 8 0x20, 9 0x10
    FlightCase{"AllFlagsWithNineChannels", "YD717", 9, {0, 0, 0, 0, 1, 1, 1, 1, 1},
               {128, 127, 64, 128, 127, 63, 63, 0xFF}},
    FlightCase{"FlagsByChannel", "YD717", 9, {0, 0, 0, 0, -1, 10000, 0, 1, 0},
               {128, 127, 64, 128, 127, 63, 63, 0xA0}},
    FlightCase{"FiveChannelsOnlyChannel5", "YD717", 5, {0, 0, 0, 0, 1, 1, 1, 1, 1},
               {128, 127, 64, 128, 127, 63, 63, 0x0F}},
    FlightCase{"OversizedChannelCountIsNine", "YD717", 40, {0, 0, 0, 0, 0, 0, 0, 0, 1},
               {128, 127, 64, 128, 127, 63, 63, 0x10}}),
    [](const ::testing::TestParamInfo<FlightCase> &i) { return std::string(i.param.name); });

TEST_F(Yd717, EachReadingPrintsTheSticksTrimsAndFlags)
{
    Channels[0] = -10000;
    Channels[4] = 1;
    start(0);
    printed();
    run(1);
    EXPECT_EQ(printed(), "ail 255+127, ele 128+ 64, thr 128, rud 127+ 63, flags 0x0f\n");
}

TEST_F(Yd717, PowerChangeReachesTheChipWithTheNextPacket)
{
    ASSERT_TRUE(radio::set_option("USE A.ACK", "No"));
    start(0);
    run(3);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x07}));
    EXPECT_TRUE(radio::nrf::reg_writes(run(5), 0x06).empty());
}

// ------------------------------ acknowledgement test and fall-back to binding

TEST_F(Yd717, WithoutAutoAcknowledgeTheFirstPacketCountsAsAcknowledged)
{
    ASSERT_TRUE(radio::set_option("USE A.ACK", "No"));
    radio::idle_answer(NRF24L01, NO_ACK);        // not even asked
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(2, &d);
    EXPECT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(3, &d);
    EXPECT_EQ(payloads(t).size(), 3u);
    EXPECT_EQ(d, (std::vector<unsigned>(5, 1000)));
}

TEST_F(Yd717, DesktopChipReadsAcknowledgedSoFlightFollowsAtOnce)
{
    start(0);
    std::vector<Bytes> t = run(2);
    EXPECT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(t.back(), (Bytes{0x07, 0xFF}));    // STATUS 0xFF: bits 5-4 both set, not "retries used up"
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(4);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[3], (Bytes{128, 127, 64, 128, 127, 63, 63, 0x00}));
    EXPECT_LT(radio::nrf::find(t, with(0x30, Bytes(5, 0x65))), 0);
}

struct FormatCase {
    const char *format;
    uint8_t bind_byte;     // the bind address: five times this
    Bytes bind_packet;
    Bytes flight;          // centred
};

class Yd717Bind : public Yd717, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Yd717Bind, UnacknowledgedAddressFallsBackToSixBindPacketsThenTriesAgain)
{
    const FormatCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Format", c.format));
    Model.num_channels = 5;
    radio::idle_answer(NRF24L01, NO_ACK);
    start(0);
    Bytes bind_addr(5, c.bind_byte);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    ASSERT_EQ(payloads(t), (std::vector<Bytes>{c.flight}));

    // the test fails: bind address, one bind packet, five more, then the
    // model's address and a flight packet, and the test again
    t = run(1 + 5 + 1, &d);
    std::vector<Bytes> expect = {{0x07, 0xFF}, with(0x2A, bind_addr), with(0x30, bind_addr)};
    for (int i = 0; i < 6; i++)
        expect.insert(expect.end(), {{0x27, 0x30}, {0xE1}, with(0xA0, c.bind_packet)});
    expect.insert(expect.end(), {with(0x2A, addr0), with(0x30, addr0), {0x27, 0x30}, {0xE1}, with(0xA0, c.flight)});
    EXPECT_EQ(t, expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);

    t = run(1, &d);
    EXPECT_EQ(t.size(), 3u + 3);                   // the test, the addresses, the first bind packet
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{c.bind_packet}));

    // the receiver answers once it has bound: flight from the next test on
    radio::idle_answer(NRF24L01, TX_DONE);
    run(5 + 1, &d);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x07, 0xFF}}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(payloads(run(3, &d)), (std::vector<Bytes>(3, c.flight)));
    EXPECT_EQ(d, (std::vector<unsigned>(1 + 7 + 1 + 6 + 1 + 3, 1000)));
}

// Bind packet: address bytes 0-3, 0x56, 0xAA, 0x32 (Ni Hui 0x00), 0x00;
// address AD 92 44 D5: sum 906 with 0x32, 856 without.
INSTANTIATE_TEST_SUITE_P(Formats, Yd717Bind, ::testing::Values(
    FormatCase{"YD717", 0x65, {0xAD, 0x92, 0x44, 0xD5, 0x56, 0xAA, 0x32, 0x00},
               {128, 127, 64, 128, 127, 63, 63, 0x00}},
    FormatCase{"Sky Wlkr", 0x65, {0xAD, 0x92, 0x44, 0xD5, 0x56, 0xAA, 0x32, 0x00, 0x75},
               {128, 127, 63, 128, 127, 64, 63, 0x00, 0x43}},
    FormatCase{"XinXun", 0x65, {0xAD, 0x92, 0x44, 0xD5, 0x56, 0xAA, 0x32, 0x00, 0x75},
               {128, 128, 63, 128, 127, 64, 63, 0x00, 0x42}},
    FormatCase{"Ni Hui", 0x64, {0xAD, 0x92, 0x44, 0xD5, 0x56, 0xAA, 0x00, 0x00, 0xA7},
               {128, 127, 63, 128, 127, 64, 63, 0x00, 0x43}},
    FormatCase{"SymaX4", 0x60, {0xAD, 0x92, 0x44, 0xD5, 0x56, 0xAA, 0x32, 0x00, 0x75},
               {128, 127, 63, 128, 127, 64, 63, 0x00, 0x43}}),
    [](const ::testing::TestParamInfo<FormatCase> &i) {
        std::string n;
        for (const char *c = i.param.format; *c; c++)
            if (isalnum((unsigned char)*c))
                n += *c;
        return n;
    });

TEST_F(Yd717, OnlyRetriesUsedUpAloneCountsAsNotAcknowledged)
{
    start(0);
    run(1);
    radio::answer(NRF24L01, 0x07, {0x3E});         // both flags: counts as acknowledged
    run(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ---------------------------------------------------------- commands

TEST_F(Yd717, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(YD717_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(YD717_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ((intptr_t)YD717_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 99;
    EXPECT_EQ(YD717_Cmds(PROTOCMD_CURRENT_ID), 99u);
    const char *const *opts = (const char *const *)YD717_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
                            "USE A.ACK", "Yes", "No", nullptr, nullptr};
    for (int i = 0; i < 12; i++) {
        if (expect[i]) {
            EXPECT_STREQ(opts[i], expect[i]) << i;
        } else {
            EXPECT_EQ(opts[i], nullptr) << i;
        }
    }
}

TEST_F(Yd717, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    radio::take();
    EXPECT_EQ((intptr_t)YD717_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)YD717_Cmds(PROTOCMD_RESET), 1);
}

TEST_F(Yd717, OptionValuesOutOfRangeAreClampedToTheirEnds)
{
    Model.proto_opts[0] = 9;       // Format: the last, SymaX4
    Model.proto_opts[1] = -4;      // USE A.ACK: the first, Yes
    radio::idle_answer(NRF24L01, NO_ACK);
    start(0);
    std::vector<Bytes> t = bytes_of(radio::take());
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x01), (Bytes{0x3F}));
    t = run(2);
    EXPECT_GE(radio::nrf::find(t, with(0x30, Bytes(5, 0x60))), 0);

    Model.proto_opts[1] = 7;       // USE A.ACK: the last, No
    start(0);
    EXPECT_EQ(radio::nrf::reg_writes(bytes_of(radio::take()), 0x01), (Bytes{0x00}));
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

const char *const yd717_model =
    "name=YD717 quad\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=YD717\n"
    "num_channels=5\n"
    "tx_power=10mW\n"
    "\n"
    "[protocol_opts]\n"
    "Format=Sky Wlkr\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

int32_t channel(const std::string &line, int n)
{
    int32_t v = radio::channel_of(line, n);
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

uint8_t stick(const std::string &line, int n)
{
    return (uint8_t)((channel(line, n) * 255 / 10000 + 256) >> 1);
}

// Throttle, rudder, elevator, aileron as the Sky Walker packet carries them.
Bytes sticks(const std::string &line)
{
    return {stick(line, 3), (uint8_t)(255 - stick(line, 4)), stick(line, 2), (uint8_t)(255 - stick(line, 1))};
}

TEST(Yd717Handset, ModelIsAcknowledgedOnTheDesktopChipAndSendsItsSticksEveryMs)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", yd717_model}});
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key q 3\n"
                                "key r 2\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 20\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = sticks(lines[0]), after = sticks(lines[1]);
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> traffic;
    for (const auto &t : trace)
        traffic.push_back(t.bytes);
    EXPECT_GE(radio::nrf::find(traffic, {0x3D, 0x07}), 0);
    EXPECT_GE(radio::nrf::find(traffic, {0x30, 0xAD, 0x92, 0x44, 0xD5, 0xC1}), 0);
    EXPECT_LT(radio::nrf::find(traffic, {0x30, 0x65, 0x65, 0x65, 0x65, 0x65}), 0);   // never binds

    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    for (const auto &t : trace) {
        if (t.bytes.size() == 10 && t.bytes[0] == 0xA0) {
            packets.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
            times.push_back(t.ms);
        }
    }
    ASSERT_GT(packets.size(), 1000u);
    // the acknowledgement test takes the second slot; then one packet a ms
    EXPECT_EQ(times[1] - times[0], 2u);
    for (size_t k = 2; k < times.size(); k++)
        EXPECT_EQ(times[k] - times[k - 1], 1u) << k;
    for (const Bytes &p : packets) {
        uint8_t s = 0;
        for (int i = 0; i < 8; i++)
            s += p[i];
        ASSERT_EQ(p[8], (uint8_t)~s);
    }
    auto sticks_of = [](const Bytes &p) { return Bytes{p[0], p[1], p[3], p[4]}; };
    // the very first packets go before the mixer's first pass; by 100 ms the
    // sticks are those of the first `channels`
    EXPECT_EQ(sticks_of(packets[100]), before);
    EXPECT_EQ(sticks_of(packets.back()), after);
    EXPECT_EQ(LinesStartingWith(r.out, "ail ").size(), packets.size());
}

}  // namespace
