// Screenshots of the LCD image: PBM (1 = set pixel) and PNG in the window's shades.
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/headless/headless.h"
#include "target/emu_rara7z/lcd_target.h"

// Each writer opens its file, encodes the LCD pixels row by row and ends in close_written, so a
// picture counts as written only once fclose has succeeded. Failures go through cannot_write,
// which prints one line and supplies the writers' 0. A failed run can leave a partial file behind.
static int cannot_write(const char *path, int err)
{
    tfp_printf("Screen: cannot write '%s': %s\n", path, strerror(err ? err : EIO));
    return 0;
}

// Closes the file; a write that failed on the way (a full disk) or at the
// close is reported with the file's name.
static int close_written(FILE *fh, const char *path)
{
    int failed = ferror(fh);
    // Taken before fclose, which may change errno.
    int err = errno;
    // fclose flushes what is still buffered, so a full disk may show only here; an earlier failure
    // keeps its own errno.
    if (fclose(fh) != 0 && !failed) {
        failed = 1;
        err = errno;
    }
    return failed ? cannot_write(path, err) : 1;
}

int HEADLESS_WritePBM(const char *path)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        return cannot_write(path, errno);
    fprintf(fh, "P4\n%d %d\n", LCD_WIDTH_PX, LCD_HEIGHT_PX);
    for (int y = 0; y < LCD_HEIGHT_PX; y++) {
        for (int x = 0; x < LCD_WIDTH_PX; x += 8) {
            int byte = 0;
            // The leftmost pixel takes the top bit: with only the first and last of eight set, the
            // byte is 0x81.
            for (int b = 0; b < 8; b++)
                byte |= LCD_GetPixel(x + b, y) << (7 - b);
            fputc(byte, fh);
        }
    }
    return close_written(fh, path);
}

int HEADLESS_WritePNG(const char *path)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        return cannot_write(path, errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in a later call jumps back here, so png and info must not be reassigned
    // below. A null from creation ends the test before png_jmpbuf uses it.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        int err = errno;
        png_destroy_write_struct(&png, &info);
        fclose(fh);
        return cannot_write(path, err);
    }
    png_init_io(png, fh);
    png_set_IHDR(png, info, LCD_WIDTH_PX, LCD_HEIGHT_PX, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static png_byte row[LCD_WIDTH_PX];
    for (int y = 0; y < LCD_HEIGHT_PX; y++) {
        for (int x = 0; x < LCD_WIDTH_PX; x++)
            row[x] = LCD_GetPixel(x, y) ? GUI_SHADE_SET : GUI_SHADE_CLEAR;
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return close_written(fh, path);
}
