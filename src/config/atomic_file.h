#pragma once
#include <stdio.h>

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
