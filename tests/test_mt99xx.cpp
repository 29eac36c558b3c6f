// MT99XX over the nRF24L01's XN297 emulation in its five formats: set-up,
// ids and offsets from the fixed id, the bind packet of each format, flight
// packets with their flags, the hop table with the id's channel offset (and
// the one channel of LS114 and FY805), cadence, the YZ i6S trim cycle and a
// model on the headless handset. Every value is worked out here.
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

enum { MT9916 = 0, H7, YZ, LS114, FY805 };
const char *const format_names[5] = {"MT9916", "H7", "YZ i6S", "LS114", "FY805"};
const unsigned periods[5] = {2625, 2625, 3125, 2625, 2460};

const Bytes data_freq = {2, 72, 12, 62, 22, 52, 32, 42, 42, 32, 52, 22, 62, 12, 72, 2};
const Bytes h7_mys_byte = {1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 0, 16};
const Bytes ls_mys_byte = {5, 21, 37, 6, 22, 38, 7, 23, 39, 0, 16, 32, 1, 17, 33, 2, 18, 34, 3, 19, 35, 4, 20, 36};
const Bytes bind_addr(5, 0xCC);

// With fixed id 123456 (bytes 40 E2 01 00) the CRC-32 is 0x092DB2AE: txid
// B2 AE, checksum offset B2 + AE = 0x60 (LS114: + 0xCC = 0x2C), channel
// offset (0x60 + 6) & 7 = 6 (LS114: (0x2C + 2) & 7 = 6). YZ i6S: 53 00,
// offset 0x53, channel offset 0; FY805: 81 0F, offset 0x90.
struct Ids {
    Bytes txid;
    uint8_t offset, channel_offset;
};
const Ids ids[5] = {
    {{0xB2, 0xAE}, 0x60, 6}, {{0xB2, 0xAE}, 0x60, 6}, {{0x53, 0x00}, 0x53, 0},
    {{0xB2, 0xAE}, 0x2C, 6}, {{0x81, 0x0F}, 0x90, 1},
};
#define FIXED_ID 123456

Bytes bind_packet(int format)
{
    static const Bytes fmt_bytes[5] = {{20, 3, 37}, {20, 3, 37}, {21, 5, 6}, {20, 5, 17}, {21, 18, 23}};
    const Ids &id = ids[format];
    Bytes p = {0x20};
    for (uint8_t x : fmt_bytes[format])   // one by one: GCC 12 at -O2 misreads a range insert here
        p.push_back(x);
    if (format == LS114)
        p.insert(p.end(), {0xCC, id.txid[0], id.txid[1]});
    else
        p.insert(p.end(), {id.txid[0], id.txid[1], 0});
    p.push_back(id.offset);
    p.push_back(0xAA);
    return p;
}

Bytes flight_addr(int format)
{
    const Bytes &t = ids[format].txid;
    if (format == LS114)
        return {0xCC, t[0], t[1], 0xCC, 0xCC};
    return {t[0], t[1], 0x00, 0xCC, 0xCC};
}

xn297::Frame frame(int format, const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    f.whitening = format != YZ;
    return f;
}

// Byte 8 (YZ i6S: byte 7) completes a packet whose other bytes are given.
Bytes with_sum(Bytes p, int format)
{
    if (format == YZ) {
        uint8_t s = 0;
        for (int i = 0; i < 7; i++)
            s += p[i];
        p[7] = s;
        p[8] = 0xFF;
        return p;
    }
    uint8_t s = format == FY805 ? 0 : ids[format].offset;
    for (int i = 0; i < 8; i++)
        s += p[i];
    p[8] = s;
    return p;
}

// MT9916's flight packet from the channels, as the format lays it out.
Bytes mt9916_packet(const std::vector<int32_t> &c, int hop)
{
    auto sc = [&c](int ch, int a, int b) {
        int32_t v = c[ch - 1] > 10000 ? 10000 : c[ch - 1] < -10000 ? -10000 : c[ch - 1];
        return (uint8_t)(a + (v + 10000) * (b - a) / 20000);
    };
    Bytes p = {sc(3, 225, 0), sc(4, 0, 225), sc(1, 225, 0), sc(2, 0, 225), 0x20, 0x20, 0, h7_mys_byte[hop], 0};
    p[6] = (c[5] > 0 ? 0x80 : 0) | (c[6] > 0 ? 0x62 : 0x42) | (c[7] > 0 ? 0x10 : 0);
    return with_sum(p, MT9916);
}

class Mt99xx : public NrfProtocolTest {
protected:
    Mt99xx() : NrfProtocolTest(PROTOCOL_MT99XX, MT99XX_Cmds, 9) {}
    void start(int format, uint32_t fixed_id = FIXED_ID)
    {
        ASSERT_TRUE(radio::set_option("Format", format_names[format]));
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // The start call, 20 bind packets and the switch to the flight address.
    Traffic run_bind() { return run(22); }
};

// --------------------------------------------------------------- set-up

struct SetupCase {
    int format;
    Bytes rf_setup;        // bit rate, then power (10 mW)
};
class Mt99xxSetup : public Mt99xx, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Mt99xxSetup, StartSetsUpTheXn297BindAddressAndTheRate)
{
    const SetupCase &c = GetParam();
    start(c.format);
    Traffic expect = radio::nrf::tx_mode();
    Traffic rest = {{0xE1}, {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x27, 0x70}, {0x21, 0x00},
                    {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x00}, {0x26, c.rf_setup[0]}, {0x26, c.rf_setup[1]},
                    {0x3D, 0x00}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x00}, {0x3D, 0x00}};
    expect.insert(expect.end(), rest.begin(), rest.end());
    Traffic bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.push_back({0x20, 0x02});           // XN297 CRC on, the chip's off
    EXPECT_EQ(bytes_of(radio::take()), expect);
    // period x 20 packets
    EXPECT_EQ(PROTOCOL_Binding(), periods[c.format] * 20 / 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, Mt99xxSetup, ::testing::Values(
    SetupCase{MT9916, {0x07, 0x03}},     // 1 Mbps
    SetupCase{YZ, {0x27, 0x23}},         // 250 kbps
    SetupCase{FY805, {0x07, 0x03}}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::to_string(i.param.format); });

// ------------------------------------------------------ bind per format

class Mt99xxFormats : public Mt99xx, public ::testing::WithParamInterface<int> {};

TEST_P(Mt99xxFormats, TwentyBindPacketsThenFlightToTheIdsAddress)
{
    const int f = GetParam();
    start(f);
    std::vector<unsigned> d;
    Traffic t = run_bind();
    std::vector<Bytes> binds = payloads(t);
    ASSERT_EQ(binds.size(), 20u);
    for (const Bytes &b : binds)
        EXPECT_EQ(b, xn297::Plain(frame(f, bind_addr), bind_packet(f)));
    // bind packets use the table entry without the offset (LS114, FY805: their channel)
    Bytes expect_ch;
    int hop = 0;
    for (int i = 0; i < 20; i++) {
        expect_ch.push_back(f == LS114 ? 45 : f == FY805 ? 75 : data_freq[hop]);
        hop += f == YZ ? 2 : 1;
        if (hop > 15)
            hop = 0;
    }
    EXPECT_EQ(radio::nrf::channels(t), expect_ch);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // the first flight packet goes to the flight address
    std::vector<Bytes> flight = payloads(run(1, &d));
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_EQ(flight[0].size(), xn297::Plain(frame(f, flight_addr(f)), Bytes(9, 0)).size());
    EXPECT_EQ(d[0], periods[f]);
}

INSTANTIATE_TEST_SUITE_P(Formats, Mt99xxFormats, ::testing::Values(MT9916, H7, YZ, LS114, FY805),
    [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param); });

TEST_F(Mt99xx, TxidOfTheFixedIdIsTheCrc32OfItsBytes)
{
    // CRC-32 of 01 00 00 00 is 0x99F8B879: txid B8 79, offset 0x31, channel offset 4
    start(MT9916, 1);
    std::vector<Bytes> binds = payloads(run(2));
    ASSERT_EQ(binds.size(), 1u);
    Bytes p = {0x20, 20, 3, 37, 0xB8, 0x79, 0x00, 0x31, 0xAA};
    EXPECT_EQ(binds[0], xn297::Plain(frame(MT9916, bind_addr), p));
    run(20);
    EXPECT_EQ(radio::nrf::channels(run(1)), (Bytes{(uint8_t)(data_freq[4] + 4)}));
}

TEST_F(Mt99xx, WithoutFixedIdTheIdFollowsTheModelAndTransmitterSettings)
{
    start(MT9916, 0);
    std::vector<Bytes> a = payloads(run(2));
    Model.name[0] ^= 1;            // another model
    start(MT9916, 0);
    std::vector<Bytes> b = payloads(run(2));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0], b[0]);
}

// --------------------------------------------------------- flight packets

struct PacketCase {
    const char *name;
    int format;
    std::vector<int32_t> ch;       // channels 1-9
    Bytes bytes;                   // 0-7 (YZ i6S: 0-6); the sum follows
};

class Mt99xxPackets : public Mt99xx, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Mt99xxPackets, SticksAndFlagsLandInTheirBytes)
{
    const PacketCase &c = GetParam();
    start(c.format);
    run_bind();
    for (int i = 0; i < 9; i++)
        Channels[i] = c.ch[i];
    Bytes p = c.bytes;
    p.resize(9);
    p = with_sum(p, c.format);
    std::vector<Bytes> sent = payloads(run(1));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], xn297::Plain(frame(c.format, flight_addr(c.format)), p));
}

const std::vector<int32_t> centred(9, 0);
const std::vector<int32_t> low = {-10000, -10000, -10000, -10000, 0, 0, 0, 0, 0};
const std::vector<int32_t> high = {10000, 10000, 10000, 10000, 0, 0, 0, 0, 0};
const std::vector<int32_t> half = {5000, -2500, 2500, -5000, 0, 0, 0, 0, 0};
const std::vector<int32_t> switches = {0, 0, 0, 0, 1, 1, 1, 1, 1};

// The first flight packet is on hop index 4 (20 bind packets moved it on):
// the H7 table byte there is 3. Sticks: throttle 225..0, rudder 0..225,
// aileron 225..0, elevator 0..225 (centre 112, reversed 113); YZ i6S on 0..100.
INSTANTIATE_TEST_SUITE_P(Packets, Mt99xxPackets, ::testing::Values(
    PacketCase{"Mt9916Centred", MT9916, centred, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x42, 3}},
    PacketCase{"Mt9916Low", MT9916, low, {0xE1, 0x00, 0xE1, 0x00, 0x20, 0x20, 0x42, 3}},
    PacketCase{"Mt9916High", MT9916, high, {0x00, 0xE1, 0x00, 0xE1, 0x20, 0x20, 0x42, 3}},
    // throttle +25 %: 225 - 12500 * 225 / 20000 = 85; aileron +50 %: 57; elevator -25 %: 84
    PacketCase{"Mt9916HalfWay", MT9916, half, {0x55, 0x38, 0x39, 0x54, 0x20, 0x20, 0x42, 3}},
    PacketCase{"Mt9916Switches", MT9916, switches, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0xF2, 3}},
    PacketCase{"H7Centred", H7, centred, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x01, 3}},
    PacketCase{"H7Switches", H7, switches, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x81, 3}},
    PacketCase{"Ls114Centred", LS114, centred, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x02, 5}},
    PacketCase{"Ls114Switches", LS114, switches, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0xF3, 5}},
    // FY805: byte 6 is 0x20, byte 7 the flags; no checksum offset in flight
    PacketCase{"Fy805Centred", FY805, centred, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x20, 0x01}},
    PacketCase{"Fy805Switches", FY805, switches, {0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x20, 0x91}},
    PacketCase{"YzCentred", YZ, centred, {0x32, 0x32, 0x32, 0x32, 0xA0, 0x02, 0x00}},
    PacketCase{"YzLow", YZ, low, {0x00, 0x64, 0x00, 0x64, 0xA0, 0x02, 0x00}},
    PacketCase{"YzHalfWay", YZ, half, {0x3E, 0x4B, 0x25, 0x19, 0xA0, 0x02, 0x00}},
    PacketCase{"YzSwitches", YZ, switches, {0x32, 0x32, 0x32, 0x32, 0xA0, 0xB6, 0x80}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------- hopping, cadence

TEST_F(Mt99xx, FlightHopsTheTableShiftedByTheChannelOffset)
{
    start(MT9916);
    run_bind();
    std::vector<unsigned> d;
    Traffic t = run(16, &d);
    Bytes expect;
    for (int i = 0; i < 16; i++)
        expect.push_back((uint8_t)(data_freq[(4 + i) % 16] + 6));
    EXPECT_EQ(radio::nrf::channels(t), expect);
    EXPECT_EQ(d, std::vector<unsigned>(16, 2625));
    // byte 7 follows the hop index
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 16u);
    EXPECT_EQ(p[1], xn297::Plain(frame(MT9916, flight_addr(MT9916)), mt9916_packet(centred, 5)));
}

TEST_F(Mt99xx, YzI6sSkipsEverySecondTableEntry)
{
    start(YZ);
    run_bind();
    Bytes expect;
    for (int i = 0; i < 8; i++)
        expect.push_back(data_freq[(8 + 2 * i) % 16]);    // after 20 binds: index 8
    EXPECT_EQ(radio::nrf::channels(run(8)), expect);
}

TEST_F(Mt99xx, YzI6sTrimByteCyclesEvery24Packets)
{
    start(YZ);
    run_bind();
    std::vector<Bytes> p = payloads(run(24 * 4));
    ASSERT_EQ(p.size(), 96u);
    const uint8_t trims[4] = {0xA0, 0x20, 0x60, 0xA0};
    for (int k = 0; k < 96; k++) {
        Bytes want = with_sum({0x32, 0x32, 0x32, 0x32, trims[k / 24], 0x02, 0x00, 0, 0}, YZ);
        EXPECT_EQ(p[k], xn297::Plain(frame(YZ, flight_addr(YZ)), want)) << k;
    }
}

TEST_F(Mt99xx, Ls114AndFy805StayOnOneChannel)
{
    start(LS114);
    run_bind();
    EXPECT_EQ(radio::nrf::channels(run(20)), Bytes(20, 45));
    start(FY805);
    run_bind();
    std::vector<unsigned> d;
    EXPECT_EQ(radio::nrf::channels(run(20, &d)), Bytes(20, 75));
    EXPECT_EQ(d, std::vector<unsigned>(20, 2460));
}

TEST_F(Mt99xx, Ls114TableByteRunsItsOwn24StepCycle)
{
    start(LS114);
    run_bind();
    std::vector<Bytes> p = payloads(run(30));
    ASSERT_EQ(p.size(), 30u);
    for (int k = 0; k < 30; k++) {
        Bytes want = with_sum({0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x02, ls_mys_byte[k % 24], 0}, LS114);
        EXPECT_EQ(p[k], xn297::Plain(frame(LS114, flight_addr(LS114)), want)) << k;
    }
}

TEST_F(Mt99xx, PowerChangeIsWrittenWithTheNextPacket)
{
    start(H7);
    run_bind();
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(radio::nrf::reg_writes(run(3), 0x06), (Bytes{0x07}));
}

TEST_F(Mt99xx, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 9u);
    EXPECT_EQ((intptr_t)MT99XX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    const char *const *opts = (const char *const *)MT99XX_Cmds(PROTOCMD_GETOPTIONS);
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Format");
    ASSERT_EQ(o.count, 5);
    EXPECT_STREQ(o.values[2], "YZ i6S");
    Model.proto_opts[0] = 12;      // hand-edited beyond the list: the last format
    Model.fixed_id = FIXED_ID;
    MT99XX_Cmds(PROTOCMD_INIT);
    std::vector<Bytes> binds = payloads(run(2));
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0], xn297::Plain(frame(FY805, bind_addr), bind_packet(FY805)));
}

// ------------------------------------------------------ headless handset

TEST(Mt99xxHandset, Mt9916ModelBindsThenHopsWithItsSticks)
{
    const std::string model =
        "name=MT quad\n[radio]\nprotocol=MT99XX\nnum_channels=9\nfixed_id=123456\ntx_power=10mW\n"
        "[protocol_opts]\nFormat=MT9916\n\n"
        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\nkey e 2\n"
                                            "wait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    const Bytes bind = xn297::Plain(frame(MT9916, bind_addr), bind_packet(MT9916));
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
    ASSERT_GT(flight.size(), 300u);
    EXPECT_NEAR((flight.size() - 1) / (double)(times.back() - times.front()), 1.0 / 2.625, 0.01);
    // the first flight packet is on hop 4, the last on hop (4 + n - 1) % 16
    const Bytes addr = flight_addr(MT9916);
    EXPECT_EQ(flight.front(), xn297::Plain(frame(MT9916, addr), mt9916_packet(before, 4)));
    EXPECT_EQ(flight.back(), xn297::Plain(frame(MT9916, addr), mt9916_packet(after, (int)((4 + flight.size() - 1) % 16))));
}

}  // namespace
