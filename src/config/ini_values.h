#pragma once
#include <stdint.h>

// The value rules every settings file of config/ shares: integers, hex
// numbers and numbered sections ("[channel3]").

// Integer rule of the settings files: leading blanks, an optional sign, digits
// up to the first non-digit, 0 without digits. Accumulated modulo 2^64, so a
// cast to the field's width is the two's complement cut of the written value.
int64_t CONFIG_ParseInt(const char *str);
// The same digits read as a section number for indexing: saturates at
// INT32_MAX, and a negative number gives 0 (never a valid section).
int32_t CONFIG_ParseSectionNum(const char *str);
// Base 16: leading blanks and an optional "0x" skipped, stops at the first
// non-hex digit; accumulated modulo 2^64.
uint64_t CONFIG_ParseHex(const char *str);

// A family of numbered sections "<prefix>N", of which N = 1..count are kept.
struct NumberedSection {
    unsigned prefix_len;     // characters before the number
    int count;
    const char *unknown;     // diagnostic format for no valid number; %s is the section
    const char *plural;      // "<section>: Only <count> <plural> are supported"; null: silent
};
// N of section, or 0 when the section is not one to store: a missing, zero or
// negative number (the unknown diagnostic, *result 0: the line fails) or one
// above count (the "Only" diagnostic, *result 1: the line is accepted and
// ignored).
int32_t CONFIG_SectionNumber(const struct NumberedSection *ns, const char *section, int *result);
