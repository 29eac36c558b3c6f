// Gamepads and joysticks: the first device plugged in drives the sticks and
// switches; when it goes, the next one still plugged in takes over, and with
// none the sticks are back where the keys left them.
//
// A stick follows the device only once it moved, so plugging a gamepad in
// never throws the throttle to the gamepad's centre; a key step of that stick
// hands it back to the keys until the device's stick moves again.
#include "target/common/emu/window/gamepad.h"

#include <stdlib.h>

#include "config/tx_record.h"
#include "inputs.h"
#include "main_loop.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/joystick_map.h"
#include "target/common/emu/window/sdl_start.h"
#include "target/common/filesystems/tfp_printf.h"

#define INPUT_FULL 10000
#define TAKE_OVER 300   // how far (of +-10000) a device's stick must move to take the stick
#define SWITCH_KEY_STATES 6   // the states a switch key's count cycles through

static int started;
static struct JoyMap map;
static uint8_t mapped_mode;   // the stick mode the mapping was resolved for
static SDL_Joystick *joy;
static SDL_GameController *pad;   // null for a plain joystick
static SDL_JoystickID joy_id = -1;
static JoySource sticks[JOY_STICKS];   // per physical stick input 1..4; NONE when unusable
static JoySource switches[JOY_CONTROLS - JOY_STICKS];
static int32_t last_seen[JOY_STICKS];
static uint32_t last_poll_ms;

static uint32_t now_ms(void)
{
    return SDL_GetTicks();
}

void GAMEPAD_Init(void)
{
    if (started)
        return;
    // Gamepads work while another program has the keyboard, as on a handset.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (WINDOW_StartSdl(SDL_INIT_GAMECONTROLLER) != 0) {
        tfp_printf("Gamepad: cannot start the joystick support (%s)\n", SDL_GetError());
        return;
    }
    // Axes are read as they stand when needed; their events would only fill the queue.
    SDL_EventState(SDL_JOYAXISMOTION, SDL_IGNORE);
    SDL_EventState(SDL_CONTROLLERAXISMOTION, SDL_IGNORE);
    SDL_EventState(SDL_JOYBALLMOTION, SDL_IGNORE);
    SDL_EventState(SDL_JOYHATMOTION, SDL_IGNORE);
    started = 1;
}

const char *GAMEPAD_Name(void)
{
    if (!joy)
        return nullptr;
    const char *name = pad ? SDL_GameControllerName(pad) : SDL_JoystickName(joy);
    return name ? name : "unnamed device";
}

static int32_t read_axis(JoySource src)
{
    int v;
    if (src.kind == JOYSRC_PAD)
        v = SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)src.index);
    else
        v = SDL_JoystickGetAxis(joy, src.index);
    int32_t value;
    if (src.kind == JOYSRC_PAD && src.index >= JOY_PAD_TRIGGER_LEFT)   // 0 at rest .. 32767
        value = (int32_t)((int64_t)v * 2 * INPUT_FULL / 32767) - INPUT_FULL;
    else
        value = (int32_t)((int64_t)v * INPUT_FULL / (v < 0 ? 32768 : 32767));
    return src.reverse ? -value : value;
}

static int has_axis(JoySource src)
{
    if (src.kind == JOYSRC_PAD)
        return pad && SDL_GameControllerHasAxis(pad, (SDL_GameControllerAxis)src.index);
    return src.kind == JOYSRC_RAW && src.index < SDL_JoystickNumAxes(joy);
}

static int has_button(JoySource src)
{
    if (src.kind == JOYSRC_PAD)
        return pad && SDL_GameControllerHasButton(pad, (SDL_GameControllerButton)src.index);
    return src.kind == JOYSRC_RAW && src.index < SDL_JoystickNumButtons(joy);
}

// What this device can drive; a mapped axis or button it lacks is said once
// and leaves that control to the keys.
static void resolve_mapping(void)
{
    mapped_mode = Transmitter.mode;
    int device = pad ? JOY_GAMEPAD : JOY_JOYSTICK;
    char name[16];
    for (int i = 0; i < JOY_STICKS; i++) {
        JoySource src = JOYMAP_Stick(&map, device, i + 1);
        if (src.kind != JOYSRC_NONE && !has_axis(src)) {
            tfp_printf("Gamepad: %s has no axis %s (stick %s), the keys move it\n", GAMEPAD_Name(),
                       JOYMAP_SourceName(name, sizeof(name), src, 1), tx_stick_names[i]);
            src.kind = JOYSRC_NONE;
        }
        sticks[i] = src;
        last_seen[i] = src.kind == JOYSRC_NONE ? 0 : read_axis(src);
    }
    for (int i = 0; i < JOY_CONTROLS - JOY_STICKS; i++) {
        JoySource src = JOYMAP_Switch(&map, device, JOY_STICKS + i);
        if (src.kind != JOYSRC_NONE && !has_button(src)) {
            tfp_printf("Gamepad: %s has no button %s (%s), the keys move it\n", GAMEPAD_Name(),
                       JOYMAP_SourceName(name, sizeof(name), src, 0),
                       JOYMAP_ControlName(JOY_STICKS + i));
            src.kind = JOYSRC_NONE;
        }
        switches[i] = src;
    }
}

static void open_device(int index)
{
    if (joy)
        return;   // one device at a time
    if (SDL_IsGameController(index)) {
        pad = SDL_GameControllerOpen(index);
        joy = pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
    }
    if (!joy) {
        pad = nullptr;
        joy = SDL_JoystickOpen(index);
    }
    if (!joy) {
        tfp_printf("Gamepad: cannot open device %d (%s)\n", index, SDL_GetError());
        return;
    }
    joy_id = SDL_JoystickInstanceID(joy);
    tfp_printf("Gamepad: %s (%s)\n", GAMEPAD_Name(), pad ? "gamepad" : "joystick");
    JOYMAP_Read(&map, JOYMAP_FILE);   // read at every plug-in: an edited file counts at once
    resolve_mapping();
}

static void close_device(void)
{
    tfp_printf("Gamepad: %s unplugged, the keys move the sticks\n", GAMEPAD_Name());
    if (pad)
        SDL_GameControllerClose(pad);
    else
        SDL_JoystickClose(joy);
    pad = nullptr;
    joy = nullptr;
    joy_id = -1;
    GUI_ReleaseAnalogSticks();
    // Another device still plugged in takes over.
    for (int i = 0; i < SDL_NumJoysticks() && !joy; i++)
        open_device(i);
}

// Each switch (hold, flight mode, SW A, SW B): its key and its first input.
static const struct { char key; uint8_t first_input, positions; } switch_keys[4] = {
    {'x', 5, 2}, {'z', 7, 2}, {'c', 9, 3}, {'v', 12, 3},
};

static int switch_position(int n)
{
    for (int i = 0; i < switch_keys[n].positions; i++)
        if (CHAN_ReadInput(switch_keys[n].first_input + i) > 0)
            return i;
    return -1;
}

// A press moves the switch to its next position, as its key does. The keys'
// counts hold more states than the switch has positions (the flight-mode
// count reads 0 1 1 0 1 1), so the key steps until the position changes; a
// switch that is not fitted never does, and a full cycle leaves it as it was.
static void step_switch(int n)
{
    int before = switch_position(n);
    for (int i = 0; i < SWITCH_KEY_STATES; i++) {
        GUI_KeyDown(switch_keys[n].key, nullptr, 0);
        if (switch_position(n) != before)
            return;
    }
}

static void press(uint8_t kind, int button)
{
    for (int i = 0; i < JOY_CONTROLS - JOY_STICKS; i++)
        if (switches[i].kind == kind && switches[i].index == button)
            step_switch(i);
}

static void handle(const SDL_Event &ev)
{
    switch (ev.type) {
    case SDL_JOYDEVICEADDED:
        open_device(ev.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        if (joy && ev.jdevice.which == joy_id)
            close_device();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (pad && ev.cbutton.which == joy_id)
            press(JOYSRC_PAD, ev.cbutton.button);
        break;
    case SDL_JOYBUTTONDOWN:
        if (joy && ev.jbutton.which == joy_id)
            press(JOYSRC_RAW, ev.jbutton.button);
        break;
    }
}

static void follow_sticks(void)
{
    for (int i = 0; i < JOY_STICKS; i++) {
        if (sticks[i].kind == JOYSRC_NONE)
            continue;
        int32_t v = read_axis(sticks[i]);
        if (GUI_AnalogStick(i + 1) == GUI_STICK_KEYS && abs(v - last_seen[i]) < TAKE_OVER)
            continue;
        GUI_SetAnalogStick(i + 1, v);
        last_seen[i] = v;
    }
}

void GAMEPAD_Poll(void)
{
    if (!started)
        return;
    uint32_t now = now_ms();
    if (now - last_poll_ms < (joy ? GAMEPAD_POLL_MS : GAMEPAD_SCAN_MS))
        return;
    last_poll_ms = now;
    // The mapping names its defaults by stick mode: read it once the
    // transmitter settings are (a device plugged in earlier waits for that).
    if (!MAIN_settings_loaded)
        return;
    TickBlocked blocked;
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle(ev);
    if (joy && Transmitter.mode != mapped_mode) {   // the stick mode changed in the settings
        GUI_ReleaseAnalogSticks();
        resolve_mapping();
    }
    if (joy)
        follow_sticks();
}
