/*
 * Reads the 128x64 screen pixel by pixel through LCD_GetPixel, as a set of coordinates or as a
 * Pbm, and saves that Pbm to a temporary file so that the file-based golden comparison can be
 * reused.
 */
#include "lcd_image.h"

#include <gtest/gtest.h>

#include "screen/128x64x1/lcd.h"

LcdPixels LcdSetPixels()
{
    LcdPixels p;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (LCD_GetPixel(x, y))
                p.insert({x, y});
    return p;
}

Pbm LcdImage()
{
    Pbm pbm;
    pbm.width = 128;
    pbm.height = 64;
    // Rows are the outer loop because Pbm::at expects px row by row.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            pbm.px.push_back(LCD_GetPixel(x, y) ? 1 : 0);
    return pbm;
}

void ExpectLcdMatchesGolden(const std::string &name)
{
    TempDir dir("screen_image");
    std::string path = dir.path + "/" + name;
    ASSERT_TRUE(WritePbm(path, LcdImage()));
    ExpectScreenMatchesGolden(path, name);
}
