// "joystick.ini" on arbitrary contents: every control the reader sets names
// an axis or button inside its range, and every lookup stays defined.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ini.h"
#include "config/tx_record.h"
#include "fuzz_support.h"
#include "target/common/emu/joystick_map.h"

// Parses each input into a fresh map, then checks every device in two passes that share one
// validator. The first pass takes the stored entries, where a default source is allowed. The
// second takes what the stick and switch lookups return, where a source still left at default
// aborts.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_silence_stdout();
    return 0;
}

static void check(const JoySource &s, int is_axis)
{
    if (s.kind > JOYSRC_RAW || s.reverse > 1 || (s.reverse && !is_axis))
        abort();
    // Gamepads have their own limits, and an index equal to the limit already fails.
    int max = s.kind == JOYSRC_PAD ? (is_axis ? JOY_PAD_AXES : JOY_PAD_BUTTONS)
                                   : (is_axis ? JOY_MAX_AXES : JOY_MAX_BUTTONS);
    if (s.kind >= JOYSRC_PAD && s.index >= max)
        abort();
    char name[16];
    // Fifteen characters is the longest name accepted, as the sixteenth byte holds the NUL.
    if (strlen(JOYMAP_SourceName(name, sizeof(name), s, is_axis)) >= sizeof(name))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    JoyMap map;
    // The map is an uninitialised local, so it must be cleared before parsing.
    JOYMAP_Clear(&map);
    ini_parse_file(fh, JOYMAP_IniHandler, &map);
    fclose(fh);
    for (int d = 0; d < JOY_DEVICES; d++) {
        for (int k = 0; k < JOY_CONTROLS; k++) {
            const JoySource &s = map.src[d][k];
            // Controls below JOY_STICKS are checked as axes, the rest as buttons.
            check(s, k < JOY_STICKS);
            if (d == JOY_JOYSTICK && s.kind == JOYSRC_PAD)   // names belong to gamepads
                abort();
        }
        for (uint8_t mode = MODE_1; mode <= MODE_4; mode++) {
            Transmitter.mode = (Mode)mode;
            // Stick inputs count from 1, unlike the stored entries.
            for (int input = 1; input <= JOY_STICKS; input++) {
                JoySource s = JOYMAP_Stick(&map, d, input);
                if (s.kind == JOYSRC_DEFAULT)
                    abort();
                check(s, 1);
            }
        }
        for (int k = JOY_HOLD; k < JOY_CONTROLS; k++) {
            JoySource s = JOYMAP_Switch(&map, d, k);
            if (s.kind == JOYSRC_DEFAULT)
                abort();
            check(s, 0);
        }
    }
    return 0;
}
