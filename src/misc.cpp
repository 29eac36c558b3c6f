// Pure helpers shared across the firmware: no clock, no buttons, no hardware.
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Independent helpers for checksums, text, numbers, random values and waiting. rand32 goes through
// rand32_r to update_lfsr and advances the shared rand_seed, while callers of rand32_r may keep a
// seed of their own. The button waits and USB_Connect poll once per tick, resetting the watchdog
// and powering off when the switch asks. tempstring is one shared buffer, so each tempstring_cpy
// overwrites the last text.
uint32_t rand_seed = 0xB2C54A2F;
char tempstring[TEMPSTRING_SIZE];

uint32_t Crc(const void *buffer, uint32_t size)
{
    const uint8_t *p = (const uint8_t *)buffer;
    uint32_t crc = 0xFFFFFFFF;
    for (uint32_t i = 0; i < size; i++) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    // Size 0 skips the loop and gives 0.
    return ~crc;
}

// Sequence length by the first byte; 0 when it cannot start a character.
static int utf8_length(uint8_t c0)
{
    if (c0 < 0x80)
        return 1;
    if (c0 < 0xC0)
        return 0;  // a following byte
    if (c0 < 0xE0)
        return 2;
    if (c0 < 0xF0)
        return 3;
    if (c0 < 0xF8)
        return 4;
    if (c0 < 0xFC)
        return 5;
    if (c0 < 0xFE)
        return 6;
    return 0;  // 0xFE, 0xFF
}

const char *utf8_to_u32(const char *str, uint32_t *ch)
{
    uint8_t c0 = (uint8_t)str[0];
    int len = utf8_length(c0);
    if (len == 0)
        return nullptr;
    // The terminating NUL also counts as a character: *ch becomes 0 and the result points past it,
    // so callers must stop there.
    if (len == 1) {
        *ch = c0;
        return str + 1;
    }
    // Payload bits of the first byte: 7 - len of them.
    uint32_t cp = c0 & (0x7Fu >> len);
    // Each following byte adds six bits: C3 A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
    for (int i = 1; i < len; i++) {
        uint8_t c = (uint8_t)str[i];
        if (c == 0)
            return nullptr;  // cut short by the end of the text
        cp = (cp << 6) | (c & 0x3F);
    }
    *ch = cp;
    return str + len;
}

// Returns the full source length, so a result of bufsize or more means the text was cut: "hello"
// into 4 bytes stores "hel" and returns 5.
size_t strlcpy(char *dst, const char *src, size_t bufsize)
{
    size_t srclen = strlen(src);
    if (bufsize) {
        size_t n = srclen < bufsize - 1 ? srclen : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return srclen;
}

size_t utf8_strlcpy(char *dst, const char *src, size_t bufsize)
{
    if (bufsize == 0)
        return 0;
    size_t len = strlen(src);
    if (len >= bufsize) {
        len = bufsize - 1;
        // Step back over continuation bytes to the start of the character
        // that was cut, and leave it out.
        size_t start = len;
        while (start > 0 && ((unsigned char)src[start] & 0xC0) == 0x80)
            start--;
        if (((unsigned char)src[len] & 0xC0) == 0x80)
            len = start;
    }
    memcpy(dst, src, len);
    dst[len] = '\0';
    return len;
}

void tempstring_cpy(const char *src)
{
    strlcpy(tempstring, src, sizeof(tempstring));
}

int exact_atoi(const char *str)
{
    char *end;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    long v = strtol(str, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return 0;
    return (int)v;
}

FILE *fopen_regular(const char *path, const char *mode)
{
    // O_NONBLOCK: opening a FIFO with no writer would wait for ever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        tfp_printf("Not a regular file: %s\n", path);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fh = fdopen(fd, mode);
    if (!fh) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return fh;
}

int fexists(const char *file)
{
    FILE *fh = fopen_regular(file, "r");
    if (!fh)
        return 0;
    fclose(fh);
    return 1;
}

void update_lfsr(uint32_t *lfsr, uint8_t b)
{
    for (int i = 0; i < 8; i++) {
        // Bits go in lowest first. The complement in the step keeps a zero register from sticking:
        // with input bit 0 it becomes 0xFFFFFFFF.
        uint32_t in = (b >> i) & 1;
        *lfsr = (*lfsr >> 1) ^ ((*lfsr & 1) ? LFSR_FEEDBACK : 0) ^ ~(in << LFSR_INTAP);
    }
}

uint32_t rand32_r(uint32_t *seed, uint8_t update)
{
    if (!seed)
        seed = &rand_seed;
    update_lfsr(seed, update);
    return *seed;
}

uint32_t rand32(void)
{
    return rand32_r(nullptr, 0);
}
