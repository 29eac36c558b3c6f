// Mixer lists: replacing a destination's lines, compaction by template,
// stable ordering by destination, the 88-line limit, templates and limits.
#include <gtest/gtest.h>
#include <string.h>
#include <string>

#include "config/model_record.h"
#include "mixer.h"

namespace {

// The scalar of 100 is set even for source 0, so line(0, 0) gives a record that counts as unused
// but is not all zero bytes.
Mixer line(uint8_t src, uint8_t dest, uint8_t flags = 0)
{
    Mixer m;
    // Clears padding and untouched fields too, because list() compares whole records byte by byte.
    memset(&m, 0, sizeof(m));
    m.src = src;
    m.dest = dest;
    m.scalar = 100;
    m.flags = flags;
    return m;
}

class MixerLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_model(1);
        memset(Model.mixers, 0, sizeof(Model.mixers));
        // With every channel complex, lines survive compaction and keep their flags as given;
        // tests that need another template set it afterwards.
        for (int ch = 0; ch < NUM_CHANNELS; ch++)
            Model.templates[ch] = MIXERTEMPLATE_COMPLEX;
        MIXER_Init();
    }
    // Writes records straight into the model from index 0, without sorting or compacting, so a
    // test can start from gaps and disorder.
    void put(std::initializer_list<Mixer> lines)
    {
        unsigned i = 0;
        for (const Mixer &m : lines)
            Model.mixers[i++] = m;
    }
    // "dest:src" of the used lines, then the count of non-zero records after them.
    std::string list()
    {
        // The used part ends at the first record with source 0. Comparing the whole string
        // therefore checks order, absence of gaps and a wiped tail at once: one stale record
        // behind a single line would give "0:1 +1 dirty".
        std::string s;
        unsigned i = 0;
        for (; i < NUM_MIXERS && Model.mixers[i].src; i++)
            s += std::to_string(Model.mixers[i].dest) + ":" + std::to_string(Model.mixers[i].src) + " ";
        static const Mixer zero = {};
        int dirty = 0;
        // Carries on from the index where the used lines ended.
        for (; i < NUM_MIXERS; i++)
            dirty += memcmp(&Model.mixers[i], &zero, sizeof(zero)) != 0;
        if (dirty)
            s += "+" + std::to_string(dirty) + " dirty";
        return s;
    }
    // Counts across gaps, unlike list(), which stops at the first unused record.
    int used()
    {
        int n = 0;
        for (auto &m : Model.mixers)
            n += m.src != 0;
        return n;
    }
};

TEST_F(MixerLists, GetMixersCopiesOneDestinationInListOrder)
{
    put({line(1, 0), line(2, 3), line(3, 0), line(0, 0), line(4, 0)});
    Mixer out[4];
    ASSERT_EQ(MIXER_GetMixers(0, out, 4), 3);   // the unused record is skipped, not the end
    EXPECT_EQ(out[0].src, 1);
    EXPECT_EQ(out[1].src, 3);
    EXPECT_EQ(out[2].src, 4);
    // Three lines match, but the result is capped at the room the caller gives.
    EXPECT_EQ(MIXER_GetMixers(0, out, 2), 2);
    EXPECT_EQ(MIXER_GetMixers(7, out, 4), 0);
}

TEST_F(MixerLists, CompactingRemovesGapsAndLinesWithoutATemplate)
{
    // Source 2 goes because channel 4 has no template, and source 3 because channel 5 is cyclic,
    // which holds no lines of its own either. Sources 1, 4 and 5 remain.
    put({line(1, 2), line(0, 0), line(2, 4), line(3, 5), line(4, 2), line(5, 6)});
    Model.mixers[1].scalar = 100;               // a free record that is not all zero
    Model.templates[4] = MIXERTEMPLATE_NONE;
    Model.templates[5] = MIXERTEMPLATE_CYC2;
    ASSERT_EQ(MIXER_SetMixers(nullptr, 0), 1);
    EXPECT_EQ(list(), "2:1 2:4 6:5 ");
}

TEST_F(MixerLists, OrderIsByDestinationAndStableWithin)
{
    // Destinations 0 and 3 each appear twice, with other lines between; their sources must stay in
    // the order 3, 6 and 2, 4.
    put({line(1, 14), line(2, 3), line(3, 0), line(4, 3), line(5, 12), line(6, 0), line(7, 11)});
    MIXER_SetMixers(nullptr, 0);
    EXPECT_EQ(list(), "0:3 0:6 3:2 3:4 11:7 12:5 14:1 ");
}

TEST_F(MixerLists, SetMixersReplacesTheDestinationsLines)
{
    put({line(1, 0), line(2, 1), line(3, 1), line(4, 2)});
    // The destination comes from the given lines. Two old lines give way to three, kept in the
    // order given (9, 8, 7) and not sorted by source.
    Mixer given[] = {line(9, 1), line(8, 1), line(7, 1)};
    ASSERT_EQ(MIXER_SetMixers(given, 3), 1);
    EXPECT_EQ(list(), "0:1 1:9 1:8 1:7 2:4 ");
}

TEST_F(MixerLists, LinesWithSourceZeroDeleteTheDestination)
{
    put({line(1, 0), line(2, 1), line(3, 1)});
    Mixer given[] = {line(0, 1)};
    ASSERT_EQ(MIXER_SetMixers(given, 1), 1);
    EXPECT_EQ(list(), "0:1 ");
}

TEST_F(MixerLists, CountZeroOnlyCompactsAndReorders)
{
    put({line(2, 1), line(1, 0)});
    // With a count of 1 this line would delete destination 1, so the survival of "1:2" shows that
    // it was not read.
    Mixer given[] = {line(0, 1)};
    ASSERT_EQ(MIXER_SetMixers(given, 0), 1);   // given lines ignored
    EXPECT_EQ(list(), "0:1 1:2 ");
}

TEST_F(MixerLists, NoneTemplateRemovesTheChannel)
{
    put({line(1, 4), line(2, 4), line(3, 0)});
    MIXER_SetTemplate(4, MIXERTEMPLATE_NONE);
    MIXER_SetMixers(nullptr, 0);
    Mixer out[4];
    EXPECT_EQ(MIXER_GetMixers(4, out, 4), 0);
    EXPECT_EQ(list(), "0:3 ");
}

TEST_F(MixerLists, VirtualChannelLinesFollowTheOutputChannels)
{
    put({line(1, 0), line(2, 11), line(3, 13)});
    // Destinations from 12 up are virtual channels; the new lines must land between 11 and 13.
    Mixer given[] = {line(4, 12), line(5, 12)};
    MIXER_SetMixers(given, 2);
    EXPECT_EQ(list(), "0:1 11:2 12:4 12:5 13:3 ");
}

TEST_F(MixerLists, FixedCurveLineWithoutSourceGetsSourceOne)
{
    // Source 0 would normally delete the destination. A fixed curve needs no real input, so the
    // line is given source 1 and stays.
    Mixer given[] = {line(0, 2)};
    given[0].curve.type = CURVE_FIXED | 0x80;   // the smoothing bit does not matter
    ASSERT_EQ(MIXER_SetMixers(given, 1), 1);
    EXPECT_EQ(given[0].src, 1);                  // the caller's copy too
    EXPECT_EQ(list(), "2:1 ");
}

TEST_F(MixerLists, TrimFlagIsSetUnlessTheTemplateIsComplex)
{
    struct { TemplateType t; uint8_t flags_in, flags_out; } cases[] = {
        {MIXERTEMPLATE_SIMPLE, MUX_ADD, MUX_ADD | 0x10},
        {MIXERTEMPLATE_EXPO_DR, MUX_MIN, MUX_MIN | 0x10},
        {MIXERTEMPLATE_COMPLEX, MUX_ADD, MUX_ADD},
        {MIXERTEMPLATE_COMPLEX, MUX_ADD | 0x10, MUX_ADD | 0x10},
    };
    for (auto &c : cases) {
        Model.templates[3] = c.t;
        // Each pass replaces the line of the pass before, so the result is always at index 0.
        Mixer given[] = {line(2, 3, c.flags_in)};
        ASSERT_EQ(MIXER_SetMixers(given, 1), 1);
        EXPECT_EQ(Model.mixers[0].flags, c.flags_out) << (int)c.t;
        // The trim bit is set only in the model's copy, whereas a corrected source is also written
        // back to the caller.
        EXPECT_EQ(given[0].flags, c.flags_in);
    }
}

TEST_F(MixerLists, EightyEightLinesFitAndOneMoreDoesNot)
{
    // Spreads the lines over destinations 1 to 11 and leaves 0 empty, so the three new lines bring
    // the total to exactly 85 + 3 = 88.
    for (int i = 0; i < 85; i++)
        Model.mixers[i] = line(1, (uint8_t)(i % 11 + 1));
    Mixer given[4] = {line(2, 0), line(3, 0), line(4, 0), line(5, 0)};
    ASSERT_EQ(MIXER_SetMixers(given, 3), 1);
    EXPECT_EQ(used(), 88);
    EXPECT_EQ(Model.mixers[0].src, 2);
    // replacing channel 1's three lines by four: 85 + 4 > 88
    std::string before = list();
    testing::internal::CaptureStdout();
    EXPECT_EQ(MIXER_SetMixers(given, 4), 0);
    // The three lines about to be replaced count as free: 88 - 85 = 3.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Need 4 free mixers, but only 3 are available\n");
    EXPECT_EQ(list(), before);
}

TEST_F(MixerLists, ShortageMessageLeavesTheListAsItWas)
{
    // Destination 0 has no lines to give up, so 88 - 86 = 2 are free. The destinations run 1 to 20
    // over and over, so an equal list afterwards also shows that a refused call does not sort.
    for (int i = 0; i < 86; i++)
        Model.mixers[i] = line(3, (uint8_t)(i % 20 + 1));
    std::string before = list();
    Mixer given[3] = {line(1, 0), line(2, 0), line(4, 0)};
    testing::internal::CaptureStdout();
    EXPECT_EQ(MIXER_SetMixers(given, 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Need 3 free mixers, but only 2 are available\n");
    EXPECT_EQ(list(), before);
}

TEST_F(MixerLists, ImpossibleDestinationsAreDropped)
{
    // 21 is the last valid destination, so 22 is the first one dropped.
    put({line(1, 0), line(2, 22), line(3, 200), line(4, 1)});
    MIXER_SetMixers(nullptr, 0);
    EXPECT_EQ(list(), "0:1 1:4 ");
    Mixer given[] = {line(5, 30)};
    // Success is reported although the line is not stored; 0 is the answer to a shortage of room.
    EXPECT_EQ(MIXER_SetMixers(given, 1), 1);
    EXPECT_EQ(list(), "0:1 1:4 ");
}

TEST_F(MixerLists, InitMixerMakesAnIdentityLine)
{
    Mixer m;
    // Fills the record with a non-zero pattern, so a field that reads 0 later must have been
    // written by the call.
    memset(&m, 0x5A, sizeof(m));
    // Only the curve's smoothing bit and the flags outlive the call: 9POINT becomes EXPO with 0x80
    // kept. The source is the channel index plus one, here 4 + 1 = 5.
    m.curve.type = CURVE_9POINT | 0x80;
    m.flags = MUX_ADD | 0x10;
    MIXER_InitMixer(&m, 4);
    EXPECT_EQ(m.src, 5);
    EXPECT_EQ(m.dest, 4);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.curve.type, (uint32_t)(CURVE_EXPO | 0x80));
    for (int8_t p : m.curve.points)
        EXPECT_EQ(p, 0);
    EXPECT_EQ(m.flags, MUX_ADD | 0x10);
}

TEST_F(MixerLists, TemplatesAndTheirNames)
{
    MIXER_SetTemplate(21, MIXERTEMPLATE_CYC3);
    EXPECT_EQ(MIXER_GetTemplate(21), MIXERTEMPLATE_CYC3);
    MIXER_SetTemplate(22, MIXERTEMPLATE_SIMPLE);    // ignored
    EXPECT_EQ(MIXER_GetTemplate(22), MIXERTEMPLATE_NONE);
    EXPECT_EQ(MIXER_GetTemplate(-1), MIXERTEMPLATE_NONE);
    const char *names[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3", "Unknown"};
    // The array index is the enum value; 7 is the first value past the last template.
    for (int t = 0; t <= 7; t++)
        EXPECT_STREQ(MIXER_TemplateName((TemplateType)t), names[t]);
    EXPECT_STREQ(MIXER_TemplateName((TemplateType)200), "Unknown");
    const char *swash[] = {"None", "120", "120X", "140", "90", ""};
    for (int t = 0; t <= 5; t++)
        EXPECT_STREQ(MIXER_SwashType(t), swash[t]);
    EXPECT_STREQ(MIXER_SwashType(-1), "");
}

TEST_F(MixerLists, LimitAccessIsBounded)
{
    // The result points into the model itself, so writing through it changes the model. Only the
    // 12 output channels, 0 to 11, have limits.
    EXPECT_EQ(MIXER_GetLimit(0), &Model.limits[0]);
    EXPECT_EQ(MIXER_GetLimit(11), &Model.limits[11]);
    EXPECT_EQ(MIXER_GetLimit(12), nullptr);
    EXPECT_EQ(MIXER_GetLimit(-1), nullptr);
    Limit l = {};
    l.speed = 9;
    MIXER_SetLimit(11, &l);
    EXPECT_EQ(Model.limits[11].speed, 9);
    MIXER_SetLimit(12, &l);                       // ignored, nothing overwritten
    // The model's own array is returned, not a copy.
    EXPECT_EQ(MIXER_GetAllMixers(), Model.mixers);
}

}  // namespace
