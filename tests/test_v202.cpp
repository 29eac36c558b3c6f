// V202 and JXD-506 over the nRF24L01: set-up, ids and hop channels, bind
// and flight packets, flags by channel count, the LED blink, the wait for
// the chip's "sent" report (bounded) and the headless handset, as bytes on
// the bus. Every value is worked out here from the packet format.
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

// Ids of the generator (0xB2C54A2F, fixed_id bytes, four zero steps): tx_id =
// bits 16-23, 8-15, 0-7; with sum = their sum, row sum & 3 of the hop table
// and offset (sum & 0x1E) >> 2; a channel with low nibble 0 goes 3 lower.
struct Ids {
    // Goes into the model before the start. From it follow both the three id bytes in the packets
    // and the order of the hop channels.
    uint32_t fixed_id;
    // In sending order: bytes 7 to 9 of every packet, bind packets included.
    Bytes tx_id;
    // Sixteen channels in the order they are used. The protocol stays on each for two packets, so
    // one round takes 32 packets.
    Bytes hops;
};
// 146 + 68 + 213 = 427 = 0x1AB gives row 3 and offset (427 & 0x1E) >> 2 = 2, so the table's 57 is
// sent as 59. Id 123456 uses the same row 5 channels higher, which makes the low-nibble correction
// stand out between the two lists.
const Ids ids0 = {0, {146, 68, 213}, {36, 41, 25, 59, 54, 42, 45, 31, 26, 44, 35, 58, 18, 40, 34, 33}};
// row 3, offset 7: 57 + 7 = 64 is sent as 61
const Ids ids123456 = {123456, {207, 1, 15}, {41, 46, 30, 61, 59, 47, 50, 36, 31, 49, 40, 63, 23, 45, 39, 38}};
// row 2, offset 6: 42 + 6 = 48 is sent as 45
const Ids ids6 = {6, {239, 26, 177}, {23, 29, 59, 42, 46, 30, 43, 45, 56, 50, 26, 45, 60, 58, 34, 29}};

// Fills byte 15 with the sum of bytes 0 to 14; p must already hold 16 bytes. A centred packet of
// ids0 adds up to 4 * 128 + 3 * 64 + 427 = 1131, which is sent as 1131 - 1024 = 107 (0x6B).
Bytes with_sum(Bytes p)
{
    // Eight bits on purpose: the sum wraps at 256, as the byte on the air does.
    uint8_t s = 0;
    for (int i = 0; i < 15; i++)
        s += p[i];
    p[15] = s;
    return p;
}

// Lays out a flight packet: sticks in bytes 0-3, centred trims in 4-6, the id in 7-9, the high
// flag byte in 10, b11_13 in 11-13, the low flag byte in 14 and the sum in 15. Flags 0x2A07 thus
// put 0x2A in byte 10 and 0x07 in byte 14.
Bytes flight(const Ids &id, Bytes sticks, uint16_t flags, Bytes b11_13 = {0, 0, 0})
{
    Bytes p = sticks;
    p.insert(p.end(), {0x40, 0x40, 0x40});
    p.insert(p.end(), id.tx_id.begin(), id.tx_id.end());
    p.push_back(flags >> 8);
    p.insert(p.end(), b11_13.begin(), b11_13.end());
    p.push_back(flags & 0xFF);
    // Holds the place of the sum, so that with_sum finds its 16 bytes.
    p.push_back(0);
    return with_sum(p);
}

const Bytes centre = {0x80, 0x80, 0x80, 0x80};
// Bit 5 is the "sent" flag. The answer 0x1E used further down has bit 4 instead, which means the
// retries ran out.
const uint8_t SENT = 0x2E;        // STATUS with TX_DS alone

class V202 : public NrfProtocolTest {
protected:
    V202() : NrfProtocolTest(PROTOCOL_V202, V202_Cmds, 6) {}
    // 50000 is the 50 ms wait before the first callback. Options, channels and model fields that
    // the set-up reads must be set before this call.
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT)
    {
        begin(fixed_id, cmd, 50000);
    }
    // A chip that reports every packet sent.
    void acknowledging() { radio::idle_answer(NRF24L01, SENT); }
};

// ------------------------------------------------------------- set-up

TEST_F(V202, StartSetsUpFiveByteAddressesAndTheBank1Set2)
{
    start(0);
    // The whole list is compared, so order counts. A register write is 0x20 | register; register 6
    // is written twice because bit rate and power share it, and the second write lowers the power
    // from 0x07 to 0x03.
    std::vector<Bytes> expect = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0xFF}, {0x25, 8},
        {0x26, 0x07}, {0x26, 0x03},                             // 1 Mbps, 10 mW
        {0x27, 0x70}, {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 16}, {0x32, 16}, {0x33, 16}, {0x34, 16}, {0x35, 16}, {0x36, 16}, {0x37, 0x00},
        {0x2A, 0x66, 0x88, 0x68, 0x68, 0x68}, {0x2B, 0x88, 0x66, 0x86, 0x86, 0x86},
        {0x30, 0x66, 0x88, 0x68, 0x68, 0x68},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    // A fixed id of 0 does not start a bind here; that takes PROTOCMD_BIND or the Re-bind option.
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(V202, Option250kbpsSetsTheLowBitRate)
{
    ASSERT_TRUE(radio::set_option("250kbps", "Yes"));
    start(0);
    // Bit 0x20 selects the low rate and must survive the power change that follows: 0x07 | 0x20 =
    // 0x27, then 0x03 | 0x20 = 0x23. reg_writes gives the values without the command byte.
    EXPECT_EQ(radio::nrf::reg_writes(bytes_of(radio::take()), 0x06), (Bytes{0x27, 0x23}));
}

TEST_F(V202, FirstCallFlushesAndSwitchesToTransmitThen150UsLaterFlies)
{
    acknowledging();
    start(0);
    // run appends to this list, so it ends up holding the delays of both runs, while each run
    // returns only the traffic of its own calls.
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = {{0xE1}};
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    // The start wrote 0x0C to this register; the added bit 0x02 powers the chip up, and the 150 us
    // that follow let it settle before the first packet.
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(t, expect);
    run(3, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{150, 4000, 4000, 4000}));
}

// ------------------------------------------------ ids and hop channels

class V202Ids : public V202, public ::testing::WithParamInterface<Ids> {};

TEST_P(V202Ids, TwoPacketsGoOutOnEachOfTheSixteenHopChannels)
{
    const Ids &id = GetParam();
    acknowledging();
    start(id.fixed_id);
    // The first call only switches to transmit. With it out of the way, each of the next 32 calls
    // sends one packet.
    run(1);
    std::vector<Bytes> t = run(32);
    Bytes expect;
    // Packets 0 and 1 share hops[0], packets 30 and 31 share hops[15].
    for (int i = 0; i < 32; i++)
        expect.push_back(id.hops[i / 2]);
    EXPECT_EQ(radio::nrf::channels(t), expect);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(p[0], flight(id, centre, 0));
}

// The three ids cover one table row at offsets 2 and 7 and a second row at offset 6. Each name is
// built from the fixed id, which keeps the test names distinct.
INSTANTIATE_TEST_SUITE_P(FixedIds, V202Ids, ::testing::Values(ids0, ids123456, ids6),
    [](const ::testing::TestParamInfo<Ids> &i) { return "Id" + std::to_string(i.param.fixed_id); });

// --------------------------------------------------------------- bind

TEST_F(V202, BindSendsFiveBindPacketsEvery4MsThenFlies)
{
    acknowledging();
    start(123456, PROTOCMD_BIND);
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    std::vector<unsigned> d;
    // One switching call, five bind packets and the first flight packet.
    std::vector<Bytes> t = run(1 + 6, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{150, 4000, 4000, 4000, 4000, 4000, 4000}));
    // Sticks and trims are zero and byte 14 holds the bind mark 0xC0. The last 0 is replaced by
    // the sum: 207 + 1 + 15 + 192 = 415, sent as 0x9F.
    Bytes bind = {0, 0, 0, 0, 0, 0, 0, 207, 1, 15, 0x00, 0x00, 0x00, 0x00, 0xC0, 0};
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 6u);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i], with_sum(bind)) << i;
    EXPECT_EQ(p[5], flight(ids123456, centre, 0));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(V202, RebindOptionBindsAtEveryStart)
{
    acknowledging();
    ASSERT_TRUE(radio::set_option("Re-bind", "Yes"));
    // The command is the plain PROTOCMD_INIT, so the bind seen below can come only from the
    // option.
    start(0);
    std::vector<Bytes> p = payloads(run(3));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0][14], 0xC0);
}

// ---------------------------------------------------- flight packets

struct FlightCase {
    const char *name;
    const char *format;
    uint8_t num_channels;
    // In channel order, unlike the sticks below: channel 1 is aileron, 2 elevator, 3 throttle, 4
    // rudder. Values left out of a case are 0.
    int32_t ch[12];
    Bytes sticks;          // throttle, rudder, elevator, aileron
    // High byte for packet byte 10, low byte for packet byte 14.
    uint16_t flags;
    // Zero in the V202 format. JXD-506 sends 0x40 in all three, but with twelve channels the first
    // follows channel 12: 5000 gives 0x41, -5000 gives 0x02.
    Bytes b11_13;
};

class V202Flight : public V202, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(V202Flight, PacketCarriesSticksTrimsIdAndFlags)
{
    const FlightCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Format", c.format));
    Model.num_channels = c.num_channels;
    for (int i = 0; i < 12; i++)
        Channels[i] = c.ch[i];
    Channels[4] = 0;       // the LED stays off for the first 250 packets
    acknowledging();
    start(0);
    run(1);
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], flight(ids0, c.sticks, c.flags, c.b11_13));
}

// A channel value of 1 is enough to set its flag, if the model has that channel. In the V202
// format channel 6 gives 0x0004, channel 7 0x0001, channels 8 to 10 together 0x0A02 and channel 11
// 0x2000; channel 12 adds nothing, so twelve channels end at 0x2A07.
INSTANTIATE_TEST_SUITE_P(Packets, V202Flight, ::testing::Values(
    // stick byte ((value * 255 / 10000) + 256) >> 1: 0 -> 128, 100 % -> 255, -100 % -> 0
    FlightCase{"Centred", "V202", 6, {}, {0x80, 0x80, 0x80, 0x80}, 0, {0, 0, 0}},
    FlightCase{"FullThrow", "V202", 6, {-10000, 10000, 10000, -10000}, {0xFF, 0x00, 0xFF, 0x00}, 0, {0, 0, 0}},
    // 5000: 127 -> 191; -5000: -127 -> 64; beyond 100 % is clamped
    FlightCase{"HalfAndBeyond", "V202", 6, {5000, -5000, 15000, -15000}, {0xFF, 0x00, 0x40, 0xBF}, 0, {0, 0, 0}},
    FlightCase{"SixChannelsIgnoreChannels7To12", "V202", 6, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
               {0x80, 0x80, 0x80, 0x80}, 0x0004, {0, 0, 0}},
    FlightCase{"SevenChannels", "V202", 7, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, {0x80, 0x80, 0x80, 0x80},
               0x0005, {0, 0, 0}},
    FlightCase{"TenChannels", "V202", 10, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, {0x80, 0x80, 0x80, 0x80},
               0x0A07, {0, 0, 0}},
    FlightCase{"TwelveChannels", "V202", 12, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, {0x80, 0x80, 0x80, 0x80},
               0x2A07, {0, 0, 0}},
    FlightCase{"OversizedChannelCountIsTwelve", "V202", 40, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
               {0x80, 0x80, 0x80, 0x80}, 0x2000, {0, 0, 0}},
    FlightCase{"Jxd506TwelveChannels", "JXD-506", 12, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 5000},
               {0x80, 0x80, 0x80, 0x80}, 0x8207, {0x41, 0x40, 0x40}},
    FlightCase{"Jxd506Channel12Low", "JXD-506", 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -5000},
               {0x80, 0x80, 0x80, 0x80}, 0, {0x02, 0x40, 0x40}},
    FlightCase{"Jxd506Channel12NeedsTwelveChannels", "JXD-506", 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5000},
               {0x80, 0x80, 0x80, 0x80}, 0x8000, {0x40, 0x40, 0x40}}),
    [](const ::testing::TestParamInfo<FlightCase> &i) { return std::string(i.param.name); });

TEST_F(V202, JxdBindPacketCarriesTheFormatsBytes)
{
    ASSERT_TRUE(radio::set_option("Format", "JXD-506"));
    Model.num_channels = 12;
    // Channel 10 is on, yet byte 10 of the expected packet is 0: a bind packet carries no channel
    // flags, only the format's 0x40 bytes and the bind mark.
    Channels[9] = 1;
    acknowledging();
    start(0, PROTOCMD_BIND);
    std::vector<Bytes> p = payloads(run(2));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], with_sum({0, 0, 0, 0, 0, 0, 0, 146, 68, 213, 0x00, 0x40, 0x40, 0x40, 0xC0, 0}));
}

TEST_F(V202, FirstFlightPacketPrintsTheRawChannels)
{
    Channels[0] = 10000;
    Channels[7] = -3;
    acknowledging();
    start(0);
    // Drops the text of the set-up, so that the comparison sees only what the packets print.
    printed();
    // Two packets go out but the text is expected once: only the first one prints.
    run(3);
    EXPECT_EQ(printed(), "Raw channels: 10000, 0, 0, 0, 0, 0, 0, -3\n"
                         "Aileron 255, elevator 128, throttle 128, rudder 128, led_blink_count 288\n");
}

// --------------------------------------------------------------- LED

struct LedCase {
    const char *name;
    int32_t ch5;
    int on_from, off_from;   // 1-based packet numbers where bit 4 turns on / off (0: never)
};

class V202Led : public V202, public ::testing::WithParamInterface<LedCase> {};

TEST_P(V202Led, Channel5SetsTheBlinkPeriod)
{
    Channels[4] = GetParam().ch5;
    acknowledging();
    start(0);
    run(1);
    // Long enough for the slowest case, whose LED goes off at packet 250 + 288 = 538.
    std::vector<Bytes> p = payloads(run(600));
    ASSERT_EQ(p.size(), 600u);
    int on_from = 0, off_from = 0;
    // Each packet is compared with the one before it; index n is packet n + 1 when counted from 1.
    for (int n = 1; n < 600; n++) {
        int was = p[n - 1][14] & 0x10, is = p[n][14] & 0x10;
        // Keeps the first change only. FastBlink turns on again at 353 + 176 = packet 529, which
        // must not replace 177.
        if (is && !was && !on_from)
            on_from = n + 1;
        if (!is && was && !off_from)
            off_from = n + 1;
    }
    EXPECT_EQ(on_from, GetParam().on_from);
    EXPECT_EQ(off_from, GetParam().off_from);
}

INSTANTIATE_TEST_SUITE_P(Periods, V202Led, ::testing::Values(
    // -100 %: 513, steady on from the second packet (the first still has the start period)
    LedCase{"SteadyOn", -10000, 2, 0},
    // +100 %: 63, off
    LedCase{"Off", 10000, 0, 0},
    // 0: 288 packets per toggle, after the 250 of the start
    LedCase{"Blinking", 0, 250, 250 + 288},
    // 5000: 288 - 5000 * 448 / 20000 = 176, below 250: taken at once
    LedCase{"FastBlink", 5000, 177, 177 + 176}),
    [](const ::testing::TestParamInfo<LedCase> &i) { return std::string(i.param.name); });

// ------------------------------------------ waiting for the chip's report

TEST_F(V202, DesktopChipNeverReportsSentSoOnlyTheFirstPacketGoes)
{
    // No acknowledging() here: the desktop chip's own answer never has the "sent" bit.
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(2, &d);
    ASSERT_EQ(payloads(t).size(), 1u);
    printed();
    t = run(300, &d);
    EXPECT_TRUE(payloads(t).empty());
    // twenty quick polls, then one status read per packet period
    std::vector<unsigned> expect = {150, 4000};
    // 20 polls of 100 us, then 280 of 4 ms, make up the 300 calls, each with one read of the
    // status register.
    expect.insert(expect.end(), 20, 100);
    expect.insert(expect.end(), 280, 4000);
    EXPECT_EQ(d, expect);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 300);
    EXPECT_EQ(printed(), "Packet not sent yet\n");
}

TEST_F(V202, PacketsResumeOnceTheChipReportsTheLastOneSent)
{
    start(0);
    // Switching call, first packet and 25 failed polls: past the twenty quick ones, so the
    // protocol already polls every 4 ms.
    run(2 + 25);
    radio::answer(NRF24L01, 0x07, {0x1E});     // retries used up: still held
    std::vector<unsigned> d;
    EXPECT_TRUE(payloads(run(1, &d)).empty());
    acknowledging();
    // The call that reads "sent" also sends the next packet, so two calls give two packets.
    std::vector<Bytes> p = payloads(run(2, &d));
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(d, (std::vector<unsigned>{4000, 4000, 4000}));
}

TEST_F(V202, PowerChangeWaitsForTheHopListToWrap)
{
    acknowledging();
    start(0);
    // Five packets here and 26 below make 31, one short of the full round.
    run(1 + 5);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(26);
    EXPECT_TRUE(radio::nrf::reg_writes(t, 0x06).empty());
    t = run(1);                                 // the 32nd packet wraps the hop steps
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07}));
}

// ---------------------------------------------------------- commands

TEST_F(V202, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(V202_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(V202_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(V202_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    // The commands return an unsigned integer; the cast restores the sign before the comparison.
    EXPECT_EQ((intptr_t)V202_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 99;
    EXPECT_EQ(V202_Cmds(PROTOCMD_CURRENT_ID), 99u);
    const char *const *opts = (const char *const *)V202_Cmds(PROTOCMD_GETOPTIONS);
    // Each option is its name, its values and a nullptr; one more nullptr ends the list. The order
    // sets the index into Model.proto_opts: Format 0, Re-bind 1, 250kbps 2.
    const char *expect[] = {"Format", "V202", "JXD-506", nullptr, "Re-bind", "No", "Yes", nullptr,
                            "250kbps", "No", "Yes", nullptr, nullptr};
    for (int i = 0; i < 13; i++) {
        if (expect[i]) {
            EXPECT_STREQ(opts[i], expect[i]) << i;
        } else {
            EXPECT_EQ(opts[i], nullptr) << i;
        }
    }
}

TEST_F(V202, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    // Discards the set-up traffic, leaving only the reset for the comparison below.
    radio::take();
    EXPECT_EQ((intptr_t)V202_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)V202_Cmds(PROTOCMD_RESET), 1);
}

TEST_F(V202, OptionValuesOutOfRangeActAsTheFirstValue)
{
    Model.proto_opts[0] = 9;   // Format
    Model.proto_opts[2] = -4;  // 250kbps
    Model.num_channels = 12;
    Channels[10] = 1;
    acknowledging();
    start(0);
    // Taken before run, which returns only the traffic of its own calls.
    std::vector<Bytes> t = bytes_of(radio::take());
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06)[0], 0x07);
    std::vector<Bytes> p = payloads(run(2));
    ASSERT_EQ(p.size(), 1u);
    // Zeros in bytes 11 to 13 also show the V202 format, since JXD-506 would send 0x40 there.
    EXPECT_EQ(p[0], flight(ids0, centre, 0x2000));   // the V202 format's channel 11 bit
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

// Each stick feeds the channel the protocol expects it on. There is no fixed id, so the packets
// carry the id bytes of ids0.
const char *const v202_model =
    "name=V202 quad\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=V202\n"
    "num_channels=6\n"
    "tx_power=150mW\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

TEST(V202Handset, ModelLoadsSetsUpAndSendsOnePacketOnTheDesktopChip)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", v202_model}});
    // The stick moves after the first main-loop pass centred the sticks, before
    // the protocol's first packet (50 ms after it starts at the first 100 ms tick).
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 110\n"
                                "key q 4\n"
                                "wait 1000\n"
                                "channels\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    int thr = atoi(lines[0].c_str() + lines[0].find("CH3=") + 4);
    // The stick must have left its low end, or the throttle byte would be 0 and prove little.
    ASSERT_GT(thr, -10000);

    int stray = 0;   // another chip talking after the module check
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    // Split into two lists with the same index, so a position found in traffic also gives its
    // time.
    std::vector<Bytes> traffic;
    std::vector<unsigned> times;
    for (const auto &t : trace) {
        traffic.push_back(t.bytes);
        times.push_back(t.ms);
    }
    // the set-up (the protocol's own, after the module check's reset)
    int setup = radio::nrf::find(traffic, {0x2A, 0x66, 0x88, 0x68, 0x68, 0x68});
    ASSERT_GE(setup, 0);
    EXPECT_EQ(traffic[setup + 1], (Bytes{0x2B, 0x88, 0x66, 0x86, 0x86, 0x86}));
    // one packet, 50 ms and 150 us after the start, with the throttle `channels` printed
    std::vector<Bytes> p = payloads(traffic);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][0], (uint8_t)((thr * 255 / 10000 + 256) >> 1));
    EXPECT_EQ(Bytes(p[0].begin() + 7, p[0].begin() + 10), (Bytes{146, 68, 213}));
    for (size_t i = 0; i < traffic.size(); i++) {
        // 0xA0 is the command that loads a packet into the chip.
        if (traffic[i][0] == 0xA0) {
            EXPECT_NEAR(times[i], times[setup] + 50.15, 1.0);   // on 1 ms ticks
        }
    }
    // then one status read per 4 ms, and the line printed once
    int reads = radio::count(traffic, {0x07, 0xFF});
    // About 950 ms remain after the packet; at one read per 4 ms that is some 237 reads, so 200
    // leaves room.
    EXPECT_GT(reads, 200);
    EXPECT_EQ(LinesStartingWith(r.out, "Packet not sent yet").size(), 1u);
}

}  // namespace
