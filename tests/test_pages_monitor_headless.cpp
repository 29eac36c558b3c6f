// The channel monitor and the range test end to end: the bars follow a stick
// moved with "key", the range test lowers the power the radio sends with and
// restores it, and neither leaves a change in the saved model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_run.h"
#include "journey.h"

namespace {

const char CHANMON[] = "Enter Down Enter Down Enter";
const char RANGE[] = "Enter Down Enter Down Down Down Enter";

// "r" steps the aileron stick (Ch2 of model1) by 20 %, "f" back.
TEST(MonitorJourney, BarsFollowTheAileronStick)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(CHANMON) + "key r 3\nwait 300\n"
                                "screen mixer.pbm\nchannels\n" + Presses("Right") +
                                "key f 5\nwait 300\nscreen stick.pbm\n" + Presses("Down") +
                                "screen scrolled.pbm\n" + Presses("Left") +
                                "screen back.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "mixer.pbm", "pages_chanmon_aileron_60.pbm");
    ExpectScreenMatchesGolden(r, "stick.pbm", "pages_chanmon_stick.pbm");
    ExpectScreenMatchesGolden(r, "scrolled.pbm", "pages_chanmon_stick_scrolled.pbm");
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_chanmon_aileron_minus40.pbm");
    auto lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0].find(" CH2=6000 "), std::string::npos) << lines[0];
    ExpectSavedModel(r, 1, {});
}

// The VUZE protocol sets the CYRF6936's power (register 0x03, written as
// 0x83) at every hop: 150mW is 7, the test's 100uW is 0.
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(RangeJourney, TestSendsAtTheLowestPowerAndPowerOffSavesTheUsualOne)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(RANGE) + "screen start.pbm\n"
                                "trace-spi before.txt\nwait 500\n" + Presses("Enter") +
                                "screen testing.pbm\ntrace-spi during.txt\nwait 500\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "start.pbm", "pages_range_start.pbm");
    ExpectScreenMatchesGolden(r, "testing.pbm", "pages_range_testing_150mw.pbm");
    std::string before = ReadFile(r.dir + "/before.txt");
    std::string during = ReadFile(r.dir + "/during.txt");
    EXPECT_GT(Count(before, "CYRF6936: 83 07\n"), 0u) << before.substr(0, 400);
    EXPECT_GT(Count(during, "CYRF6936: 83 00\n"), 0u) << during.substr(0, 400);
    EXPECT_EQ(Count(during, "CYRF6936: 83 07\n"), 0u);
    ExpectSavedModel(r, 1, {});
}

// ------------------------------------------------------------- cancelled
TEST(RangeJourney, LeavingDuringTheTestRestoresThePower)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(RANGE) + Presses("Enter Exit") +
                                "screen menu.pbm\n" + Presses("Enter") + "screen again.pbm\n"
                                "trace-spi after.txt\nwait 500\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_tx_range.pbm");
    ExpectScreenMatchesGolden(r, "again.pbm", "pages_range_start.pbm");
    std::string after = ReadFile(r.dir + "/after.txt");
    EXPECT_GT(Count(after, "CYRF6936: 83 07\n"), 0u);
    EXPECT_EQ(Count(after, "CYRF6936: 83 00\n"), 0u);
    ExpectSavedModel(r, 1, {});
}

TEST(MonitorJourney, StickViewLeftWithExitChangesNothing)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(CHANMON) + Presses("Right Down Exit") +
                                "screen menu.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_tx_chanmon.pbm");
    ExpectSavedModel(r, 1, {});
}

// model5 sends PPM: no RF module, no range test.
TEST(RangeJourney, ProtocolWithoutAnRfModuleCannotTest)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(RANGE) + Presses("Enter") + "screen range.pbm\n"
                                "power\n",
                                WithFiles({{"tx.ini", "current_model=5\n"}}));
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "range.pbm", "pages_range_impossible.pbm");
    ExpectSavedModel(r, 5, {});
}

}  // namespace
