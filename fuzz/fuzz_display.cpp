// Arbitrary text as the display theme file.
#include <stdint.h>
#include <stdlib.h>
#include "config/display.h"
#include "fuzz_support.h"
#include "screen/128x64x1/lcd.h"

// Writes the input over the theme file in a temporary directory of its own, then loads fonts and
// theme, aborting if a line metric ends up zero.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_enter_temp_dir("fuzz_display", "media");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz_write_file("media/config.ini", data, size))
        return 0;
    FONT_Init();
    CONFIG_ReadDisplay();
    if (Display.metrics.line_height == 0 || Display.metrics.line_space == 0)
        abort();
    FONT_Init();
    return 0;
}
