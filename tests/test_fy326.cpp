// FY326 and FY319 over the nRF24L01: set-up of both formats, ids and hop
// channels, FY326's one-packet bind with its listening slot, FY319's bind on
// the receiver's packet (scripted, and on the desktop chip), packet bytes at
// the stick ends, flags and the expert bit, the per-packet line and the
// headless handset. Values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

enum Format { FY326 = 0, FY319 = 1 };

class Fy326 : public NrfProtocolTest {
protected:
    Fy326() : NrfProtocolTest(PROTOCOL_FY326, FY326_Cmds, 11) {}
    void start_format(Format f, uint32_t fixed_id, const char *expert = "On")
    {
        ASSERT_TRUE(radio::set_option("Format", f == FY326 ? "FY326" : "FY319"));
        ASSERT_TRUE(radio::set_option("Expert", expert));
        start(fixed_id);
    }
};

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): txid 0-3 the
// state high byte first, txid 4 the low byte after four more zero steps.
// FY326 hops t0 & 0x0F, t0 >> 4 | 0x10, t1 & 0x0F | 0x20, t1 >> 4 | 0x30,
// t2 >> 4 | 0x40; FY319 five times t0 & 0x7F.
struct Fy326Id {
    uint32_t fixed_id;
    Bytes txid;
    Bytes hops;
    uint8_t fy319_hop;
};
const Fy326Id id0 = {0, {0xAD, 0x92, 0x44, 0xD5, 0x06}, {0x0D, 0x1A, 0x22, 0x39, 0x44}, 0x2D};
const Fy326Id id123456 = {123456, {0xC6, 0xCF, 0x01, 0x0F, 0x5D}, {0x06, 0x1C, 0x2F, 0x3C, 0x40}, 0x46};

// The packet with the sticks given as bytes 2-5 (already scaled), bytes 6-8.
Bytes packet(const Fy326Id &id, uint8_t b1, Bytes sticks, Bytes b6_8, uint8_t rxid)
{
    Bytes p = {id.txid[3], b1};
    p.insert(p.end(), sticks.begin(), sticks.end());
    p.insert(p.end(), b6_8.begin(), b6_8.end());
    for (int i = 0; i < 3; i++)
        p.push_back((uint8_t)(sticks[i] / 10 - 10));
    p.insert(p.end(), {0, rxid, id.txid[4]});
    return p;
}

const Bytes centre = {100, 100, 100, 100};

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct SetupCase {
    Format format;
    uint8_t aw;
};

class Fy326Setup : public Fy326, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Fy326Setup, StartSetsTheAddressWidthOfTheFormat250KbpsAndBank1Set4)
{
    start_format(GetParam().format, 0);
    EXPECT_EQ(radio::first_delay(), 500u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    const Bytes addr = {0x15, 0x59, 0x23, 0xC6, 0x29};
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, GetParam().aw}, with_command(0x30, addr), with_command(0x2A, addr), {0xE1}, {0xE2}, {0x27, 0x70},
        {0x21, 0x00}, {0x22, 0x01}, {0x31, 15}, {0x25, 23}, {0x26, 0x27}, {0x26, 0x23},
        {0x50, 0x73}, {0x3C, 0x3F}, {0x3D, 0x07},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(4, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

INSTANTIATE_TEST_SUITE_P(Formats, Fy326Setup, ::testing::Values(SetupCase{FY326, 0x01}, SetupCase{FY319, 0x03}));

class Fy326Ids : public Fy326, public ::testing::WithParamInterface<Fy326Id> {};

TEST_P(Fy326Ids, OneBindPacketAListenThenFlightOverFiveHops)
{
    const Fy326Id &id = GetParam();
    start_format(FY326, id.fixed_id);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    Bytes bind = packet(id, 0x55, centre, {id.txid[0], id.txid[1], id.txid[2]}, 0xAA);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x25, 23}, {0x27, 0x70}, {0xE1}, with_command(0xA0, bind)}));
    // listening 1.5 ms
    t = run(1, &d);
    std::vector<Bytes> expect = radio::nrf::off_mode();
    expect.push_back({0xE2});
    std::vector<Bytes> rx = radio::nrf::rx_mode();
    expect.insert(expect.end(), rx.begin(), rx.end());
    EXPECT_EQ(t, expect);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    // then bound with receiver id 0x7E, txid byte 0 now 0xAA
    t = run(1, &d);
    expect = radio::nrf::off_mode();
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    EXPECT_EQ(t, expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(6, &d);
    const Bytes &h = id.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[1], h[2], h[3], h[4], h[0]}));
    Bytes fl = packet(id, 0x04, centre, {0xAA, id.txid[1], id.txid[2]}, 0x7E);    // expert on
    EXPECT_EQ(payloads(t), std::vector<Bytes>(6, fl));
    EXPECT_EQ(d, (std::vector<unsigned>{300, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500}));
}

INSTANTIATE_TEST_SUITE_P(Ids, Fy326Ids, ::testing::Values(id0, id123456));

TEST_F(Fy326, EveryPacketIsPrintedWithTheChannelThatFollows)
{
    start_format(FY326, 0);
    printed();
    run(1);
    EXPECT_EQ(printed(), "chan 0x17, bind 1, data d5 55 64 64 64 64 ad 92 44 00 00 00 00 aa 06\n");
    run(2);
    printed();
    run(1);
    EXPECT_EQ(printed(), "chan 0x1a, bind 0, data d5 04 64 64 64 64 aa 92 44 00 00 00 00 7e 06\n");
}

struct StickCase {
    const char *name;
    Format format;
    int ch;
    int32_t value;
    uint8_t b1;
    Bytes sticks;
    Bytes b6_8;            // FY319 only
};

class Fy326Sticks : public Fy326, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Fy326Sticks, SticksAndFlagsGoIntoTheirBytes)
{
    const StickCase &c = GetParam();
    start_format(c.format, 0, c.ch == 0 ? "Off" : "On");
    run(c.format == FY326 ? 3 : 2 + 255 + 1);
    if (c.ch)
        Channels[c.ch - 1] = c.value;
    Bytes b6_8 = c.format == FY326 ? Bytes{0xAA, 0x92, 0x44} : c.b6_8;
    uint8_t rxid = c.format == FY326 ? 0x7E : 0xFF;    // FY319: what the desktop chip read
    EXPECT_EQ(sent(1), (std::vector<Bytes>{packet(id0, c.b1, c.sticks, b6_8, rxid)}));
}

INSTANTIATE_TEST_SUITE_P(Values, Fy326Sticks, ::testing::Values(
    StickCase{"AileronHigh", FY326, 1, 10000, 0x04, {0, 100, 100, 100}, {}},
    StickCase{"AileronLow", FY326, 1, -10000, 0x04, {200, 100, 100, 100}, {}},
    StickCase{"ElevatorHigh", FY326, 2, 10000, 0x04, {100, 200, 100, 100}, {}},
    StickCase{"RudderLow", FY326, 4, -10000, 0x04, {100, 100, 200, 100}, {}},
    StickCase{"ThrottleBeyond", FY326, 3, 14000, 0x04, {100, 100, 100, 200}, {}},
    StickCase{"ThrottleJustBelowCentre", FY326, 3, -1, 0x04, {100, 100, 100, 99}, {}},
    StickCase{"Channel6", FY326, 6, 1, 0x06, centre, {}},
    StickCase{"Channel9", FY326, 9, 1, 0x84, centre, {}},
    StickCase{"Channel10", FY326, 10, 1, 0x44, centre, {}},
    StickCase{"Channel11", FY326, 11, 1, 0x05, centre, {}},
    StickCase{"ExpertOff", FY326, 0, 0, 0x00, centre, {}},
    // FY319: bytes 6-8 the complement of aileron, elevator, the complement of rudder on 0 .. 255
    StickCase{"Fy319Centre", FY319, 1, 0, 0x04, centre, {0x80, 0x7F, 0x80}},
    StickCase{"Fy319AileronHigh", FY319, 1, 10000, 0x04, {0, 100, 100, 100}, {0x00, 0x7F, 0x80}},
    StickCase{"Fy319ElevatorLow", FY319, 2, -10000, 0x04, {100, 0, 100, 100}, {0x80, 0x00, 0x80}},
    StickCase{"Fy319RudderHigh", FY319, 4, 10000, 0x04, {100, 100, 0, 100}, {0x80, 0x7F, 0x00}}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Fy326, Fy319WaitsForTheReceiversPacketAndAnswersIt255Times)
{
    start_format(FY319, 123456);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = radio::nrf::off_mode();
    expect.push_back({0xE2});
    std::vector<Bytes> rx = radio::nrf::rx_mode();
    expect.insert(expect.end(), rx.begin(), rx.end());
    expect.push_back({0x25, 23});
    EXPECT_EQ(t, expect);
    // nothing received: keep waiting
    radio::answer(NRF24L01, 0x07, {0x0E, 0x0E});
    EXPECT_EQ(run(2, &d), (std::vector<Bytes>{{0x07, 0xFF}, {0x07, 0xFF}}));
    // the receiver's packet: its byte 13 is the receiver id
    Bytes rx_packet(15, 0x11);
    rx_packet[13] = 0x37;
    radio::answer(NRF24L01, 0x07, {0x40});
    radio::answer(NRF24L01, 0x61, rx_packet);
    t = run(1, &d);
    EXPECT_EQ(radio::bursts(t, 0x61, 15).size(), 1u);
    Bytes answer = rx_packet;
    answer[0] = 0x0F;                         // txid 3
    answer[1] = 0x80;
    answer[2] = answer[3] = answer[4] = answer[5] = 0x46;
    answer[14] = 0x5D;                        // txid 4
    std::vector<Bytes> p = sent(255, &d);
    ASSERT_EQ(p.size(), 255u);
    for (int i = 0; i < 255; i++) {
        if (i == 6)
            answer[1] = 0x40;                 // after the write at count 250
        EXPECT_EQ(p[i], answer) << i;
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    std::vector<unsigned> ex = {300, 300, 300, 300};
    ex.insert(ex.end(), 255, 1500);
    EXPECT_EQ(d, ex);
    // flight on the one channel, with the receiver's id
    t = run(2);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{0x46, 0x46}));
    EXPECT_EQ(payloads(t)[0], packet(id123456, 0x04, centre, {0x80, 0x7F, 0x80}, 0x37));
}

TEST_F(Fy326, CommandsAnswerElevenChannelsAutoBindAndTheOptions)
{
    start_format(FY326, 0, "On");
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    const char *const *o = (const char *const *)cmd(PROTOCMD_GETOPTIONS);
    ASSERT_NE(o, nullptr);
    const char *expect[] = {"Format", "FY326", "FY319", nullptr, "Expert", "On", "Off", nullptr, nullptr};
    for (int i = 0; i < 9; i++) {
        if (expect[i])
            EXPECT_STREQ(o[i], expect[i]) << i;
        else
            EXPECT_EQ(o[i], nullptr) << i;
    }
    // a hand-edited format beyond the list is FY319's
    Model.proto_opts[0] = 9;
    cmd(PROTOCMD_DEINIT);
    start(0);
    EXPECT_EQ(setup[radio::nrf::tx_mode().size()], (Bytes{0x23, 0x03}));
}

TEST(Fy326Handset, ModelBindsThenSendsItsSticksEvery1Point5MsOverTheHops)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("FY326", 11, "AETR", {"Format=FY326", "Expert=Off"}));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto from = [](const std::vector<int32_t> &ch) {
        auto sc = [&](int n) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint8_t)((v + 10000) * 200 / 20000);
        };
        return packet(id0, 0x00, {(uint8_t)(200 - sc(1)), sc(2), (uint8_t)(200 - sc(4)), sc(3)}, {0xAA, 0x92, 0x44},
                      0x7E);
    };
    Bytes before = from(h.channels[0]), after = from(h.channels[1]);
    ASSERT_NE(before, after);
    ASSERT_GT(h.payloads.size(), 600u);
    EXPECT_EQ(h.payloads[0].bytes[1], 0x55);            // the bind packet
    EXPECT_EQ(h.payloads[1].bytes, before);
    EXPECT_EQ(h.payloads.back().bytes, after);
    for (size_t k = 1; k < h.payloads.size(); k++)
        EXPECT_TRUE(h.payloads[k].bytes == before || h.payloads[k].bytes == after) << k;
    unsigned span = h.payloads.back().ms - h.payloads[1].ms;
    EXPECT_NEAR((double)(h.payloads.size() - 2), span / 1.5, 1.5);
    EXPECT_EQ(LinesStartingWith(h.run.out, "chan 0x").size(), h.payloads.size());
}

}  // namespace
