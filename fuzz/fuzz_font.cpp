// Arbitrary bytes as a font file: selected, drawn and measured.
#include <stdint.h>
#include "fuzz_support.h"
#include "screen/128x64x1/lcd.h"

// Stores the input as a font file, selects it by name and runs it through drawing and measuring.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_enter_temp_dir("fuzz_font", "media");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz_write_file("media/fuzz.fon", data, size))
        return 0;
    FONT_Init();
    LCD_Clear(0);
    LCD_SetFont(FONT_GetFromString("fuzz"));
    LCD_SetFontColor(0xFFFF);
    // Mixes plain ASCII, two- and three-byte UTF-8 characters, a newline and 0xFF, which is never
    // valid UTF-8.
    LCD_PrintStringXY(0, 0, "Ab 0\xC2\xB0\n\xE2\x82\xAC\xFF~");
    LCD_PrintCharXY(120, 60, size ? data[0] : 0);
    uint16_t w, h;
    LCD_GetStringDimensions("Wg\nx", &w, &h);
    LCD_GetCharDimensions(size > 1 ? data[1] | data[0] << 8 : 65, &w, &h);
    FONT_Init();
    return 0;
}
