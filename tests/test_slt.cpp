// SLT over the nRF24L01: set-up, ids and hop lists (collisions, wrapping and
// a full orbit), the 7-byte control frame at the ends of the sticks, the
// three sends per frame and the id announced every 100 frames, the bounded
// wait for the chip's "sent" report and the headless handset, as bytes on
// the bus. Every value is worked out here from the frame format.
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
// bits 24-31, 16-23, 8-15, 0-7 of the state. Hop channel 4i from byte i (t)
// and byte i + 1 (u), base 3 for bytes 0-1 and 16 for bytes 2-3:
// (t & 63) + base, (t >> 2) + base, (t >> 4) + (u & 3) * 16 + base,
// (t >> 6) + (u & 15) * 4 + base; a channel already taken moves up by 7,
// 80 and above wrapping to 3.
struct Ids {
    const char *name;
    uint32_t fixed_id;
    Bytes tx_id;
    Bytes hops;
    const char *line;
};

// AD 92 44 D5: channels 7 (21), 12 (37) and 14 (45) collide: 28, 44, 52
const Ids ids0 = {"Id0", 0, {0xAD, 0x92, 0x44, 0xD5},
                  {48, 46, 45, 13, 21, 39, 12, 28, 20, 33, 36, 37, 44, 69, 52},
                  "Using id:AD9244D5 fh: 30 2E 2D 0D 15 27 0C 1C 14 21 24 25 2C 45 34 \n"};
// D3 36 0B FD: the last 79 collides and wraps to 79 + 7 - 77 = 9
const Ids ids1234abcd = {"Id1234ABCD", 0x1234ABCD, {0xD3, 0x36, 0x0B, 0xFD},
                         {22, 55, 48, 30, 57, 16, 54, 47, 27, 18, 32, 68, 77, 79, 9},
                         "Using id:D3360BFD fh: 16 37 30 1E 39 10 36 2F 1B 12 20 44 4D 4F 09 \n"};
// 47 19 EA BE: the last 75 collides and wraps to 5
const Ids ids37 = {"Id37", 37, {0x47, 0x19, 0xEA, 0xBE},
                   {10, 20, 23, 40, 28, 9, 36, 43, 58, 74, 62, 75, 78, 63, 5},
                   "Using id:4719EABE fh: 0A 14 17 28 1C 09 24 2B 3A 4A 3E 4B 4E 3F 05 \n"};
// 37 A5 FF FF: seven channels of 79 and five more of the same orbit
// (9, 16, ... 79, eleven channels): the sixth 79 takes its last free channel,
// the seventh finds all eleven taken and stays a duplicate.
const Ids ids_full_orbit = {"FullOrbit", 10531528, {0x37, 0xA5, 0xFF, 0xFF},
                            {58, 16, 22, 23, 40, 44, 61, 65, 79, 9, 30, 37, 51, 72, 79},
                            "Using id:37A5FFFF fh: 3A 10 16 17 28 2C 3D 41 4F 09 1E 25 33 48 4F \n"};

const uint8_t TX_DONE = 0x2E;     // STATUS with TX_DS
const uint8_t NOT_SENT = 0x0E;    // STATUS with neither flag

Bytes frame_centred() { return {0x00, 0x00, 0x00, 0x00, 0xAA, 0x80, 0x80}; }

Bytes with(uint8_t first, const Bytes &rest)
{
    Bytes b = {first};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

class Slt : public NrfProtocolTest {
protected:
    Slt() : NrfProtocolTest(PROTOCOL_SLT, SLT_Cmds, 6) {}
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT)
    {
        begin(fixed_id, cmd, 50000);
    }
};

// ------------------------------------------------------------- set-up

TEST_F(Slt, StartSetsUpFourByteAddressesAt250kbpsTheBank1Set2AndTheId)
{
    start(0);
    std::vector<Bytes> expect = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x01}, {0x23, 0x02}, {0x24, 0x00}, {0x27, 0x70}, {0x31, 4},
        {0x26, 0x27}, {0x26, 0x23},                             // 250 kbps, then 10 mW
        {0x2A, 0xC3, 0xC3, 0xAA, 0x55}, {0xE2},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.push_back({0x30, 0xAD, 0x92, 0x44, 0xD5});
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), std::string("Trying to switch banks\nBK2421 detected\n") + ids0.line);
}

TEST_F(Slt, BindStartsAlikeAndBothAnswerAutoBind)
{
    start(0, PROTOCMD_BIND);
    std::vector<Bytes> bound = bytes_of(radio::take());
    start(0, PROTOCMD_INIT);
    EXPECT_EQ(bytes_of(radio::take()), bound);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
}

TEST_F(Slt, FirstCallSwitchesToTransmitThenTheIdGoesOutAtLowestPowerOnChannel80)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = {{0xE1}};
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(t, expect);

    // the desktop chip's STATUS reads 0xFF: "sent" at the first read
    t = run(1, &d);
    expect = {{0x26, 0x21}, {0x30, 0x7E, 0xB8, 0x63, 0xA9}, {0x25, 80}, {0xE1}, {0x27, 0x70},
              {0xA0, 0xAD, 0x92, 0x44, 0xD5}, {0x07, 0xFF}, {0x26, 0x23}, {0x30, 0xAD, 0x92, 0x44, 0xD5}};
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{150, 19000}));
}

// ------------------------------------------------ ids and hop lists

class SltIds : public Slt, public ::testing::WithParamInterface<Ids> {};

TEST_P(SltIds, IdIsAnnouncedAndFramesWalkTheFifteenHopChannels)
{
    const Ids &id = GetParam();
    start(id.fixed_id);
    std::vector<Bytes> set_up = bytes_of(radio::take());
    EXPECT_EQ(set_up.back(), with(0x30, id.tx_id));
    EXPECT_NE(printed().find(id.line), std::string::npos);

    std::vector<Bytes> t = run(2 + 16 * 3);
    Bytes expect = {80};
    expect.insert(expect.end(), id.hops.begin(), id.hops.end());
    expect.push_back(id.hops[0]);
    EXPECT_EQ(radio::nrf::channels(t), expect);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 1u + 16 * 3);
    EXPECT_EQ(p[0], id.tx_id);
    EXPECT_EQ(p[1], frame_centred());
}

INSTANTIATE_TEST_SUITE_P(FixedIds, SltIds, ::testing::Values(ids0, ids1234abcd, ids37, ids_full_orbit),
    [](const ::testing::TestParamInfo<Ids> &i) { return std::string(i.param.name); });

// ---------------------------------------------------- control frames

struct FrameCase {
    const char *name;
    uint8_t num_channels;
    int32_t ch[6];
    Bytes frame;
};

class SltFrame : public Slt, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SltFrame, FrameCarriesTenBitSticksAndTwoSwitchBytes)
{
    const FrameCase &c = GetParam();
    Model.num_channels = c.num_channels;
    for (int i = 0; i < 6; i++)
        Channels[i] = c.ch[i];
    start(0);
    run(2);
    std::vector<Bytes> p = payloads(run(3));
    ASSERT_EQ(p.size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(p[i], c.frame) << "send " << i;
}

INSTANTIATE_TEST_SUITE_P(Frames, SltFrame, ::testing::Values(
    // sticks v * 1023 / 20000 + 512: 0 -> 512 (0x200), -100 % -> 1, +100 % -> 1023;
    // bits 9-8 of sticks 1-4 in bits 1-0, 3-2, 5-4, 7-6 of byte 4;
    // switches v * 255 / 20000 + 128: 0 -> 128, -100 % -> 1, +100 % -> 255
    FrameCase{"Centred", 6, {}, {0x00, 0x00, 0x00, 0x00, 0xAA, 0x80, 0x80}},
    FrameCase{"AllLow", 6, {-10000, -10000, -10000, -10000, -10000, -10000}, {1, 1, 1, 1, 0x00, 1, 1}},
    FrameCase{"AllHigh", 6, {10000, 10000, 10000, 10000, 10000, 10000},
              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    FrameCase{"BeyondTheEndsIsClamped", 6, {-15000, 15000, -32000, 32000, -12000, 12000},
              {0x01, 0xFF, 0x01, 0xFF, 0b11001100, 1, 255}},
    // 5000 -> 255 + 512 = 0x2FF; -5000 -> -255 + 512 = 0x101; +-1 -> 512;
    // switches 5000 -> 63 + 128 = 0xBF, -5000 -> -63 + 128 = 0x41
    FrameCase{"HalfWayAndOneStep", 6, {5000, -5000, 1, -1, 5000, -5000},
              {0xFF, 0x01, 0x00, 0x00, 0b10100110, 0xBF, 0x41}},
    FrameCase{"SwitchesAboveTheChannelCountAreCentred", 4, {0, 0, 0, 0, 10000, -10000},
              {0x00, 0x00, 0x00, 0x00, 0xAA, 0x80, 0x80}},
    FrameCase{"OversizedChannelCountIsSix", 40, {0, 0, 0, 0, 10000, -10000},
              {0x00, 0x00, 0x00, 0x00, 0xAA, 0xFF, 0x01}}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

TEST_F(Slt, EachSendOfAFrameWaitsForTheChipFlushesAndClearsTheFlags)
{
    start(0);
    run(2 + 3);
    // frame 2 on hop channel 46; each send polls once for the one before it
    std::vector<Bytes> t = run(3);
    Bytes f = with(0xA0, frame_centred());
    std::vector<Bytes> send = {{0x07, 0xFF}, {0xE1}, {0x27, 0x70}, f};
    std::vector<Bytes> expect = {{0x25, 46}};
    for (int i = 0; i < 3; i++)
        expect.insert(expect.end(), send.begin(), send.end());
    EXPECT_EQ(t, expect);
}

TEST_F(Slt, StickMovedBetweenFramesReachesTheNextFrameOnly)
{
    start(0);
    run(2 + 1);
    Channels[0] = 10000;
    std::vector<Bytes> p = payloads(run(2 + 1));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], frame_centred());
    EXPECT_EQ(p[1], frame_centred());
    EXPECT_EQ(p[2], (Bytes{0xFF, 0x00, 0x00, 0x00, 0xAB, 0x80, 0x80}));
}

// ------------------------------------------------------------ cadence

TEST_F(Slt, FramesGoThreeTimes1MsApartEvery22MsAndTheIdEvery100Frames)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(2 + 300 + 2, &d);
    std::vector<unsigned> expect = {150, 19000};
    for (int f = 1; f <= 100; f++) {
        expect.insert(expect.end(), {1000, 1000});
        expect.push_back(f == 100 ? 1000 : 20000);
    }
    expect.insert(expect.end(), {19000, 1000});
    EXPECT_EQ(d, expect);
    // 22 ms a frame, 20 ms for the id between frame 100 and 101
    unsigned frame_us = 0;
    for (int i = 2; i < 5; i++)
        frame_us += expect[i];
    EXPECT_EQ(frame_us, 22000u);

    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 1u + 300 + 1 + 1);
    EXPECT_EQ(p[0], ids0.tx_id);
    EXPECT_EQ(p[301], ids0.tx_id);
    EXPECT_EQ(p[302], frame_centred());
    // the bind channel, the hops in turn, the bind channel after frame 100
    Bytes ch = radio::nrf::channels(t);
    ASSERT_EQ(ch.size(), 1u + 100 + 1 + 1);
    EXPECT_EQ(ch[0], 80);
    for (int f = 0; f < 100; f++)
        EXPECT_EQ(ch[1 + f], ids0.hops[f % 15]) << f;
    EXPECT_EQ(ch[101], 80);
    EXPECT_EQ(ch[102], ids0.hops[100 % 15]);
}

TEST_F(Slt, PowerChangeWaitsForTheHopListToWrapOrTheNextId)
{
    start(0);
    run(2 + 3);
    Model.tx_power = TXPOWER_150mW;     // 0 dBm: RF_SETUP 0x27
    std::vector<Bytes> t = run(14 * 3 - 1);
    EXPECT_TRUE(radio::nrf::reg_writes(t, 0x06).empty());
    t = run(1);                         // the third send of frame 15 wraps the hops
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x27}));
    t = run(84 * 3);                    // frames 16 to 99: the power stays
    EXPECT_TRUE(radio::nrf::reg_writes(t, 0x06).empty());

    // frame 100, then the id at the lowest power (-18 dBm: 0x21) and back
    // to the model's, changed meanwhile to 30 mW (-6 dBm: 0x25)
    Model.tx_power = TXPOWER_30mW;
    t = run(3 + 1);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x21, 0x25}));
    EXPECT_EQ(payloads(t).back(), ids0.tx_id);
}

// ------------------------------------------ waiting for the chip's report

TEST_F(Slt, AChipThatNeverReportsSentIsPolledTwentyTimesThenTheProtocolCarriesOn)
{
    radio::idle_answer(NRF24L01, NOT_SENT);
    start(0);
    printed();
    std::vector<Bytes> t = run(2);
    // the id waits after it is written (nothing was pending before)
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 20);
    EXPECT_EQ(payloads(t).size(), 1u);
    EXPECT_EQ(t.back(), with(0x30, ids0.tx_id));

    // frames 1-100 and the id again: every send but the first polls twenty
    // times for the one before, then goes anyway; the id also after itself
    std::vector<unsigned> d;
    t = run(300 + 1, &d);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 299 * 20 + 2 * 20);
    EXPECT_EQ(payloads(t).size(), 300u + 1);
    std::vector<unsigned> expect;
    for (int f = 1; f <= 100; f++)
        expect.insert(expect.end(), {1000u, 1000u, f == 100 ? 1000u : 20000u});
    expect.push_back(19000);
    EXPECT_EQ(d, expect);
    EXPECT_EQ(printed(), "Packet not sent yet\n");
}

TEST_F(Slt, AReportAfterAFewPollsEndsTheWait)
{
    start(0);
    run(2);
    radio::answer(NRF24L01, 0x07, {NOT_SENT, NOT_SENT, TX_DONE});
    // frame 1: the first send has nothing pending, the second finds the
    // first reported sent at the third poll
    std::vector<Bytes> t = run(2);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 3);
    EXPECT_EQ(payloads(t).size(), 2u);
}

// ---------------------------------------------------------- commands

TEST_F(Slt, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(SLT_Cmds(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ((intptr_t)SLT_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_GETOPTIONS), 0u);
    Model.fixed_id = 77;
    EXPECT_EQ(SLT_Cmds(PROTOCMD_CURRENT_ID), 77u);
}

TEST_F(Slt, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    radio::take();
    EXPECT_EQ((intptr_t)SLT_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)SLT_Cmds(PROTOCMD_RESET), 1);
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

const char *const slt_model =
    "name=SLT plane\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=SLT\n"
    "num_channels=6\n"
    "tx_power=10mW\n"
    "fixed_id=123456\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

using radio::channel_of;

// The four sticks of a frame, by hand: v * 1023 / 20000 + 512, clamped.
Bytes sticks(const std::string &line)
{
    Bytes f(5, 0);
    for (int i = 0; i < 4; i++) {
        int32_t v = channel_of(line, i + 1);
        v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
        int32_t s = v * 1023 / 20000 + 512;
        f[i] = s & 0xFF;
        f[4] |= (uint8_t)((s >> 8) << (2 * i));
    }
    return f;
}

TEST(SltHandset, ModelAnnouncesItsIdThenSendsEachFrameThreeTimesEvery22Ms)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", slt_model}});
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key q 3\n"
                                "key r 2\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 50\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = sticks(lines[0]), after = sticks(lines[1]);
    ASSERT_NE(before, after);
    // fixed id 123456: C6 CF 01 0F
    const Bytes tx_id = {0xC6, 0xCF, 0x01, 0x0F};
    EXPECT_EQ(LinesStartingWith(r.out, "Using id:C6CF010F fh: ").size(), 1u) << r.out;

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> traffic;
    for (const auto &t : trace)
        traffic.push_back(t.bytes);
    EXPECT_GE(radio::nrf::find(traffic, {0x2A, 0xC3, 0xC3, 0xAA, 0x55}), 0);

    std::vector<unsigned> frame_times;
    std::vector<Bytes> frames;
    int ids = 0;
    for (size_t i = 0; i < trace.size(); i++) {
        const Bytes &b = trace[i].bytes;
        if (b.size() == 5 && b[0] == 0xA0 && Bytes(b.begin() + 1, b.end()) == tx_id) {
            ids++;
        } else if (b.size() == 8 && b[0] == 0xA0) {
            frames.push_back(Bytes(b.begin() + 1, b.end()));
            frame_times.push_back(trace[i].ms);
        }
    }
    EXPECT_EQ(ids, 1);                   // 1.15 s: fewer than 100 frames
    ASSERT_GT(frames.size(), 3u * 40);
    // three sends a frame, 1 ms apart, frames 22 ms apart (on 1 ms ticks)
    for (size_t k = 0; k + 3 <= frames.size(); k += 3) {
        EXPECT_EQ(frames[k], frames[k + 1]) << k;
        EXPECT_EQ(frames[k], frames[k + 2]) << k;
        EXPECT_EQ(frame_times[k + 1] - frame_times[k], 1u) << k;
        EXPECT_EQ(frame_times[k + 2] - frame_times[k + 1], 1u) << k;
        if (k + 3 < frames.size()) {
            EXPECT_EQ(frame_times[k + 3] - frame_times[k], 22u) << k;
        }
    }
    EXPECT_EQ(Bytes(frames.front().begin(), frames.front().begin() + 5), before);
    EXPECT_EQ(Bytes(frames.back().begin(), frames.back().begin() + 5), after);
}

}  // namespace
