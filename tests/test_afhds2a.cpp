// AFHDS-2A over the A7105: set-up, the manufacturer id line, transmitter ids
// and hop lists, sticks, settings and failsafe packets in their rotation, the
// two-way bind, telemetry frames into the store, cadence and options, as
// bytes on the bus. Every expected value is worked out here from the formats.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "a7105_traffic.h"
#include "headless_run.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"

using radio::Bytes;
using radio::run;
using radio::cat;
using a7105::packets;
using a7105::packet_channels;
using a7105::word;

#define PACKET_LEN 38
#define FRAME_LEN  37

static const Bytes REGS = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, 0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F,
    0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F,
};

// Ids of the fixed serial number AA BB CC DD EE FF 11 22 33 44 55 66, worked
// through the generator steps of the id algorithm.
static const Bytes TXID_0 = {0xFD, 0x25, 0xF9, 0x71};                 // fixed_id 0
static const Bytes HOPS_0 = {28, 128, 30, 114, 94, 144, 120, 18, 150, 118, 26, 76, 62, 78, 138, 164};
static const Bytes TXID_123456 = {0x85, 0x21, 0x24, 0xE4};
static const Bytes HOPS_123456 = {2, 126, 16, 40, 158, 86, 4, 124, 46, 10, 90, 68, 80, 156, 52, 92};

static const Bytes RXID = {0x12, 0x34, 0xAB, 0xCD};

class Afhds2a : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(A7105, PROTOCOL_AFHDS2A, 8);
        Model.fixed_id = 123456;
        ASSERT_TRUE(radio::set_option("Servo Hz", 50));
        ASSERT_TRUE(radio::set_option("RX ID", 0x1234));
        ASSERT_TRUE(radio::set_option("RX ID2", (int16_t)0xABCD));
        MIXER_Init();
        TELEMETRY_Init();
        PROTOCOL_SetBindState(0);
    }
    void start(ProtoCmds cmd = PROTOCMD_INIT)
    {
        testing::internal::CaptureStdout();
        AFHDS2A_Cmds(cmd);
        out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 50000u);
    }
    std::string out;
};

TEST_F(Afhds2a, StartPrintsTheManufacturerIdSetsUpAndCalibrates)
{
    start();
    EXPECT_EQ(out, "Manufacturer id: AABBCCDDEEFF112233445566\r\n");
    std::vector<Bytes> expect = {a7105::id_write(0x5475C52A)};
    a7105::append(expect, a7105::table_writes(REGS));
    a7105::append(expect, {{0xA0}, {0x0B, 0x33}, {0x0C, 0x31},
                           {0x02, 0x01}, {0x42}, {0x42}, {0x62},
                           {0x24, 0x13}, {0x26, 0x3B},
                           {0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
                           {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
                           {0x25, 0x0A}, {0x0B, 0x33}, {0x0C, 0x31}, {0x28, 0x0D}, {0xA0},
                           {0x0B, 0x33}, {0x0C, 0x31}});
    EXPECT_EQ(radio::bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(A7105), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

struct IdCase {
    const char *name;
    uint32_t txid;        // Transmitter.txid (the serial number's source)
    uint32_t fixed_id;
    const char *line;
    Bytes id, hops;
};

class Afhds2aIds : public Afhds2a, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Afhds2aIds, TransmitterIdAndHopList)
{
    const IdCase &c = GetParam();
    Transmitter.txid = c.txid;
    Model.fixed_id = c.fixed_id;
    start();
    EXPECT_EQ(out, c.line);
    std::vector<Bytes> t = run(2 * 16);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 16u);
    EXPECT_EQ(Bytes(p[0].begin() + 1, p[0].begin() + 5), c.id);
    EXPECT_EQ(packet_channels(t), c.hops);
    // Distinct, in 1-168, one parity, at most five in each band.
    Bytes h = c.hops;
    std::sort(h.begin(), h.end());
    EXPECT_EQ(std::adjacent_find(h.begin(), h.end()), h.end());
    int band[4] = {};
    for (uint8_t ch : h) {
        EXPECT_GE(ch, 1);
        EXPECT_LE(ch, 168);
        EXPECT_EQ(ch & 1, h[0] & 1);
        band[ch <= 42 ? 0 : ch <= 85 ? 1 : ch <= 128 ? 2 : 3]++;
    }
    for (int b : band)
        EXPECT_LE(b, 5);
}

INSTANTIATE_TEST_SUITE_P(Ids, Afhds2aIds, ::testing::Values(
    // Seeds 0xBF2DCE91 and 0x87AAB477 (odd): even channels.
    IdCase{"NoFixedId", 0, 0, "Manufacturer id: AABBCCDDEEFF112233445566\r\n", TXID_0, HOPS_0},
    IdCase{"FixedIdMixedIn", 0, 123456, "Manufacturer id: AABBCCDDEEFF112233445566\r\n",
           TXID_123456, HOPS_123456},
    // txid 0x12345678 gives the serial number 1C 83 B8 B7 80 38 95 20 38 15 23 A4;
    // seed 0xBF4CCAF0 (even): odd channels.
    IdCase{"SerialFromTheHardwareFile", 0x12345678, 0, "Manufacturer id: 1C83B8B780389520381523A4\r\n",
           {0xBE, 0x56, 0x82, 0x49},
           {147, 117, 37, 47, 81, 19, 97, 105, 145, 67, 101, 89, 157, 39, 163, 71}}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(Afhds2a, NormalStartSendsSticksThenSettingsThenSticksAndListensBetween)
{
    Channels[0] = 10000;    // 1994
    Channels[1] = -10000;   // 1000
    Channels[2] = 15000;    // 2242: limited to 2125
    Channels[3] = -15000;   // 752: limited to 875
    Channels[8] = 10000;    // beyond the model's 8 channels: 1500
    start();
    radio::take();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(6, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{1700, 2150, 1700, 2150, 1700, 2150}));
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0][0], 0x58);
    EXPECT_EQ(Bytes(p[0].begin() + 1, p[0].begin() + 9), cat({TXID_123456, RXID}));
    EXPECT_EQ(word(p[0], 9), 1994u);
    EXPECT_EQ(word(p[0], 11), 1000u);
    EXPECT_EQ(word(p[0], 13), 2125u);
    EXPECT_EQ(word(p[0], 15), 875u);
    for (int k = 4; k < 14; k++)
        EXPECT_EQ(word(p[0], 9 + 2 * k), k < 8 ? 1497u : 1500u) << k;
    EXPECT_EQ(p[0][37], 0x00);
    EXPECT_EQ(p[1][0], 0xAA);   // packet_count 0 divides by 1313
    EXPECT_EQ(p[2][0], 0x58);
    EXPECT_EQ(packet_channels(t), (Bytes{HOPS_123456[0], HOPS_123456[1], HOPS_123456[2]}));
    // A transmission, its receive check, then the listening step.
    std::vector<Bytes> first(t.begin(), t.begin() + 12);
    Bytes burst = cat({{0xE0, 0x05}, p[0]});
    EXPECT_EQ(first, (std::vector<Bytes>{{0xA0}, {0x0B, 0x33}, {0x0C, 0x31}, burst, {0x0F, HOPS_123456[0]},
                                          {0xD0}, {0x40}, {0xF0}, {0x45},
                                          {0x0B, 0x31}, {0x0C, 0x33}, {0xC0}}));
}

struct SettingsCase {
    const char *name;
    const char *outputs;
    int servo_hz;
    uint8_t ppm, bus;   // bytes 13 and 21
};

class Afhds2aSettings : public Afhds2a, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(Afhds2aSettings, SettingsPacketCarriesRateAndOutputs)
{
    const SettingsCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Outputs", c.outputs));
    ASSERT_TRUE(radio::set_option("Servo Hz", c.servo_hz));
    start();
    Bytes p = packets(run(4), PACKET_LEN)[1];
    Bytes expect = cat({{0xAA}, TXID_123456, RXID, {0xFD, 0xFF, (uint8_t)c.servo_hz, (uint8_t)(c.servo_hz >> 8),
                                                     c.ppm, 0x00}});
    Bytes tail(22, 0xFF);   // bytes 15-36
    tail[18 - 15] = 0x05;
    tail[19 - 15] = 0xDC;
    tail[20 - 15] = 0x05;
    tail[21 - 15] = c.bus;
    expect.insert(expect.end(), tail.begin(), tail.end());
    expect.push_back(0x00);
    EXPECT_EQ(p, expect);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Afhds2aSettings, ::testing::Values(
    SettingsCase{"PwmIbus", "PWM/IBUS", 50, 0, 0xDE},
    SettingsCase{"PpmIbus", "PPM/IBUS", 333, 1, 0xDE},
    SettingsCase{"PwmSbus", "PWM/SBUS", 400, 0, 0xDD},
    SettingsCase{"PpmSbus", "PPM/SBUS", 55, 1, 0xDD}),
    [](const ::testing::TestParamInfo<SettingsCase> &i) { return std::string(i.param.name); });

TEST_F(Afhds2a, SettingsEvery1313PacketsAndFailsafeEvery1569)
{
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;   // (-100 + 100) * 5 + 1000 = 1000
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = 100;    // 2000
    Model.limits[2].failsafe = 50;     // not enabled: 0xFFFF
    Model.limits[9].flags = CH_FAILSAFE_EN;   // beyond the model's 8 channels
    start();
    std::vector<Bytes> p = packets(run(2 * 1575), PACKET_LEN);
    ASSERT_EQ(p.size(), 1575u);
    // The type of packet n follows packet_count n - 1: settings after 0 and 1313,
    // failsafe after 1569.
    for (size_t n = 0; n < p.size(); n++) {
        uint8_t type = n == 1 || n == 1314 ? 0xAA : n == 1570 ? 0x56 : 0x58;
        ASSERT_EQ(p[n][0], type) << n;
    }
    const Bytes &fs = p[1570];
    EXPECT_EQ(Bytes(fs.begin() + 1, fs.begin() + 9), cat({TXID_123456, RXID}));
    EXPECT_EQ(word(fs, 9), 1000u);
    EXPECT_EQ(word(fs, 11), 2000u);
    for (int k = 2; k < 14; k++)
        EXPECT_EQ(word(fs, 9 + 2 * k), 0xFFFFu) << k;
    EXPECT_EQ(fs[37], 0x00);
}

// A frame of 37 bytes: type 0xAA, then the records from byte 9 on; the
// records not given are end marks (0xFF).
static Bytes frame(const Bytes &records)
{
    Bytes f(FRAME_LEN, 0xFF);
    std::fill(f.begin(), f.begin() + 9, 0x00);
    f[0] = 0xAA;
    std::copy(records.begin(), records.end(), f.begin() + 9);
    return f;
}

struct TelemetryCase {
    const char *name;
    uint8_t mode;          // A7105_00_MODE after the listening step
    Bytes fifo;            // what the FIFO reads give
    int32_t volt, rssi;    // the store afterwards (0: untouched)
    uint8_t next_type;     // first byte of the next packet
};

class Afhds2aTelemetry : public Afhds2a, public ::testing::WithParamInterface<TelemetryCase> {};

TEST_P(Afhds2aTelemetry, FramesDecodeIntoTheStore)
{
    const TelemetryCase &c = GetParam();
    start();
    run(4);   // past the settings packet
    radio::answer(A7105, 0x40, {c.mode});
    radio::answer(A7105, 0x45, c.fifo);
    run(2);                   // a packet, its receive check, the listening step
    radio::clear_answers();
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1), c.volt != 0);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI), c.rssi != 0);
    std::vector<Bytes> p = packets(run(1), PACKET_LEN);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][0], c.next_type);
}

static Bytes with_type(const Bytes &f) { return cat({{0xAA}, f}); }   // the one-byte check first

INSTANTIATE_TEST_SUITE_P(Frames, Afhds2aTelemetry, ::testing::Values(
    // Voltage 0x01F4 (bytes 2-3 little-endian) and signal 0x48: RSSI -72.
    TelemetryCase{"VoltageAndSignal", 0x00,
                  with_type(frame({0x00, 0x00, 0xF4, 0x01, 0xFC, 0x00, 0x48, 0x00})), 500, -72, 0x58},
    // 0xFE is skipped; 0xFF ends the list, so the voltage after it is not read.
    TelemetryCase{"OtherTypesSkippedEndStops", 0x00,
                  with_type(frame({0xFE, 0x00, 0x11, 0x22, 0xFC, 0x00, 0x10, 0x00, 0xFF, 0, 0, 0,
                                   0x00, 0x00, 0x99, 0x09})), 0, -16, 0x58},
    // The seventh record is the last one read.
    TelemetryCase{"SeventhRecord", 0x00,
                  with_type(frame({0xFE, 0, 0, 0, 0xFE, 0, 0, 0, 0xFE, 0, 0, 0, 0xFE, 0, 0, 0,
                                   0xFE, 0, 0, 0, 0xFE, 0, 0, 0, 0x00, 0x00, 0x2C, 0x01})), 300, 0, 0x58},
    // First record type 0xFC at byte 9: a request for the settings, not a signal value.
    TelemetryCase{"SettingsRequest", 0x00, with_type(frame({0xFC, 0x00, 0x48, 0x00})), 0, 0, 0xAA},
    // Bits 5-6 of the mode register set: nothing received, nothing read.
    TelemetryCase{"NothingReceived", 0x20, with_type(frame({0x00, 0x00, 0xF4, 0x01})), 0, 0, 0x58},
    // Another first byte: the frame is not read.
    TelemetryCase{"NotATelemetryFrame", 0x00, cat({{0xAB}, frame({0x00, 0x00, 0xF4, 0x01})}), 0, 0, 0x58}),
    [](const ::testing::TestParamInfo<TelemetryCase> &i) { return std::string(i.param.name); });

TEST_F(Afhds2a, ReceiveReadsOneTypeByteThenTheWholeFrame)
{
    start();
    run(4);
    radio::answer(A7105, 0x45, with_type(frame({0x00, 0x00, 0x01, 0x00})));
    std::vector<Bytes> t = run(1);
    std::vector<Bytes> tail(t.end() - 3 - 1 - FRAME_LEN, t.end());
    std::vector<Bytes> expect = {{0x40}, {0xF0}, {0x45}, {0xF0}};
    a7105::append(expect, std::vector<Bytes>(FRAME_LEN, {0x45}));
    EXPECT_EQ(tail, expect);
}

TEST_F(Afhds2a, BindOnTheDesktopChipBindsForEver)
{
    start(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(600, &d);
    for (size_t k = 0; k < d.size(); k++)
        ASSERT_EQ(d[k], k % 2 ? 2150u : 1700u) << k;
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 300u);
    // BIND1, BIND2, BIND3 in turn; channel 0x8C for an even count, 0x0D for an odd one.
    Bytes firsts, nines;
    for (int k = 0; k < 6; k++) {
        firsts.push_back(p[k][0]);
        nines.push_back(p[k][9]);
    }
    EXPECT_EQ(firsts, (Bytes{0xBB, 0xBC, 0xBC, 0xBB, 0xBC, 0xBC}));
    EXPECT_EQ(nines, (Bytes{0x01, 0x00, 0x01, 0x01, 0x00, 0x01}));
    Bytes ch = packet_channels(t);
    for (size_t k = 0; k < ch.size(); k++)
        ASSERT_EQ(ch[k], k % 2 ? 0x0D : 0x8C) << k;
    EXPECT_EQ(p.back()[0] == 0xBB || p.back()[0] == 0xBC, true);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    // Each bind packet is followed by the receive check, the listening step by none.
    EXPECT_EQ(radio::count(t, {0x40}), 300);
    EXPECT_EQ(radio::count(t, {0xC0}), 300);
}

TEST_F(Afhds2a, BindPacketsCarryTheHopListAndTheirStep)
{
    start(PROTOCMD_BIND);
    std::vector<Bytes> p = packets(run(6), PACKET_LEN);
    ASSERT_EQ(p.size(), 3u);
    Bytes ff4(4, 0xFF), ff10(10, 0xFF);
    Bytes b2tail = cat({{0x01, 0x80}, Bytes(8, 0xFF), {0x00}});
    EXPECT_EQ(p[0], cat({{0xBB}, TXID_123456, ff4, {0x01, 0x00}, HOPS_123456, ff10, {0x00}}));
    EXPECT_EQ(p[1], cat({{0xBC}, TXID_123456, ff4, {0x00, 0x00}, HOPS_123456, b2tail}));
    EXPECT_EQ(p[2], cat({{0xBC}, TXID_123456, ff4, {0x01, 0x00}, HOPS_123456, b2tail}));
}

TEST_F(Afhds2a, AcceptedBindReplyStoresTheReceiverIdAndGoesToData)
{
    Model.proto_opts[2] = Model.proto_opts[3] = 0;
    start(PROTOCMD_BIND);
    Bytes reply(FRAME_LEN, 0x00);
    reply[0] = 0xBC;
    std::copy(RXID.begin(), RXID.end(), reply.begin() + 5);
    reply[9] = 0x01;
    radio::answer(A7105, 0x40, {0x1B});
    radio::answer(A7105, 0x45, reply);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150,
                                        1700, 2150}));
    // "RX ID" holds bytes 0-1, "RX ID2" bytes 2-3, the first byte in the high half.
    EXPECT_EQ(Model.proto_opts[2], 0x1234);
    EXPECT_EQ(Model.proto_opts[3], (int16_t)0xABCD);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 6u);
    Bytes bind4 = cat({{0xBC}, TXID_123456, RXID, {0x02, 0x00}, Bytes(16, 0xFF), {0x01, 0x80},
                       Bytes(8, 0xFF), {0x00}});
    for (int k = 1; k <= 4; k++)
        EXPECT_EQ(p[k], bind4) << k;
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Data from hop 1 on with a fresh count: sticks first.
    EXPECT_EQ(p[5][0], 0x58);
    EXPECT_EQ(Bytes(p[5].begin() + 5, p[5].begin() + 9), RXID);
    EXPECT_EQ(packet_channels(t), (Bytes{0x8C, 0x0D, 0x8C, 0x0D, 0x8C, HOPS_123456[1]}));
    p = packets(run(2), PACKET_LEN);
    EXPECT_EQ(p[0][0], 0xAA);
}

TEST_F(Afhds2a, ReplyWithoutAcceptanceKeepsBinding)
{
    start(PROTOCMD_BIND);
    Bytes reply(FRAME_LEN, 0x00);
    reply[0] = 0xBC;
    std::copy(RXID.begin(), RXID.end(), reply.begin() + 5);
    radio::answer(A7105, 0x40, {0x1B});
    radio::answer(A7105, 0x45, reply);
    std::vector<Bytes> p = packets(run(6), PACKET_LEN);
    EXPECT_EQ(Model.proto_opts[2], 0x1234);   // the id is taken all the same
    EXPECT_EQ(p[1][0], 0xBC);
    EXPECT_EQ(p[1][9], 0x00);                  // BIND2, not BIND4
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Afhds2a, ServoRateOutsideItsRangeBecomesFifty)
{
    Model.proto_opts[1] = 0;
    AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[1], 50);
    Model.proto_opts[1] = 401;
    start();   // a model that never asked for its options
    EXPECT_EQ(Model.proto_opts[1], 50);
    Bytes p = packets(run(4), PACKET_LEN)[1];
    EXPECT_EQ(word(p, 11), 50u);
}

TEST_F(Afhds2a, ChannelCountOutsideTheRangeIsClamped)
{
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = 10000;
    Model.num_channels = 0;
    start();
    Bytes p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ(word(p, 9), 1994u);
    EXPECT_EQ(word(p, 11), 1500u);
    radio::reset();
    Model.num_channels = 99;
    start();
    p = packets(run(1), PACKET_LEN)[0];
    EXPECT_EQ(word(p, 9 + 2 * 11), 1994u);
    EXPECT_EQ(word(p, 9 + 2 * 12), 1500u);
}

TEST_F(Afhds2a, ChipThatNeverCalibratesLeavesTheTimerStopped)
{
    radio::answer(A7105, 0x40 | 0x25, Bytes(5, 0x08));   // VCO calibration failed, every time
    testing::internal::CaptureStdout();
    AFHDS2A_Cmds(PROTOCMD_INIT);
    std::string o = testing::internal::GetCapturedStdout();
    EXPECT_EQ(o, "ERROR: A7105 failed its set-up 5 times, AFHDS-2A stays stopped\n");
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::resets(A7105), 5);
}

TEST_F(Afhds2a, CommandAnswers)
{
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_CURRENT_ID), 123456u);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    const char *const *opts = (const char *const *)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
                            "Servo Hz", "50", "400", "5", nullptr,
                            "RX ID", "-32768", "32767", "1", nullptr,
                            "RX ID2", "-32768", "32767", "1", nullptr, nullptr};
    for (size_t i = 0; i < sizeof(expect) / sizeof(expect[0]); i++) {
        if (expect[i])
            EXPECT_STREQ(opts[i], expect[i]) << i;
        else
            EXPECT_EQ(opts[i], nullptr) << i;
    }
    start();
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(A7105, 0);
    EXPECT_EQ((intptr_t)AFHDS2A_Cmds(PROTOCMD_RESET), -1);
}

// The handset: a model with a stored receiver id prints the manufacturer id,
// sets up and sends a sticks packet every 3.85 ms carrying what `channels` prints.
TEST(Afhds2aHandset, ModelTransmitsItsChannelsAtThePacketRate)
{
    HeadlessRun r = a7105::run_model(
        a7105::model_file("protocol=AFHDS-2A\nnum_channels=8\ntx_power=150mW\n",
                          "Servo Hz=50\nRX ID=4660\nRX ID2=-21555\n"),
        a7105::stick_script());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Manufacturer id: AABBCCDDEEFF112233445566\r\n"), std::string::npos) << r.out;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    unsigned before = a7105::channel_value(lines[0], 1) * 497 / 10000 + 1497;
    unsigned after = a7105::channel_value(lines[1], 1) * 497 / 10000 + 1497;
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "A7105", &stray);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(trace[0].bytes, a7105::id_write(0x5475C52A));
    std::vector<a7105::TimedPacket> p = a7105::trace_packets(trace, PACKET_LEN);
    ASSERT_GT(p.size(), 200u);
    EXPECT_EQ(p[0].ms - trace[0].ms, 50u);   // the first packet 50 ms after the set-up
    unsigned span = p.back().ms - p.front().ms;
    EXPECT_NEAR((double)(p.size() - 1), span / 3.85, 1.0);
    EXPECT_EQ(p[1].bytes[0], 0xAA);
    EXPECT_EQ(word(p.front().bytes, 9), before);
    EXPECT_EQ(word(p.back().bytes, 9), after);
    for (const auto &pkt : p) {
        EXPECT_EQ(Bytes(pkt.bytes.begin() + 1, pkt.bytes.begin() + 9), cat({TXID_0, RXID}));
        if (pkt.bytes[0] == 0x58) {
            EXPECT_TRUE(word(pkt.bytes, 9) == before || word(pkt.bytes, 9) == after);
        }
    }
}
