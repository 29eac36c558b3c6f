// The atomic writer every settings file is saved with.
#include "config/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <unistd.h>

#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"

int CONFIG_WriterOpen(struct CfgWriter *w, const char *path)
{
    w->fh = nullptr;
    w->error = 0;
    if (strlen(path) >= sizeof(w->path))
        return 0;
    strlcpy(w->path, path, sizeof(w->path));
    tfp_snprintf(w->tmp, sizeof(w->tmp), "%s.tmp", path);
    // A temporary file left by an interrupted save is replaced; O_EXCL makes
    // sure nothing (a link planted there) is written through.
    unlink(w->tmp);
    int fd = open(w->tmp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
    if (fd < 0)
        return 0;
    w->fh = fdopen(fd, "w");
    if (!w->fh) {
        close(fd);
        unlink(w->tmp);
        return 0;
    }
    return 1;
}

static void writer_putc(void *putp, char c)
{
    struct CfgWriter *w = (struct CfgWriter *)putp;
    if (!w->error && fputc((unsigned char)c, w->fh) == EOF)
        w->error = 1;
}

void CONFIG_WriterPrintf(struct CfgWriter *w, const char *fmt, ...)
{
    if (!w->fh || w->error)
        return;
    va_list va;
    va_start(va, fmt);
    tfp_format(w, writer_putc, TFP_NO_LIMIT, fmt, va);
    va_end(va);
    if (ferror(w->fh))
        w->error = 1;
}

// Makes the rename itself durable; a failure here does not undo the save.
static void sync_parent_dir(const char *path)
{
    char dir[CFG_PATH_LEN];
    strlcpy(dir, path, sizeof(dir));
    char *slash = strrchr(dir, '/');
    if (slash)
        *slash = '\0';
    else
        strlcpy(dir, ".", sizeof(dir));
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

int CONFIG_WriterClose(struct CfgWriter *w)
{
    if (!w->fh)
        return 0;
    int ok = !w->error;
    if (fflush(w->fh) != 0 || ferror(w->fh))
        ok = 0;
    if (ok && fsync(fileno(w->fh)) != 0)
        ok = 0;
    if (fclose(w->fh) != 0)
        ok = 0;
    w->fh = nullptr;
    if (ok && rename(w->tmp, w->path) != 0)
        ok = 0;
    if (!ok) {
        int err = errno;
        unlink(w->tmp);
        tfp_printf("Couldn't write file: %s (%s)\n", w->path, strerror(err));
        return 0;
    }
    sync_parent_dir(w->path);
    return 1;
}
