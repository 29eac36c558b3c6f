// Per-packet diagnostic lines: the head through the formatter into a local
// buffer, the bytes as hex digits by table (the line is printed for every
// packet, so it is kept cheap), then one write(2) for the whole line: no
// stdio in the tick, and the line never interleaves with other output.
#include "protocol/packet_print.h"
#include <errno.h>
#include <stdarg.h>
#include <unistd.h>
#include "target/common/filesystems/tfp_printf.h"

static void write_line(const char *p, size_t n)
{
    int saved_errno = errno;
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;                          // nowhere to report a failed diagnostic
        p += w;
        n -= (size_t)w;
    }
    errno = saved_errno;
}

struct LineBuf {
    char *p;
};

static void put_char(void *putp, char c)
{
    LineBuf *b = (LineBuf *)putp;
    *b->p++ = c;
}

void PROTO_PrintPacket(const uint8_t *data, uint8_t len, const char *fmt, ...)
{
    static const char hex[] = "0123456789abcdef";
    if (len > PROTO_PRINT_MAX_BYTES)
        len = PROTO_PRINT_MAX_BYTES;
    char line[TFP_LINE_MAX];
    int room = (int)sizeof(line) - (3 * len + 1);   // left by the bytes and the newline
    // The text before the first conversion is copied as it is; the formatter
    // takes the rest.
    LineBuf b = {line};
    const char *rest = fmt;
    while (*rest && *rest != '%' && room > 1) {
        *b.p++ = *rest++;
        room--;
    }
    va_list va;
    va_start(va, fmt);
    tfp_format(&b, put_char, room, rest, va);
    va_end(va);
    char *p = b.p;
    for (uint8_t i = 0; i < len; i++) {
        *p++ = ' ';
        *p++ = hex[data[i] >> 4];
        *p++ = hex[data[i] & 0x0F];
    }
    *p++ = '\n';
    write_line(line, (size_t)(p - line));
}
