// GW008 over the nRF24L01's XN297 emulation in the enhanced packet format:
// set-up, ids and hop channels for two fixed ids, the bind handshake (one
// bind packet, 5 ms of listening) on the desktop chip where it never ends and
// on a scripted receiver whose answers are taken or ignored, flight packets
// at the ends of the sticks, two packets per hop channel, the period and the
// headless handset. Every byte is worked out here.
#include "xn297_quads.h"

using quads::Bytes;
using quads::concat;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

const Bytes address(5, 0xCC);
xn297::Frame frame() { return quads::frame(address); }

struct Ids {
    uint32_t fixed_id;
    uint8_t txid0, txid1;  // generator state bits 7-0 and 15-8
    Bytes hops;            // (state >> 8i) % 55 + 16 over the whole shifted state
};
// fixed_id 1: state 2A02AAB3; fixed_id 2: state B453EC6B.
const Ids id1 = {1, 0xB3, 0xAA, {64, 20, 45, 58}};
const Ids id2 = {2, 0x6B, 0xEC, {47, 20, 34, 31}};

Bytes bind_packet(const Ids &id)
{
    return {id.txid0, 0x55, id.hops[0], id.hops[1], id.hops[2], id.hops[3], 0, 0, 0, 0, 0, 0, 0, 0xAA, id.txid1};
}

// Aileron and rudder 200 .. 0, elevator and throttle 0 .. 200.
Bytes flight(const Ids &id, uint8_t ail, uint8_t ele, uint8_t rud, uint8_t thr, uint8_t rxid, uint8_t flags = 0x01)
{
    return {id.txid0, flags, ail, ele, rud, thr, 0xAA, 0x02, 0, 0, 0, 0, 0, rxid, id.txid1};
}

// The enhanced frame's packet id runs on from whatever the driver sent
// last: the id of the first frame, or -1 when it is no frame of msg.
int packet_id(const Bytes &payload, const Bytes &msg)
{
    for (uint8_t pid = 0; pid < 4; pid++) {
        if (payload == xn297::Enhanced(frame(), msg, pid, false, 0x3C7D))
            return pid;
    }
    return -1;
}

// Each payload is msg's enhanced frame, the packet id advancing by one.
void expect_frames(const std::vector<Bytes> &p, const std::vector<Bytes> &msgs)
{
    ASSERT_EQ(p.size(), msgs.size());
    ASSERT_FALSE(p.empty());
    int first = packet_id(p[0], msgs[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < p.size(); i++)
        EXPECT_EQ(p[i], xn297::Enhanced(frame(), msgs[i], (uint8_t)((first + i) & 3), false, 0x3C7D)) << i;
}

class Gw008 : public quads::Fixture {
protected:
    Gw008() : Fixture(PROTOCOL_GW008, GW008_Cmds) {}
    // The receiver's answer waiting at the next STATUS read.
    void receiver_answers(const Bytes &msg)
    {
        radio::answer(NRF24L01, 0x07, {0x4E});
        radio::answer(NRF24L01, 0x61, xn297::ReceivedEnhanced(frame(), msg, 1));
    }
    Bytes answer(const Ids &id, uint8_t rxid)
    {
        Bytes a(15, 0x33);
        a[0] = id.txid0;
        a[13] = rxid;
        a[14] = id.txid1;
        return a;
    }
    void fly(const Ids &id, uint8_t rxid = 0x5A)
    {
        start(id.fixed_id);
        receiver_answers(answer(id, rxid));
        run(1);
        ASSERT_EQ(PROTOCOL_Binding(), 0u);
    }
};

TEST_F(Gw008, StartWritesBothXn297AddressesWidthsAndFeatures)
{
    start(1);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    Bytes rx = {0x2A};
    for (int i = 0; i < 5; i++)
        rx.push_back(0xCC ^ xn297::kWhitening[4 - i]);
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x03}, rx,
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01},
        {0x31, 17}, {0x23, 0x03}, {0x24, 0x00},
        {0x26, 0x07}, {0x26, 0x03},                                  // 1 Mbps, 10 mW
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

// --------------------------------------------------------- the handshake

class Gw008Ids : public Gw008, public ::testing::WithParamInterface<const Ids *> {};

TEST_P(Gw008Ids, OnTheDesktopChipTheBindGoesOnForEver)
{
    const Ids &id = *GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(60, &d);
    // STATUS reads 0xFF ("received"), but what is read never carries the id
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], i % 2 ? 5000u : 300u) << i;
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 30);
    EXPECT_EQ(radio::bursts(t, 0x61, 17).size(), 30u);
    std::vector<Bytes> p = payloads(t);
    expect_frames(p, std::vector<Bytes>(30, bind_packet(id)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(30, 2));
    EXPECT_EQ(radio::count(t, {0x20, 0x03}), 30);               // listening, software CRC on
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_P(Gw008Ids, AnswerWithTheIdEndsTheBindAndGivesTheReceiversId)
{
    const Ids &id = *GetParam();
    start(id.fixed_id);
    run(2);                                        // a bind packet, listening
    receiver_answers(answer(id, 0x5A));
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    EXPECT_EQ(d, std::vector<unsigned>{2400});
    EXPECT_TRUE(payloads(t).empty());
    std::vector<Bytes> back = radio::nrf::off_mode(), tx = radio::nrf::tx_mode();
    back.insert(back.end(), tx.begin(), tx.end());
    EXPECT_EQ(std::vector<Bytes>(t.end() - (long)back.size(), t.end()), back);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // two packets per hop channel, every 2.4 ms
    t = run(9, &d);
    expect_frames(payloads(t), std::vector<Bytes>(9, flight(id, 100, 100, 100, 100, 0x5A)));
    const Bytes &h = id.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[0], h[1], h[1], h[2], h[2], h[3], h[3], h[0]}));
    for (unsigned delay : d)
        EXPECT_EQ(delay, 2400u);
}

INSTANTIATE_TEST_SUITE_P(FixedIds, Gw008Ids, ::testing::Values(&id1, &id2),
    [](const ::testing::TestParamInfo<const Ids *> &i) { return "Id" + std::to_string(i.param->fixed_id); });

struct AnswerCase {
    const char *name;
    uint8_t status;        // STATUS at the read
    Bytes msg;             // the frame the receiver sent (fixed_id 1)
    bool bound;
};

class Gw008Answer : public Gw008, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Gw008Answer, OnlyAWholeFrameWithBothIdBytesIsTaken)
{
    const AnswerCase &c = GetParam();
    start(1);
    run(2);
    radio::answer(NRF24L01, 0x07, {c.status});
    radio::answer(NRF24L01, 0x61, xn297::ReceivedEnhanced(frame(), c.msg, 0));
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    if (c.bound) {
        EXPECT_EQ(d[0], 2400u);
        EXPECT_TRUE(payloads(t).empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
    } else {
        EXPECT_EQ(d[0], 300u);                     // a bind packet went instead
        EXPECT_EQ(payloads(t).size(), 1u);
        EXPECT_EQ(radio::nrf::channels(t), Bytes{2});
        EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    }
    radio::clear_answers();
}

Bytes msg(size_t n, uint8_t b0, uint8_t b14)
{
    Bytes m(n, 0x21);
    m[0] = b0;
    if (n > 14)
        m[14] = b14;
    return m;
}

INSTANTIATE_TEST_SUITE_P(Answers, Gw008Answer, ::testing::Values(
    AnswerCase{"Matching", 0x4E, msg(15, 0xB3, 0xAA), true},
    AnswerCase{"NothingReceived", 0x0E, msg(15, 0xB3, 0xAA), false},
    AnswerCase{"OtherFirstIdByte", 0x4E, msg(15, 0xB4, 0xAA), false},
    AnswerCase{"OtherLastIdByte", 0x4E, msg(15, 0xB3, 0xAB), false},
    AnswerCase{"ShorterFrame", 0x4E, msg(14, 0xB3, 0), false},
    AnswerCase{"LongerFrame", 0x4E, msg(16, 0xB3, 0xAA), false}),
    [](const ::testing::TestParamInfo<AnswerCase> &i) { return std::string(i.param.name); });

// --------------------------------------------------------------- flight

struct PacketCase {
    const char *name;
    int ch;                // channel set to value (-1: the four sticks)
    int32_t value;
    Bytes bytes;           // bytes 1-5
};

class Gw008Packet : public Gw008, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Gw008Packet, SticksAndFlag)
{
    const PacketCase &c = GetParam();
    fly(id2, 0x07);
    if (c.ch < 0) {
        for (int i = 0; i < 4; i++)
            Channels[i] = c.value;
    } else {
        Channels[c.ch - 1] = c.value;
    }
    Bytes want = flight(id2, c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4], 0x07, c.bytes[0]);
    Bytes p = next_payload();
    EXPECT_GE(packet_id(p, want), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, Gw008Packet, ::testing::Values(
    PacketCase{"Centre", -1, 0, {0x01, 100, 100, 100, 100}},
    PacketCase{"Low", -1, -10000, {0x01, 200, 0, 200, 0}},
    PacketCase{"High", -1, 10000, {0x01, 0, 200, 0, 200}},
    PacketCase{"PastHigh", -1, 13000, {0x01, 0, 200, 0, 200}},
    PacketCase{"PastLow", -1, -13000, {0x01, 200, 0, 200, 0}},
    PacketCase{"ThrottleThreeQuarters", 3, 5000, {0x01, 100, 100, 100, 150}},
    PacketCase{"Channel6", 6, 1, {0x41, 100, 100, 100, 100}},
    PacketCase{"Channel6AtZero", 6, 0, {0x01, 100, 100, 100, 100}},
    PacketCase{"Channel5NotSent", 5, 10000, {0x01, 100, 100, 100, 100}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

TEST_F(Gw008, EachSendIsConfigureChannelStatusFlushFrameAndAChangedPower)
{
    fly(id1);
    std::vector<Bytes> t = run(1);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 4),
              (std::vector<Bytes>{{0x20, 0x02}, {0x25, 64}, {0x27, 0x70}, {0xE1}}));
    EXPECT_EQ(t[4][0], 0xA0);
    EXPECT_EQ(t[4].size(), 1u + 24);     // address, 9-bit field, 15 bytes, CRC: 185 bits
    Model.tx_power = TXPOWER_1mW;
    t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x01}));
}

TEST_F(Gw008, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(GW008_Cmds(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(GW008_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(GW008_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(GW008_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)GW008_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    start(9);
    EXPECT_EQ(GW008_Cmds(PROTOCMD_CURRENT_ID), 9u);
    radio::take();
    EXPECT_EQ((intptr_t)GW008_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

TEST(Gw008Handset, ModelKeepsBindingOnTheDesktopChip)
{
    std::string model = std::string("name=GW008\nmixermode=Advanced\n[radio]\nprotocol=GW008\n"
                                    "num_channels=6\nfixed_id=1\ntx_power=150mW\n\n") + quads::mixers();
    quads::HandsetRun h = quads::run_model(model, "wait 1500\nchannels\nwait 20\n");
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    EXPECT_EQ(h.stray, 0);
    ASSERT_GT(h.sent.size(), 200u);
    // one bind packet every 5.3 ms, all on channel 2, never a flight packet
    EXPECT_NEAR((double)(h.sent.size() - 1), (h.sent.back().ms - h.sent.front().ms) / 5.3, 1.5);
    int first = packet_id(h.sent[0].payload, bind_packet(id1));
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < h.sent.size(); i++) {
        EXPECT_EQ(h.sent[i].channel, 2);
        EXPECT_EQ(h.sent[i].payload, xn297::Enhanced(frame(), bind_packet(id1), (uint8_t)((first + i) & 3), false, 0x3C7D));
    }
}

}  // namespace
