// Screenshots of the window's LCD image, in the window's two shades.
#include "target/common/emu/window/screenshot.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "target/common/emu/fs.h"
#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"

#define SHOT_DIR "screenshots"
#define SHOT_BIG_SCALE 4
#define SHOT_PATH_MAX 1024

static char shot_dir[SHOT_PATH_MAX];

// The data directory's parent, as an absolute path: the program may change
// its working directory (into the data directory) after this.
void SCREENSHOT_Init(void)
{
    // Kept 64 bytes shorter than shot_dir, which leaves room for the separators, the parent path
    // and SHOT_DIR.
    char cwd[SHOT_PATH_MAX - 64];
    if (!getcwd(cwd, sizeof(cwd))) {
        shot_dir[0] = '\0';
        return;
    }
    // The parent is what precedes the last slash: "a/b" gives length 1 and <cwd>/a/screenshots,
    // while a plain "b" gives 0 and <cwd>/screenshots.
    const char *slash = strrchr(FS_DATA_DIR, '/');
    int parent_len = slash ? (int)(slash - FS_DATA_DIR) : 0;
    snprintf(shot_dir, sizeof(shot_dir), "%s/%.*s%s%s", cwd, parent_len, FS_DATA_DIR,
             parent_len ? "/" : "", SHOT_DIR);
}

// Opens a new file for writing (never over an existing one); null with errno set.
static FILE *create(const char *path)
{
    return fopen(path, "wbx");
}

static int write_png(FILE *fh, int scale)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler of ours, a libpng error in any later call jumps back here with a
    // nonzero value, so the structs are freed and 0 returned. fh stays open for the caller to
    // close.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    // Holds one row at the largest scale, so scale must not exceed SHOT_BIG_SCALE.
    static png_byte row[LCD_WIDTH_PX * SHOT_BIG_SCALE];
    png_init_io(png, fh);
    png_set_IHDR(png, info, LCD_WIDTH_PX * scale, LCD_HEIGHT_PX * scale, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < LCD_HEIGHT_PX * scale; y++) {
        // Integer division repeats pixels: at scale 4, output rows 0 to 3 all read LCD row 0, and
        // row 5 reads row 1. The image has three bytes per pixel, of which the first becomes the
        // grey level.
        const uint8_t *src = &gui.image[(y / scale) * LCD_WIDTH_PX * 3];
        for (int x = 0; x < LCD_WIDTH_PX * scale; x++)
            row[x] = src[(x / scale) * 3];
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

// One file; on failure it is removed and one line names it.
static int write_file(const char *path, int scale)
{
    FILE *fh = create(path);
    if (!fh) {
        tfp_printf("Screenshot: cannot write '%s': %s\n", path, strerror(errno));
        return 0;
    }
    int ok = write_png(fh, scale);
    int err = ok ? 0 : EIO;
    // fclose comes first in the test so that it runs even after a PNG error. It flushes buffered
    // data, so a full disk may show only here; errno is saved before unlink can change it.
    if (fclose(fh) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (!ok) {
        unlink(path);
        tfp_printf("Screenshot: cannot write '%s': %s\n", path, strerror(err));
    }
    return ok;
}

int SCREENSHOT_Take(void)
{
    if (!shot_dir[0]) {
        tfp_printf("Screenshot: cannot write: the start directory is unknown\n");
        return 0;
    }
    // EEXIST is the normal case once a first screenshot has made the directory.
    if (mkdir(shot_dir, 0755) != 0 && errno != EEXIST) {
        tfp_printf("Screenshot: cannot write '%s': %s\n", shot_dir, strerror(errno));
        return 0;
    }
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    char small[SHOT_PATH_MAX + 64], big[SHOT_PATH_MAX + 64];
    // Both names use the same tv, so the pair shares its stamp; 42500 microseconds become "042".
    snprintf(small, sizeof(small), "%s/lcd-%s-%03d.png", shot_dir, stamp, (int)(tv.tv_usec / 1000));
    snprintf(big, sizeof(big), "%s/lcd-%s-%03d-%dx.png", shot_dir, stamp, (int)(tv.tv_usec / 1000),
             SHOT_BIG_SCALE);
    if (!write_file(small, 1))
        return 0;
    // write_file has already removed the failed big file; dropping the small one too leaves either
    // both files or none.
    if (!write_file(big, SHOT_BIG_SCALE)) {
        unlink(small);
        return 0;
    }
    tfp_printf("Screenshot: %s\n", small);
    tfp_printf("Screenshot: %s\n", big);
    return 1;
}
