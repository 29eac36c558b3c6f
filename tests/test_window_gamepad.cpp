// Gamepads on the handset's sticks and switches, driven in-process through
// SDL2's virtual joysticks: an axis moves a stick at full resolution and a
// button steps a switch, through the mapping file and the stick mode, into
// the raw inputs and the channels; unplugging hands the sticks back to the keys.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "main_loop.h"
#include "mixer.h"
#include "scratch_dir.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/joystick_map.h"
#include "target/common/emu/window/gamepad.h"

namespace {

// Source numbers of the mixer lines below.
const uint8_t AIL = 1, THR = 3, HOLD1 = 6, SWA2 = 11;
// The game controller's axes and buttons in SDL's order, as the virtual
// device reports them.
const int LEFTY = 1, RIGHTX = 2, RIGHTY = 3, TRIGGER_RIGHT = 5;
const int BUTTON_A = 0, BUTTON_X = 2, LEFT_SHOULDER = 9;

Mixer line(uint8_t src, uint8_t dest)
{
    Mixer m;
    memset(&m, 0, sizeof(m));
    m.curve.type = CURVE_NONE;
    m.src = src;
    m.dest = dest;
    m.scalar = 100;
    m.flags = MUX_REPLACE;
    return m;
}

class Gamepad : public ::testing::Test {
protected:
    ScratchDir dir;
    int index = -1;
    SDL_Joystick *handle = nullptr;   // the test's own hold on the virtual device
    std::string out;

    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter("ostrevane_gamepad_"));
        clear_transmitter();   // stick mode 2
        clear_model(1);
        memset(Model.mixers, 0, sizeof(Model.mixers));
        Model.mixers[0] = line(THR, 0);     // CH1: throttle
        Model.mixers[1] = line(HOLD1, 1);   // CH2: the hold switch
        Model.mixers[2] = line(AIL, 2);     // CH3: aileron
        Model.mixers[3] = line(SWA2, 3);    // CH4: switch A's third position
        GUI_Clear();
        set_stick_positions();
        MIXER_Init();
        MAIN_settings_loaded = 1;
        GAMEPAD_Init();
    }
    void TearDown() override
    {
        Unplug();
        EXPECT_TRUE(dir.Leave());
    }

    // Polls as the main loop does until pred holds (2 s at most).
    bool PollUntil(const std::function<bool()> &pred)
    {
        for (int i = 0; i < 2000; i++) {
            GAMEPAD_Poll();
            if (pred())
                return true;
            SDL_Delay(1);
        }
        return false;
    }
    void Settle()   // a few polls for the device's changes to arrive
    {
        uint32_t end = SDL_GetTicks() + 30;
        while (SDL_GetTicks() < end) {
            GAMEPAD_Poll();
            SDL_Delay(1);
        }
    }

    // Plugs in a virtual game controller; the printed lines go to `out`.
    void PlugIn(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, int axes = 6,
                int buttons = 15)
    {
        testing::internal::CaptureStdout();
        index = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        bool opened = index >= 0 && PollUntil([] { return GAMEPAD_Name() != nullptr; });
        out = testing::internal::GetCapturedStdout();
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(opened) << out;
        handle = SDL_JoystickOpen(index);
        ASSERT_NE(handle, nullptr) << SDL_GetError();
    }
    void Unplug()
    {
        if (handle)
            SDL_JoystickClose(handle);
        handle = nullptr;
        if (index >= 0) {
            testing::internal::CaptureStdout();
            SDL_JoystickDetachVirtual(index);
            EXPECT_TRUE(PollUntil([] { return GAMEPAD_Name() == nullptr; }));
            out = testing::internal::GetCapturedStdout();
        }
        index = -1;
    }
    void Axis(int axis, int16_t value)
    {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(handle, axis, value), 0) << SDL_GetError();
        Settle();
    }
    void Tap(int button)
    {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handle, button, 1), 0) << SDL_GetError();
        Settle();
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handle, button, 0), 0) << SDL_GetError();
        Settle();
    }
    void WriteMapping(const char *text)
    {
        FILE *fh = fopen(JOYMAP_FILE, "w");
        ASSERT_NE(fh, nullptr);
        fputs(text, fh);
        fclose(fh);
    }
    int32_t Channel(int ch)
    {
        MIXER_CalcChannels();
        return Channels[ch - 1];
    }
};

// Mode 2: the left stick's vertical axis is the throttle (input 2, LEFT_V).
// Values are full resolution: 16384 of 32768 is exactly half, 1 count shows.
TEST_F(Gamepad, AnAxisMovesItsStickAtFullResolutionIntoTheChannels)
{
    PlugIn();
    EXPECT_NE(out.find("Gamepad: "), std::string::npos) << out;
    EXPECT_NE(out.find("Joystick: No joystick.ini, the default mapping\n"), std::string::npos) << out;
    // Plugged in, nothing moves until a stick does: the keys' throttle stays low.
    EXPECT_EQ(CHAN_ReadInput(2), -10000);

    Axis(LEFTY, -16384);   // up is negative on the device
    EXPECT_EQ(CHAN_ReadInput(2), 5000);
    EXPECT_EQ(Channel(1), 5000);
    Axis(LEFTY, 32767);
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    Axis(LEFTY, -3277);    // no 20 % steps: 1000.1 of 10000
    EXPECT_EQ(CHAN_ReadInput(2), 1000);
    Axis(RIGHTX, -32768);  // aileron: right stick across
    EXPECT_EQ(CHAN_ReadInput(1), -10000);
    EXPECT_EQ(Channel(3), -10000);
    EXPECT_EQ(Channel(1), 1000);
}

// A tap steps the switch to its next position, as often as it is tapped,
// and the key of that switch still steps it too.
TEST_F(Gamepad, AButtonStepsItsSwitchBesideItsKey)
{
    PlugIn();
    EXPECT_EQ(CHAN_ReadInput(HOLD1), -10000);
    EXPECT_EQ(Channel(2), -10000);
    Tap(LEFT_SHOULDER);
    EXPECT_EQ(CHAN_ReadInput(HOLD1), 10000);
    EXPECT_EQ(Channel(2), 10000);
    Tap(LEFT_SHOULDER);
    EXPECT_EQ(CHAN_ReadInput(HOLD1), -10000);
    GUI_KeyDown('x', "x", 0);   // the hold switch's key
    EXPECT_EQ(CHAN_ReadInput(HOLD1), 10000);

    // Switch A has three positions: two taps reach the third.
    Transmitter.ignore_src = 0;   // every switch fitted
    Tap(BUTTON_X);
    EXPECT_EQ(CHAN_ReadInput(SWA2), -10000);
    Tap(BUTTON_X);
    EXPECT_EQ(CHAN_ReadInput(SWA2), 10000);
    EXPECT_EQ(Channel(4), 10000);
}

// A key step of a stick the gamepad moved continues from where the gamepad
// had it; the gamepad takes the stick again once its stick moves.
TEST_F(Gamepad, KeysAndGamepadShareTheSticks)
{
    PlugIn();
    Axis(LEFTY, -16384);   // throttle 50 %
    ASSERT_EQ(CHAN_ReadInput(2), 5000);
    GUI_KeyDown('q', "q", 0);   // a step up of input 2 from 8 of 10 steps
    EXPECT_EQ(CHAN_ReadInput(2), 8000);
    Settle();   // the gamepad's stick stands still: the keys keep it
    EXPECT_EQ(CHAN_ReadInput(2), 8000);
    Axis(LEFTY, -19661);   // moved: 6000
    EXPECT_EQ(CHAN_ReadInput(2), 6000);
}

// Unplugged mid-flight the sticks are back at the keys' positions and the
// switches where they were; a new device is found again.
TEST_F(Gamepad, UnpluggingHandsTheSticksBackToTheKeys)
{
    PlugIn();
    Axis(LEFTY, -32768);
    Axis(RIGHTY, 16384);
    Tap(LEFT_SHOULDER);
    ASSERT_EQ(CHAN_ReadInput(2), 10000);
    Unplug();
    EXPECT_NE(out.find("unplugged, the keys move the sticks"), std::string::npos) << out;
    EXPECT_EQ(CHAN_ReadInput(2), -10000);   // the keys' throttle: low
    EXPECT_EQ(CHAN_ReadInput(3), 0);
    EXPECT_EQ(CHAN_ReadInput(HOLD1), 10000);
    EXPECT_EQ(Channel(1), -10000);

    PlugIn();
    Axis(LEFTY, 0);
    Axis(LEFTY, -32768);
    EXPECT_EQ(CHAN_ReadInput(2), 10000);
}

// The mapping file: the throttle on a trigger (0 at rest is the bottom), the
// hold switch on button A, an axis the device lacks left to the keys with a
// line that says so.
TEST_F(Gamepad, TheMappingFileMovesControlsAndNamesWhatTheDeviceLacks)
{
    WriteMapping("[gamepad]\nthrottle = righttrigger\nhold = a\naileron = axis9\n");
    PlugIn();
    EXPECT_EQ(out.find("Joystick:"), std::string::npos) << out;
    EXPECT_NE(out.find("has no axis axis9 (stick RIGHT_H), the keys move it\n"), std::string::npos)
        << out;
    Axis(TRIGGER_RIGHT, 32767);   // pulled
    EXPECT_EQ(CHAN_ReadInput(2), 10000);
    Axis(TRIGGER_RIGHT, -32768);  // let go: the device's axis at its end
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    Axis(LEFTY, -32768);   // no longer the throttle
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    Axis(RIGHTX, 32767);   // aileron: the keys only
    EXPECT_EQ(CHAN_ReadInput(1), 0);
    Tap(BUTTON_A);
    EXPECT_EQ(CHAN_ReadInput(HOLD1), 10000);
}

// In mode 1 the same left vertical stick is the elevator (input 2 still).
TEST_F(Gamepad, TheStickModeDecidesWhatTheLeftStickFlies)
{
    Transmitter.mode = MODE_1;
    set_stick_positions();
    WriteMapping("[gamepad]\nthrottle = -righty\n");   // mode 1's own default
    PlugIn();
    Axis(RIGHTY, -16384);
    EXPECT_EQ(CHAN_ReadInput(3), 5000);
    EXPECT_EQ(Channel(1), 5000);   // the throttle line reads input 3 in mode 1
    Axis(LEFTY, -32768);
    EXPECT_EQ(CHAN_ReadInput(2), 10000);
    EXPECT_EQ(Channel(1), 5000);
}

// A plain joystick (no game controller mapping) uses the numbered defaults.
TEST_F(Gamepad, APlainJoystickUsesNumberedAxesAndButtons)
{
    PlugIn(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8);
    EXPECT_NE(out.find("(joystick)"), std::string::npos) << out;
    Axis(1, -16384);   // axis1, reversed: LEFT_V
    EXPECT_EQ(CHAN_ReadInput(2), 5000);
    Tap(4);            // button4: hold
    EXPECT_EQ(CHAN_ReadInput(HOLD1), 10000);
}

}  // namespace
