// J6Pro over the CYRF6936: register set-up, the ids and codes derived from
// the manufacturer id, the bind handshake (which the desktop chip never
// answers: it keeps trying at its cadence, bounded, until the user ends it),
// a scripted receiver answering it, and the four-packet data cycle. Every
// expected value is worked out here from the packet format; the protocol's
// callback is called directly.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::run;
using radio::with;
using radio::append;
using radio::bytes_of;
using radio::count;
using radio::cyrf::channel_writes;
using radio::cyrf::packets;
using Traffic = std::vector<Bytes>;

static const Bytes BIND_SOP = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
static const Bytes DATA_CODE = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                                0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};

static Traffic send(const Bytes &packet)
{
    return {{0x81, (uint8_t)packet.size()}, {0x82, 0x40}, with(0xA0, packet), {0x82, 0x80}};
}

static const Traffic TX_MODE = {{0x8F, 0x28}, {0x8E, 0x80}};
static const Traffic RX_MODE = {{0x8F, 0x2C}, {0x8E, 0x20}};

class J6Pro : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(CYRF6936, PROTOCOL_J6PRO, 6);
        PROTOCOL_Load(1);
        MIXER_Init();
        PROTOCOL_SetBindState(0);
    }
    void TearDown() override { PROTOCOL_SetBindState(0); }
    void start(ProtoCmds cmd, uint32_t fixed_id = 0, const Bytes &mfg = Bytes(6, 0))
    {
        Model.fixed_id = fixed_id;
        radio::answer(CYRF6936, 0x25, mfg);
        J6PRO_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 2400u);
    }
};

TEST_F(J6Pro, StartResetsAndSetsUpTheChip)
{
    start(PROTOCMD_INIT);
    Traffic expect = {
        {0xA8, 0x02}, {0xB2, 0x3C}, {0xB5, 0x14}, {0x9C, 0x05}, {0x9B, 0x55}, {0x86, 0x4A},
        {0x83, 0x2F}, {0x92, 0x0E}, {0x90, 0xEE}, {0x9F, 0x00}, {0x9E, 0x00},
        with(0xA3, DATA_CODE), {0xA4, 0x02, 0x33, 0x33},
        {0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00},
    };
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CYRF6936), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ----------------------------------------------------------- ids and codes

struct IdCase {
    const char *name;
    uint32_t fixed_id;
    Bytes mfg;
    Bytes id;                       // the manufacturer id after the model id
    int sop;                        // index into the data SOP codes
    Bytes sop_code;
    uint16_t crc;
};
class J6ProIds : public J6Pro, public ::testing::WithParamInterface<IdCase> {};

TEST_P(J6ProIds, ManufacturerIdGivesBindPacketSopCodeAndSeed)
{
    const IdCase &c = GetParam();
    start(PROTOCMD_BIND, c.fixed_id, c.mfg);
    std::vector<Bytes> bind = radio::bursts(run(1), 0xA0, 9);
    ASSERT_EQ(bind.size(), 1u);
    EXPECT_EQ(bind[0], with(0x01, with(0x01, with(0x56, c.id))));

    radio::reset();
    radio::fit_cyrf6936_only();
    start(PROTOCMD_INIT, c.fixed_id, c.mfg);
    Traffic t = run(1);
    // After the scan: the SOP code and the CRC seed, low byte first.
    Traffic codes = {with(0xA2, c.sop_code), {0x95, (uint8_t)(c.crc & 0xFF)}, {0x96, (uint8_t)(c.crc >> 8)}};
    Traffic scan = radio::cyrf::band_scan_traffic();
    ASSERT_GE(t.size(), scan.size() + 3);
    EXPECT_EQ(Traffic(t.begin(), t.begin() + scan.size()), scan);
    EXPECT_EQ(Traffic(t.begin() + scan.size(), t.begin() + scan.size() + 3), codes);
}

// SOP index ((m0 + m1 + m2 + m3 - m5) mod 256) mod 19; seed high byte
// m2 + m3 - m4 + m5, low byte m1 - m4 + m5 (each mod 256).
INSTANTIATE_TEST_SUITE_P(Ids, J6ProIds, ::testing::Values(
    IdCase{"AllZero", 0, Bytes(6, 0), Bytes(6, 0), 0,
           {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, 0x0000},
    // 0x10 ^ 04, 0x20 ^ 03, 0x30 ^ 02, 0x40 ^ 01: 14 23 32 41; (170 - 96) mod 19 = 17;
    // 0x32 + 0x41 - 0x50 + 0x60 = 0x83, 0x23 - 0x50 + 0x60 = 0x33.
    IdCase{"ModelIdXorsLowestByteFirst", 0x01020304, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
           {0x14, 0x23, 0x32, 0x41, 0x50, 0x60}, 17,
           {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C}, 0x8333},
    // (10 - 255) mod 256 = 11; 3 + 4 - 5 + 255 = 257 -> 1, 2 - 5 + 255 = 252.
    IdCase{"SumsWrapAround", 0, {0x01, 0x02, 0x03, 0x04, 0x05, 0xFF},
           {0x01, 0x02, 0x03, 0x04, 0x05, 0xFF}, 11,
           {0xE2, 0xF8, 0xCC, 0x91, 0x3C, 0x37, 0xCC, 0x91}, 0x01FC}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ bind

TEST_F(J6Pro, BindExchangeOnTheBus)
{
    start(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<unsigned> d;
    Traffic t = run(3, &d);
    Bytes bind = {0x01, 0x01, 0x56, 0, 0, 0, 0, 0, 0};
    Traffic expect = {{0x03, 0x00}, {0x83, 0x07},            // full power for the bind
                      with(0xA2, BIND_SOP), {0x95, 0x00}, {0x96, 0x00}, {0x80, 0x52}};
    append(expect, TX_MODE);
    append(expect, send(bind));
    append(expect, Traffic(21, Bytes{0x04, 0x00}));           // bounded wait for the send
    append(expect, {{0x80, 0x53}});
    append(expect, RX_MODE);
    append(expect, {{0x85, 0x80}, {0x07, 0x00}});             // listen; no answer
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{3000, 30000, 500}));
}

TEST_F(J6Pro, UnansweredBindKeepsTryingAtItsCadenceWithBoundedReads)
{
    start(PROTOCMD_BIND);
    run(3);
    std::vector<unsigned> d;
    Traffic t = run(3 * 20, &d);
    const unsigned cycle[3] = {3000, 30000, 500};     // 33.5 ms per try
    for (size_t k = 0; k < d.size(); k++)
        EXPECT_EQ(d[k], cycle[k % 3]) << k;
    std::vector<Bytes> sent = radio::bursts(t, 0xA0, 9);
    ASSERT_EQ(sent.size(), 20u);
    for (const Bytes &b : sent)
        EXPECT_EQ(b, (Bytes{0x01, 0x01, 0x56, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(count(t, {0x04, 0x00}), 20 * 21);               // at most 21 status reads per try
    EXPECT_EQ(count(t, {0x07, 0x00}), 20);                    // one look for an answer
    EXPECT_EQ(t.size(), 20u * (1 + 2 + 4 + 21 + 1 + 2 + 1 + 1));   // nothing else on the bus
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    EXPECT_TRUE(packets(t).empty());
}

TEST_F(J6Pro, EndingTheBindFromTheDialogStartsTheDataCycle)
{
    start(PROTOCMD_BIND);
    run(3 * 4);
    PROTOCOL_SetBindState(0);        // ENT in the binding dialog
    std::vector<unsigned> d;
    Traffic t = run(3 + 4, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{3000, 30000, 500, 3550, 3550, 3550, 13900}));
    EXPECT_EQ(packets(t).size(), 4u);
    EXPECT_EQ(channel_writes(t).back(), 8);
}

// A receiver's answer: 0x03, two bytes of its own, our id, then six more.
static Bytes answer_frame(const Bytes &id)
{
    Bytes a = {0x03, 0xA1, 0xB2, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::copy(id.begin(), id.end(), a.begin() + 3);
    return a;
}

static void answer(uint8_t status, uint8_t len, uint8_t cnt, const Bytes &frame)
{
    radio::answer(CYRF6936, 0x07, {status});
    radio::answer(CYRF6936, 0x0A, {len});
    radio::answer(CYRF6936, 0x09, {cnt});
    radio::answer(CYRF6936, 0x21, frame);
}

TEST_F(J6Pro, AnsweredBindRepeatsTheAnswerSixTimesThenFlies)
{
    Bytes id = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    start(PROTOCMD_BIND, 0, id);
    run(2);
    Bytes a = answer_frame(id);
    answer(0x1A, 15, 15, a);
    std::vector<unsigned> d;
    Traffic t = run(1, &d);
    Bytes rx = {0x21};
    rx.insert(rx.end(), 15, 0x00);
    Traffic expect = {{0x07, 0x00}, {0x0A, 0x00}, {0x09, 0x00}, rx, {0x80, 0x54}};
    append(expect, TX_MODE);
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{2000}));

    d.clear();
    t = run(6, &d);
    EXPECT_EQ(d, std::vector<unsigned>(6, 4600));
    Bytes repeat = a;
    repeat[0] = 0x05;
    std::vector<Bytes> sent = radio::bursts(t, 0xA0, 15);
    EXPECT_EQ(sent, std::vector<Bytes>(6, repeat));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);      // open until the repeats are done

    d.clear();
    t = run(4, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{3550, 3550, 3550, 13900}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(packets(t).size(), 4u);
}

struct WrongCase {
    const char *name;
    uint8_t status, len, cnt;
    int byte;                       // answer byte to spoil (-1: none)
    bool reads_buffer;
};
class J6ProWrongAnswer : public J6Pro, public ::testing::WithParamInterface<WrongCase> {};

TEST_P(J6ProWrongAnswer, RetriesWithTheBindPacketIntact)
{
    const WrongCase &c = GetParam();
    Bytes id = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    start(PROTOCMD_BIND, 0, id);
    run(2);
    Bytes a = answer_frame(id);
    if (c.byte >= 0)
        a[c.byte] ^= 0xFF;
    answer(c.status, c.len, c.cnt, a);
    std::vector<unsigned> d;
    Traffic t = run(2, &d);
    radio::clear_answers();
    EXPECT_EQ(d, (std::vector<unsigned>{500, 3000}));
    bool read = false;
    for (const Bytes &b : t)
        read |= b[0] == 0x21;
    EXPECT_EQ(read, c.reads_buffer);
    std::vector<Bytes> sent = radio::bursts(t, 0xA0, 9);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], with(0x01, with(0x01, with(0x56, id))));
}

INSTANTIATE_TEST_SUITE_P(Answers, J6ProWrongAnswer, ::testing::Values(
    WrongCase{"NotReceived", 0x12, 15, 15, -1, false},
    WrongCase{"WrongLength", 0x1A, 14, 15, -1, false},
    WrongCase{"LongCount", 0x1A, 15, 16, -1, false},
    WrongCase{"WrongType", 0x1A, 15, 15, 0, true},
    WrongCase{"OtherTransmitter", 0x1A, 15, 15, 8, true}),
    [](const ::testing::TestParamInfo<WrongCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ data

TEST_F(J6Pro, DataCycleSendsOnePacketFourTimesOnThreeScannedChannels)
{
    int32_t ch[12] = {10000, 0, -10000, 5000, -5000, 20000, -20000, 1, 10000, 10000, 10000, 10000};
    for (int i = 0; i < 12; i++)
        Channels[i] = ch[i];
    Model.num_channels = 12;         // eight values are sent whatever the count
    start(PROTOCMD_INIT);
    std::vector<unsigned> d;
    Traffic t = run(8, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{3550, 3550, 3550, 13900, 3550, 3550, 3550, 13900}));
    // value * 512 / 10000 + 512 within 0-1023: 1023, 512, 0, 768, 256, 1023, 0, 512;
    // bits 8-9 at 2i: 3, 2, 0, 3, 1, 3, 0, 2 = 0x8DCB.
    Bytes packet = {0xAA, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
                    0xFF, 0xFF, 0xFF, 0xFF, 0xCB, 0x8D, 0x00};
    std::vector<Bytes> p = packets(t);
    EXPECT_EQ(p, std::vector<Bytes>(8, packet));
    // Channels 8, 13, 18 from the scan (5 apart from 8), the first again.
    Bytes ch_writes = channel_writes(t);
    ASSERT_EQ(ch_writes.size(), 80u + 8);           // the scan writes every channel first
    EXPECT_EQ(Bytes(ch_writes.begin() + 80, ch_writes.end()), (Bytes{8, 13, 18, 8, 8, 13, 18, 8}));
    // The power is refreshed once per cycle.
    EXPECT_EQ(count(t, {0x83, TXPOWER_10mW}), 2);
    EXPECT_EQ(count(t, {0x03, 0x00}), 2);
}

TEST_F(J6Pro, PacketIsRebuiltOncePerCycle)
{
    start(PROTOCMD_INIT);
    run(2);
    Channels[0] = 10000;
    std::vector<Bytes> p = packets(run(2 + 4));
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[1][1], 0x00);        // 512: the cycle's packet
    EXPECT_EQ(p[2][1], 0xFF);        // 1023 from the next cycle on
    EXPECT_EQ(p[2][13] & 0x03, 3);
}

TEST_F(J6Pro, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ((intptr_t)J6PRO_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_CURRENT_ID), 0u);
    EXPECT_EQ(J6PRO_Cmds(PROTOCMD_GETOPTIONS), 0u);
    start(PROTOCMD_INIT);
    EXPECT_EQ((intptr_t)J6PRO_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(CYRF6936, 0);
    EXPECT_EQ((intptr_t)J6PRO_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset


// Bytes 1-4 of the data packet: the low 8 bits of value * 512 / 10000 + 512.
static Bytes low_bytes(const std::vector<int32_t> &ch)
{
    Bytes b;
    for (int i = 0; i < 4; i++) {
        int32_t v = ch[i] * 512 / 10000 + 512;
        b.push_back((uint8_t)(std::min(std::max(v, 0), 1023) & 0xFF));
    }
    return b;
}

TEST(J6ProHandset, StickModelSendsFourPacketsPerCycle)
{
    std::string m = "name=Sticks\nmixermode=Advanced\n[radio]\nprotocol=J6Pro\nnum_channels=6\ntx_power=150mW\n\n";
    const char *src[4] = {"AIL", "ELE", "THR", "RUD"};
    for (int i = 0; i < 4; i++)
        m += "[channel" + std::to_string(i + 1) + "]\ntemplate=simple\n[mixer]\nsrc=" + src[i]
           + "\ndest=Ch" + std::to_string(i + 1) + "\n\n";
    HeadlessRun r = RunModelHeadless(m, "trace-spi trace.txt\nwait 1000\nchannels\nkey r 3\nwait 100\nchannels\nwait 30\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Module is not defined"), std::string::npos) << r.out;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = low_bytes(ParseChannels(lines[0]));
    Bytes after = low_bytes(ParseChannels(lines[1]));
    ASSERT_NE(before, after) << "the aileron stick moved nothing";

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CYRF6936", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].bytes, (Bytes{0xA8, 0x02}));             // the chip set-up comes first
    std::vector<unsigned> times;
    std::vector<Bytes> sent;
    Bytes channels;
    for (const radio::TraceLine &t : trace) {
        EXPECT_EQ(t.module, "CYRF6936");
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80)
            channels.push_back(t.bytes[1]);
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0) {
            times.push_back(t.ms);
            sent.push_back(Bytes(t.bytes.begin() + 2, t.bytes.begin() + 6));
        }
    }
    ASSERT_GT(channels.size(), 80u + 8);
    for (size_t k = 80; k < channels.size(); k++)                // after the scan: 8, 13, 18, 8
        EXPECT_EQ(channels[k], (Bytes{8, 13, 18, 8})[(k - 80) % 4]) << k;
    ASSERT_GT(sent.size(), 150u);
    for (size_t k = 0; k + 4 < times.size(); k += 4) {
        unsigned cycle = times[k + 4] - times[k];
        EXPECT_TRUE(cycle >= 24 && cycle <= 25) << k << ": " << cycle;
        EXPECT_LE(times[k + 3] - times[k], 11u);
    }
    EXPECT_EQ(sent.front(), before);
    EXPECT_EQ(sent.back(), after);
    for (const Bytes &p : sent)
        EXPECT_TRUE(p == before || p == after);
}
