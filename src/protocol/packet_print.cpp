// Per-packet diagnostic lines: the head through the formatter, the bytes as
// hex digits by table (the line is printed for every packet, so it is kept
// cheap), one write for the whole line.
#include "protocol/packet_print.h"
#include <stdarg.h>
#include <string.h>
#include "target/common/filesystems/tfp_printf.h"

void PROTO_PrintPacket(const uint8_t *data, uint8_t len, const char *fmt, ...)
{
    static const char hex[] = "0123456789abcdef";
    if (len > PROTO_PRINT_MAX_BYTES)
        len = PROTO_PRINT_MAX_BYTES;
    char line[TFP_LINE_MAX];
    int tail = 3 * len + 1;                 // the bytes and the newline
    va_list va;
    va_start(va, fmt);
    tfp_vsnprintf(line, (int)sizeof(line) - tail, fmt, va);
    va_end(va);
    char *p = line + strlen(line);
    for (uint8_t i = 0; i < len; i++) {
        *p++ = ' ';
        *p++ = hex[data[i] >> 4];
        *p++ = hex[data[i] & 0x0F];
    }
    *p++ = '\n';
    *p = '\0';
    tfp_printf("%s", line);
}
