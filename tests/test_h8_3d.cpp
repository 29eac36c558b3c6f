// H8-3D over the nRF24L01's XN297 emulation: set-up, ids and hop channels,
// ten bind packets then the flight cycle at 450 us, stick bytes with the
// rudder's dead band, flags, the two stick combinations on the scaled bytes,
// the checksum, and the headless handset. Frames against the XN297
// reference; values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

class H83d : public NrfProtocolTest {
protected:
    H83d() : NrfProtocolTest(PROTOCOL_H8_3D, H8_3D_Cmds, 11) {}
    void fly(uint32_t fixed_id = 5)
    {
        start(fixed_id);
        run(12);
    }
};

xn297::Frame frame()
{
    xn297::Frame f;
    f.address = {0xC4, 0x57, 0x09, 0x65, 0x21};
    return f;
}

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): txid = the state
// high byte first; hop i = (low nibble + high nibble of txid i) % 15 + 15i + 6.
struct H83dId {
    uint32_t fixed_id;
    Bytes txid;
    Bytes hops;
};
const H83dId id0 = {0, {0xAD, 0x92, 0x44, 0xD5}, {14, 32, 44, 54}};
const H83dId id5 = {5, {0x02, 0xBE, 0x5C, 0x69}, {8, 31, 38, 51}};

Bytes head(const H83dId &id, uint8_t hop, uint8_t b6, uint8_t b7)
{
    Bytes p = {0x13};
    p.insert(p.end(), id.txid.begin(), id.txid.end());
    p.insert(p.end(), {hop, b6, b7, (uint8_t)(id.txid[0] + id.txid[1] + id.txid[2] + id.txid[3])});
    return p;
}

Bytes bind_packet(const H83dId &id)
{
    Bytes p = head(id, 0, 0, 1);
    p.insert(p.end(), 11, 0);
    return p;
}

// Sticks as bytes 9-12 (throttle, rudder, elevator, aileron), flag bytes 17, 18.
Bytes flight(const H83dId &id, uint8_t hop, Bytes sticks, uint8_t f17 = 0x04, uint8_t f18 = 0x00)
{
    Bytes p = head(id, hop, 8, 3);
    p.insert(p.end(), sticks.begin(), sticks.end());
    p.insert(p.end(), {0x20, 0x20, 0x20, 0x20, f17, f18});
    uint8_t s = 0;
    for (size_t i = 9; i < 19; i++)
        s += p[i];
    p.push_back(s);
    return p;
}

const Bytes centre = {127, 0, 127, 127};

TEST_F(H83d, StartSetsTheXn297AddressOneMegabitAndBank1Set1)
{
    start(5);
    EXPECT_EQ(radio::first_delay(), 500u);
    EXPECT_EQ(PROTOCOL_Binding(), 4u);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00},
        {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x00}, {0x26, 0x07}, {0x26, 0x03},
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

class H83dIds : public H83d, public ::testing::WithParamInterface<H83dId> {};

TEST_P(H83dIds, TenBindPacketsOnTheFirstHopThenFlightOverFourHops)
{
    const H83dId &id = GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    EXPECT_TRUE(run(1, &d).empty());
    std::vector<Bytes> t = run(10, &d);
    EXPECT_EQ(payloads(t), std::vector<Bytes>(10, xn297::Plain(frame(), bind_packet(id))));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(10, id.hops[0]));
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 4),
              (std::vector<Bytes>{{0x20, 0x02}, {0x25, id.hops[0]}, {0x27, 0x70}, {0xE1}}));
    EXPECT_TRUE(run(1, &d).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(5, &d);
    const Bytes &h = id.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[1], h[2], h[3], h[0]}));
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 5u);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i], xn297::Plain(frame(), flight(id, i % 4, centre))) << i;
    EXPECT_EQ(d, std::vector<unsigned>(17, 450));
}

INSTANTIATE_TEST_SUITE_P(Ids, H83dIds, ::testing::Values(id0, id5));

struct StickCase {
    const char *name;
    std::vector<std::pair<int, int32_t>> set;   // channel (1-based), value
    Bytes sticks;
    uint8_t f17, f18;
};

class H83dSticks : public H83d, public ::testing::WithParamInterface<StickCase> {};

TEST_P(H83dSticks, SticksFlagsAndCombinationsGoIntoTheirBytes)
{
    const StickCase &c = GetParam();
    fly();
    for (const auto &s : c.set)
        Channels[s.first - 1] = s.second;
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], xn297::Plain(frame(), flight(id5, 0, c.sticks, c.f17, c.f18)));
}

INSTANTIATE_TEST_SUITE_P(Values, H83dSticks, ::testing::Values(
    StickCase{"ThrottleHigh", {{3, 10000}}, {255, 0, 127, 127}, 0x04, 0},
    StickCase{"ThrottleBeyondLow", {{3, -15000}}, {0, 0, 127, 127}, 0x04, 0},
    StickCase{"ElevatorLow", {{2, -10000}}, {127, 0, 67, 127}, 0x04, 0},
    StickCase{"AileronHigh", {{1, 10000}}, {127, 0, 127, 187}, 0x04, 0},
    // rudder: within +-166 of centre 0; above, 68 + ...; below, 60 - ...
    StickCase{"RudderDeadBandTop", {{4, 166}}, centre, 0x04, 0},
    StickCase{"RudderDeadBandBottom", {{4, -166}}, centre, 0x04, 0},
    StickCase{"RudderJustAbove", {{4, 167}}, {127, 129, 127, 127}, 0x04, 0},    // 68 + 61.002
    StickCase{"RudderJustBelow", {{4, -167}}, {127, 2, 127, 127}, 0x04, 0},     // 60 - 58.998
    StickCase{"RudderHigh", {{4, 10000}}, {127, 188, 127, 127}, 0x04, 0},
    StickCase{"RudderLow", {{4, -10000}}, {127, 60, 127, 127}, 0x04, 0},
    StickCase{"Channel5Up", {{5, 1}}, centre, 0x0C, 0},
    StickCase{"Channel6", {{6, 1}}, centre, 0x05, 0},
    StickCase{"Channel9", {{9, 1}}, centre, 0x14, 0},
    StickCase{"Channel10", {{10, 1}}, centre, 0x24, 0},
    StickCase{"Channel7", {{7, 1}}, centre, 0x04, 0x40},
    StickCase{"Channel8", {{8, 1}}, centre, 0x04, 0x80},
    StickCase{"Channel11Low", {{11, -5001}}, centre, 0x04, 0x08},
    StickCase{"Channel11NotLowEnough", {{11, -5000}}, centre, 0x04, 0},
    StickCase{"Channel11High", {{11, 5001}}, centre, 0x04, 0x04},
    StickCase{"Channel11NotHighEnough", {{11, 5000}}, centre, 0x04, 0},
    // throttle down, elevator down: rudder and aileron right ask 0x20 ...
    StickCase{"CalibrateCombination", {{3, -10000}, {2, -10000}, {4, 10000}, {1, 10000}}, {0, 188, 67, 187}, 0x04,
              0x20},
    // ... rudder and aileron left 0x10
    StickCase{"FlipCombination", {{3, -10000}, {2, -10000}, {4, -10000}, {1, -10000}}, {0, 60, 67, 67}, 0x04, 0x10},
    // a centred rudder is neither
    StickCase{"CentredRudderIsNeither", {{3, -10000}, {2, -10000}, {1, 10000}}, {0, 0, 67, 187}, 0x04, 0},
    StickCase{"ThrottleAbove5IsNeither", {{3, -9500}, {2, -10000}, {4, 10000}, {1, 10000}}, {6, 188, 67, 187}, 0x04,
              0}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(H83d, PowerChangeIsWrittenAfterTheNextPacket)
{
    fly();
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(run(1).back(), (Bytes{0x26, 0x07}));
}

TEST_F(H83d, CommandsAnswerElevenChannelsAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
}

TEST(H83dHandset, ModelBindsThenSendsItsSticksEvery450Us)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("H8-3D", 11, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto sticks = [](const std::vector<int32_t> &ch) {
        auto sc = [&](int n, int a, int b) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint8_t)(a + (v + 10000) * (b - a) / 20000);
        };
        int32_t r = ch[3];
        uint8_t rud = r > 166 ? sc(4, 68, 188) : r < -166 ? sc(4, 60, -60) : 0;
        return Bytes{sc(3, 0, 255), rud, sc(2, 67, 187), sc(1, 67, 187)};
    };
    Bytes before = sticks(h.channels[0]), after = sticks(h.channels[1]);
    ASSERT_NE(before, after);
    ASSERT_GT(h.payloads.size(), 2000u);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(h.payloads[i].bytes, xn297::Plain(frame(), bind_packet(id0))) << i;
    EXPECT_EQ(h.payloads[10].bytes, xn297::Plain(frame(), flight(id0, 0, before)));
    size_t n = h.payloads.size() - 10;
    EXPECT_EQ(h.payloads.back().bytes, xn297::Plain(frame(), flight(id0, (n - 1) % 4, after)));
    // 450 us calls on the 1 ms tick: about 2.2 packets per millisecond
    unsigned span = h.payloads.back().ms - h.payloads[10].ms;
    EXPECT_NEAR((double)(n - 1), span / 0.45, span / 0.45 * 0.02 + 2);
}

}  // namespace
