// The button layer: turns the raw button mask into press, long-press and
// release events and offers each to a chain of registered handlers, priority
// handlers first; the first handler that returns non-zero consumes the event.
#include "buttons.h"
#include "autodimmer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"

static buttonAction_t *buttonHEAD;
static buttonAction_t *buttonPressed;   // consumed the current press
static uint8_t interrupt_longpress;

static uint32_t last_buttons;
static uint32_t last_buttons_pressed;
static uint32_t long_press_at;
static uint8_t longpress_release;       // the current press produced long presses
static uint32_t last_button_time;
static uint32_t handler_passes;         // every pass, nested ones included

void BUTTON_Init(void)
{
    buttonHEAD = nullptr;
    buttonPressed = nullptr;
    interrupt_longpress = 0;
    last_buttons = 0;
    last_buttons_pressed = 0;
    long_press_at = 0;
    longpress_release = 0;
    last_button_time = 0;
    handler_passes = 0;
}

static void unlink_action(buttonAction_t *action)
{
    for (buttonAction_t **link = &buttonHEAD; *link; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            action->next = nullptr;
            return;
        }
    }
}

int BUTTON_RegisterCallback(buttonAction_t *action, uint32_t button, unsigned flags,
                            buttonCallback_t callback, void *data)
{
    unlink_action(action);
    action->next = nullptr;
    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        buttonAction_t **link = &buttonHEAD;
        for (; *link; link = &(*link)->next) {
            const buttonAction_t *a = *link;
            if ((a->button & button) && (a->flags & flags) && !(a->flags & BUTTON_PRIORITY))
                tfp_printf("WARNING: Button %08x with flags %d is already assigned\n",
                           (unsigned)button, flags);
        }
        *link = action;
    }
    action->button = button;
    action->flags = (uint8_t)flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

void BUTTON_UnregisterCallback(buttonAction_t *action)
{
    unlink_action(action);
    // A handler removed in the middle of a press must not get its release.
    if (buttonPressed == action)
        buttonPressed = nullptr;
}

void BUTTON_InterruptLongPress(void)
{
    interrupt_longpress = 1;
}

static void exec_callbacks(uint32_t buttons, unsigned flags)
{
    buttonAction_t *next;
    for (buttonAction_t *a = buttonHEAD; a; a = next) {
        next = a->next;   // the callback may unlink its own record
        if (!(a->button & buttons) || !(a->flags & flags) || !a->callback)
            continue;
        if ((flags & BUTTON_RELEASE) && a != buttonPressed)
            continue;
        uint32_t pass = handler_passes;
        if (a->callback(buttons, flags, a->data)) {
            // After nested passes the press in hand is old news: the release
            // goes to whoever took the presses since.
            if (pass == handler_passes)
                buttonPressed = (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) ? a : nullptr;
            return;
        }
    }
}

// A callback may run a loop of its own that calls this handler again (the
// stick calibration does). Each pass therefore records what it read before
// any callback runs, and a pass whose callback ran nested passes ends right
// there: those passes have seen every change since, and this pass going on
// with its old reading would deliver a press or release once more, to
// whatever page is shown by then.
void BUTTON_Handler(void)
{
    uint32_t now = CLOCK_getms();
    if (now < last_button_time)
        return;   // the clock went back
    uint32_t buttons = ScanButtons();
    uint32_t pressed = buttons & ~last_buttons;
    uint32_t released = ~buttons & last_buttons;
    uint32_t held_before = last_buttons;
    if (buttons != last_buttons)
        last_button_time = now;
    last_buttons = buttons;
    uint32_t pass = ++handler_passes;

    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        last_buttons_pressed = pressed;
        long_press_at = now + BUTTON_LONGPRESS_MS;
        exec_callbacks(pressed, BUTTON_PRESS);
        if (pass != handler_passes)
            return;
        interrupt_longpress = 0;
    }
    if (released) {
        unsigned flags = longpress_release ? BUTTON_RELEASE | BUTTON_HAD_LONGPRESS
                                           : BUTTON_RELEASE;
        interrupt_longpress = 0;
        longpress_release = 0;
        exec_callbacks(released, flags);
        if (pass != handler_passes)
            return;
    }
    // A long press needs every button of its press still held: releasing one
    // of them ends the series.
    if (buttons && buttons == held_before && !interrupt_longpress && now > long_press_at
        && last_buttons_pressed && (buttons & last_buttons_pressed) == last_buttons_pressed) {
        longpress_release = 1;
        long_press_at += BUTTON_REPEAT_MS;
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
    }
}

void print_buttons(uint32_t buttons)
{
    char bits[33];
    for (unsigned i = 0; i < 32; i++)
        bits[i] = (buttons & (1u << i)) ? '1' : '0';
    bits[32] = '\0';
    tfp_printf("Buttons: %s\n", bits);
}
