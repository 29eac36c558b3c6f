// CFlie over the nRF24L01's acknowledged mode: set-up, channel and bit rate
// from the fixed id, commander packets (16.16 degrees as single-precision
// floats, thrust), the channel and bit-rate search, the log table-of-contents
// walk with the battery voltages found by name, the log block set-up, the
// voltages and lost packets from acknowledgement payloads fed through the
// receive path, and the headless handset. Every value is worked out here.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// Runs CFlie as a conversation with a scripted chip: a test queues register answers, lets the
// protocol make one call with run(1), and compares the packets and register traffic that follow.
// ack and status play the copter, setting what the next check reads; with nothing queued the
// desktop chip leaves a packet pending. start selects the Telemetry option before the protocol is
// started, and this decides whether the log set-up comes before plain flight. commander and
// toc_item build the expected and the answered packets. The last part runs the handset as a whole
// and checks its trace against the same packet builder.
const Bytes e7 = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};
const uint8_t SENT = 0x2E;       // STATUS: sent and acknowledged
const uint8_t LOST = 0x1E;       // STATUS: retries used up
// Neither the sent bit 0x20 nor the retries bit 0x10 is set, so the outcome of the packet is still
// open.
const uint8_t PENDING = 0x0E;

Bytes with_cmd(uint8_t cmd, const Bytes &data)
{
    Bytes b = {cmd};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The single-precision bits of a 16.16 number with at most 24 significant
// bits (so the float holds it exactly).
uint32_t float_bits(int32_t fixed)
{
    // The division is exact in double and, within 24 significant bits, in float as well. -3276800
    // / 65536 is -50.0, whose bits are 0xC2480000.
    float f = (float)((double)fixed / 65536.0);
    uint32_t u;
    // Copying the bytes reads the float's bit pattern without the undefined behaviour of a pointer
    // cast.
    memcpy(&u, &f, 4);
    return u;
}

void put32(Bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}

Bytes commander(uint32_t roll, uint32_t pitch, uint32_t yaw, uint16_t thrust)
{
    Bytes p = {0x30};
    put32(p, roll);
    put32(p, pitch);
    put32(p, yaw);
    p.push_back(thrust & 0xFF);
    p.push_back(thrust >> 8);
    return p;
}

// A table-of-contents item answer.
Bytes toc_item(uint8_t item, uint8_t type, const std::string &group, const std::string &name)
{
    // The zero after the group marks where the name begins, and a name without its own zero counts
    // as cut short.
    Bytes p = {0x50, 0x00, item, type};
    p.insert(p.end(), group.begin(), group.end());
    p.push_back(0);
    p.insert(p.end(), name.begin(), name.end());
    p.push_back(0);
    return p;
}

// The CRTP header of the one packet sent, or -1.
int header(const std::vector<Bytes> &packets)
{
    // Returned as int so that -1, for no packet or several, can't be mistaken for a header byte of
    // 0 to 255.
    return packets.size() == 1 && !packets[0].empty() ? packets[0][0] : -1;
}

class CFlie : public NrfProtocolTest {
protected:
    CFlie() : NrfProtocolTest(PROTOCOL_CFlie, CFlie_Cmds, 5) {}
    void SetUp() override
    {
        NrfProtocolTest::SetUp();
        TELEMETRY_Init();
        TELEMETRY_SetType(TELEM_DSM);
    }
    void start(uint32_t fixed_id, const char *telemetry = "Off")
    {
        // A failing ASSERT in this helper leaves only the helper, not the test that called it.
        ASSERT_TRUE(radio::set_option("Telemetry", telemetry));
        printed();
        begin(fixed_id, PROTOCMD_INIT, 50000);
    }
    // The copter's answer to the next acknowledgement check.
    void ack(const Bytes &payload)
    {
        radio::answer(NRF24L01, 0x07, {SENT});
        radio::answer(NRF24L01, 0x60, {(uint8_t)payload.size()});
        radio::answer(NRF24L01, 0x61, payload);
    }
    void status(uint8_t s) { radio::answer(NRF24L01, 0x07, {s}); }
    // One call with this answer; the packets it sent.
    std::vector<Bytes> answered(const Bytes &payload)
    {
        // The answer has to be queued before the call that reads it. An empty result means that
        // this call sent no packet.
        ack(payload);
        return payloads(run(1));
    }
};

// ------------------------------------------------------------- set-up

TEST_F(CFlie, StartSetsAutoAcknowledgeDynamicPayloadsTheAddressAndBank1Set2)
{
    start(125);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    // The same address goes to 0x2A and 0x30, because the acknowledgement comes back on the
    // address the packet was sent to and pipe 0 has to receive it. Channel 25 is 125 % 100, and
    // 0x1D is read both before and after the 0x50 command.
    std::vector<Bytes> regs = {
        {0x20, 0x0E}, {0x21, 0x01}, {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x13}, {0x25, 25},
        {0x26, 0x07}, {0x26, 0x03},                          // 1 Mbps, 10 mW
        {0x27, 0x70}, with_cmd(0x2A, e7), with_cmd(0x30, e7),
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x01}, {0x3D, 0x06},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "CFlie_Cmds 0\nTrying to switch banks\nBK2421 detected\ncflie init\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

struct RateCase {
    uint32_t fixed_id;
    uint8_t channel;
    uint8_t rf_setup;      // after the bit rate, before the power
};

class CFlieRate : public CFlie, public ::testing::WithParamInterface<RateCase> {};

TEST_P(CFlieRate, FixedIdGivesChannelAndBitRate)
{
    const RateCase &c = GetParam();
    start(c.fixed_id);
    std::vector<Bytes> t = bytes_of(radio::take());
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{c.channel}));
    // RF_SETUP is written more than once during set-up, first for the bit rate and then for the
    // power, so entry 0 is the one that shows the rate.
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06)[0], c.rf_setup);
}

INSTANTIATE_TEST_SUITE_P(Ids, CFlieRate, ::testing::Values(
    // channel fixed_id % 100; hundreds 0: 250 kbps (0x27), 1: 1 Mbps (0x07), 2: 2 Mbps (0x0F)
    RateCase{125, 25, 0x07}, RateCase{80, 80, 0x27}, RateCase{280, 80, 0x0F}, RateCase{200, 0, 0x0F}),
    [](const ::testing::TestParamInfo<RateCase> &i) { return "Id" + std::to_string(i.param.fixed_id); });

TEST_F(CFlie, AnyOtherHundredsLeaveTheBitRateAsItWas)
{
    start(280);
    CFlie_Cmds(PROTOCMD_DEINIT);
    // 399 / 100 is 3, which selects no rate, so the 2 Mbps from id 280 survives both the stop and
    // the new start.
    start(399);
    std::vector<Bytes> t = bytes_of(radio::take());
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{99}));
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06)[0], 0x0F);
    CFlie_Cmds(PROTOCMD_DEINIT);
    start(125);
    start(1234599);
    t = bytes_of(radio::take());
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06)[0], 0x07);
}

// ---------------------------------------------------- commander packets

struct CommandCase {
    const char *name;
    int32_t ch[5];
    uint32_t roll, pitch, yaw;
    uint16_t thrust;
};

class CFlieCommander : public CFlie, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CFlieCommander, SticksBecomeFloatDegreesAndThrust)
{
    const CommandCase &c = GetParam();
    for (int i = 0; i < 5; i++)
        Channels[i] = c.ch[i];
    start(125);
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(t.size(), 4u);    // STATUS, flush TX and RX, the payload
    EXPECT_EQ(t[0], (Bytes{0x27, 0x30}));
    EXPECT_EQ(payloads(t), std::vector<Bytes>{commander(c.roll, c.pitch, c.yaw, c.thrust)});
}

INSTANTIATE_TEST_SUITE_P(Sticks, CFlieCommander, ::testing::Values(
    // roll = -ch1 * 65536 / 200: -10000 -> +50.0; +10000 -> -50.0 = 0xC2480000
    CommandCase{"RollFull", {10000, 0, -10000, 0, 0}, 0xC2480000, 0, 0, 0},
    CommandCase{"RollFullLeft", {-10000, 0, -10000, 0, 0}, 0x42480000, 0, 0, 0},
    // pitch -25.0; yaw = -ch4 * 65536 / 25: -400.0; thrust 3 * 0 - 30001 as 16 bits
    CommandCase{"PitchHalfYawFull", {0, 5000, 0, 10000, 0}, 0, float_bits(-1638400), float_bits(-26214400), 35535},
    CommandCase{"YawLiteral", {0, 0, 10000, 10000, 0}, 0, 0, 0xC3C80000, 65535},
    // -65536 / 200 = -327 (truncated): 0xBBA38000
    CommandCase{"SmallestRoll", {1, 0, -10000, 0, 0}, 0xBBA38000, 0, 0, 0},
    // thrust: -9845 -> 6000 kept; -9846 -> 5997 -> 0; beyond full clamped
    CommandCase{"ThrustJustAboveZero", {0, 0, -9845, 0, 0}, 0, 0, 0, 6000},
    CommandCase{"ThrustJustZero", {0, 0, -9846, 0, 0}, 0, 0, 0, 0},
    CommandCase{"ThrustBeyondFull", {0, 0, 30000, 0, 0}, 0, 0, 0, 65535},
    // X configuration (channel 5 < 0): roll' = (roll + pitch) * 181 / 256,
    // pitch' = (pitch - roll) * 181 / 256: -3276800 -> -2316800 and +2316800
    CommandCase{"XConfiguration", {10000, 0, -10000, 0, -1}, float_bits(-2316800), float_bits(2316800), 0, 0},
    // both axes: roll -3276800, pitch -3276800 -> roll' -4633600, pitch' 0
    CommandCase{"XConfigurationBothAxes", {10000, 10000, -10000, 0, -10000}, float_bits(-4633600), 0, 0, 0}),
    [](const ::testing::TestParamInfo<CommandCase> &i) { return std::string(i.param.name); });

TEST_F(CFlie, ThePacketCountedFirstAndEvery256thPrintTheValues)
{
    Channels[0] = -10000;
    Channels[3] = 5000;
    Channels[6] = 7;
    start(125);
    printed();
    run(1);
    // roll 50.00, yaw -200.00 degrees times 100
    EXPECT_EQ(printed(), "Raw channels: -10000, 0, 0, 5000, 0, 0, 7, 0\n"
                         "Roll 5000, pitch 0, yaw -20000, thrust 35535\n");
    // The first packet printed, so the next 255 must be silent and the one after them prints
    // again. Each needs its SENT answer, or the call would only poll and send no packet.
    for (int i = 0; i < 255; i++) {
        status(SENT);
        run(1);
    }
    std::string out = printed();
    EXPECT_EQ(out.find("Raw channels"), std::string::npos);
    status(SENT);
    run(1);
    EXPECT_NE(printed().find("Raw channels: -10000"), std::string::npos);
}

// ------------------------------------------------------------ flight

TEST_F(CFlie, FlightSendsACommanderPacketAfterEachAnswerAndPollsWhilePending)
{
    start(125);
    std::vector<unsigned> d;
    run(1, &d);
    status(PENDING);
    std::vector<Bytes> t = run(1, &d);            // pending: no packet, 500 us
    EXPECT_TRUE(payloads(t).empty());
    status(SENT);
    radio::answer(NRF24L01, 0x60, {0});
    t = run(1, &d);
    EXPECT_EQ(payloads(t).size(), 1u);
    status(LOST);
    t = run(1, &d);                               // lost: the next one anyway
    EXPECT_EQ(payloads(t).size(), 1u);
    // A packet is followed by a 10 ms wait, whether the one before it was acknowledged or lost; a
    // packet still pending is polled every 500 us.
    EXPECT_EQ(d, (std::vector<unsigned>{10000, 500, 10000, 10000}));
}

TEST_F(CFlie, LostPacketsAddUpFromObserveTxAndTheChannelIsWrittenAgain)
{
    start(125);
    run(1);
    // The lost count is the high nibble. 0x5F therefore adds 5, and its low nibble of 15 is
    // ignored.
    radio::answer(NRF24L01, 0x08, {0x30, 0x5F, 0xF0});
    std::vector<Bytes> t;
    for (int i = 0; i < 3; i++) {
        status(SENT);
        radio::answer(NRF24L01, 0x60, {0});
        std::vector<Bytes> c = run(1);
        t.insert(t.end(), c.begin(), c.end());
    }
    // Writing the channel clears the chip's lost counter, which otherwise stops at 15. This is why
    // each reading can simply be added to the total.
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{25, 25, 25}));
    // 3 + 5 + 15
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 23);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
}

TEST_F(CFlie, DesktopChipLeavesOnePacketPendingAndTheLostTotalWrapsAt256)
{
    start(125);
    std::vector<unsigned> d;
    // One call sends the packet and the other hundred only poll, because nothing is queued and
    // STATUS never shows an outcome.
    std::vector<Bytes> t = run(1 + 100, &d);
    EXPECT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(d, [] {
        std::vector<unsigned> e = {10000};
        e.insert(e.end(), 100, 500);
        return e;
    }());
    // every poll reads OBSERVE_TX as 0xFF: 15 lost each, 1500 in 8 bits
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 1500 % 256);
    // one "S:" line every 51 checks
    std::string out = printed();
    size_t n = 0;
    for (size_t p = out.find("S: ff\n"); p != std::string::npos; p = out.find("S: ff\n", p + 1))
        n++;
    EXPECT_EQ(n, 1u);
}

// ------------------------------------------------------------- search

TEST_F(CFlie, SearchStartsOnChannel1At250KbpsWithoutTimeLimit)
{
    start(0);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = {{0x27, 0x30}, {0xE1}, {0x25, 1}, {0x26, 0x23},
                                 {0x27, 0x30}, {0xE1}, {0xE2}, {0xA0, 0xFF}};
    EXPECT_EQ(t, expect);
    // the desktop chip never answers: polled every 500 us, on channel 1
    t = run(200, &d);
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_EQ(d[0], 10000u);
    EXPECT_EQ(d[200], 500u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(CFlie, SearchSweepsChannelsAndStepsTheBitRateThenFliesWhereAnswered)
{
    start(0);
    run(1);
    Bytes channels;
    Bytes rates;
    // channels 2 .. 126 at 250 kbps, 0 .. 126 at 1 Mbps, 0 .. 3 at 2 Mbps
    for (int i = 0; i < 125 + 127 + 4; i++) {
        // A lost packet moves the search one step on; without a queued outcome the call would keep
        // polling on the same channel.
        status(LOST);
        std::vector<Bytes> t = run(1);
        Bytes c = radio::nrf::channels(t);
        Bytes r = radio::nrf::reg_writes(t, 0x06);
        ASSERT_EQ(c.size(), 1u) << i;
        ASSERT_EQ(payloads(t), (std::vector<Bytes>{{0xFF}})) << i;
        channels.push_back(c[0]);
        rates.push_back(r[0]);
    }
    // Channel 1 was already used by the first call, so the 250 kbps sweep seen here begins at 2
    // and has 125 entries, while the next one has all 127. That puts the 2 Mbps entries at 125 +
    // 127 = 252.
    for (int i = 0; i < 125; i++) {
        EXPECT_EQ(channels[i], 2 + i);
        EXPECT_EQ(rates[i], 0x23);
    }
    for (int i = 0; i < 127; i++) {
        EXPECT_EQ(channels[125 + i], i);
        EXPECT_EQ(rates[125 + i], 0x03);
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(channels[252 + i], i);
        EXPECT_EQ(rates[252 + i], 0x0B);
    }
    // an acknowledgement: flying on channel 3 at 2 Mbps
    std::vector<unsigned> d;
    // An acknowledgement without payload is enough to end the search. This call sends nothing; the
    // commander packet follows after the next answer and stays on the channel where the copter
    // replied.
    ack({});
    std::vector<Bytes> t = run(1, &d);
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    ack({});
    t = run(1, &d);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{3}));
    ASSERT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(payloads(t)[0][0], 0x30);
    EXPECT_EQ(d, (std::vector<unsigned>{10000, 10000}));
}

// ----------------------------------------------------- log set-up

TEST_F(CFlie, TelemetryWalksTheTableFindsBothVoltagesByNameAndStartsTheBlock)
{
    start(125, "On");
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x01}}));
    EXPECT_TRUE(answered({0x50, 0x01, 5}).empty());
    const Bytes items[5] = {
        toc_item(0, 2, "sys", "vbatMV"),              // another group
        toc_item(1, 2, "pm", "extVbatMV"),
        toc_item(2, 6, "pm", "vbatMV"),               // not an unsigned 16-bit variable
        toc_item(3, 2, "pm", "vbatMV"),
        {0x50, 0x00, 4, 2, 'p', 'm', 0, 'v', 'b', 'a', 't', 'M'},   // cut short
    };
    // Each item takes two calls: one sends the request, the next reads the answer and sends
    // nothing. The request for the following item goes out one call later.
    for (uint8_t i = 0; i < 5; i++) {
        EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x00, i}})) << (int)i;
        EXPECT_TRUE(answered(items[i]).empty()) << (int)i;
    }
    // Only items 3 and 1 pass the group, type and name tests. The create packet lists vbatMV
    // first, whatever the order in the table, and this fixes the order of the values in the log
    // data.
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x00, 1, 2, 3, 2, 1}}));
    EXPECT_TRUE(answered({0x51, 0x00, 1, 0}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x03, 1, 50}}));
    std::vector<unsigned> d;
    ack({0x51, 0x03, 1, 0});
    run(1, &d);
    // the block runs: commander packets, and the voltages from log data
    std::vector<Bytes> p = payloads(run(1, &d));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][0], 0x30);
    // vbatMV 3700 (0x0E74), extVbatMV 12345 (0x3039): hundredths of a volt
    EXPECT_EQ(answered({0x52, 0x01, 0x10, 0x20, 0x30, 0x74, 0x0E, 0x39, 0x30}).size(), 1u);
    // Millivolts are divided by 10 without rounding: 3700 gives 370 and 12345 gives 1234. The
    // values begin at byte 5, low byte first, after the header, the block number and three more
    // bytes.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 370);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 1234);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT1));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT2));
    EXPECT_EQ(d, (std::vector<unsigned>{10000, 10000}));
}

TEST_F(CFlie, WhileWaitingTheCopterKeepsFlyingAndAnEmptyLinkAnswerAsksAgain)
{
    start(125, "On");
    run(1);                                        // table info asked
    // nothing yet (the desktop chip): a commander packet instead
    std::vector<Bytes> p = payloads(run(1));
    // Waiting for a log answer doesn't hold up control: when the answer is missing, lost or for
    // something else, the call sends a commander packet.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][0], 0x30);
    // retries used up, another header: commander packets
    status(LOST);
    EXPECT_EQ(header(payloads(run(1))), 0x30);
    EXPECT_EQ(header(answered({0x52, 0x01, 0, 0, 0, 0, 0, 0, 0})), 0x30);
    // an empty link answer: the request again
    EXPECT_TRUE(answered({0xF3}).empty());
    // The link answer uses up one call without a packet, then the same request is repeated rather
    // than the next one.
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x01}}));
    EXPECT_TRUE(answered({0x50, 0x01, 2}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x00, 0}}));
    // an answer for another item is not this one's
    EXPECT_EQ(header(answered(toc_item(1, 2, "pm", "vbatMV"))), 0x30);
    EXPECT_TRUE(answered({0xF7}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x00, 0}}));
    EXPECT_TRUE(answered(toc_item(0, 2, "pm", "vbatMV")).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x50, 0x00, 1}}));
    EXPECT_TRUE(answered(toc_item(1, 2, "pm", "unknownMV")).empty());
    // create: vbatMV is item 0, extVbatMV unknown (0)
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x00, 1, 2, 0, 2, 0}}));
    // Create and start repeat in the same way. 0xF3 and 0xF7 are both taken as link headers, and
    // the second byte here makes no difference.
    EXPECT_TRUE(answered({0xF3, 0x00}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x00, 1, 2, 0, 2, 0}}));
    // a start answer while creating is not the create answer
    EXPECT_EQ(header(answered({0x51, 0x03, 1, 0})), 0x30);
    EXPECT_TRUE(answered({0x51, 0x00, 1, 0}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x03, 1, 50}}));
    EXPECT_TRUE(answered({0xF7}).empty());
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{{0x51, 0x03, 1, 50}}));
}

struct LogCase {
    const char *name;
    Bytes payload;
};

class CFlieBadLog : public CFlie, public ::testing::WithParamInterface<LogCase> {};

TEST_P(CFlieBadLog, LogDataOfTheWrongShapeIsIgnored)
{
    start(125, "On");
    run(1);
    ack({0x50, 0x01, 0});                         // an empty table
    run(1);
    run(1);
    ack(toc_item(0, 2, "pm", "vbatMV"));
    run(1);
    run(1);
    ack({0x51, 0x00, 1, 0});
    run(1);
    run(1);
    ack({0x51, 0x03, 1, 0});
    run(1);
    run(1);                                       // flying
    // A marker that the voltages in these cases would not produce, so a packet accepted by mistake
    // would show: 0x0E74 is 3700 and gives 370.
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 42;
    ack(GetParam().payload);
    EXPECT_EQ(payloads(run(1)).size(), 1u);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 42);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 42);
}

// Log data that counts has nine bytes, starts with 0x52 and names block 1. Each case with bytes
// breaks one of these rules, and CutShort ends in the middle of the second voltage.
INSTANTIATE_TEST_SUITE_P(Payloads, CFlieBadLog, ::testing::Values(
    LogCase{"CutShort", {0x52, 0x01, 0, 0, 0, 0x74, 0x0E, 0x39}},
    LogCase{"AnotherBlock", {0x52, 0x02, 0, 0, 0, 0x74, 0x0E, 0x39, 0x30}},
    LogCase{"AnotherPort", {0x32, 0x01, 0, 0, 0, 0x74, 0x0E, 0x39, 0x30}},
    LogCase{"Empty", {}}),
    [](const ::testing::TestParamInfo<LogCase> &i) { return std::string(i.param.name); });

TEST_F(CFlie, AnAnswerWiderThanTheFifoIsReadAsThirtyTwoBytes)
{
    start(125, "On");
    run(1);
    status(SENT);
    radio::answer(NRF24L01, 0x60, {200});
    Bytes big(200, 0x50);
    radio::answer(NRF24L01, 0x61, big);
    std::vector<Bytes> t = run(1);
    int reads = 0;
    for (const Bytes &x : t) {
        if (x[0] == 0x61) {
            // One command byte and 32 data bytes: the width of 200 that the chip reports has to be
            // cut to the FIFO's size before the payload is read.
            EXPECT_EQ(x.size(), 33u);
            reads++;
        }
    }
    EXPECT_EQ(reads, 1);
    radio::clear_answers();
}

TEST_F(CFlie, WithTelemetryOffNoLogPacketIsSentAndOnlyLostPacketsReported)
{
    start(125, "Off");
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][0], 0x30);
    for (int i = 0; i < 5; i++) {
        // This is well-formed voltage data, yet with the option off it is not evaluated, while the
        // lost packets are reported all the same.
        p = answered({0x52, 0x01, 0, 0, 0, 0x74, 0x0E, 0x39, 0x30});
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0][0], 0x30);
    }
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
}

// ---------------------------------------------------------- commands

TEST_F(CFlie, CommandsPrintTheirNumberAndAnswerTheProtocolsFacts)
{
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_NUMCHAN), 5u);
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_RESET), 0u);
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DSM);
    Model.proto_opts[0] = 0;
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    Model.proto_opts[0] = 5;                     // out of range: off
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    Model.fixed_id = 312;
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_CURRENT_ID), 312u);
    // The list holds the option's name, its values and a null; a second null closes the whole
    // list.
    const char *const *opts = (const char *const *)CFlie_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[1], "Off");
    EXPECT_STREQ(opts[2], "On");
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
    // Every command prints its number, so this text depends on the order of the calls above and on
    // the numeric values of the PROTOCMD_ constants.
    EXPECT_EQ(printed(), "CFlie_Cmds 4\nCFlie_Cmds 5\nCFlie_Cmds 3\nCFlie_Cmds 11\nCFlie_Cmds 10\n"
                         "CFlie_Cmds 9\nCFlie_Cmds 9\nCFlie_Cmds 9\nCFlie_Cmds 6\nCFlie_Cmds 7\n");
}

TEST_F(CFlie, StopPowersTheChipDown)
{
    start(125);
    radio::take();
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), (std::vector<Bytes>{{0x20, 0x00}}));
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_model.h"

namespace {

const char *const cflie_model =
    "name=Nano quad\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=CFlie\n"
    "num_channels=5\n"
    "fixed_id=125\n"
    "tx_power=150mW\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

TEST(CFlieHandset, ModelSendsOneCommanderPacketThenWaitsForTheDesktopChip)
{
    HeadlessRun r = RunModelHeadless(cflie_model, "trace-spi trace.txt\n"
                                                  "wait 1000\n"
                                                  "channels\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    std::vector<int32_t> ch = ParseChannels(lines[0]);
    EXPECT_NE(r.out.find("cflie init\n"), std::string::npos);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> traffic;
    for (const auto &t : trace)
        traffic.push_back(t.bytes);
    int setup = radio::nrf::find(traffic, with_cmd(0x2A, e7));
    // A negative result would mean that the address write was not found, so this must hold before
    // setup is used as an index.
    ASSERT_GE(setup, 0);
    EXPECT_EQ(traffic[setup - 1], (Bytes{0x27, 0x70}));
    std::vector<Bytes> p = payloads(traffic);
    ASSERT_EQ(p.size(), 1u);
    // The products stay within 32 bits, as 10000 * 65536 = 655360000, and the division has to
    // truncate toward zero to match the packet.
    int32_t roll = -ch[0] * 65536 / 200, pitch = -ch[1] * 65536 / 200, yaw = -ch[3] * 65536 / 25;
    int32_t t = 3 * ch[2] - 30001;
    uint16_t thrust = (uint16_t)t <= 5999 ? 0 : (uint16_t)t;
    EXPECT_EQ(p[0], commander(float_bits(roll), float_bits(pitch), float_bits(yaw), thrust));
    // the packet is never reported sent: 10 ms later, a STATUS read every 500 us
    size_t sent = 0;
    // The loop needs no end check because exactly one payload was asserted above, so a 0xA0
    // transaction exists.
    while (traffic[sent][0] != 0xA0)
        sent++;
    std::vector<unsigned> polls;
    for (size_t i = sent; i < trace.size(); i++)
        if (traffic[i] == Bytes{0x07, 0xFF})
            polls.push_back(trace[i].ms);
    ASSERT_GT(polls.size(), 1000u);
    EXPECT_EQ(polls[0], trace[sent].ms + 10);
    // One poll every 500 us is two per millisecond; the tolerance of 2 covers the
    // whole-millisecond stamps and the extra poll at the start.
    EXPECT_NEAR((double)polls.size(), 2.0 * (polls.back() - polls[0]), 2.0);
}

}  // namespace
