// Toggle icons: 8 x 11 pictures in four strips "media/toggle0.bmp" ..
// "media/toggle3.bmp", picked by an icon byte (bits 6-7 strip, 0-5 index).
#include "pages/128x64x1/pages.h"

#include "screen/128x64x1/lcd.h"

#define TGLICO_STRIPS 4

static const char *const strip_file[TGLICO_STRIPS] = {
    "media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp", "media/toggle3.bmp",
};
static uint8_t icon_count[TGLICO_STRIPS];   // icons per strip, read once
static uint8_t counted;

void TGLICO_Init(void)
{
    counted = 0;
}

static void count_icons(void)
{
    if (counted)
        return;
    for (int i = 0; i < TGLICO_STRIPS; i++) {
        uint16_t w = 0, h = 0;
        // A missing strip holds no icons.
        if (!LCD_ImageDimensions(strip_file[i], &w, &h))
            w = 0;
        unsigned n = w / TGLICO_WIDTH;
        icon_count[i] = (uint8_t)(n > 64 ? 64 : n);
    }
    counted = 1;
}

const char *TGLICO_GetImage(int icon, uint16_t *x_off, uint16_t *y_off)
{
    count_icons();
    unsigned strip = ((unsigned)icon >> 6) & 0x03;
    unsigned idx = (unsigned)icon & 0x3F;
    if (idx >= icon_count[strip]) {
        strip = 0;
        idx = 0;
    }
    *x_off = (uint16_t)(idx * TGLICO_WIDTH);
    *y_off = 0;
    return strip_file[strip];
}

int TGLICO_IconCount(int strip)
{
    if (strip < 0 || strip >= TGLICO_STRIPS)
        return 0;
    count_icons();
    return icon_count[strip];
}
