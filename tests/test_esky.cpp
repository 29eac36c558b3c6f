// ESky over the nRF24L01: set-up for binding and flight, the id of a fixed
// id, the channel code drawn on each start, the six-step flight sequence and
// its pulse values, the 1000-packet bind, the wait for the chip's "sent"
// report (bounded; on the desktop chip it never comes, so one packet goes)
// and the headless handset. Values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

const uint8_t SENT = 0x2E;        // STATUS with TX_DS alone

class Esky : public NrfProtocolTest {
protected:
    Esky() : NrfProtocolTest(PROTOCOL_ESKY, ESKY_Cmds, 6) {}
    void SetUp() override
    {
        NrfProtocolTest::SetUp();
        rand_seed = 0xB2C54A2F;
    }
};

// fixed_id * 65537 ^ 0xB2C54A2F, bytes 2, 1, 0, then 0xBB:
// 123456 -> 0xE241E240 ^ 0xB2C54A2F = 0x5084A86F; 5 -> 0x00050005 ^ ... = 0xB2C04A2A
const Bytes txid123456 = {0x84, 0xA8, 0x6F, 0xBB};
const Bytes txid5 = {0xC0, 0x4A, 0x2A, 0xBB};

// The first draw from the start seed is 0x9DBF054A: a = 18, code 28,
// channels (5a + 37) % 74 + 10 = 63 and 5a % 74 + 10 = 26; the next draw
// 0x8A95BF05: a = 7, code 17, channels 82 and 45.
struct Draw {
    uint8_t code, c1, c2;
};
const Draw draw1 = {28, 63, 26}, draw2 = {17, 82, 45};

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Six pulse values high byte first and the step's end byte.
Bytes flight(const std::vector<uint16_t> &pulses, uint8_t end)
{
    Bytes p;
    for (uint16_t v : pulses)
        p.insert(p.end(), {(uint8_t)(v >> 8), (uint8_t)(v & 0xFF)});
    p.push_back(end);
    return p;
}

const std::vector<uint16_t> centre(6, 1500);

struct SetupCase {
    ProtoCmds cmd;
    uint8_t aw;
    Bytes addr;
};

class EskySetup : public Esky, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(EskySetup, AddressWidthAndAddressesFollowTheStartThenBank1Set2WithoutRegisters6To11)
{
    const SetupCase &c = GetParam();
    start(123456, c.cmd);
    EXPECT_EQ(radio::first_delay(), 50000u);
    std::vector<Bytes> expect = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x01}, {0x23, c.aw}, with_command(0x2A, c.addr),
        with_command(0x30, c.addr), {0x24, 0x00}, {0x25, 50},
        {0x26, 0x07}, {0x26, 0x03},               // 1 Mbps, 10 mW
        {0x27, 0x70}, {0x31, 13}, {0x32, 13}, {0x33, 13}, {0x34, 13}, {0x35, 13}, {0x36, 13}, {0x37, 0x00},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
}

INSTANTIATE_TEST_SUITE_P(Starts, EskySetup, ::testing::Values(
    SetupCase{PROTOCMD_INIT, 0x02, txid123456},
    SetupCase{PROTOCMD_BIND, 0x01, {0x00, 0x00, 0x00}}));

TEST_F(Esky, FirstCallDrawsTheChannelCodeAndItChangesFromOneStartToTheNext)
{
    start(5);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = {{0xE1}};
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{150}));
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\nchannel code 28, channel1 63, channel2 26\n");
    cmd(PROTOCMD_DEINIT);
    start(5);
    run(1);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\nchannel code 17, channel1 82, channel2 45\n");
}

TEST_F(Esky, FlightSendsThreePacketsOnEachChannelWithTheirEndBytes)
{
    radio::idle_answer(NRF24L01, SENT);
    start(5);
    run(1);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12, &d);
    EXPECT_EQ(d, std::vector<unsigned>(12, 3333));
    const Draw &w = draw1;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{w.c1, w.c1, w.c1, w.c2, w.c2, w.c2, w.c1, w.c1, w.c1, w.c2, w.c2, w.c2}));
    uint8_t ends[6] = {6, (uint8_t)(2 * w.c1), (uint8_t)(2 * w.c2), 6, (uint8_t)(2 * w.c1), (uint8_t)(2 * w.c2)};
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 12u);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(p[i], flight(centre, ends[i % 6])) << i;
    // the channel and the payload; from the second packet on the chip's report first
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 5),
              (std::vector<Bytes>{{0x25, w.c1}, with_command(0xA0, p[0]), {0x07, 0xFF}, {0x25, w.c1},
                                  with_command(0xA0, p[1])}));
}

struct EskyValue {
    const char *name;
    int ch;
    int32_t value;
    uint16_t pulse;
};

class EskyValues : public Esky, public ::testing::WithParamInterface<EskyValue> {};

TEST_P(EskyValues, ChannelsAreReadAsPulsesAtTheFirstStepOnly)
{
    const EskyValue &c = GetParam();
    radio::idle_answer(NRF24L01, SENT);
    start(5);
    run(1);
    Channels[c.ch - 1] = c.value;
    std::vector<uint16_t> v = centre;
    v[c.ch - 1] = c.pulse;
    std::vector<Bytes> p = sent(2);
    EXPECT_EQ(p[0], flight(v, 6));
    Channels[c.ch - 1] = 0;                  // read again only after the sixth step
    p = sent(5);
    EXPECT_EQ(p[3], flight(v, 2 * draw1.c2));
    EXPECT_EQ(p[4], flight(centre, 6));
}

INSTANTIATE_TEST_SUITE_P(Values, EskyValues, ::testing::Values(
    EskyValue{"FullLow", 1, -10000, 1000}, EskyValue{"FullHigh", 2, 10000, 2000},
    EskyValue{"Step", 3, 20, 1501}, EskyValue{"BeyondHigh", 4, 14000, 2000},
    EskyValue{"BeyondLow", 5, -14000, 1000}, EskyValue{"Channel6", 6, 5000, 1750}),
    [](const ::testing::TestParamInfo<EskyValue> &i) { return std::string(i.param.name); });

TEST_F(Esky, BindSendsTheIdAndCodeOnChannel50For1000PacketsThenFlies)
{
    radio::idle_answer(NRF24L01, SENT);
    start(123456, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 3333u);
    run(1);
    Bytes bind = {0x6F, 0xA8, 0x84, draw1.code, 0x18, 0x29, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(999, &d);
    EXPECT_EQ(payloads(t), std::vector<Bytes>(999, bind));
    EXPECT_TRUE(radio::nrf::channels(t).empty());    // channel 50 from the set-up
    EXPECT_EQ(PROTOCOL_Binding(), 3333u);
    t = run(1, &d);
    EXPECT_EQ(d, std::vector<unsigned>(1000, 3333));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // the last bind packet, then the flight addresses
    std::vector<Bytes> tail = {with_command(0xA0, bind), {0x23, 0x02}, with_command(0x2A, txid123456),
                               with_command(0x30, txid123456)};
    EXPECT_EQ(std::vector<Bytes>(t.end() - 4, t.end()), tail);
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(centre, 6)}));
}

TEST_F(Esky, DesktopChipNeverReportsSentSoOnePacketGoesAndTheWaitIsBounded)
{
    start(5);
    run(1);
    printed();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1 + 200, &d);
    EXPECT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 200);
    // 20 quick polls, then one every packet period, and one line only
    std::vector<unsigned> expect(1, 3333);
    expect.insert(expect.end(), 20, 100);
    expect.insert(expect.end(), 180, 3333);
    EXPECT_EQ(d, expect);
    EXPECT_EQ(printed(), "Packet not sent yet\n");
}

TEST_F(Esky, ChipReportingSentLateLetsTheNextPacketGo)
{
    start(5);
    run(2);                                   // the first packet
    radio::answer(NRF24L01, 0x07, {0x0E, 0x0E, 0x0E, SENT});
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(4, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{100, 100, 100, 3333}));
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{flight(centre, 2 * draw1.c1)}));
    radio::answer(NRF24L01, 0x07, {SENT});
    EXPECT_EQ(sent(1).size(), 1u);
}

TEST_F(Esky, PowerChangeIsWrittenWhenTheSequenceWraps)
{
    radio::idle_answer(NRF24L01, SENT);
    start(5);
    run(2);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(5);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07}));
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x07}));
}

TEST_F(Esky, CommandsAnswerSixChannelsNoAutoBind)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)cmd(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 5;
    EXPECT_EQ(cmd(PROTOCMD_CURRENT_ID), 5u);
}

TEST(EskyHandset, ModelSendsOnePacketThenWaitsForTheChipAtThePacketPeriod)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("ESky", 6, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    EXPECT_EQ(h.stray, 0);
    ASSERT_EQ(h.payloads.size(), 1u);
    EXPECT_EQ(h.payloads[0].bytes.size(), 13u);
    EXPECT_EQ(h.payloads[0].bytes[12], 6);
    EXPECT_EQ(LinesStartingWith(h.run.out, "Packet not sent yet").size(), 1u);
    // the STATUS polls after the quick ones come every 3.333 ms
    std::vector<unsigned> polls;
    for (const auto &t : h.trace)
        if (t.bytes == Bytes{0x07, 0xFF})
            polls.push_back(t.ms);
    ASSERT_GT(polls.size(), 300u);
    unsigned span = polls.back() - polls[30];
    EXPECT_NEAR((double)(polls.size() - 31), span / 3.333, 1.5);
}

}  // namespace
