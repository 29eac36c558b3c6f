// GW008 over the nRF24L01's XN297 emulation in its enhanced format: set-up,
// ids and hop channels, the bind handshake (for ever on the desktop chip;
// answers with a wrong length or id ignored; a matching one ends it), the
// flight cycle, stick bytes, and the headless handset. Frames are checked
// against the XN297 reference; values are worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

xn297::Frame frame()
{
    xn297::Frame f;
    f.address = Bytes(5, 0xCC);
    return f;
}

class Gw008 : public NrfProtocolTest {
protected:
    Gw008() : NrfProtocolTest(PROTOCOL_GW008, GW008_Cmds, 6) {}
    // Enhanced frames carry a packet id advancing with every frame; the driver
    // keeps it from one start to the next, so the first frame seen sets it.
    Bytes enhanced(const Bytes &msg) { return xn297::Enhanced(frame(), msg, pid++ & 3, false, 0x3C7D); }
    void pid_from(const Bytes &first, const Bytes &msg)
    {
        for (unsigned p = 0; p < 4; p++)
            if (xn297::Enhanced(frame(), msg, p, false, 0x3C7D) == first)
                pid = p;
    }
    void answer(const Bytes &msg)
    {
        radio::answer(NRF24L01, 0x07, {0x40});
        radio::answer(NRF24L01, 0x61, xn297::ReceivedEnhanced(frame(), msg, 0));
    }
    unsigned pid = 0;
};

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): hop i =
// (s >> 8i) % 55 + 16 on the whole shifted value; txid = bits 0-7, 8-15.
struct Gw008Id {
    uint32_t fixed_id;
    Bytes hops;
    uint8_t t0, t1;
};
const Gw008Id id0 = {0, {16, 33, 65, 24}, 0xD5, 0x44};
const Gw008Id id123456 = {123456, {27, 22, 36, 49}, 0x0F, 0x01};

Bytes bind_packet(const Gw008Id &id)
{
    Bytes p = {id.t0, 0x55};
    p.insert(p.end(), id.hops.begin(), id.hops.end());
    p.insert(p.end(), 7, 0);
    p.push_back(0xAA);
    p.push_back(id.t1);
    return p;
}

// Sticks as bytes 2-5 (aileron, elevator, rudder, throttle).
Bytes flight(const Gw008Id &id, Bytes sticks, uint8_t rxid, uint8_t b1 = 0x01)
{
    Bytes p = {id.t0, b1};
    p.insert(p.end(), sticks.begin(), sticks.end());
    p.insert(p.end(), {0xAA, 0x02, 0, 0, 0, 0, 0, rxid, id.t1});
    return p;
}

// The answer a receiver sends: our id bytes at 0 and 14, its id at 13.
Bytes rx_answer(const Gw008Id &id, uint8_t rxid)
{
    Bytes a(15, 0x33);
    a[0] = id.t0;
    a[13] = rxid;
    a[14] = id.t1;
    return a;
}

const Bytes centre = {100, 100, 100, 100};

TEST_F(Gw008, StartSetsBothXn297AddressesSeventeenByteReceptionAndBank1Set1)
{
    start(0);
    EXPECT_EQ(radio::first_delay(), 500u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    Bytes rx = {0x2A};
    for (int i = 0; i < 5; i++)
        rx.push_back(0xCC ^ xn297::kWhitening[4 - i]);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x03}, rx, {0xE1}, {0xE2}, {0x27, 0x70},
        {0x21, 0x00}, {0x22, 0x01}, {0x31, 17}, {0x23, 0x03}, {0x24, 0x00}, {0x26, 0x07}, {0x26, 0x03},
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

TEST_F(Gw008, DesktopChipNeverAnswersSoBindPacketAndListeningAlternateForEver)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    ASSERT_EQ(payloads(t).size(), 1u);
    pid_from(payloads(t)[0], bind_packet(id0));
    // the desktop's reading is not a 15-byte answer: a bind packet on channel 2
    std::vector<Bytes> expect = {{0x07, 0xFF}, {0x61}};
    expect[1].insert(expect[1].end(), 17, 0xFF);
    for (auto v : {radio::nrf::off_mode(), radio::nrf::tx_mode()})
        expect.insert(expect.end(), v.begin(), v.end());
    Bytes b = {0xA0};
    Bytes f = enhanced(bind_packet(id0));
    b.insert(b.end(), f.begin(), f.end());
    std::vector<Bytes> send = {{0x20, 0x02}, {0x25, 2}, {0x27, 0x70}, {0xE1}, b};
    expect.insert(expect.end(), send.begin(), send.end());
    EXPECT_EQ(t, expect);
    // then listening: off, flush RX, receive mode, software CRC on
    t = run(1, &d);
    expect = radio::nrf::off_mode();
    expect.push_back({0xE2});
    std::vector<Bytes> rx = radio::nrf::rx_mode();
    expect.insert(expect.end(), rx.begin(), rx.end());
    expect.push_back({0x20, 0x03});
    EXPECT_EQ(t, expect);
    t = run(200, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 100u);
    for (const auto &x : p)
        EXPECT_EQ(x, enhanced(bind_packet(id0)));
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], i % 2 ? 5000u : 300u) << i;
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

struct IgnoredCase {
    const char *name;
    Bytes msg;
};

class Gw008Ignored : public Gw008, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(Gw008Ignored, AnswerThatIsNotOursKeepsBinding)
{
    start(123456);
    pid_from(payloads(run(2))[0], bind_packet(id123456));
    pid++;
    answer(GetParam().msg);
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{enhanced(bind_packet(id123456))}));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

Bytes with(Bytes b, size_t i, uint8_t v)
{
    b[i] = v;
    return b;
}

INSTANTIATE_TEST_SUITE_P(Answers, Gw008Ignored, ::testing::Values(
    IgnoredCase{"ShortLength", cut(rx_answer(id123456, 0x5A), 12)},
    IgnoredCase{"WrongFirstIdByte", with(rx_answer(id123456, 0x5A), 0, 0x10)},
    IgnoredCase{"WrongLastIdByte", with(rx_answer(id123456, 0x5A), 14, 0x02)}),
    [](const ::testing::TestParamInfo<IgnoredCase> &i) { return std::string(i.param.name); });

TEST_F(Gw008, MatchingAnswerEndsTheBindAndItsIdTravelsInFlight)
{
    start(123456);
    pid_from(payloads(run(2))[0], bind_packet(id123456));
    pid++;
    answer(rx_answer(id123456, 0x5A));
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> back = radio::nrf::off_mode(), tx = radio::nrf::tx_mode();
    back.insert(back.end(), tx.begin(), tx.end());
    EXPECT_EQ(std::vector<Bytes>(t.end() - back.size(), t.end()), back);
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(9, &d);
    const Bytes &h = id123456.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[0], h[1], h[1], h[2], h[2], h[3], h[3], h[0]}));
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 9u);
    for (const auto &x : p)
        EXPECT_EQ(x, enhanced(flight(id123456, centre, 0x5A)));
    EXPECT_EQ(d, std::vector<unsigned>(10, 2400));
}

struct StickCase {
    const char *name;
    int ch;
    int32_t value;
    Bytes sticks;
    uint8_t b1;
};

class Gw008Sticks : public Gw008, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Gw008Sticks, SticksGoIntoBytes2To5)
{
    const StickCase &c = GetParam();
    start(0);
    pid_from(payloads(run(2))[0], bind_packet(id0));
    pid++;
    answer(rx_answer(id0, 0x21));
    run(1);
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{enhanced(flight(id0, c.sticks, 0x21, c.b1))}));
}

INSTANTIATE_TEST_SUITE_P(Values, Gw008Sticks, ::testing::Values(
    StickCase{"AileronHighIs0", 1, 10000, {0, 100, 100, 100}, 0x01},
    StickCase{"ElevatorHigh", 2, 10000, {100, 200, 100, 100}, 0x01},
    StickCase{"ElevatorBeyondLow", 2, -14000, {100, 0, 100, 100}, 0x01},
    StickCase{"RudderLowIs200", 4, -10000, {100, 100, 200, 100}, 0x01},
    StickCase{"ThrottleJustBelowCentre", 3, -1, {100, 100, 100, 99}, 0x01},
    StickCase{"Channel6", 6, 1, centre, 0x41}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Gw008, CommandsAnswerSixChannelsAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
}

TEST(Gw008Handset, ModelBindsForEverOnTheDesktopOneBindPacketEvery5Point3Ms)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("GW008", 6, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    EXPECT_EQ(h.stray, 0);
    ASSERT_GT(h.payloads.size(), 150u);
    for (size_t k = 0; k < h.payloads.size(); k++)
        EXPECT_EQ(h.payloads[k].bytes, xn297::Enhanced(frame(), bind_packet(id0), k & 3, false, 0x3C7D)) << k;
    unsigned span = h.payloads.back().ms - h.payloads.front().ms;
    EXPECT_NEAR((double)(h.payloads.size() - 1), span / 5.3, 1.5);
}

}  // namespace
