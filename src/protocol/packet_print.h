#pragma once
#include <stdint.h>

// The per-packet diagnostic line some protocols print from their callback:
// the formatted head, " %02x" for each of the len bytes, then "\n". The line
// leaves whole through one write, so it is safe in the tick and never
// interleaves with other output. At most PROTO_PRINT_MAX_BYTES bytes are shown.
#define PROTO_PRINT_MAX_BYTES 64
void PROTO_PrintPacket(const uint8_t *data, uint8_t len, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
