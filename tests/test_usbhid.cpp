// USB joystick: the 9-byte report from eight axes and four buttons, its
// cadence, the buttons that exist only with their channels, the commands, and
// a model reporting on the headless handset. Report bytes are worked out here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sstream>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/periph.h"

using radio::Bytes;

namespace {

// Runs the protocol against the emulated timer and reads its reports from stdout, where they
// appear as "HID:" lines. A capture is therefore open during the whole test.
class UsbHid : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        clear_model(1);
        Model.protocol = PROTOCOL_USBHID;
        Model.num_channels = 12;
        MIXER_Init();
        memset(Channels, 0, sizeof(Channels));
        PROTOCOL_Load(1);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        // The flag is a global that a test may leave at 0, so it is set back before the protocol
        // is stopped.
        PrevXferComplete = 1;
        USBHID_Cmds(PROTOCMD_DEINIT);
        // The capture has to be closed here even if the text is not wanted, because the next SetUp
        // opens a new one. The output is shown only for a failed test, and at most its first 4000
        // characters.
        std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure())
            fprintf(stderr, "%s", out.substr(0, 4000).c_str());
    }
    // Closes the capture and opens a new one, so each call returns only what was printed since the
    // last.
    std::string printed()
    {
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return out;
    }
    void start(uint8_t num_channels)
    {
        Model.num_channels = num_channels;
        USBHID_Cmds(PROTOCMD_INIT);
        ASSERT_TRUE(radio::timer_armed());
        // Throws away what the start printed, so it cannot be counted as a report.
        printed();
    }
    // The reports written by n callbacks, as bytes.
    std::vector<Bytes> reports(int n, std::vector<unsigned> *delays = nullptr)
    {
        std::vector<unsigned> d = radio::call(n);
        if (delays)
            *delays = d;
        std::vector<Bytes> out;
        for (const std::string &l : LinesStartingWith(printed(), "HID:")) {
            Bytes b;
            unsigned v;
            // Skips the four characters of "HID:".
            const char *p = l.c_str() + 4;
            int used;
            // %n stores how far the scan got and is not counted in the result, so one byte read
            // gives 1. "HID: 9c 00" yields 0x9C, then 0x00, and the loop ends at the end of the
            // line.
            while (sscanf(p, " %2x%n", &v, &used) == 1) {
                b.push_back((uint8_t)v);
                p += used;
            }
            out.push_back(b);
        }
        return out;
    }
    // For tests that expect exactly one report from one callback. The empty result avoids indexing
    // an empty vector after the check has failed.
    Bytes report()
    {
        std::vector<Bytes> r = reports(1);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes() : r[0];
    }
};

TEST_F(UsbHid, StartArmsTheTimerFor1msThenReportsEvery50ms)
{
    start(12);
    // Delays are in microseconds: 1000 for the first callback, then 50000 between reports.
    EXPECT_EQ(radio::first_delay(), 1000u);
    std::vector<unsigned> d;
    EXPECT_EQ(reports(5, &d).size(), 5u);
    EXPECT_EQ(d, (std::vector<unsigned>(5, 50000)));
    EXPECT_TRUE(radio::take().empty());   // no radio chip is touched
}

// --------------------------------------------------------------- axes

struct AxisCase {
    const char *name;
    int32_t value;
    uint8_t byte;      // the value / 100, truncated, within -127 .. 127
};

class UsbHidAxes : public UsbHid, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(UsbHidAxes, EveryAxisCarriesItsChannelInPercent)
{
    // With 8 channels there are no buttons, so the ninth byte stays 0 whatever the axis value.
    start(8);
    for (int i = 0; i < 8; i++)
        Channels[i] = GetParam().value;
    EXPECT_EQ(report(), (Bytes{GetParam().byte, GetParam().byte, GetParam().byte, GetParam().byte,
                               GetParam().byte, GetParam().byte, GetParam().byte, GetParam().byte, 0}));
}

// Negative values are sent as two's complement: -10000 / 100 is -100, and 256 - 100 = 156 = 0x9C.
// The rows on both sides of 12800 pin the limit: 12799 gives 127 by division, 12800 gives 128 and
// is cut to 127.
INSTANTIATE_TEST_SUITE_P(Values, UsbHidAxes, ::testing::Values(
    AxisCase{"Minus100Percent", -10000, 0x9C},     // -100
    AxisCase{"Centre", 0, 0x00},
    AxisCase{"Plus100Percent", 10000, 0x64},       // 100
    AxisCase{"Plus127Percent", 12799, 0x7F},       // 127
    AxisCase{"Plus128PercentIsCut", 12800, 0x7F},
    AxisCase{"Plus150PercentIsCut", 15000, 0x7F},
    AxisCase{"Minus127Percent", -12799, 0x81},     // -127
    AxisCase{"Minus128PercentIsCut", -12800, 0x81},
    AxisCase{"Minus150PercentIsCut", -15000, 0x81},
    AxisCase{"MinusHalfAPercentTruncatesToZero", -50, 0x00},
    AxisCase{"Minus199TruncatesToMinus1", -199, 0xFF},
    AxisCase{"Plus199TruncatesTo1", 199, 0x01}),
    [](const ::testing::TestParamInfo<AxisCase> &i) { return std::string(i.param.name); });

TEST_F(UsbHid, EachAxisIsItsOwnChannel)
{
    start(8);
    // Rising values make a swapped or repeated axis visible. For example, -7500 becomes -75, which
    // is 256 - 75 = 181 = 0xB5.
    const int32_t v[8] = {-10000, -7500, -2550, -1, 1, 2550, 7500, 10000};
    for (int i = 0; i < 8; i++)
        Channels[i] = v[i];
    // -100, -75, -25, 0, 0, 25, 75, 100
    EXPECT_EQ(report(), (Bytes{0x9C, 0xB5, 0xE7, 0x00, 0x00, 0x19, 0x4B, 0x64, 0}));
}

TEST_F(UsbHid, AxesBeyondTheModelsChannelsAreZero)
{
    start(6);
    // Channels 7 to 12 are filled as well, so the zeros in the report come from the model's
    // channel count and not from empty channels.
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    EXPECT_EQ(report(), (Bytes{0x64, 0x64, 0x64, 0x64, 0x64, 0x64, 0, 0, 0}));
}

// ------------------------------------------------------------ buttons

struct ButtonCase {
    const char *name;
    uint8_t num_channels;
    // Raw values of channels 9 to 12, where 100 is one percent.
    int32_t ch9_12[4];
    // Bit 0 stands for channel 9, up to bit 3 for channel 12.
    uint8_t buttons;
};

class UsbHidButtons : public UsbHid, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(UsbHidButtons, ButtonBitIsSetAboveOnePercentForChannelsTheModelSends)
{
    const ButtonCase &c = GetParam();
    start(c.num_channels);
    for (int i = 0; i < 4; i++)
        Channels[8 + i] = c.ch9_12[i];
    Bytes r = report();
    // Stops the test before r[8] is read from a report that is too short.
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[8], c.buttons);
}

// Only a positive whole percent presses a button. In the row with channels 9 and 11 high, bits 0
// and 2 are set: 1 + 4 = 0x05.
INSTANTIATE_TEST_SUITE_P(Thresholds, UsbHidButtons, ::testing::Values(
    // a channel / 100 above 0: 100 presses, 99 does not
    ButtonCase{"AllPressed", 12, {10000, 10000, 10000, 10000}, 0x0F},
    ButtonCase{"OnePercentPresses", 12, {100, 100, 100, 100}, 0x0F},
    ButtonCase{"JustBelowOnePercentDoesNot", 12, {99, 99, 99, 99}, 0x00},
    ButtonCase{"CentreAndBelowDoNot", 12, {0, -100, -10000, 0}, 0x00},
    ButtonCase{"EachButtonIsItsChannel", 12, {10000, -10000, 10000, -10000}, 0x05},
    ButtonCase{"Channel12", 12, {0, 0, 0, 5000}, 0x08},
    // only channels the model sends become buttons
    ButtonCase{"TenChannelsGiveTwoButtons", 10, {10000, 10000, 10000, 10000}, 0x03},
    ButtonCase{"NineChannelsGiveOne", 9, {10000, 10000, 10000, 10000}, 0x01},
    ButtonCase{"EightChannelsGiveNone", 8, {10000, 10000, 10000, 10000}, 0x00},
    ButtonCase{"FourChannelsGiveNone", 4, {10000, 10000, 10000, 10000}, 0x00}),
    [](const ::testing::TestParamInfo<ButtonCase> &i) { return std::string(i.param.name); });

TEST_F(UsbHid, ChannelCountFromAHandEditedFileIsTakenAsTwelve)
{
    // A count of 40 must yield eight axes and the buttons of channels 9 to 12 and no more, so the
    // upper four bits of the last byte stay 0.
    start(40);
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    EXPECT_EQ(report(), (Bytes{0x64, 0x64, 0x64, 0x64, 0x64, 0x64, 0x64, 0x64, 0x0F}));
}

// ------------------------------------------------------------ cadence

TEST_F(UsbHid, NoReportWhileTheLastIsStillPendingButThePeriodHolds)
{
    start(8);
    // Has to come after start(), which sets the flag to 1.
    PrevXferComplete = 0;
    std::vector<unsigned> d;
    EXPECT_TRUE(reports(3, &d).empty());
    EXPECT_EQ(d, (std::vector<unsigned>(3, 50000)));
    PrevXferComplete = 1;
    // Skipped reports are not saved up: after three silent periods, one callback writes one
    // report.
    EXPECT_EQ(reports(1).size(), 1u);
}

TEST_F(UsbHid, StartMarksTheUsbLayerReady)
{
    // Cleared first, so that the 1 seen below can only come from the start.
    PrevXferComplete = 0;
    start(8);
    EXPECT_EQ(PrevXferComplete, 1);
    EXPECT_EQ(reports(1).size(), 1u);
}

TEST_F(UsbHid, ReportReadsTheChannelsOfTheMomentItIsBuilt)
{
    start(8);
    // Changed after the start and again between two reports. 5000 gives 50 = 0x32, and -5000 gives
    // -50, sent as 256 - 50 = 206 = 0xCE.
    Channels[0] = 5000;
    EXPECT_EQ(report()[0], 0x32);
    Channels[0] = -5000;
    EXPECT_EQ(report()[0], 0xCE);
}

// ----------------------------------------------------------- commands

TEST_F(UsbHid, CommandsAnswerTheJoysticksFacts)
{
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_NUMCHAN), 12u);
    // The default of 6 channels leaves the last two axes at zero and all four buttons unset until
    // the model is given more.
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ((intptr_t)USBHID_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_CURRENT_ID), 0u);
    EXPECT_EQ(USBHID_Cmds(PROTOCMD_RESET), 0u);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_USBHID), 1);   // needs no radio module
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_USBHID), 0);
}

TEST_F(UsbHid, BindStartsLikeInitAndTheFrameworkStopsTheReports)
{
    Model.num_channels = 8;
    USBHID_Cmds(PROTOCMD_BIND);
    EXPECT_TRUE(radio::timer_armed());
    EXPECT_EQ(radio::first_delay(), 1000u);
    // TearDown still sends PROTOCMD_DEINIT afterwards, so stopping a protocol that is already
    // stopped has to work.
    PROTOCOL_DeInit();
    EXPECT_FALSE(radio::timer_armed());
}

// ------------------------------------------------------ headless handset

// The report the channels line's values give (a stick model of 8 channels).
Bytes expected_report(const std::vector<int32_t> &ch)
{
    Bytes b;
    for (int i = 0; i < 8; i++) {
        // Dividing before limiting matches the protocol's rule: 12850 becomes 128, then 127, and
        // -199 becomes -1.
        int32_t v = ch[i] / 100;
        b.push_back((uint8_t)(int8_t)(v > 127 ? 127 : v < -127 ? -127 : v));
    }
    // The button byte is 0 because the model sends only 8 channels.
    b.push_back(0);
    return b;
}

TEST(UsbHidHandset, StickModelReportsItsChannelsEvery50ms)
{
    const std::string model =
        "name=Joystick\n[radio]\nprotocol=USBHID\nnum_channels=8\n\n"
        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    // Prints the channels, works a stick key, waits 300 ms and prints them again. The last wait
    // leaves time for another report.
    HeadlessRun r = RunModelHeadless(model, "wait 1000\nchannels\nkey e 3\nwait 300\nchannels\nwait 40\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Module is not defined"), std::string::npos);
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    // If the key had not moved channel 2, the old and new reports could be equal and the final
    // check would prove nothing.
    ASSERT_NE(before[1], after[1]);

    std::vector<std::string> hid;
    // Holds how many reports had been printed before each of the two channel lines, so the
    // difference is the number between them.
    size_t at[2] = {0, 0};
    int seen = 0;
    std::istringstream in(r.out);
    std::string l;
    while (std::getline(in, l)) {
        if (l.rfind("CH1=", 0) == 0 && seen < 2)
            at[seen++] = hid.size();
        if (l.rfind("HID:", 0) == 0)
            hid.push_back(l);
    }
    // About one report every 50 ms between the two channel lines (300 ms apart).
    EXPECT_NEAR((double)(at[1] - at[0]), 300.0 / 50, 1.0);
    // Needed before hid[at[0] - 1] is read, as with no earlier report the index would wrap round.
    ASSERT_GT(at[0], 0u);
    auto text = [](const Bytes &b) {
        std::string s = "HID:";
        // Room for a space, two hex digits and the terminating zero.
        char buf[4];
        for (uint8_t v : b) {
            snprintf(buf, sizeof(buf), " %02x", v);
            s += buf;
        }
        return s;
    };
    // The report just before the first channel line must match its values, and the last one of the
    // run those of the second line.
    EXPECT_EQ(hid[at[0] - 1], text(expected_report(before)));
    EXPECT_EQ(hid.back(), text(expected_report(after)));
}

}  // namespace
