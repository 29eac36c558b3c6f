// Source numbers and names, switch positions of each extra-switch
// configuration, the source selectors and the moved-input check.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "config/model_record.h"
#include "config/tx_record.h"
#include "gui/gui.h"
#include "inputs.h"
#include "target/common/emu/gui_state.h"

namespace {

// Starts each test from a cleared transmitter and model with no extra switches, since the
// functions under test read these globals.
class Inputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_transmitter();
        clear_model(1);
        CHAN_SetSwitchCfg("");
        INPUT_Init();
    }
};

// The copy into std::string is made before buf goes out of scope, so fn may return a pointer into
// it.
std::string name(const char *(*fn)(char *, unsigned), unsigned src)
{
    char buf[INPUT_NAME_LEN];
    return fn(buf, src);
}

TEST_F(Inputs, SourceNamesAndNumbers)
{
    // Bit 0x80 marks an inverted source: 0x8B is 0x80 + 11 and reads "!SW A2", but source 0 stays
    // "None" with or without it. Numbers above the real sources are still named by counting on, so
    // 127 gives PPM91, as 127 - 36 = 91. The short form drops the position digit of a switch.
    static const struct { unsigned src; const char *full; const char *abbrev; } kNames[] = {
        { 0, "None", "None" }, { 0x80, "None", "None" },
        { 1, "AIL", "AIL" }, { 2, "ELE", "ELE" }, { 3, "THR", "THR" }, { 4, "RUD", "RUD" },
        { 5, "HOLD0", "HOLD" }, { 6, "HOLD1", "HOLD" }, { 7, "FMODE0", "FMODE" },
        { 8, "FMODE1", "FMODE" }, { 9, "SW A0", "SW A" }, { 10, "SW A1", "SW A" },
        { 11, "SW A2", "SW A" }, { 12, "SW B0", "SW B" }, { 13, "SW B1", "SW B" },
        { 14, "SW B2", "SW B" }, { 15, "Ch1", "Ch1" }, { 26, "Ch12", "Ch12" },
        { 27, "Virt1", "Virt1" }, { 36, "Virt10", "Virt10" }, { 37, "PPM1", "PPM1" },
        { 44, "PPM8", "PPM8" }, { 0x8B, "!SW A2", "!SW A" }, { 0x81, "!AIL", "!AIL" },
        { 0x9A, "!Ch12", "!Ch12" }, { 127, "PPM91", "PPM91" }, { 0xFF, "!PPM91", "!PPM91" },
    };
    for (const auto &n : kNames) {
        // In a cleared model the virtual channels have no names of their own, so the plain and the
        // real form must agree.
        EXPECT_EQ(name(INPUT_SourceName, n.src), n.full) << n.src;
        EXPECT_EQ(name(INPUT_SourceNameReal, n.src), n.full) << n.src;
        EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitch, n.src), n.abbrev) << n.src;
        EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitchReal, n.src), n.abbrev) << n.src;
    }
    // Ties the constants to the numbers used in the tables here; a change in the input order fails
    // at this point first.
    EXPECT_EQ(INP_AILERON, 1);
    EXPECT_EQ(INP_RUDDER, 4);
    EXPECT_EQ(INP_HOLD0, 5);
    EXPECT_EQ(INP_FMOD1, 8);
    EXPECT_EQ(INP_SWA0, 9);
    EXPECT_EQ(INP_SWB2, 14);
    EXPECT_STREQ(tx_stick_names[0], "RIGHT_H");
    EXPECT_STREQ(tx_stick_names[1], "LEFT_V");
    EXPECT_STREQ(tx_stick_names[2], "RIGHT_V");
    EXPECT_STREQ(tx_stick_names[3], "LEFT_H");
}

TEST_F(Inputs, VirtualChannelsUseModelNamesExceptInRealForm)
{
    // Virtual channels start at source 27, so virtname[2] belongs to 27 + 2 = 29.
    strcpy(Model.virtname[2], "Pitch");
    EXPECT_EQ(name(INPUT_SourceName, 29), "Pitch");
    EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitch, 29 | 0x80), "!Pitch");
    EXPECT_EQ(name(INPUT_SourceNameReal, 29), "Virt3");
    EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitchReal, 29), "Virt3");
    EXPECT_EQ(name(INPUT_SourceName, 28), "Virt2");
    // a name that fills its field without a terminator shows its 9 characters
    memcpy(Model.virtname[9], "ABCDEFGHIJ", VIRT_NAME_LEN);
    // Source 36 is the last virtual channel, virtname[9], and the inversion mark goes in front of
    // the cut name.
    EXPECT_EQ(name(INPUT_SourceName, 36 | 0x80), "!ABCDEFGHI");
}

TEST_F(Inputs, LegacyNamesAndButtonNames)
{
    // Old names and the sources they now stand for, in table order, because the index is part of
    // the check. Switch names without a position digit, such as "GEAR", mean position 1.
    static const struct { const char *name; unsigned idx; } kAliases[] = {
        { "DR", 6 }, { "RUD DR", 6 }, { "ELE_DR", 6 }, { "AIL_DR", 6 }, { "GEAR", 6 },
        { "RUD DR0", 5 }, { "RUD DR1", 6 }, { "ELE DR0", 5 }, { "ELE DR1", 6 }, { "AIL DR0", 5 },
        { "AIL DR1", 6 }, { "FMODE2", 8 }, { "MIX0", 7 }, { "MIX1", 8 }, { "GEAR0", 5 },
        { "GEAR1", 6 }, { "MIX2", 8 },
    };
    unsigned idx = 0;
    for (unsigned i = 0; i < sizeof(kAliases) / sizeof(kAliases[0]); i++) {
        // No alias maps to 99, so a call that leaves val unset is caught.
        unsigned val = 99;
        const char *text = INPUT_MapSourceName(i, &val);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_STREQ(text, kAliases[i].name);
        EXPECT_EQ(val, kAliases[i].idx) << kAliases[i].name;
    }
    // The table has 17 entries, 0 to 16. A null return is how a caller walking the table finds its
    // end.
    EXPECT_EQ(INPUT_MapSourceName(17, &idx), nullptr);
    EXPECT_EQ(INPUT_MapSourceName(1000, &idx), nullptr);

    static const char *const kButtons[] = {
        "None", "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-",
        "TRIMRH+", "Left", "Right", "Down", "Up", "Enter", "Exit",
    };
    for (unsigned b = 0; b < 15; b++)
        EXPECT_STREQ(INPUT_ButtonName(b), kButtons[b]) << b;
    // Beyond the 15 names the answer is an empty string and not null.
    EXPECT_STREQ(INPUT_ButtonName(15), "");
    EXPECT_STREQ(INPUT_ButtonName(255), "");
}

// Position numbers and counts, per extra-switch configuration; 0 marks an
// input the configuration does not have (not checked).
struct SwitchConfig {
    const char *cfg;
    int count[15];   // INPUT_NumSwitchPos for inputs 0..14
};
// A count of -1 marks an input that the configuration lacks, and 0 one that is present but is no
// switch. "2x2" drops the third position of both switches (11 and 14), "3x1" drops SW B, and the
// empty text drops both switches.
const SwitchConfig kConfigs[] = {
    { "", { 0, 0, 0, 0, 0, 2, 2, 2, 2, -1, -1, -1, -1, -1, -1 } },
    { "3x2", { 0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3 } },
    { "2x2", { 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, -1, 2, 2, -1 } },
    { "3x1", { 0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3, 3, -1, -1, -1 } },
};

TEST_F(Inputs, SwitchPositionsPerConfiguration)
{
    // Position within its own switch, or -1 for an input that is none. This table and the next
    // hold for all four configurations, even where the input is absent.
    static const int kPos[15] = { -1, -1, -1, -1, -1, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2 };
    // The first source of the switch an input belongs to: 9, 10 and 11 all give 9. Other inputs
    // give themselves.
    static const int kFirst[15] = { 0, 1, 2, 3, 4, 5, 5, 7, 7, 9, 9, 9, 12, 12, 12 };
    for (const auto &c : kConfigs) {
        CHAN_SetSwitchCfg(c.cfg);
        for (unsigned i = 0; i <= 14; i++) {
            EXPECT_EQ(INPUT_SwitchPos(i), kPos[i]) << c.cfg << " " << i;
            EXPECT_EQ(INPUT_GetFirstSwitch(i), kFirst[i]) << c.cfg << " " << i;
            if (c.count[i] >= 0) {
                EXPECT_FALSE(INPUT_IsAbsent(i)) << c.cfg << " " << i;
                EXPECT_EQ(INPUT_NumSwitchPos(i), c.count[i]) << c.cfg << " " << i;
            } else {
                EXPECT_TRUE(INPUT_IsAbsent(i)) << c.cfg << " " << i;
            }
        }
        EXPECT_EQ(INPUT_SwitchPos(15), -1);
        EXPECT_EQ(INPUT_NumSwitchPos(15), 0);
        // The inversion bit survives: 0x8B is inverted source 11, whose switch starts at 9, so the
        // result is 0x89.
        EXPECT_EQ(INPUT_GetFirstSwitch(0x8B), 0x89);
    }
}

struct SelectCase {
    const char *cfg;
    unsigned src;
    int dir;
    unsigned full;     // INPUT_SelectSource
    unsigned abbrev;   // INPUT_SelectAbbrevSource
};
// The full selector goes to the next present source and the short one to the next switch. With
// "2x2", 10 and +1 skip the absent 11 and give 12. With "3x2", 9 and +1 give 10 in full form but
// 12 in short form. Going down, the short form lands on a first position: 15 and -1 give 12. Both
// ends hold still, at 0 and at 44, and inversion is kept.
const SelectCase kSelect[] = {
    { "", 8, 1, 15, 15 },      { "", 15, -1, 8, 7 },       { "", 5, 1, 6, 7 },
    { "", 0x88, 1, 0x8F, 0x8F }, { "", 44, 1, 44, 44 },     { "", 0, -1, 0, 0 },
    { "", 1, -1, 0, 0 },        { "", 4, 1, 5, 5 },         { "", 6, -1, 5, 5 },
    { "3x2", 8, 1, 9, 9 },      { "3x2", 9, 1, 10, 12 },    { "3x2", 12, 1, 13, 15 },
    { "3x2", 15, -1, 14, 12 },  { "3x2", 12, -1, 11, 9 },   { "3x2", 9, -1, 8, 7 },
    { "2x2", 9, 1, 10, 12 },    { "2x2", 10, 1, 12, 12 },   { "2x2", 12, 1, 13, 15 },
    { "2x2", 13, 1, 15, 15 },   { "2x2", 15, -1, 13, 12 },  { "2x2", 12, -1, 10, 9 },
    { "3x1", 11, 1, 15, 15 },   { "3x1", 15, -1, 11, 9 },   { "3x1", 0x8F, -1, 0x8B, 0x89 },
    // a long press steps with dir +-2: still one source at a time
    { "2x2", 9, 2, 10, 12 },    { "2x2", 12, 2, 13, 15 },   { "2x2", 15, -2, 13, 12 },
    { "3x2", 12, 2, 13, 15 },   { "", 8, 2, 15, 15 },       { "", 15, -2, 8, 7 },
};

TEST_F(Inputs, SelectorsSkipAbsentInputs)
{
    for (const auto &c : kSelect) {
        CHAN_SetSwitchCfg(c.cfg);
        // Starts as 2, a value the selector does not give, so a flag that was never written fails
        // the comparison.
        uint8_t changed = 2;
        EXPECT_EQ(INPUT_SelectSource(c.src, c.dir, &changed), c.full)
            << "'" << c.cfg << "' " << c.src << " " << c.dir;
        EXPECT_EQ(changed, c.full != c.src);
        EXPECT_EQ(INPUT_SelectAbbrevSource(c.src, c.dir), c.abbrev)
            << "'" << c.cfg << "' " << c.src << " " << c.dir;
    }
}

TEST_F(Inputs, SelectInputKeepsInversion)
{
    uint8_t changed = 2;
    // The new index replaces the low bits and 0x80 stays: 0x85 with input 3 becomes 0x83. Choosing
    // the current input again clears the flag, and a null flag pointer is accepted.
    EXPECT_EQ(INPUT_SelectInput(0x85, 3, &changed), 0x83u);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectInput(0x83, 3, &changed), 0x83u);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectInput(0x03, 9, nullptr), 0x09u);
}

// ---------------------------------------------------------- change check
std::vector<std::pair<int, int>> reported;

const char *value_cb(guiObject_t *, int, void *) { return ""; }
// Notes each moved input as a (source, value) pair; the returned text plays no part in these
// tests.
const char *input_cb(guiObject_t *, int src, int value, void *)
{
    reported.push_back({ src, value });
    return "";
}

class InputChanges : public Inputs {
protected:
    guiTextSelect_t select;
    LabelDesc desc {};
    void SetUp() override
    {
        // The base set-up comes first, so the switch configuration and the inputs are in their
        // start state before the sticks are placed.
        Inputs::SetUp();
        GUI_Clear();
        // The emulated sticks run from 0 to 10 with 5 as the centre, each step being worth 2000,
        // so they start at value 0.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
        GUI_CreateTextSourcePlate(&select, 0, 0, 40, 10, &desc, nullptr, value_cb, input_cb, nullptr);
        // INPUT_CheckChanges reports to the selected source field, so without this selection
        // input_cb would not be called.
        GUI_SetSelected(&select.header);
        reported.clear();
    }
    // The text field is a member of the fixture, so it must leave the GUI's object list before the
    // fixture is destroyed.
    void TearDown() override { GUI_RemoveAllObjects(); }
    std::vector<std::pair<int, int>> pass()
    {
        // Cleared before the check, so a pass returns just what that one check reported.
        reported.clear();
        INPUT_CheckChanges();
        return reported;
    }
    using Changes = std::vector<std::pair<int, int>>;
};

// Every switch's state is remembered on each check, reported or not: of the
// switches found on together only the lowest is reported.
TEST_F(InputChanges, FirstCheckReportsTheLowestSwitchThatIsOn)
{
    EXPECT_EQ(pass(), (Changes { { 5, 10000 } }));   // HOLD0; FMODE0 is on too
    EXPECT_EQ(pass(), Changes {});
    gui.rud_dr = 1;
    gui.gear = 1;
    // Both switches moved, but source 6 is lower than 8, so FMODE1 goes unreported. Its new state
    // is stored all the same, which leaves the next pass empty.
    EXPECT_EQ(pass(), (Changes { { 6, 10000 } }));
    EXPECT_EQ(pass(), Changes {});
}

TEST_F(InputChanges, FlippingHoldReportsThePositionThatCameOn)
{
    // Uses up the report that the first check gives for a switch that is already on.
    pass();
    gui.rud_dr = 1;
    EXPECT_EQ(pass(), (Changes { { 6, 10000 } }));
    EXPECT_EQ(pass(), Changes {});
    // The position is the counter modulo 2, so 2 is position 0 again and source 5 comes on.
    gui.rud_dr = 2;
    EXPECT_EQ(pass(), (Changes { { 5, 10000 } }));
}

TEST_F(InputChanges, ThreePositionSwitchReportsEachPosition)
{
    CHAN_SetSwitchCfg("3x2");
    // Reports HOLD0 and stores the rest, so the start positions SW A0 and SW B0 do not show up
    // later as changes.
    pass();
    gui.ele_dr = 1;
    EXPECT_EQ(pass(), (Changes { { 10, 10000 } }));
    gui.ele_dr = 2;
    EXPECT_EQ(pass(), (Changes { { 11, 10000 } }));
    gui.ail_dr = 2;
    EXPECT_EQ(pass(), (Changes { { 14, 10000 } }));
    gui.ele_dr = 3;     // back to position 0
    EXPECT_EQ(pass(), (Changes { { 9, 10000 } }));
}

TEST_F(InputChanges, StickMovesReportTheirFunctionInTheStickMode)
{
    pass();
    // (7 - 5) * 2000 = 4000. The stick is compared with its last reported value, so the next step
    // up adds to this one and passes the threshold.
    gui.aileron = 7;    // 4000: 31 steps, not enough
    EXPECT_EQ(pass(), Changes {});
    gui.aileron = 8;    // 6000: 46 steps
    EXPECT_EQ(pass(), (Changes { { 1, 6000 } }));
    EXPECT_EQ(pass(), Changes {});
    // Stick mode decides which function a physical stick has, and the report carries the
    // function's number, not the stick's.
    Transmitter.mode = MODE_2;
    gui.elevator = 10;  // physical input 2 is the throttle in mode 2
    EXPECT_EQ(pass(), (Changes { { 3, 10000 } }));
}

TEST_F(InputChanges, TwoSticksAtOnceReportTheLowerFirst)
{
    pass();
    gui.aileron = 10;
    gui.rudder = 0;
    // Sticks differ from switches here: the one not yet reported keeps its old reference value, so
    // the rudder follows on the next pass.
    EXPECT_EQ(pass(), (Changes { { 1, 10000 } }));
    EXPECT_EQ(pass(), (Changes { { 4, -10000 } }));
    EXPECT_EQ(pass(), Changes {});
}

// Random masks, names and source numbers: nothing may read outside a table
// or return an index beyond the sources.
TEST_F(Inputs, AnySourceNumberIsSafe)
{
    uint32_t seed = 777;
    // A fixed seed makes each run repeat the same cases. The shift drops the lowest bits, which
    // repeat quickly in this kind of generator.
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int n = 0; n < 50000; n++) {
        // Shifted left by one so that bit 0 stays clear: source 0, "None", is never marked as
        // absent.
        Transmitter.ignore_src = next() << 1;
        for (auto &vn : Model.virtname)
            for (auto &ch : vn)
                ch = (char)(next() % 5 ? 'a' + next() % 26 : 0);
        // Covers all 256 byte values, so inverted sources and numbers past the last source occur
        // too.
        unsigned src = next() & 0xFF, other = next() & 0xFF;
        int dir = (int)(next() % 7) - 3;
        char buf[INPUT_NAME_LEN + 4];
        memset(buf, 'X', sizeof(buf));
        INPUT_SourceName(buf, src);
        EXPECT_LT(strlen(buf), (size_t)INPUT_NAME_LEN);
        INPUT_SourceNameAbbrevSwitchReal(buf, src);
        EXPECT_LT(strlen(buf), (size_t)INPUT_NAME_LEN);
        EXPECT_LE(INPUT_NumSwitchPos(src), 3);
        EXPECT_GE(INPUT_SwitchPos(src), -1);
        EXPECT_LE(SRC_INDEX(INPUT_SelectSource(src, dir, nullptr)), (unsigned)SRC_LAST);
        EXPECT_LE(SRC_INDEX(INPUT_SelectAbbrevSource(src, dir)), (unsigned)SRC_LAST);
        // The result may be src itself, and src is random and can lie past SRC_LAST, so the limit
        // is applied just where another source was chosen.
        unsigned g = INPUT_GetAbbrevSource(other, src, dir);
        if (g != src) {
            EXPECT_LE(SRC_INDEX(g), (unsigned)SRC_LAST);
        }
    }
}

}  // namespace
