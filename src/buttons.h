#pragma once
#include <stdint.h>

// Button n (1-14) is bit n - 1 of every button mask.
enum {
    BUT_NONE = 0,
    BUT_TRIM_LV_NEG, BUT_TRIM_LV_POS, BUT_TRIM_RV_NEG, BUT_TRIM_RV_POS,
    BUT_TRIM_LH_NEG, BUT_TRIM_LH_POS, BUT_TRIM_RH_NEG, BUT_TRIM_RH_POS,
    BUT_LEFT, BUT_RIGHT, BUT_DOWN, BUT_UP, BUT_ENTER, BUT_EXIT,
    BUT_LAST,
};
#define BUTTON_MASK_NAV   0x3F00u   // Left, Right, Down, Up, Enter, Exit
#define BUTTON_MASK_ENTER 0x1000u
// Mask bit of button number btn; 0 for 0 and for numbers above 32.
static inline uint32_t CHAN_ButtonMask(unsigned btn)
{
    return (btn >= 1 && btn <= 32) ? (1u << (btn - 1)) : 0;
}

enum ButtonFlags {
    BUTTON_PRESS         = 0x01,
    BUTTON_RELEASE       = 0x02,
    BUTTON_LONGPRESS     = 0x04,   // first after 500 ms held, then every 100 ms
    BUTTON_REPEAT        = 0x20,   // registrations only; never raised
    BUTTON_HAD_LONGPRESS = 0x40,   // on a release ending a press that long-pressed
    BUTTON_PRIORITY      = 0x80,   // registration: head of the chain, no warning
};

#define BUTTON_LONGPRESS_MS 500
#define BUTTON_REPEAT_MS    100

// One registration, owned by the registering module; the chain only links it.
// The callback returns non-zero when it consumed the event.
typedef unsigned (*buttonCallback_t)(uint32_t buttons, unsigned flags, void *data);
typedef struct buttonAction {
    uint32_t button;
    uint8_t flags;
    unsigned (*callback)(uint32_t buttons, unsigned flags, void *data);
    void *data;
    struct buttonAction *next;
} buttonAction_t;

// Empties the chain and forgets the handler's memory (start-up, tests).
void BUTTON_Init(void);
// (Re)registers action; returns 1.
int BUTTON_RegisterCallback(buttonAction_t *action, uint32_t button, unsigned flags,
                            buttonCallback_t callback, void *data);
// Unlinks action; a press it had consumed no longer reaches it.
void BUTTON_UnregisterCallback(buttonAction_t *action);
// Main loop, every pass: turns the button mask into press, long-press and
// release events for the chain.
void BUTTON_Handler(void);
// No more long-press events until a button is pressed or released.
void BUTTON_InterruptLongPress(void);
// Diagnostic: "Buttons: " and 32 digits, bit 0 first.
void print_buttons(uint32_t buttons);
