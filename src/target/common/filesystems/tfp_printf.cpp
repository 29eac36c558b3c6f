// The firmware's formatter. One walker (tfp_format) feeds characters to an
// output function; the front ends differ only in where the characters go.
#include "target/common/filesystems/tfp_printf.h"

#include <errno.h>
#include <unistd.h>

struct limit_state {
    int32_t limit;
    int32_t count;
    bool unlimited;
};

// Room for `want` more characters under the limit (the last slot of a
// bounded buffer is kept for its terminating NUL).
static int32_t room(const limit_state *ls, int32_t want)
{
    if (ls->unlimited)
        return want;
    int32_t avail = ls->limit - ls->count - 1;
    if (avail <= 0)
        return 0;
    return want < avail ? want : avail;
}

static void put_one(limit_state *ls, void *putp, tfp_putf putf, char c)
{
    if (room(ls, 1) == 1) {
        putf(putp, c);
        ls->count++;
    }
}

static void put_field(limit_state *ls, void *putp, tfp_putf putf, int32_t width, char pad,
                      const char *text)
{
    int32_t n = 0;
    while (text[n])
        n++;
    int32_t npad = width > n ? width - n : 0;
    int32_t budget = room(ls, npad + n < npad ? INT32_MAX : npad + n);
    for (; npad > 0 && budget > 0; npad--, budget--) {
        putf(putp, pad);
        ls->count++;
    }
    for (const char *p = text; *p && budget > 0; p++, budget--) {
        putf(putp, *p);
        ls->count++;
    }
}

// Unsigned value in base 10 or 16 into bf (at least 12 bytes), no leading zeros.
static void utoa_base(uint32_t num, unsigned base, bool upper, char *bf)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[12];
    int n = 0;
    do {
        tmp[n++] = digits[num % base];
        num /= base;
    } while (num);
    while (n)
        *bf++ = tmp[--n];
    *bf = '\0';
}

int32_t tfp_format(void *putp, tfp_putf putf, int32_t buffer_len, const char *fmt, va_list va)
{
    limit_state ls = {buffer_len, 0, buffer_len == TFP_NO_LIMIT};
    char bf[13];
    char ch;

    while ((ch = *fmt++)) {
        if (ch != '%') {
            put_one(&ls, putp, putf, ch);
            continue;
        }
        char pad = ' ';
        int32_t width = 0;
        ch = *fmt++;
        if (ch == '0') {
            pad = '0';
            ch = *fmt++;
        }
        while (ch >= '0' && ch <= '9') {
            if (width < 100000000)  // saturate: a silly width must not overflow
                width = width * 10 + (ch - '0');
            ch = *fmt++;
        }
        if (ch == 'l')
            ch = *fmt++;
        switch (ch) {
        case '\0':
            return ls.count;
        case 'u':
            utoa_base(va_arg(va, unsigned int), 10, false, bf);
            put_field(&ls, putp, putf, width, pad, bf);
            break;
        case 'd': {
            int v = va_arg(va, int);
            uint32_t mag = (uint32_t)v;
            char *p = bf;
            if (v < 0) {
                *p++ = '-';
                mag = 0u - mag;
            }
            utoa_base(mag, 10, false, p);
            put_field(&ls, putp, putf, width, pad, bf);
            break;
        }
        case 'x':
        case 'X':
            utoa_base(va_arg(va, unsigned int), 16, ch == 'X', bf);
            put_field(&ls, putp, putf, width, pad, bf);
            break;
        case 'c':
            put_one(&ls, putp, putf, (char)va_arg(va, int));
            break;
        case 's': {
            const char *s = va_arg(va, const char *);
            put_field(&ls, putp, putf, width, ' ', s ? s : "(null)");
            break;
        }
        case '%':
            put_one(&ls, putp, putf, '%');
            break;
        default:
            break;  // unknown conversion: consumed, nothing output
        }
    }
    return ls.count;
}

// ---------------------------------------------------------------- buffers
// Stores the character and, unless it is NUL, a NUL after it without
// advancing: the buffer is a terminated string after every character.
static void putcp(void *p, char c)
{
    char **pos = (char **)p;
    *(*pos)++ = c;
    if (c)
        **pos = '\0';
}

void tfp_vsnprintf(char *s, int len, const char *fmt, va_list va)
{
    if (len <= 0)
        return;
    s[0] = '\0';
    tfp_format(&s, putcp, len, fmt, va);
}

void tfp_snprintf(char *s, int len, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_vsnprintf(s, len, fmt, va);
    va_end(va);
}

void tfp_sprintf(char *s, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    s[0] = '\0';
    tfp_format(&s, putcp, TFP_NO_LIMIT, fmt, va);
    va_end(va);
}

// ------------------------------------------------------------------ files
static void fputf(void *p, char c)
{
    fputc(c, (FILE *)p);
}

void tfp_fprintf(FILE *fh, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_format(fh, fputf, TFP_NO_LIMIT, fmt, va);
    va_end(va);
}

// -------------------------------------------------------- standard output
// Characters gather in a buffer on the caller's stack and leave with write(2),
// so the tick context can print: no stdio buffer, no lock, no allocation.
struct line_out {
    char buf[TFP_LINE_MAX];
    int n;
};

static void flush_line(line_out *lo)
{
    const char *p = lo->buf;
    int left = lo->n;
    while (left > 0) {
        ssize_t w = write(STDOUT_FILENO, p, (size_t)left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break;  // nowhere to report a failed diagnostic
        }
        p += w;
        left -= (int)w;
    }
    lo->n = 0;
}

static void stdout_putf(void *p, char c)
{
    line_out *lo = (line_out *)p;
    if (lo->n == TFP_LINE_MAX)
        flush_line(lo);
    lo->buf[lo->n++] = c;
}

void tfp_vprintf(const char *fmt, va_list va)
{
    int saved_errno = errno;
    line_out lo;
    lo.n = 0;
    tfp_format(&lo, stdout_putf, TFP_NO_LIMIT, fmt, va);
    flush_line(&lo);
    errno = saved_errno;
}

void tfp_printf(const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_vprintf(fmt, va);
    va_end(va);
}
