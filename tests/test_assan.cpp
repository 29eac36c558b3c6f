// ASSAN over the nRF24L01: set-up, the two addresses and hop channels of an
// id, the flight cycle and its packets at and beyond the stick ends, the bind
// that listens for the receiver (for ever on the desktop chip, to the end with
// a scripted receiver), and the headless handset. Values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

class Assan : public NrfProtocolTest {
protected:
    Assan() : NrfProtocolTest(PROTOCOL_ASSAN, ASSAN_Cmds, 8) {}
};

// Ids of the generator (0xB2C54A2F, fixed_id bytes, four zero steps): the
// first address is the state's bytes lowest first, the second each + 1;
// f = (sum % 25) * 2 + 4, | 1 when bit 1 is set; the second channel comes
// from the zero state stepped once (0x24238003 % 9 = 4): 2f + 4 - 5.
struct AssanId {
    uint32_t fixed_id;
    Bytes addr1, addr2;
    uint8_t hop0, hop1;
};
// 0xAD9244D5: sum 600, f = 4
const AssanId id0 = {0, {0xD5, 0x44, 0x92, 0xAD}, {0xD6, 0x45, 0x93, 0xAE}, 4, 7};
// 0xC6CF010F: sum 421 % 25 = 21, f = 46 | 1
const AssanId id123456 = {123456, {0x0F, 0x01, 0xCF, 0xC6}, {0x10, 0x02, 0xD0, 0xC7}, 47, 93};

// Eight channels at 0: (1497 << 3) = 0x2EC8 each, then the first address reversed.
Bytes centred(const AssanId &id)
{
    Bytes p;
    for (int i = 0; i < 8; i++)
        p.insert(p.end(), {0x2E, 0xC8});
    p.insert(p.end(), id.addr1.rbegin(), id.addr1.rend());
    return p;
}

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST_F(Assan, StartSetsFourByteAddressesAndBank1Set1AndFliesWithoutBinding)
{
    start(0);
    EXPECT_EQ(radio::first_delay(), 50000u);
    std::vector<Bytes> expect = {
        {0x23, 0x02}, {0x30, 0x80, 0x80, 0x80, 0xB8}, {0x2A, 0x80, 0x80, 0x80, 0xB8}, {0xE1}, {0xE2},
        {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01}, {0x31, 20}, {0x26, 0x0B},   // 10 mW
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

class AssanIds : public Assan, public ::testing::WithParamInterface<AssanId> {};

TEST_P(AssanIds, FlightAlternatesTwoHopsEachWithItsAddressTwoPacketsPerHop)
{
    const AssanId &id = GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(7, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{2000, 5000, 5000, 2000, 5000, 5000, 2000}));
    // 250 kbps (0x0B -> 0x23), off, transmit, then the first hop
    std::vector<Bytes> head = {{0x26, 0x23}};
    for (auto v : {radio::nrf::off_mode(), radio::nrf::tx_mode()})
        head.insert(head.end(), v.begin(), v.end());
    head.push_back(with_command(0x30, id.addr1));
    head.push_back({0x25, id.hop0});
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + head.size()), head);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{id.hop0, id.hop1, id.hop0}));
    std::vector<Bytes> addrs;
    for (const auto &x : t)
        if (x[0] == 0x30)
            addrs.push_back(Bytes(x.begin() + 1, x.end()));
    EXPECT_EQ(addrs, (std::vector<Bytes>{id.addr1, id.addr2, id.addr1}));
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 4u);
    for (const auto &x : p)
        EXPECT_EQ(x, centred(id));
    // each packet: flags cleared, TX flushed, the 20 bytes
    int at = radio::nrf::find(t, with_command(0xA0, centred(id)));
    ASSERT_GE(at, 2);
    EXPECT_EQ(t[at - 2], (Bytes{0x27, 0x70}));
    EXPECT_EQ(t[at - 1], (Bytes{0xE1}));
}

INSTANTIATE_TEST_SUITE_P(Ids, AssanIds, ::testing::Values(id0, id123456));

struct AssanStick {
    const char *name;
    int ch;                 // 1-8
    int32_t value;
    uint8_t hi, lo;         // (value * 497 / 10000 + 1497) << 3
};

class AssanSticks : public Assan, public ::testing::WithParamInterface<AssanStick> {};

TEST_P(AssanSticks, ChannelIsSentHighByteFirstInEighthsOfAMicrosecond)
{
    const AssanStick &c = GetParam();
    start(0);
    run(1);
    Channels[c.ch - 1] = c.value;
    Bytes expect = centred(id0);
    expect[2 * (c.ch - 1)] = c.hi;
    expect[2 * (c.ch - 1) + 1] = c.lo;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{expect}));
}

INSTANTIATE_TEST_SUITE_P(Values, AssanSticks, ::testing::Values(
    AssanStick{"FullLow", 1, -10000, 0x1F, 0x40},     // 1000 << 3 = 8000
    AssanStick{"FullHigh", 2, 10000, 0x3E, 0x50},     // 1994 << 3 = 15952
    AssanStick{"JustBelowCentre", 3, -1, 0x2E, 0xC8}, // 0 after truncation
    AssanStick{"FirstStep", 4, 21, 0x2E, 0xD0},       // 1498 << 3
    AssanStick{"BeyondHighIsNotClamped", 5, 12000, 0x41, 0x68},   // 2093 << 3
    AssanStick{"Channel8", 8, -5000, 0x27, 0x08}),    // 1249 << 3
    [](const ::testing::TestParamInfo<AssanStick> &i) { return std::string(i.param.name); });

TEST_F(Assan, PowerChangeReachesTheChipAfterTheNextPacketOnce)
{
    start(0);
    run(1);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(radio::nrf::payloads(t).size(), 1u);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x27}));    // 250 kbps, RF_PWR 3
    EXPECT_TRUE(radio::nrf::reg_writes(run(3), 0x06).empty());
}

// ------------------------------------------------------------------ bind

TEST_F(Assan, DesktopChipNeverSendsTheReceiversRequestSoTheBindListensForEver)
{
    start(0, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    // channel 3, 1 Mbps (0x0B -> 0x03), receiving, then the first look
    std::vector<Bytes> expect = {{0x25, 3}, {0x26, 0x03}};
    std::vector<Bytes> rx = radio::nrf::rx_mode();
    expect.insert(expect.end(), rx.begin(), rx.end());
    expect.push_back({0x07, 0xFF});
    expect.push_back(with_command(0x61, Bytes(20, 0xFF)));
    EXPECT_EQ(t, expect);
    t = run(200, &d);
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 200);
    for (unsigned x : d)
        EXPECT_EQ(x, 1000u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Assan, RequestNotEndingIn0x13LeavesItListening)
{
    start(0, PROTOCMD_BIND);
    Bytes request(20, 0x11);
    request[19] = 0x12;
    radio::answer(NRF24L01, 0x07, {0x40});
    radio::answer(NRF24L01, 0x61, request);
    std::vector<unsigned> d;
    run(1, &d);
    radio::answer(NRF24L01, 0x07, {0x0E});       // nothing received: the payload is not read
    std::vector<Bytes> t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x07, 0xFF}}));
    EXPECT_EQ(d, (std::vector<unsigned>{1000, 1000}));
}

TEST_F(Assan, ReceiversRequestStartsTheHandshakeThenFlight)
{
    start(123456, PROTOCMD_BIND);
    Bytes request(20, 0x00);
    request[19] = 0x13;
    radio::answer(NRF24L01, 0x07, {0x40});
    radio::answer(NRF24L01, 0x61, request);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> back = radio::nrf::off_mode(), tx = radio::nrf::tx_mode();
    back.insert(back.end(), tx.begin(), tx.end());
    EXPECT_EQ(std::vector<Bytes>(t.end() - back.size(), t.end()), back);
    EXPECT_EQ(d.back(), 10000u);
    // 27 quiet steps of 10 ms
    d.clear();
    EXPECT_TRUE(run(27, &d).empty());
    EXPECT_EQ(d, std::vector<unsigned>(27, 10000));
    // 20 handshake packets 22.52 ms apart, the last one marked
    Bytes hs(15, 0x05);
    hs.push_back(0x99);
    hs.insert(hs.end(), id123456.addr1.rbegin(), id123456.addr1.rend());
    d.clear();
    std::vector<Bytes> p = sent(20, &d);
    ASSERT_EQ(p.size(), 20u);
    for (int i = 0; i < 19; i++)
        EXPECT_EQ(p[i], hs) << i;
    hs[15] = 0x13;
    EXPECT_EQ(p[19], hs);
    EXPECT_EQ(d, std::vector<unsigned>(20, 22520));
    // 217 quiet steps, bind still shown
    d.clear();
    EXPECT_TRUE(run(217, &d).empty());
    EXPECT_EQ(d, std::vector<unsigned>(217, 10000));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    // then flight at 250 kbps on the first hop
    t = run(2);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x23}));
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{47}));
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{centred(id123456)}));
}

// -------------------------------------------------------------- commands

TEST_F(Assan, CommandsAnswerEightChannelsNoAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)cmd(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 99;
    EXPECT_EQ(cmd(PROTOCMD_CURRENT_ID), 99u);
    start(0);
    radio::take();
    EXPECT_EQ((intptr_t)cmd(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::bytes_of(radio::take()), radio::nrf::reset_traffic());
}

// -------------------------------------------------------------- handset

TEST(AssanHandset, ModelFliesAtOnceTwoPacketsPerHopCarryingTheSticks)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("ASSAN", 8, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto packet = [](const std::vector<int32_t> &ch) {
        Bytes p;
        for (int i = 0; i < 8; i++) {
            uint16_t v = (uint16_t)((ch[i] * 497 / 10000 + 1497) << 3);
            p.insert(p.end(), {(uint8_t)(v >> 8), (uint8_t)(v & 0xFF)});
        }
        p.insert(p.end(), id0.addr1.rbegin(), id0.addr1.rend());
        return p;
    };
    Bytes before = packet(h.channels[0]), after = packet(h.channels[1]);
    ASSERT_NE(before, after);
    ASSERT_GT(h.payloads.size(), 150u);
    EXPECT_EQ(h.payloads.front().bytes, before);
    EXPECT_EQ(h.payloads.back().bytes, after);
    // 5 ms between the two packets of a hop, 2 + 5 ms to the next hop's first
    std::vector<unsigned> gaps;
    for (size_t k = 1; k < h.payloads.size(); k++)
        gaps.push_back(h.payloads[k].ms - h.payloads[k - 1].ms);
    for (size_t k = 0; k + 1 < gaps.size(); k++) {
        EXPECT_TRUE(gaps[k] == 5 || gaps[k] == 7) << k << ": " << gaps[k];
        EXPECT_EQ(gaps[k] + gaps[k + 1], 12u) << k;
    }
}

}  // namespace
