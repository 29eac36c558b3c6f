// The mixer pages end to end: the headless handset on a copy of the shipped
// data directory walks from the main page to the mixer list and its editors
// by key scripts; the model file it saves at power-off is compared whole with
// the shipped file and exactly the lines the journey changes.
#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"

namespace {

// From the main page to the mixer list, whose first channel name is selected.
const char *const TO_MIXER = "wait 4000\npress Enter\npress Enter\npress Down\npress Enter\n";

std::string repeat(const std::string &line, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += line;
    return s;
}

std::string shipped_model1() { return ReadFile(TestDataDir() + "/models/model1.ini"); }
std::string saved_model1(const HeadlessRun &r) { return ReadFile(r.Data() + "/models/model1.ini"); }

// text with its first `from` replaced by `to`.
std::string with(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(MixerJourneys, ReverseAChannelInTheLimitsEditor)
{
    HeadlessRun r = RunHeadless(std::string(TO_MIXER) + "screen list.pbm\n" +
                                repeat("press Down\n", 4) +   // the name of channel 3
                                "press Enter\npress Right\nscreen reversed.pbm\n"
                                "press Exit\nscreen back.pbm\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "list.pbm", "pages_mixer_list.pbm");
    ExpectScreenMatchesGolden(r, "reversed.pbm", "pages_limits_reversed.pbm");
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_journey_list_reversed.pbm");
    EXPECT_EQ(saved_model1(r), with(shipped_model1(), "[channel3]\n", "[channel3]\nreverse=1\n"));
}

TEST(MixerJourneys, TurnAVirtualChannelIntoASimpleMixerOnTheRudder)
{
    HeadlessRun r = RunHeadless(std::string(TO_MIXER) + repeat("press Down\n", 15) +   // Virt1's template
                                "press Enter\nscreen none.pbm\n"
                                "press Right\n"                             // Simple
                                "press Down\npress Down\n"                  // Save, Src
                                + repeat("press Right\n", 4) +             // None -> RUD
                                "screen simple.pbm\n"
                                "press Up\npress Enter\n"                   // Save
                                "screen back.pbm\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "none.pbm", "pages_journey_virt1_none.pbm");
    ExpectScreenMatchesGolden(r, "simple.pbm", "pages_journey_virt1_simple.pbm");
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_journey_list_virt1.pbm");
    // A fresh line: the identity expo curve, the trim of a simple line.
    EXPECT_EQ(saved_model1(r),
              with(shipped_model1(), "[trim1]\n",
                   "[virtchan1]\ntemplate=simple\n[mixer]\nsrc=RUD\ndest=Virt1\n"
                   "curvetype=expo\npoints=0,0\n\n[trim1]\n"));
}

TEST(MixerJourneys, EditAPointOfChannelOnesCurve)
{
    HeadlessRun r = RunHeadless(std::string(TO_MIXER) +
                                "press Down\npress Enter\n"                 // channel 1's template
                                "press Down\npress Down\npress Down\n"      // Save, Src, Curve
                                + repeat("press Right\n", 9) +             // 3 Point
                                "press Enter\n"                             // the curve editor
                                "press Right\npress Down\n"                 // point 2, its value
                                + repeat("press Right\n", 5) +
                                "screen curve.pbm\n"
                                "press Enter 1000\n"                        // store and stay
                                "screen stored.pbm\n"
                                "press Exit\nscreen editor.pbm\npress Exit\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "curve.pbm", "pages_journey_curve.pbm");
    ExpectScreenMatchesGolden(r, "stored.pbm", "pages_journey_curve.pbm");
    ExpectScreenMatchesGolden(r, "editor.pbm", "pages_journey_curve_editor.pbm");
    EXPECT_EQ(saved_model1(r), with(shipped_model1(), "src=ELE\ndest=Ch1\n",
                                    "src=ELE\ndest=Ch1\ncurvetype=3point\npoints=0,5,0\n"));
}

TEST(MixerJourneys, SwapTheFirstTwoChannels)
{
    HeadlessRun r = RunHeadless(std::string(TO_MIXER) +
                                "press Right 1000\nscreen reorder.pbm\n"   // the reorder list
                                "press Down\npress Enter\n"                 // Dn
                                "press Up\npress Up\nscreen swapped.pbm\n"  // Save
                                "press Enter\nscreen back.pbm\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "reorder.pbm", "pages_journey_reorder.pbm");
    ExpectScreenMatchesGolden(r, "swapped.pbm", "pages_journey_reorder_swapped.pbm");
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_journey_list_swapped.pbm");
    EXPECT_EQ(saved_model1(r),
              with(shipped_model1(),
                   "[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n\n"
                   "[channel2]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch2\n",
                   "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\n\n"
                   "[channel2]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch2\n"));
}

// Changes on every page, each left with Exit: the model is not even written.
TEST(MixerJourneys, ExitFromEveryPageChangesNothing)
{
    HeadlessRun r = RunHeadless(
        std::string(TO_MIXER) +
        "press Down\npress Enter\n"                               // channel 1's editor
        "press Right\npress Right\n"                              // Expo&DR, Complex
        "press Down\npress Down\npress Right\n"                   // Mixers: 2
        "screen complex.pbm\npress Exit\n"
        "press Down\npress Down\npress Enter\n"                   // channel 2's editor
        "press Down\npress Down\npress Down\n" + repeat("press Right\n", 10) +   // 5 Point
        "press Enter\npress Down\npress Left\npress Left\n"       // the curve editor
        "screen curve.pbm\npress Exit\npress Exit\n"
        "press Right 1000\npress Down\npress Enter\n"             // the reorder list
        "screen reorder.pbm\npress Exit\n"
        "screen list.pbm\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "complex.pbm", "pages_journey_cancel_complex.pbm");
    ExpectScreenMatchesGolden(r, "curve.pbm", "pages_journey_cancel_curve.pbm");
    ExpectScreenMatchesGolden(r, "reorder.pbm", "pages_journey_cancel_reorder.pbm");
    ExpectScreenMatchesGolden(r, "list.pbm", "pages_journey_list_unchanged.pbm");
    EXPECT_EQ(saved_model1(r), shipped_model1());
    EXPECT_EQ(r.out.find("Need "), std::string::npos) << r.out;
}

// A model whose channel count is beyond the handset's: the list stops at 12.
TEST(MixerJourneys, ChannelCountBeyondTheHandsetsOpensAndSaves)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        std::string path = dir + "/filesystem/rara7z/models/model1.ini";
        WriteFile(path, with(ReadFile(path), "num_channels=7", "num_channels=99"));
    };
    HeadlessRun r = RunHeadless(std::string(TO_MIXER) + "press Up\nscreen last.pbm\n"
                                "press Enter\npress Right\npress Down\npress Enter\npower\n", opt);
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "last.pbm", "pages_mixer_list_virtual.pbm");   // as with seven channels
    std::string saved = saved_model1(r);
    EXPECT_NE(saved.find("num_channels=99\n"), std::string::npos);
    // A channel without lines made simple: a line without a source is none.
    EXPECT_NE(saved.find("[virtchan10]\ntemplate=simple\n[trim1]\n"), std::string::npos) << saved;
}

}  // namespace
