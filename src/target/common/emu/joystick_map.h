#pragma once
#include <stdint.h>

// The gamepad mapping of the handset window ("joystick.ini" in the data
// directory): which axis moves each stick and which button steps each switch.
// Sticks are named by their function; one left at its default sits where the
// stick mode puts that function on the handset, so the gamepad's left stick
// is the handset's left stick. The window reads the devices; this module only
// says what drives what, and needs no toolkit.

#define JOYMAP_FILE "joystick.ini"

// [gamepad]: devices the SDL game controller database knows (named axes and
// buttons); [joystick]: every other device (numbered axes and buttons).
enum JoyDevice { JOY_GAMEPAD = 0, JOY_JOYSTICK = 1, JOY_DEVICES = 2 };

enum JoyControl {
    JOY_AILERON, JOY_ELEVATOR, JOY_THROTTLE, JOY_RUDDER,   // sticks, in input order
    JOY_HOLD, JOY_FMODE, JOY_SWA, JOY_SWB,                 // switches
    JOY_CONTROLS,
};
#define JOY_STICKS 4

enum JoySourceKind : uint8_t {
    JOYSRC_DEFAULT = 0,   // not set: the default for the stick mode
    JOYSRC_NONE,          // "none": only the keys move it
    JOYSRC_PAD,           // a game controller's axis or button (SDL's numbering)
    JOYSRC_RAW,           // a device's own axis or button number
};

// Axis and button numbers above these are refused when the file is read.
#define JOY_MAX_AXES 32
#define JOY_MAX_BUTTONS 64
// Game controller axes 4 and 5 are the triggers: 0 at rest, full when pulled.
#define JOY_PAD_TRIGGER_LEFT 4
#define JOY_PAD_AXES 6
#define JOY_PAD_BUTTONS 21

struct JoySource {
    uint8_t kind;      // JoySourceKind
    uint8_t index;     // axis or button number
    uint8_t reverse;   // axes: 1 turns the direction round
};

struct JoyMap {
    struct JoySource src[JOY_DEVICES][JOY_CONTROLS];
};

void JOYMAP_Clear(struct JoyMap *map);   // every control at its default
// The reader's line handler (user: the JoyMap); prints a line for each
// setting it refuses, which keeps its default.
int JOYMAP_IniHandler(void *user, const char *section, const char *name, const char *value);
// Defaults, then the file. 1 when every line was read; 0 after a diagnostic
// (missing file: the defaults; a bad line: its control keeps its default).
int JOYMAP_Read(struct JoyMap *map, const char *path);

// What moves physical stick input (1..4, the handset's RIGHT_H, LEFT_V,
// RIGHT_V, LEFT_H) in the current stick mode; never JOYSRC_DEFAULT.
struct JoySource JOYMAP_Stick(const struct JoyMap *map, int device, int input);
// What steps switch control (JOY_HOLD..JOY_SWB); never JOYSRC_DEFAULT.
struct JoySource JOYMAP_Switch(const struct JoyMap *map, int device, int control);

const char *JOYMAP_ControlName(int control);   // the file's key
// The file's name of a source ("-lefty", "axis3", "button2", "none") into
// buf of len bytes; returns buf.
const char *JOYMAP_SourceName(char *buf, int len, struct JoySource src, int is_axis);
