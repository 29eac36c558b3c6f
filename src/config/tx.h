#pragma once
#include <stdint.h>
#include <stdio.h>
#include "config/tx_record.h"

// Transmitter settings "tx.ini", and the helpers every settings file of
// config/ shares: the integer rules and the atomic file writer.

// Start-up: defaults, "hardware.ini", "tx.ini", checksum, "media/voice.ini".
void CONFIG_LoadTx(void);
// Writes Transmitter to "tx.ini" atomically; 1, or 0 on failure (old file kept).
int CONFIG_WriteTx(void);
// Writes "tx.ini" when Transmitter changed since the last load or successful
// save; 1 when nothing needed writing or the write succeeded, 0 on failure
// (the next call tries again). A "tx.ini" that existed but could not be
// opened or read at load is never replaced: the call then gives 0.
int CONFIG_SaveTxIfNeeded(void);
// INI callback of "tx.ini"; user is the TransmitterRecord being filled.
int CONFIG_TxIniHandler(void *user, const char *section, const char *name, const char *value);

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

// Atomic settings file writer: output goes to "<path>.tmp"; close checks every
// write, flushes, syncs and renames it over path. On any failure the old file
// stays untouched, the temporary file is removed and close returns 0.
#define CFG_PATH_LEN 64
struct CfgWriter {
    FILE *fh;
    int error;                     // a write failed (sticky)
    char path[CFG_PATH_LEN];
    char tmp[CFG_PATH_LEN + 4];
};
int CONFIG_WriterOpen(struct CfgWriter *w, const char *path);   // 1, or 0 (nothing created)
void CONFIG_WriterPrintf(struct CfgWriter *w, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int CONFIG_WriterClose(struct CfgWriter *w);                   // 1 when the file was replaced
