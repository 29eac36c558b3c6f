// SymaX over the nRF24L01, standard and X5C formats: set-up, the bind
// sequence, the address and hop channels from the fixed id, flight packets
// with both checksums, the per-packet line, and the headless handset, as
// bytes on the bus. Every value is worked out here from the packet formats.
#include <gtest/gtest.h>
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

// Addresses of the generator (0xB2C54A2F, fixed_id bytes, four zero steps):
// byte i (0-3) the low byte of the state before step i with input i, byte 4
// 0xA2; the flight channels from byte 0 & 0x1F.
struct AddrCase {
    uint32_t fixed_id;
    Bytes address;
    Bytes hops;
};
const AddrCase addr0 = {0, {0xD5, 0x46, 0xD1, 0x9C, 0xA2}, {47, 15, 71, 39}};   // 21: 42 10 66 34 + 5

Bytes std_checksum(Bytes p)
{
    uint8_t x = 0;
    for (int i = 0; i < 9; i++)
        x ^= p[i];
    p[9] = (uint8_t)(x + 0x55);
    return p;
}

Bytes x5c_checksum(Bytes p)
{
    uint8_t s = 0;
    for (int i = 0; i < 15; i++)
        s += p[i];
    p[15] = s;
    return p;
}

Bytes std_bind(const Bytes &a)
{
    return std_checksum({a[4], a[3], a[2], a[1], a[0], 0xAA, 0xAA, 0xAA, 0x00, 0});
}

const Bytes x5c_bind = {0, 0, 0, 0, 0, 0, 0, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0xC0, 0x17};
const Bytes first_packet = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0, 0, 0, 0};

class Symax : public NrfProtocolTest {
protected:
    Symax() : NrfProtocolTest(PROTOCOL_SymaX, SYMAX_Cmds, 9) {}
    void SetUp() override
    {
        NrfProtocolTest::SetUp();
        ASSERT_TRUE(radio::set_option("SymaX5C", "Off"));
    }
    void start(uint32_t fixed_id)
    {
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // Bind start, five bind packets and the switch to flight.
    std::vector<Bytes> run_bind() { return run(7); }
};

// ------------------------------------------------------------- set-up

struct SetupCase {
    const char *name;
    const char *x5c;
    Bytes rf_setup;        // bit rate, then power (10 mW)
    Bytes tx_addr;
};

class SymaxSetup : public Symax, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SymaxSetup, StartSetsUpTheChipAndTheBank1Set3WithRegisters6To11)
{
    const SetupCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("SymaX5C", c.x5c));
    start(0);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x07, 0xFF}, {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0xFF}, {0x25, 8},
        {0x26, c.rf_setup[0]}, {0x26, c.rf_setup[1]},
        {0x27, 0x70}, {0x28, 0x00}, {0x29, 0x00}, {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 10}, {0x32, 10}, {0x33, 10}, {0x34, 10}, {0x35, 10}, {0x36, 10}, {0x37, 0x00},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    Bytes tx = {0x30};
    tx.insert(tx.end(), c.tx_addr.begin(), c.tx_addr.end());
    expect.push_back(tx);
    expect.push_back({0x07, 0xFF});
    std::vector<Bytes> bank = radio::nrf::bank_switch(3, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    std::vector<Bytes> tail = {{0xE1}, {0x07, 0xFF}, {0x27, 0x0E}, {0x00, 0xFF}, {0x20, 0x0C}, {0x20, 0x0E}};
    expect.insert(expect.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_GT(PROTOCOL_Binding(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SymaxSetup, ::testing::Values(
    SetupCase{"Standard", "Off", {0x27, 0x23}, {0xAB, 0xAC, 0xAD, 0xAE, 0xAF}},
    SetupCase{"X5C", "On", {0x07, 0x03}, {0x6D, 0x6A, 0x73, 0x73, 0x73}}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::string(i.param.name); });

// --------------------------------------------------------------- bind

TEST_F(Symax, BindWritesTheFirstPacketThenFiveBindPacketsFourMsApart)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    Bytes first = {0xA0};
    first.insert(first.end(), first_packet.begin(), first_packet.end());
    EXPECT_EQ(t, (std::vector<Bytes>{{0xE1}, {0x25, 8}, first}));
    t = run(6, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{1, 4000, 4000, 4000, 4000, 4000, 4000}));
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 5u);
    for (const auto &b : p)
        EXPECT_EQ(b, std_bind(addr0.address));
    // two packets per bind channel: 75 48 64 32
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{75, 75, 48, 48, 64}));
    // each packet: interrupt flags cleared, transmitter with TX_DS masked
    EXPECT_EQ(radio::count(t, {0x20, 0x2E}), 5);
    // the switch to flight: the derived address
    Bytes tx = {0x30};
    tx.insert(tx.end(), addr0.address.begin(), addr0.address.end());
    EXPECT_EQ(t.back(), tx);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Symax, X5CBindUsesItsFixedPacketAndChannels)
{
    ASSERT_TRUE(radio::set_option("SymaX5C", "On"));
    start(0);
    std::vector<Bytes> t = run_bind();
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 6u);                   // the first packet, then five
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(p[i], x5c_bind);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{8, 39, 39, 27, 27, 57}));
    EXPECT_EQ(radio::nrf::find(t, {0x30, 0xD5, 0x46, 0xD1, 0x9C, 0xA2}), -1);   // address stays fixed
    std::vector<Bytes> f = run(6);
    EXPECT_EQ(radio::nrf::channels(f), (Bytes{29, 29, 47, 47, 38, 38}));
}

// ------------------------------------------------ address and channels

class SymaxHops : public Symax, public ::testing::WithParamInterface<AddrCase> {};

TEST_P(SymaxHops, FlightUsesTheAddressAndItsFourChannelsTwiceEach)
{
    const AddrCase &c = GetParam();
    start(c.fixed_id);
    std::vector<Bytes> t = run_bind();
    EXPECT_EQ(payloads(t)[1], std_bind(c.address));
    Bytes tx = {0x30};
    tx.insert(tx.end(), c.address.begin(), c.address.end());
    EXPECT_EQ(t.back(), tx);
    std::vector<Bytes> f = run(10);
    const Bytes &h = c.hops;
    EXPECT_EQ(radio::nrf::channels(f), (Bytes{h[0], h[0], h[1], h[1], h[2], h[2], h[3], h[3], h[0], h[0]}));
}

INSTANTIATE_TEST_SUITE_P(FixedIds, SymaxHops, ::testing::Values(
    addr0,
    AddrCase{271, {0x06, 0x7D, 0x26, 0x3F, 0xA2}, {17, 33, 49, 65}},   // 6 is taken as 7
    AddrCase{108, {0x11, 0x55, 0x61, 0x6C, 0xA2}, {43, 11, 67, 35}},   // 17: 42 10 66 34 + 1
    AddrCase{121, {0x16, 0x45, 0x62, 0x6D, 0xA2}, {49, 17, 72, 40}},   // 22: + 6, the first two + 1
    AddrCase{90, {0x19, 0xB7, 0xD4, 0x03, 0xA2}, {27, 59, 19, 51}},    // 25: 26 58 18 50 + 1
    AddrCase{79, {0x1E, 0xA7, 0xD7, 0x02, 0xA2}, {33, 65, 24, 56}},
    AddrCase{70, {0x1F, 0x75, 0x60, 0x6E, 0xA2}, {33, 65, 25, 57}}),
    [](const ::testing::TestParamInfo<AddrCase> &i) { return "Id" + std::to_string(i.param.fixed_id); });

// ---------------------------------------------------- flight packets

struct FlightCase {
    const char *name;
    const char *x5c;
    int32_t ch[9];
    Bytes packet;          // without its checksum
};

class SymaxFlight : public Symax, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(SymaxFlight, PacketCarriesSignAndMagnitudeSticksFlagsAndChecksum)
{
    const FlightCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("SymaX5C", c.x5c));
    start(0);
    run_bind();
    for (int i = 0; i < 9; i++)
        Channels[i] = c.ch[i];
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    Bytes expect = c.packet;
    expect.push_back(0);
    EXPECT_EQ(p[0], expect.size() == 10 ? std_checksum(expect) : x5c_checksum(expect));
}

INSTANTIATE_TEST_SUITE_P(Packets, SymaxFlight, ::testing::Values(
    // standard: throttle, elevator, rudder, aileron, flags, then the sticks >> 2
    FlightCase{"Centred", "Off", {}, {0x80, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
    // +100 % 0x7F, -100 % 0xFF; throttle 0 .. 255
    FlightCase{"FullThrow", "Off", {10000, -10000, 10000, 10000},
               {0xFF, 0xFF, 0x7F, 0x7F, 0x00, 0xFF, 0x1F, 0x1F, 0x00}},
    FlightCase{"ThrottleLow", "Off", {-10000, 5000, -10000, -5000},
               {0x00, 0x3F, 0xBF, 0xFF, 0x00, 0xCF, 0x2F, 0x3F, 0x00}},
    // -1 .. -78 have magnitude 0 with the sign: 0x80; throttle 127
    FlightCase{"NegativeZero", "Off", {-78, -1, -50, -1}, {0x7F, 0x80, 0x80, 0x80, 0x00, 0xE0, 0x20, 0x20, 0x00}},
    FlightCase{"Flags", "Off", {0, 0, 0, 0, 0, 1, 1, 1, 1},
               {0x80, 0x00, 0x00, 0x00, 0xC0, 0xC0, 0x40, 0x80, 0x00}},
    FlightCase{"BeyondTheRangeIsClamped", "Off", {20000, 0, 20000, 0}, {0xFF, 0x00, 0x00, 0x7F, 0x00, 0xC0, 0x00, 0x1F, 0x00}},
    // X5C: throttle, rudder, elevator ^ 0x80, aileron, the three trims, AE A9, zeros, flags
    FlightCase{"X5CCentred", "On", {},
               {0x80, 0x00, 0x80, 0x00, 0x3F, 0x40, 0x3F, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x04}},
    FlightCase{"X5CFullThrow", "On", {10000, -10000, 10000, -10000},
               {0xFF, 0xFF, 0x7F, 0x7F, 0x5F, 0x20, 0x20, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x04}},
    FlightCase{"X5CNegativeZero", "On", {-1, -1, 0, -1},
               {0x80, 0x80, 0x00, 0x80, 0x40, 0x3F, 0x40, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x04}},
    // channel 9 is not sent in this format
    FlightCase{"X5CFlags", "On", {0, 0, 0, 0, 0, 1, 1, 1, 1},
               {0x80, 0x00, 0x80, 0x00, 0x3F, 0x40, 0x3F, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x1D}}),
    [](const ::testing::TestParamInfo<FlightCase> &i) { return std::string(i.param.name); });

TEST_F(Symax, EveryPacketIsPrintedWithItsCountChannelAndBytes)
{
    start(0);
    run(1);
    printed();
    run(2);
    EXPECT_EQ(printed(), "pkt 0: chan 0x4b, bind 1, data a2 9c d1 46 d5 aa aa aa 00 2b\n"
                         "pkt 1: chan 0x4b, bind 1, data a2 9c d1 46 d5 aa aa aa 00 2b\n");
}

TEST_F(Symax, PowerChangeIsWrittenAfterTheNextPacket)
{
    start(0);
    run_bind();
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(2);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x27}));   // 250 kbps, highest power
}

// ---------------------------------------------------------- commands

TEST_F(Symax, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((intptr_t)SYMAX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 271;
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_CURRENT_ID), 271u);
    const char *const *opts = (const char *const *)SYMAX_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "SymaX5C");
    EXPECT_STREQ(opts[1], "Off");
    EXPECT_STREQ(opts[2], "On");
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
}

TEST_F(Symax, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    radio::take();
    EXPECT_EQ((intptr_t)SYMAX_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)SYMAX_Cmds(PROTOCMD_RESET), 1);
}

}  // namespace

// ------------------------------------------------------- headless handset

#include <sstream>
#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

const char *const symax_model =
    "name=Syma quad\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=SymaX\n"
    "num_channels=6\n"
    "tx_power=150mW\n"
    "\n"
    "[protocol_opts]\n"
    "SymaX5C=Off\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

using radio::channel_of;

uint8_t magnitude(int32_t v)
{
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    uint8_t m = (uint8_t)((v < 0 ? -v : v) * 127 / 10000);
    return v < 0 ? (uint8_t)(0x80 | m) : m;
}

Bytes sticks(const std::string &line)
{
    uint8_t t = magnitude(channel_of(line, 3));
    uint8_t thr = (t & 0x80) ? (uint8_t)~t : (uint8_t)(t + 128);
    return {thr, magnitude(channel_of(line, 2)), magnitude(channel_of(line, 4)), magnitude(channel_of(line, 1))};
}

TEST(SymaxHandset, ModelBindsThenSendsItsSticksEvery4Ms)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", symax_model}});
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

    int stray = 0;   // another chip talking after the module check
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> traffic;
    for (const auto &t : trace) {
        traffic.push_back(t.bytes);
    }
    // the set-up's bind address, the first packet, five bind packets
    EXPECT_GE(radio::nrf::find(traffic, {0x30, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}), 0);
    std::vector<unsigned> times;
    std::vector<Bytes> flight;
    int binds = 0;
    for (const auto &t : trace) {
        if (t.bytes.size() == 11 && t.bytes[0] == 0xA0) {
            Bytes p(t.bytes.begin() + 1, t.bytes.end());
            if (p == std_bind(addr0.address)) {
                binds++;
            } else {
                flight.push_back(p);
                times.push_back(t.ms);
            }
        }
    }
    EXPECT_EQ(binds, 5);
    ASSERT_GT(flight.size(), 200u);
    for (size_t k = 1; k < times.size(); k++)
        EXPECT_EQ(times[k] - times[k - 1], 4u) << k;
    EXPECT_EQ(Bytes(flight.front().begin(), flight.front().begin() + 4), before);
    EXPECT_EQ(Bytes(flight.back().begin(), flight.back().begin() + 4), after);
    EXPECT_EQ(LinesStartingWith(r.out, "pkt ").size(), flight.size() + binds);
}

}  // namespace
