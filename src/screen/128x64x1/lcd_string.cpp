// Bitmap fonts from media/*.fon and the text drawn with them.
//
// File layout (little-endian): a height byte; range entries (first, last code
// point, u16 each) ended by a zero pair; one 24-bit absolute offset per
// character of the ranges plus one for the end of the last glyph; the glyphs,
// column by column, each column (height - 1) / 8 + 1 bytes, bit 0 at the top.
#include "screen/128x64x1/lcd.h"
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"
#include <stdio.h>
#include <strings.h>

#define FONT_NAME_LEN 8
#define FONT_MAX_RANGES 20
#define FONT_GLYPH_BYTES 80

static char FontNames[FONT_MAX_NAMES][FONT_NAME_LEN + 1];

struct font_def {
    uint8_t idx;                 // current font number, 0 none
    FILE *fh;
    uint8_t font[FONT_GLYPH_BYTES];
    uint8_t height;
    uint16_t range[2 * (FONT_MAX_RANGES + 1)];
};

static struct {
    struct font_def font;
    uint16_t x_start;
    uint16_t x, y;
    uint16_t color;
} cur_str;

// Bytes per glyph column: (height - 1) / 8 + 1, and 1 for a zero height.
static inline unsigned row_bytes(void)
{
    return cur_str.font.height ? (cur_str.font.height + 7u) / 8u : 1u;
}

void FONT_Init(void)
{
    if (cur_str.font.fh)
        fclose(cur_str.font.fh);
    cur_str.font.fh = nullptr;
    cur_str.font.idx = 0;
    cur_str.font.height = 0;
    cur_str.font.range[0] = cur_str.font.range[1] = 0;
    cur_str.x_start = cur_str.x = cur_str.y = 0;
    cur_str.color = 0;
    for (int i = 0; i < FONT_MAX_NAMES; i++)
        FontNames[i][0] = '\0';
}

uint8_t FONT_GetFromString(const char *name)
{
    for (int i = 0; i < FONT_MAX_NAMES; i++) {
        if (FontNames[i][0] == '\0') {
            strlcpy(FontNames[i], name, sizeof(FontNames[i]));
            return i + 1;
        }
        if (strcasecmp(FontNames[i], name) == 0)
            return i + 1;
    }
    tfp_printf("Unknown font: %s\n", name);
    return 0;
}

static void close_font(void)
{
    if (cur_str.font.fh)
        fclose(cur_str.font.fh);
    cur_str.font.fh = nullptr;
}

static int open_font(unsigned n)
{
    close_font();
    cur_str.font.idx = 0;
    if (n == 0)
        return 1;
    if (n > FONT_MAX_NAMES)
        return 0;
    char path[sizeof("media/.fon") + FONT_NAME_LEN];
    tfp_snprintf(path, sizeof(path), "media/%s.fon", FontNames[n - 1]);
    FILE *fh = fopen_regular(path, "rb");
    if (!fh) {
        tfp_printf("Couldn't open font file: %s\n", path);
        return 0;
    }
    setvbuf(fh, nullptr, _IONBF, 0);
    uint8_t height;
    if (fread(&height, 1, 1, fh) != 1) {
        tfp_printf("Failed to read height from font\n");
        fclose(fh);
        return 0;
    }
    // The table holds 20 ranges and the terminator; a longer table, or a
    // range that ends before it starts, is refused.
    for (int i = 0; i <= FONT_MAX_RANGES; i++) {
        uint8_t e[4];
        if (fread(e, 1, 4, fh) != 4)
            break;
        uint16_t first = e[0] | (e[1] << 8), last = e[2] | (e[3] << 8);
        if (first == 0 && last == 0) {
            cur_str.font.fh = fh;
            cur_str.font.idx = n;
            cur_str.font.height = height;
            cur_str.font.range[2 * i] = cur_str.font.range[2 * i + 1] = 0;
            return 1;
        }
        if (first > last || i == FONT_MAX_RANGES)
            break;
        cur_str.font.range[2 * i] = first;
        cur_str.font.range[2 * i + 1] = last;
    }
    tfp_printf("Failed to parse font range table\n");
    fclose(fh);
    // The previous font's ranges were overwritten: the caller reopens it.
    cur_str.font.range[0] = cur_str.font.range[1] = 0;
    return 0;
}

uint8_t LCD_SetFont(unsigned int font)
{
    uint8_t old = cur_str.font.idx;
    if (font != old && !open_font(font))
        open_font(old);
    return old;
}

uint8_t LCD_GetFont(void) { return cur_str.font.idx; }

void LCD_SetFontColor(uint16_t color) { cur_str.color = color; }

// Finds the glyph of c: *begin and *end are its byte range in the file. A
// character outside every range is the font's first glyph. 0 on a read failure.
static int get_char_range(uint32_t c, uint32_t *begin, uint32_t *end)
{
    *begin = *end = 0;
    if (!cur_str.font.fh)
        return 0;
    const uint16_t *r = cur_str.font.range;
    uint32_t index = 0, pos = 0;
    int ranges = 0, found = 0;
    for (; r[0] || r[1]; r += 2, ranges++) {
        if (!found) {
            if (c >= r[0] && c <= r[1]) {
                pos = index + (c - r[0]);
                found = 1;
            } else {
                index += r[1] - r[0] + 1;
            }
        }
    }
    uint8_t b[6];
    if (fseek(cur_str.font.fh, 1 + 4 * (ranges + 1) + 3 * (long)pos, SEEK_SET) != 0 ||
        fread(b, 1, 6, cur_str.font.fh) != 6)
        return 0;
    *begin = b[0] | (b[1] << 8) | ((uint32_t)b[2] << 16);
    *end = b[3] | (b[4] << 8) | ((uint32_t)b[5] << 16);
    return 1;
}

// Width of c in pixels; glyphs are cut to what the 80-byte buffer holds.
static unsigned get_width(uint32_t c, uint32_t *begin, int report)
{
    uint32_t end;
    if (!get_char_range(c, begin, &end) || end <= *begin)
        return 0;
    unsigned rb = row_bytes();
    uint32_t width = (end - *begin) / rb;
    if (end - *begin > FONT_GLYPH_BYTES) {
        if (report)
            tfp_printf("Character '%04d' is larger than allowed size\n", (int)c);
        width = FONT_GLYPH_BYTES / rb;
    }
    return width;
}

// Reads the glyph of c into the buffer; returns its width (0: nothing to draw).
static unsigned char_offset(uint32_t c)
{
    uint32_t begin;
    unsigned width = get_width(c, &begin, 1);
    if (!width)
        return 0;
    unsigned rb = row_bytes();
    if (fseek(cur_str.font.fh, begin, SEEK_SET) != 0)
        return 0;
    // A glyph cut short by the end of the file keeps only its whole columns.
    size_t got = fread(cur_str.font.font, 1, width * rb, cur_str.font.fh);
    return got / rb;
}

// Draws c with its top-left corner at (x, y); returns its width.
static unsigned draw_char(unsigned x, unsigned y, uint32_t c)
{
    unsigned width = char_offset(c);
    if (!width) {
        tfp_printf("Could not locate character U-%04x\n", (int)c);
        return 0;
    }
    unsigned height = cur_str.font.height, rb = row_bytes();
    LCD_DrawStart(x, y, x + width - 1, y + height - 1, DRAW_NWSE);
    for (unsigned col = 0; col < width; col++) {
        const uint8_t *data = cur_str.font.font + col * rb;
        for (unsigned row = 0; row < height; row++)
            if (data[row / 8] & (1 << (row % 8)))
                LCD_DrawPixelXY(x + col, y + row, cur_str.color);
    }
    LCD_DrawStop();
    return width;
}

void LCD_PrintCharXY(unsigned int x, unsigned int y, uint32_t c)
{
    draw_char(x, y, c);
}

void LCD_PrintChar(uint32_t c)
{
    if (c == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y += cur_str.font.height + 1;
        return;
    }
    cur_str.x += draw_char(cur_str.x, cur_str.y, c) + 1;
}

void LCD_SetXY(unsigned int x, unsigned int y)
{
    cur_str.x_start = cur_str.x = x;
    cur_str.y = y;
}

// Next code point of str; a malformed sequence counts as one character that
// no font holds, so it shows as the font's first glyph.
static const char *next_char(const char *str, uint32_t *c)
{
    const char *next = utf8_to_u32(str, c);
    if (next)
        return next;
    *c = 0xFFFD;
    str++;
    while ((*str & 0xC0) == 0x80)
        str++;
    return str;
}

void LCD_PrintString(const char *str)
{
    while (*str) {
        uint32_t c;
        str = next_char(str, &c);
        LCD_PrintChar(c);
    }
}

void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str)
{
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

void LCD_GetCharDimensions(uint32_t c, uint16_t *width, uint16_t *height)
{
    uint32_t begin;
    *height = cur_str.font.height;
    *width = get_width(c, &begin, 0);
}

void LCD_GetStringDimensions(const char *str, uint16_t *width, uint16_t *height)
{
    unsigned h = cur_str.font.height, w = 0, line = 0;
    while (*str) {
        uint32_t c, begin;
        str = next_char(str, &c);
        if (c == '\n') {
            h += cur_str.font.height + 1;
            if (line > w)
                w = line;
            line = 0;
        } else {
            line += get_width(c, &begin, 0) + 1;
        }
    }
    *width = line > w ? line : w;
    *height = h;
}
