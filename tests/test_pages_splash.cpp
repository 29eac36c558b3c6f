// The splash page in-process: its delay, the navigation buttons that end it,
// the start-up tune it plays, and the version line it shows.
#include <gtest/gtest.h>

#include <string>

#include "config/tx.h"
#include "headless_run.h"
#include "page_test.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// ---------------------------------------------------------- small pages
TEST_F(Pages, VersionLineJoinsTargetVersionAndRevision)
{
    EXPECT_EQ(std::string(OstrevaneVersion), std::string("emu_rara7z-0.1.0-") + OSTREVANE_REVISION);
}

TEST_F(Pages, SplashDelayZeroGoesStraightToTheMainPage)
{
    Boot([](const std::string &data) { WriteFile(data + "/tx.ini", "splash_delay=0\n"); });
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

struct SplashCase {
    int delay;          // tenths of a second
    const char *key;    // pressed at 500 ms, or none
    int beeps;          // start-up tunes the splash plays
};
class Splash : public Pages, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(Splash, EndsAfterItsDelayOrAtAnyNavigationButton)
{
    Boot([this](const std::string &data) {
        WriteFile(data + "/tx.ini", "splash_delay=" + std::to_string(GetParam().delay) + "\n");
    });
    // The splash's first event came about 50 ms before Boot returned.
    if (GetParam().key) {
        run_ms(350);
        EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
        hold(GetParam().key);
        run_ms(50);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
        release(GetParam().key);
        run_ms(100);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);   // the release does nothing more
        return;
    }
    testing::internal::CaptureStdout();
    run_ms(GetParam().delay * 100 - 150);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    run_ms(200);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ((int)LinesStartingWith(out, "beep").size(), GetParam().beeps) << out;
}

// Splashes of 0.5 s and more play the start-up tune after half a second.
INSTANTIATE_TEST_SUITE_P(Delays, Splash, ::testing::Values(
    SplashCase{30, nullptr, 1}, SplashCase{10, nullptr, 1}, SplashCase{4, nullptr, 0},
    SplashCase{35, "Enter", 0}, SplashCase{35, "Exit", 0}, SplashCase{35, "Up", 0},
    SplashCase{35, "Left", 0}));

}  // namespace
