// The atomic writer every settings file is saved with.
#include "config/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "misc.h"
#include "target/common/emu/fs.h"
#include "target/common/filesystems/tfp_printf.h"

#define MAX_LINK_HOPS 8
#define TMP_ATTEMPTS 100

// The file a save replaces: path itself, or where its chain of symbolic
// links ends (so the link stays a link). 0 when that cannot be worked out.
static int resolve_target(const char *path, char *out, size_t size)
{
    if (strlcpy(out, path, size) >= size)
        return 0;
    for (int hop = 0; hop < MAX_LINK_HOPS; hop++) {
        char link[CFG_TARGET_LEN];
        ssize_t n = readlink(out, link, sizeof(link) - 1);
        if (n < 0)
            return errno == EINVAL || errno == ENOENT;   // not a link, or no file yet
        link[n] = '\0';
        if (link[0] == '/') {
            if (strlcpy(out, link, size) >= size)
                return 0;
            continue;
        }
        // A relative link is relative to the folder of the link.
        char *slash = strrchr(out, '/');
        size_t keep = slash ? (size_t)(slash - out) + 1 : 0;
        if (keep + (size_t)n >= size)
            return 0;
        memcpy(out + keep, link, (size_t)n + 1);
    }
    errno = ELOOP;
    return 0;
}

// A temporary file only this process writes: its name carries the process id
// and a count, and it is created exclusively, so it is never another save's
// file (one in progress in another handset, or left by one that crashed).
static int create_tmp(struct CfgWriter *w)
{
    static unsigned count;
    for (int i = 0; i < TMP_ATTEMPTS; i++) {
        tfp_snprintf(w->tmp, sizeof(w->tmp), "%s.%d-%u.tmp", w->target, (int)getpid(), count++);
        int fd = open(w->tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int CONFIG_WriterOpen(struct CfgWriter *w, const char *path)
{
    w->fh = nullptr;
    w->error = 0;
    if (strlen(path) >= sizeof(w->path))
        return 0;
    strlcpy(w->path, path, sizeof(w->path));
    if (!FS_SavesAllowed()) {
        tfp_printf("Not saving %s: the data directory is in use by another handset\n", path);
        return 0;
    }
    if (!resolve_target(path, w->target, sizeof(w->target))) {
        tfp_printf("Couldn't write file: %s (%s)\n", path, strerror(errno));
        return 0;
    }
    struct stat st;
    int exists = stat(w->target, &st) == 0;
    if (exists && !(st.st_mode & S_IWUSR)) {
        tfp_printf("Not saving over read-only file: %s\n", path);
        return 0;
    }
    int fd = create_tmp(w);
    if (fd < 0)
        return 0;
    if (exists)
        fchmod(fd, st.st_mode & 07777);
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
    char dir[CFG_TARGET_LEN];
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
    if (ok && rename(w->tmp, w->target) != 0)
        ok = 0;
    if (!ok) {
        int err = errno;
        unlink(w->tmp);
        tfp_printf("Couldn't write file: %s (%s)\n", w->path, strerror(err));
        return 0;
    }
    sync_parent_dir(w->target);
    return 1;
}
