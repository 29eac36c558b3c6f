#pragma once
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

// The firmware's own formatter: %d %u %x %X %c %s %%, an optional "0" flag and
// width, "l" ignored. No floating point, no precision, no left alignment.

typedef void (*tfp_putf)(void *putp, char c);
#define TFP_NO_LIMIT ((int32_t)0x80000000)

// Walks fmt and hands each character to putf; buffer_len limits the output to
// buffer_len - 1 characters (TFP_NO_LIMIT: none). Returns the count output.
int32_t tfp_format(void *putp, tfp_putf putf, int32_t buffer_len, const char *fmt, va_list va);

// Standard output. Safe in the tick (signal) context: the text is formatted
// into a local buffer and written with one write(2); no stdio, no allocation.
// Output longer than TFP_LINE_MAX characters is written in pieces.
#define TFP_LINE_MAX 256
void tfp_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void tfp_vprintf(const char *fmt, va_list va);
void tfp_sprintf(char *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// At most len - 1 characters and always a terminating NUL when len > 0.
void tfp_snprintf(char *s, int len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void tfp_vsnprintf(char *s, int len, const char *fmt, va_list va);
void tfp_fprintf(FILE *fh, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
