// PPM output: option defaults, the channel count from the pulse widths, the
// pulse list handed to the hardware layer (the desktop prints it as one line)
// and the trainer port taken as an input; then the shipped PPM model in the
// headless handset.
#include <gtest/gtest.h>
#include <string.h>
#include <sstream>
#include "headless_model.h"
#include "radio/radio_kit.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

// Indices into Model.proto_opts, in the order in which the driver lists its options.
enum { CENTER = 0, DELTA = 1, NOTCH = 2, FRAME = 3 };

class Ppm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zeroed Transmitter leaves no module fitted, which PPM does not need. The protocol
        // and channel count are set after clear_model so that they stand on a cleared record, and
        // the widths stay 0, meaning unset, until a test calls widths().
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        clear_model(1);
        Model.protocol = PROTOCOL_PPM;
        Model.num_channels = 6;
        MIXER_Init();
    }
    void widths(int16_t center, int16_t delta, int16_t notch, int16_t frame)
    {
        Model.proto_opts[CENTER] = center;
        Model.proto_opts[DELTA] = delta;
        Model.proto_opts[NOTCH] = notch;
        Model.proto_opts[FRAME] = frame;
    }
    // One callback; what it printed.
    std::string pulse_line(unsigned *delay = nullptr)
    {
        // The capture spans exactly one timer callback, so the string holds nothing printed by an
        // earlier start. The callback's return value, the time to the next call in microseconds,
        // is passed out only when asked for.
        testing::internal::CaptureStdout();
        unsigned d = radio::call_once();
        if (delay)
            *delay = d;
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Ppm, UnsetWidthsTakeTheDefaultsAtStartAndWhenTheOptionsAreAsked)
{
    // The command interface returns an integer, so the option list comes back as an address to be
    // cast. Asking for it also writes the defaults into the zero widths, which the next line
    // checks.
    const char *const *opts = (const char *const *)PPMOUT_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(std::vector<int>(Model.proto_opts, Model.proto_opts + 4), (std::vector<int>{1100, 400, 400, 22500}));
    struct { const char *name; int min, max, step, held; } expect[4] = {
        {"Center PW", 1000, 1800, 10, 50}, {"Delta PW", 100, 700, 10, 50},
        {"Notch PW", 100, 500, 10, 50}, {"Frame Size", 10000, 30000, 100, 500},
    };
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 4);
    for (int i = 0; i < 4; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, expect[i].name);
        EXPECT_TRUE(o.numeric);
        EXPECT_EQ(o.min, expect[i].min);
        EXPECT_EQ(o.max, expect[i].max);
        EXPECT_EQ(o.step, expect[i].step);
        EXPECT_EQ(o.step_held, expect[i].held);
    }

    // Zeroing the widths again shows that the start fills them in by itself, without relying on
    // the earlier option query.
    widths(0, 0, 0, 0);
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(Model.proto_opts[CENTER], 1100);
    widths(1500, 500, 300, 20000);   // set: kept
    PPMOUT_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[DELTA], 500);
}

// The four widths in the order widths() takes them, and the channel count the driver must answer.
struct CountCase {
    const char *name;
    int16_t center, delta, notch, frame;
    int channels;
};

class PpmCount : public Ppm, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PpmCount, ChannelCountIsFrameLessNotchOverOneSlot)
{
    const CountCase &c = GetParam();
    widths(c.center, c.delta, c.notch, c.frame);
    // One slot is center + delta + notch, and the count is (frame - notch) / slot, rounded down.
    // The defaults give 22100 / 1900 = 11.6, so 11.
    EXPECT_EQ((int)PPMOUT_Cmds(PROTOCMD_NUMCHAN), c.channels);
}

// Four zero widths answer a fixed 10, not the 11 that the defaults would give. A result above 12
// or below 0 becomes 12, and so does a slot that is not positive: -500 + 400 + 100 = 0 and -1000 +
// 100 + 100 = -800.
INSTANTIATE_TEST_SUITE_P(Widths, PpmCount, ::testing::Values(
    CountCase{"Unset", 0, 0, 0, 0, 10},
    CountCase{"Defaults", 1100, 400, 400, 22500, 11},              // 22100 / 1900
    CountCase{"Wide", 1500, 500, 300, 20000, 8},                   // 19700 / 2300
    CountCase{"MoreThanTwelve", 1000, 100, 100, 30000, 12},        // 29900 / 1200 = 24
    CountCase{"NegativeCount", 1000, 100, 100, -5000, 12},         // -5100 / 1200
    // Widths from a hand-edited file: a slot of 0 or less is not divided by.
    CountCase{"ZeroSlot", -500, 400, 100, 20000, 12},
    CountCase{"NegativeSlot", -1000, 100, 100, 20000, 12}),
    [](const ::testing::TestParamInfo<CountCase> &i) { return std::string(i.param.name); });

TEST_F(Ppm, EveryThreeMillisecondsThePulseListGoesOutAsOneLine)
{
    Model.num_channels = 3;
    Channels[0] = 10000;    // 10000 * 400 / 10000 + 1100
    Channels[1] = 0;
    Channels[2] = -10000;
    Channels[3] = 10000;    // beyond the model's channels: not sent
    PPMOUT_Cmds(PROTOCMD_INIT);
    ASSERT_TRUE(radio::timer_armed());
    // The first callback comes 1 ms after the start, and from then on the callback asks for 3 ms.
    EXPECT_EQ(radio::first_delay(), 1000u);
    unsigned d = 0;
    // The low time is the notch width, and pulses are padded to four digits: -10000 * 400 / 10000
    // + 1100 = 700 prints as 0700.
    EXPECT_EQ(pulse_line(&d), "PPM: low=400 1500 1100 0700 \n");
    EXPECT_EQ(d, 3000u);
}

TEST_F(Ppm, WidthChangesApplyAtTheNextCallAndTheCountAtTheNextStart)
{
    Model.num_channels = 2;
    Channels[0] = 5000;
    Channels[1] = -2500;
    PPMOUT_Cmds(PROTOCMD_INIT);
    // This first callback runs with the old widths, so the change below falls between two
    // callbacks of a running protocol.
    pulse_line();
    widths(1500, 600, 300, 22500);
    Model.num_channels = 4;
    // 5000 * 600 / 10000 + 1500 = 1800; -2500 * 600 / 10000 + 1500 = 1350.
    EXPECT_EQ(pulse_line(), "PPM: low=300 1800 1350 \n");
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(pulse_line(), "PPM: low=300 1800 1350 1500 1500 \n");
}

TEST_F(Ppm, AChannelCountFromAFileBeyondTwelveSendsTwelve)
{
    Model.num_channels = 200;
    PPMOUT_Cmds(PROTOCMD_INIT);
    std::istringstream line(pulse_line());
    std::string word;
    int pulses = 0;
    // Pulses are the four-character words that begin with a digit. This skips "PPM:", which also
    // has four characters, and "low=400", which is longer.
    while (line >> word)
        pulses += word.size() == 4 && isdigit((unsigned char)word[0]);
    EXPECT_EQ(pulses, 12);
}

TEST_F(Ppm, TrainerInputModeLeavesThePortAlone)
{
    // The trainer mode sits in the top two bits of num_ppmin, hence the shift by 6.
    Model.num_ppmin = (uint8_t)(PPM_IN_TRAIN1 << 6);
    widths(0, 0, 0, 0);
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(radio::timer_starts(), 0);
    EXPECT_EQ(Model.proto_opts[CENTER], 0);   // not even the defaults
}

TEST_F(Ppm, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    // The unsupported state is negative while the command returns an unsigned value, so the result
    // is cast to a signed type before comparing.
    EXPECT_EQ((intptr_t)PPMOUT_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_RESET), 0u);
    PPMOUT_Cmds(PROTOCMD_BIND);   // the same start
    EXPECT_TRUE(radio::timer_armed());
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_TRUE(radio::take().empty());   // no chip anywhere
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_PPM), 1);   // even with every module missing
}

// ------------------------------------------------------- headless handset

TEST(PpmHandset, ShippedModelSendsItsChannelsAsPulses)
{
    HeadlessOptions opt;
    // The settings file selects the model, so it has to be in place before the handset starts.
    opt.prepare = [](const std::string &dir) {
        WriteFile(dir + "/filesystem/rara7z/tx.ini", "current_model=5\n");
    };
    // Channels are printed after a second at rest and again 100 ms after the key press. The last
    // 30 ms leave time for about ten more pulse lines after the second print.
    HeadlessRun r = RunHeadless("wait 1000\nchannels\nkey e 4\nwait 100\nchannels\nwait 30\n", opt);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    // Rebuilds the pulse line expected for a printed channel line, with the same integer
    // arithmetic and padding as the driver: a channel at 5000 gives 5000 * 400 / 10000 + 1100 =
    // 1300.
    auto pulses = [](const std::string &channels_line) {
        std::vector<int32_t> ch = ParseChannels(channels_line);
        std::string s = "PPM: low=400 ";
        char buf[16];
        for (int i = 0; i < 8; i++) {   // the model's 8 channels, shipped widths
            snprintf(buf, sizeof(buf), "%04d ", (int)(ch[i] * 400 / 10000 + 1100));
            s += buf;
        }
        return s;
    };
    std::string before = pulses(lines[0]), after = pulses(lines[1]);
    // If the key had moved no channel, both expected lines would be equal and the checks below
    // could not tell old pulses from new.
    ASSERT_NE(before, after);

    // The pulse lines, in order, with the channel lines among them.
    std::vector<std::string> out;
    std::istringstream in(r.out);
    std::string l;
    // For each channel line, the number of pulse lines printed before it. Entry ch_at[0] - 1 of
    // out is therefore the last pulse line before the first channel print, and the difference of
    // the two counts is the lines in between.
    size_t ch_at[2] = {0, 0};
    int seen = 0;
    while (std::getline(in, l)) {
        if (l.rfind("CH1=", 0) == 0 && seen < 2)
            ch_at[seen++] = out.size();
        if (l.rfind("PPM: ", 0) == 0)
            out.push_back(l);
    }
    // The waits add up to 1130 ms, or about 376 lines at one per 3 ms, so 300 leaves a margin for
    // start-up.
    ASSERT_GT(out.size(), 300u);
    EXPECT_EQ(out[ch_at[0] - 1], before);
    EXPECT_EQ(out.back(), after);
    // One line every 3 ms: about 100 / 3 between the two channel lines.
    EXPECT_NEAR((double)(ch_at[1] - ch_at[0]), 100.0 / 3, 2.0);
    for (const std::string &p : out)
        EXPECT_EQ(p.size(), before.size()) << p;   // every line whole
}
