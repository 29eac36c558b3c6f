// The formatter on arbitrary formats into a buffer of arbitrary size: output
// never passes the limit and the buffer always ends in a NUL.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "target/common/filesystems/tfp_printf.h"

#define MAX_CONVERSIONS 16
static const char text[] = "Ostrevane";

// Every argument slot holds the same valid string pointer, so any conversion
// reads something harmless; the format is cut before it could ask for more
// arguments than were passed.
static void format_into(char *buf, int len, const char *fmt)
{
    const char *t = text;
    tfp_snprintf(buf, len, fmt, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int len = data[0] % 64;
    size_t n = size - 1;
    char *fmt = (char *)malloc(n + 1);
    memcpy(fmt, data + 1, n);
    fmt[n] = '\0';
    int percents = 0;
    for (size_t i = 0; i < n; i++)
        if (fmt[i] == '%' && ++percents > MAX_CONVERSIONS)
            fmt[i] = '\0';

    // Exactly `len` bytes, so any write past the limit trips AddressSanitizer.
    char *buf = (char *)malloc(len ? len : 1);
    format_into(buf, len, fmt);
    if (len > 0 && strnlen(buf, len) >= (size_t)len)
        abort();
    free(buf);
    free(fmt);
    return 0;
}
