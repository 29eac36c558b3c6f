// A7105 driver: the bytes each function puts on the three-wire bus, the power
// table, the mode switch, the chip reset, the bounded calibration wait and the
// bounded reset-and-set-up loop of a protocol start.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "radio/radio_kit.h"
#include "a7105_traffic.h"
#include "protocol/spi/a7105.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

using radio::Bytes;

// Each test calls driver functions against the radio kit's emulated A7105 and compares the bus
// traffic, return values or printed text with values worked out by hand. SetUp empties the kit and
// fits the module, so no queued answer or logged transaction carries over from another test.
// Within a test, replies are queued under the first byte of a read before the driver call that
// uses them, and traffic() is taken afterwards. A read with nothing queued returns 0.
class A7105Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        radio::fit_module(A7105);
    }
    // Bytes sent per transaction; every one of them went to the A7105.
    std::vector<Bytes> traffic()
    {
        // Taking the log also empties it, so a second call to traffic() in one test returns only
        // what was sent since the first.
        std::vector<radio::Xfer> x = radio::take();
        for (const auto &t : x)
            EXPECT_EQ(t.module, A7105);
        return radio::bytes_of(x);
    }
};

struct BusCase {
    const char *name;
    std::function<void()> call;
    std::vector<Bytes> bytes;
};

// The second base adds GetParam(), so SetUp runs afresh for each BusCase.
class A7105Bus : public A7105Driver, public ::testing::WithParamInterface<BusCase> {};

TEST_P(A7105Bus, EachFunctionIsWholeTransactions)
{
    GetParam().call();
    EXPECT_EQ(traffic(), GetParam().bytes);
}

// Consecutive values, 0x10 to 0x24 for n = 21, make a dropped, repeated or swapped byte show up in
// the comparison.
static Bytes counting(int n)
{
    Bytes b;
    for (int i = 0; i < n; i++)
        b.push_back((uint8_t)(0x10 + i));
    return b;
}

static std::vector<Bytes> write_data_21()
{
    // The pointer reset 0xE0, the FIFO address 0x05 and the data must share one transaction of 23
    // bytes; channel and transmit strobe follow as two more.
    Bytes burst = {0xE0, 0x05};
    Bytes p = counting(21);
    burst.insert(burst.end(), p.begin(), p.end());
    return {burst, {0x0F, 0x50}, {0xD0}};
}

// A register read goes out as 0x40 | address, so PLL II (0x10) appears as 0x50 and the FIFO (0x05)
// as 0x45. The last argument turns each case's name into its test name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Driver, A7105Bus, ::testing::Values(
    BusCase{"WriteRegSendsAddressThenData", [] { A7105_WriteReg(A7105_0F_PLL_I, 0x50); }, {{0x0F, 0x50}}},
    BusCase{"ReadRegSetsTheReadBit", [] { A7105_ReadReg(A7105_00_MODE); }, {{0x40}}},
    BusCase{"ReadRegOfPllII", [] { A7105_ReadReg(A7105_10_PLL_II); }, {{0x50}}},
    BusCase{"StrobeIsOneByte", [] { A7105_Strobe(A7105_STANDBY); }, {{0xA0}}},
    BusCase{"WriteIdMostSignificantFirst", [] { A7105_WriteID(0x5475C52A); },
            {{0x06, 0x54, 0x75, 0xC5, 0x2A}}},
    BusCase{"WriteDataIsFifoBurstChannelAndTransmit",
            [] { Bytes p = counting(21); A7105_WriteData(p.data(), 21, 0x50); }, write_data_21()},
    BusCase{"ReadDataResetsTheReadPointerThenReadsEachByte",
            [] { uint8_t b[3]; A7105_ReadData(b, 3); }, {{0xF0}, {0x45}, {0x45}, {0x45}}},
    BusCase{"TransmitMode", [] { A7105_SetTxRxMode(TX_EN); }, {{0x0B, 0x33}, {0x0C, 0x31}}},
    BusCase{"ReceiveMode", [] { A7105_SetTxRxMode(RX_EN); }, {{0x0B, 0x31}, {0x0C, 0x33}}},
    BusCase{"Off", [] { A7105_SetTxRxMode(TXRX_OFF); }, {{0x0B, 0x33}, {0x0C, 0x33}}},
    BusCase{"ChipResetWritesModeWaitsSwitchesOffChecksPllAndStandsBy", [] { A7105_ChipReset(); },
            {{0x00, 0x00}, {0x0B, 0x33}, {0x0C, 0x33}, {0x50}, {0xA0}}}),
    [](const ::testing::TestParamInfo<BusCase> &i) { return std::string(i.param.name); });

TEST_F(A7105Driver, ReadsComeBackThroughTheThreeWireRead)
{
    radio::answer(A7105, 0x40 | A7105_22_IF_CALIB_I, {0x5A});
    // The queued bytes are handed out one per 0x45 read, in order.
    radio::answer(A7105, 0x40 | A7105_05_FIFO_DATA, {0x11, 0x22, 0x33});
    EXPECT_EQ(A7105_ReadReg(A7105_22_IF_CALIB_I), 0x5A);
    uint8_t b[3] = {};
    A7105_ReadData(b, 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE), 0x00);   // the desktop chip reads 0
}

TEST_F(A7105Driver, PowerTableMapsEveryTxPowerAndNothingElse)
{
    const Bytes expect = {0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F, 0x00, 0x00};
    // Paired by index with expect: power 4 gives 0x0D, 6 and 7 share 0x1F, and 9 and -1, outside
    // the table, fall back to 0x00.
    const int powers[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, -1};
    for (size_t i = 0; i < expect.size(); i++) {
        A7105_SetPower(powers[i]);
        EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x28, expect[i]}})) << "power " << powers[i];
    }
}

TEST_F(A7105Driver, ChipResetAnswersByThePllRegister)
{
    EXPECT_EQ(A7105_ChipReset(), 0);   // the desktop chip reads 0
    radio::answer(A7105, 0x50, {0x9E});
    EXPECT_EQ(A7105_ChipReset(), 1);
}

TEST_F(A7105Driver, PlatformResetReportsSuccess)
{
    SPI_ResetResponder = nullptr;      // the platform's own answer, not the kit's
    EXPECT_EQ(A7105_Reset(), 1);
    EXPECT_TRUE(traffic().empty());
}

TEST_F(A7105Driver, CalibrationWaitPollsUntilTheRegisterClears)
{
    EXPECT_EQ(A7105_WaitCalibration(), 1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x42}}));
    // Three busy answers and a clear one make four polls; 0x42 is the read of register 0x02.
    radio::answer(A7105, 0x42, {0x01, 0x01, 0x01, 0x00});
    EXPECT_EQ(A7105_WaitCalibration(), 1);
    EXPECT_EQ(traffic().size(), 4u);
}

TEST_F(A7105Driver, CalibrationWaitGivesUpAfterFiveHundredMilliseconds)
{
    // Unlike a queued answer, this one is never used up.
    radio::idle_answer(A7105, 0x01);   // never done
    uint32_t start = CLOCK_getms();
    EXPECT_EQ(A7105_WaitCalibration(), 0);
    EXPECT_EQ(CLOCK_getms() - start, 500u);
    std::vector<Bytes> t = traffic();
    EXPECT_EQ(t.size(), 500u);         // one poll per millisecond waited
    EXPECT_EQ(radio::count(t, {0x42}), 500);
}

TEST_F(A7105Driver, CalibrateRunsTheIfThenTheVcoAtBothBandEnds)
{
    EXPECT_EQ(A7105_Calibrate(), 1);
    // Register 0x02 starts a calibration (0x01 IF, 0x02 VCO), and 0x62 and 0x65 read back the
    // results from registers 0x22 and 0x25.
    EXPECT_EQ(traffic(), (std::vector<Bytes>{
                             {0x02, 0x01}, {0x42}, {0x42}, {0x62},               // IF filter
                             {0x24, 0x13}, {0x26, 0x3B},                         // VCO current, bank
                             {0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x42}, {0x65}, // low end
                             {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x42}, {0x65}, // high end
                         }));
}

TEST_F(A7105Driver, CalibrateStopsAtTheFirstFailureFlag)
{
    radio::answer(A7105, 0x62, {0x10});   // IF calibration failed
    EXPECT_EQ(A7105_Calibrate(), 0);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x02, 0x01}, {0x42}, {0x42}, {0x62}}));
    // The low end takes 0x00 and passes, the high end takes 0x08 and fails. All 4 + 2 + 5 + 5 = 16
    // transactions therefore go out.
    radio::answer(A7105, 0x65, {0x00, 0x08});   // the high end's VCO failed
    EXPECT_EQ(A7105_Calibrate(), 0);
    std::vector<Bytes> t = traffic();
    ASSERT_EQ(t.size(), 16u);
    EXPECT_EQ(t.back(), (Bytes{0x65}));
}

// Shared with fake_setup, which takes no arguments; a test must set both before using it.
static int setup_calls, setup_ok_at;
static int fake_setup()
{
    // Counts first, then compares: with setup_ok_at = 3 the calls return 0, 0, 1.
    return ++setup_calls >= setup_ok_at;
}

TEST_F(A7105Driver, ResetAndSetupRetriesUntilTheSetUpSucceeds)
{
    setup_calls = 0;
    setup_ok_at = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(A7105_ResetAndSetup(fake_setup, "Test"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(setup_calls, 3);
    // As many resets as set-up calls: each retry resets the chip again.
    EXPECT_EQ(radio::resets(A7105), 3);
}

TEST_F(A7105Driver, ResetAndSetupGivesUpAfterFiveAttemptsAndSaysSo)
{
    setup_calls = 0;
    // Out of reach of the five attempts, so every set-up fails.
    setup_ok_at = 1000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(A7105_ResetAndSetup(fake_setup, "Test"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: A7105 failed its set-up 5 times, Test stays stopped\n");
    EXPECT_EQ(setup_calls, 5);
    EXPECT_EQ(radio::resets(A7105), 5);
}
