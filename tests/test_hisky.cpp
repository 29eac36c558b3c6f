// HiSky over the nRF24L01, in its Default and HK310 formats: set-up, the
// effective id and hop lists of fixed ids, bind packets interleaved on
// channel 81, the nine-call Default cycle and its payload, the five-call
// HK310 cycle with each payload twice per hop channel, the pulse words and
// the failsafe packet once per pass through the hop list, and the headless
// handset. Every value is worked out here from the packet formats.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/hand_ids.h"
#include "protocol/protocol.h"
#include "protocol/hisky_cycle.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// The address that bind packets go out on in both formats. The handset's own address, from
// `Ids::addr`, must be written back before each data packet, and the binding tests check for that
// write.
const Bytes bind_addr = {0x12, 0x23, 0x23, 0x45, 0x78};

// Address and hop lists of the generator 0x7649ECA9 (fixed id bytes, five
// zero steps; address byte i then a step with i; four zero steps; the state s
// seeds the lists). Default: r = r * 1664525 + 1013904223, candidate
// (r >> 8) % 73 + 2 of the parity opposite to s, at most eight per band.
// HK310: s % 50 and the next 19.
struct Ids {
    // 0 stands for no fixed id: the generator then skips the id bytes, and a plain start binds by
    // itself.
    uint32_t fixed_id;
    // Five bytes in the order they go over SPI; the printed id shows them in the same order.
    Bytes addr;
    Bytes hops;            // Default
    // First of twenty consecutive channels. For id 1, s = 0x1AAF6B4A is 447703882, and modulo 50
    // that gives 32, so the list runs from 32 to 51.
    uint8_t hk310_first;
};
// s = 0x85148FF8 (even: odd channels)
const Ids ids0 = {0, {0x25, 0x30, 0x66, 0x0C, 0xE4},
                  {25, 15, 63, 13, 3, 51, 69, 49, 71, 41, 59, 23, 37, 21, 57, 29, 65, 73, 47, 35}, 4};
// s = 0x1AAF6B4A
const Ids ids1 = {1, {0xDB, 0x84, 0x22, 0xC4, 0x7A},
                  {27, 25, 17, 33, 9, 71, 13, 53, 51, 55, 23, 5, 21, 29, 65, 39, 63, 73, 47, 43}, 32};
// s = 0xA947FDB7 (odd: even channels)
const Ids ids12345678 = {0x12345678, {0x94, 0xB4, 0xF8, 0xBF, 0xD4},
                         {50, 66, 36, 8, 30, 44, 24, 2, 34, 42, 56, 58, 32, 60, 70, 12, 74, 22, 54, 6}, 11};

// Needs five bytes in `a`; the ten digits and the terminating zero fit in the 16-byte buffer.
std::string hex_id(const Bytes &a)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4]);
    return buf;
}

// The separator follows the last channel too, so the expected text ends in a comma, a blank and CR
// LF.
std::string fh_line(const Bytes &hops)
{
    std::string s = "FH Seq: ";
    for (uint8_t h : hops)
        s += std::to_string(h) + ", ";
    return s + "\r\n";
}

Bytes hk310_hops(uint8_t first)
{
    Bytes h;
    for (int i = 0; i < 20; i++)
        h.push_back(first + i);
    return h;
}

// The four bind packets, ten bytes each, worked out from the id alone. The first carries the
// address; the other three carry the address sum, their own index and seven hop channels each. For
// id 1 the sum is 0xDB + 0x84 + 0x22 + 0xC4 + 0x7A = 703 = 0x02BF, so each of those three starts
// with BF 02.
std::vector<Bytes> bind_packets(const Ids &id)
{
    // Five bytes can add up to 1275, so the sum needs both of the bytes it is sent in.
    unsigned sum = 0;
    for (uint8_t b : id.addr)
        sum += b;
    std::vector<Bytes> p(4);
    p[0] = {0xFF, 0xAA, 0x55};
    p[0].insert(p[0].end(), id.addr.begin(), id.addr.end());
    p[0].insert(p[0].end(), {0, 0});
    for (int k = 1; k < 4; k++) {
        p[k] = {(uint8_t)(sum & 0xFF), (uint8_t)(sum >> 8), (uint8_t)(k - 1)};
        for (int j = 0; j < 7; j++) {
            int h = (k - 1) * 7 + j;
            // Three packets of seven have room for 21 channels and the list has 20: at k = 3, j =
            // 6 the index is 20, and a zero fills the last byte.
            p[k].push_back(h < 20 ? id.hops[h] : 0);
        }
    }
    return p;
}

// Puts the SPI command byte in front of its data, as the chip sees one transaction: 0x20 plus the
// register number for a register write, 0xA0 for a payload.
Bytes with_cmd(uint8_t cmd, const Bytes &data)
{
    Bytes b = {cmd};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Shared fixture of the HiSky tests. A test sets `Model` and `Channels`, calls `start()`, then
// steps the protocol's timer callback with `run()` or `per_call()` and compares the SPI traffic
// with values built by the helpers above.
class HiSky : public NrfProtocolTest {
protected:
    HiSky() : NrfProtocolTest(PROTOCOL_HiSky, HiSky_Cmds, 6) {}
    // The format has to be set before `begin()`, because the protocol reads it when it
    // initialises. The `printed()` call in between empties the captured output, so a later
    // `printed()` starts with what the protocol itself wrote. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void start(uint32_t fixed_id, const char *format = "Default", ProtoCmds cmd = PROTOCMD_INIT)
    {
        ASSERT_TRUE(radio::set_option("Format", format));
        printed();
        begin(fixed_id, cmd, 1000);
    }
    // Each call's transactions.
    std::vector<std::vector<Bytes>> per_call(int n)
    {
        // Keeps the boundary between calls, which a single `run(n)` would lose; a call without SPI
        // traffic leaves an empty entry, so tests can check silent calls too.
        std::vector<std::vector<Bytes>> calls;
        for (int i = 0; i < n; i++)
            calls.push_back(run(1));
        return calls;
    }
};

const Bytes power_10mW_1M = {0x26, 0x03};    // RF_SETUP 0x07 with power field 1
// Differs from the 1 Mbps value only in bit 5, the 250 kbps bit of RF_SETUP.
const Bytes power_10mW_250K = {0x26, 0x23};

// ------------------------------------------------------------- set-up

struct SetupCase {
    const char *format;
    // In the order written: the bit rate with the power bits as they stood, then the same rate
    // with the power field lowered to 1.
    Bytes rate_and_power;  // RF_SETUP writes
    Bytes hops;
};

class HiSkySetup : public HiSky, public ::testing::WithParamInterface<SetupCase> {};

// Compares the whole set-up traffic as one exact sequence, so an extra, missing or reordered
// register write fails it, then the text printed on the way. The plain INIT command with a fixed
// id must leave the protocol not binding.
TEST_P(HiSkySetup, StartSetsTheAddressChannel81TheBitRateAndBank1Set2)
{
    const SetupCase &c = GetParam();
    start(1, c.format);
    // Pipe 0 on, auto-acknowledge off, the same address for sending and for pipe 0, a ten-byte
    // payload and channel 81. The payload width has to agree with the ten-byte packets that the
    // other tests expect.
    std::vector<Bytes> expect = {{0x22, 0x01}, {0x21, 0x00}, with_cmd(0x30, ids1.addr), with_cmd(0x2A, ids1.addr),
                                 {0x31, 10}, {0x25, 81}};
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    // CONFIG with a two-byte CRC and the chip powered up as transmitter, then SETUP_AW for
    // five-byte addresses, the length of `Ids::addr`.
    expect.insert(expect.end(), {{0x20, 0x0E}, {0x23, 0x03}});
    for (uint8_t b : c.rate_and_power)
        expect.push_back({0x26, b});
    // The three interrupt flags in STATUS are cleared by writing ones to them.
    expect.push_back({0x27, 0x70});
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Effective id: DB8422C47A\r\n" + fh_line(c.hops) +
                             "Trying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);        // a fixed id and no bind request: no bind
}

INSTANTIATE_TEST_SUITE_P(Formats, HiSkySetup, ::testing::Values(
    // RF_SETUP from 0x0F: 1 Mbps 0x07, 250 kbps 0x27; 10 mW is power field 1
    SetupCase{"Default", {0x07, 0x03}, ids1.hops},
    SetupCase{"HK310 3Ch", {0x27, 0x23}, hk310_hops(ids1.hk310_first)}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::string(i.param.format[0] == 'D' ? "Default" : "Hk310"); });

// ------------------------------------------------ ids and hop channels

class HiSkyIds : public HiSky, public ::testing::WithParamInterface<Ids> {};

// Checks one id three ways: the printed address and hop list, the address recomputed with the
// generator, and the channels really set over 25 cycles. Starting with the BIND command makes the
// ids with a fixed value bind as well, so the same channel sequence holds for all three.
TEST_P(HiSkyIds, EffectiveIdAndTheTwentyHopChannelsOfDefault)
{
    const Ids &id = GetParam();
    start(id.fixed_id, "Default", PROTOCMD_BIND);
    std::string out = printed();
    EXPECT_NE(out.find("Effective id: " + hex_id(id.addr) + "\r\n" + fh_line(id.hops)), std::string::npos) << out;
    // the id as the generator gives it
    uint32_t s = 0x7649ECA9u;
    // The id goes in low byte first, 0x78, 0x56, 0x34, 0x12 for the last case. Once the id is not
    // zero all four bytes count, zeros included, so id 1 takes four steps; id 0 takes none.
    for (int i = 0; i < 4 && id.fixed_id; i++)
        s = radio::hand_lfsr(s, (uint8_t)(id.fixed_id >> (8 * i)));
    for (int i = 0; i < 5; i++)
        s = radio::hand_lfsr(s, 0);
    // Each address byte is the low byte of the state before the step with i, so the comparison
    // must come before the step.
    for (uint8_t i = 0; i < 5; i++) {
        EXPECT_EQ(id.addr[i], s & 0xFF) << i;
        s = radio::hand_lfsr(s, i);
    }

    // five cycles of binding, then a pass through the hop list
    std::vector<Bytes> t = run(9 * 25);
    Bytes channels = radio::nrf::channels(t);
    Bytes expect;
    // A binding cycle sets channel 81 and then its hop channel, so binding uses up hop positions
    // too. 25 cycles give 30 channel writes, and the last five cycles start the list again.
    for (int c = 0; c < 25; c++) {
        if (c < 5)
            expect.push_back(81);
        expect.push_back(id.hops[c % 20]);
    }
    EXPECT_EQ(channels, expect);
    // the list: one parity, no repeats, at most eight of each band
    std::set<uint8_t> seen(id.hops.begin(), id.hops.end());
    EXPECT_EQ(seen.size(), 20u);
    int band[3] = {0, 0, 0};
    for (uint8_t h : id.hops) {
        EXPECT_EQ(h & 1, id.hops[0] & 1);
        ASSERT_TRUE(h >= 2 && h <= 74);
        // The bands are 2 to 26, 27 to 50 and 51 to 74. The ASSERT above keeps a channel outside
        // them from being counted in the top or bottom band.
        band[h <= 26 ? 0 : h <= 50 ? 1 : 2]++;
    }
    for (int b : band)
        EXPECT_LE(b, 8);
}

TEST_P(HiSkyIds, BindPacketsCarryTheAddressAndTheHopList)
{
    const Ids &id = GetParam();
    start(id.fixed_id, "Default", PROTOCMD_BIND);
    std::vector<Bytes> bind = bind_packets(id);
    std::vector<Bytes> p = payloads(run(9 * 5));
    // bind packet, data packet, five times: the fifth repeats the first
    ASSERT_EQ(p.size(), 10u);
    for (int c = 0; c < 5; c++)
        EXPECT_EQ(p[2 * c], bind[c % 4]) << c;
}

// The first twenty cycles are run and dropped; they bring the hop index back to its start, so the
// second pass begins with the first channel. A start without a fixed id binds at first, and the
// dropped pass takes in the channel 81 writes of that.
TEST_P(HiSkyIds, Hk310HopsTwentyChannelsInARow)
{
    const Ids &id = GetParam();
    start(id.fixed_id, "HK310 3Ch");
    run(5 * 20);
    Bytes ch = radio::nrf::channels(run(5 * 20));
    EXPECT_EQ(ch, hk310_hops(id.hk310_first));
}

// The name generator prints the id in decimal, since test names may hold only letters and digits:
// 0x12345678 becomes Id305419896.
INSTANTIATE_TEST_SUITE_P(FixedIds, HiSkyIds, ::testing::Values(ids0, ids1, ids12345678),
    [](const ::testing::TestParamInfo<Ids> &i) { return "Id" + std::to_string(i.param.fixed_id); });

// ------------------------------------------------------ Default cycle

TEST_F(HiSky, DefaultCycleIsNineCallsOf100UsWithOnePacket)
{
    start(1);
    std::vector<unsigned> d;
    // Three whole cycles, so the cycle examined next uses the fourth hop channel, `hops[3]`.
    run(9 * 3, &d);
    EXPECT_EQ(d, std::vector<unsigned>(27, 100));
    std::vector<std::vector<Bytes>> calls = per_call(9);
    // Centred sticks give 500 = 0x1F4 eight times: F4 in each low byte, and the high bits 01 four
    // times over make 0x55.
    Bytes payload = {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55};
    std::vector<std::vector<Bytes>> expect = {
        {{0xE1}}, {}, {}, {}, {power_10mW_1M},
        {with_cmd(0x30, ids1.addr), {0x25, ids1.hops[3]}}, {}, {}, {with_cmd(0xA0, payload)},
    };
    EXPECT_EQ(calls, expect);
}

// Follows the bind packet through each cycle: the bind address and channel 81 on the second call,
// the packet on the third, a flush on the fourth, and the own address back on the sixth, in time
// for the data packet. After the fifth bind packet binding ends, and in the next cycle those three
// calls do nothing.
TEST_F(HiSky, BindAtAStartWithoutFixedIdSendsFiveBindPacketsOnChannel81)
{
    start(0);
    EXPECT_GT(PROTOCOL_Binding(), 7000u);      // the bind dialog's 8 s
    std::vector<Bytes> bind = bind_packets(ids0);
    for (int c = 0; c < 5; c++) {
        std::vector<std::vector<Bytes>> calls = per_call(9);
        EXPECT_EQ(calls[1], (std::vector<Bytes>{with_cmd(0x30, bind_addr), {0x25, 81}})) << c;
        EXPECT_EQ(calls[2], (std::vector<Bytes>{with_cmd(0xA0, bind[c % 4])})) << c;
        // the flush after the bind packet, while bind packets are left
        EXPECT_EQ(calls[3], c < 4 ? std::vector<Bytes>{{0xE1}} : std::vector<Bytes>{}) << c;
        EXPECT_EQ(calls[5][0], with_cmd(0x30, ids0.addr)) << c;
        EXPECT_EQ(PROTOCOL_Binding() == 0, c == 4) << c;
    }
    std::vector<std::vector<Bytes>> calls = per_call(9);
    EXPECT_TRUE(calls[1].empty());
    EXPECT_TRUE(calls[2].empty());
    EXPECT_TRUE(calls[3].empty());
}

TEST_F(HiSky, AFixedIdWithoutBindRequestSendsNoBindPackets)
{
    start(1);
    // Twenty cycles cover a whole hop list and far more than the five cycles a bind would take.
    std::vector<Bytes> t = run(9 * 20);
    EXPECT_EQ(radio::count(t, with_cmd(0x30, bind_addr)), 0);
    EXPECT_EQ(radio::count(t, {0x25, 81}), 0);
    std::vector<Bytes> p = payloads(t);
    EXPECT_EQ(p, std::vector<Bytes>(20, Bytes{0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ------------------------------------------------------ Default payload

struct PayloadCase {
    const char *name;
    uint8_t num_channels;
    // Mixer outputs, where 10000 is full throw; the third is the throttle.
    int32_t ch[8];
    int16_t v[8];          // the eight values 0 .. 1000
};

// Low bytes first, then bits 9 and 8 of four values in each of two bytes, the first value in the
// lowest bits. In the FullThrow case 950, 50, 50, 50 give byte 8 = 3, and 950, 500, 3, 500 give
// byte 9 = 3 + 4 + 64 = 0x47.
Bytes packed(const int16_t v[8])
{
    Bytes p;
    for (int i = 0; i < 8; i++)
        p.push_back(v[i] & 0xFF);
    p.push_back((v[0] >> 8 & 3) | (v[1] >> 8 & 3) << 2 | (v[2] >> 8 & 3) << 4 | (v[3] >> 8 & 3) << 6);
    p.push_back((v[4] >> 8 & 3) | (v[5] >> 8 & 3) << 2 | (v[6] >> 8 & 3) << 4 | (v[7] >> 8 & 3) << 6);
    return p;
}

class HiSkyPayload : public HiSky, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(HiSkyPayload, ChannelsBecomeTenBitValuesPackedInTenBytes)
{
    const PayloadCase &c = GetParam();
    // The model and the channels are set before `start()`; the first cycle of nine calls then
    // already sends a payload built from them.
    Model.num_channels = c.num_channels;
    for (int i = 0; i < 8; i++)
        Channels[i] = c.ch[i];
    start(1);
    std::vector<Bytes> p = payloads(run(9));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], packed(c.v));
}

// Each row pairs mixer outputs with the values expected in the packet. The seventh output is sent
// as a switch, 3 for the inputs 1 and 5 and 0 for -1, not scaled like the first six. The eighth
// value stays 500 even when the model claims 40 channels.
INSTANTIATE_TEST_SUITE_P(Packets, HiSkyPayload, ::testing::Values(
    // v * 450 / 10000 + 500; throttle 1000 - that; beyond the channel count 500
    PayloadCase{"Centred", 6, {}, {500, 500, 500, 500, 500, 500, 500, 500}},
    PayloadCase{"FullThrow", 7, {10000, -10000, 10000, -10000, 10000, 0, 1, 0},
                {950, 50, 50, 50, 950, 500, 3, 500}},
    PayloadCase{"ThrottleLow", 6, {0, 0, -10000, 0, 0, 0, 0, 0}, {500, 500, 950, 500, 500, 500, 500, 500}},
    // 15000 -> 1175, clamped; throttle -15000 -> -175, 1175, clamped
    PayloadCase{"BeyondFullIsClamped", 6, {15000, -15000, -15000, 0, 0, 0, 0, 0},
                {1000, 0, 1000, 500, 500, 500, 500, 500}},
    // -33 * 450 / 10000 = -1.485, truncated to -1
    PayloadCase{"Truncates", 6, {-33, 33, 0, 0, 0, 0, 0, 0}, {499, 501, 500, 500, 500, 500, 500, 500}},
    PayloadCase{"Channel7IsASwitch", 7, {0, 0, 0, 0, 0, 0, -1, 0}, {500, 500, 500, 500, 500, 500, 0, 500}},
    PayloadCase{"Channel7UnusedWithSixChannels", 6, {0, 0, 0, 0, 0, 0, 10000, 0},
                {500, 500, 500, 500, 500, 500, 500, 500}},
    PayloadCase{"OversizedChannelCountIsSeven", 40, {0, 0, 0, 0, 0, 0, 5, 10000},
                {500, 500, 500, 500, 500, 500, 3, 500}},
    PayloadCase{"NoChannels", 0, {10000, 10000, 10000, 10000, 0, 0, 0, 0},
                {500, 500, 500, 500, 500, 500, 500, 500}}),
    [](const ::testing::TestParamInfo<PayloadCase> &i) { return std::string(i.param.name); });

TEST_F(HiSky, EachPayloadBuildPrintsTheValuesAndBytes)
{
    Channels[0] = 10000;
    start(1);
    // Drops the text of the start, so that the comparison below sees the lines of one payload
    // only.
    printed();
    run(9);
    EXPECT_EQ(printed(), "ch[0]=950,  payload[0]=182\n"
                         "ch[1]=500,  payload[1]=244\n"
                         "ch[2]=500,  payload[2]=244\n"
                         "ch[3]=500,  payload[3]=244\n"
                         "ch[4]=500,  payload[4]=244\n"
                         "ch[5]=500,  payload[5]=244\n"
                         "ch[6]=500,  payload[6]=244\n"
                         "ch[7]=500,  payload[7]=244\n"
                         "payload[8]=87\n"         // 950 = 0x3B6: bits 9-8 are 3
                         "payload[9]=85\n");
}

TEST_F(HiSky, PayloadLinesCarryATagBeforeEachLineWhenGivenOne)
{
    // the shared cycle's lines, as another protocol of the family prints them
    const int16_t v[8] = {0, 1000, 3, 500, 500, 500, 500, 999};
    // Byte 8 takes the high bits 0, 3, 0, 1 and is 12 + 64 = 0x4C; byte 9 takes 1, 1, 1, 3 and is
    // 21 + 192 = 0xD5.
    const uint8_t p[10] = {0, 0xE8, 3, 0xF4, 0xF4, 0xF4, 0xF4, 0xE7, 0x4C, 0xD5};
    printed();
    HISKY_PrintPayload("=>X : ", v, p);
    EXPECT_EQ(printed(), "=>X : ch[0]=0,  payload[0]=0\n"
                         "=>X : ch[1]=1000,  payload[1]=232\n"
                         "=>X : ch[2]=3,  payload[2]=3\n"
                         "=>X : ch[3]=500,  payload[3]=244\n"
                         "=>X : ch[4]=500,  payload[4]=244\n"
                         "=>X : ch[5]=500,  payload[5]=244\n"
                         "=>X : ch[6]=500,  payload[6]=244\n"
                         "=>X : ch[7]=999,  payload[7]=231\n"
                         "=>X : payload[8]=76\n"
                         "=>X : payload[9]=213\n");
    // This local array hides the `packed()` helper inside the test; the bytes are compared with
    // the hand-made `p` instead.
    uint8_t packed[10];
    HISKY_PackPayload(packed, v);
    EXPECT_EQ(Bytes(packed, packed + 10), Bytes(p, p + 10));
}

// ------------------------------------------------------------ HK310

// ~(pulse * 4 / 3), pulse = v * 400 / 10000 + 1500, low byte first.
Bytes word(uint16_t w) { return {(uint8_t)(w & 0xFF), (uint8_t)(w >> 8)}; }

// Ten bytes: three pulse words, low byte first, then the marker bytes `b7` and `b8` between two
// zeros. A normal packet has 0x55 and 0x67 there and a failsafe packet 0xAA and 0x5A or 0x5B. At
// centre 1500 * 4 / 3 = 2000 = 0x07D0, complemented 0xF82F, sent as 2F F8.
Bytes hk310_packet(uint16_t w1, uint16_t w2, uint16_t w3, uint8_t b7, uint8_t b8)
{
    Bytes p = word(w1);
    Bytes b = word(w2), c = word(w3);
    p.insert(p.end(), b.begin(), b.end());
    p.insert(p.end(), c.begin(), c.end());
    p.insert(p.end(), {0x00, b7, b8, 0x00});   // bytes 6 and 9 are never written
    return p;
}

TEST_F(HiSky, Hk310CycleIsFiveCallsSendingEachPacketTwicePerHopChannel)
{
    start(1, "HK310 3Ch");
    std::vector<unsigned> d;
    run(5, &d);                               // the first cycle sends the still empty payload
    std::vector<std::vector<Bytes>> calls = per_call(5);
    Bytes normal = hk310_packet(0xF82F, 0xF82F, 0xF82F, 0x55, 0x67);
    std::vector<std::vector<Bytes>> expect = {
        {power_10mW_250K},                                          // 1, then on to 2
        {with_cmd(0xA0, normal)},                                   // 3: the payload again
        {with_cmd(0x30, ids1.addr), {0x25, (uint8_t)(ids1.hk310_first + 1)}},   // 4 -> 6
        {},                                                         // 7 -> 8: build
        {with_cmd(0xA0, normal)},                                   // 9: send
    };
    EXPECT_EQ(calls, expect);
    // `run()` adds to `d`, which still holds the five delays of the first cycle; hence 5 + 200
    // entries. The five calls made through `per_call()` are not among them.
    run(5 * 40, &d);
    EXPECT_EQ(d, std::vector<unsigned>(5 + 200, 100));
}

struct WordCase {
    int32_t ch[3];
    uint16_t w[3];
};

class HiSkyHk310Words : public HiSky, public ::testing::WithParamInterface<WordCase> {};

// With channels that do not change, one cycle is enough to fill the payload. The second cycle
// sends twice, and `p[1]` is the packet built within that cycle.
TEST_P(HiSkyHk310Words, ThreeChannelsBecomeComplementedPulseWords)
{
    const WordCase &c = GetParam();
    for (int i = 0; i < 3; i++)
        Channels[i] = c.ch[i];
    start(1, "HK310 3Ch");
    run(5);
    std::vector<Bytes> p = payloads(run(5));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1], hk310_packet(c.w[0], c.w[1], c.w[2], 0x55, 0x67));
}

// The division by 3 drops the fraction before the complement: 1900 * 4 / 3 is 2533.3 and gives
// 2533, complemented 0xF61A.
INSTANTIATE_TEST_SUITE_P(Pulses, HiSkyHk310Words, ::testing::Values(
    // 1500 us: 2000 = 0x07D0; 1900: 2533 = 0x09E5; 1100: 1466 = 0x05BA
    WordCase{{0, 10000, -10000}, {0xF82F, 0xF61A, 0xFA45}},
    // 1520 us: 2026 = 0x07EA; 1700: 2266 = 0x08DA; 2100 (no clamping): 2800 = 0x0AF0
    WordCase{{500, 5000, 15000}, {0xF815, 0xF725, 0xF50F}}));

struct FailsafeCase {
    const char *name;
    int8_t fs[3];          // percent; 127: failsafe off
    uint16_t w[3];
    // In these cases 0x5B when no channel has a failsafe and 0x5A as soon as one of them has.
    uint8_t b8;
};

class HiSkyFailsafe : public HiSky, public ::testing::WithParamInterface<FailsafeCase> {};

// Follows every packet through two passes of the hop list and expects exactly two failsafe packets
// in each, next to each other, with normal packets everywhere else.
TEST_P(HiSkyFailsafe, OncePerPassOnTheLastHopChannel)
{
    const FailsafeCase &c = GetParam();
    for (int i = 0; i < 3; i++) {
        if (c.fs[i] != 127) {
            Model.limits[i].flags |= CH_FAILSAFE_EN;
            Model.limits[i].failsafe = c.fs[i];
        }
        // All sticks at full throw, so the normal words are 0xF61A and a failsafe packet that
        // wrongly carried the live channels would show up in most cases.
        Channels[i] = 10000;
    }
    start(1, "HK310 3Ch");
    run(5);
    Bytes normal = hk310_packet(0xF61A, 0xF61A, 0xF61A, 0x55, 0x67);
    Bytes failsafe = hk310_packet(c.w[0], c.w[1], c.w[2], 0xAA, c.b8);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<Bytes> t = run(5 * 20);
        std::vector<Bytes> p = payloads(t);
        ASSERT_EQ(p.size(), 40u);
        // a cycle sends at 3 (the packet of the cycle before, on the same
        // hop channel) and at 9; the failsafe packet is built after the
        // twentieth hop channel was set, sent at 9 and again at 3
        for (int k = 0; k < 40; k++) {
            // The cycle run before the loop used the first hop channel, so the last one falls in
            // the nineteenth cycle of each pass. That cycle sends packets 36 and 37; 37 is the
            // freshly built failsafe packet, and 38 is its repeat at the start of the next cycle.
            bool fs = k == 37 || k == 38;
            EXPECT_EQ(p[k], fs ? failsafe : normal) << pass << " " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Failsafe, HiSkyFailsafe, ::testing::Values(
    // channels 1 and 2 off: the centre word; channel 3 off repeats channel 2's word
    FailsafeCase{"NoneSet", {127, 127, 127}, {0xF82F, 0xF82F, 0xF82F}, 0x5B},
    // 1500 + 4 * -50 = 1300 us: 1733 = 0x06C5
    FailsafeCase{"Channel3Only", {127, 127, -50}, {0xF82F, 0xF82F, 0xF93A}, 0x5A},
    // channel 2 at -100 (1100 us), channel 3 off: its word repeats channel 2's
    FailsafeCase{"Channel3RepeatsChannel2", {127, -100, 127}, {0xF82F, 0xFA45, 0xFA45}, 0x5A},
    // channel 1 at 100 (1900 us) and channel 2 at 0
    FailsafeCase{"Channels1And2", {100, 0, 127}, {0xF61A, 0xF82F, 0xF82F}, 0x5A}),
    [](const ::testing::TestParamInfo<FailsafeCase> &i) { return std::string(i.param.name); });

TEST_F(HiSky, Hk310BindSendsBindPacketsAtThree)
{
    start(1, "HK310 3Ch", PROTOCMD_BIND);
    std::vector<std::vector<Bytes>> calls = per_call(5);
    // Binding inserts the bind address and channel 81 into the first call, after the power write,
    // so that the second call can send the bind packet where the payload's repeat would go.
    EXPECT_EQ(calls[0], (std::vector<Bytes>{power_10mW_250K, with_cmd(0x30, bind_addr), {0x25, 81}}));
    EXPECT_EQ(calls[1], (std::vector<Bytes>{with_cmd(0xA0, bind_packets(ids1)[0])}));
    // the hop and the flush of tick 4 are skipped: 4 goes on to 6
    EXPECT_EQ(calls[2][0], with_cmd(0x30, ids1.addr));
    std::vector<Bytes> t = run(5 * 5);
    // Four more after the one in the cycle above: five bind packets in all, as in the Default
    // format.
    EXPECT_EQ(radio::count(t, with_cmd(0x30, bind_addr)), 4);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ---------------------------------------------------------- commands

TEST_F(HiSky, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_NUMCHAN), 7u);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ((intptr_t)HiSky_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_TELEMETRYTYPE), 0u);
    // The current id is read from the model at the time of the call, so it follows a change
    // without a new start.
    Model.fixed_id = 0;
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_CURRENT_ID), 0u);
    Model.fixed_id = 4242;
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    // The option's name comes first, then its values; one null pointer ends the values and a
    // second one follows it.
    const char *const *opts = (const char *const *)HiSky_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[1], "Default");
    EXPECT_STREQ(opts[2], "HK310 3Ch");
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
}

TEST_F(HiSky, StopAndResetStopTheTimerAndResetTheChip)
{
    start(1);
    radio::take();
    EXPECT_EQ((intptr_t)HiSky_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    // Taken before the RESET command below, so this is the traffic of DEINIT alone.
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)HiSky_Cmds(PROTOCMD_RESET), 1);
}

TEST_F(HiSky, AFormatOutOfRangeIsDefault)
{
    Model.fixed_id = 1;
    // Written straight into the model, since `start()` picks a format by its name and cannot give
    // an index without one. INIT is then called directly for the same reason.
    Model.proto_opts[0] = 7;
    radio::take();
    HiSky_Cmds(PROTOCMD_INIT);
    std::vector<unsigned> d;
    std::vector<Bytes> p = payloads(run(9, &d));
    // The packet count tells the formats apart as well: nine calls of the five-call HK310 cycle
    // would send three packets.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][9], 0x55);                   // Default packing, not an HK310 marker
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_model.h"

namespace {

// Fixed id 1 gives the run the address and hop list of `ids1`, and no bind delays the data
// packets. The throttle goes to Ch3, the channel that the Default packet inverts.
const char *const hisky_model =
    "name=HiSky heli\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=HiSky\n"
    "num_channels=6\n"
    "fixed_id=1\n"
    "tx_power=150mW\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

// Runs the whole program with a model file and reads the recorded SPI trace: it checks the packet
// rate, the order of the hop channels and that a throttle change reaches the packets. The mixer
// values printed by the two `channels` commands give the expected throttle before and after the
// key.
TEST(HiSkyHandset, ModelHopsAndSendsItsChannelsEveryNineCalls)
{
    HeadlessRun r = RunModelHeadless(hisky_model, "trace-spi trace.txt\n"
                                                  "wait 1000\n"
                                                  "channels\n"
                                                  "key q 3\n"
                                                  "wait 100\n"
                                                  "channels\n"
                                                  "wait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    // Without a real change of the throttle the two payload checks at the end would prove nothing.
    ASSERT_NE(before[2], after[2]);
    EXPECT_NE(r.out.find("Effective id: DB8422C47A\r\n"), std::string::npos);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> traffic;
    for (const auto &t : trace)
        traffic.push_back(t.bytes);
    // The write of the pipe 0 address marks the protocol's own set-up; traffic before it is left
    // out. The channel 81 write comes after it, which makes 81 the first entry in `hops`.
    int setup = radio::nrf::find(traffic, with_cmd(0x2A, ids1.addr));
    ASSERT_GE(setup, 0);
    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    Bytes hops;
    for (size_t i = setup; i < trace.size(); i++) {
        if (trace[i].bytes[0] == 0xA0) {
            packets.push_back(Bytes(trace[i].bytes.begin() + 1, trace[i].bytes.end()));
            times.push_back(trace[i].ms);
        }
        if (trace[i].bytes[0] == 0x25 && trace[i].bytes.size() == 2)
            hops.push_back(trace[i].bytes[1]);
    }
    // a packet every nine calls; the 1 ms tick makes at most eight calls, so
    // about 8 packets in 9 ms
    ASSERT_GT(packets.size(), 800u);
    // n packets span n - 1 intervals. The count checked above keeps the list long enough for the
    // division to mean something.
    double per_ms = (packets.size() - 1) / (double)(times.back() - times.front());
    EXPECT_NEAR(per_ms, 8.0 / 9.0, 0.02);
    for (size_t k = 1; k < hops.size(); k++)
        EXPECT_EQ(hops[k], ids1.hops[(k - 1) % 20]) << k;      // hops[0] is the set-up's 81
    // the throttle `channels` printed: 1000 - (v * 450 / 10000 + 500)
    auto throttle = [](const Bytes &p) { return p[2] | (p[8] >> 4 & 3) << 8; };
    // The same integer arithmetic as in the packet, with the division before the subtraction, so
    // that truncation toward zero falls the same way.
    int16_t want_before = (int16_t)(1000 - (before[2] * 450 / 10000 + 500));
    int16_t want_after = (int16_t)(1000 - (after[2] * 450 / 10000 + 500));
    size_t mid = 0;
    // Finds the first packet from 1000 ms on. The one before it was sent before the key was
    // pressed and must hold the old throttle; the last packet of the run must hold the new one.
    while (mid < times.size() && times[mid] < 1000)
        mid++;
    ASSERT_LT(mid, times.size());
    EXPECT_EQ(throttle(packets[mid - 1]), want_before);
    EXPECT_EQ(throttle(packets.back()), want_after);
}

}  // namespace
