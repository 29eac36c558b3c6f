// SLT over the nRF24L01: set-up, the id and its 15 hop channels with
// collisions moved up by 7 (and an id whose collisions cannot all be moved),
// the frame cycle and the id announced every 100 frames at the lowest power,
// frame bytes at and beyond the ends, the bounded wait for the chip's "sent"
// report, and the headless handset. Values worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

class Slt : public NrfProtocolTest {
protected:
    Slt() : NrfProtocolTest(PROTOCOL_SLT, SLT_Cmds, 6) {}
    // Past the second stage and the first announcement: the next call builds a frame.
    void fly(uint32_t fixed_id = 0)
    {
        start(fixed_id);
        run(2);
    }
};

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): tx_id = the state
// high byte first. Channels per byte t (u the next byte, base 3 for the
// first two, 16 after): (t & 0x3F), (t >> 2), (t >> 4) + ((u & 3) << 4),
// (t >> 6) + ((u & 0x0F) << 2), each + base; a channel equal to an earlier
// one moves up by 7, 77 down from 80 on.
struct SltId {
    uint32_t fixed_id;
    Bytes tx_id;
    Bytes hops;
    const char *line;
};
// raw 48 46 45 13 21 39 12 21 20 33 36 37 37 69 45: three collisions move up once
const SltId id0 = {0, {0xAD, 0x92, 0x44, 0xD5}, {48, 46, 45, 13, 21, 39, 12, 28, 20, 33, 36, 37, 44, 69, 52},
                   "Using id:AD9244D5 fh: 30 2E 2D 0D 15 27 0C 1C 14 21 24 25 2C 45 34 \n"};
// raw ... 61 at the end: 68 and 75 are taken, 82 wraps to 5
const SltId id3 = {3, {0x3E, 0x5C, 0xD1, 0xDE}, {65, 18, 6, 51, 31, 26, 24, 8, 33, 68, 61, 75, 46, 71, 5}, nullptr};
const SltId id123456 = {123456, {0xC6, 0xCF, 0x01, 0x0F}, {9, 52, 63, 66, 18, 54, 31, 10, 17, 16, 64, 76, 38, 19, 48},
                        nullptr};
// tx_id 00 00 20 8F: eight channels start at 3 and the last one's whole
// orbit of eleven (24, 31, ... 17) is taken, so it stays a duplicate
// instead of searching for ever
const SltId full = {3652729019u, {0x00, 0x00, 0x20, 0x8F},
                    {3, 10, 17, 24, 31, 38, 45, 52, 48, 59, 66, 76, 73, 51, 24}, nullptr};

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Four 10-bit values and two bytes.
Bytes frame(const std::vector<uint16_t> &v, uint8_t c5 = 128, uint8_t c6 = 128)
{
    Bytes f;
    uint8_t hi = 0;
    for (int i = 0; i < 4; i++) {
        f.push_back(v[i] & 0xFF);
        hi |= ((v[i] >> 8) & 3) << (2 * i);
    }
    f.push_back(hi);
    f.push_back(c5);
    f.push_back(c6);
    return f;
}

const std::vector<uint16_t> centre(4, 512);

TEST_F(Slt, StartSets250KbpsFourByteAddressesBank1Set2AndTheId)
{
    start(0);
    EXPECT_EQ(radio::first_delay(), 50000u);
    std::vector<Bytes> expect = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x01}, {0x23, 0x02}, {0x24, 0x00}, {0x27, 0x70}, {0x31, 4},
        {0x26, 0x27}, {0x26, 0x23}, {0x2A, 0xC3, 0xC3, 0xAA, 0x55}, {0xE2},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.push_back(with_command(0x30, id0.tx_id));
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(printed(), std::string("Trying to switch banks\nBK2421 detected\n") + id0.line);
}

class SltIds : public Slt, public ::testing::WithParamInterface<SltId> {};

TEST_P(SltIds, FramesWalkTheFifteenHopChannels)
{
    const SltId &id = GetParam();
    fly(id.fixed_id);
    std::vector<Bytes> t = run(3 * 16);
    Bytes hops = id.hops;
    hops.push_back(id.hops[0]);
    EXPECT_EQ(radio::nrf::channels(t), hops);
}

INSTANTIATE_TEST_SUITE_P(Ids, SltIds, ::testing::Values(id0, id3, id123456, full));

TEST_F(Slt, SecondStageThenTheIdOnTheBindAddressAtTheLowestPower)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    std::vector<Bytes> expect = {{0xE1}};
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(t, expect);
    t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x26, 0x21}, {0x30, 0x7E, 0xB8, 0x63, 0xA9}, {0x25, 80}, {0xE1}, {0x27, 0x70},
                                     with_command(0xA0, id0.tx_id), {0x07, 0xFF}, {0x26, 0x23},
                                     with_command(0x30, id0.tx_id)}));
    EXPECT_EQ(d, (std::vector<unsigned>{150, 19000}));
}

TEST_F(Slt, EachFrameGoesThreeTimes1MsApartAndFramesFollowEvery22Ms)
{
    fly();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(3, &d);
    Bytes w = with_command(0xA0, frame(centre));
    EXPECT_EQ(t, (std::vector<Bytes>{{0x25, 48}, {0xE1}, {0x27, 0x70}, w,
                                     {0x07, 0xFF}, {0xE1}, {0x27, 0x70}, w,
                                     {0x07, 0xFF}, {0xE1}, {0x27, 0x70}, w}));
    EXPECT_EQ(d, (std::vector<unsigned>{1000, 1000, 20000}));
}

TEST_F(Slt, TheIdIsAnnouncedAgainAfterEvery100Frames)
{
    fly();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(300, &d);
    EXPECT_EQ(payloads(t).size(), 300u);
    std::vector<unsigned> expect;
    for (int i = 0; i < 99; i++)
        expect.insert(expect.end(), {1000, 1000, 20000});
    expect.insert(expect.end(), {1000, 1000, 1000});
    EXPECT_EQ(d, expect);
    t = run(1, &d);
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{id0.tx_id}));
    EXPECT_EQ(d.back(), 19000u);
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{frame(centre)}));
}

struct FrameCase {
    const char *name;
    int ch;
    int32_t value;
    Bytes frame;
};

class SltFrames : public Slt, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SltFrames, SticksAreTenBitValuesAndChannels5And6Bytes)
{
    const FrameCase &c = GetParam();
    fly();
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{c.frame}));
}

INSTANTIATE_TEST_SUITE_P(Values, SltFrames, ::testing::Values(
    FrameCase{"AileronHigh", 1, 10000, frame({1023, 512, 512, 512})},
    FrameCase{"AileronBeyondHigh", 1, 15000, frame({1023, 512, 512, 512})},
    FrameCase{"ElevatorLow", 2, -10000, frame({512, 1, 512, 512})},          // -511.5 truncates to -511
    FrameCase{"ThrottleJustBelowCentre", 3, -1, frame({512, 512, 512, 512})},
    FrameCase{"RudderStep", 4, 20, frame({512, 512, 512, 513})},
    FrameCase{"Channel5High", 5, 10000, frame(centre, 255, 128)},
    FrameCase{"Channel5Low", 5, -10000, frame(centre, 1, 128)},
    FrameCase{"Channel6BeyondLow", 6, -12000, frame(centre, 128, 1)}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

TEST_F(Slt, WaitForSentIsTwentyReadsThenTheFrameGoesAnyway)
{
    fly();
    run(1);
    radio::idle_answer(NRF24L01, 0x0E);       // never "sent"
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 20);
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{frame(centre)}));
    radio::idle_answer(NRF24L01, -1);
    radio::answer(NRF24L01, 0x07, {0x0E, 0x0E, 0x2E});
    t = run(1);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 3);
    EXPECT_EQ(payloads(t).size(), 1u);
}

TEST_F(Slt, BindWaitsAreBoundedToo)
{
    fly();
    run(299);
    radio::idle_answer(NRF24L01, 0x0E);
    std::vector<Bytes> t = run(1);            // the last send of frame 100, then the announcement
    t = run(1);
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 40);   // before and after the id
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{id0.tx_id}));
}

TEST_F(Slt, PowerChangeIsWrittenWhenTheHopsWrap)
{
    fly();
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(3 * 14);
    EXPECT_TRUE(radio::nrf::reg_writes(t, 0x06).empty());
    t = run(3);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x27}));
}

TEST_F(Slt, CommandsAnswerSixChannelsAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
}

TEST(SltHandset, ModelSendsEachFrameThreeTimesEvery22Ms)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("SLT", 6, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    EXPECT_NE(h.run.out.find(id0.line), std::string::npos);
    auto from = [](const std::vector<int32_t> &ch) {
        auto c = [&](int n) {
            int32_t v = ch[n - 1];
            return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
        };
        std::vector<uint16_t> v;
        for (int i = 1; i <= 4; i++)
            v.push_back((uint16_t)(c(i) * 1023 / 20000 + 512));
        return frame(v, (uint8_t)(c(5) * 255 / 20000 + 128), (uint8_t)(c(6) * 255 / 20000 + 128));
    };
    Bytes before = from(h.channels[0]), after = from(h.channels[1]);
    ASSERT_NE(before, after);
    std::vector<TimedPayload> frames;
    for (const auto &p : h.payloads)
        if (p.bytes.size() == 7)
            frames.push_back(p);
    ASSERT_GT(frames.size(), 3u * 40);
    EXPECT_EQ(h.payloads[0].bytes, id0.tx_id);
    EXPECT_EQ(frames.front().bytes, before);
    EXPECT_EQ(frames.back().bytes, after);
    size_t k = 0;
    for (; k + 2 < frames.size(); k += 3) {
        EXPECT_EQ(frames[k + 1].bytes, frames[k].bytes);
        EXPECT_EQ(frames[k + 2].bytes, frames[k].bytes);
        EXPECT_EQ(frames[k + 1].ms - frames[k].ms, 1u);
        EXPECT_EQ(frames[k + 2].ms - frames[k + 1].ms, 1u);
        if (k >= 3) {
            EXPECT_EQ(frames[k].ms - frames[k - 3].ms, 22u) << k;
        }
    }
}

}  // namespace
