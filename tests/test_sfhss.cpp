// S-FHSS over the CC2500: register block, calibration pass, id, hop code and
// hop sequence, the bit packing of the channels, cadence, trims and power,
// as bytes on the bus. The callback is called directly; every value is worked
// out here from the packet format.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include "radio/hand_ids.h"
#include "headless_model.h"
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "misc.h"

using radio::Bytes;
using radio::run;
using radio::bytes_of;

static const Bytes INIT_VALUES = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00,
    0x5C, 0x4E, 0xC4, 0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D,
    0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B, 0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};
#define SEED_AFTER_START 0xB2C54A2Fu   // the shared generator's initial state
#define FIRST_RAND32     0x9DBF054Au   // the first rand32() from it

static std::vector<Bytes> packets(const std::vector<Bytes> &t) { return radio::bursts(t, 0x7F, 13); }

// The 10-bit values of a packet: a, b, c, d, read back from their bit fields.
static std::vector<int> values(const Bytes &p)
{
    return {((p[5] & 1) << 9) | (p[6] << 1) | (p[7] >> 7),
            ((p[7] & 0x1F) << 5) | (p[8] >> 3),
            ((p[8] & 1) << 9) | (p[9] << 1) | (p[10] >> 7),
            ((p[10] & 0x1F) << 5) | (p[11] >> 3)};
}

// A seed of the shared generator whose next rand32() mod 28 is code.
static uint32_t seed_for_code(int code)
{
    for (uint32_t s = 1;; s++) {
        if (radio::hand_lfsr(s, 0) % 28 == (uint32_t)code)
            return s;
    }
}

class Sfhss : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::fit_model(CC2500, PROTOCOL_SFHSS, 8);
        PROTOCOL_Load(1);
        MIXER_Init();
        rand_seed = SEED_AFTER_START;
    }
    void start(uint32_t fixed_id = 0)
    {
        Model.fixed_id = fixed_id;
        SFHSS_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
    void start_and_calibrate(uint32_t fixed_id = 0)
    {
        start(fixed_id);
        run(31);
    }
};

TEST_F(Sfhss, StartWritesTheRegisterBlockInOneBurstThenTransmitModeAndPower)
{
    start();
    Bytes block = {0x40};
    block.insert(block.end(), INIT_VALUES.begin(), INIT_VALUES.end());
    EXPECT_EQ(bytes_of(radio::take()),
              (std::vector<Bytes>{{0x36}, block, {0x00, 0x2F}, {0x02, 0x6F}, {0x3E, 0xA9}}));
    EXPECT_EQ(radio::resets(CC2500), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);   // binds by listening: no dialog
}

TEST_F(Sfhss, CalibrationPassKeepsEachHopsRegistersForTheFastTuning)
{
    start();
    Bytes cal;
    for (int i = 0; i < 90; i++)
        cal.push_back((uint8_t)(i + 1));
    radio::answer(CC2500, 0xE3, cal);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(31, &d);
    EXPECT_EQ(d, std::vector<unsigned>(31, 2000));
    // Hop position p is radio channel p * 6 + 16: tune and calibrate, then read
    // FSCAL3..FSCAL1 back on the next call.
    std::vector<Bytes> expect = {{0x36}, {0x0A, 16}, {0x33}};
    for (int p = 0; p < 30; p++) {
        expect.push_back({0xE3, 0, 0, 0});
        if (p < 29) {
            expect.push_back({0x36});
            expect.push_back({0x0A, (uint8_t)((p + 1) * 6 + 16)});
            expect.push_back({0x33});
        }
    }
    EXPECT_EQ(t, expect);

    // The first packet goes out on position 0 with its stored registers.
    t = run(1);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], (Bytes{0x36}));
    EXPECT_EQ(t[1], (Bytes{0x0A, 16}));
    EXPECT_EQ(t[2], (Bytes{0x63, 1, 2, 3}));
    EXPECT_EQ(t[3], (Bytes{0x3B}));
    EXPECT_EQ(t[4].size(), 14u);
    EXPECT_EQ(t[5], (Bytes{0x35}));
}

TEST_F(Sfhss, TwoPacketsPerHopEvery6800Microseconds)
{
    start_and_calibrate();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(9, &d);
    EXPECT_EQ(d, (std::vector<unsigned>{1650, 2000, 3150, 1650, 2000, 3150, 1650, 2000, 3150}));
    EXPECT_EQ(packets(t).size(), 6u);
}

TEST_F(Sfhss, PacketCarriesIdPositionCodeAndTheChannelsInTenBitFields)
{
    Channels[0] = 10000;    // a = 496 - 410 = 86  = 00 0101 0110
    Channels[1] = 0;        // b = 496         = 01 1111 0000
    Channels[2] = -10000;   // c = 496 + 410 = 906 = 11 1000 1010
    Channels[3] = 5000;     // d = 496 - 205 = 291 = 01 0010 0011
    start_and_calibrate();
    std::vector<Bytes> p = packets(run(2));
    ASSERT_EQ(p.size(), 2u);
    // fhss_code = 0x9DBF054A mod 28 = 10 = 010 10: bits 2-4 are 2, bits 0-1 are 2.
    ASSERT_EQ(FIRST_RAND32 % 28, 10u);
    Bytes expect = {0x81, p[0][1], p[0][2], 0x00, 0x00,
                    0x02,              // position 0 << 3, 0x02, bit 9 of a (0)
                    0x2B,              // bits 1-8 of a: 86 >> 1 = 43
                    0x20 | 0x0F,       // bit 0 of a (0), 0x20, bits 5-9 of b: 496 >> 5 = 15
                    0x80 | 0x02 | 1,   // bits 0-4 of b (16) << 3, 0x02, bit 9 of c
                    0xC5,              // bits 1-8 of c: (906 >> 1) & 0xFF = 453 & 0xFF
                    0x20 | 0x09,       // bit 0 of c (0), 0x20, bits 5-9 of d: 291 >> 5 = 9
                    0x18 | 0x02,       // bits 0-4 of d (3) << 3, bits 2-4 of the code
                    0x80 | 0x02};      // bits 0-1 of the code << 6, state 2
    EXPECT_EQ(p[0], expect);
    // Channels 5-8 all at 0 (496): state 11 in the last byte.
    Bytes second = {0x81, p[0][1], p[0][2], 0, 0, 0x02, 0xF8, 0x2F, 0x82, 0xF8, 0x2F, 0x82, 0x80 | 0x0B};
    EXPECT_EQ(p[1], second);
}

struct ValueCase {
    const char *name;
    int32_t channel;
    int value;
};

class SfhssValues : public Sfhss, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SfhssValues, ChannelScalesDownFrom906To86AndIsLimitedFirst)
{
    Channels[0] = GetParam().channel;
    start_and_calibrate();
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(values(p[0])[0], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Channels, SfhssValues, ::testing::Values(
    ValueCase{"Full", 10000, 86},
    ValueCase{"Centre", 0, 496},
    ValueCase{"FullNegative", -10000, 906},
    ValueCase{"BeyondFullIsLimited", 15000, 86},
    ValueCase{"BeyondFullNegativeIsLimited", -20000, 906},
    ValueCase{"Truncated", -400, 512}),   // 496 + 16.4 truncated
    [](const ::testing::TestParamInfo<ValueCase> &i) { return std::string(i.param.name); });

TEST_F(Sfhss, HighBitOfTheFirstValueSitsBesideThePosition)
{
    Channels[0] = -400;   // a = 0x200
    start_and_calibrate();
    // With code 10 (step 12) the fourth hop is position 5: 0 -> 12 -> 24 -> 36 - 31.
    std::vector<Bytes> p = packets(run(3 * 4));
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[6][5], (5 << 3) | 0x02 | 1);   // 0x2B
}

struct HopCase {
    const char *name;
    int code;
    std::vector<int> positions;
};

class SfhssHops : public Sfhss, public ::testing::WithParamInterface<HopCase> {};

TEST_P(SfhssHops, HopStepIsTheCodePlusTwoSkippingPosition30)
{
    const HopCase &c = GetParam();
    rand_seed = seed_for_code(c.code);
    start_and_calibrate();
    int hops = (int)c.positions.size();
    std::vector<Bytes> t = run(3 * hops);
    Bytes chans = radio::writes_of(t, 0x0A);
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(chans.size(), (size_t)(2 * hops));
    ASSERT_EQ(p.size(), (size_t)(2 * hops));
    for (int k = 0; k < hops; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chans[2 * k], c.positions[k] * 6 + 16);
        EXPECT_EQ(chans[2 * k + 1], c.positions[k] * 6 + 16);
        EXPECT_EQ(p[2 * k][5] >> 3, c.positions[k]);
        // The code: bits 2-4 in byte 11, bits 0-1 on top of byte 12.
        EXPECT_EQ(p[2 * k][11] & 0x07, (c.code >> 2) & 0x07);
        EXPECT_EQ(p[2 * k][12] >> 6, c.code & 0x03);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, SfhssHops, ::testing::Values(
    // Step 2: the even positions, then 28 + 2 = 30 steps once more to 32 - 31 = 1;
    // 27 + 2 = 29 needs no wrap.
    HopCase{"Code0", 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 1, 3, 5, 7, 9,
                         11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 0}},
    // Step 29: 0 + 29 = 29; 29 + 29 = 58 - 31 = 27; 27 + 29 = 56 - 31 = 25.
    HopCase{"Code27", 27, {0, 29, 27, 25, 23}},
    // Step 12: 36 - 31 = 5, 41 - 31 = 10, 34 - 31 = 3.
    HopCase{"Code10", 10, {0, 12, 24, 5, 17, 29, 10, 22, 3}}),
    [](const ::testing::TestParamInfo<HopCase> &i) { return std::string(i.param.name); });

TEST_F(Sfhss, EveryStartCalibratesAgainAndDrawsTheNextCode)
{
    start_and_calibrate();
    uint32_t second = radio::hand_lfsr(FIRST_RAND32, 0) % 28;
    start();
    EXPECT_EQ(run(31).size(), 3u + 30 + 29 * 3);   // the whole calibration pass again
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][11] & 0x07, (second >> 2) & 0x07);
    EXPECT_EQ(p[0][12] >> 6, second & 0x03);
}

// The id as the protocol defines it: the low 16 bits of the derived value,
// bit 0 first, behind the inverse of bit 0; a run of more than seven equal
// bits has its last bit inverted.
static Bytes hand_tx_id(uint32_t fixed_id)
{
    uint32_t r = radio::hand_serial_id(fixed_id) & 0xFFFF;
    std::string bits(1, (r & 1) ? '0' : '1');
    int run = 0;
    for (int i = 0; i < 16; i++) {
        bits += ((r >> i) & 1) ? '1' : '0';
        size_t n = bits.size();
        if (bits[n - 1] != bits[n - 2]) {
            run = 0;
        } else if (++run > 6) {
            bits[n - 1] = bits[n - 1] == '1' ? '0' : '1';
            run = 0;
        }
    }
    uint32_t v = (uint32_t)std::stoul(bits.substr(1), nullptr, 2);
    return {(uint8_t)(v >> 8), (uint8_t)v};
}

TEST_F(Sfhss, TxIdComesFromTheSerialNumberAndFixedIdWithoutLongRuns)
{
    for (uint32_t id : {0u, 1u, 123456u, 999999u}) {
        SCOPED_TRACE(id);
        rand_seed = SEED_AFTER_START;
        start_and_calibrate(id);
        std::vector<Bytes> p = packets(run(1));
        ASSERT_EQ(p.size(), 1u);
        Bytes tx = hand_tx_id(id);
        EXPECT_EQ(p[0][1], tx[0]);
        EXPECT_EQ(p[0][2], tx[1]);
        uint16_t v = (uint16_t)(p[0][1] << 8 | p[0][2]);
        int longest = 1, cur = 1;
        for (int b = 1; b < 16; b++) {
            cur = ((v >> b) & 1) == ((v >> (b - 1)) & 1) ? cur + 1 : 1;
            longest = std::max(longest, cur);
        }
        EXPECT_LE(longest, 8);
        EXPECT_EQ(SFHSS_Cmds(PROTOCMD_CURRENT_ID), id);
    }
}

TEST_F(Sfhss, TrimsAndPowerFollowAtTheTuneStepOnly)
{
    start_and_calibrate();
    ASSERT_TRUE(radio::set_option("Freq-Fine", 5));
    ASSERT_TRUE(radio::set_option("Freq-Coarse", -3));
    Model.tx_power = TXPOWER_100mW;
    std::vector<Bytes> t = run(2);   // both packets of the hop
    EXPECT_TRUE(radio::writes_of(t, 0x0C).empty());
    EXPECT_TRUE(radio::writes_of(t, 0x3E).empty());
    t = run(1);                      // the tune step
    // Fine trim as it is; coarse trim - 60 as a byte: -63 = 0xC1.
    EXPECT_EQ(t, (std::vector<Bytes>{{0x0C, 0x05}, {0x0F, 0xC1}, {0x3E, 0xFE}}));
    EXPECT_EQ(run(3).size(), 12u);   // nothing changed: two packets, no follow-up writes
}

TEST_F(Sfhss, AllEightChannelsGoOutWhateverTheModelsCount)
{
    Model.num_channels = 3;
    for (int i = 0; i < 8; i++)
        Channels[i] = 10000;
    start_and_calibrate();
    std::vector<Bytes> p = packets(run(2));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(values(p[1]), (std::vector<int>{86, 86, 86, 86}));
}

TEST_F(Sfhss, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(SFHSS_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((intptr_t)SFHSS_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    const char *const *opts = (const char *const *)SFHSS_Cmds(PROTOCMD_GETOPTIONS);
    ProtoOption o;
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 2);
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Freq-Fine");
    EXPECT_TRUE(o.numeric);
    EXPECT_EQ(o.min, -127);
    EXPECT_EQ(o.max, 127);
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 1, &o));
    EXPECT_STREQ(o.name, "Freq-Coarse");
    start();
    EXPECT_EQ((intptr_t)SFHSS_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(CC2500, 0);
    EXPECT_EQ((intptr_t)SFHSS_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset

static const char SFHSS_MODEL[] =
    "name=S-FHSS test\n[radio]\nprotocol=S-FHSS\nnum_channels=8\ntx_power=10mW\n\n"
    "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
    "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
    "[safety]\nAIL=zero\n";

TEST(SfhssHandset, ModelTransmitsItsChannelsTwicePerHop)
{
    HeadlessRun r = RunModelHeadless(SFHSS_MODEL, "trace-spi trace.txt\nwait 1000\nchannels\n"
                                                         "key e 3\nwait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    ASSERT_NE(before[1], after[1]);   // the elevator moved
    auto scaled = [](const std::vector<int32_t> &ch) {
        std::vector<int> v;
        for (int i = 0; i < 4; i++)
            v.push_back(496 - std::max(-10000, std::min(10000, ch[i])) * 410 / 10000);
        return v;
    };

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CC2500", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    for (const auto &t : trace)
        EXPECT_EQ(t.module, "CC2500");
    // Set-up: idle, then the register block in one burst.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0].bytes, (Bytes{0x36}));
    EXPECT_EQ(trace[1].bytes.size(), 40u);
    int calibrations = 0;
    std::vector<unsigned> times;
    std::vector<std::vector<int>> firsts;
    for (const auto &t : trace) {
        calibrations += t.bytes == Bytes{0x33};
        if (t.bytes.size() == 14 && t.bytes[0] == 0x7F) {
            times.push_back(t.ms);
            if ((t.bytes[13] & 0x3F) == 0x02)   // channels 1-4
                firsts.push_back(values(Bytes(t.bytes.begin() + 1, t.bytes.end())));
        }
    }
    EXPECT_EQ(calibrations, 30);
    ASSERT_GT(times.size(), 200u);
    // Two packets every 6.8 ms.
    double span = times.back() - times.front();
    EXPECT_NEAR((double)(times.size() - 1), span * 2 / 6.8, 2.0);
    ASSERT_FALSE(firsts.empty());
    EXPECT_EQ(firsts[firsts.size() / 4], scaled(before));
    EXPECT_EQ(firsts.back(), scaled(after));
}
