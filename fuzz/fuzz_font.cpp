// Arbitrary bytes as a font file: selected, drawn and measured.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz_fontXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || mkdir("media", 0755) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fopen("media/fuzz.fon", "wb");
    if (!fh)
        return 0;
    fwrite(data, 1, size, fh);
    fclose(fh);
    FONT_Init();
    LCD_Clear(0);
    LCD_SetFont(FONT_GetFromString("fuzz"));
    LCD_SetFontColor(0xFFFF);
    LCD_PrintStringXY(0, 0, "Ab 0\xC2\xB0\n\xE2\x82\xAC\xFF~");
    LCD_PrintCharXY(120, 60, size ? data[0] : 0);
    uint16_t w, h;
    LCD_GetStringDimensions("Wg\nx", &w, &h);
    LCD_GetCharDimensions(size > 1 ? data[1] | data[0] << 8 : 65, &w, &h);
    FONT_Init();
    return 0;
}
