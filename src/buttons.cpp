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
        if (a->callback(buttons, flags, a->data)) {
            buttonPressed = (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) ? a : nullptr;
            return;
        }
    }
}

void BUTTON_Handler(void)
{
    uint32_t now = CLOCK_getms();
    if (now < last_button_time)
        return;   // the clock went back
    uint32_t buttons = ScanButtons();
    uint32_t pressed = buttons & ~last_buttons;
    uint32_t released = ~buttons & last_buttons;
    if (buttons != last_buttons)
        last_button_time = now;

    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        exec_callbacks(pressed, BUTTON_PRESS);
        last_buttons_pressed = pressed;
        long_press_at = now + BUTTON_LONGPRESS_MS;
        longpress_release = 0;
        interrupt_longpress = 0;
    }
    if (released) {
        interrupt_longpress = 0;
        exec_callbacks(released, longpress_release ? BUTTON_RELEASE | BUTTON_HAD_LONGPRESS
                                                   : BUTTON_RELEASE);
        longpress_release = 0;
    }
    // A long press needs every button of its press still held: releasing one
    // of them ends the series.
    if (buttons && buttons == last_buttons && !interrupt_longpress && now > long_press_at
        && last_buttons_pressed && (buttons & last_buttons_pressed) == last_buttons_pressed) {
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
        longpress_release = 1;
        long_press_at += BUTTON_REPEAT_MS;
    }
    last_buttons = buttons;
}

void print_buttons(uint32_t buttons)
{
    char bits[33];
    for (unsigned i = 0; i < 32; i++)
        bits[i] = (buttons & (1u << i)) ? '1' : '0';
    bits[32] = '\0';
    tfp_printf("Buttons: %s\n", bits);
}
