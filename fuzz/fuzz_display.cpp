// Arbitrary text as the display theme file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "config/display.h"
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz_displayXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || mkdir("media", 0755) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fopen("media/config.ini", "wb");
    if (!fh)
        return 0;
    fwrite(data, 1, size, fh);
    fclose(fh);
    FONT_Init();
    CONFIG_ReadDisplay();
    if (Display.metrics.line_height == 0 || Display.metrics.line_space == 0)
        abort();
    FONT_Init();
    return 0;
}
