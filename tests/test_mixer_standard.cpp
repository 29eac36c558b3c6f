// The standard (helicopter) mixer mode: roles by channel order, function
// switches taken from the model's lines, one line per switch position, the
// move of the throttle with the protocol's order, the layout check, and the
// shipped standard heli loaded and flown headless.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "config/model.h"
#include "config/tx.h"
#include "headless_run.h"
#include "shipped_data.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/protocol.h"
#include "target/common/emu/gui_state.h"
#include "timer.h"
#include "trims.h"

namespace {

// Sources by number, as the inputs list them.
const uint8_t AIL = 1, ELE = 2, THR = 3, RUD = 4, HOLD0 = 5, HOLD1 = 6, FMOD0 = 7, FMOD1 = 8;
const uint8_t SWA0 = 9, SWA1 = 10, SWA2 = 11, SWB1 = 13, SWB2 = 14, INV = 0x80;
const uint8_t CH1 = 15;
// Destinations: output channel n is n - 1, virtual channel n is 11 + n.
const uint8_t VIRT1 = 12, VIRT2 = 13, VIRT3 = 14, VIRT10 = 21;

struct Line {
    uint8_t src, dest, sw;
    int8_t scalar;
    uint8_t mux;
};

struct Got {
    uint8_t sw;
    int8_t scalar;
    bool operator==(const Got &o) const { return sw == o.sw && scalar == o.scalar; }
};
std::ostream &operator<<(std::ostream &os, const Got &g)
{
    return os << "{sw " << int(g.sw) << ", scalar " << int(g.scalar) << "}";
}

std::vector<Got> lines_of(int dest)
{
    Mixer mx[NUM_MIXERS];
    int n = MIXER_GetMixers(dest, mx, NUM_MIXERS);
    std::vector<Got> v;
    for (int i = 0; i < n; i++)
        v.push_back({ mx[i].sw, mx[i].scalar });
    return v;
}

int count_of(int dest)
{
    return (int)lines_of(dest).size();
}

class StdMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHAN_SetSwitchCfg("3x2");
        clear_model(1);
        memset(Model.mixers, 0, sizeof(Model.mixers));
        Model.mixer_mode = MIXER_STANDARD;
        Model.protocol = PROTOCOL_VUZE;
        memset(&mapped_std_channels, 0, sizeof(mapped_std_channels));
        TIMER_Init();
    }
    void TearDown() override { CHAN_SetSwitchCfg("3x2"); }

    // Puts the lines into the list in order and sorts it; destinations
    // without a template become complex ones so that the lines stay.
    void SetLines(std::initializer_list<Line> lines)
    {
        memset(Model.mixers, 0, sizeof(Model.mixers));
        AddLines(lines);
    }
    // Adds the lines after the used ones and sorts the list.
    void AddLines(std::initializer_list<Line> lines)
    {
        int i = 0;
        while (i < NUM_MIXERS && Model.mixers[i].src)
            i++;
        for (const Line &l : lines) {
            Mixer &m = Model.mixers[i++];
            m.src = l.src;
            m.dest = l.dest;
            m.sw = l.sw;
            m.scalar = l.scalar;
            m.flags = l.mux;
            if (Model.templates[l.dest] == MIXERTEMPLATE_NONE)
                Model.templates[l.dest] = MIXERTEMPLATE_COMPLEX;
        }
        MIXER_SetMixers(nullptr, 0);
    }

    // The layout of the shipped standard heli in the VUZE order: elevator
    // servo on 1, aileron servo on 2, throttle 3, rudder 4, gyro 5, pitch 6.
    void SetHeliLayout()
    {
        Model.templates[0] = MIXERTEMPLATE_CYC2;
        Model.templates[1] = MIXERTEMPLATE_CYC1;
        Model.templates[5] = MIXERTEMPLATE_CYC3;
        Model.limits[2].safetysw = HOLD1;
        Model.limits[2].safetyval = -100;
        SetLines({
            { THR, 2, 0, 100, MUX_REPLACE }, { THR, 2, SWA1, 101, MUX_REPLACE }, { THR, 2, SWA2, 102, MUX_REPLACE },
            { RUD, 3, 0, 100, MUX_REPLACE }, { RUD, 3, SWB1, 80, MUX_REPLACE }, { RUD, 3, SWB2, 60, MUX_REPLACE },
            { AIL, 4, 0, 50, MUX_REPLACE }, { AIL, 4, SWA1, 60, MUX_REPLACE }, { AIL, 4, SWA2, 70, MUX_REPLACE },
            { AIL, VIRT1, 0, 100, MUX_REPLACE }, { AIL, VIRT1, SWB1, 80, MUX_REPLACE }, { AIL, VIRT1, SWB2, 60, MUX_REPLACE },
            { ELE, VIRT2, 0, 100, MUX_REPLACE }, { ELE, VIRT2, SWB1, 80, MUX_REPLACE }, { ELE, VIRT2, SWB2, 60, MUX_REPLACE },
            { THR, VIRT3, 0, 100, MUX_REPLACE }, { THR, VIRT3, SWA1, 90, MUX_REPLACE },
            { THR, VIRT3, SWA2, 80, MUX_REPLACE }, { THR, VIRT3, HOLD0 | INV, 70, MUX_REPLACE },
        });
    }

    void ExpectSwitches(const uint8_t (&want)[SWITCHFUNC_LAST])
    {
        for (int i = 0; i < SWITCHFUNC_LAST; i++)
            EXPECT_EQ(mapped_std_channels.switches[i], want[i]) << "slot " << i;
    }
};

/* ------------------------------------------------------------ mode names */

struct ModeNameCase {
    int mode;
    const char *name;
};
class StdMixerModeName : public ::testing::TestWithParam<ModeNameCase> {};

TEST_P(StdMixerModeName, OnlyOneIsAdvanced)
{
    EXPECT_STREQ(STDMIXER_ModeName(GetParam().mode), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, StdMixerModeName, ::testing::Values(
    ModeNameCase{ 1, "Advanced" }, ModeNameCase{ 2, "Standard" },
    ModeNameCase{ 0, "Standard" }, ModeNameCase{ 200, "Standard" }));

/* ------------------------------------------------------------- presets */

TEST_F(StdMixer, AdvancedModelIsNotChangedByThePreset)
{
    Model.mixer_mode = MIXER_ADVANCED;
    SetLines({ { THR, 2, 0, 100, MUX_REPLACE } });
    memset(&mapped_std_channels, 0xAB, sizeof(mapped_std_channels));
    ModelRecord before = Model;
    MappedSimpleChannels roles = mapped_std_channels;
    STDMIXER_Preset();
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
    EXPECT_EQ(memcmp(&roles, &mapped_std_channels, sizeof(roles)), 0);
}

struct RoleCase {
    Protocols protocol;
    uint8_t throttle, actual_aile, actual_elev;
};
class StdMixerRoles : public StdMixer, public ::testing::WithParamInterface<RoleCase> {};

// A model without lines gets the roles of the order and the preset switches.
TEST_P(StdMixerRoles, PresetFollowsTheProtocolsChannelOrder)
{
    Model.protocol = GetParam().protocol;
    STDMIXER_Preset();
    const MappedSimpleChannels &m = mapped_std_channels;
    EXPECT_EQ(m.throttle, GetParam().throttle);
    EXPECT_EQ(m.actual_aile, GetParam().actual_aile);
    EXPECT_EQ(m.actual_elev, GetParam().actual_elev);
    EXPECT_EQ(m.aile, 12);
    EXPECT_EQ(m.elev, 13);
    EXPECT_EQ(m.rudd, 3);
    EXPECT_EQ(m.pitch, 14);
    EXPECT_EQ(m.gear, 4);
    EXPECT_EQ(m.aux2, 6);
    ExpectSwitches({ FMOD0, HOLD0, FMOD0, HOLD0, HOLD0, FMOD0 });
}

INSTANTIATE_TEST_SUITE_P(Orders, StdMixerRoles, ::testing::Values(
    RoleCase{ PROTOCOL_VUZE, 2, 1, 0 },     // EATRG
    RoleCase{ PROTOCOL_DSM2, 0, 1, 2 },     // TAERG
    RoleCase{ PROTOCOL_FLYSKY, 2, 0, 1 },   // AETRG
    RoleCase{ PROTOCOL_PPM, 2, 1, 0 }));    // no order: EATRG

/* ----------------------------------------------------- deriving switches */

TEST_F(StdMixer, SwitchesComeFromTheModelsLinesNotThePresets)
{
    SetHeliLayout();
    STDMIXER_Preset();
    // Flight mode and gyro on SW A, the three dual rates on SW B, the hold
    // from the throttle channel's safety switch.
    ExpectSwitches({ SWA1, HOLD1, SWA1, SWB1, SWB1, SWB1 });
    EXPECT_TRUE(STDMIXER_ValidateTraditionModel());
}

struct DeriveCase {
    const char *what;
    Line line;
    int slot;          // -1: nothing derived
    uint8_t value;
};
class StdMixerDerive : public StdMixer, public ::testing::WithParamInterface<DeriveCase> {};

TEST_P(StdMixerDerive, OneLineSetsItsSlot)
{
    STDMIXER_Preset();                     // roles and preset switches
    SetLines({ GetParam().line });
    STDMIXER_InitSwitches();
    uint8_t want[SWITCHFUNC_LAST] = { FMOD0, HOLD0, FMOD0, HOLD0, HOLD0, FMOD0 };
    if (GetParam().slot >= 0)
        want[GetParam().slot] = GetParam().value;
    ExpectSwitches(want);
}

INSTANTIATE_TEST_SUITE_P(Table, StdMixerDerive, ::testing::Values(
    DeriveCase{ "gear", { AIL, 4, SWA1, 50, MUX_REPLACE }, SWITCHFUNC_GYROSENSE, SWA1 },
    DeriveCase{ "aux2_inverted_kept", { AIL, 6, SWB1 | INV, 50, MUX_REPLACE }, SWITCHFUNC_GYROSENSE, SWB1 | INV },
    DeriveCase{ "rudder", { RUD, 3, SWB2, 60, MUX_REPLACE }, SWITCHFUNC_DREXP_RUD, SWB2 },
    DeriveCase{ "aileron", { AIL, VIRT1, FMOD1, 80, MUX_REPLACE }, SWITCHFUNC_DREXP_AIL, FMOD1 },
    DeriveCase{ "elevator", { ELE, VIRT2, SWA0, 80, MUX_REPLACE }, SWITCHFUNC_DREXP_ELE, SWA0 },
    DeriveCase{ "pitch", { THR, VIRT3, SWA2, 100, MUX_REPLACE }, SWITCHFUNC_FLYMODE, SWA2 },
    DeriveCase{ "line_without_switch", { RUD, 3, 0, 100, MUX_REPLACE }, -1, 0 },
    DeriveCase{ "add_line_ignored", { THR, VIRT3, SWA1, 100, MUX_ADD }, -1, 0 },
    DeriveCase{ "other_channel_ignored", { THR, 7, SWA1, 100, MUX_REPLACE }, -1, 0 }),
    [](const ::testing::TestParamInfo<DeriveCase> &i) { return std::string(i.param.what); });

TEST_F(StdMixer, FirstSwitchedLineWinsAndHoldDropsTheInversion)
{
    STDMIXER_Preset();
    Model.limits[2].safetysw = HOLD1 | INV;
    SetLines({ { AIL, 4, SWA1, 50, MUX_REPLACE }, { AIL, 6, SWB1, 50, MUX_REPLACE },
               { THR, VIRT3, 0, 100, MUX_REPLACE }, { THR, VIRT3, FMOD1, 100, MUX_REPLACE },
               { THR, VIRT3, SWA1, 100, MUX_REPLACE } });
    STDMIXER_InitSwitches();
    ExpectSwitches({ FMOD1, HOLD1, SWA1, HOLD0, HOLD0, FMOD0 });
}

/* ----------------------------------------------------- one line a position */

struct SaveCase {
    const char *what;
    const char *switch_cfg;
    uint8_t slot_switch;
    std::vector<Line> given;   // into virtual channel 3
    int thold_sw;
    std::vector<Got> want;
};
class StdMixerSave : public StdMixer, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(StdMixerSave, LinesFollowTheSwitchPositions)
{
    const SaveCase &c = GetParam();
    CHAN_SetSwitchCfg(c.switch_cfg);
    Model.templates[VIRT3] = MIXERTEMPLATE_COMPLEX;
    for (size_t i = 0; i < c.given.size(); i++) {
        Mixer &m = Model.mixers[i];
        m.src = c.given[i].src;
        m.dest = VIRT3;
        m.sw = c.given[i].sw;
        m.scalar = c.given[i].scalar;
    }
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = c.slot_switch;
    save_switch(VIRT3, SWITCHFUNC_FLYMODE, c.thold_sw);
    EXPECT_EQ(lines_of(VIRT3), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, StdMixerSave, ::testing::Values(
    // SW A with three positions: one line becomes three.
    SaveCase{ "three_position_switch", "3x2", SWA1, { { THR, VIRT3, 0, 40, 0 } }, 0,
              { { 0, 40 }, { SWA1, 40 }, { SWA2, 40 } } },
    // The same switch with two positions ("2x2"): two lines.
    SaveCase{ "two_position_sw_a", "2x2", SWA0, { { THR, VIRT3, 0, 40, 0 } }, 0,
              { { 0, 40 }, { SWA1, 40 } } },
    SaveCase{ "first_line_always_on", "3x2", FMOD0, { { THR, VIRT3, SWB2, 40, 0 }, { THR, VIRT3, SWB2, 50, 0 } }, 0,
              { { 0, 40 }, { FMOD1, 50 } } },
    // Lines past the switch's positions keep their own switch.
    SaveCase{ "extra_line_kept", "3x2", HOLD0,
              { { THR, VIRT3, 0, 40, 0 }, { THR, VIRT3, SWB1, 50, 0 }, { THR, VIRT3, SWB2, 60, 0 } }, 0,
              { { 0, 40 }, { HOLD1, 50 }, { SWB2, 60 } } },
    // Pitch: the hold line stays last, on while HOLD0 is off.
    SaveCase{ "hold_line_last", "3x2", SWA1,
              { { THR, VIRT3, 0, 40, 0 }, { THR, VIRT3, SWA1, 50, 0 }, { THR, VIRT3, SWA2, 60, 0 },
                { THR, VIRT3, HOLD0 | INV, 70, 0 } }, HOLD0,
              { { 0, 40 }, { SWA1, 50 }, { SWA2, 60 }, { HOLD0 | INV, 70 } } },
    SaveCase{ "hold_line_kept_with_missing_position", "3x2", SWA0,
              { { THR, VIRT3, 0, 40, 0 }, { THR, VIRT3, SWA1, 50, 0 }, { THR, VIRT3, HOLD1, 70, 0 } }, HOLD0,
              { { 0, 40 }, { SWA1, 50 }, { SWA2, 50 }, { HOLD0 | INV, 70 } } },
    // Last switch equal to the second's: no hold line apart.
    SaveCase{ "no_hold_line_when_last_matches_second", "3x2", FMOD0,
              { { THR, VIRT3, 0, 40, 0 }, { THR, VIRT3, SWB1, 50, 0 }, { THR, VIRT3, SWB1, 60, 0 } }, HOLD0,
              { { 0, 40 }, { FMOD1, 50 }, { SWB1, 60 } } }),
    [](const ::testing::TestParamInfo<SaveCase> &i) { return std::string(i.param.what); });

TEST_F(StdMixer, FunctionWithoutLinesStaysEmpty)
{
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = SWA0;
    save_switch(VIRT3, SWITCHFUNC_FLYMODE, HOLD0);
    EXPECT_EQ(count_of(VIRT3), 0);
    EXPECT_EQ(Model.mixers[0].src, 0);
}

TEST_F(StdMixer, PresetWithoutSwitchedLinesUsesThePresetSwitches)
{
    // One line per function: each grows to the preset switch's positions.
    SetLines({ { THR, 2, 0, 100, MUX_REPLACE }, { RUD, 3, 0, 100, MUX_REPLACE },
               { AIL, 4, 0, 50, MUX_REPLACE }, { AIL, VIRT1, 0, 100, MUX_REPLACE },
               { ELE, VIRT2, 0, 100, MUX_REPLACE }, { THR, VIRT3, 0, 100, MUX_REPLACE } });
    STDMIXER_Preset();
    std::vector<Got> fmode = { { 0, 100 }, { FMOD1, 100 } };
    std::vector<Got> hold = { { 0, 100 }, { HOLD1, 100 } };
    EXPECT_EQ(lines_of(2), fmode);
    EXPECT_EQ(lines_of(3), fmode);
    EXPECT_EQ(lines_of(4), (std::vector<Got>{ { 0, 50 }, { FMOD1, 50 } }));
    EXPECT_EQ(lines_of(VIRT1), hold);
    EXPECT_EQ(lines_of(VIRT2), hold);
    EXPECT_EQ(lines_of(VIRT3), fmode);
}

TEST_F(StdMixer, PresetKeepsTheShippedLayoutAsItIs)
{
    SetHeliLayout();
    ModelRecord before = Model;
    STDMIXER_Preset();
    EXPECT_EQ(memcmp(&before.mixers, &Model.mixers, sizeof(Model.mixers)), 0);
}

/* ------------------------------------------------- channel order by protocol */

TEST_F(StdMixer, DsmOrderMovesThrottleSafetyAndTemplates)
{
    SetHeliLayout();
    Model.limits[0].safetysw = FMOD1;   // ignored: the last channel of 1-3 with one wins
    Model.limits[0].safetyval = 50;
    AddLines({ { THR | INV, 7, 0, 10, MUX_REPLACE }, { THR, 8, 0, 11, MUX_ADD }, { AIL, 9, 0, 12, MUX_REPLACE },
               { ELE, VIRT10, 0, 13, MUX_REPLACE } });
    Model.timer[0] = { CH1 + 2, 0, 300, 0, TIMER_COUNTDOWN };
    Model.timer[1] = { 0, 0, 60, 0, TIMER_COUNTDOWN };
    TIMER_Init();
    Model.timer[0].timer = 120;          // a reset takes the new time
    STDMIXER_Preset();
    Model.protocol = PROTOCOL_DSM2;
    STDMIXER_SetChannelOrderByProtocol();
    MIXER_SetMixers(nullptr, 0);

    const MappedSimpleChannels &m = mapped_std_channels;
    EXPECT_EQ(m.throttle, 0);
    EXPECT_EQ(m.actual_aile, 1);
    EXPECT_EQ(m.actual_elev, 2);
    EXPECT_EQ(m.aile, 12);
    EXPECT_EQ(m.elev, 13);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_CYC1);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_CYC2);
    EXPECT_EQ(Model.templates[VIRT10], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.limits[0].safetysw, HOLD1);
    EXPECT_EQ(Model.limits[0].safetyval, -100);
    for (int ch : { 1, 2 }) {
        EXPECT_EQ(Model.limits[ch].safetysw, 0) << ch;
        EXPECT_EQ(Model.limits[ch].safetyval, 0) << ch;
    }
    EXPECT_EQ(lines_of(0), (std::vector<Got>{ { 0, 100 }, { SWA1, 101 }, { SWA2, 102 } }));
    EXPECT_EQ(count_of(2), 0);
    EXPECT_EQ(lines_of(7), (std::vector<Got>{ { 0, 10 } }));      // inverted throttle stays
    EXPECT_EQ(lines_of(8), (std::vector<Got>{ { 0, 11 } }));      // an add line stays
    EXPECT_EQ(lines_of(9), (std::vector<Got>{ { 0, 12 } }));
    EXPECT_EQ(count_of(VIRT10), 0);
    EXPECT_EQ(Model.timer[0].src, CH1 + 0);
    EXPECT_EQ(TIMER_GetValue(0), 120000);
    EXPECT_EQ(Model.timer[1].src, 0);
    EXPECT_TRUE(STDMIXER_ValidateTraditionModel());
}

TEST_F(StdMixer, SameOrderChangesNothing)
{
    SetHeliLayout();
    STDMIXER_Preset();
    ModelRecord before = Model;
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

/* ------------------------------------------------------------ layout check */

struct ValidateCase {
    const char *what;
    std::vector<Line> extra;
    int cyclic_channels;   // 3 in the heli layout
    bool valid;
};
class StdMixerValidate : public StdMixer, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(StdMixerValidate, CountsReplaceLinesByRole)
{
    // Throttle 3, pitch 3, gear 3, aileron + elevator + rudder 9.
    Model.templates[0] = MIXERTEMPLATE_CYC2;
    Model.templates[1] = MIXERTEMPLATE_CYC1;
    Model.templates[5] = MIXERTEMPLATE_CYC3;
    std::vector<Line> lines;
    for (int dest : { 2, 3, 4, 12, 13, 14 })
        for (int sw : { 0, 10, 11 })
            lines.push_back({ THR, (uint8_t)dest, (uint8_t)sw, 100, MUX_REPLACE });
    for (const Line &l : GetParam().extra)
        lines.push_back(l);
    int i = 0;
    for (const Line &l : lines) {
        Model.mixers[i++] = Mixer{ {}, l.src, l.dest, l.sw, l.scalar, 0, l.mux };
        if (Model.templates[l.dest] == MIXERTEMPLATE_NONE)
            Model.templates[l.dest] = MIXERTEMPLATE_COMPLEX;
    }
    if (GetParam().cyclic_channels == 2)
        Model.templates[5] = MIXERTEMPLATE_COMPLEX;
    if (GetParam().cyclic_channels == 4)
        Model.templates[7] = MIXERTEMPLATE_CYC3;
    Model.mixer_mode = MIXER_ADVANCED;   // roles only, no rewrite
    mapped_std_channels = { 12, 13, 2, 3, 14, 4, 6, 1, 0, { 0 } };
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, StdMixerValidate, ::testing::Values(
    ValidateCase{ "heli_layout", {}, 3, true },
    ValidateCase{ "pitch_with_hold_line", { { THR, VIRT3, HOLD0 | INV, 100, MUX_REPLACE } }, 3, true },
    ValidateCase{ "pitch_five_lines", { { THR, VIRT3, HOLD0, 100, MUX_REPLACE }, { THR, VIRT3, HOLD1, 100, MUX_REPLACE } }, 3, false },
    ValidateCase{ "fourth_throttle_line", { { THR, 2, HOLD1, 100, MUX_REPLACE } }, 3, false },
    ValidateCase{ "fourth_throttle_add_line_ignored", { { THR, 2, HOLD1, 100, MUX_ADD } }, 3, true },
    ValidateCase{ "line_into_virt10", { { THR, VIRT10, 0, 100, MUX_REPLACE } }, 3, false },
    ValidateCase{ "aux2_adds_to_gear", { { AIL, 6, 0, 100, MUX_REPLACE } }, 3, true },
    ValidateCase{ "tenth_cyclic_line", { { AIL, VIRT1, HOLD1, 100, MUX_REPLACE } }, 3, false },
    ValidateCase{ "two_cyclic_channels", {}, 2, false },
    ValidateCase{ "four_cyclic_channels", {}, 4, false }),
    [](const ::testing::TestParamInfo<ValidateCase> &i) { return std::string(i.param.what); });

/* ---------------------------------------------------------- shipped files */

// The shipped data directory, loaded as the handset starts: its own hardware
// file (both three-position switches), then the model through the store.
class StdMixerShipped : public ShippedDataTest {
protected:
    void SetUp() override
    {
        ShippedDataTest::SetUp();
        memset(&mapped_std_channels, 0, sizeof(mapped_std_channels));
    }
    std::string Load(int slot)
    {
        testing::internal::CaptureStdout();
        CONFIG_ReadModel(slot);
        return testing::internal::GetCapturedStdout();
    }

    // What the standard layout of the shipped heli holds.
    void ExpectShippedHeli(uint8_t throttle, uint8_t hold_slot = HOLD1)
    {
        EXPECT_TRUE(STDMIXER_ValidateTraditionModel());
        const MappedSimpleChannels &m = mapped_std_channels;
        EXPECT_EQ(m.throttle, throttle);
        EXPECT_EQ(count_of(throttle), 3);
        EXPECT_EQ(count_of(m.pitch), 4);
        EXPECT_EQ(count_of(m.gear), 3);
        EXPECT_EQ(count_of(m.aux2), 0);
        EXPECT_EQ(count_of(m.aile), 3);
        EXPECT_EQ(count_of(m.elev), 3);
        EXPECT_EQ(count_of(m.rudd), 3);
        const uint8_t want[SWITCHFUNC_LAST] = { SWA1, hold_slot, SWA1, SWB1, SWB1, SWB1 };
        for (int i = 0; i < SWITCHFUNC_LAST; i++)
            EXPECT_EQ(m.switches[i], want[i]) << "slot " << i;
        std::vector<uint8_t> sw;
        for (const Got &g : lines_of(m.pitch))
            sw.push_back(g.sw);
        EXPECT_EQ(sw, (std::vector<uint8_t>{ 0, SWA1, SWA2, HOLD0 | INV }));
        sw.clear();
        for (const Got &g : lines_of(m.rudd))
            sw.push_back(g.sw);
        EXPECT_EQ(sw, (std::vector<uint8_t>{ 0, SWB1, SWB2 }));
        EXPECT_EQ(Model.limits[throttle].safetysw, HOLD1);
        EXPECT_EQ(Model.limits[throttle].safetyval, -100);
    }
};

TEST_F(StdMixerShipped, StandardHeliModelLoadsUnchangedAndValid)
{
    std::string out = Load(3);
    EXPECT_EQ(out.find("Need "), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    ExpectShippedHeli(2);
    EXPECT_EQ(mapped_std_channels.actual_aile, 1);
    EXPECT_EQ(mapped_std_channels.actual_elev, 0);
}

struct TemplateCase {
    int slot;          // the model the template is applied to
    uint8_t throttle;  // in that model's protocol order
    // The store presets before it moves the roles to the protocol's order:
    // where the template's throttle channel is not the protocol's, the hold
    // slot is still the preset (same position 0, so the same hold line).
    uint8_t hold_slot;
};
class StdMixerTemplate : public StdMixerShipped, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(StdMixerTemplate, HeliTemplateGivesAValidStandardLayout)
{
    Load(GetParam().slot);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONFIG_ReadTemplate("heli_std.ini"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Need "), std::string::npos) << out;
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    ExpectShippedHeli(GetParam().throttle, GetParam().hold_slot);
    EXPECT_EQ(Model.templates[GetParam().throttle], MIXERTEMPLATE_COMPLEX);
}

INSTANTIATE_TEST_SUITE_P(Slots, StdMixerTemplate, ::testing::Values(
    TemplateCase{ 1, 2, HOLD1 },     // VUZE: throttle on channel 3
    TemplateCase{ 2, 0, HOLD0 }));   // DSMX: throttle moves to channel 1

/* --------------------------------------------------------- headless flight */

TEST(StdMixerHeadless, ShippedHeliFliesItsSwitchesAndSavesNothingNew)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        WriteFile(dir + "/filesystem/rara7z/tx.ini", "current_model=3\n");
    };
    // Throttle stick low. Normal mode; SW A to 1 (idle up); then hold on.
    HeadlessRun r = RunHeadless("wait 2000\nchannels\nkey c\nwait 100\nchannels\n"
                                "key x\nwait 100\nchannels\npower\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Need "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
    std::vector<std::string> ch = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(ch.size(), 3u) << r.out;
    // Swash 120 at mix 60 % with no cyclic: all three servos at 0.6 x pitch.
    // Normal: throttle curve -100 %, pitch -30 % -> -1800, gyro 50 %.
    EXPECT_EQ(ch[0], "CH1=-1800 CH2=-1800 CH3=-10000 CH4=0 CH5=5000 CH6=-1800 CH7=0 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0");
    // Idle up 1: throttle curve 100 %, pitch -100 % -> -6000, gyro 60 %.
    EXPECT_EQ(ch[1], "CH1=-6000 CH2=-6000 CH3=10000 CH4=0 CH5=6000 CH6=-6000 CH7=0 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0");
    // Hold: throttle on its safety value -100 %, pitch from the hold line.
    EXPECT_EQ(ch[2], "CH1=-6000 CH2=-6000 CH3=-10000 CH4=0 CH5=6000 CH6=-6000 CH7=0 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0");
    // Loading and flying changed nothing worth saving.
    EXPECT_EQ(ReadFile(r.Data() + "/models/model3.ini"), ReadFile(TestDataDir() + "/models/model3.ini"));
}

}  // namespace
