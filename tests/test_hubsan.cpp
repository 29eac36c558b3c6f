// Hubsan over the A7105: set-up, session id and channel, the bind handshake
// (and the desktop chip's endless repetition of it), the H107, plus, H301 and
// H501 packet formats with their start-up packets and announcements, the
// checksum, telemetry frames, cadence and options, as bytes on the bus.
// Every expected value is worked out here from the packet formats.
#include <gtest/gtest.h>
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

#define PACKET_LEN 16
#define SID_123456 0xC6CF010Fu     // session id of fixed id 123456; channel 90
#define CH_123456 90

class Hubsan : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(A7105, PROTOCOL_HUBSAN, 11);
        Model.fixed_id = 123456;
        ASSERT_TRUE(radio::set_option("Telemetry", "Off"));
        MIXER_Init();
        TELEMETRY_Init();
        PROTOCOL_SetBindState(0);
    }
    void start(const char *format, ProtoCmds cmd = PROTOCMD_INIT)
    {
        ASSERT_TRUE(radio::set_option("Format", format));
        HUBSAN_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
};

// Bytes 0-14 and the checksum that makes all 16 add up to 0 modulo 256.
static Bytes summed(Bytes p)
{
    unsigned sum = 0;
    for (uint8_t b : p)
        sum += b;
    p.push_back((uint8_t)((256 - sum % 256) % 256));
    return p;
}

static Bytes be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

static std::vector<Bytes> setup_traffic()
{
    return {a7105::id_write(0x55201041), {0x01, 0x63}, {0x03, 0x0F}, {0x0D, 0x05}, {0x0E, 0x04},
            {0x15, 0x2B}, {0x18, 0x62}, {0x19, 0x80}, {0x1C, 0x0A}, {0x1F, 0x07}, {0x20, 0x17},
            {0x29, 0x47}, {0xA0},
            {0x02, 0x01}, {0x42}, {0x62}, {0x64},     // IF calibration, then both results read
            {0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x65},
            {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x65},
            {0x0B, 0x33}, {0x0C, 0x31}, {0x28, 0x0D}, {0xA0}};
}

TEST_F(Hubsan, H107StartSetsUpAndBindsWithoutTimeLimit)
{
    start("H107");
    EXPECT_EQ(radio::bytes_of(radio::take()), setup_traffic());
    EXPECT_EQ(radio::resets(A7105), 1);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Hubsan, H301StartGoesStraightToDataUnderTheSessionId)
{
    start("H301");
    std::vector<Bytes> expect = setup_traffic();
    expect.push_back(a7105::id_write(SID_123456));
    expect.push_back({0x1F, 0x0F});
    EXPECT_EQ(radio::bytes_of(radio::take()), expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

struct SessionCase {
    const char *name;
    uint32_t fixed_id, sessionid;
    uint8_t channel;
};

class HubsanSession : public Hubsan, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(HubsanSession, SessionIdAndChannelAreTheSameAtEveryStart)
{
    const SessionCase &c = GetParam();
    Model.fixed_id = c.fixed_id;
    for (int i = 0; i < 2; i++) {
        start("H107");
        std::vector<Bytes> t = run(1);
        std::vector<Bytes> p = packets(t, PACKET_LEN);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0][1], c.channel);
        EXPECT_EQ(Bytes(p[0].begin() + 2, p[0].begin() + 6), be32(c.sessionid));
        EXPECT_EQ(packet_channels(t), Bytes{c.channel});
        radio::reset();
    }
}

// The generator from 0xB2C54A2F, the fixed id's bytes (lowest first) when set,
// four zero bytes; the channel is entry sessionid mod 12 of 20, 30, ... 130.
INSTANTIATE_TEST_SUITE_P(Ids, HubsanSession, ::testing::Values(
    SessionCase{"NoFixedId", 0, 0xAD9244D5, 110},
    SessionCase{"FixedId123456", 123456, SID_123456, CH_123456},
    SessionCase{"FixedId1", 1, 0x2A02AAB3, 50}),
    [](const ::testing::TestParamInfo<SessionCase> &i) { return std::string(i.param.name); });

static Bytes h107_bind_packet(uint8_t step)
{
    return summed(cat({{step, CH_123456}, be32(SID_123456), {0x08, 0xE4, 0xEA, 0x9E, 0x50}, be32(0xDB042679)}));
}

TEST_F(Hubsan, H107OnTheDesktopChipKeepsRepeatingItsLastBindSteps)
{
    start("H107");
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12 + 3 * 100, &d);
    // Steps 1-8: every reply "arrives" (the desktop chip reads 0) but the quad's
    // last answer never says 9, so steps 7 and 8 repeat for ever.
    std::vector<unsigned> expect = {3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 15000};
    for (int i = 0; i < 100; i++)
        expect.insert(expect.end(), {3000, 4500, 15000});
    EXPECT_EQ(d, expect);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 104u);
    EXPECT_EQ(p[0], h107_bind_packet(1));
    EXPECT_EQ(p[1], h107_bind_packet(3));
    EXPECT_EQ(p[2], h107_bind_packet(1));
    for (size_t k = 3; k < p.size(); k++)
        ASSERT_EQ(p[k], h107_bind_packet(9)) << k;
    EXPECT_EQ(packet_channels(t), Bytes(104, CH_123456));
    EXPECT_EQ(radio::count(t, a7105::id_write(0)), 1);   // step 5 takes the (zero) reply id
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Hubsan, BindStepTrafficSendsListensAndReads)
{
    start("H107");
    radio::take();
    std::vector<Bytes> t = run(3);
    std::vector<Bytes> expect = {{0xA0}, cat({{0xE0, 0x05}, h107_bind_packet(1)}), {0x0F, CH_123456}, {0xD0},
                                 {0x40}, {0x0B, 0x31}, {0x0C, 0x33}, {0xC0},        // sent: listen
                                 {0x0B, 0x33}, {0x0C, 0x31}, {0x40}, {0xF0}};       // a reply: read it
    a7105::append(expect, std::vector<Bytes>(16, {0x45}));
    EXPECT_EQ(t, expect);
}

TEST_F(Hubsan, MissingReplyGoesBackToTheFirstStep)
{
    start("H107");
    radio::answer(A7105, 0x40, {0x00, 0x01});   // sent at once; then nothing received
    std::vector<unsigned> d;
    std::vector<Bytes> p = packets(run(4, &d), PACKET_LEN);
    EXPECT_EQ(d, (std::vector<unsigned>{3000, 4500, 4500, 3000}));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1][0], 1);
}

TEST_F(Hubsan, H107BindEndsWhenTheQuadAnswersNineAndDataFollows)
{
    Bytes replies(16 * 3, 0x00);
    replies[16 + 2] = 0x11;   // the second reply names the id to use: 0x11223344
    replies[16 + 3] = 0x22;
    replies[16 + 4] = 0x33;
    replies[16 + 5] = 0x44;
    Bytes last(16, 0x00);
    last[1] = 9;
    replies.insert(replies.end(), last.begin(), last.end());
    start("H107");
    radio::answer(A7105, 0x45, replies);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(12, &d);
    EXPECT_EQ(d.back(), 28000u);
    EXPECT_EQ(radio::count(t, a7105::id_write(0x11223344)), 1);
    EXPECT_EQ(t.back(), (Bytes{0x1F, 0x0F}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // Data: power first, the announcement, then start-up packets; the fifth
    // packet of every five goes out on channel + 35.
    t = run(8 * 6, &d);
    EXPECT_EQ(t[0], (Bytes{0x28, 0x0D}));
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 6u);
    Bytes h107_tail = cat({{0x64}, be32(0xDB042679)});
    EXPECT_EQ(p[0], summed(cat({{0x40, 0x16, 0xFD, 0x82, 0x7F, 0, 0x7F, 0, 0x80, 0x02}, h107_tail})));
    EXPECT_EQ(p[1], summed(cat({{0x20, 0, 0x80, 0, 0x7F, 0, 0x7F, 0, 0x80, 0x0E}, h107_tail})));
    EXPECT_EQ(packet_channels(t), (Bytes{90, 90, 90, 90, 90 + 35, 90}));
}

TEST_F(Hubsan, H107FallsBackToTheSecondChipIdAndItsHandshake)
{
    // Twenty passes through the first steps without a reply switch the chip id.
    Bytes modes;
    for (int i = 0; i < 19; i++)
        modes.insert(modes.end(), {0x00, 0x01});
    start("H107");
    radio::answer(A7105, 0x40, modes);
    std::vector<Bytes> t = run(3 * 19 + 1);
    EXPECT_EQ(radio::count(t, a7105::id_write(0xAA201041)), 1);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 20u);
    Bytes base = cat({{0x01, CH_123456}, be32(SID_123456)});
    EXPECT_EQ(p[19], summed(cat({base, Bytes(9, 0)})));   // the second id's first packet
    // Then steps 2-6, and step 7 carrying its handshake counter until it reads 9.
    std::vector<unsigned> d;
    t = run(8 + 10 * 3 - 1, &d);
    p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0], summed(cat({{0x03, CH_123456}, be32(SID_123456), {0, 0x62, 0x16}, Bytes(6, 0)})));
    const Bytes sid = be32(SID_123456);
    for (int k = 0; k < 10; k++) {
        // The counter takes the session id's first byte.
        Bytes step7 = summed(cat({{0x09, CH_123456, (uint8_t)k}, Bytes(sid.begin() + 1, sid.end()),
                                  {0, 0x62, 0x16}, Bytes(6, 0)}));
        EXPECT_EQ(p[2 + k], step7) << k;
    }
    EXPECT_EQ(d.back(), 4500u);
    EXPECT_EQ(t.back(), (Bytes{0x1F, 0x0F}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // The plus format: announcement (its byte 3 then set to 0x64), start-up packets.
    p = packets(run(8 * 2), PACKET_LEN);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], summed({0x40, 0x16, 0xFD, 0x64, 0x7F, 0x64, 0x7F, 0x64, 0x80, 0x06, 0x19, 0, 0x5C, 0, 0x49}));
    EXPECT_EQ(p[1], summed({0x20, 0, 0x80, 0x64, 0x80, 0x64, 0x80, 0x64, 0x80, 0x06, 0x19, 0, 0x5C, 0, 0x49}));
}

TEST_F(Hubsan, H301SticksAnnouncementAndExactly99StartUpPackets)
{
    Channels[0] = 0;        // aileron 128
    Channels[1] = -10000;   // elevator 0, sent inverted: 255
    Channels[2] = 10000;    // throttle 256: limited to 255
    Channels[3] = 10000;    // rudder 255, sent inverted: 0
    Channels[4] = 1;        // LED on
    start("H301");
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(8 * 102, &d);
    for (size_t k = 0; k < d.size(); k++)
        ASSERT_EQ(d[k], k % 8 ? 1000u : 3000u) << k;
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 102u);
    Bytes tail = {0x18, 0, 0x5C, 0, 0xF6};
    // 5885 MHz = 0x16FD; the announcement carries the switch flags.
    EXPECT_EQ(p[0], summed(cat({{0x40, 0x16, 0xFD, 0x82, 0x00, 0, 0xFF, 0, 0x80, 0x10}, tail})));
    for (int k = 1; k <= 99; k++)
        ASSERT_EQ(p[k], summed(cat({{0x20, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x80, 0x02}, tail}))) << k;
    EXPECT_EQ(p[100], p[0]);
    EXPECT_EQ(p[101], summed(cat({{0x20, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x80, 0x10}, tail})));
    EXPECT_EQ(packet_channels(t), Bytes(102, CH_123456));
    // Telemetry off: the seven steps after a packet only switch back to transmit at the end.
    std::vector<Bytes> one = run(8);
    EXPECT_EQ(std::vector<Bytes>(one.begin() + 4, one.end()), (std::vector<Bytes>{{0x0B, 0x33}, {0x0C, 0x31}}));
}

struct FlagCase {
    const char *name;
    const char *format;
    std::vector<int> on;   // channels (1-based) above centre
    uint8_t byte9, byte13;
};

class HubsanFlags : public Hubsan, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(HubsanFlags, SwitchFlagsAfterTheStartUpPackets)
{
    const FlagCase &c = GetParam();
    for (int n : c.on)
        Channels[n - 1] = 1;
    start(c.format);
    std::vector<Bytes> p = packets(run(8 * 102), PACKET_LEN);
    ASSERT_EQ(p.size(), 102u);
    EXPECT_EQ(p[101][9], c.byte9);
    EXPECT_EQ(p[101][13], c.byte13);
}

INSTANTIATE_TEST_SUITE_P(Formats, HubsanFlags, ::testing::Values(
    FlagCase{"H301None", "H301", {}, 0x00, 0x00},
    FlagCase{"H301Led", "H301", {5}, 0x10, 0x00},
    FlagCase{"H301Stabilise", "H301", {6}, 0x02, 0x00},
    FlagCase{"H301Video", "H301", {8}, 0x01, 0x00},
    FlagCase{"H301ReturnHome", "H301", {10}, 0x40, 0x00},
    FlagCase{"H501None", "H501", {}, 0x02, 0x00},
    FlagCase{"H501LedVideoHomeGps", "H501", {5, 8, 10, 11}, 0x02 | 0x04 | 0x01 | 0x20 | 0x80, 0x00},
    FlagCase{"H501Headless", "H501", {9}, 0x02 | 0x40, 0x02},
    FlagCase{"H501AltitudeSnapshot", "H501", {6, 7}, 0x02, 0x08 | 0x01}),
    [](const ::testing::TestParamInfo<FlagCase> &i) { return std::string(i.param.name); });

TEST_F(Hubsan, H501StartUpPacketsAndItsClearedTenthAndTwentiethPackets)
{
    Channels[2] = 10000;
    Channels[8] = 1;   // headless: not shown during start-up
    start("H501");
    std::vector<Bytes> p = packets(run(8 * 130), PACKET_LEN);
    ASSERT_EQ(p.size(), 130u);
    Bytes cleared8 = summed(cat({{0xE8}, Bytes(14, 0)}));
    Bytes cleared9 = summed(cat({{0xE9}, Bytes(14, 0)}));
    // The announcements (packets 0 and 100) restart the count at 1.
    for (int k : {9, 29, 49, 69, 89, 109, 129})
        EXPECT_EQ(p[k], cleared8) << k;
    for (int k : {19, 39, 59, 79, 99, 119})
        EXPECT_EQ(p[k], cleared9) << k;
    EXPECT_EQ(p[0], summed({0x40, 0x16, 0xFD, 0x00, 0x7F, 0, 0x7F, 0, 0x80, 0x42, 0, 0, 0, 0x02, 0}));
    EXPECT_EQ(p[1], summed({0x20, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0x06, 0, 0, 0, 0x00, 0}));
    EXPECT_EQ(p[100], p[0]);
    EXPECT_EQ(p[101], summed({0x20, 0, 0xFF, 0, 0x7F, 0, 0x7F, 0, 0x80, 0x42, 0, 0, 0, 0x02, 0}));
}

TEST_F(Hubsan, H501BindStaysWithTheFirstChipIdAndItsOwnPackets)
{
    Bytes modes;
    for (int i = 0; i < 25; i++)
        modes.insert(modes.end(), {0x00, 0x01});
    start("H501", PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    radio::answer(A7105, 0x40, modes);
    std::vector<Bytes> t = run(3 * 25);
    EXPECT_EQ(radio::count(t, a7105::id_write(0xAA201041)), 0);
    std::vector<Bytes> p = packets(t, PACKET_LEN);
    ASSERT_EQ(p.size(), 25u);
    EXPECT_EQ(p[0], summed(cat({{0x01, CH_123456}, be32(SID_123456), Bytes(9, 0)})));
}

struct FrameCase {
    const char *name;
    Bytes frame;         // the 16 bytes in the FIFO
    bool taken;
};

class HubsanTelemetry : public Hubsan, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(HubsanTelemetry, BatteryFramesWithAValidChecksum)
{
    const FrameCase &c = GetParam();
    ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    start("H301");
    run(8);
    radio::answer(A7105, 0x45, cat({{c.frame[0]}, c.frame}));   // the type byte first, then the frame
    run(8);
    EXPECT_EQ(Telemetry.value[TELEM_VUZE_VOLT1], c.taken ? c.frame[13] : 0);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT1), c.taken ? 1 : 0);
}

// Bytes 0-14 of this frame add up to 0xE34; its checksum is (256 - 0x34) mod 256 = 0xCC.
static Bytes e34_frame(uint8_t type, uint8_t check)
{
    Bytes f = {type, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x60, check};
    f[0] = type;
    if (type == 0xE7)   // 0xE7 is 6 more than 0xE1: take it off byte 14
        f[14] = 0x5A;
    return f;
}

INSTANTIATE_TEST_SUITE_P(Frames, HubsanTelemetry, ::testing::Values(
    FrameCase{"E1", summed({0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A, 0}), true},
    FrameCase{"E7", summed({0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0}), true},
    FrameCase{"ChecksumOfASumEndingIn34", e34_frame(0xE1, 0xCC), true},
    FrameCase{"E7SumEndingIn34", e34_frame(0xE7, 0xCC), true},
    FrameCase{"BadChecksum", e34_frame(0xE1, 0xCD), false},
    FrameCase{"OtherType", summed({0xE2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A, 0}), false}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

TEST_F(Hubsan, TelemetryStepsListenAndReadTheFifo)
{
    ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    start("H301");
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(8, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{3000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));
    // After the packet: the transmission has ended, so listen; then each step
    // reads what came in (a first byte that is no telemetry type ends it).
    std::vector<Bytes> step1(t.begin() + 5, t.begin() + 13);   // after power, standby and the packet
    EXPECT_EQ(step1, (std::vector<Bytes>{{0x40}, {0x0B, 0x31}, {0x0C, 0x33}, {0xC0},
                                         {0x40}, {0xF0}, {0x45}, {0xC0}}));
    EXPECT_EQ(radio::count(t, {0x40}), 8);
    EXPECT_EQ(std::vector<Bytes>(t.end() - 2, t.end()), (std::vector<Bytes>{{0x0B, 0x33}, {0x0C, 0x31}}));
}

TEST_F(Hubsan, ReceiverStillBusyMeansNothingIsRead)
{
    ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    start("H301");
    run(1);
    radio::idle_answer(A7105, 0x01);   // a reception never completes
    std::vector<Bytes> t = run(7);
    EXPECT_EQ(radio::count(t, {0x40}), 10 + 7 * 10);   // each wait gives up after ten reads
    EXPECT_EQ(radio::count(t, {0xF0}), 0);
}

TEST_F(Hubsan, ChangedVideoFrequencyIsAnnouncedWithTheNextPacket)
{
    start("H301");
    run(8 * 3);
    ASSERT_TRUE(radio::set_option("vTX MHz", 5745));   // 0x1671
    std::vector<Bytes> p = packets(run(8 * 2), PACKET_LEN);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(Bytes(p[0].begin(), p[0].begin() + 4), (Bytes{0x40, 0x16, 0x71, 0x82}));
    EXPECT_EQ(p[1][0], 0x20);
}

TEST_F(Hubsan, VideoFrequencyZeroBecomes5885)
{
    Model.proto_opts[1] = 0;
    HUBSAN_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[1], 5885);
    Model.proto_opts[1] = 0;
    start("H301");
    EXPECT_EQ(Model.proto_opts[1], 5885);
}

TEST_F(Hubsan, ChipThatNeverCalibratesLeavesTheTimerStopped)
{
    radio::answer(A7105, 0x40 | 0x22, Bytes(5, 0x10));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(radio::set_option("Format", "H107"));
    HUBSAN_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: A7105 failed its set-up 5 times, Hubsan4 stays stopped\n");
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::resets(A7105), 5);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Hubsan, CommandAnswers)
{
    ASSERT_TRUE(radio::set_option("Format", "H107"));
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    ASSERT_TRUE(radio::set_option("Format", "H501"));
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_CURRENT_ID), 0u);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_VUZE);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    const char *const *opts = (const char *const *)HUBSAN_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "H107", "H301", "H501", nullptr, "vTX MHz", "5645", "5945", "5", nullptr,
                            "Telemetry", "On", "Off", nullptr, nullptr};
    for (size_t i = 0; i < sizeof(expect) / sizeof(expect[0]); i++) {
        if (expect[i])
            EXPECT_STREQ(opts[i], expect[i]) << i;
        else
            EXPECT_EQ(opts[i], nullptr) << i;
    }
    start("H301");
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_DEINIT), 1u);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(A7105, 0);
    EXPECT_EQ((intptr_t)HUBSAN_Cmds(PROTOCMD_RESET), -1);
}

// The handset: an H301 model starts without a bind and sends a packet every
// 10 ms carrying the aileron value that `channels` prints.
TEST(HubsanHandset, ModelTransmitsItsChannelsAtThePacketRate)
{
    HeadlessRun r = a7105::run_model(
        a7105::model_file("protocol=Hubsan4\nnum_channels=11\nfixed_id=123456\ntx_power=150mW\n",
                          "Format=H301\nvTX MHz=5885\nTelemetry=Off\n"),
        a7105::stick_script());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    int before = 128 + a7105::channel_value(lines[0], 1) * 128 / 10000;
    int after = 128 + a7105::channel_value(lines[1], 1) * 128 / 10000;
    ASSERT_NE(before, after);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "A7105", &stray);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(trace[0].bytes, a7105::id_write(0x55201041));
    std::vector<a7105::TimedPacket> p = a7105::trace_packets(trace, PACKET_LEN);
    ASSERT_GT(p.size(), 90u);
    for (size_t k = 1; k < p.size(); k++)
        EXPECT_EQ(p[k].ms - p[k - 1].ms, 10u) << k;
    EXPECT_EQ(p[0].bytes[0], 0x40);
    EXPECT_EQ(p.front().bytes[8], before);
    EXPECT_EQ(p.back().bytes[8], after);
    for (const auto &pkt : p) {
        unsigned sum = 0;
        for (uint8_t b : pkt.bytes)
            sum += b;
        EXPECT_EQ(sum % 256, 0u);
        EXPECT_TRUE(pkt.bytes[8] == before || pkt.bytes[8] == after);
    }
}
