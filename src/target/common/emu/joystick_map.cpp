// The gamepad mapping: its defaults by stick mode and the "joystick.ini" reader.
#include "target/common/emu/joystick_map.h"

#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "mixer.h"
#include "target/common/filesystems/tfp_printf.h"

static const char *const control_names[JOY_CONTROLS] = {
    "aileron", "elevator", "throttle", "rudder", "hold", "fmode", "swa", "swb",
};
static const char *const section_names[JOY_DEVICES] = {"gamepad", "joystick"};

// The game controller's names, in SDL's order of its axis and button enums.
static const char *const pad_axis_names[JOY_PAD_AXES] = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger",
};
static const char *const pad_button_names[JOY_PAD_BUTTONS] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
    "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
    "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad",
};

// The physical sticks RIGHT_H, LEFT_V, RIGHT_V, LEFT_H on a gamepad's two
// sticks: left stick axes 0 and 1, right stick 2 and 3, for named and numbered
// axes alike. Devices report up as negative, so the vertical ones turn round.
static const JoySource stick_defaults[JOY_DEVICES][JOY_STICKS] = {
    {{JOYSRC_PAD, 2, 0}, {JOYSRC_PAD, 1, 1}, {JOYSRC_PAD, 3, 1}, {JOYSRC_PAD, 0, 0}},
    {{JOYSRC_RAW, 2, 0}, {JOYSRC_RAW, 1, 1}, {JOYSRC_RAW, 3, 1}, {JOYSRC_RAW, 0, 0}},
};
// hold, fmode, swa, swb: the shoulder buttons, then x and y (raw buttons of
// a typical pad in the same places).
static const JoySource switch_defaults[JOY_DEVICES][JOY_CONTROLS - JOY_STICKS] = {
    {{JOYSRC_PAD, 9, 0}, {JOYSRC_PAD, 10, 0}, {JOYSRC_PAD, 2, 0}, {JOYSRC_PAD, 3, 0}},
    {{JOYSRC_RAW, 4, 0}, {JOYSRC_RAW, 5, 0}, {JOYSRC_RAW, 2, 0}, {JOYSRC_RAW, 3, 0}},
};

static int refused;   // lines the handler refused since JOYMAP_Read began

void JOYMAP_Clear(struct JoyMap *map)
{
    memset(map, 0, sizeof(*map));
}

static int find_name(const char *const *names, int count, const char *name)
{
    for (int i = 0; i < count; i++)
        if (strcasecmp(names[i], name) == 0)
            return i;
    return -1;
}

// "axisN" / "buttonN" with N below max: N, else -1.
static int numbered(const char *text, const char *prefix, int max)
{
    size_t len = strlen(prefix);
    if (strncasecmp(text, prefix, len) != 0)
        return -1;
    const char *digits = text + len;
    int n = 0;
    int count = 0;
    for (; *digits; digits++, count++) {
        if (*digits < '0' || *digits > '9' || count == 3)
            return -1;
        n = n * 10 + (*digits - '0');
    }
    return count > 0 && n < max ? n : -1;
}

static int parse_source(const char *value, int device, int is_axis, JoySource *out)
{
    JoySource src = {JOYSRC_NONE, 0, 0};
    if (strcasecmp(value, "none") == 0) {
        *out = src;
        return 1;
    }
    if (is_axis && value[0] == '-') {
        src.reverse = 1;
        value++;
    }
    int n = numbered(value, is_axis ? "axis" : "button", is_axis ? JOY_MAX_AXES : JOY_MAX_BUTTONS);
    src.kind = JOYSRC_RAW;
    if (n < 0 && device == JOY_GAMEPAD) {
        n = is_axis ? find_name(pad_axis_names, JOY_PAD_AXES, value)
                    : find_name(pad_button_names, JOY_PAD_BUTTONS, value);
        src.kind = JOYSRC_PAD;
    }
    if (n < 0)
        return 0;
    src.index = (uint8_t)n;
    *out = src;
    return 1;
}

int JOYMAP_IniHandler(void *user, const char *section, const char *name, const char *value)
{
    struct JoyMap *map = (struct JoyMap *)user;
    int device = find_name(section_names, JOY_DEVICES, section);
    int control = find_name(control_names, JOY_CONTROLS, name);
    JoySource src;
    if (device < 0 || control < 0 || !parse_source(value, device, control < JOY_STICKS, &src)) {
        tfp_printf("Joystick: Could not handle [%s] %s=%s\n", section, name, value);
        refused++;
        return 0;
    }
    map->src[device][control] = src;
    return 1;
}

int JOYMAP_Read(struct JoyMap *map, const char *path)
{
    JOYMAP_Clear(map);
    refused = 0;
    int r = CONFIG_IniParse(path, JOYMAP_IniHandler, map);
    if (r < 0) {
        tfp_printf("Joystick: No %s, the default mapping\n", path);
        return 0;
    }
    if (r > 0 && refused == 0)
        tfp_printf("Joystick: %s line %d is not a setting\n", path, r);
    return r == 0;
}

struct JoySource JOYMAP_Stick(const struct JoyMap *map, int device, int input)
{
    JoySource none = {JOYSRC_NONE, 0, 0};
    if (device < 0 || device >= JOY_DEVICES || input < 1 || input > JOY_STICKS)
        return none;
    // The stick mode's mapping is its own inverse: the function of physical
    // stick `input` is also the physical stick of that function.
    int function = MIXER_MapChannel(input);
    JoySource src = map->src[device][function - 1];
    return src.kind == JOYSRC_DEFAULT ? stick_defaults[device][input - 1] : src;
}

struct JoySource JOYMAP_Switch(const struct JoyMap *map, int device, int control)
{
    JoySource none = {JOYSRC_NONE, 0, 0};
    if (device < 0 || device >= JOY_DEVICES || control < JOY_STICKS || control >= JOY_CONTROLS)
        return none;
    JoySource src = map->src[device][control];
    return src.kind == JOYSRC_DEFAULT ? switch_defaults[device][control - JOY_STICKS] : src;
}

const char *JOYMAP_ControlName(int control)
{
    return control >= 0 && control < JOY_CONTROLS ? control_names[control] : "";
}

const char *JOYMAP_SourceName(char *buf, int len, struct JoySource src, int is_axis)
{
    const char *sign = is_axis && src.reverse ? "-" : "";
    if (src.kind == JOYSRC_PAD && is_axis && src.index < JOY_PAD_AXES)
        tfp_snprintf(buf, len, "%s%s", sign, pad_axis_names[src.index]);
    else if (src.kind == JOYSRC_PAD && !is_axis && src.index < JOY_PAD_BUTTONS)
        tfp_snprintf(buf, len, "%s", pad_button_names[src.index]);
    else if (src.kind == JOYSRC_RAW)
        tfp_snprintf(buf, len, "%s%s%d", sign, is_axis ? "axis" : "button", src.index);
    else
        tfp_snprintf(buf, len, "none");
    return buf;
}
