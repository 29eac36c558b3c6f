// The handset body without its window: keys, emulated sticks and switches,
// the raw inputs and the LCD pixel writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tx_record.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "target/emu_rara7z/lcd_target.h"

namespace {

// Drives the emulated handset through key, mouse and pixel calls and reads the effect back from
// the global gui state, the raw channel inputs, the button mask and the LCD image. Since gui and
// Transmitter are globals, SetUp puts them into a known state before a test body runs. LCD_Init
// leaves the stick fields at 0, so a test counts key steps from the bottom unless it first centres
// them with CLOCK_ResetWatchdog or set_stick_positions. Stick fields run from 0 to 10 and read as
// inputs from -10000 to 10000.
class Handset : public ::testing::Test {
protected:
    void SetUp() override
    {
        HEADLESS_Install();
        LCD_Init();                 // clears gui and sets init, as the window does
        // Centring picks the field it leaves low from this mode, so a test that expects other
        // stick positions must set the mode before it centres.
        Transmitter.mode = MODE_2;
        CHAN_SetSwitchCfg("");
    }
    // Passes no typed text and no shift, so letters that are trims with Shift reach the sticks
    // instead. No key up follows: stick and switch keys act on the press alone.
    void Keys(const char *keys)
    {
        for (const char *k = keys; *k; k++)
            GUI_KeyDown(*k, nullptr, 0);
    }
    // Both ends are included: 1 to 4 gives the four sticks, 5 to 14 the ten switch inputs.
    std::vector<int32_t> Inputs(int first, int last)
    {
        std::vector<int32_t> v;
        for (int i = first; i <= last; i++)
            v.push_back(CHAN_ReadInput(i));
        return v;
    }
};

TEST_F(Handset, SticksStartLowAndAreCentredByTheFirstWatchdogReset)
{
    // The cleared fields hold 0, and an input is (field - 5) * 2000: 0 reads -10000, 5 reads 0 and
    // 10 reads 10000.
    EXPECT_EQ(Inputs(1, 4), (std::vector<int32_t>{-10000, -10000, -10000, -10000}));
    ASSERT_EQ(gui.init, 1);
    CLOCK_ResetWatchdog();
    EXPECT_EQ(gui.init, 0);
    // mode 2: the throttle stick (elevator field) starts low
    EXPECT_EQ(Inputs(1, 4), (std::vector<int32_t>{0, -10000, 0, 0}));
    // 9 is a value that centring never leaves, so a second centring would show as a 5 here.
    gui.aileron = 9;
    CLOCK_ResetWatchdog();   // only the first call centres
    EXPECT_EQ(gui.aileron, 9);
}

// Expected field values after centring: 0 is the low end, 5 the middle.
struct ModeCase {
    Mode mode;
    int throttle, elevator;
};
class StickModes : public Handset, public ::testing::WithParamInterface<ModeCase> {};

// The low stick is found in the throttle field for modes 1 and 3 and in the elevator field for
// modes 2 and 4; the remaining fields checked here rest at 5 whatever the mode.
TEST_P(StickModes, CentringPutsTheThrottleStickLow)
{
    Transmitter.mode = GetParam().mode;
    set_stick_positions();
    EXPECT_EQ(gui.throttle, GetParam().throttle);
    EXPECT_EQ(gui.elevator, GetParam().elevator);
    EXPECT_EQ(gui.aileron, 5);
    EXPECT_EQ(gui.rudder, 5);
    EXPECT_EQ(gui.aux7, 5);
}

INSTANTIATE_TEST_SUITE_P(Modes, StickModes, ::testing::Values(
    ModeCase{MODE_1, 0, 5}, ModeCase{MODE_2, 5, 0}, ModeCase{MODE_3, 0, 5}, ModeCase{MODE_4, 5, 0}));

TEST_F(Handset, StickKeysStepByAFifthOfHalfScaleAndStopAtTheEnds)
{
    // Ten steps already reach the top, 0 to 10, so the eleventh shows that the field stops there.
    Keys("eeeeeeeeeee");   // eleven steps up from the bottom
    EXPECT_EQ(CHAN_ReadInput(3), 10000);
    Keys("d");
    EXPECT_EQ(CHAN_ReadInput(3), 8000);
    Keys("aaa");           // already at the bottom
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    // q lifts input 2 from 0 to 1, which reads (1 - 5) * 2000 = -8000. Input 3 still holds the
    // 8000 left by the d above, as the presses add up over the test.
    Keys("rwq");
    EXPECT_EQ(Inputs(1, 4), (std::vector<int32_t>{-8000, -8000, 8000, -8000}));
    Keys("fs");
    EXPECT_EQ(CHAN_ReadInput(1), -10000);
    EXPECT_EQ(CHAN_ReadInput(4), -10000);
    Keys("ol;ptgyhujik");  // the aux controls reach no input
    EXPECT_EQ(Inputs(5, 14).size(), 10u);
}

// The inputs are two for each of the two fixed switches, then positions 0 to 2 of SW A (9 to 11)
// and of SW B (12 to 14). At most one input of a switch is on.
struct SwitchCase {
    const char *cfg;
    const char *keys;
    std::vector<int32_t> inputs;   // 5 .. 14
};
class Switches : public Handset, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, KeysCycleThePositionsByTheSwitchConfiguration)
{
    CHAN_SetSwitchCfg(GetParam().cfg);
    Keys(GetParam().keys);
    EXPECT_EQ(Inputs(5, 14), GetParam().inputs);
}

const int32_t ON = 10000, OFF = -10000;
// In "3x2" with "ccvvv", c moves SW A from 0 to 2, so input 11 is on, while v runs through 1 and 2
// back to 0, so input 12 is on. With "2x2" the same three v presses end at 1 and turn on input 13.
// The "4x4" row shows that an unknown text leaves both switches absent.
INSTANTIATE_TEST_SUITE_P(Configs, Switches, ::testing::Values(
    // HOLD, FMODE; no optional switch by default
    SwitchCase{"", "", {ON, OFF, ON, OFF, OFF, OFF, OFF, OFF, OFF, OFF}},
    SwitchCase{"", "xzcv", {OFF, ON, OFF, ON, OFF, OFF, OFF, OFF, OFF, OFF}},
    SwitchCase{"", "xxzzz", {ON, OFF, ON, OFF, OFF, OFF, OFF, OFF, OFF, OFF}},
    SwitchCase{"3x2", "", {ON, OFF, ON, OFF, ON, OFF, OFF, ON, OFF, OFF}},
    SwitchCase{"3x2", "ccvvv", {ON, OFF, ON, OFF, OFF, OFF, ON, ON, OFF, OFF}},
    // two positions: c toggles SW A between 0 and 1, position 2 never on
    SwitchCase{"2x2", "c", {ON, OFF, ON, OFF, OFF, ON, OFF, ON, OFF, OFF}},
    SwitchCase{"2x2", "ccvvv", {ON, OFF, ON, OFF, ON, OFF, OFF, OFF, ON, OFF}},
    SwitchCase{"3x1", "ccv", {ON, OFF, ON, OFF, OFF, OFF, ON, OFF, OFF, OFF}},
    SwitchCase{"4x4", "c", {ON, OFF, ON, OFF, OFF, OFF, OFF, OFF, OFF, OFF}}));

TEST_F(Handset, SwitchConfigurationSetsTheAbsentInputs)
{
    // Bit n of the mask stands for input n: 0x4800 is bits 11 and 14, the third position of both
    // switches, 0x7000 is bits 12 to 14, the whole of SW B, and 0x7E00 is bits 9 to 14.
    const struct { const char *cfg; uint32_t ignore; } cases[] = {
        {"3x2", 0}, {"2x2", 0x4800}, {"3x1", 0x7000}, {"", 0x7E00},
        {"3X2", 0}, {"2X2", 0x4800}, {"3X1", 0x7000}, {"3x", 0x7E00},
    };
    // The cases share one Transmitter, so a mask must replace the one before it: "3X2" after
    // 0x7E00 has to clear bits as well as set them.
    for (const auto &c : cases) {
        CHAN_SetSwitchCfg(c.cfg);
        EXPECT_EQ(Transmitter.ignore_src, c.ignore) << c.cfg;
    }
}

TEST_F(Handset, SwitchBKeyAlsoSetsDr)
{
    Keys("vv");
    EXPECT_EQ(gui.ail_dr, 2);
    EXPECT_EQ(gui.dr, 2);
    // The sum shows that the four presses made four steps in these fields, whichever key belongs
    // to which field.
    Keys("bnm,");
    EXPECT_EQ(gui.mix + gui.fmod + gui.hold + gui.trn, 4);
}

// bit is the position in the ScanButtons mask, or -1 when the key is no button.
struct ButtonKey {
    int key;
    const char *text;
    int shift;
    int bit;
};
class ButtonKeys : public Handset, public ::testing::WithParamInterface<ButtonKey> {};

TEST_P(ButtonKeys, MapToTheirButtonBit)
{
    const ButtonKey &k = GetParam();
    EXPECT_EQ(GUI_GetButton(k.key, k.text, k.shift), k.bit);
}

// Letters become trim buttons, bits 0 to 7, by the shift argument and not by the case of the typed
// text. The codes from 0xFF00 up give their button without Shift.
INSTANTIATE_TEST_SUITE_P(KeyMap, ButtonKeys, ::testing::Values(
    ButtonKey{'a', "A", 1, 0}, ButtonKey{'q', "Q", 1, 1}, ButtonKey{'d', "D", 1, 2},
    ButtonKey{'e', "E", 1, 3}, ButtonKey{'s', "S", 1, 4}, ButtonKey{'w', "W", 1, 5},
    ButtonKey{'f', "F", 1, 6}, ButtonKey{'r', "R", 1, 7},
    ButtonKey{'a', nullptr, 1, 0},          // no typed text: the key code, shifted
    ButtonKey{'a', "a", 0, -1},             // plain a is a stick key
    ButtonKey{'q', "Q", 0, -1},             // Caps Lock types upper case: still a stick key
    ButtonKey{'r', "R", 0, -1}, ButtonKey{'a', nullptr, 0, -1},
    ButtonKey{'q', "q", 1, 1},              // Shift with Caps Lock types lower case: a trim
    ButtonKey{0xFF51, "", 0, 8}, ButtonKey{0xFF53, "", 0, 9}, ButtonKey{0xFF54, "", 0, 10},
    ButtonKey{0xFF52, "", 0, 11}, ButtonKey{0xFF1B, "\x1b", 0, 13},
    // Return as the toolkit delivers it: its own key code, typed text "\r"
    ButtonKey{0xFF0D, "\r", 0, 12}, ButtonKey{0xFF8D, "\r", 0, 12}, ButtonKey{0xFF0D, "", 0, 12},
    ButtonKey{'z', "z", 0, -1}));

TEST_F(Handset, ShiftedTrimKeyPressesAndReleasesItsButton)
{
    GUI_KeyDown('a', "A", 1);
    EXPECT_EQ(ScanButtons(), 1u);
    EXPECT_EQ(gui.elevator, 0);   // no stick step
    GUI_KeyUp('a', "A", 1);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Handset, CapsLockLeavesTheLettersToTheSticks)
{
    // Centring first gives the two keys different starting points: elevator goes from 0 to 1,
    // throttle from 5 to 6.
    set_stick_positions();
    GUI_KeyDown('q', "Q", 0);
    GUI_KeyDown('e', "E", 0);
    EXPECT_EQ(ScanButtons(), 0u);
    EXPECT_EQ(gui.elevator, 1);   // mode 2 starts the left stick low
    EXPECT_EQ(gui.throttle, 6);
    GUI_KeyUp('q', "Q", 0);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Handset, TrimButtonReleasedAfterShiftWentUpFirst)
{
    GUI_KeyDown('q', "Q", 1);
    ASSERT_EQ(ScanButtons(), 2u);
    // With shift 0 this key maps to no button, so the release has to go by the key code or bit 1
    // would stay held.
    GUI_KeyUp('q', "q", 0);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Handset, NavigationKeysHoldTheirButtonsUntilReleased)
{
    GUI_KeyDown(0xFF0D, "\r", 0);   // Return
    GUI_KeyDown(KEY_LEFT, "", 0);
    // 0x1100 is bit 12 for Return and bit 8 for left; releasing Return must leave bit 8 alone.
    EXPECT_EQ(ScanButtons(), 0x1100u);
    GUI_KeyUp(0xFF0D, "\r", 0);
    EXPECT_EQ(ScanButtons(), 0x0100u);
}

// The toolkit reports the text of the last key pressed also on a key up.
TEST_F(Handset, KeyUpReleasesByKeyCodeWhateverTextWasTypedLast)
{
    GUI_KeyDown(0xFF0D, "\r", 0);   // hold Return, tap e
    GUI_KeyDown('e', "e", 0);
    GUI_KeyUp('e', "e", 0);
    GUI_KeyUp(0xFF0D, "e", 0);
    EXPECT_EQ(ScanButtons(), 0u);
    EXPECT_EQ(gui.throttle, 1);

    GUI_KeyDown('q', "Q", 1);        // hold Shift+Q, tap Return
    GUI_KeyDown(0xFF0D, "\r", 1);
    GUI_KeyUp(0xFF0D, "\r", 1);
    EXPECT_EQ(ScanButtons(), 0x0002u);
    // Taken by its text, this key up would release Return's bit and leave the trim held.
    GUI_KeyUp('q', "\r", 1);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Handset, PowerKeysRequestPowerOff)
{
    // The last entry has key code 0, so the text alone must be enough to recognise the key.
    const struct { int key; const char *text; } keys[] = {{'\'', "'"}, {'\\', "\\"}, {0, "'"}};
    for (const auto &k : keys) {
        gui.powerdown = 0;
        EXPECT_EQ(GUI_KeyDown(k.key, k.text, 0), 1);
        EXPECT_EQ(gui.powerdown, 1);
    }
    EXPECT_EQ(GUI_KeyDown('1', "1", 0), 0);   // unknown keys do nothing
}

TEST_F(Handset, MousePositionIsClampedAndCalibrated)
{
    GUI_Mouse(1, 300, -4);
    EXPECT_EQ(gui.mouse, 1);
    EXPECT_EQ(gui.mousex, 255);
    EXPECT_EQ(gui.mousey, 0);
    // The scales are in units of 1/65536: x is 101 * 0.5 = 50, cut to a whole number, plus 10; y
    // is 20 * 2 plus 1.
    SPITouch_Calibrate(32768, 65536 * 2, 10, 1);
    GUI_Mouse(1, 101, 20);
    struct touch t = SPITouch_GetCoords();
    EXPECT_EQ(t.x, 50 + 10);
    EXPECT_EQ(t.y, 40 + 1);
    GUI_Mouse(0, 0, 0);
    EXPECT_EQ(SPITouch_IRQ(), 0);
    LCD_Init();                    // a new window starts uncalibrated
    GUI_Mouse(1, 101, 20);
    EXPECT_EQ(gui.mousex, 101);
    EXPECT_EQ(gui.mousey, 20);
}

TEST_F(Handset, PixelWriterFillsTheWindowRowByRow)
{
    LCD_Clear(0);
    // Both corners belong to the window, so it is 3 by 2 and takes exactly six pixels.
    LCD_DrawStart(10, 20, 12, 21, DRAW_NWSE);
    for (int i = 0; i < 6; i++)
        LCD_DrawPixel(i % 2);   // 0 1 0 / 1 0 1
    LCD_DrawStop();
    EXPECT_EQ(LCD_changed, 1);
    const int expect[2][3] = {{0, 1, 0}, {1, 0, 1}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(LCD_GetPixel(10 + x, 20 + y), expect[y][x]) << x << "," << y;
    // The image has 128 pixels to a row and 3 bytes to a pixel. A set pixel is stored as 0x00, a
    // clear one as 0xAA.
    EXPECT_EQ(gui.image[(20 * 128 + 11) * 3], 0x00);
    EXPECT_EQ(gui.image[(20 * 128 + 10) * 3], 0xAA);
}

TEST_F(Handset, BottomUpWindowStartsAtItsLastRow)
{
    LCD_Clear(0);
    LCD_DrawStart(0, 5, 1, 6, DRAW_SWNE);
    LCD_DrawPixel(1);
    LCD_DrawPixel(1);
    LCD_DrawPixel(0);
    LCD_DrawPixel(1);
    EXPECT_EQ(LCD_GetPixel(0, 6), 1);
    EXPECT_EQ(LCD_GetPixel(1, 6), 1);
    EXPECT_EQ(LCD_GetPixel(0, 5), 0);
    EXPECT_EQ(LCD_GetPixel(1, 5), 1);
}

TEST_F(Handset, PixelsOutsideTheLcdAreSkippedButAdvanceTheCursor)
{
    LCD_Clear(0);
    // Of the 3 by 2 window only its first pixel, 127,63, lies on the 128 by 64 LCD.
    LCD_DrawStart(127, 63, 129, 64, DRAW_NWSE);
    for (int i = 0; i < 6; i++)
        LCD_DrawPixel(1);
    EXPECT_EQ(LCD_GetPixel(127, 63), 1);
    int set = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            set += LCD_GetPixel(x, y);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(gui.x, 127);   // wrapped back to the window's first column
    EXPECT_EQ(gui.y, 65);
    LCD_DrawPixelXY(128, 0, 1);
    LCD_DrawPixelXY(3, 64, 1);
    LCD_DrawPixelXY(4, 2, 1);
    EXPECT_EQ(LCD_GetPixel(4, 2), 1);
    // Drawing at a given place sets the cursor and then advances it, from 4 to 5.
    EXPECT_EQ(gui.x, 5);
}

TEST_F(Handset, ClearSetsEveryPixelToTheBackgroundShade)
{
    // A dark pixel, stored as 0x00, is put down first so that the clear has something to
    // overwrite.
    LCD_DrawPixelXY(0, 0, 1);
    LCD_Clear(1);
    for (size_t i = 0; i < sizeof(gui.image); i++)
        ASSERT_EQ(gui.image[i], 0xAA);
}

}  // namespace
