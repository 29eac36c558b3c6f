// Trims driven through the button chain as a user presses them: steps, end
// stops, centre stop, tones, switch-selected values, switch trims, and the
// trim value the mixer reads.
#include <gtest/gtest.h>
#include <string.h>
#include "buttons.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"
#include "trims.h"
#include "headless_run.h"

namespace {

uint32_t now_ms;
uint32_t test_getms(void) { return now_ms; }
const EmuPlatform test_platform = { test_getms, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr };

constexpr uint32_t T0 = 20000;
constexpr uint32_t LV_NEG = 1u << (BUT_TRIM_LV_NEG - 1);
constexpr uint32_t LV_POS = 1u << (BUT_TRIM_LV_POS - 1);

int long_presses;
unsigned count_long(uint32_t, unsigned flags, void *)
{
    if (flags & BUTTON_LONGPRESS)
        long_presses++;
    return 0;
}

class Trims : public ::testing::Test {
protected:
    buttonAction_t observer;
    void SetUp() override
    {
        EMU_SetPlatform(&test_platform);
        now_ms = T0;
        gui.buttons = 0;
        clear_transmitter();
        clear_model(1);
        CHAN_SetSwitchCfg("");
        BUTTON_Init();
        TRIM_Init();
        MIXER_Init();
        long_presses = 0;
        // trim 0 on the left vertical stick with the left vertical trim buttons
        Model.trims[0].src = 2;
        Model.trims[0].neg = BUT_TRIM_LV_NEG;
        Model.trims[0].pos = BUT_TRIM_LV_POS;
        Model.trims[0].step = 10;
    }
    void start()
    {
        MIXER_RegisterTrimButtons();
        BUTTON_RegisterCallback(&observer, 0xFFFF, BUTTON_LONGPRESS | BUTTON_PRIORITY, count_long, nullptr);
        MIXER_UpdateRawInputs();
    }
    void pass_at(uint32_t t)
    {
        now_ms = t;
        BUTTON_Handler();
    }
    // Holds buttons from now for ms, in 5 ms main-loop passes, then lets go.
    void hold(uint32_t mask, uint32_t ms)
    {
        gui.buttons = mask;
        uint32_t end = now_ms + ms;
        BUTTON_Handler();
        while (now_ms + 5 <= end)
            pass_at(now_ms + 5);
        gui.buttons = 0;
        BUTTON_Handler();
    }
    void tap(uint32_t mask, uint32_t gap_ms = 200)
    {
        hold(mask, 50);
        pass_at(now_ms + gap_ms);
    }
    int value(int j) const { return Model.trims[0].value[j]; }
};

TEST_F(Trims, Step10PressAddsOnePercent)
{
    start();
    tap(LV_POS);
    EXPECT_EQ(value(0), 1);
    EXPECT_EQ(MIXER_GetTrimValue(0), 100);
    tap(LV_POS);
    EXPECT_EQ(value(0), 2);
}

TEST_F(Trims, HoldingAddsNinePerLongPressUntilTheEndStopsTheRepeat)
{
    start();
    hold(LV_POS, 2500);
    // 1 on the press, then 9 at 505, 605, ... ms: 100 is reached at 1505 and
    // the event at 1605 hits the stop, which ends the long-press series
    EXPECT_EQ(value(0), 100);
    EXPECT_EQ(MIXER_GetTrimValue(0), 10000);
    EXPECT_EQ(long_presses, 12);
    EXPECT_EQ(TRIM_LastToneHz(), 2000u);   // 1000 + 10 * 100 for the large step
}

TEST_F(Trims, StepCodesScaleTheTrim)
{
    static const struct { uint8_t step; int8_t v; int press_delta; int scaled; } kSteps[] = {
        { 1, 10, 1, 100 },    { 5, 10, 1, 500 },   { 9, -10, 1, -900 }, { 10, 10, 1, 1000 },
        { 11, 10, 1, 1000 },  { 25, 10, 2, 1000 }, { 99, 10, 9, 1000 }, { 100, 10, 10, 1000 },
        { 120, 10, 30, 1000 }, { 190, -50, 100, -5000 }, { 0, 50, 1, 0 },
    };
    for (const auto &c : kSteps) {
        SCOPED_TRACE(c.step);
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.v;
        EXPECT_EQ(MIXER_GetTrimValue(0), c.scaled);
        Model.trims[0].value[0] = 0;
        start();
        tap(LV_POS);
        EXPECT_EQ(value(0), c.press_delta);
    }
}

TEST_F(Trims, CrossingTheCentreStopsAtZeroWithTheCentreTone)
{
    Model.trims[0].step = 50;   // 5 units a press
    Model.trims[0].value[0] = 3;
    start();
    tap(LV_NEG);
    EXPECT_EQ(value(0), 0);
    EXPECT_EQ(TRIM_LastToneHz(), 3951u);
    Model.trims[0].value[0] = -3;
    tap(LV_POS);
    EXPECT_EQ(value(0), 0);
    tap(LV_POS);
    EXPECT_EQ(value(0), 5);
}

TEST_F(Trims, ToneRisesAwayFromCentreAndIsSpacedOut)
{
    Model.trims[0].value[0] = 5;
    start();
    tap(LV_POS, 40);              // 6: away from the centre
    EXPECT_EQ(TRIM_LastToneHz(), 1300u);
    tap(LV_NEG, 200);             // 5 only 90 ms after the last tone: silent
    EXPECT_EQ(value(0), 5);
    EXPECT_EQ(TRIM_LastToneHz(), 1300u);
    tap(LV_NEG);                  // 4: toward the centre
    EXPECT_EQ(value(0), 4);
    EXPECT_EQ(TRIM_LastToneHz(), 1000u);
}

TEST_F(Trims, SwitchChoosesWhichValueMoves)
{
    CHAN_SetSwitchCfg("3x2");
    gui.ele_dr = 2;               // SW A in position 2
    Model.trims[0].sw = 9;        // SW A0, then SW A1, SW A2
    Model.trims[0].value[0] = 7;
    start();
    tap(LV_POS);
    EXPECT_EQ(value(2), 1);
    EXPECT_EQ(value(0), 7);
    EXPECT_EQ(*MIXER_GetTrim(0), 1);
    gui.ele_dr = 1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(MIXER_GetTrim(0), &Model.trims[0].value[1]);
    Model.trims[0].sw = 0;
    EXPECT_EQ(MIXER_GetTrim(0), &Model.trims[0].value[0]);
}

TEST_F(Trims, MomentaryTrimReadsFullWhileHeld)
{
    Model.trims[0].step = TRIM_MOMENTARY;
    start();
    gui.buttons = LV_POS;
    pass_at(now_ms + 5);
    EXPECT_EQ(MIXER_GetTrimValue(0), 10000);
    pass_at(now_ms + 700);        // long presses change nothing
    EXPECT_EQ(MIXER_GetTrimValue(0), 10000);
    gui.buttons = 0;
    pass_at(now_ms + 5);
    EXPECT_EQ(MIXER_GetTrimValue(0), -10000);
}

TEST_F(Trims, OnOffAndToggleTrims)
{
    Model.trims[0].step = TRIM_ONOFF;
    start();
    tap(LV_NEG);
    EXPECT_EQ(value(0), -100);
    tap(LV_POS);
    EXPECT_EQ(value(0), 100);
    tap(LV_POS);
    EXPECT_EQ(value(0), 100);

    Model.trims[0].step = TRIM_TOGGLE;
    Model.trims[0].value[0] = 0;
    tap(LV_POS);
    EXPECT_EQ(value(0), -100);   // anything but -100 becomes -100
    tap(LV_NEG);
    EXPECT_EQ(value(0), 100);
    hold(LV_POS, 1000);          // one flip for the press, none for the long presses
    EXPECT_EQ(value(0), -100);
}

TEST_F(Trims, TrimFollowsThePhysicalStickInEveryMode)
{
    Model.trims[0].value[0] = 20;
    Transmitter.mode = MODE_2;    // physical left vertical is the throttle
    EXPECT_EQ(get_trim(3), 2000);
    EXPECT_EQ(get_trim(2), 0);
    EXPECT_TRUE(MIXER_SourceHasTrim(3));
    EXPECT_FALSE(MIXER_SourceHasTrim(2));
    Transmitter.mode = MODE_1;
    EXPECT_EQ(get_trim(2), 2000);
    EXPECT_EQ(get_trim(3), 0);
    Model.trims[1].src = 17;      // a trim on output channel 3
    Model.trims[1].value[0] = -4;
    Model.trims[1].step = 10;
    EXPECT_EQ(get_trim(17), -400);
}

TEST_F(Trims, OnlyAssignedButtonsAreTaken)
{
    Model.trims[0].pos = 0;       // no increase button
    start();
    buttonAction_t other;
    int others = 0;
    BUTTON_RegisterCallback(&other, LV_POS, BUTTON_PRESS,
                            [](uint32_t, unsigned, void *d) -> unsigned { ++*static_cast<int *>(d); return 1; },
                            &others);
    tap(LV_POS);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(value(0), 0);
    tap(LV_NEG);
    EXPECT_EQ(value(0), -1);
}

// Random trim records, switch sources and events: no index may leave its
// array, whatever the record holds.
TEST_F(Trims, AnyRecordIsSafe)
{
    uint32_t seed = 4242;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    int32_t *raw = MIXER_GetInputs();
    for (int n = 0; n < 20000; n++) {
        for (auto &t : Model.trims) {
            uint8_t *b = reinterpret_cast<uint8_t *>(&t);
            for (size_t k = 0; k < sizeof(t); k++)
                b[k] = (uint8_t)next();
        }
        for (int k = 0; k < NUM_SOURCES; k++)
            raw[k] = (int32_t)(next() % 20001) - 10000;
        Transmitter.mode = (Mode)(next() % 6);
        MIXER_RegisterTrimButtons();
        MIXER_UpdateTrim(next(), next() & 0xFF, nullptr);
        for (unsigned i = 0; i < NUM_TRIMS + 2; i++) {
            int v = MIXER_GetTrimValue(i);
            EXPECT_LE(v, 12800);
            EXPECT_GE(v, -12800);
            EXPECT_NE(MIXER_GetTrim(i), nullptr);
        }
        unsigned src = next() & 0xFF;
        int t = get_trim(src);
        EXPECT_LE(t, 12800);
        MIXER_SourceHasTrim(src);
    }
    MIXER_Init();
}

// The shipped first model in stick mode 2: Ch2 is the aileron, Ch3 the
// throttle; trim 1 sits on the right horizontal stick, trim 2 on the left
// vertical one (the throttle in mode 2), both in whole-percent steps.
TEST(TrimsHeadless, SticksAndTrimButtonsMoveTheChannels)
{
    HeadlessRun r = RunHeadless(
        "wait 1000\n"
        "channels\n"
        "key r 2\n"              // aileron two steps right: +4000
        "wait 100\n"
        "channels\n"
        "press TRIMRH+\n"        // one press: +1 %
        "channels\n"
        "press TRIMRH+ 960\n"    // press, then 5 long presses of 9 %
        "channels\n"
        "key q 5\n"              // throttle stick from low to centre
        "press TRIMLV+\n"
        "channels\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> ch = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(ch.size(), 5u) << r.out;
    EXPECT_EQ(ch[0].substr(0, 28), "CH1=0 CH2=0 CH3=-10000 CH4=0");
    EXPECT_EQ(ch[1].substr(0, 31), "CH1=0 CH2=4000 CH3=-10000 CH4=0");
    EXPECT_EQ(ch[2].substr(0, 31), "CH1=0 CH2=4100 CH3=-10000 CH4=0");
    EXPECT_EQ(ch[3].substr(0, 31), "CH1=0 CH2=8700 CH3=-10000 CH4=0");
    EXPECT_EQ(ch[4].substr(0, 28), "CH1=0 CH2=8700 CH3=100 CH4=0");
}

}  // namespace
