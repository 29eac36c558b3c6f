// What the nRF24L01 protocols share: channel conversions at and beyond the
// ends, the id generator against a bit-by-bit reference, the power write that
// follows the model, the BK2421 check, the XN297 set-up start and the common
// commands, as values and bus bytes worked out here.
#include <gtest/gtest.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "radio/hand_ids.h"
#include "radio/xn297_reference.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"

using radio::Bytes;
using radio::bytes_of;

namespace {

// Base for the shared-helper tests. Standard output is captured for the whole test, so a test
// reads it through printed() and must not start a capture of its own, as googletest allows one at
// a time.
class NrfCommon : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        radio::fit_module(NRF24L01);
        clear_model(1);
        // A known starting power: 10 mW is RF_PWR 1, from which the power test gets its first
        // value.
        Model.tx_power = TXPOWER_10mW;
        MIXER_Init();
        testing::internal::CaptureStdout();
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    // Ends the running capture to get its text, then starts a new one so that TearDown still has a
    // capture to end. Each call returns what was printed since the one before.
    std::string printed()
    {
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return out;
    }
};

// ------------------------------------------------------------- channels

struct ScaleCase {
    const char *name;
    int32_t value;
    int32_t a, b;
    int32_t scaled;        // clamped first
    int32_t raw;           // not clamped
};

class NrfScale : public NrfCommon, public ::testing::WithParamInterface<ScaleCase> {};

// Channel numbers count from 1, so channel 3 is read from Channels[2]. The same value then goes
// straight to NRFPROTO_ScaleValue, which does not clamp, and the two results differ just in the
// cases beyond the ends.
TEST_P(NrfScale, MapsMinus100To100PercentOntoTheRangeTruncatingTowardZero)
{
    const ScaleCase &c = GetParam();
    Channels[2] = c.value;
    EXPECT_EQ(NRFPROTO_Scale(3, c.a, c.b), c.scaled);
    EXPECT_EQ(NRFPROTO_ScaleValue(c.value, c.a, c.b), c.raw);
}

// The result is a + (value + 10000) * (b - a) / 20000 in whole numbers. For WideRange that is 1000
// + 15000 * 1000 / 20000 = 1750. A span with b below a gives a negative quotient, where the
// direction of truncation matters.
INSTANTIATE_TEST_SUITE_P(Values, NrfScale, ::testing::Values(
    ScaleCase{"Low", -10000, 0, 200, 0, 0},
    ScaleCase{"Centre", 0, 0, 200, 100, 100},
    ScaleCase{"High", 10000, 0, 200, 200, 200},
    ScaleCase{"Reversed", 10000, 200, 0, 0, 0},
    // 127.5 and 127.4875 both truncate
    ScaleCase{"CentreOf255", 0, 0, 255, 127, 127},
    ScaleCase{"JustBelowCentre", -1, 0, 255, 127, 127},
    // 167 + 10000 * -80 / 20000
    ScaleCase{"ReversedMiddle", 0, 167, 87, 127, 127},
    // 60 + 9999 * -120 / 20000 = 60 - 59.994: toward zero gives 1, not 0
    ScaleCase{"NegativeSpanTruncatesTowardZero", -1, 60, -60, 1, 1},
    ScaleCase{"BeyondHigh", 15000, 0, 255, 255, 318},       // 25000 * 255 / 20000
    ScaleCase{"BeyondLow", -15000, 67, 187, 67, 37},        // 67 + -5000 * 120 / 20000
    ScaleCase{"WideRange", 5000, 1000, 2000, 1750, 1750}),
    [](const ::testing::TestParamInfo<ScaleCase> &i) { return std::string(i.param.name); });

struct PulseCase {
    int32_t value;
    uint16_t pulse;
};

class NrfPulse : public NrfCommon, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(NrfPulse, IsTheClampedChannelAsAServoPulse)
{
    Channels[5] = GetParam().value;
    EXPECT_EQ(NRFPROTO_Pulse(6), GetParam().pulse);
}

// One pulse unit is 20 channel units: 19 gives 1000 + 10019 / 20 = 1500 and 20 gives 1501. Values
// beyond the ends are clamped first, so 12500 still gives 2000.
INSTANTIATE_TEST_SUITE_P(Values, NrfPulse, ::testing::Values(
    PulseCase{-10000, 1000}, PulseCase{0, 1500}, PulseCase{10000, 2000},
    PulseCase{19, 1500}, PulseCase{20, 1501}, PulseCase{-20, 1499},
    PulseCase{12500, 2000}, PulseCase{-30000, 1000}));

TEST_F(NrfCommon, ChannelIsClampedAndOneBasedAndFlagsNeedAbove0)
{
    Channels[0] = 20000;
    Channels[11] = -20000;
    EXPECT_EQ(NRFPROTO_Channel(1), 10000);
    EXPECT_EQ(NRFPROTO_Channel(12), -10000);
    // A channel past the twelfth reads as 0, which is why the flag of channel 13 below is clear as
    // well.
    EXPECT_EQ(NRFPROTO_Channel(13), 0);       // no such channel
    Channels[3] = 0;
    Channels[4] = 1;
    EXPECT_EQ(NRFPROTO_Flag(4, 0x20), 0);
    EXPECT_EQ(NRFPROTO_Flag(5, 0x20), 0x20);
    EXPECT_EQ(NRFPROTO_Flag(13, 0x20), 0);
}

// ------------------------------------------------------------------ ids

struct IdCase {
    uint32_t fixed_id;
    uint32_t seed;
    int zero_steps;
};

class NrfId : public NrfCommon, public ::testing::WithParamInterface<IdCase> {};

TEST_P(NrfId, StateIsTheSeedSteppedWithTheFixedIdBytesThenZeros)
{
    const IdCase &c = GetParam();
    Model.fixed_id = c.fixed_id;
    uint32_t s = c.seed;
    // Feeds the fixed id lowest byte first, so 123456 (0x0001E240) goes in as 40, E2, 01, 00. A
    // fixed id of 0 skips these steps altogether, which is not the same as feeding four zero
    // bytes.
    for (int i = 0; i < 4 && c.fixed_id; i++)
        s = radio::hand_lfsr(s, (uint8_t)(c.fixed_id >> (8 * i)));
    for (int i = 0; i < c.zero_steps; i++)
        s = radio::hand_lfsr(s, 0);
    EXPECT_EQ(NRFPROTO_IdState(c.seed, c.zero_steps), s);
    // The call without arguments and RefIdState stand for the default seed with four zero steps,
    // so they are compared in those cases alone.
    if (c.seed == NRFPROTO_ID_SEED && c.zero_steps == 4) {
        EXPECT_EQ(NRFPROTO_IdState(), s);
        EXPECT_EQ(RefIdState(c.fixed_id), s);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, NrfId, ::testing::Values(
    IdCase{0, 0xB2C54A2Fu, 4}, IdCase{123456, 0xB2C54A2Fu, 4}, IdCase{0x80000001u, 0xB2C54A2Fu, 4},
    IdCase{0, 0x7649ECA9u, 5}, IdCase{77, 0x7649ECA9u, 5}));

TEST_F(NrfCommon, IdStateOfFixedId0IsTheKnownValue)
{
    // the value the V202 and CX10 suites work their ids from
    Model.fixed_id = 0;
    EXPECT_EQ(NRFPROTO_IdState(), 0xAD9244D5u);
}

// ---------------------------------------------------------------- power

TEST_F(NrfCommon, PowerIsWrittenOnlyWhenTheModelsPowerChanged)
{
    // The fixture does not start the driver, so this puts the kept RF_SETUP at 0x0F before the
    // first power write. NRFPROTO_SetPower then writes and notes the model's power, and
    // NRFPROTO_WritePower stays silent while it is unchanged.
    NRF24L01_Initialize();
    NRFPROTO_SetPower();
    EXPECT_EQ(bytes_of(radio::take()), (std::vector<Bytes>{{0x26, 0x0B}}));   // 0x0F with RF_PWR 1
    NRFPROTO_WritePower();
    EXPECT_TRUE(radio::take().empty());
    Model.tx_power = TXPOWER_150mW;
    NRFPROTO_WritePower();
    // The second call finds the power already written, so one transaction is expected for the
    // pair.
    NRFPROTO_WritePower();
    EXPECT_EQ(bytes_of(radio::take()), (std::vector<Bytes>{{0x26, 0x0F}}));
    Model.tx_power = TXPOWER_100uW;
    NRFPROTO_WritePower();
    EXPECT_EQ(bytes_of(radio::take()), (std::vector<Bytes>{{0x26, 0x09}}));
}

// ------------------------------------------------------------ set-up end

struct BankCase {
    uint16_t set;
    int number;
    int extras;
};

class NrfBk2421 : public NrfCommon, public ::testing::WithParamInterface<BankCase> {};

// No STATUS answer is prepared, so the read gives the idle 0xFF. Its bit 7 is set, which the
// driver takes as a BK2421.
TEST_P(NrfBk2421, DesktopChipIsABk2421AndGetsTheBank1Set)
{
    const BankCase &c = GetParam();
    EXPECT_EQ(NRFPROTO_DetectBK2421(c.set), 1);
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::bank_switch(c.number, c.extras));
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
}

INSTANTIATE_TEST_SUITE_P(Sets, NrfBk2421, ::testing::Values(
    BankCase{BK2421_SET_1, 1, 0},
    BankCase{BK2421_SET_2, 2, radio::nrf::REGS_6_11 | radio::nrf::REG_14},
    BankCase{BK2421_SET_2 & ~BK2421_REGS_6_11, 2, radio::nrf::REG_14},
    BankCase{BK2421_SET_1 | BK2421_REG_8 | BK2421_REG_14, 1, radio::nrf::REG_8 | radio::nrf::REG_14},
    BankCase{BK2421_SET_4, 4, 0}));

TEST_F(NrfCommon, PlainNrf24l01IsReportedAndGetsNoBank1Writes)
{
    // 0x0E has bit 7 clear, so the chip counts as a plain nRF24L01.
    radio::answer(NRF24L01, 0x07, {0x0E});
    EXPECT_EQ(NRFPROTO_DetectBK2421(BK2421_SET_1), 0);
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::bank_switch(1, 0, 0x0E));
    EXPECT_EQ(printed(), "Trying to switch banks\nnRF24L01 detected\n");
}

TEST_F(NrfCommon, Xn297SetUpStartsInTransmitModeWithTheAddresses)
{
    const Bytes addr = {0x26, 0xA8, 0x67, 0x35, 0xCC};
    // Runs the set-up without and then with a receive address. Taking the log at the end of each
    // pass leaves it empty for the next one.
    for (int with_rx = 0; with_rx < 2; with_rx++) {
        NRFPROTO_XN297Begin(addr.data(), 5, with_rx);
        std::vector<Bytes> expect = radio::nrf::tx_mode();
        expect.push_back({0x23, 0x03});
        expect.push_back({0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00});
        if (with_rx) {
            Bytes rx = {0x2A};
            for (int i = 0; i < 5; i++)
                rx.push_back(addr[i] ^ xn297::kWhitening[4 - i]);
            expect.push_back({0x23, 0x03});
            expect.push_back(rx);
        }
        // After the addresses come both FIFO flushes, the three interrupt flags in STATUS cleared
        // by writing ones (0x70), auto-acknowledge off and pipe 0 alone enabled.
        std::vector<Bytes> rest = {{0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01}};
        expect.insert(expect.end(), rest.begin(), rest.end());
        EXPECT_EQ(bytes_of(radio::take()), expect) << with_rx;
    }
}

TEST_F(NrfCommon, DriversCrc16IsCcittMostSignificantBitFirst)
{
    uint16_t crc = 0xFFFF;
    for (char c : std::string("123456789"))
        crc = NRF24L01_Crc16Update(crc, (uint8_t)c, 8);
    EXPECT_EQ(crc, 0x29B1);                   // CRC-16/CCITT-FALSE check value
    // the top two bits of 0xC0 from 0: two shifts of 0xC000 with the polynomial
    uint16_t two = 0xC000;
    // 0xC000 becomes 0x9021 and then 0x3063. The last argument of NRF24L01_Crc16Update counts the
    // bits to take from the top of the byte, so a CRC can end partway through one.
    for (int i = 0; i < 2; i++)
        two = (two & 0x8000) ? (uint16_t)((two << 1) ^ 0x1021) : (uint16_t)(two << 1);
    EXPECT_EQ(NRF24L01_Crc16Update(0, 0xC0, 2), two);
}

// ------------------------------------------------------------- commands

const char *const test_opts[] = {"Format", "A", "B", nullptr, nullptr};
// Channel limit, default channel count, autobind and option list, as the command test reads them.
// The numbers differ from one another so that a mixed-up field shows.
const NrfProtoFacts facts = {9, 5, 1, test_opts};
const NrfProtoFacts plain = {8, 8, 0, nullptr};

TEST_F(NrfCommon, CommandsAnswerTheFactsTheIdAndNoTelemetry)
{
    Model.fixed_id = 4242;
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_NUMCHAN, &facts), 9u);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_DEFAULT_NUMCHAN, &facts), 5u);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_CHECK_AUTOBIND, &facts), 1u);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_CHECK_AUTOBIND, &plain), 0u);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_GETOPTIONS, &facts), (uintptr_t)test_opts);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_GETOPTIONS, &plain), 0u);
    EXPECT_EQ(NRFPROTO_Cmds(PROTOCMD_CURRENT_ID, &facts), 4242u);
    EXPECT_EQ((intptr_t)NRFPROTO_Cmds(PROTOCMD_TELEMETRYSTATE, &facts), PROTO_TELEM_UNSUPPORTED);
    // Commands the shared handler does not act on: each returns 0, and the empty log below shows
    // that none of the queries reached the chip.
    for (ProtoCmds c : {PROTOCMD_INIT, PROTOCMD_BIND, PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE})
        EXPECT_EQ(NRFPROTO_Cmds(c, &facts), 0u) << c;
    EXPECT_TRUE(radio::take().empty());
}

TEST_F(NrfCommon, StopAndResetStopTheTimerAndResetTheChip)
{
    for (ProtoCmds c : {PROTOCMD_DEINIT, PROTOCMD_RESET}) {
        // Arms a timer first, as the check that it is stopped would otherwise pass without the
        // command doing anything.
        CLOCK_StartTimer(1000, [] { return (uint16_t)1000; });
        radio::take();
        EXPECT_EQ((intptr_t)NRFPROTO_Cmds(c, &facts), 1);
        EXPECT_FALSE(radio::timer_armed());
        EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    }
}

TEST_F(NrfCommon, ChannelCountAndOptionsAreClampedToTheirRanges)
{
    // Each pair is the model's value and the expected result. A count of 0 is raised to 1, and 12
    // is cut to the 9 channels in the facts.
    for (auto c : {std::make_pair(0, 1), std::make_pair(1, 1), std::make_pair(9, 9), std::make_pair(12, 9)}) {
        Model.num_channels = (uint8_t)c.first;
        EXPECT_EQ(NRFPROTO_NumChannels(&facts), c.second) << c.first;
    }
    // The second argument is the highest value allowed for the option, so -3 becomes 0 and 99
    // becomes 4.
    for (auto c : {std::make_pair(-3, 0), std::make_pair(0, 0), std::make_pair(4, 4), std::make_pair(99, 4)}) {
        Model.proto_opts[1] = (int16_t)c.first;
        EXPECT_EQ(NRFPROTO_Option(1, 4), c.second) << c.first;
    }
}

}  // namespace
