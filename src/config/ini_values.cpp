// Integer, hex and section-number rules of the settings files.
#include "config/ini_values.h"

#include "target/common/filesystems/tfp_printf.h"

// Turns the text of settings values and section headers into numbers with no error return of its
// own: digits are read up to the first other character, and text without digits gives 0.
// CONFIG_SectionNumber builds on the section parser and sorts a header into usable, failed or
// ignored.
static const char *skip_blanks(const char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

int64_t CONFIG_ParseInt(const char *str)
{
    const char *s = skip_blanks(str);
    int neg = 0;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    uint64_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (uint64_t)(*s++ - '0');
    // Negating in unsigned arithmetic is defined for every v; "-5" gives 2^64 - 5, which the cast
    // below turns into -5.
    if (neg)
        v = 0 - v;
    return (int64_t)v;
}

int32_t CONFIG_ParseSectionNum(const char *str)
{
    const char *s = skip_blanks(str);
    int neg = 0;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        // Growth stops once v reaches INT32_MAX, so v stays below 2.2e10 and cannot overflow
        // int64_t, while the remaining digits are still consumed.
        if (v < INT32_MAX)
            v = v * 10 + (*s - '0');
        s++;
    }
    if (neg)
        return 0;
    return v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

uint64_t CONFIG_ParseHex(const char *str)
{
    const char *s = skip_blanks(str);
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    uint64_t v = 0;
    for (;; s++) {
        unsigned d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            break;
        v = (v << 4) | d;
    }
    return v;
}

int32_t CONFIG_SectionNumber(const struct NumberedSection *ns, const char *section, int *result)
{
    int32_t n = CONFIG_ParseSectionNum(section + ns->prefix_len);
    if (n == 0) {
        tfp_printf(ns->unknown, section);
        *result = 0;
        return 0;
    }
    if (n > ns->count) {
        if (ns->plural)
            tfp_printf("%s: Only %d %s are supported\n", section, ns->count, ns->plural);
        *result = 1;
        return 0;
    }
    return n;
}
