// The gamepad mapping "joystick.ini": its lines, the defaults by stick mode,
// and missing or broken files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "config/tx_record.h"
#include "scratch_dir.h"
#include "target/common/emu/joystick_map.h"

namespace {

// Short names for the table rows: PAD goes with controls named as on a gamepad (rightx), RAW with
// numbered ones (axis7, button63).
const uint8_t DEF = JOYSRC_DEFAULT, NONE = JOYSRC_NONE, PAD = JOYSRC_PAD, RAW = JOYSRC_RAW;

struct LineCase {
    const char *name;
    const char *section, *key, *value;
    int accepted;
    // For the rows with an unknown key or section no control belongs to the line, so these just
    // pick a slot to look at.
    int device, control;   // the control the line sets (or, refused, leaves at its default)
    // Kind, index and reverse, in that order: "-RightTrigger" gives {PAD, 5, 1}.
    JoySource want;
};

class JoyMapLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(JoyMapLine, SetsItsControlOrKeepsTheDefault)
{
    const LineCase &c = GetParam();
    JoyMap map;
    JOYMAP_Clear(&map);
    // Capture encloses the handler call alone, because the output is compared whole and an
    // accepted line must print nothing.
    testing::internal::CaptureStdout();
    int r = JOYMAP_IniHandler(&map, c.section, c.key, c.value);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, c.accepted);
    const JoySource &got = map.src[c.device][c.control];
    EXPECT_EQ(got.kind, c.want.kind);
    EXPECT_EQ(got.index, c.want.index);
    EXPECT_EQ(got.reverse, c.want.reverse);
    if (c.accepted) {
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(out, std::string("Joystick: Could not handle [") + c.section + "] " + c.key + "=" +
                           c.value + "\n");
    }
    // Nothing else changed.
    for (int d = 0; d < JOY_DEVICES; d++)
        for (int k = 0; k < JOY_CONTROLS; k++)
            if (d != c.device || k != c.control) {
                // The local map starts uninitialised, so this also shows that JOYMAP_Clear put the
                // default into the slots the line does not name.
                EXPECT_EQ(map.src[d][k].kind, DEF) << d << " " << k;
            }
}

// Sections, keys and names match in either case, and a leading minus reverses a stick but is
// refused on a switch. Numbers end at axis31 and button63; 32 and 64 are refused. "axis7" and
// "button007" both become {RAW, 7, 0}: the source does not record which it is, the control it is
// stored under decides that.
const LineCase kLines[] = {
    {"NamedAxis", "gamepad", "aileron", "rightx", 1, JOY_GAMEPAD, JOY_AILERON, {PAD, 2, 0}},
    {"ReversedTrigger", "GamePad", "Throttle", "-RightTrigger", 1, JOY_GAMEPAD, JOY_THROTTLE,
     {PAD, 5, 1}},
    {"NumberedAxisOnAGamepad", "gamepad", "rudder", "axis7", 1, JOY_GAMEPAD, JOY_RUDDER, {RAW, 7, 0}},
    {"NumberedAxis", "joystick", "elevator", "-axis31", 1, JOY_JOYSTICK, JOY_ELEVATOR, {RAW, 31, 1}},
    {"NamedButton", "gamepad", "hold", "leftshoulder", 1, JOY_GAMEPAD, JOY_HOLD, {PAD, 9, 0}},
    {"LastNamedButton", "gamepad", "swb", "touchpad", 1, JOY_GAMEPAD, JOY_SWB, {PAD, 20, 0}},
    {"NumberedButton", "joystick", "fmode", "button63", 1, JOY_JOYSTICK, JOY_FMODE, {RAW, 63, 0}},
    {"LeadingZeros", "joystick", "swa", "button007", 1, JOY_JOYSTICK, JOY_SWA, {RAW, 7, 0}},
    {"KeysOnly", "joystick", "aileron", "None", 1, JOY_JOYSTICK, JOY_AILERON, {NONE, 0, 0}},
    // Refused: the control keeps its default.
    {"AxisOutOfRange", "joystick", "elevator", "axis32", 0, JOY_JOYSTICK, JOY_ELEVATOR, {DEF, 0, 0}},
    {"ButtonOutOfRange", "gamepad", "hold", "button64", 0, JOY_GAMEPAD, JOY_HOLD, {DEF, 0, 0}},
    {"HugeNumber", "joystick", "rudder", "axis99999999999", 0, JOY_JOYSTICK, JOY_RUDDER, {DEF, 0, 0}},
    {"NoNumber", "joystick", "rudder", "axis", 0, JOY_JOYSTICK, JOY_RUDDER, {DEF, 0, 0}},
    {"SignedNumber", "joystick", "rudder", "axis-1", 0, JOY_JOYSTICK, JOY_RUDDER, {DEF, 0, 0}},
    {"TrailingJunk", "joystick", "rudder", "axis1x", 0, JOY_JOYSTICK, JOY_RUDDER, {DEF, 0, 0}},
    {"NamesOnlyOnGamepads", "joystick", "aileron", "rightx", 0, JOY_JOYSTICK, JOY_AILERON,
     {DEF, 0, 0}},
    {"ButtonForAStick", "gamepad", "aileron", "a", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
    {"AxisForASwitch", "gamepad", "hold", "leftx", 0, JOY_GAMEPAD, JOY_HOLD, {DEF, 0, 0}},
    {"SwitchesDoNotReverse", "joystick", "hold", "-button1", 0, JOY_JOYSTICK, JOY_HOLD, {DEF, 0, 0}},
    {"DoubleMinus", "gamepad", "aileron", "--leftx", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
    {"Empty", "gamepad", "aileron", "", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
    {"UnknownKey", "gamepad", "collective", "leftx", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
    {"UnknownSection", "keyboard", "aileron", "leftx", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
    {"NoSection", "", "aileron", "leftx", 0, JOY_GAMEPAD, JOY_AILERON, {DEF, 0, 0}},
};

// The row names become test names, so googletest needs them unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, JoyMapLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase> &i) { return i.param.name; });

// ----------------------------------------------------- defaults by stick mode

std::string source_name(JoySource s, int is_axis)
{
    // The longest name expected here, "rightshoulder", takes 14 bytes with its terminator.
    char buf[16];
    // The caller passes is_axis because kind and index do not tell an axis from a button. The
    // returned text is copied into the std::string before buf goes out of scope.
    return JOYMAP_SourceName(buf, sizeof(buf), s, is_axis);
}

// The gamepad axis of each function with every stick at its default:
// aileron, elevator, throttle, rudder.
struct ModeCase {
    Mode mode;
    // Indexed by function, like JOYMAP_ControlName(f), whereas the arrays in the test body are
    // indexed by physical stick. A minus marks a reversed axis.
    const char *function_axis[JOY_STICKS];
};

class JoyMapMode : public ::testing::TestWithParam<ModeCase> {
protected:
    // Transmitter is a global that outlives a test, so it is cleared before a test sets its mode.
    void SetUp() override { clear_transmitter(); }
};

// Mode 1: elevator and rudder on the left stick; mode 2: throttle and rudder;
// mode 3: elevator and aileron; mode 4: throttle and aileron.
const ModeCase kModes[] = {
    {MODE_1, {"rightx", "-lefty", "-righty", "leftx"}},
    {MODE_2, {"rightx", "-righty", "-lefty", "leftx"}},
    {MODE_3, {"leftx", "-lefty", "-righty", "rightx"}},
    {MODE_4, {"leftx", "-righty", "-lefty", "rightx"}},
};

TEST_P(JoyMapMode, DefaultsPutEachFunctionWhereTheModeHasIt)
{
    const ModeCase &c = GetParam();
    // The mode has to be in place before JOYMAP_Stick is called, since the lookup is what turns a
    // stick into a function.
    Transmitter.mode = c.mode;
    JoyMap map;
    JOYMAP_Clear(&map);
    // Physical sticks by the handset's own names: RIGHT_H, LEFT_V, RIGHT_V, LEFT_H.
    const char *physical[JOY_STICKS] = {"rightx", "-lefty", "-righty", "leftx"};
    // The same four sticks on a device whose axes have no names: input 1 is axis 2, input 4 is
    // axis 0, and the two vertical ones are reversed.
    const char *raw[JOY_STICKS] = {"axis2", "-axis1", "-axis3", "axis0"};
    for (int input = 1; input <= JOY_STICKS; input++) {
        // The expected names are the same in all four modes: with nothing set in the file, the
        // mode changes which function a stick has but not the axis it reads.
        EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_GAMEPAD, input), 1), physical[input - 1]);
        EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_JOYSTICK, input), 1), raw[input - 1]);
    }
    // Each function's stick, seen through the file: set one function
    // explicitly to its default and the physical stick it lands on keeps it.
    for (int f = 0; f < JOY_STICKS; f++) {
        JoyMap one;
        JOYMAP_Clear(&one);
        std::string value = c.function_axis[f];
        // Must be an assertion: a refused line would leave the default in place, and the loop
        // below would then pass without having tested the mapping.
        ASSERT_EQ(JOYMAP_IniHandler(&one, "gamepad", JOYMAP_ControlName(f), value.c_str()), 1);
        // Counts the sticks that no longer read their usual axis. In mode 2 "throttle = -lefty"
        // belongs on input 2; if it landed on input 3, which expects "-righty", the count would be
        // 1.
        int moved = 0;
        for (int input = 1; input <= JOY_STICKS; input++)
            moved += source_name(JOYMAP_Stick(&one, JOY_GAMEPAD, input), 1) != physical[input - 1];
        EXPECT_EQ(moved, 0) << JOYMAP_ControlName(f) << "=" << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, JoyMapMode, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase> &i) {
                             return "Mode" + std::to_string((int)i.param.mode);
                         });

// A function set in the file goes with it to whichever stick the mode gives it.
TEST(JoyMap, AFunctionFollowsTheStickModeToItsStick)
{
    clear_transmitter();
    JoyMap map;
    JOYMAP_Clear(&map);
    ASSERT_EQ(JOYMAP_IniHandler(&map, "gamepad", "throttle", "righttrigger"), 1);
    // Set after the line was handled, which shows that the map stores settings by function and the
    // mode is applied at each lookup.
    Transmitter.mode = MODE_2;   // throttle on the left vertical stick (input 2)
    EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_GAMEPAD, 2), 1), "righttrigger");
    // Input 3 has the elevator in mode 2, so it keeps its own default.
    EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_GAMEPAD, 3), 1), "-righty");
    Transmitter.mode = MODE_1;   // throttle on the right vertical stick (input 3)
    EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_GAMEPAD, 3), 1), "righttrigger");
    // Input 2 has passed to the elevator and must not keep the trigger from the lookups in mode 2.
    EXPECT_EQ(source_name(JOYMAP_Stick(&map, JOY_GAMEPAD, 2), 1), "-lefty");
}

TEST(JoyMap, SwitchDefaultsAreTheShouldersThenXAndY)
{
    JoyMap map;
    JOYMAP_Clear(&map);
    const char *pad[4] = {"leftshoulder", "rightshoulder", "x", "y"};
    const char *raw[4] = {"button4", "button5", "button2", "button3"};
    for (int i = 0; i < 4; i++) {
        // Relies on the four switch controls having consecutive values from JOY_HOLD on.
        EXPECT_EQ(source_name(JOYMAP_Switch(&map, JOY_GAMEPAD, JOY_HOLD + i), 0), pad[i]);
        EXPECT_EQ(source_name(JOYMAP_Switch(&map, JOY_JOYSTICK, JOY_HOLD + i), 0), raw[i]);
    }
    // Out of range asks for nothing.
    EXPECT_EQ(JOYMAP_Switch(&map, JOY_GAMEPAD, JOY_AILERON).kind, NONE);
    // Sticks are counted from 1, so 0 is just below the range.
    EXPECT_EQ(JOYMAP_Stick(&map, JOY_GAMEPAD, 0).kind, NONE);
    // JOY_DEVICES is one past the last device; the stick number is valid here, so the device alone
    // causes the refusal.
    EXPECT_EQ(JOYMAP_Stick(&map, JOY_DEVICES, 1).kind, NONE);
}

// ------------------------------------------------------------------ files

class JoyMapFile : public ::testing::Test {
protected:
    // Entered before and left after each test, so that a joystick.ini written by one test is not
    // found by AMissingFileGivesTheDefaultsAndSaysSo.
    ScratchDir dir;
    void SetUp() override
    {
        clear_transmitter();
        ASSERT_TRUE(dir.Enter("ostrevane_joymap_"));
    }
    void TearDown() override { ASSERT_TRUE(dir.Leave()); }
    void write(const char *text)
    {
        // A failed assertion here returns from write() but not from the test that called it.
        FILE *fh = fopen(JOYMAP_FILE, "w");
        ASSERT_NE(fh, nullptr);
        fputs(text, fh);
        fclose(fh);
    }
    // Reads the file into a map that starts out full of other settings.
    int read(JoyMap *map, std::string *out)
    {
        // Defaults found after the read were therefore put there by JOYMAP_Read itself, and
        // callers need not clear the map first.
        memset(map, 0x5A, sizeof(*map));
        testing::internal::CaptureStdout();
        int r = JOYMAP_Read(map, JOYMAP_FILE);
        *out = testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(JoyMapFile, AMissingFileGivesTheDefaultsAndSaysSo)
{
    JoyMap map;
    std::string out;
    // The result 0 does not make the map unusable: it still holds a full set of defaults.
    EXPECT_EQ(read(&map, &out), 0);
    EXPECT_EQ(out, "Joystick: No joystick.ini, the default mapping\n");
    for (int d = 0; d < JOY_DEVICES; d++)
        for (int k = 0; k < JOY_CONTROLS; k++)
            EXPECT_EQ(map.src[d][k].kind, DEF);
}

TEST_F(JoyMapFile, AGoodFileIsReadWithoutAWord)
{
    // The comment after the throttle value, with its colon, has to be cut off before the value is
    // matched.
    write("; my pad\n[gamepad]\nthrottle = -lefttrigger   ; pulled: low\nhold = a\n"
          "[joystick]\naileron = axis5\nswb = none\n");
    JoyMap map;
    std::string out;
    EXPECT_EQ(read(&map, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(source_name(map.src[JOY_GAMEPAD][JOY_THROTTLE], 1), "-lefttrigger");
    EXPECT_EQ(source_name(map.src[JOY_GAMEPAD][JOY_HOLD], 0), "a");
    EXPECT_EQ(source_name(map.src[JOY_JOYSTICK][JOY_AILERON], 1), "axis5");
    // "none" is a setting of its own and differs from a control the file does not mention, which
    // stays at DEF as the next line shows.
    EXPECT_EQ(map.src[JOY_JOYSTICK][JOY_SWB].kind, NONE);
    EXPECT_EQ(map.src[JOY_GAMEPAD][JOY_AILERON].kind, DEF);
}

// A bad line keeps its control's default, the good lines around it count,
// and every bad line is named once.
TEST_F(JoyMapFile, ABrokenFileKeepsTheDefaultsOfWhatItCannotRead)
{
    // The unclosed "[gamepad" does not end the section before it, so the elevator line below it
    // still counts for the gamepad.
    write("[gamepad]\naileron = leftx\nthis line has no equals sign\nrudder = axis400\n"
          "[gamepad\nelevator = -righty\n\x01\x02\xff=\xfe\n");
    JoyMap map;
    std::string out;
    EXPECT_EQ(read(&map, &out), 0);
    // Just the two refused settings are named. The line without an equals sign and the unclosed
    // section get no message once a setting has been refused.
    EXPECT_EQ(out, "Joystick: Could not handle [gamepad] rudder=axis400\n"
                   "Joystick: Could not handle [gamepad] \x01\x02\xff=\xfe\n");
    EXPECT_EQ(source_name(map.src[JOY_GAMEPAD][JOY_AILERON], 1), "leftx");
    EXPECT_EQ(source_name(map.src[JOY_GAMEPAD][JOY_ELEVATOR], 1), "-righty");
    EXPECT_EQ(map.src[JOY_GAMEPAD][JOY_RUDDER].kind, DEF);
}

// Only syntax errors, which never reach the line handler: one line names the first.
TEST_F(JoyMapFile, ALineThatIsNoSettingIsNamedByItsNumber)
{
    write("[gamepad]\nhold = b\nno equals sign here\n[unclosed\n");
    JoyMap map;
    std::string out;
    EXPECT_EQ(read(&map, &out), 0);
    EXPECT_EQ(out, "Joystick: joystick.ini line 3 is not a setting\n");
    EXPECT_EQ(source_name(map.src[JOY_GAMEPAD][JOY_HOLD], 0), "b");
}

}  // namespace
