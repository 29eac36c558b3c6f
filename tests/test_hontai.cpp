// HonTai over the nRF24L01 in its three formats: the CRC-16/X-25 against its
// check value, set-up bytes, ids and flight addresses, the bind on channel 0,
// flight packets (sticks, trims with a centred trim at 0, the format flags),
// hopping and cadence, the per-packet line, and a model on the headless
// handset. Every value is worked out here from the packet formats.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;
using Traffic = std::vector<Bytes>;

namespace {

enum { HONTAI = 0, JJRCX1 = 1, FQ777_951 = 2 };
const char *const format_names[3] = {"Hontai", "JJRCX1", "FQ777-951"};

// CRC-16/X-25 the long way round: each byte reflected, fed most significant
// bit first through polynomial 0x1021 from 0xFFFF, the result reflected and
// complemented.
uint16_t reference_x25(const Bytes &data, size_t n)
{
    auto reflect = [](uint32_t v, int bits) {
        uint32_t r = 0;
        for (int i = 0; i < bits; i++)
            if (v & (1u << i))
                r |= 1u << (bits - 1 - i);
        return r;
    };
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; i++) {
        crc ^= (uint16_t)(reflect(data[i], 8) << 8);
        for (int b = 0; b < 8; b++)
            crc = (crc & 0x8000) ? (uint16_t)(crc << 1 ^ 0x1021) : (uint16_t)(crc << 1);
    }
    return (uint16_t)(reflect(crc, 16) ^ 0xFFFF);
}

// The last two bytes of a packet: the CRC of the others, low byte first.
Bytes with_crc(Bytes p)
{
    uint16_t crc = reference_x25(p, p.size() - 2);
    p[p.size() - 2] = crc & 0xFF;
    p[p.size() - 1] = crc >> 8;
    return p;
}

const uint8_t addr_vals[4][16] = {
    {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A, 0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A},
    {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2, 0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA},
    {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD, 0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9},
    {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B, 0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E},
};
const Bytes bind_addr = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

// txid from the id generator's state s: 4C 4B (JJRCX1 4B 59), 3A, s bits 8-15, bits 0-7.
Bytes txid_of(uint32_t fixed_id, int format)
{
    uint32_t s = RefIdState(fixed_id);
    Bytes t = format == JJRCX1 ? Bytes{0x4B, 0x59} : Bytes{0x4C, 0x4B};
    t.insert(t.end(), {0x3A, (uint8_t)(s >> 8), (uint8_t)s});
    return t;
}

Bytes flight_addr_of(const Bytes &t)
{
    return {addr_vals[0][t[3] & 0x0F], addr_vals[1][t[3] >> 4], addr_vals[2][t[4] & 0x0F],
            addr_vals[3][t[4] >> 4], 0x24};
}

Bytes bind_packet_of(const Bytes &t)
{
    Bytes p = t;
    p.insert(p.end(), {0, 0, 0, 0, 0});
    return with_crc(p);
}

xn297::Frame frame(const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    return f;
}

// What goes into the nRF24L01 payload: the XN297 frame, or for JJRCX1 the packet itself.
Bytes on_air(int format, const Bytes &address, const Bytes &msg)
{
    return format == JJRCX1 ? msg : xn297::Plain(frame(address), msg);
}

// The receivers' scale written out: span from the bytes as signed, a
// half-step offset (10000 / span) for a negative start, else 20000 / span
// for a rising span, none for a falling one.
uint8_t ht_scale(int32_t v, uint8_t start, uint8_t end)
{
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    int s = (int8_t)start, range = (int8_t)end - s;
    int offset = start >= 128 ? 10000 / range : range >= 0 ? 20000 / range : 0;
    return (uint8_t)(s + range * (v + 10000 + offset) / 20000);
}

// A flight packet from the eleven channels, by the formats' byte layout.
Bytes flight_packet(const std::vector<int32_t> &c, int format)
{
    auto on = [&c](int ch, uint8_t bit) -> uint8_t { return c[ch - 1] > 0 ? bit : 0; };
    Bytes p(12, 0);
    p[3] = (uint8_t)(ht_scale(c[2], 0, 127) << 1);
    p[4] = ht_scale(c[0], 63, 1);
    p[5] = ht_scale(c[1], 1, 63);
    p[6] = ht_scale(c[3], 63, 1);
    p[7] = ht_scale(c[0], 240, 16);
    p[8] = ht_scale(c[3], 240, 16);
    p[9] = ht_scale(c[1], 240, 16);
    if (format == HONTAI) {
        p[0] = 0x0B;
        p[3] |= on(7, 1);
        p[4] |= on(10, 0x80) | on(9, 0x40);
        p[5] |= on(11, 0x80) | on(6, 0x40);
        p[6] |= on(8, 0x80);
    } else if (format == JJRCX1) {
        p[0] = on(5, 2);
        p[3] |= on(7, 1);
        p[4] |= 0x80;
        p[5] |= on(11, 0x80) | on(6, 0x40);
        p[6] |= on(8, 0x80);
        p[8] = (c[9] > 0 ? 0xC2 : 0xC0) | on(9, 1);
    } else {
        p[0] = on(7, 1) | on(8, 2);
        p[3] |= on(6, 1);
        p[4] |= 0xC0;
        p[6] |= on(9, 0x40);
        if ((p[4] & 0x3F) > 61 && (p[5] & 0x3F) < 3)
            p[5] |= 0x80;
    }
    return with_crc(p);
}

class HonTai : public NrfProtocolTest {
protected:
    HonTai() : NrfProtocolTest(PROTOCOL_HONTAI, HonTai_Cmds, 11) {}
    void start(int format, uint32_t fixed_id)
    {
        ASSERT_TRUE(radio::set_option("Format", format_names[format]));
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // The start call, the 20 bind packets and the switch to the flight address.
    Traffic run_bind() { return run(22); }
};

// ----------------------------------------------------------------- CRC

TEST(HonTaiCrc, ReferenceGivesTheX25CheckValue)
{
    const char *check = "123456789";
    EXPECT_EQ(reference_x25(Bytes(check, check + 9), 9), 0x906E);
}

// --------------------------------------------------------------- set-up

TEST_F(HonTai, Xn297FormatsSetUpTheBindAddressThroughTheEmulation)
{
    start(HONTAI, 0);
    Traffic expect = radio::nrf::tx_mode();
    Traffic rest = {{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00},    // XN297 preamble as nRF address
                    {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00},
                    {0x26, 0x07}, {0x26, 0x03},                           // 1 Mbps, 10 mW
                    {0x50, 0x73}, {0x24, 0x00}, {0x3C, 0x00}, {0x3D, 0x00}, {0x50, 0x73}};
    expect.insert(expect.end(), rest.begin(), rest.end());
    Traffic bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_GT(PROTOCOL_Binding(), 0u);
}

TEST_F(HonTai, Jjrcx1SetsUpPlainPacketsWithAutoRetransmitAndDynamicPayloads)
{
    start(JJRCX1, 0);
    Traffic expect = radio::nrf::tx_mode();
    Bytes tx = {0x30};
    tx.insert(tx.end(), bind_addr.begin(), bind_addr.end());
    Traffic rest = {tx, {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x26, 0x07}, {0x26, 0x03},
                    {0x50, 0x73}, {0x24, 0xFF}, {0x3C, 0x3F}, {0x3D, 0x07}};
    expect.insert(expect.end(), rest.begin(), rest.end());
    Traffic bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
}

// ------------------------------------------------------ ids and binding

struct IdCase {
    const char *name;
    int format;
    uint32_t fixed_id;
};

class HonTaiIds : public HonTai, public ::testing::WithParamInterface<IdCase> {};

TEST_P(HonTaiIds, TwentyBindPacketsOnChannel0CarryTheIdThenFlightGoesToItsAddress)
{
    const IdCase &c = GetParam();
    start(c.format, c.fixed_id);
    Bytes t = txid_of(c.fixed_id, c.format);
    Traffic traffic = run_bind();
    std::vector<Bytes> binds = payloads(traffic);
    ASSERT_EQ(binds.size(), 20u);
    for (const Bytes &b : binds)
        EXPECT_EQ(b, on_air(c.format, bind_addr, bind_packet_of(t)));
    EXPECT_EQ(radio::nrf::channels(traffic), Bytes(20, 0));
    // the last call moves to the flight address and ends the bind
    Bytes addr = flight_addr_of(t);
    Bytes set = {0x30};
    if (c.format == JJRCX1)
        set.insert(set.end(), addr.begin(), addr.end());
    else
        set.insert(set.end(), {0x55, 0x0F, 0x71, 0x0C, 0x00});
    EXPECT_EQ(traffic.back(), set);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> flight = payloads(run(1));
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_EQ(flight[0], on_air(c.format, addr, flight_packet(std::vector<int32_t>(11, 0), c.format)));
}

INSTANTIATE_TEST_SUITE_P(Ids, HonTaiIds, ::testing::Values(
    // s = 0xAD9244D5: txid 4C 4B 3A 44 D5, flight address 32 A4 A9 6B 24
    IdCase{"HontaiNoFixedId", HONTAI, 0},
    IdCase{"Hontai123456", HONTAI, 123456},
    IdCase{"Jjrcx1NoFixedId", JJRCX1, 0},
    IdCase{"Jjrcx1Max", JJRCX1, 0xFFFFFFFF},
    IdCase{"Fq777951Fixed1", FQ777_951, 1}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(HonTai, IdsOfAFewFixedIdsWorkedOut)
{
    EXPECT_EQ(txid_of(0, HONTAI), (Bytes{0x4C, 0x4B, 0x3A, 0x44, 0xD5}));
    EXPECT_EQ(flight_addr_of(txid_of(0, HONTAI)), (Bytes{0x32, 0xA4, 0xA9, 0x6B, 0x24}));
    EXPECT_EQ(txid_of(123456, JJRCX1), (Bytes{0x4B, 0x59, 0x3A, 0x01, 0x0F}));
    EXPECT_EQ(flight_addr_of(txid_of(123456, JJRCX1)), (Bytes{0x26, 0x92, 0xD9, 0x25, 0x24}));
}

TEST_F(HonTai, BindPacketCrcCoversItsFirstEightBytes)
{
    start(HONTAI, 0);
    std::vector<Bytes> binds = payloads(run(2));
    ASSERT_EQ(binds.size(), 1u);
    // 4C 4B 3A 44 D5 00 00 00, then the CRC low byte first
    Bytes p = {0x4C, 0x4B, 0x3A, 0x44, 0xD5, 0, 0, 0, 0, 0};
    uint16_t crc = reference_x25(p, 8);
    p[8] = crc & 0xFF;
    p[9] = crc >> 8;
    EXPECT_EQ(binds[0], xn297::Plain(frame(bind_addr), p));
}

// ------------------------------------------------------- flight packets

struct PacketCase {
    const char *name;
    int format;
    std::vector<int32_t> ch;      // channels 1-11
    Bytes bytes0_9;               // worked out from the scale; the CRC follows
};

class HonTaiPackets : public HonTai, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(HonTaiPackets, SticksTrimsAndFlagsLandInTheirBytes)
{
    const PacketCase &c = GetParam();
    start(c.format, 0);
    run_bind();
    for (int i = 0; i < 11; i++)
        Channels[i] = c.ch[i];
    Bytes p = c.bytes0_9;
    p.insert(p.end(), {0, 0});
    p = with_crc(p);
    EXPECT_EQ(flight_packet(c.ch, c.format), p);     // the written-out formula agrees
    std::vector<Bytes> sent = payloads(run(1));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], on_air(c.format, flight_addr_of(txid_of(0, c.format)), p));
}

const std::vector<int32_t> centred(11, 0);
const std::vector<int32_t> low = {-10000, -10000, -10000, -10000, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int32_t> high = {10000, 10000, 10000, 10000, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int32_t> beyond = {15000, -15000, 15000, -15000, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int32_t> half = {5000, -2500, 2500, -5000, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int32_t> switches = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
const std::vector<int32_t> corner = {-10000, -10000, 0, 0, 0, 0, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(Packets, HonTaiPackets, ::testing::Values(
    // throttle 0..127 doubled; aileron and rudder 63..1, elevator 1..63; trims
    // 240..16 (-16..+16) with 0 at centre: 240 + 32 * (10000 + 312) / 20000 = 256
    PacketCase{"HontaiCentred", HONTAI, centred, {0x0B, 0, 0, 0x80, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00}},
    PacketCase{"HontaiLow", HONTAI, low, {0x0B, 0, 0, 0x00, 0x3F, 0x01, 0x3F, 0xF0, 0xF0, 0xF0}},
    PacketCase{"HontaiHigh", HONTAI, high, {0x0B, 0, 0, 0xFE, 0x01, 0x3F, 0x01, 0x10, 0x10, 0x10}},
    PacketCase{"HontaiBeyondIsClamped", HONTAI, beyond, {0x0B, 0, 0, 0xFE, 0x01, 0x01, 0x3F, 0x10, 0xF0, 0xF0}},
    // aileron +50 %: 63 - 62 * 15000 / 20000 = 17, trim 240 + 32 * 15312 / 20000 = 8
    PacketCase{"HontaiHalfWay", HONTAI, half, {0x0B, 0, 0, 0xA0, 0x11, 0x19, 0x30, 0x08, 0xF8, 0xFC}},
    PacketCase{"HontaiSwitches", HONTAI, switches, {0x0B, 0, 0, 0x81, 0xE0, 0xE0, 0xA0, 0x00, 0x00, 0x00}},
    PacketCase{"Jjrcx1Centred", JJRCX1, centred, {0x00, 0, 0, 0x80, 0xA0, 0x20, 0x20, 0x00, 0xC0, 0x00}},
    PacketCase{"Jjrcx1Low", JJRCX1, low, {0x00, 0, 0, 0x00, 0xBF, 0x01, 0x3F, 0xF0, 0xC0, 0xF0}},
    PacketCase{"Jjrcx1Switches", JJRCX1, switches, {0x02, 0, 0, 0x81, 0xA0, 0xE0, 0xA0, 0x00, 0xC3, 0x00}},
    PacketCase{"Fq777951Centred", FQ777_951, centred, {0x00, 0, 0, 0x80, 0xE0, 0x20, 0x20, 0x00, 0x00, 0x00}},
    PacketCase{"Fq777951High", FQ777_951, high, {0x00, 0, 0, 0xFE, 0xC1, 0x3F, 0x01, 0x10, 0x10, 0x10}},
    PacketCase{"Fq777951Switches", FQ777_951, switches, {0x03, 0, 0, 0x81, 0xE0, 0x20, 0x60, 0x00, 0x00, 0x00}},
    // aileron full left (63 > 61) with elevator full down (1 < 3): byte 5 gets 0x80
    PacketCase{"Fq777951Corner", FQ777_951, corner, {0x00, 0, 0, 0x80, 0xFF, 0x81, 0x20, 0xF0, 0x00, 0xF0}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

TEST_F(HonTai, TrimAtCentreIsZeroAndItsEndsAreMinusAndPlus16)
{
    EXPECT_EQ(ht_scale(0, 240, 16), 0);
    EXPECT_EQ(ht_scale(-10000, 240, 16), 240);
    EXPECT_EQ(ht_scale(10000, 240, 16), 16);
    start(HONTAI, 0);
    run_bind();
    Channels[0] = Channels[1] = Channels[3] = 0;
    Bytes p = flight_packet(centred, HONTAI);
    EXPECT_EQ(Bytes(p.begin() + 7, p.begin() + 10), Bytes(3, 0));
    std::vector<Bytes> sent = payloads(run(1));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], on_air(HONTAI, flight_addr_of(txid_of(0, HONTAI)), p));
}

// --------------------------------------------------- hopping, cadence

struct HopCase {
    int format;
    Bytes hops;
    Bytes mode;            // written before each packet
};
class HonTaiHops : public HonTai, public ::testing::WithParamInterface<HopCase> {};

TEST_P(HonTaiHops, EveryCallOf150UsSendsOnTheNextOfThreeChannels)
{
    const HopCase &c = GetParam();
    start(c.format, 0);
    std::vector<unsigned> d;
    run_bind();
    Traffic t = run(6, &d);
    EXPECT_EQ(d, std::vector<unsigned>(6, 150));
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{c.hops[0], c.hops[1], c.hops[2], c.hops[0], c.hops[1], c.hops[2]}));
    EXPECT_EQ(payloads(t).size(), 6u);
    // one packet: mode, channel, flags cleared, flush, payload
    Traffic one = run(1);
    ASSERT_GE(one.size(), 4u);
    EXPECT_EQ(one[one.size() - 4], (Bytes{0x25, c.hops[0]}));
    EXPECT_EQ(one[one.size() - 3], (Bytes{0x27, 0x70}));
    EXPECT_EQ(one[one.size() - 2], (Bytes{0xE1}));
    EXPECT_EQ(one[0], c.mode);
}

INSTANTIATE_TEST_SUITE_P(Formats, HonTaiHops, ::testing::Values(
    HopCase{HONTAI, {5, 25, 40}, {0x20, 0x02}},        // XN297: the chip's CRC off
    HopCase{JJRCX1, {10, 30, 45}, {0x27, 0x70}},       // transmit mode, the chip's CRC on
    HopCase{FQ777_951, {5, 25, 40}, {0x20, 0x02}}),
    [](const ::testing::TestParamInfo<HopCase> &i) { return std::to_string(i.param.format); });

TEST_F(HonTai, EveryPacketIsPrintedAsOneLineNamingTheNextChannel)
{
    start(HONTAI, 0);
    run(2);
    printed();
    run(20);
    std::vector<std::string> lines = LinesStartingWith(printed(), "next chan ");
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "next chan 0x00, bind 1, data 4c 4b 3a 44 d5 00 00 00 " +
                            [] { char b[8]; Bytes p = bind_packet_of(txid_of(0, HONTAI));
                                 snprintf(b, sizeof(b), "%02x %02x", p[8], p[9]); return std::string(b); }());
    printed();
    run(1);                     // the first flight packet: on 5, the next is 25
    Bytes p = flight_packet(centred, HONTAI);
    std::string expect = "next chan 0x19, bind 0, data";
    for (uint8_t b : p) {
        char h[4];
        snprintf(h, sizeof(h), " %02x", b);
        expect += h;
    }
    EXPECT_EQ(printed(), expect + "\n");
}

TEST_F(HonTai, PowerChangeIsWrittenWithTheNextPacket)
{
    start(HONTAI, 0);
    run_bind();
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(radio::nrf::reg_writes(run(3), 0x06), (Bytes{0x07}));
}

TEST_F(HonTai, BindLastsThreeMillisecondsAndEndsWithTheSwitch)
{
    start(HONTAI, 0);
    EXPECT_EQ(PROTOCOL_Binding(), 3u);
    run(21);
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    run(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(HonTai, FormatOutOfRangeIsTakenAsTheLast)
{
    Model.proto_opts[0] = 9;
    Model.fixed_id = 0;
    HonTai_Cmds(PROTOCMD_INIT);
    Traffic t = run_bind();
    std::vector<Bytes> binds = payloads(t);
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds[0], on_air(FQ777_951, bind_addr, bind_packet_of(txid_of(0, FQ777_951))));
}

TEST_F(HonTai, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ((intptr_t)HonTai_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 31;
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_CURRENT_ID), 31u);
    const char *const *opts = (const char *const *)HonTai_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 1);
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Format");
    ASSERT_EQ(o.count, 3);
    EXPECT_STREQ(o.values[2], "FQ777-951");
    start(HONTAI, 0);
    radio::take();
    EXPECT_EQ((intptr_t)HonTai_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

// ------------------------------------------------------ headless handset

TEST(HonTaiHandset, ModelBindsThenSendsItsSticksEvery150Us)
{
    const std::string model =
        "name=HonTai quad\n[radio]\nprotocol=HonTai\nnum_channels=11\nfixed_id=123456\ntx_power=10mW\n"
        "[protocol_opts]\nFormat=Hontai\n\n"
        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\nkey e 2\n"
                                            "wait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    before.resize(11);
    after.resize(11);
    const Bytes t = txid_of(123456, HONTAI), addr = flight_addr_of(t);
    const Bytes first = on_air(HONTAI, addr, flight_packet(before, HONTAI));
    const Bytes last = on_air(HONTAI, addr, flight_packet(after, HONTAI));
    ASSERT_NE(first, last);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    const Bytes bind = on_air(HONTAI, bind_addr, bind_packet_of(t));
    std::vector<Bytes> binds, flight;
    std::vector<unsigned> times;
    for (const auto &l : trace) {
        if (l.bytes.size() < 2 || l.bytes[0] != 0xA0)
            continue;
        Bytes f(l.bytes.begin() + 1, l.bytes.end());
        if (flight.empty() && f == bind) {
            binds.push_back(f);
        } else {
            flight.push_back(f);
            times.push_back(l.ms);
        }
    }
    EXPECT_EQ(binds.size(), 20u);
    ASSERT_GT(flight.size(), 5000u);
    EXPECT_NEAR((flight.size() - 1) / (double)(times.back() - times.front()), 1000.0 / 150, 0.05);
    EXPECT_EQ(flight.front(), first);
    EXPECT_EQ(flight.back(), last);
    for (const Bytes &f : flight)
        EXPECT_TRUE(f == first || f == last);
    EXPECT_EQ(LinesStartingWith(r.out, "next chan ").size(), binds.size() + flight.size());
}

}  // namespace
