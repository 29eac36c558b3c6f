// Shapes, BMP images, run-length images and the USB logo, all streamed into
// the LCD through drawing windows of the pixel writer.
#include "screen/128x64x1/lcd.h"
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"
#include <stdio.h>

// Coordinates arrive as 16-bit values; shapes are computed on their signed
// reading so that a shape hanging over the left or top edge keeps its visible
// part, and a pixel left of or above the screen never wraps onto it.
static inline int s16(uint16_t v) { return (int16_t)v; }

// Plots one pixel; positions off the screen are skipped by the writer itself
// (a negative position becomes a large unsigned one).
static inline void plot(int x, int y, uint16_t color)
{
    LCD_DrawPixelXY((unsigned)x, (unsigned)y, color);
}

// Fills the part of the rectangle (x, y, w, h) that lies on the screen
// through one top-down window. The writer would skip the off-screen pixels
// anyway; clipping first keeps the window's row wrap correct at the edges.
static void fill_clipped(int x, int y, int w, int h, uint16_t color)
{
    // Zero or negative sizes draw nothing, so callers may pass computed lengths such as w - 2 * r
    // without testing them first.
    if (w <= 0 || h <= 0)
        return;
    // Only the start is moved to the screen edge; the far edge below still comes from the original
    // x and y. With x = -3 and w = 10 this gives x0 = 0 and x1 = 6, so the 7 visible columns
    // remain.
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + w - 1, y1 = y + h - 1;
    if (x1 > LCD_WIDTH - 1)
        x1 = LCD_WIDTH - 1;
    if (y1 > LCD_HEIGHT - 1)
        y1 = LCD_HEIGHT - 1;
    // A rectangle wholly off the screen ends up with its start past its clipped end, so no window
    // is opened for it.
    if (x0 > x1 || y0 > y1)
        return;
    LCD_DrawStart(x0, y0, x1, y1, DRAW_NWSE);
    // The count matches the window's area exactly, as the pixels are streamed without coordinates
    // and rely on the writer's wrap from row to row.
    for (int n = (x1 - x0 + 1) * (y1 - y0 + 1); n > 0; n--)
        LCD_DrawPixel(color);
    LCD_DrawStop();
}

// ------------------------------------------------------------------ lines
void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color)
{
    fill_clipped(x, y, 1, h, color);
}

// Only the position is read as signed. The width stays unsigned, so 0xFFFF means 65535 pixels
// clipped at the right edge, not -1.
void LCD_DrawFastHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t color)
{
    fill_clipped(s16(x), s16(y), w, 1, color);
}

// A space below 1 would divide by zero; it is taken as 1 (a dotted line).
void LCD_DrawDashedHLine(int16_t x, int16_t y, int16_t w, int16_t space, uint16_t color)
{
    if (space < 1)
        space = 1;
    LCD_DrawStart(x, y, x + w - 1, y, DRAW_NWSE);
    // Even-numbered stretches are gaps and odd ones are drawn, so the line begins with a gap: with
    // space = 2, pixels 0 and 1 are skipped, 2 and 3 drawn, 4 and 5 skipped.
    for (int i = 0; i < w; i++)
        if ((i / space) & 1)
            plot(x + i, y, color);
    LCD_DrawStop();
}

void LCD_DrawDashedVLine(int16_t x, int16_t y, int16_t h, int16_t space, uint16_t color)
{
    if (space < 1)
        space = 1;
    LCD_DrawStart(x, y, x, y + h - 1, DRAW_NWSE);
    for (int i = 0; i < h; i++)
        if ((i / space) & 1)
            plot(x, y + i, color);
    LCD_DrawStop();
}

// Integer line stepping: one pixel per step along the longer axis, with err deciding when the
// shorter axis moves. Both end points are drawn, and equal end points give a single pixel.
void LCD_DrawLine(uint16_t ux0, uint16_t uy0, uint16_t ux1, uint16_t uy1, uint16_t color)
{
    int x0 = s16(ux0), y0 = s16(uy0), x1 = s16(ux1), y1 = s16(uy1);
    int dy_abs = y1 > y0 ? y1 - y0 : y0 - y1;
    int dx_abs = x1 > x0 ? x1 - x0 : x0 - x1;
    int steep = dy_abs > dx_abs;
    int t;
    // Exchanging x and y on steep lines makes x the longer axis, which avoids holes; the loop
    // swaps them back when plotting.
    if (steep) {
        t = x0; x0 = y0; y0 = t;
        t = x1; x1 = y1; y1 = t;
    }
    // The loop only counts upwards, so the end points are put in order; ystep then carries the
    // vertical direction.
    if (x0 > x1) {
        t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    int dx = x1 - x0;
    int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    int err = dx / 2;
    int ystep = y0 < y1 ? 1 : -1;
    for (; x0 <= x1; x0++) {
        if (steep)
            plot(y0, x0, color);
        else
            plot(x0, y0, color);
        // From (0,0) to (4,2), dx = 4, dy = 2 and err starts at 2. It drops below zero after x = 1
        // and x = 3, so the rows drawn are 0, 0, 1, 1, 2.
        err -= dy;
        if (err < 0) {
            y0 += ystep;
            err += dx;
        }
    }
    LCD_DrawStop();
}

// ------------------------------------------------------------- rectangles
void LCD_DrawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color)
{
    // Each side is a one-pixel strip clipped on its own, so a frame hanging over the left edge
    // loses its left side but keeps the visible part of the others.
    int sx = s16(x), sy = s16(y);
    fill_clipped(sx, sy, w, 1, color);
    fill_clipped(sx, sy + h - 1, w, 1, color);
    fill_clipped(sx, sy, 1, h, color);
    fill_clipped(sx + w - 1, sy, 1, h, color);
}

void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color)
{
    fill_clipped(s16(x), s16(y), w, h, color);
}

// ---------------------------------------------------------------- circles
struct circle {
    // State of the midpoint circle walk through one eighth of the outline. The sign of f tells
    // whether y must shrink; ddF_x stays 2 * x + 1 and ddF_y stays -2 * y, so f is updated by
    // additions alone.
    int32_t f, ddF_x, ddF_y, x, y;
};

static void circle_start(struct circle *c, int r)
{
    c->f = 1 - r;
    c->ddF_x = 1;
    c->ddF_y = -2 * r;
    c->x = 0;
    c->y = r;
}

// Advances x by one and lowers y when f is not negative. For r = 3 the walk starts at (0,3) and
// yields (1,3), then (2,2), where x < y fails and the callers' loops end. The start point itself
// is never yielded, so callers must cover the axis points separately.
static void _calcCircleHelper(struct circle *c)
{
    if (c->f >= 0) {
        c->y--;
        c->ddF_y += 2;
        c->f += c->ddF_y;
    }
    c->x++;
    c->ddF_x += 2;
    c->f += c->ddF_x;
}

// Quarter outlines: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left.
static void drawCircleHelper(int x0, int y0, int r, uint8_t corners, uint16_t color)
{
    struct circle c;
    circle_start(&c, r);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        // Each step is mirrored across the diagonal, so one eighth of the walk gives the whole
        // quarter. The points straight above, below and beside the centre are not drawn here; the
        // straight edges of the rounded rectangle cover them.
        if (corners & 0x1) {
            plot(x0 - c.y, y0 - c.x, color);
            plot(x0 - c.x, y0 - c.y, color);
        }
        if (corners & 0x2) {
            plot(x0 + c.x, y0 - c.y, color);
            plot(x0 + c.y, y0 - c.x, color);
        }
        if (corners & 0x4) {
            plot(x0 + c.x, y0 + c.y, color);
            plot(x0 + c.y, y0 + c.x, color);
        }
        if (corners & 0x8) {
            plot(x0 - c.y, y0 + c.x, color);
            plot(x0 - c.x, y0 + c.y, color);
        }
    }
}

// Vertical spans: 1 the right half, 2 the left half; delta lengthens each span.
static void fillCircleHelper(int x0, int y0, int r, uint8_t corners, int delta, uint16_t color)
{
    struct circle c;
    circle_start(&c, r);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        if (corners & 0x1) {
            // A span runs from c.y above the centre to c.y below it, plus delta. Clipping happens
            // per span, so a column partly off the screen keeps its visible part.
            fill_clipped(x0 + c.x, y0 - c.y, 1, 2 * c.y + 1 + delta, color);
            fill_clipped(x0 + c.y, y0 - c.x, 1, 2 * c.x + 1 + delta, color);
        }
        if (corners & 0x2) {
            fill_clipped(x0 - c.x, y0 - c.y, 1, 2 * c.y + 1 + delta, color);
            fill_clipped(x0 - c.y, y0 - c.x, 1, 2 * c.x + 1 + delta, color);
        }
    }
}

void LCD_DrawCircle(uint16_t ux0, uint16_t uy0, uint16_t r, uint16_t color)
{
    int x0 = s16(ux0), y0 = s16(uy0);
    struct circle c;
    circle_start(&c, r);
    // The walk starts after x = 0, so the four axis points are plotted first. With r = 0 they
    // coincide and the loop does not run, leaving one pixel.
    plot(x0, y0 + r, color);
    plot(x0, y0 - r, color);
    plot(x0 + r, y0, color);
    plot(x0 - r, y0, color);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        plot(x0 + c.x, y0 + c.y, color);
        plot(x0 - c.x, y0 + c.y, color);
        plot(x0 + c.x, y0 - c.y, color);
        plot(x0 - c.x, y0 - c.y, color);
        plot(x0 + c.y, y0 + c.x, color);
        plot(x0 - c.y, y0 + c.x, color);
        plot(x0 + c.y, y0 - c.x, color);
        plot(x0 - c.y, y0 - c.x, color);
    }
    LCD_DrawStop();
}

void LCD_FillCircle(uint16_t ux0, uint16_t uy0, uint16_t r, uint16_t color)
{
    int x0 = s16(ux0), y0 = s16(uy0);
    // The centre column is filled here because the helper's spans begin one column to either side
    // of it.
    fill_clipped(x0, y0 - r, 1, 2 * r + 1, color);
    fillCircleHelper(x0, y0, r, 3, 0, color);
}

// A radius too large for the box would give negative edge lengths; those
// edges are left out instead of being drawn across the screen.
void LCD_DrawRoundRect(uint16_t ux, uint16_t uy, uint16_t w, uint16_t h, uint16_t r,
                       uint16_t color)
{
    int x = s16(ux), y = s16(uy);
    fill_clipped(x + r, y, w - 2 * r, 1, color);
    fill_clipped(x + r, y + h - 1, w - 2 * r, 1, color);
    fill_clipped(x, y + r, 1, h - 2 * r, color);
    fill_clipped(x + w - 1, y + r, 1, h - 2 * r, color);
    // Each centre lies r pixels inside its corner, so the arcs meet the shortened edges. With r =
    // 0 the arcs draw nothing and a plain rectangle remains.
    drawCircleHelper(x + r, y + r, r, 1, color);
    drawCircleHelper(x + w - r - 1, y + r, r, 2, color);
    drawCircleHelper(x + w - r - 1, y + h - r - 1, r, 4, color);
    drawCircleHelper(x + r, y + h - r - 1, r, 8, color);
    LCD_DrawStop();
}

void LCD_FillRoundRect(uint16_t ux, uint16_t uy, uint16_t w, uint16_t h, uint16_t r,
                       uint16_t color)
{
    int x = s16(ux), y = s16(uy);
    fill_clipped(x + r, y, w - 2 * r, h, color);
    // The delta stretches the half circles over the full height: for h = 20 and r = 4 it is 11,
    // and the longest span is 2 * 4 + 1 + 11 = 20. The spans start in the column right after the
    // middle block.
    fillCircleHelper(x + w - r - 1, y + r, r, 1, h - 2 * r - 1, color);
    fillCircleHelper(x + r, y + r, r, 2, h - 2 * r - 1, color);
}

// -------------------------------------------------------------- triangles
void LCD_DrawTriangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2,
                      uint16_t y2, uint16_t color)
{
    LCD_DrawLine(x0, y0, x1, y1, color);
    LCD_DrawLine(x1, y1, x2, y2, color);
    LCD_DrawLine(x2, y2, x0, y0, color);
}

// Fills one row between two edge positions, both included. Either edge may be the left one,
// depending on which side the middle corner lies, hence the swap.
static void span(int a, int b, int y, uint16_t color)
{
    if (a > b) {
        int t = a; a = b; b = t;
    }
    fill_clipped(a, y, b - a + 1, 1, color);
}

void LCD_FillTriangle(uint16_t ux0, uint16_t uy0, uint16_t ux1, uint16_t uy1, uint16_t ux2,
                      uint16_t uy2, uint16_t color)
{
    int x0 = s16(ux0), y0 = s16(uy0), x1 = s16(ux1), y1 = s16(uy1);
    int x2 = s16(ux2), y2 = s16(uy2);
    int t;
#define SWAP_POINTS(xa, ya, xb, yb) do { t = xa; xa = xb; xb = t; t = ya; ya = yb; yb = t; } while (0)
    // Three compare-and-swap steps sort the corners by y: 30, 10, 20 becomes 10, 30, 20 and then
    // 10, 20, 30. The edge walk below relies on y0 <= y1 <= y2.
    if (y0 > y1)
        SWAP_POINTS(x0, y0, x1, y1);
    if (y1 > y2)
        SWAP_POINTS(x1, y1, x2, y2);
    if (y0 > y1)
        SWAP_POINTS(x0, y0, x1, y1);
#undef SWAP_POINTS
    // All corners on one row would make dy02 zero, so this case is drawn as a single line from the
    // smallest to the largest x.
    if (y0 == y2) {
        int a = x0, b = x0;
        if (x1 < a) a = x1; else if (x1 > b) b = x1;
        if (x2 < a) a = x2; else if (x2 > b) b = x2;
        fill_clipped(a, y0, b - a + 1, 1, color);
        return;
    }
    int dx01 = x1 - x0, dy01 = y1 - y0, dx02 = x2 - x0, dy02 = y2 - y0;
    int dx12 = x2 - x1, dy12 = y2 - y1;
    int32_t sa = 0, sb = 0;
    // The choice of last row prevents division by zero. With a flat bottom the first loop takes
    // row y1 and the second, which divides by dy12 = 0, never runs. With a flat top last is y0 -
    // 1, so the loop dividing by dy01 = 0 is skipped.
    int last = y1 == y2 ? y1 : y1 - 1;
    int y;
    for (y = y0; y <= last; y++) {
        // The sums hold the undivided numerators, so rounding does not build up from row to row.
        // With dx01 = 10 and dy01 = 4 the offsets are 0, 2, 5, 7.
        int a = x0 + sa / dy01;
        int b = x0 + sb / dy02;
        sa += dx01;
        sb += dx02;
        span(a, b, y, color);
    }
    // Both sums are recomputed for the row where the first loop stopped, as one edge now starts
    // from the middle corner.
    sa = dx12 * (y - y1);
    sb = dx02 * (y - y0);
    for (; y <= y2; y++) {
        int a = x1 + sa / dy12;
        int b = x0 + sb / dy02;
        sa += dx12;
        sb += dx02;
        span(a, b, y, color);
    }
}

// ----------------------------------------------------------------- images
#define IMAGE_BUF_SIZE 960      // header, then one window row: 480 pixels
#define IMAGE_MAX_ROWS 4096     // more rows than any window on this screen needs

enum { BMP_NONE = 0, BMP_565, BMP_1555 };

static inline uint32_t le32(const uint8_t *p)
{
    // The top byte is widened before the shift, since shifting it as a signed int could run into
    // the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline uint16_t le16(const uint8_t *p) { return p[0] | (p[1] << 8); }

// Pixel layout of a checked 70-byte header, BMP_NONE for masks of neither.
static int bmp_layout(const uint8_t *hdr)
{
    uint32_t compression = le32(hdr + 30);
    if (compression == 0)
        return BMP_565;
    // Only the low 16 bits of each 32-bit mask are compared. The 1555 layout also needs the alpha
    // mask 0x8000; without it the same colour masks give BMP_NONE.
    uint16_t r = le16(hdr + 54), g = le16(hdr + 58), b = le16(hdr + 62), a = le16(hdr + 66);
    if (r == 0x7C00 && g == 0x03E0 && b == 0x001F && a == 0x8000)
        return BMP_1555;
    if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
        return BMP_565;
    return BMP_NONE;
}

// The caller owns the returned file and must close it; null means it could not be opened. The
// buffering mode has to be set before the first read.
static FILE *open_unbuffered(const char *file)
{
    FILE *fh = fopen_regular(file, "rb");
    if (fh)
        setvbuf(fh, nullptr, _IONBF, 0);
    return fh;
}

static int read_header(FILE *fh, uint8_t *buf, size_t len)
{
    // The length is tested first, so a file that is too short never has unread buffer bytes
    // compared.
    return fread(buf, 1, len, fh) == len && buf[0] == 'B' && buf[1] == 'M';
}

uint8_t LCD_ImageIsTransparent(const char *file)
{
    uint8_t buf[70];
    FILE *fh = open_unbuffered(file);
    if (!fh)
        return 0;
    if (!read_header(fh, buf, sizeof(buf))) {
        tfp_printf("DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
        fclose(fh);
        return 0;
    }
    fclose(fh);
    // The compression test is needed as well, because bmp_layout checks the masks for any nonzero
    // compression value.
    return le32(buf + 30) == 3 && bmp_layout(buf) == BMP_1555;
}

// Returns 1 on success; on failure *w and *h are left untouched. The 26 bytes read end exactly
// with the height field.
uint8_t LCD_ImageDimensions(const char *file, uint16_t *w, uint16_t *h)
{
    uint8_t buf[26];
    FILE *fh = open_unbuffered(file);
    if (!fh)
        return 0;
    if (!read_header(fh, buf, sizeof(buf))) {
        fclose(fh);
        tfp_printf("DEBUG: LCD_ImageDimensions: Buffer read issue?\n");
        return 0;
    }
    fclose(fh);
    *w = (uint16_t)le32(buf + 18);
    *h = (uint16_t)le32(buf + 22);
    return 1;
}

static void draw_row(const uint8_t *row, int w, int layout, int x, int y, uint8_t *prev_transparent)
{
    // Reduces colour to on or off: 0x8410 holds the top bits of red, green and blue. White 0xFFFF
    // has all three and becomes 0; pure red 0xF800 has one and becomes 0xFFFF.
    if (layout != BMP_1555) {
        for (int i = 0; i < w; i++) {
            uint16_t p = le16(row + 2 * i);
            LCD_DrawPixel((p & 0x8410) == 0x8410 ? 0 : 0xFFFF);
        }
        return;
    }
    // Skipping a transparent pixel leaves the window cursor behind, so the
    // next opaque pixel is placed at its true position (which also moves the
    // window's left edge); so is the first one after a row with a gap.
    uint8_t reposition = *prev_transparent;
    uint8_t had_transparent = 0;
    for (int i = 0; i < w; i++) {
        uint16_t p = le16(row + 2 * i);
        if (!(p & 0x8000)) {
            reposition = 1;
            had_transparent = 1;
            continue;
        }
        // Turns 1555 into 565: red and green move up one bit, blue stays, and the lowest green bit
        // is 0. Red 0x7C00 becomes 0xF800.
        uint16_t color = ((p & 0x7FE0) << 1) | (p & 0x001F);
        if (reposition) {
            LCD_DrawPixelXY(x + i, y, color);
            reposition = 0;
        } else {
            LCD_DrawPixel(color);
        }
    }
    *prev_transparent = had_transparent;
}

void LCD_DrawWindowedImageFromFile(uint16_t x, uint16_t y, const char *file, int16_t w,
                                   int16_t h, uint16_t x_off, uint16_t y_off)
{
    uint8_t buf[IMAGE_BUF_SIZE];
    if (w == 0 || h == 0)
        return;
    FILE *fh = open_unbuffered(file);
    if (!fh) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: %s\n", file);
        // A missing image blanks its area only when the caller gave a real size; a negative one
        // stands for the image's own size, unknown here.
        if (w > 0 && h > 0)
            LCD_FillRect(x, y, w, h, 0);
        return;
    }
    if (!read_header(fh, buf, 70)) {
        fclose(fh);
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
        return;
    }
    uint32_t compression = le32(buf + 30);
    if (le16(buf + 26) != 1 || le16(buf + 28) != 16 || (compression != 0 && compression != 3)) {
        fclose(fh);
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n");
        return;
    }
    int layout = bmp_layout(buf);
    if (layout == BMP_NONE) {
        fclose(fh);
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n");
        return;
    }
    // Sizes are kept in 64 bits: the stored 32-bit fields may hold anything.
    int64_t img_w = le32(buf + 18), img_h = le32(buf + 22);
    int64_t pixel_offset = le32(buf + 10);
    int64_t ww = w < 0 ? img_w : w, wh = h < 0 ? img_h : h;
    // A window reaching outside the image is refused as a whole, not clipped.
    if (x_off + ww > img_w || y_off + wh > img_h) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Dimensions asked for are out of bounds\n",
                   file);
        tfp_printf("size: (%d x %d) bounds(%d x %d)\n", (int)img_w, (int)img_h, (int)(x_off + ww),
                   (int)(y_off + wh));
        fclose(fh);
        return;
    }
    // One window row must fit the row buffer.
    if (ww > IMAGE_BUF_SIZE / 2 || wh > IMAGE_MAX_ROWS) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Window too large (%d x %d)\n", file,
                   (int)ww, (int)wh);
        fclose(fh);
        return;
    }
    if (ww == 0 || wh == 0) {
        fclose(fh);
        return;
    }
    // Rows in a BMP file are padded to a multiple of 4 bytes, so an odd width adds 2. For img_w =
    // 5 the stride is 12; a window 3 wide reads 6 bytes and row_skip is the other 6.
    int64_t stride = 2 * img_w + (img_w & 1 ? 2 : 0);
    // The file stores the bottom row first while y_off counts from the top. With img_h = 64, y_off
    // = 10 and a window of 20 rows, 34 stored rows come before the window.
    int64_t rows_below = img_h - y_off - wh;
    int64_t row_skip = 2 * (img_w - ww) + (img_w & 1 ? 2 : 0);
    // A start beyond 2 GiB cannot be in the file: nothing to draw.
    if (rows_below > 0 && stride > 0x7FFFFFFF / rows_below) {
        fclose(fh);
        return;
    }
    int64_t start = pixel_offset + rows_below * stride + 2 * (int64_t)x_off;
    if (start > 0x7FFFFFFF || fseek(fh, (long)start, SEEK_SET) != 0) {
        fclose(fh);
        return;
    }
    int cw = (int)ww, ch = (int)wh;
    // The window is filled from the bottom row upwards to match the file's order. From here the
    // row buffer overwrites the header, whose fields have all been read.
    LCD_DrawStart(x, y, x + cw - 1, y + ch - 1, DRAW_SWNE);
    uint8_t prev_transparent = 0;
    for (int j = 0; j < ch; j++) {
        // A file that ends early keeps the rows already drawn; the breaks still lead to
        // LCD_DrawStop and fclose.
        if (fread(buf, 2, cw, fh) != (size_t)cw)
            break;
        draw_row(buf, cw, layout, x, y + ch - 1 - j, &prev_transparent);
        if (row_skip && (row_skip > 0x7FFFFFFF || fseek(fh, (long)row_skip, SEEK_CUR) != 0))
            break;
    }
    LCD_DrawStop();
    fclose(fh);
}

void LCD_DrawImageFromFile(uint16_t x, uint16_t y, const char *file)
{
    LCD_DrawWindowedImageFromFile(x, y, file, -1, -1, 0, 0);
}

// ------------------------------------------------------------ run lengths
void LCD_DrawRLE(const uint8_t *data, int len, uint32_t color)
{
    // Bit 7 of each byte picks color or 0 and the low 7 bits give the run length: 0x83 is three
    // pixels of color, 0x05 five of 0. The caller must have opened the window, as no positions are
    // set here.
    for (int i = 0; i < len; i++) {
        uint32_t c = (data[i] & 0x80) ? color : 0;
        for (int n = data[i] & 0x7F; n > 0; n--)
            LCD_DrawPixel(c);
    }
}

#include "screen/128x64x1/usb_logo.h"

void LCD_DrawUSBLogo(int lcd_width, int lcd_height)
{
    // The logo starts with three big-endian 16-bit values: width, height and the number of run
    // bytes, which follow at offset 6.
    uint16_t width = (usb_logo[0] << 8) | usb_logo[1];
    uint16_t height = (usb_logo[2] << 8) | usb_logo[3];
    uint16_t runs = (usb_logo[4] << 8) | usb_logo[5];
    // Halving the spare space centres the logo: a width of 100 on a 128-pixel screen starts at x =
    // 14.
    int x = (lcd_width - width) / 2, y = (lcd_height - height) / 2;
    LCD_DrawStart(x, y, x + width - 1, y + height - 1, DRAW_NWSE);
    LCD_DrawRLE(usb_logo + 6, runs, 0xFFFF);
    LCD_DrawStop();
}
