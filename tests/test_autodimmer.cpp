/*
 * Drives the dimmer on a clock the test sets and checks the backlight lines it prints. after()
 * moves the clock and runs one update, key_press() reports a press, and both return only what was
 * printed during that call, so an empty string means that nothing was printed.
 */
#include <gtest/gtest.h>

#include <string>

#include "autodimmer.h"
#include "config/tx_record.h"
#include "target/common/headless/headless.h"

namespace {

class Dimmer : public ::testing::Test {
protected:
    void SetUp() override
    {
        HEADLESS_Install();
        clear_transmitter();
        // Static, so each test starts 1000000 ms after the previous start, more than any test here
        // advances; the clock does not run backwards between tests.
        static uint32_t test_start_ms = 100000;
        test_start_ms += 1000000;
        now_ = test_start_ms;
        HEADLESS_SetTime(now_);
        AUTODIMMER_Init();
    }
    // Advances the clock by ms and runs one dimmer step; what it printed.
    std::string after(uint32_t ms)
    {
        HEADLESS_SetTime(now_ += ms);
        testing::internal::CaptureStdout();
        AUTODIMMER_Update();
        return testing::internal::GetCapturedStdout();
    }
    std::string key_press()
    {
        testing::internal::CaptureStdout();
        AUTODIMMER_Check();
        return testing::internal::GetCapturedStdout();
    }
    uint32_t now_;
};

}  // namespace

TEST_F(Dimmer, DimsAfterTheIdleTimeAndRestoresOnTheNextPress)
{
    Transmitter.auto_dimmer = {20000, 1};
    Transmitter.backlight = 5;
    EXPECT_EQ(after(19900), "");
    // 19900 + 100 is exactly the 20000 ms set above, so dimming starts at the limit itself.
    EXPECT_EQ(after(100), "Backlight: 1\n");
    EXPECT_EQ(after(60000), "");  // dimmed once
    EXPECT_EQ(key_press(), "Backlight: 5\n");
    EXPECT_EQ(key_press(), "");
    EXPECT_EQ(after(19900), "");
    EXPECT_EQ(key_press(), "");  // a press restarts the idle time
    EXPECT_EQ(after(19900), "");
    EXPECT_EQ(after(100), "Backlight: 1\n");
}

TEST_F(Dimmer, NeverActsWhenOffOrNotDarker)
{
    struct Case { uint32_t timer; uint8_t dim; uint8_t backlight; };
    // In order: timer off, dim level equal to the backlight, dim level brighter than it.
    const Case cases[] = {{0, 1, 5}, {20000, 5, 5}, {20000, 7, 5}};
    for (const Case &c : cases) {
        Transmitter.auto_dimmer = {c.timer, c.dim};
        Transmitter.backlight = c.backlight;
        AUTODIMMER_Init();
        EXPECT_EQ(after(100000), "");
        EXPECT_EQ(key_press(), "");
    }
}
