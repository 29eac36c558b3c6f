#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "battery.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "target/common/emu/power.h"
#include "target/common/headless/headless.h"
#include "headless_run.h"
#include "scratch_dir.h"

namespace {

class Battery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.Enter("battery_data", {"media"}));
        WriteFile("media/sound.ini", "[batt_alarm]\nc2=100\n");
        HEADLESS_Install();
        clear_model(1);
        clear_transmitter();   // levels 4100 / 3900 mV, every 30 s, no voice
        static uint32_t test_start_ms = 100000;
        test_start_ms += 10000000;
        now_ = test_start_ms;
        HEADLESS_SetTime(now_);
        AUDIO_ClearQueue();
        BATTERY_Init();
    }
    void TearDown() override
    {
        dir_.Leave();
    }
    // The desktop supply always reads the same voltage: a battery at mv against
    // the given levels is that supply against levels moved by the difference.
    void battery_at(int mv, int alarm = 4100, int critical = 3900)
    {
        int shift = PWR_ReadVoltage() - mv;
        Transmitter.batt_alarm = (uint16_t)(alarm + shift);
        Transmitter.batt_critical = (uint16_t)(critical + shift);
    }
    // Steps every 100 ms; the step numbers (from 0) that announced.
    std::vector<int> steps(int count, uint8_t *flags = nullptr)
    {
        std::vector<int> beeps;
        for (int i = 0; i < count; i++) {
            testing::internal::CaptureStdout();
            uint8_t f = BATTERY_Check();
            if (flags)
                *flags = f;
            if (testing::internal::GetCapturedStdout().find("beep") != std::string::npos)
                beeps.push_back(i);
            HEADLESS_SetTime(now_ += 100);
        }
        return beeps;
    }

    ScratchDir dir_;
    uint32_t now_;
};

}  // namespace

TEST_F(Battery, LowBatteryAnnouncesAtOnceThenEveryIntervalWithHysteresis)
{
    struct Phase { int mv; int count; std::vector<int> beeps; uint8_t flags; };
    const Phase phases[] = {
        {4100, 10, {}, 0},                  // exactly at the level: nothing
        {4099, 400, {0, 300}, BATTERY_LOW}, // at once, then every 30 s
        {4300, 250, {200}, BATTERY_LOW},    // still low up to level + 200
        {4301, 400, {}, 0},                 // cleared above it
        {4099, 5, {0}, BATTERY_LOW},        // a new descent starts again at once
    };
    for (const Phase &p : phases) {
        battery_at(p.mv, 4100, 0);
        uint8_t flags;
        EXPECT_EQ(steps(p.count, &flags), p.beeps) << p.mv;
        EXPECT_EQ(flags, p.flags) << p.mv;
    }
}

TEST_F(Battery, IntervalOffAnnouncesOncePerDescent)
{
    Transmitter.batt_warning_interval = 0;
    battery_at(4000);
    EXPECT_EQ(steps(50), std::vector<int>{0});
    battery_at(4400);
    steps(1);
    battery_at(4000);
    EXPECT_EQ(steps(50), std::vector<int>{0});
}

TEST_F(Battery, CriticalLevelIsEnteredOnceAndLeftAboveItsHysteresis)
{
    struct Phase { int mv; uint8_t critical; };
    const Phase phases[] = {
        {3900, 0}, {3899, BATTERY_CRITICAL}, {3500, BATTERY_CRITICAL},
        {4100, BATTERY_CRITICAL}, {4101, 0}, {3899, BATTERY_CRITICAL},
    };
    Transmitter.batt_warning_interval = 0;
    for (const Phase &p : phases) {
        battery_at(p.mv);
        uint8_t flags;
        steps(3, &flags);
        EXPECT_EQ(flags & BATTERY_CRITICAL, p.critical) << p.mv;
    }
}

TEST_F(Battery, DesktopSupplyWithDefaultLevelsNeverAlarms)
{
    uint8_t flags;
    EXPECT_TRUE(steps(600, &flags).empty());
    EXPECT_EQ(flags, 0);
}
