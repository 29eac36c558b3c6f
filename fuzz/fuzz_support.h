#pragma once
// Set-up shared by the fuzz targets: a working directory of their own, quiet
// diagnostics, and the input as a file for the readers.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Sends standard output (the readers' diagnostic lines) to /dev/null.
static inline void fuzz_silence_stdout(void)
{
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0)
        dup2(fd, 1);
}

// Makes a fresh directory /tmp/<prefix>XXXXXX, enters it and, when subdir is
// given, makes that below it. Aborts when any step fails.
static inline void fuzz_enter_temp_dir(const char *prefix, const char *subdir = nullptr)
{
    char dir[256];
    snprintf(dir, sizeof(dir), "/tmp/%sXXXXXX", prefix);
    if (!mkdtemp(dir) || chdir(dir) != 0 || (subdir && mkdir(subdir, 0755) != 0))
        abort();
}

// The input as an open file read from its start; null when none can be made.
static inline FILE *fuzz_input_file(const uint8_t *data, size_t size)
{
    FILE *fh = tmpfile();
    if (!fh)
        return nullptr;
    if (size)
        fwrite(data, 1, size, fh);
    rewind(fh);
    return fh;
}

// Writes the input to path; false when the file cannot be made.
static inline bool fuzz_write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        return false;
    if (size)
        fwrite(data, 1, size, fh);
    fclose(fh);
    return true;
}
