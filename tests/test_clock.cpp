// The clock on the headless platform: the tick, the two periodic slots and the
// protocol timer, driven one virtual millisecond at a time.
#include <gtest/gtest.h>

#include <vector>

#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/headless/headless.h"

namespace {

std::vector<uint32_t> call_us;           // CLOCK_getms() * 1000 at each protocol call
std::vector<uint16_t> replies;           // what the callback returns, in turn (last repeats)
size_t reply_idx;
int ready_bits_seen_in_callback;

uint16_t recording_cb(void)
{
    call_us.push_back(CLOCK_getms() * 1000u);
    ready_bits_seen_in_callback = priority_ready;
    uint16_t r = replies[reply_idx < replies.size() ? reply_idx : replies.size() - 1];
    reply_idx++;
    return r;
}

int other_calls;
uint16_t other_cb(void)
{
    other_calls++;
    return 1000;
}

class Clock : public ::testing::Test {
protected:
    uint32_t t0 = 5000;
    void SetUp() override { Start(5000); }
    void TearDown() override
    {
        CLOCK_StopTimer();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
    }
    // Clock initialised at start; the ticks have begun when this returns.
    void Start(uint32_t start)
    {
        HEADLESS_Install();
        HEADLESS_SetTime(start);
        MIXER_Init();
        CLOCK_Init();
        CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
        CLOCK_ClearMsecCallback(LOW_PRIORITY);
        CLOCK_StopTimer();
        HEADLESS_Advance(100);
        CLOCK_ClearReady(0xFF);
        t0 = CLOCK_getms();
        call_us.clear();
        replies.clear();
        reply_idx = 0;
        other_calls = 0;
    }
    // The ms offsets from t0 at which the slot's bit came up during ms ticks.
    std::vector<uint32_t> SlotFirings(int slot, uint32_t ms)
    {
        std::vector<uint32_t> at;
        for (uint32_t i = 0; i < ms; i++) {
            HEADLESS_Advance(1);
            if (priority_ready & (1 << slot)) {
                at.push_back(CLOCK_getms() - t0);
                CLOCK_ClearReady(1 << slot);
            }
        }
        return at;
    }
    std::vector<uint32_t> CallOffsetsMs()
    {
        std::vector<uint32_t> ms;
        for (uint32_t us : call_us)
            ms.push_back((us - t0 * 1000u) / 1000u);
        return ms;
    }
};

TEST_F(Clock, FirstTickComesOneHundredMillisecondsAfterInit)
{
    HEADLESS_SetTime(20000);
    CLOCK_Init();
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 0);
    HEADLESS_Advance(99);
    EXPECT_EQ(priority_ready, 0);
    HEADLESS_Advance(1);
    EXPECT_EQ(priority_ready, 1 << MEDIUM_PRIORITY);
}

struct SlotCase {
    int slot;
    uint32_t first_ms;
    std::vector<uint32_t> firings;   // ms after arming, over 320 ms
};

class ClockSlots : public Clock, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ClockSlots, FireFirstAfterTheGivenDelayThenAtTheSlotPeriod)
{
    const SlotCase &c = GetParam();
    CLOCK_SetMsecCallback(c.slot, c.first_ms);
    std::vector<uint32_t> at = SlotFirings(c.slot, 320);
    at.resize(c.firings.size() < at.size() ? c.firings.size() : at.size());
    EXPECT_EQ(at, c.firings);
}

INSTANTIATE_TEST_SUITE_P(Periods, ClockSlots, ::testing::Values(
    SlotCase{MEDIUM_PRIORITY, 20, {20, 25, 30, 35, 40}},
    SlotCase{MEDIUM_PRIORITY, 5, {5, 10, 15, 20}},
    SlotCase{LOW_PRIORITY, 100, {100, 200, 300}},
    SlotCase{LOW_PRIORITY, 7, {7, 107, 207, 307}}));

TEST_F(Clock, ClearedSlotStopsFiring)
{
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(SlotFirings(MEDIUM_PRIORITY, 10).size(), 2u);
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    EXPECT_TRUE(SlotFirings(MEDIUM_PRIORITY, 50).empty());
}

// 50 ms without ticks: the slot then fires on every tick, one period per
// tick (deadline 5 at tick 51 up to deadline 60 at tick 62), until it is back
// on its 5 ms grid.
TEST_F(Clock, SlotFallenBehindCatchesUpOnePeriodPerTick)
{
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    HEADLESS_SetTime(t0 + 50);
    EXPECT_EQ(SlotFirings(MEDIUM_PRIORITY, 20),
              (std::vector<uint32_t>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 65, 70}));
}

TEST_F(Clock, SlotsKeepTheirPeriodAcrossTheMillisecondWrap)
{
    Start(0xFFFFFFFFu - 150);   // ticks run from 0xFFFFFFFF - 50
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    std::vector<uint32_t> medium;
    int low = 0;
    for (int i = 0; i < 300; i++) {
        HEADLESS_Advance(1);
        if (priority_ready & 1)
            medium.push_back(CLOCK_getms() - t0);
        low += (priority_ready >> 1) & 1;
        CLOCK_ClearReady(0xFF);
    }
    ASSERT_EQ(medium.size(), 60u);
    for (size_t i = 0; i < medium.size(); i++)
        EXPECT_EQ(medium[i], 5 * (i + 1));
    EXPECT_EQ(low, 3);
}

TEST_F(Clock, ProtocolRuns2400MicrosecondsAfterEachPreviousDeadline)
{
    replies = {2400};
    CLOCK_StartTimer(2400, recording_cb);
    HEADLESS_Advance(25);
    // deadlines 2.4, 4.8, 7.2, 9.6, 12.0, 14.4, 16.8, 19.2, 21.6, 24.0 ms; each
    // call comes on the first tick at or after its deadline
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint32_t>{3, 5, 8, 10, 12, 15, 17, 20, 22, 24}));
}

TEST_F(Clock, ProtocolReturningZeroIsCalledOnEveryTick)
{
    replies = {0};
    CLOCK_StartTimer(1000, recording_cb);
    HEADLESS_Advance(5);
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(Clock, ShortStepsAreCaughtUpWithinOneTick)
{
    // 900, 1300, 200 us, then the 2.4 ms cadence: deadlines 1.0, 1.9, 3.2, 3.4,
    // 5.8, 8.2, 10.6 ms
    replies = {900, 1300, 200, 2400};
    CLOCK_StartTimer(1000, recording_cb);
    HEADLESS_Advance(11);
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint32_t>{1, 2, 4, 4, 6, 9, 11}));
}

TEST_F(Clock, AtMostEightCallsPerTickAndTheLagDoesNotGrow)
{
    replies = {100};   // asks for ten calls per millisecond
    CLOCK_StartTimer(0, recording_cb);
    for (int tick = 1; tick <= 10; tick++) {
        HEADLESS_Advance(1);
        EXPECT_EQ(call_us.size(), 8u * tick);
    }
}

TEST_F(Clock, DeadlineFarBehindMovesToNow)
{
    replies = {1000};
    CLOCK_StartTimer(1000, recording_cb);
    HEADLESS_Advance(3);
    ASSERT_EQ(call_us.size(), 3u);
    HEADLESS_SetTime(CLOCK_getms() + 50);   // the clock stepped: 50 ms without ticks
    std::vector<size_t> per_tick;
    for (int i = 0; i < 4; i++) {
        size_t before = call_us.size();
        HEADLESS_Advance(1);
        per_tick.push_back(call_us.size() - before);
    }
    // 8 calls, then the deadline is now: one tick behind, then on time
    EXPECT_EQ(per_tick, (std::vector<size_t>{8, 2, 1, 1}));
}

TEST_F(Clock, ProtocolRunsBeforeTheChannelsOfTheSameTick)
{
    replies = {5000};
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_StartTimer(5000, recording_cb);
    HEADLESS_Advance(5);
    ASSERT_EQ(call_us.size(), 1u);
    EXPECT_EQ(ready_bits_seen_in_callback & 1, 0);
    EXPECT_EQ(priority_ready & 1, 1);
}

std::vector<int> work_ready_bits;   // priority_ready as each run of the tick work saw it
void recording_work(void) { work_ready_bits.push_back(priority_ready); }

TEST_F(Clock, TickWorkRunsInEachMediumSlotBeforeItsReadyBitIsSet)
{
    work_ready_bits.clear();
    CLOCK_SetTickWork(recording_work);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    HEADLESS_Advance(20);
    CLOCK_SetTickWork(nullptr);
    HEADLESS_Advance(20);   // no work registered: the slot still fires, nothing is called
    EXPECT_EQ(work_ready_bits, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(priority_ready & 1, 1);
}

TEST_F(Clock, RestartWithAnotherCallbackCallsOnlyTheNewOneAfterItsDelay)
{
    replies = {1000};
    CLOCK_StartTimer(1000, recording_cb);
    HEADLESS_Advance(2);
    CLOCK_StopTimer();
    HEADLESS_Advance(5);
    EXPECT_EQ(call_us.size(), 2u);
    CLOCK_StartTimer(3000, other_cb);
    HEADLESS_Advance(2);
    EXPECT_EQ(other_calls, 0);
    HEADLESS_Advance(1);
    EXPECT_EQ(other_calls, 1);
    EXPECT_EQ(call_us.size(), 2u);
}

uint16_t restarting_cb(void)
{
    call_us.push_back(CLOCK_getms() * 1000u);
    CLOCK_StartTimer(1000, other_cb);   // fresh deadline from now
    return 500;                         // added to the fresh deadline
}

TEST_F(Clock, RestartInsideTheCallbackAddsTheResultToTheFreshDeadline)
{
    CLOCK_StartTimer(1000, restarting_cb);
    HEADLESS_Advance(1);
    ASSERT_EQ(call_us.size(), 1u);
    HEADLESS_Advance(1);   // 1.5 ms after the restart: not yet
    EXPECT_EQ(other_calls, 0);
    HEADLESS_Advance(1);
    EXPECT_EQ(other_calls, 1);
}

TEST_F(Clock, ProtocolCadenceHoldsAcrossTheMicrosecondWrap)
{
    Start(4294967u - 140);   // the microsecond count wraps 40 ms into the ticks
    replies = {2000};
    CLOCK_StartTimer(2000, recording_cb);
    HEADLESS_Advance(100);
    ASSERT_EQ(call_us.size(), 50u);
    for (size_t i = 1; i < call_us.size(); i++)
        EXPECT_EQ(call_us[i] - call_us[i - 1], 2000u);
}

TEST_F(Clock, WaitMsAdvancesTheVirtualClock)
{
    uint32_t start = CLOCK_getms();
    CLOCK_WaitMs(700);
    EXPECT_EQ(CLOCK_getms() - start, 700u);
}

TEST(Rtc, CountsSecondsFromTheHandsetEpoch)
{
    RTC_Init();
    uint32_t expected = (uint32_t)time(nullptr) - 1325376000u;
    EXPECT_NEAR((double)RTC_GetValue(), (double)expected, 2.0);
    RTC_SetValue(1000);
    EXPECT_NEAR((double)RTC_GetValue(), 1000.0, 2.0);
}

}  // namespace

namespace {

int hook_calls;
void count_step(void) { hook_calls++; }

TEST(HeadlessStepHook, RunsOncePerVirtualMillisecond)
{
    HEADLESS_Install();
    hook_calls = 0;
    HEADLESS_StepHook = count_step;
    HEADLESS_Advance(7);
    CLOCK_WaitMs(3);
    HEADLESS_StepHook = nullptr;
    HEADLESS_Advance(2);
    EXPECT_EQ(hook_calls, 10);
}

}  // namespace
