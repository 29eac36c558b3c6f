// Arbitrary bytes as a bitmap file: header queries and drawing through
// windows chosen from the first bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz_bmpXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fopen("fuzz.bmp", "wb");
    if (!fh)
        return 0;
    fwrite(data, 1, size, fh);
    fclose(fh);
    LCD_Clear(0);
    uint16_t w, h;
    LCD_ImageDimensions("fuzz.bmp", &w, &h);
    LCD_ImageIsTransparent("fuzz.bmp");
    LCD_DrawImageFromFile(0, 0, "fuzz.bmp");
    // A window taken from the last bytes, so the header stays intact.
    if (size >= 6) {
        const uint8_t *t = data + size - 6;
        LCD_DrawWindowedImageFromFile(t[0] % 140, t[1] % 70, "fuzz.bmp", (int8_t)t[2],
                                      (int8_t)t[3], t[4], t[5]);
    }
    return 0;
}
