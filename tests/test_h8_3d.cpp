// H8-3D over the nRF24L01's XN297 emulation: set-up, ids and hop channels
// for two fixed ids, ten bind packets on the first hop, flight packets
// around the four hops with the index in byte 5, the stick bytes at the ends
// and the rudder's dead band, the two stick combinations on the scaled
// bytes and their edges, flag bits, checksums, period and the headless
// handset. Every byte is worked out here.
#include "xn297_quads.h"

using quads::Bytes;
using quads::concat;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

const Bytes address = {0xC4, 0x57, 0x09, 0x65, 0x21};
xn297::Frame frame() { return quads::frame(address); }

struct Ids {
    uint32_t fixed_id;
    Bytes txid;            // generator state, high byte first
    Bytes hops;            // ((t & 15) + (t >> 4)) % 15 + 15i + 6
};
// fixed_id 1: state 2A02AAB3; fixed_id 2: state B453EC6B.
const Ids id1 = {1, {0x2A, 0x02, 0xAA, 0xB3}, {18, 23, 41, 65}};
const Ids id2 = {2, {0xB4, 0x53, 0xEC, 0x6B}, {6, 29, 47, 53}};

Bytes head(const Ids &id, uint8_t hop, uint8_t b6, uint8_t b7)
{
    const Bytes &t = id.txid;
    return {0x13, t[0], t[1], t[2], t[3], hop, b6, b7, (uint8_t)(t[0] + t[1] + t[2] + t[3])};
}

Bytes bind_packet(const Ids &id)
{
    Bytes p = head(id, 0, 0, 1);
    p.resize(20, 0);
    return p;
}

Bytes flight(const Ids &id, uint8_t hop, uint8_t thr, uint8_t rud, uint8_t ele, uint8_t ail,
             uint8_t b17 = 0x04, uint8_t b18 = 0)
{
    Bytes p = concat({head(id, hop, 8, 3), {thr, rud, ele, ail, 0x20, 0x20, 0x20, 0x20, b17, b18}});
    p.push_back(quads::sum(p, 9, 19));
    return p;
}

class H83d : public quads::Fixture {
protected:
    H83d() : Fixture(PROTOCOL_H8_3D, H8_3D_Cmds) {}
    void fly(const Ids &id = id1)
    {
        start(id.fixed_id);
        run(12);
        ASSERT_EQ(PROTOCOL_Binding(), 0u);
    }
};

TEST_F(H83d, StartWritesTheXn297AddressWidthsAndFeatures)
{
    start(1);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00},
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01},
        {0x23, 0x03}, {0x24, 0x00},
        {0x26, 0x07}, {0x26, 0x03},                                  // 1 Mbps, 10 mW
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
}

class H83dIds : public H83d, public ::testing::WithParamInterface<const Ids *> {};

TEST_P(H83dIds, TenBindPacketsOnTheFirstHopThenFlightAroundTheFour)
{
    const Ids &id = *GetParam();
    start(id.fixed_id);
    EXPECT_EQ(PROTOCOL_Binding(), 4u);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 10u);
    for (const auto &b : p)
        EXPECT_EQ(b, xn297::Plain(frame(), bind_packet(id)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(10, id.hops[0]));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    t = run(5, &d);
    p = payloads(t);
    ASSERT_EQ(p.size(), 5u);
    for (uint8_t i = 0; i < 5; i++)
        EXPECT_EQ(p[i], xn297::Plain(frame(), flight(id, i % 4, 127, 0, 127, 127))) << (int)i;
    const Bytes &h = id.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[1], h[2], h[3], h[0]}));
    for (unsigned delay : d)
        EXPECT_EQ(delay, 450u);
}

INSTANTIATE_TEST_SUITE_P(FixedIds, H83dIds, ::testing::Values(&id1, &id2),
    [](const ::testing::TestParamInfo<const Ids *> &i) { return "Id" + std::to_string(i.param->fixed_id); });

// --------------------------------------------------------- stick bytes

struct StickCase {
    const char *name;
    int32_t thr, rud, ele, ail;
    uint8_t b_thr, b_rud, b_ele, b_ail;
    uint8_t b18;           // the combination bits
};

class H83dSticks : public H83d, public ::testing::WithParamInterface<StickCase> {};

TEST_P(H83dSticks, ScaledBytesAndTheCombinations)
{
    const StickCase &c = GetParam();
    fly();
    Channels[0] = c.ail, Channels[1] = c.ele, Channels[2] = c.thr, Channels[3] = c.rud;
    EXPECT_EQ(next_payload(), xn297::Plain(frame(), flight(id1, 0, c.b_thr, c.b_rud, c.b_ele, c.b_ail, 0x04, c.b18)));
}

INSTANTIATE_TEST_SUITE_P(Sticks, H83dSticks, ::testing::Values(
    // throttle 0 .. 255, elevator and aileron 67 .. 187; rudder 60 .. 0 left,
    // 0 within +-166, 68 .. 188 right
    StickCase{"Centre", 0, 0, 0, 0, 127, 0, 127, 127, 0},
    // all low: throttle 0, rudder 60, elevator and aileron 67 is the 0x10 corner
    StickCase{"AllLow", -10000, -10000, -10000, -10000, 0, 60, 67, 67, 0x10},
    StickCase{"AllHigh", 10000, 10000, 10000, 10000, 255, 188, 187, 187, 0},
    StickCase{"PastHigh", 14000, 14000, 14000, 14000, 255, 188, 187, 187, 0},
    StickCase{"PastLow", -14000, -14000, -14000, -14000, 0, 60, 67, 67, 0x10},
    // the dead band's edges: 68 + 10167 * 120 / 20000 = 129, 60 - 58 = 2
    StickCase{"RudderAt166", 0, 166, 0, 0, 127, 0, 127, 127, 0},
    StickCase{"RudderAt167", 0, 167, 0, 0, 127, 129, 127, 127, 0},
    StickCase{"RudderAtMinus166", 0, -166, 0, 0, 127, 0, 127, 127, 0},
    StickCase{"RudderAtMinus167", 0, -167, 0, 0, 127, 2, 127, 127, 0},
    // throttle down, rudder and aileron right, elevator down
    StickCase{"RightCorner", -10000, 10000, -10000, 10000, 0, 188, 67, 187, 0x20},
    StickCase{"RightCornerThrottle5", -9530, 10000, -10000, 10000, 5, 188, 67, 187, 0x20},
    StickCase{"RightCornerThrottle6", -9500, 10000, -10000, 10000, 6, 188, 67, 187, 0},
    StickCase{"RightCornerAileron167", -10000, 10000, -10000, 6667, 0, 188, 67, 167, 0x20},
    StickCase{"RightCornerAileron166", -10000, 10000, -10000, 6666, 0, 188, 67, 166, 0},
    StickCase{"RightCornerElevator87", -10000, 10000, -6600, 10000, 0, 188, 87, 187, 0x20},
    StickCase{"RightCornerElevator88", -10000, 10000, -6500, 10000, 0, 188, 88, 187, 0},
    // the left corner's rudder window 38 < r <= 60: 60 - 22 = 38, 60 - 21 = 39
    StickCase{"LeftCornerRudder38", -10000, -6300, -10000, -10000, 0, 38, 67, 67, 0},
    StickCase{"LeftCornerRudder39", -10000, -6500, -10000, -10000, 0, 39, 67, 67, 0x10},
    StickCase{"LeftCornerAileron88", -10000, -10000, -10000, -6500, 0, 60, 67, 88, 0},
    // a centred rudder (byte 0) is in neither corner
    StickCase{"CentredRudderRight", -10000, 0, -10000, 10000, 0, 0, 67, 187, 0},
    StickCase{"CentredRudderLeft", -10000, 0, -10000, -10000, 0, 0, 67, 67, 0}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

struct FlagCase {
    const char *name;
    int ch;
    int32_t value;
    uint8_t b17, b18;
};

class H83dFlags : public H83d, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(H83dFlags, OneChannelSetsItsFlag)
{
    const FlagCase &c = GetParam();
    fly();
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(next_payload(), xn297::Plain(frame(), flight(id1, 0, 127, 0, 127, 127, c.b17, c.b18)));
}

INSTANTIATE_TEST_SUITE_P(Channels, H83dFlags, ::testing::Values(
    FlagCase{"Channel5Up", 5, 1, 0x0C, 0},
    FlagCase{"Channel5Down", 5, -10000, 0x04, 0},
    FlagCase{"Channel6", 6, 1, 0x05, 0},
    FlagCase{"Channel7", 7, 1, 0x04, 0x40},
    FlagCase{"Channel8", 8, 1, 0x04, 0x80},
    FlagCase{"Channel9", 9, 1, 0x14, 0},
    FlagCase{"Channel10", 10, 1, 0x24, 0},
    FlagCase{"Channel11Below", 11, -5001, 0x04, 0x08},
    FlagCase{"Channel11AtMinus5000", 11, -5000, 0x04, 0},
    FlagCase{"Channel11At5000", 11, 5000, 0x04, 0},
    FlagCase{"Channel11Above", 11, 5001, 0x04, 0x04}),
    [](const ::testing::TestParamInfo<FlagCase> &i) { return std::string(i.param.name); });

TEST_F(H83d, EachSendIsConfigureChannelStatusFlushPayloadAndAChangedPower)
{
    fly(id2);
    std::vector<Bytes> t = run(1);
    Bytes f = xn297::Plain(frame(), flight(id2, 0, 127, 0, 127, 127));
    EXPECT_EQ(t, (std::vector<Bytes>{{0x20, 0x02}, {0x25, 6}, {0x27, 0x70}, {0xE1}, concat({{0xA0}, f})}));
    Model.tx_power = TXPOWER_100uW;
    t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x01}));     // the lowest setting
}

TEST_F(H83d, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)H8_3D_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    start(4);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_CURRENT_ID), 4u);
    radio::take();
    EXPECT_EQ((intptr_t)H8_3D_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

TEST(H83dHandset, ModelBindsThenSendsItsSticksEvery450Us)
{
    std::string model = std::string("name=H8-3D\nmixermode=Advanced\n[radio]\nprotocol=H8-3D\n"
                                    "num_channels=11\nfixed_id=2\ntx_power=150mW\n\n") + quads::mixers();
    quads::HandsetRun h = quads::run_model(model, "wait 1000\nchannels\nkey q 3\nkey r 2\nwait 100\nchannels\nwait 20\n");
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto sticks = [](const std::string &line) {
        int32_t r = quads::clamped_channel(line, 4);
        uint8_t rud = (uint8_t)(r > 166 ? quads::scale(r, 68, 188) : r >= -166 ? 0 : quads::scale(r, 60, -60));
        return Bytes{(uint8_t)quads::scale(quads::clamped_channel(line, 3), 0, 255), rud,
                     (uint8_t)quads::scale(quads::clamped_channel(line, 2), 67, 187),
                     (uint8_t)quads::scale(quads::clamped_channel(line, 1), 67, 187)};
    };
    Bytes before = sticks(h.channels[0]), after = sticks(h.channels[1]);
    ASSERT_NE(before, after);
    size_t binds = 0;
    std::vector<quads::Sent> flight_sent;
    Bytes bind = xn297::Plain(frame(), bind_packet(id2));
    for (const auto &s : h.sent) {
        if (s.payload == bind && flight_sent.empty())
            binds++;
        else
            flight_sent.push_back(s);
    }
    EXPECT_EQ(binds, 10u);
    ASSERT_GT(flight_sent.size(), 1500u);
    EXPECT_NEAR((double)(flight_sent.size() - 1), (flight_sent.back().ms - flight_sent.front().ms) / 0.45, 3);
    auto packet = [](const Bytes &s, uint8_t hop) {
        return xn297::Plain(frame(), flight(id2, hop, s[0], s[1], s[2], s[3], 0x04, 0));
    };
    for (size_t i = 0; i < flight_sent.size(); i++) {
        uint8_t hop = (uint8_t)(i % 4);
        EXPECT_EQ(flight_sent[i].channel, id2.hops[hop]) << i;
        EXPECT_TRUE(flight_sent[i].payload == packet(before, hop) || flight_sent[i].payload == packet(after, hop)) << i;
    }
    EXPECT_EQ(flight_sent.front().payload, packet(before, 0));
    size_t n = flight_sent.size() - 1;
    EXPECT_EQ(flight_sent.back().payload, packet(after, (uint8_t)(n % 4)));
}

}  // namespace
