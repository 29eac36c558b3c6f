// Arbitrary bytes as a bitmap file: header queries and drawing through
// windows chosen from the first bytes.
#include <stdint.h>
#include "fuzz_support.h"
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_enter_temp_dir("fuzz_bmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz_write_file("fuzz.bmp", data, size))
        return 0;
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
