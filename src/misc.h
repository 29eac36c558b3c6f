#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Pure helpers: CRC-32, UTF-8 decoding, the LFSR random generator and string
// helpers. The handset's waits are in misc_waits.h.

#define LFSR_FEEDBACK 0x80200003u
#define LFSR_INTAP (32 - 1)
#define TEMPSTRING_SIZE 400

extern uint32_t rand_seed;
extern char tempstring[TEMPSTRING_SIZE];

// CRC-32 of IEEE 802.3 (reflected, 0xEDB88320), bit by bit.
uint32_t Crc(const void *buffer, uint32_t size);
// Decodes one character; null (and *ch untouched) on an impossible first byte.
// Never reads past a terminating NUL: a cut sequence ends before the NUL.
const char *utf8_to_u32(const char *str, uint32_t *ch);
size_t strlcpy(char *dst, const char *src, size_t bufsize);
// strlcpy that cuts only between UTF-8 characters: a character that does not
// fit whole is left out, so the copy stays valid UTF-8. Returns the length
// copied.
size_t utf8_strlcpy(char *dst, const char *src, size_t bufsize);
void tempstring_cpy(const char *src);
// Whole-string decimal value; 0 for left-over text, an empty string or a value
// outside int.
int exact_atoi(const char *str);
int fexists(const char *file);
// fopen for reading that never blocks and never reads a device: only a
// regular file opens (a FIFO, a device or a link to one gives null with errno
// EINVAL), close-on-exec so no child process inherits it. mode "r" or "rb".
FILE *fopen_regular(const char *path, const char *mode);
void update_lfsr(uint32_t *lfsr, uint8_t b);
uint32_t rand32_r(uint32_t *seed, uint8_t update);
uint32_t rand32(void);
