// The handset body without its toolkit: key map, key handling, emulated
// sticks and switches, and the raw inputs the mixer reads.
#include "target/common/emu/gui_state.h"

#include <string.h>
#include <strings.h>

#include "config/tx_record.h"

// Turns key and mouse events into the shared record gui, and answers reads of buttons, channels
// and touch from it. A key down is tried as a button, then as a power key, then as a control,
// whose counter CHAN_ReadInput later scales to -10000..10000. Which switch positions exist comes
// from Transmitter.ignore_src, set by CHAN_SetSwitchCfg. GUI_Clear leaves the stick counters at 0,
// the bottom of their travel, so set_stick_positions has to follow it before the sticks read as
// centred.
struct Gui gui;

#define STICK_MAX 10
#define STICK_CENTRE 5
// Six is a multiple of both 2 and 3, so the wrap from 5 to 0 takes a two-position switch from 1 to
// 0 and a three-position one from 2 to 0, without skipping a position.
#define SWITCH_STATES 6
#define INPUT_FULL 10000
#define STICK_STEP 2000

// Touch calibration: x-scale, y-scale, x-offset, y-offset.
static int32_t calibration[4] = {65536, 65536, 0, 0};

// Gamepad positions of inputs 1-4, GUI_STICK_KEYS where the keys move the
// stick. Written by the main loop, read by the tick: one aligned word each.
static int32_t analog[4] = {GUI_STICK_KEYS, GUI_STICK_KEYS, GUI_STICK_KEYS, GUI_STICK_KEYS};

// Bit n of the button mask: its key (upper case for the trims: Shift held).
static const uint16_t keymap[] = {
    'A', 'Q', 'D', 'E', 'S', 'W', 'F', 'R',
    KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP, KEY_RETURN, KEY_ESCAPE, 0,
};

enum ControlKind { CTRL_STEP_UP, CTRL_STEP_DOWN, CTRL_CYCLE, CTRL_CYCLE_DR };
struct ControlKey {
    char key;
    uint8_t kind;
    int Gui::*field;
};
static const struct ControlKey control_keys[] = {
    {'r', CTRL_STEP_UP, &Gui::aileron},  {'f', CTRL_STEP_DOWN, &Gui::aileron},
    {'q', CTRL_STEP_UP, &Gui::elevator}, {'a', CTRL_STEP_DOWN, &Gui::elevator},
    {'e', CTRL_STEP_UP, &Gui::throttle}, {'d', CTRL_STEP_DOWN, &Gui::throttle},
    {'w', CTRL_STEP_UP, &Gui::rudder},   {'s', CTRL_STEP_DOWN, &Gui::rudder},
    {'o', CTRL_STEP_UP, &Gui::aux2},     {'l', CTRL_STEP_DOWN, &Gui::aux2},
    {'p', CTRL_STEP_UP, &Gui::aux3},     {';', CTRL_STEP_DOWN, &Gui::aux3},
    {'t', CTRL_STEP_UP, &Gui::aux4},     {'g', CTRL_STEP_DOWN, &Gui::aux4},
    {'y', CTRL_STEP_UP, &Gui::aux5},     {'h', CTRL_STEP_DOWN, &Gui::aux5},
    {'u', CTRL_STEP_UP, &Gui::aux6},     {'j', CTRL_STEP_DOWN, &Gui::aux6},
    {'i', CTRL_STEP_UP, &Gui::aux7},     {'k', CTRL_STEP_DOWN, &Gui::aux7},
    {'x', CTRL_CYCLE, &Gui::rud_dr},     {'z', CTRL_CYCLE, &Gui::gear},
    {'c', CTRL_CYCLE, &Gui::ele_dr},     {'v', CTRL_CYCLE_DR, &Gui::ail_dr},
    {'b', CTRL_CYCLE, &Gui::mix},        {'n', CTRL_CYCLE, &Gui::fmod},
    {'m', CTRL_CYCLE, &Gui::hold},       {',', CTRL_CYCLE, &Gui::trn},
};

static int is_power_key(int key, const char *text)
{
    if (text && (strcmp(text, "\\") == 0 || strcmp(text, "'") == 0))
        return 1;
    return key == '\'' || key == '\\';
}

static const struct ControlKey *find_control(int key)
{
    for (const struct ControlKey &c : control_keys)
        if (c.key == key)
            return &c;
    return nullptr;
}

// A letter is a trim button only with Shift held: Caps Lock types upper case
// too, and must leave the letters to the sticks and switches.
static int lookup_button(int candidate, int shift)
{
    int letter = (candidate >= 'a' && candidate <= 'z') || (candidate >= 'A' && candidate <= 'Z');
    if (letter && !shift)
        return -1;
    if (shift && candidate > 96)
        candidate -= 32;
    for (int i = 0; keymap[i]; i++)
        if (keymap[i] == candidate)
            return i;
    return -1;
}

// The toolkit names Return by its own key codes; the key map by code 13.
static int key_code(int key)
{
    return key == KEY_TK_RETURN || key == KEY_TK_KP_ENTER ? KEY_RETURN : key;
}

int GUI_GetButton(int key, const char *text, int shift)
{
    // The typed text is tried first; the key code decides when there is no text or the text names
    // no button.
    if (text && text[0]) {
        int b = lookup_button((unsigned char)text[0], shift);
        if (b >= 0)
            return b;
    }
    return lookup_button(key_code(key), shift);
}

// Fields of the stick inputs 1-4, in input order.
static int Gui::*const stick_fields[4] = {&Gui::aileron, &Gui::elevator, &Gui::throttle, &Gui::rudder};

// A key step of a stick the gamepad moved continues from the gamepad's position.
static void take_back_stick(int Gui::*field)
{
    for (int i = 0; i < 4; i++) {
        if (stick_fields[i] != field)
            continue;
        int32_t a = __atomic_load_n(&analog[i], __ATOMIC_RELAXED);
        if (a != GUI_STICK_KEYS) {
            gui.*field = (a + INPUT_FULL + STICK_STEP / 2) / STICK_STEP;
            __atomic_store_n(&analog[i], GUI_STICK_KEYS, __ATOMIC_RELAXED);
        }
    }
}

int GUI_IsControlKey(int key)
{
    return find_control(key) != nullptr || key == '\'' || key == '\\';
}

int GUI_KeyDown(int key, const char *text, int shift)
{
    int b = GUI_GetButton(key, text, shift);
    if (b >= 0) {
        gui.buttons |= 1u << b;
        return 1;
    }
    if (is_power_key(key, text)) {
        gui.powerdown = 1;
        return 1;
    }
    const struct ControlKey *c = find_control(key);
    if (!c)
        return 0;
    int &v = gui.*(c->field);
    take_back_stick(c->field);
    switch (c->kind) {
    case CTRL_STEP_UP:
        if (v < STICK_MAX)
            v++;
        break;
    case CTRL_STEP_DOWN:
        if (v > 0)
            v--;
        break;
    case CTRL_CYCLE:
        v = (v + 1) % SWITCH_STATES;
        break;
    case CTRL_CYCLE_DR:
        v = (v + 1) % SWITCH_STATES;
        gui.dr = v;
        break;
    }
    return 1;
}

// On a key up the toolkit still reports the text of the last key pressed,
// which may be another key's (release Return after tapping e, or Q after
// tapping Return), so only the key code counts. Shift may have gone up before
// the key, so a letter is also tried as its shifted code.
void GUI_KeyUp(int key, const char *text, int shift)
{
    (void)text;
    int b = lookup_button(key_code(key), shift);
    if (b < 0 && key >= 'a' && key <= 'z')
        b = lookup_button(key, 1);
    if (b >= 0)
        gui.buttons &= ~(1u << b);
}

void GUI_Mouse(int pressed, int col, int row)
{
    if (!pressed) {
        // A release keeps mousex and mousey, so the last contact point can still be read.
        gui.mouse = 0;
        return;
    }
    if (col < 0) col = 0;
    if (col > LCD_WIDTH_PX * GUI_SCALE - 1) col = LCD_WIDTH_PX * GUI_SCALE - 1;
    if (row < 0) row = 0;
    if (row > LCD_HEIGHT_PX * GUI_SCALE - 1) row = LCD_HEIGHT_PX * GUI_SCALE - 1;
    gui.mouse = 1;
    // A scale of 65536 means 1: with scale 32768 and offset 3, column 100 becomes 53. The product
    // is taken in 64 bits because a large scale would overflow 32.
    gui.mousex = (uint16_t)((int64_t)col * calibration[0] / 65536 + calibration[2]);
    gui.mousey = (uint16_t)((int64_t)row * calibration[1] / 65536 + calibration[3]);
}

void GUI_Clear(void)
{
    static const int32_t identity[4] = {65536, 65536, 0, 0};
    memset(&gui, 0, sizeof(gui));
    memcpy(calibration, identity, sizeof(calibration));
    GUI_ReleaseAnalogSticks();
}

void GUI_SetAnalogStick(int input, int32_t value)
{
    if (input < 1 || input > 4)
        return;
    if (value < -INPUT_FULL) value = -INPUT_FULL;
    if (value > INPUT_FULL) value = INPUT_FULL;
    __atomic_store_n(&analog[input - 1], value, __ATOMIC_RELAXED);
}

int32_t GUI_AnalogStick(int input)
{
    if (input < 1 || input > 4)
        return GUI_STICK_KEYS;
    return __atomic_load_n(&analog[input - 1], __ATOMIC_RELAXED);
}

void GUI_ReleaseAnalogSticks(void)
{
    for (int32_t &a : analog)
        __atomic_store_n(&a, GUI_STICK_KEYS, __ATOMIC_RELAXED);
}

void set_stick_positions(void)
{
    gui.throttle = gui.elevator = gui.aileron = gui.rudder = STICK_CENTRE;
    // One stick starts at the bottom, read as -10000, instead of the centre: throttle in modes 1
    // and 3, elevator in modes 2 and 4. The switch counters are left as they are.
    if (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3)
        gui.throttle = 0;
    else if (Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4)
        gui.elevator = 0;
    gui.aux2 = gui.aux3 = gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = STICK_CENTRE;
}

uint32_t ScanButtons(void)
{
    return gui.buttons;
}

// ------------------------------------------------------------ raw inputs
#define INPUT_HOLD0 5
#define INPUT_FMOD0 7
#define INPUT_SWA0 9
#define INPUT_SWB0 12
#define INPUT_LAST 14

void CHAN_Init(void) {}

// The value of "extra-switches": names match in any case, like every setting.

void CHAN_SetSwitchCfg(const char *str)
{
    // Bit n set removes input n. "2x2" drops the third positions, 11 and 14; "3x1" drops the whole
    // second switch, 12 to 14; null or any other text gives 0x7E00, bits 9 to 14, which drops both
    // switches.
    if (str && strcasecmp(str, "3x2") == 0)
        Transmitter.ignore_src = 0;
    else if (str && strcasecmp(str, "2x2") == 0)
        Transmitter.ignore_src = (1u << 11) | (1u << 14);
    else if (str && strcasecmp(str, "3x1") == 0)
        Transmitter.ignore_src = (1u << 12) | (1u << 13) | (1u << 14);
    else
        Transmitter.ignore_src = 0x7E00;
}

// Position (0..2) of a three-position switch from its counter; -1 when absent.
static int switch_position(int counter, int first_input)
{
    uint32_t ignore = Transmitter.ignore_src;
    // The first input's bit marks the whole switch absent. The -1 equals no input's offset, so all
    // its inputs read -10000.
    if (ignore & (1u << first_input))
        return -1;
    if (ignore & (1u << (first_input + 2)))
        return counter & 1;   // two positions
    return counter % 3;
}

static int32_t stick_value(int i)
{
    int32_t a = __atomic_load_n(&analog[i], __ATOMIC_RELAXED);
    return a != GUI_STICK_KEYS ? a : STICK_STEP * (gui.*stick_fields[i]) - INPUT_FULL;
}

int32_t CHAN_ReadInput(int channel)
{
    int on;
    switch (channel) {
    case 1:
    case 2:
    case 3:
    case 4:
        return stick_value(channel - 1);
    case INPUT_HOLD0:
    case INPUT_HOLD0 + 1:
        on = (channel - INPUT_HOLD0) == (gui.rud_dr & 1);
        break;
    case INPUT_FMOD0:
    case INPUT_FMOD0 + 1:
        on = (channel - INPUT_FMOD0) == (gui.gear % 3 == 0 ? 0 : 1);
        break;
    case INPUT_SWA0:
    case INPUT_SWA0 + 1:
    case INPUT_SWA0 + 2:
        on = (channel - INPUT_SWA0) == switch_position(gui.ele_dr, INPUT_SWA0);
        break;
    case INPUT_SWB0:
    case INPUT_SWB0 + 1:
    case INPUT_LAST:
        on = (channel - INPUT_SWB0) == switch_position(gui.ail_dr, INPUT_SWB0);
        break;
    default:
        return 0;
    }
    return on ? INPUT_FULL : -INPUT_FULL;
}

int32_t CHAN_ReadRawInput(int channel)
{
    return CHAN_ReadInput(channel);
}

// ---------------------------------------------------------------- touch
void SPITouch_Init(void) {}

struct touch SPITouch_GetCoords(void)
{
    // The last two members stay 0; whether there is contact is told by SPITouch_IRQ, not by the
    // coordinates.
    struct touch t = {gui.mousex, gui.mousey, 0, 0};
    return t;
}

int SPITouch_IRQ(void)
{
    return gui.mouse;
}

void SPITouch_Calibrate(int32_t xscale, int32_t yscale, int32_t xoff, int32_t yoff)
{
    // New values apply from the next press event; coordinates already stored are not converted
    // again.
    calibration[0] = xscale;
    calibration[1] = yscale;
    calibration[2] = xoff;
    calibration[3] = yoff;
}
