// DM002 over the nRF24L01's XN297 emulation: set-up, the two fixed
// identities, bind packets on the bind address, flight on the identity's
// address and first hop channel (the hop step "(index + 1) & 4" keeps it
// there), the packet counter, stick bytes, flags, the checksum, and the
// headless handset. Frames against the XN297 reference; values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

class Dm002 : public NrfProtocolTest {
protected:
    Dm002() : NrfProtocolTest(PROTOCOL_DM002, DM002_Cmds, 10) {}
    void fly(uint32_t fixed_id = 0)
    {
        start(fixed_id);
        run(21);
    }
};

xn297::Frame frame(const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    return f;
}

const Bytes bind_address = {0x26, 0xA8, 0x67, 0x35, 0xCC};

struct Dm002Id {
    uint32_t fixed_id;
    Bytes address;
    uint8_t first_hop;
};
const Dm002Id odd = {5, {0x47, 0x93, 0x00, 0x00, 0xD5}, 52};
const Dm002Id even = {123456, {0xAC, 0xA1, 0x00, 0x00, 0xD5}, 53};
const Dm002Id zero = {0, {0xAC, 0xA1, 0x00, 0x00, 0xD5}, 53};

// Sticks in bytes 1-4 (throttle, rudder, aileron, elevator), the flag byte,
// the counter byte, the sum of bytes 0-10.
Bytes flight(Bytes sticks, uint8_t flags, uint8_t counter)
{
    Bytes p = {0x55};
    p.insert(p.end(), sticks.begin(), sticks.end());
    p.insert(p.end(), {0x00, 0x7F, 0x7F, 0x7F, flags, counter});
    uint8_t s = 0;
    for (uint8_t b : p)
        s += b;
    p.push_back(s);
    return p;
}

const Bytes centre = {100, 127, 127, 127};
const uint8_t FLAGS0 = 0x0A;            // 0x08, and channel 5 at or below 0

TEST_F(Dm002, StartSetsTheXn297BindAddressOneMegabitAndBank1Set1WithoutABindDialog)
{
    start(5);
    EXPECT_EQ(radio::first_delay(), 500u);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00},
        {0x22, 0x01}, {0x26, 0x07}, {0x26, 0x03},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

class Dm002Ids : public Dm002, public ::testing::WithParamInterface<Dm002Id> {};

TEST_P(Dm002Ids, TwentyBindPacketsOnChannel39ThenFlightOnTheFirstHop)
{
    const Dm002Id &id = GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(20, &d);
    Bytes bind = {0xAA, id.address[0], id.address[1], id.address[2], id.address[3], 0x00, 0x7F, 0x7F, 0x7F,
                  0x00, 0x00, 0x00};
    EXPECT_EQ(payloads(t), std::vector<Bytes>(20, xn297::Plain(frame(bind_address), bind)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(20, 39));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // the identity's address (the nRF24L01 address stays the sync pattern)
    t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}));
    t = run(10, &d);
    EXPECT_EQ(radio::nrf::channels(t), Bytes(10, id.first_hop));
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[0], xn297::Plain(frame(id.address), flight(centre, FLAGS0, 0)));
    EXPECT_EQ(d, std::vector<unsigned>(31, 6100));
}

INSTANTIATE_TEST_SUITE_P(Ids, Dm002Ids, ::testing::Values(odd, even, zero));

TEST_F(Dm002, CounterByteRunsInEvenStepsTo14AndWraps)
{
    fly();
    std::vector<Bytes> p = payloads(run(10));
    const uint8_t counters[10] = {0, 2, 4, 6, 8, 10, 12, 14, 0, 2};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(p[i], xn297::Plain(frame(zero.address), flight(centre, FLAGS0, counters[i]))) << i;
}

struct StickCase {
    const char *name;
    int ch;
    int32_t value;
    Bytes sticks;
    uint8_t flags;
};

class Dm002Sticks : public Dm002, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Dm002Sticks, SticksAndFlagsGoIntoTheirBytes)
{
    const StickCase &c = GetParam();
    fly();
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{xn297::Plain(frame(zero.address), flight(c.sticks, c.flags, 0))}));
}

INSTANTIATE_TEST_SUITE_P(Values, Dm002Sticks, ::testing::Values(
    StickCase{"ThrottleHigh", 3, 10000, {200, 127, 127, 127}, FLAGS0},
    StickCase{"ThrottleBeyondHigh", 3, 16000, {200, 127, 127, 127}, FLAGS0},
    StickCase{"ThrottleLow", 3, -10000, {0, 127, 127, 127}, FLAGS0},
    StickCase{"RudderHigh", 4, 10000, {100, 87, 127, 127}, FLAGS0},
    StickCase{"AileronLow", 1, -10000, {100, 127, 167, 127}, FLAGS0},
    StickCase{"AileronJustBelowCentre", 1, -1, {100, 127, 128, 127}, FLAGS0},    // 167 - 39.996
    StickCase{"ElevatorHigh", 2, 10000, {100, 127, 127, 87}, FLAGS0},
    StickCase{"Channel5Up", 5, 1, centre, 0x08},
    StickCase{"Channel6", 6, 1, centre, 0x0B},
    StickCase{"Channel7", 7, 1, centre, 0x4A},
    StickCase{"Channel8", 8, 1, centre, 0x8A},
    StickCase{"Channel9", 9, 1, centre, 0x2A},
    StickCase{"Channel10", 10, 1, centre, 0x1A}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Dm002, PowerChangeIsWrittenAfterTheNextPacket)
{
    fly();
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(run(1).back(), (Bytes{0x26, 0x07}));
}

TEST_F(Dm002, CommandsAnswerTenChannelsAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 10u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 10u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
    start(5, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST(Dm002Handset, ModelBindsThenSendsItsSticksEvery6Point1Ms)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("DM002", 10, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto sticks = [](const std::vector<int32_t> &ch) {
        auto sc = [&](int n, int a, int b) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint8_t)(a + (v + 10000) * (b - a) / 20000);
        };
        return Bytes{sc(3, 0, 200), sc(4, 167, 87), sc(1, 167, 87), sc(2, 167, 87)};
    };
    ASSERT_NE(sticks(h.channels[0]), sticks(h.channels[1]));
    ASSERT_GT(h.payloads.size(), 20u + 100);
    Bytes bind = {0xAA, 0xAC, 0xA1, 0x00, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00};
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(h.payloads[i].bytes, xn297::Plain(frame(bind_address), bind)) << i;
    size_t flights = h.payloads.size() - 20;
    uint8_t counter = (uint8_t)(2 * ((flights - 1) % 8));
    EXPECT_EQ(h.payloads.back().bytes,
              xn297::Plain(frame(zero.address), flight(sticks(h.channels[1]), FLAGS0, counter)));
    EXPECT_EQ(h.payloads[20].bytes, xn297::Plain(frame(zero.address), flight(sticks(h.channels[0]), FLAGS0, 0)));
    unsigned span = h.payloads.back().ms - h.payloads.front().ms;
    EXPECT_NEAR((double)h.payloads.size(), span / 6.1, 1.5);   // one period without a packet
}

}  // namespace
