// The mixer pass: combining rules, the limit stage and its order, swash
// mixing, trainer inputs, the sound ring and the bounds of bad records.
#include <gtest/gtest.h>
#include <string.h>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "target/common/emu/gui_state.h"

namespace {

// Sources used below (index numbers).
const uint8_t AIL = 1, ELE = 2, THR = 3, HOLD1 = 6;
// A line with destination d writes raw[CH1 + d]. Destinations 0 to 11 are the output channels at
// 15 to 26, 12 to 21 are the virtual channels at 27 to 36, and the trainer inputs follow at 37.
const uint8_t CH1 = 15, VIRT1 = 27, VIRT2 = 28, VIRT3 = 29, PPM1 = 37, PPM2 = 38;
// This bit is combined with a source or switch index to invert it, so the index itself has to stay
// below 128.
const uint8_t INV = 0x80;

// Builds one mixer line. The record is zeroed first, so fields not set here, the trim flag among
// them, are off. The combining rule goes into flags, and tests that want a trim add
// MIXER_FLAG_TRIM to it afterwards. With the default scalar and offset the source value arrives
// unchanged.
Mixer line(uint8_t src, uint8_t dest, unsigned mux, int8_t scalar = 100, int8_t offset = 0,
           uint8_t sw = 0)
{
    Mixer m;
    memset(&m, 0, sizeof(m));
    m.curve.type = CURVE_NONE;
    m.src = src;
    m.dest = dest;
    m.sw = sw;
    m.scalar = scalar;
    m.offset = offset;
    m.flags = (uint8_t)mux;
    return m;
}

// A limit record that changes nothing within its range: end points at 15000 either way, scale 100
// %, and no subtrim, speed, reversal or safety switch. Tests then set just the field they examine.
Limit open_limit()
{
    Limit l;
    memset(&l, 0, sizeof(l));
    l.max = 150;
    l.min = 150;
    l.servoscale = 100;
    return l;
}

class Mixer_ : public ::testing::Test {
protected:
    // Points at the mixer's own source array, not at a copy. Writing through it seeds sources and
    // previous channel values, and reading it shows what the lines stored before the limit stage.
    int32_t *raw = nullptr;
    void SetUp() override
    {
        // Model, transmitter, trainer data and buttons are globals, so without this reset the
        // settings of one test would leak into the next.
        clear_model(1);
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.mode = MODE_1;
        memset((void *)ppmChannels, 0, sizeof(ppmChannels));
        ppmSync = 0;
        GUI_Clear();
        MIXER_Init();
        raw = MIXER_GetInputs();
    }
    // Puts lines at the head of the list (the rest stays empty).
    void set_lines(std::initializer_list<Mixer> lines)
    {
        // A zero source ends the list, so clearing the array keeps lines of an earlier call from
        // running after a shorter new list. The new list must fit into Model.mixers, as i is not
        // checked.
        memset(Model.mixers, 0, sizeof(Model.mixers));
        unsigned i = 0;
        for (const Mixer &m : lines)
            Model.mixers[i++] = m;
    }
    // Drives the trainer inputs PPM1..PPM8, which the pass does not read from the sticks.
    void use_trainer_sources()
    {
        // The mode sits in the top two bits and the channel count in the lower six.
        // MIXER_CalcChannels reads the sticks again at its start and would overwrite a value put
        // straight into raw[AIL], so tests of whole passes feed ppmChannels instead.
        Model.num_ppmin = (PPM_IN_SOURCE << 6) | MAX_PPM_IN_CHANNELS;
        ppmSync = 1;
    }
};

// ---------------------------------------------------------------- combining rules

struct MuxCase {
    const char *name;
    unsigned mux;
    int32_t v;        // line value (source, scalar 100, offset 0)
    int32_t d;        // destination value before the line
    int32_t expect;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Mixer_.
class MixerMux : public Mixer_, public ::testing::WithParamInterface<MuxCase> {};

TEST_P(MixerMux, CombinesLineWithDestination)
{
    const MuxCase &c = GetParam();
    // MIXER_EvalMixers takes the array as it is and does not read the sticks, so a source written
    // here is still there when the line runs.
    raw[AIL] = c.v;
    raw[CH1 + 2] = c.d;
    set_lines({line(AIL, 2, c.mux)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1 + 2], c.expect) << c.name;
}

// Full deflection is 10000, so multiply divides by that: 5000 * 4000 / 10000 = 2000, while -3333 *
// 3 / 10000 truncates to 0. Add saturates at 16 bits, so 30000 + 30000 ends at 32767. The tests
// are named by index because gtest names allow no blanks.
INSTANTIATE_TEST_SUITE_P(Rules, MixerMux, ::testing::Values(
    MuxCase{"replace", MUX_REPLACE, 4000, -7000, 4000},
    MuxCase{"multiply", MUX_MULTIPLY, 5000, 4000, 2000},
    MuxCase{"multiply truncates toward zero", MUX_MULTIPLY, -3333, 3, -0},
    MuxCase{"multiply negative", MUX_MULTIPLY, -3000, 7000, -2100},
    MuxCase{"add", MUX_ADD, 3000, 4000, 7000},
    MuxCase{"add clamps high", MUX_ADD, 30000, 30000, 32767},
    MuxCase{"add clamps low", MUX_ADD, -30000, -30000, -32768},
    MuxCase{"max", MUX_MAX, -2000, -5000, -2000},
    MuxCase{"max keeps destination", MUX_MAX, -6000, -5000, -5000},
    MuxCase{"min", MUX_MIN, -2000, -5000, -5000},
    MuxCase{"min takes line", MUX_MIN, -6000, -5000, -6000},
    MuxCase{"beep keeps destination", MUX_BEEP, 5000, 1234, 1234},
    MuxCase{"voice keeps destination", MUX_VOICE, 5000, 1234, 1234},
    MuxCase{"type 8 acts as replace", MUX_LAST, 4000, 100, 4000},
    MuxCase{"type 15 acts as replace", 15, -4000, 100, -4000}),
    [](const ::testing::TestParamInfo<MuxCase> &i) { return std::to_string(i.index); });

TEST_F(Mixer_, ScalarAndOffsetShapeTheLine)
{
    // The line value is v * scalar / 100 + offset * 100. The offset comes after the scalar, so a
    // reversed 5000 with offset 20 gives -5000 + 2000 = -3000, not -7000.
    struct { int8_t scalar, offset; int32_t v, expect; } cases[] = {
        {100, 0, 5000, 5000},
        {-100, 0, 5000, -5000},       // scalar -100 reverses
        {100, 20, 5000, 7000},        // offset 20 adds 2000
        {-100, 20, 5000, -3000},
        {50, 0, -333, -166},          // truncation toward zero
        {127, 127, 32767, 32767},     // 41614 + 12700 clamped
    };
    for (auto &c : cases) {
        raw[ELE] = c.v;
        set_lines({line(ELE, 0, MUX_REPLACE, c.scalar, c.offset)});
        MIXER_EvalMixers(raw);
        EXPECT_EQ(raw[CH1], c.expect) << (int)c.scalar << " " << (int)c.offset;
    }
}

TEST_F(Mixer_, InvertedSourceIsNegated)
{
    raw[THR] = 6000;
    set_lines({line(THR | INV, 0, MUX_REPLACE)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], -6000);
}

TEST_F(Mixer_, LineOrderDecidesTheResult)
{
    // replace then add gives AIL + ELE; add then replace leaves only the replace
    raw[AIL] = 3000;
    raw[ELE] = 2000;
    // The 500 stands for a value left from the previous pass. Replace discards it in both orders:
    // in the second, the add first makes 2500, and the replace then stores 3000.
    raw[CH1] = 500;
    set_lines({line(AIL, 0, MUX_REPLACE), line(ELE, 0, MUX_ADD)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 5000);

    raw[CH1] = 500;
    set_lines({line(ELE, 0, MUX_ADD), line(AIL, 0, MUX_REPLACE)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 3000);

    // multiply then add differs from add then multiply
    raw[CH1] = 0;
    set_lines({line(AIL, 0, MUX_REPLACE), line(ELE, 0, MUX_MULTIPLY), line(AIL, 0, MUX_ADD)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 3000 * 2000 / 10000 + 3000);   // 3600
    // No reset of the channel is needed here, because the leading replace line overwrites what the
    // previous list left.
    set_lines({line(AIL, 0, MUX_REPLACE), line(AIL, 0, MUX_ADD), line(ELE, 0, MUX_MULTIPLY)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 6000 * 2000 / 10000);           // 1200
}

TEST_F(Mixer_, SwitchedOffLineLeavesTheDestination)
{
    raw[AIL] = 3000;
    raw[ELE] = 2000;
    raw[HOLD1] = -10000;
    // The switch is an ordinary source index, and the line runs while that source is positive.
    // With HOLD1 at -10000 the add is skipped and the 3000 from the first line stands.
    set_lines({line(AIL, 0, MUX_REPLACE), line(ELE, 0, MUX_ADD, 100, 0, HOLD1)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 3000);
    raw[HOLD1] = 10000;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 5000);
    // an inverted switch is on while the position is off
    Model.mixers[1].sw = HOLD1 | INV;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 3000);

    // a channel whose only line is off keeps its last value
    set_lines({line(AIL, 4, MUX_REPLACE, 100, 0, HOLD1)});
    raw[HOLD1] = 10000;
    MIXER_EvalMixers(raw);
    // The source moves while the line is off. A result still at 3000 shows that the channel was
    // neither recomputed nor cleared.
    raw[AIL] = -8000;
    raw[HOLD1] = -10000;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1 + 4], 3000);
}

TEST_F(Mixer_, EmptySourceEndsTheList)
{
    raw[AIL] = 3000;
    // The third line is valid in itself, but it sits behind an empty source and is never reached,
    // so channel 2 stays 0.
    set_lines({line(AIL, 0, MUX_REPLACE), line(0, 0, MUX_REPLACE), line(AIL, 1, MUX_REPLACE)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 3000);
    EXPECT_EQ(raw[CH1 + 1], 0);
}

TEST_F(Mixer_, ChannelSourceReadsThisPassOnlyWhenAlreadyComputed)
{
    raw[AIL] = 4000;
    raw[CH1 + 1] = 111;   // channel 2 from the previous pass
    // channel 1 reads channel 2 before channel 2's line ran; channel 3 after it
    set_lines({line(CH1 + 1, 0, MUX_REPLACE), line(AIL, 1, MUX_REPLACE), line(CH1 + 1, 2, MUX_REPLACE)});
    // Lines run in list order on one shared array. Channel 1 therefore copies the old 111, while
    // channel 3 comes after the line that stored 4000 in channel 2 and gets the new value.
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 111);
    EXPECT_EQ(raw[CH1 + 2], 4000);
}

TEST_F(Mixer_, DelayLimitsTheStepPerPass)
{
    // delay line value 50 %: rate 50000 / (50 * 50) = 20 per pass
    use_trainer_sources();
    ppmChannels[0] = 0;
    ppmChannels[1] = 5000;
    // The replace line sets the target, and the delay line after it holds the channel back. The
    // delay line's own source gives the rate and never becomes the channel value.
    set_lines({line(PPM1, 0, MUX_REPLACE), line(PPM2, 0, MUX_DELAY)});
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 0);
    ppmChannels[0] = 10000;
    for (int pass = 1; pass <= 3; pass++) {
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[0], 20 * pass);
    }
    for (int pass = 4; pass <= 500; pass++)
        MIXER_CalcChannels();
    // 500 passes of 20 reach 10000 exactly, and the extra pass that follows checks that the
    // channel doesn't overshoot.
    EXPECT_EQ(Channels[0], 10000);
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);

    // 10 %: 50000 / (10 * 50) = 100 per pass, downwards too
    ppmChannels[1] = -1000;
    // The rate comes from the magnitude of the delay value, so -1000 counts as 10 %. The target is
    // now 0, so the first pass moves from 10000 to 9900.
    ppmChannels[0] = 0;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 9900);
    // below 1 % the delay is off
    ppmChannels[1] = 99;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 0);
}

TEST_F(Mixer_, DelayWithoutPreviousValuePassesThrough)
{
    raw[AIL] = 8000;
    raw[ELE] = 5000;
    Mixer rep = line(AIL, 0, MUX_REPLACE), del = line(ELE, 0, MUX_DELAY);
    // With no array of previous values the delay has nothing to step from, so it keeps the 8000
    // just stored by the replace line.
    MIXER_ApplyMixer(&rep, raw, nullptr);
    MIXER_ApplyMixer(&del, raw, nullptr);
    EXPECT_EQ(raw[CH1], 8000);
}

TEST_F(Mixer_, BeepAndVoiceQueueTheirSoundWhenTheValueIsReached)
{
    use_trainer_sources();
    // The sound to play is looked up by channel, so entry 1 belongs to channel 2. Channel 3 has no
    // sound set, and its voice line must queue nothing.
    Model.voice.mixer[1].music = 42;
    ppmChannels[1] = 5000;   // the value to reach
    set_lines({line(PPM1, 0, MUX_REPLACE), line(PPM2, 0, MUX_BEEP),
               line(PPM1, 1, MUX_REPLACE), line(PPM2, 1, MUX_VOICE),
               line(PPM1, 2, MUX_REPLACE), line(PPM2, 2, MUX_VOICE)});   // no voice for ch3
    ppmChannels[0] = 4000;
    MIXER_CalcChannels();
    EXPECT_EQ(MIXER_NextSound(), -1);
    // Both values are divided by 10 before they are compared, so 5009 and 5000 meet at 500. An
    // exact comparison would miss targets that an input jumps past by a few units.
    ppmChannels[0] = 5009;   // 500 = 500 in tenths: reached
    MIXER_CalcChannels();
    // Sounds come out in the order of their lines, the beep on channel 1 before the voice on
    // channel 2. -1 means that the ring is empty.
    EXPECT_EQ(MIXER_NextSound(), 11);   // the saving tune
    EXPECT_EQ(MIXER_NextSound(), 42);
    EXPECT_EQ(MIXER_NextSound(), -1);
    MIXER_CalcChannels();               // staying there sounds nothing
    EXPECT_EQ(MIXER_NextSound(), -1);
    EXPECT_EQ(Channels[0], 5009);
}

// Delay, beep and voice lines output the destination's value; the trim of their
// source belongs to the line's value, so it is never added on top of D.
TEST_F(Mixer_, DestinationKeepingLinesDoNotAddTheirTrim)
{
    const unsigned muxes[] = {MUX_DELAY, MUX_BEEP, MUX_VOICE};
    for (unsigned mux : muxes) {
        // One test covers three rules, so the fixture is reset by hand; otherwise trims and
        // channel values would carry over from one rule to the next.
        SetUp();
        use_trainer_sources();
        Model.trims[0].src = PPM2;
        Model.trims[0].step = 10;
        Model.trims[0].value[0] = 5;   // +500
        ppmChannels[1] = 5000;
        Mixer m = line(PPM2, 0, mux);
        m.flags |= MIXER_FLAG_TRIM;
        set_lines({m});                 // alone on channel 1: nothing moves it
        // The channel feeds its own result back into the next pass, so a trim added by mistake
        // would pile up. Many passes turn even a small error into a visible one.
        for (int pass = 0; pass < 200; pass++)
            MIXER_CalcChannels();
        EXPECT_EQ(raw[CH1], 0) << mux;
        EXPECT_EQ(Channels[0], 0) << mux;
    }
}

TEST_F(Mixer_, ReplaceThenDelayCarriesTheTrimOnce)
{
    // both lines read PPM1 (2000) with its trim +500: the replace line gives
    // 2500; the delay (20 %: 50000 / (20 * 50) = 50 per pass) moves towards it
    use_trainer_sources();
    Model.trims[0].src = PPM1;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5;
    ppmChannels[0] = 2000;
    Mixer rep = line(PPM1, 0, MUX_REPLACE), del = line(PPM1, 0, MUX_DELAY);
    rep.flags |= MIXER_FLAG_TRIM;
    del.flags |= MIXER_FLAG_TRIM;
    set_lines({rep, del});
    for (int pass = 1; pass <= 3; pass++) {
        MIXER_CalcChannels();
        // The rate follows the untrimmed 2000. If the trim counted, 25 % would give 50000 / (25 *
        // 50) = 40 per pass.
        EXPECT_EQ(Channels[0], 50 * pass);
    }
    for (int pass = 4; pass <= 300; pass++)
        MIXER_CalcChannels();
    // The delay must settle on the value of the replace line. Adding the trim a second time would
    // end at 3000.
    EXPECT_EQ(Channels[0], 2500);
    EXPECT_EQ(raw[CH1], 2500);
}

TEST_F(Mixer_, FullSoundRingDropsNewRequests)
{
    use_trainer_sources();
    ppmChannels[1] = 5000;
    set_lines({line(PPM1, 0, MUX_REPLACE), line(PPM2, 0, MUX_BEEP)});
    for (int i = 0; i < 12; i++) {
        // Odd passes sit on the beep value and even ones leave it, so two passes make one
        // crossing. A sound is queued on arrival and not on departure.
        ppmChannels[0] = (i & 1) ? 5000 : 0;
        MIXER_CalcChannels();
    }
    int count = 0;
    while (MIXER_NextSound() >= 0)
        count++;
    EXPECT_EQ(count, 6);   // six crossings, ring of eight
    for (int i = 0; i < 30; i++) {
        ppmChannels[0] = (i & 1) ? 5000 : 0;
        MIXER_CalcChannels();
    }
    count = 0;
    while (MIXER_NextSound() >= 0)
        count++;
    // 30 passes make 15 crossings without anyone emptying the ring, so the first eight stay queued
    // and the later seven are dropped.
    EXPECT_EQ(count, 8);
    MIXER_DrainSounds();   // empty ring: nothing to play
    EXPECT_EQ(MIXER_NextSound(), -1);
}

// ---------------------------------------------------------------- limit stage

struct LimitCase {
    const char *name;
    int32_t in;
    // Selects which steps of the limit stage run; the next field holds the record's own flags,
    // such as CH_REVERSE. Reversal needs both.
    unsigned flags;
    uint8_t lflags;
    // Percentages. scale_neg applies to negative input, and 0 there means that scale serves both
    // directions.
    uint8_t scale, scale_neg;
    // In tenths of a percent, so one unit is worth 10: -25 gives -250. The end points below are
    // whole percents, worth 100 each.
    int16_t subtrim;
    uint8_t max, min;
    int32_t expect;
};

class MixerLimit : public Mixer_, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MixerLimit, AppliesTheStepsInOrder)
{
    const LimitCase &c = GetParam();
    Limit l = open_limit();
    l.flags = c.lflags;
    l.servoscale = c.scale;
    l.servoscale_neg = c.scale_neg;
    l.subtrim = c.subtrim;
    l.max = c.max;
    l.min = c.min;
    raw[CH1 + 3] = c.in;
    // A null array of previous outputs switches the speed step off, so these rows examine the
    // other steps alone.
    EXPECT_EQ(MIXER_ApplyLimits(3, &l, raw, nullptr, c.flags), c.expect) << c.name;
}

// The order is scale, reverse, subtrim, end points. Each mixed row is chosen so that swapping two
// steps changes the result. The clamp to 16 bits holds even with the end points off: 30000 at
// scale 200 makes 60000 and returns 32767.
INSTANTIATE_TEST_SUITE_P(Steps, MixerLimit, ::testing::Values(
    LimitCase{"pass", 7000, APPLY_ALL, 0, 100, 0, 0, 150, 150, 7000},
    LimitCase{"scale 50 negative", -10000, APPLY_ALL, 0, 50, 0, 0, 150, 150, -5000},
    LimitCase{"scale_neg 100 negative", -10000, APPLY_ALL, 0, 50, 100, 0, 150, 150, -10000},
    LimitCase{"scale_neg leaves positive", 10000, APPLY_ALL, 0, 50, 100, 0, 150, 150, 5000},
    LimitCase{"scale truncates", -333, APPLY_ALL, 0, 50, 0, 0, 150, 150, -166},
    LimitCase{"subtrim -2.5 %", 0, APPLY_ALL, 0, 100, 0, -25, 150, 150, -250},
    LimitCase{"reverse", 4000, APPLY_ALL, CH_REVERSE, 100, 0, 0, 150, 150, -4000},
    // reverse before subtrim: -1000 + 1000 (the other order gives -2000)
    LimitCase{"reverse then subtrim", 1000, APPLY_ALL, CH_REVERSE, 100, 0, 100, 150, 150, 0},
    // scale before subtrim: 2000 + 1000 (the other order gives 2500)
    LimitCase{"scale then subtrim", 4000, APPLY_ALL, 0, 50, 0, 100, 150, 150, 3000},
    // scale picks its half before reverse: -(4000 * 50 %) (the other order gives -4000)
    LimitCase{"scale then reverse", 4000, APPLY_ALL, CH_REVERSE, 50, 100, 0, 150, 150, -2000},
    // end points after subtrim: 9500 + 1000 clipped to 10000
    LimitCase{"subtrim then end points", 9500, APPLY_ALL, 0, 100, 0, 100, 100, 100, 10000},
    LimitCase{"max 100", 12000, APPLY_ALL, 0, 100, 0, 0, 100, 100, 10000},
    LimitCase{"min 100", -12000, APPLY_ALL, 0, 100, 0, 0, 100, 100, -10000},
    LimitCase{"max 0", 3000, APPLY_ALL, 0, 100, 0, 0, 0, 100, 0},
    LimitCase{"without end points clamps to 16 bits", 30000, APPLY_ALL & ~APPLY_LIMITS, 0, 200, 0, 0, 100, 100, 32767},
    LimitCase{"without end points low", -30000, APPLY_ALL & ~APPLY_LIMITS, 0, 200, 0, 0, 100, 100, -32768},
    LimitCase{"no flags: only the clamp", 4000, 0, CH_REVERSE, 50, 0, 100, 10, 10, 4000},
    LimitCase{"reverse flag alone", 4000, APPLY_REVERSE, CH_REVERSE, 50, 0, 100, 10, 10, -4000},
    LimitCase{"scalar flag alone", 4000, APPLY_SCALAR, CH_REVERSE, 50, 0, 100, 10, 10, 2000},
    LimitCase{"subtrim flag alone", 4000, APPLY_SUBTRIM, CH_REVERSE, 50, 0, 100, 10, 10, 5000},
    LimitCase{"limits flag alone", 4000, APPLY_LIMITS, CH_REVERSE, 50, 0, 100, 10, 10, 1000},
    LimitCase{"scale 255 wide", 32767, APPLY_SCALAR, 0, 255, 0, 0, 150, 150, 32767}),
    [](const ::testing::TestParamInfo<LimitCase> &i) { return std::to_string(i.index); });

TEST_F(Mixer_, SafetySwitchSetsTheValueBeforeScaleReverseAndEndPoints)
{
    Limit l = open_limit();
    l.safetysw = HOLD1;
    // A percentage of full deflection: -100 stands for -10000 and takes the place of the 5000 in
    // the channel.
    l.safetyval = -100;
    raw[CH1] = 5000;
    raw[HOLD1] = 10000;
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), -10000);
    l.flags = CH_REVERSE;                 // reverse flips the safety value
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), 10000);
    // The end point acts on the value after reversal, which is why max and not min cuts it.
    l.max = 80;                           // and the end points still hold
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), 8000);
    l.servoscale = 50;                    // scale applies to it too
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), 5000);
    // With the safety step masked out the channel's own 5000 comes back: scaled to 2500, then
    // reversed. Turning the switch off gives the same result.
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL & ~APPLY_SAFETY), -2500);
    raw[HOLD1] = -10000;                  // switch off
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), -2500);
}

TEST_F(Mixer_, SpeedLimitsTheStepFromThePreviousOutput)
{
    Limit l = open_limit();
    int32_t prev[NUM_OUT_CHANNELS] = {0};
    raw[CH1] = 10000;
    l.speed = 60;   // ((60 * 10000 / 60) * 5) / 100 = 500
    // The previous outputs are read but not updated here, so the next calls start from 0 again and
    // their results are single steps.
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), 500);
    l.speed = 1;    // ((10000 / 60 = 166) * 5) / 100 = 8
    // Division happens in whole numbers at each stage: 166 * 5 = 830, and 830 / 100 gives 8.
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), 8);
    l.speed = 255;  // (42500 * 5) / 100 = 2125
    raw[CH1] = -10000;
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), -2125);
    // speed before the end points: from 12000 towards 15000 gives 12500, then 10000
    // (end points first would give 10000, then 11500)
    l.speed = 60;
    l.max = 100;
    prev[0] = 12000;
    raw[CH1] = 15000;
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), 10000);
    // speed after the subtrim: 0 + 1000 limited to 500 (the other order gives 1500)
    l.max = 150;
    l.subtrim = 100;
    prev[0] = 0;
    raw[CH1] = 0;
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), 500);
    // without previous values there is no speed limit
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, nullptr, APPLY_ALL), 1000);
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL & ~APPLY_SPEED), 1000);
}

TEST_F(Mixer_, SafetyJumpsPastTheSpeedLimit)
{
    Limit l = open_limit();
    int32_t prev[NUM_OUT_CHANNELS] = {0};
    l.speed = 1;
    l.safetysw = HOLD1;
    l.safetyval = 50;
    raw[HOLD1] = 10000;
    // At speed 1 a normal move from 0 would get no further than 8 in this call. The safety value
    // must take effect at once, so it skips the speed step.
    EXPECT_EQ(MIXER_ApplyLimits(0, &l, raw, prev, APPLY_ALL), 5000);
}

TEST_F(Mixer_, SpeedOverSeveralPasses)
{
    use_trainer_sources();
    set_lines({line(PPM1, 0, MUX_REPLACE), line(PPM1, 1, MUX_REPLACE)});
    Model.limits[0].speed = 60;   // 500 per pass
    Model.limits[1].speed = 0;    // no limit
    ppmChannels[0] = 10000;
    for (int pass = 1; pass <= 20; pass++) {
        MIXER_CalcChannels();
        // Each pass uses the channel's last output as its starting point, so an error in one pass
        // spoils the later ones; ASSERT stops at the first.
        ASSERT_EQ(Channels[0], 500 * pass) << pass;
        ASSERT_EQ(Channels[1], 10000);
    }
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);
    // The way back is 20000 units long, and at 500 a pass that takes 40 passes.
    ppmChannels[0] = -10000;      // full sweep back takes 40 passes (200 ms)
    for (int pass = 1; pass <= 40; pass++)
        MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -10000);
    ppmChannels[0] = -9800;       // a step below the rate is taken at once
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -9800);
}

TEST_F(Mixer_, DefaultLimitKeepsTheOtherFields)
{
    Limit l;
    // A fill that is neither zero nor a default makes untouched fields recognisable: speed and
    // flags must still hold 0x11 afterwards.
    memset(&l, 0x11, sizeof(l));
    MIXER_SetDefaultLimit(&l);
    EXPECT_EQ(l.max, 150);
    EXPECT_EQ(l.min, 150);
    EXPECT_EQ(l.servoscale, 100);
    EXPECT_EQ(l.servoscale_neg, 0);
    EXPECT_EQ(l.speed, 0x11);
    EXPECT_EQ(l.flags, 0x11);
}

// ---------------------------------------------------------------- swash

struct SwashCase {
    const char *name;
    // invert is a bit mask, with 1 for elevator, 2 for aileron and 4 for collective. mix is a
    // percentage that scales the inputs before they are combined.
    uint8_t type, invert, mix;
    // Aileron, elevator and collective, which are read from virtual channels 1, 2 and 3 in that
    // order.
    int32_t a, e, k;
    int32_t out[3];
};

class MixerSwash : public Mixer_, public ::testing::WithParamInterface<SwashCase> {};

TEST_P(MixerSwash, MixesTheThreeVirtualChannels)
{
    const SwashCase &c = GetParam();
    Model.swash_type = (SwashType)c.type;
    Model.swash_invert = c.invert;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = c.mix;
    raw[VIRT1] = c.a;
    raw[VIRT2] = c.e;
    raw[VIRT3] = c.k;
    for (int n = 1; n <= 3; n++)
        EXPECT_EQ(MIXER_CreateCyclicOutput(raw, n), c.out[n - 1]) << c.name << " output " << n;
}

// For type 120 the outputs are k - e, k + e/2 + a and k + e/2 - a, with the half truncated: a =
// 1000, e = 2001, k = 0 gives -2001, 2000, 0. Type 120X swaps the roles of a and e. Type 140 uses
// the whole e instead of half, and type 90 leaves e out of outputs 2 and 3. The type without a
// swash ignores both mix and invert.
INSTANTIATE_TEST_SUITE_P(Types, MixerSwash, ::testing::Values(
    SwashCase{"none passes through", SWASH_TYPE_NONE, 7, 60, 1000, 2000, 3000, {1000, 2000, 3000}},
    SwashCase{"120 collective", SWASH_TYPE_120, 0, 100, 0, 0, 5000, {5000, 5000, 5000}},
    SwashCase{"120 elevator", SWASH_TYPE_120, 0, 100, 0, 2000, 5000, {3000, 6000, 6000}},
    SwashCase{"120 odd halves", SWASH_TYPE_120, 0, 100, 1000, 2001, 0, {-2001, 2000, 0}},
    SwashCase{"120 negative half truncates", SWASH_TYPE_120, 0, 100, 0, -2001, 0, {2001, -1000, -1000}},
    SwashCase{"120X", SWASH_TYPE_120X, 0, 100, 2001, 1000, 0, {-2001, 2000, 0}},
    SwashCase{"140", SWASH_TYPE_140, 0, 100, 1000, 2000, 3000, {1000, 6000, 4000}},
    SwashCase{"90", SWASH_TYPE_90, 0, 100, 1000, 2000, 3000, {1000, 4000, 2000}},
    SwashCase{"90 mix 60", SWASH_TYPE_90, 0, 60, 1000, 2000, 3000, {600, 2400, 1200}},
    SwashCase{"mix 60 truncates", SWASH_TYPE_90, 0, 60, 0, 0, -1001, {-600, -600, -600}},
    SwashCase{"invert elevator", SWASH_TYPE_90, 1, 100, 1000, 2000, 3000, {5000, 4000, 2000}},
    SwashCase{"invert aileron", SWASH_TYPE_90, 2, 100, 1000, 2000, 3000, {1000, 2000, 4000}},
    SwashCase{"invert collective", SWASH_TYPE_90, 4, 100, 1000, 2000, 3000, {-5000, -2000, -4000}},
    SwashCase{"not clamped", SWASH_TYPE_140, 0, 255, 32767, 32767, 32767, {0, 250665, 83555}}),
    [](const ::testing::TestParamInfo<SwashCase> &i) { return std::to_string(i.index); });

TEST_F(Mixer_, CyclicTemplatesReplaceTheChannelLines)
{
    use_trainer_sources();
    Model.swash_type = SWASH_TYPE_120;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 100;
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    ppmChannels[0] = 0;      // aileron
    ppmChannels[1] = 2000;   // elevator
    ppmChannels[2] = 5000;   // collective
    // Destinations 12 to 14 are the virtual channels that feed the swash. The direct line to
    // channel 1 would give 5000, so the 3000 below shows that the swash output wins.
    set_lines({line(PPM1 + 2, 0, MUX_REPLACE),    // overwritten by the swash output
               line(PPM1, 12, MUX_REPLACE), line(PPM2, 13, MUX_REPLACE),
               line(PPM1 + 2, 14, MUX_REPLACE)});
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 3000);
    EXPECT_EQ(Channels[1], 6000);
    EXPECT_EQ(Channels[2], 6000);
    EXPECT_EQ(raw[CH1], 3000);
    // the end points clamp a swash output
    Model.swashmix[2] = 255;
    ppmChannels[2] = 10000;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], 15000);
    // The collective becomes 10000 * 255 / 100 = 25500, and half the elevator adds 1000. The raw
    // array keeps this unclamped sum, while Channels gets it after the end points.
    EXPECT_EQ(raw[CH1 + 1], 25500 + 1000);
}

TEST_F(Mixer_, CyclicOutputOutsideOneToThreeIsZero)
{
    raw[VIRT1] = 1000;
    // Output numbers start at 1, so 0 is as invalid as 4.
    EXPECT_EQ(MIXER_CreateCyclicOutput(raw, 0), 0);
    EXPECT_EQ(MIXER_CreateCyclicOutput(raw, 4), 0);
}

// ---------------------------------------------------------------- inputs and trainer

TEST_F(Mixer_, StickModeExchangesStickFunctions)
{
    // Rows are modes 1 to 4 and columns are inputs 0 to 4. Mode 2 swaps 2 with 3, mode 3 swaps 1
    // with 4, and mode 4 does both. Each map undoes itself, so it serves in both directions.
    // Higher inputs pass unchanged.
    const int expect[4][5] = {
        {0, 1, 2, 3, 4}, {0, 1, 3, 2, 4}, {0, 4, 2, 3, 1}, {0, 4, 3, 2, 1},
    };
    for (int mode = 1; mode <= 4; mode++) {
        Transmitter.mode = (Mode)mode;
        for (int in = 0; in <= 4; in++)
            EXPECT_EQ(MIXER_MapChannel(in), expect[mode - 1][in]) << mode << " " << in;
        EXPECT_EQ(MIXER_MapChannel(7), 7);
        EXPECT_EQ(MIXER_MapChannel(20), 20);
    }
}

TEST_F(Mixer_, TrainerSourcesAreReadOnlyWithinTheTrainerSlots)
{
    // 63 is the most that the six count bits can hold. The read has to be capped at
    // MAX_PPM_IN_CHANNELS, or it would run past ppmChannels and past the trainer slots.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 63;   // a count a file can hold
    ppmSync = 1;
    for (int k = 0; k < MAX_PPM_IN_CHANNELS; k++)
        ppmChannels[k] = 100 * (k + 1);
    MIXER_UpdateRawInputs();
    for (int k = 0; k < MAX_PPM_IN_CHANNELS; k++)
        EXPECT_EQ(raw[PPM1 + k], 100 * (k + 1));
    // only the first count channels; without a frame nothing changes
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 2;
    ppmChannels[0] = ppmChannels[1] = ppmChannels[2] = -1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[PPM1], -1);
    // Channel 3 is beyond the count of 2 and keeps the 300 from the read before.
    EXPECT_EQ(raw[PPM1 + 2], 300);
    ppmSync = 0;
    ppmChannels[0] = 7;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[PPM1], -1);
}

TEST_F(Mixer_, TrainerReplacesInputsWhileItsSwitchIsOn)
{
    // In this mode the trainer takes over inputs ahead of the mixer lines, and ppm_map names the
    // source that each trainer channel replaces.
    Model.num_ppmin = (PPM_IN_TRAIN2 << 6) | 4;
    Model.train_sw = VIRT1;        // a source the input read does not overwrite
    Model.ppm_map[2] = THR;        // trainer channel 3 stands in for throttle
    raw[VIRT1] = 10000;
    ppmSync = 1;
    ppmChannels[2] = 4321;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[THR], 4321);
    ppmSync = 0;                   // frame lost: the last value holds
    ppmChannels[2] = 1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[THR], 4321);
    raw[VIRT1] = -10000;           // switch off: the stick again
    MIXER_UpdateRawInputs();
    // The throttle is read from the stick again, and the check needs no exact position, just that
    // the held trainer value is gone.
    EXPECT_NE(raw[THR], 4321);
}

TEST_F(Mixer_, TrainerReplacesOutputChannelsInTrainMode1)
{
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 4;
    Model.train_sw = HOLD1;
    Model.ppm_map[1] = 0;          // trainer channel 2 drives output channel 1
    Model.limits[0].max = 10;      // the limit stage is skipped
    raw[HOLD1] = 10000;
    raw[CH1] = 3000;
    ppmSync = 1;
    ppmChannels[1] = 7777;
    // 7777 is far above the end point of 1000, so it can arrive whole just by going round the
    // limit stage.
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL), 7777);
    Channels[0] = 1234;
    // Without a frame the channel repeats its last output from Channels and doesn't fall back to
    // the stick or to the stale 7777.
    ppmSync = 0;
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL), 1234);
    raw[HOLD1] = -10000;
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL), 1000);
    // Switch 0 counts as on for a mixer line, so the trainer has to treat it separately. A trainer
    // taken as on would return the held 1234 here.
    Model.train_sw = 0;            // no switch: never on
    raw[HOLD1] = 10000;
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL), 1000);
}

TEST_F(Mixer_, MapPpmChannelsFindsTheFirstTrainerChannel)
{
    // Two trainer channels name the same target. The search runs upwards and returns the lower
    // index, 3; -1 reports that none matches.
    Model.ppm_map[3] = 5;
    Model.ppm_map[6] = 5;
    EXPECT_EQ(map_ppm_channels(5), 3);
    EXPECT_EQ(map_ppm_channels(4), -1);
}

TEST_F(Mixer_, SwitchIsOnReadsTheSourceSign)
{
    raw[HOLD1] = 10000;
    raw[THR] = 0;
    // Index 0 means no switch, and a line without one must run, whether or not the inversion bit
    // is set.
    EXPECT_TRUE(switch_is_on(0, raw));
    EXPECT_TRUE(switch_is_on(0x80, raw));
    EXPECT_TRUE(switch_is_on(HOLD1, raw));
    EXPECT_FALSE(switch_is_on(HOLD1 | INV, raw));
    EXPECT_FALSE(switch_is_on(THR, raw));          // 0 is not on
    // Negating 0 still leaves 0, so a centred source is off both ways. Inversion is therefore not
    // the plain opposite of the result.
    EXPECT_FALSE(switch_is_on(THR | INV, raw));
    EXPECT_FALSE(switch_is_on(100, raw));          // no such source
    EXPECT_FALSE(switch_is_on(100 | INV, raw));
}

TEST_F(Mixer_, CachedInputsReportMovesAboveTheThreshold)
{
    // Inputs are numbered from 1, hence the extra element.
    int32_t cache[NUM_TX_INPUTS + 1] = {0};
    raw[2] = 50;
    EXPECT_FALSE(MIXER_GetCachedInputs(cache, 100));
    // A move below the threshold must not enter the cache. Slow drift then adds up against the old
    // value and is reported once it passes 100.
    EXPECT_EQ(cache[2], 0);
    raw[2] = 101;
    raw[14] = -200;
    EXPECT_TRUE(MIXER_GetCachedInputs(cache, 100));
    EXPECT_EQ(cache[2], 101);
    EXPECT_EQ(cache[14], -200);
    // The call before stored the new values, so the same position is no longer a move.
    EXPECT_FALSE(MIXER_GetCachedInputs(cache, 100));
}

TEST_F(Mixer_, StickModeTwoReadsElevatorFromTheRightStick)
{
    // physical input 3 (right vertical) fully up, input 2 (left vertical) low
    Transmitter.mode = MODE_2;
    // Positions run in steps of 2000 around 5: 10 gives 10000, 5 gives 0 and 2 gives -6000.
    gui.aileron = gui.rudder = 5;
    gui.throttle = 10;
    gui.elevator = 2;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[ELE], 10000);
    EXPECT_EQ(raw[THR], -6000);
    Transmitter.mode = MODE_1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[ELE], -6000);
    EXPECT_EQ(raw[THR], 10000);
}

TEST_F(Mixer_, ThrottleLineReachesItsChannel)
{
    gui.throttle = 8;   // +6000
    Mixer m = line(THR, 2, MUX_REPLACE);
    // The curve's parameters are zero in this record, so an expo curve must act as a straight line
    // and pass 6000 through.
    m.curve.type = CURVE_EXPO;
    set_lines({m});
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 6000);
}

// ---------------------------------------------------------------- trims

TEST_F(Mixer_, LineTrimFollowsTheSourceInversion)
{
    Model.trims[0].src = AIL;
    Model.trims[0].step = 10;      // 1 % per unit
    Model.trims[0].value[0] = 5;   // +500
    raw[AIL] = 2000;
    Mixer plain = line(AIL, 0, MUX_REPLACE), inv = line(AIL | INV, 1, MUX_REPLACE);
    plain.flags |= MIXER_FLAG_TRIM;
    inv.flags |= MIXER_FLAG_TRIM;
    set_lines({plain, inv, line(AIL, 2, MUX_REPLACE)});
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 2500);
    // The trim is added before the inversion: -(2000 + 500) = -2500. Adding it afterwards would
    // give -1500.
    EXPECT_EQ(raw[CH1 + 1], -2500);
    EXPECT_EQ(raw[CH1 + 2], 2000);   // no trim flag
}

TEST_F(Mixer_, ChannelTrimIsAddedBeforeTheLimitStage)
{
    Model.trims[1].src = CH1 + 4;
    Model.trims[1].step = 10;
    Model.trims[1].value[0] = -20;   // -2000
    Model.limits[4].servoscale = 50;
    raw[CH1 + 4] = 1000;
    // Adding the trim after the scale would give 500 - 2000 = -1500.
    EXPECT_EQ(MIXER_GetChannel(4, APPLY_ALL), -500);   // (1000 - 2000) * 50 %
}

TEST_F(Mixer_, VirtualChannelSourceHasNoTrimButItsValueHas)
{
    Model.trims[0].src = VIRT1;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5;     // +500
    raw[AIL] = 3000;
    set_lines({line(AIL, 12, MUX_REPLACE), line(VIRT1, 0, MUX_REPLACE)});
    MIXER_EvalMixers(raw);
    // The virtual channel is stored without its trim, and this line reads the stored 3000. The
    // trim comes in when the value is asked for through the two getters below.
    EXPECT_EQ(raw[CH1], 3000);
    EXPECT_EQ(MIXER_GetSourceVal(VIRT1, APPLY_ALL), 3500);
    EXPECT_EQ(MIXER_GetChannel(12, APPLY_ALL), 3500);
}

TEST_F(Mixer_, PassUsesTheFirstTrimOfASource)
{
    gui.aileron = 6;                 // +2000
    for (int t = 0; t < 3; t++) {
        Model.trims[t].step = 10;
        Model.trims[t].value[0] = (int8_t)(t + 1);
    }
    Model.trims[0].src = THR;        // another source
    Model.trims[1].src = AIL;        // +200: the first trim of AIL
    Model.trims[2].src = AIL;        // +300: never used
    Model.trims[3].src = CH1 + 1;    // channel 2: value 0, step 1
    Model.trims[3].value[0] = 40;    // step 1: 40 * 1 * 100 / 10 = 400
    Model.trims[3].step = 1;
    Mixer m = line(AIL, 1, MUX_REPLACE);
    m.flags |= MIXER_FLAG_TRIM;
    set_lines({m});
    MIXER_CalcChannels();
    EXPECT_EQ(raw[CH1 + 1], 2200);
    // The channel's own trim goes on the way to Channels, 2200 + 400, and raw keeps 2200. A line
    // reading this channel would therefore not see it.
    EXPECT_EQ(Channels[1], 2600);
}

TEST_F(Mixer_, TrimSelectedByAChannelSeesThatChannelWithinThePass)
{
    // the trim's selector reads channels 1-3; channel 2 comes on during the pass
    gui.aileron = 6;                 // +2000
    Model.trims[0].src = AIL;
    Model.trims[0].sw = CH1;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 1;
    Model.trims[0].value[1] = 2;
    Model.trims[0].value[2] = 3;
    // At the start of the pass none of the selector's channels is on. The first line stores 2000
    // in channel 2, so the trim must be looked up when the second line runs, not once at the
    // start.
    raw[CH1] = -1;
    raw[CH1 + 1] = -5000;
    Mixer trimmed = line(AIL, 2, MUX_REPLACE);
    trimmed.flags |= MIXER_FLAG_TRIM;
    set_lines({line(AIL, 1, MUX_REPLACE), trimmed});
    MIXER_CalcChannels();
    EXPECT_EQ(raw[CH1 + 2], 2200);   // value[1]: channel 2 is already on
}

// ---------------------------------------------------------------- bad records

TEST_F(Mixer_, VirtualChannelHasNoLimitStage)
{
    raw[VIRT1 + 9] = 4444;                         // virtual channel 10 (dest 21)
    EXPECT_EQ(MIXER_GetChannel(21, APPLY_ALL), 4444);
    EXPECT_EQ(MIXER_GetSourceVal(VIRT1 + 9, APPLY_ALL), 4444);
    // Destination 21 has no limit record, so the function must return the raw value before it
    // touches the null pointer or indexes Channels.
    EXPECT_EQ(MIXER_ApplyLimits(21, nullptr, raw, Channels, APPLY_ALL), 4444);
    EXPECT_EQ(MIXER_GetChannel(22, APPLY_ALL), 0);
    EXPECT_EQ(MIXER_GetChannel(-1, APPLY_ALL), 0);
    // Source 45 lies one past the eighth trainer input at 44 and reads as 0.
    EXPECT_EQ(MIXER_GetSourceVal(45, APPLY_ALL), 0);
    raw[PPM1] = 55;
    EXPECT_EQ(MIXER_GetSourceVal(PPM1, APPLY_ALL), 55);
}

TEST_F(Mixer_, OutputChannelSourceValueHasTheLimitStage)
{
    raw[CH1 + 1] = 12000;
    Model.limits[1].max = 100;
    EXPECT_EQ(MIXER_GetSourceVal(CH1 + 1, APPLY_ALL), 10000);
    // With no flags the caller gets the stored value without the end point.
    EXPECT_EQ(MIXER_GetSourceVal(CH1 + 1, 0), 12000);
}

TEST_F(Mixer_, LinesWithImpossibleIndicesAreHarmless)
{
    raw[AIL] = 3000;
    // Destination 22 would land on raw[CH1 + 22], which is PPM1; the last check watches that slot.
    set_lines({line(AIL, 22, MUX_REPLACE), line(AIL, 255, MUX_ADD),    // no such destination
               line(100, 0, MUX_REPLACE),                            // no such source: reads 0
               line(AIL, 1, MUX_REPLACE, 100, 0, 120),               // no such switch: off
               line(AIL, 2, MUX_VOICE)});
    // A nonzero start makes the third line visible: it must still run and store the 0 it reads
    // from the unknown source.
    raw[CH1] = 999;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(raw[CH1], 0);
    EXPECT_EQ(raw[CH1 + 1], 0);
    EXPECT_EQ(raw[PPM1], 0);    // nothing written past the virtual channels
}

TEST_F(Mixer_, HugeTrainerValuesDoNotOverflow)
{
    use_trainer_sources();
    ppmChannels[0] = INT32_MIN;
    ppmChannels[1] = INT32_MAX;
    // INT32_MIN has no positive counterpart in 32 bits, so the inverted first line would overflow
    // if it were negated as it stands. The sources have to be brought into range before the sign,
    // scalar and offset are applied.
    set_lines({line(PPM1 | INV, 0, MUX_REPLACE, 127, 127), line(PPM2, 1, MUX_REPLACE, -128),
               line(PPM2, 2, MUX_REPLACE), line(PPM2, 2, MUX_MULTIPLY, 127),
               line(PPM2, 3, MUX_DELAY), line(PPM1, 4, MUX_DELAY)});
    Model.limits[2].servoscale = 255;
    Model.limits[2].speed = 255;
    MIXER_CalcChannels();
    EXPECT_EQ(raw[CH1], 32767);
    EXPECT_EQ(raw[CH1 + 1], -32768);
    EXPECT_EQ(raw[CH1 + 2], 32767);
    // raw holds the clamped 32767, but the output starts from 0 and moves at most 2125 in a pass
    // at speed 255. Channel 1 has no speed set and goes straight to its end point.
    EXPECT_EQ(Channels[2], 2125);
    EXPECT_EQ(Channels[0], 15000);
}

TEST_F(Mixer_, InitClearsChannelsAndSources)
{
    raw[CH1] = 5;
    raw[AIL] = 6;
    Channels[3] = 7;
    MIXER_Init();
    // Reading through the old pointer is valid, because MIXER_Init clears the array in place.
    EXPECT_EQ(raw[CH1], 0);
    EXPECT_EQ(raw[AIL], 0);
    EXPECT_EQ(Channels[3], 0);
}

}  // namespace
