// The data directory and the directory walk.
#include "target/common/emu/fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"

#define FS_PATH_MAX 4096

static DIR *dir;
static int lock_fd = -1;
static int saves_refused;

// Two handsets saving into one directory would undo each other's changes:
// the first to start holds the directory, the others run without saving.
static void lock_data_dir(void)
{
    if (lock_fd >= 0)
        return;
    lock_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_fd < 0)
        return;
    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        saves_refused = 1;
        tfp_printf("Data directory in use by another handset: nothing will be saved\n");
    }
}

// Started anywhere else (a build folder, the source tree) the handset falls
// back to USB mode; one line tells where it looked and how it is meant to run.
int FS_Mount(void *fat, const char *drive)
{
    (void)fat;
    (void)drive;
    tfp_printf("Changing directory to: '%s'\n", FS_DATA_DIR);
    if (chdir(FS_DATA_DIR) == 0) {
        lock_data_dir();
        return 1;
    }
    char cwd[FS_PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd)))
        strlcpy(cwd, ".", sizeof(cwd));
    tfp_printf("No data directory '%s/%s': 'make run' in the source folder starts the handset "
               "on your own data directory\n", cwd, FS_DATA_DIR);
    return 0;
}

int FS_SavesAllowed(void)
{
    return !saves_refused;
}

int FS_OpenDir(const char *path)
{
    FS_CloseDir();
    dir = opendir(path);
    return dir != nullptr;
}

int FS_ReadDir(char *name)
{
    if (!dir)
        return 0;
    struct dirent *ent = readdir(dir);
    if (!ent)
        return 0;
    // Names longer than 12 characters are cut to fit the caller's buffer.
    strlcpy(name, ent->d_name, FS_NAME_MAX + 1);
    return 1;
}

void FS_CloseDir(void)
{
    if (dir)
        closedir(dir);
    dir = nullptr;
}
