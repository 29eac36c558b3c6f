#pragma once
#include <stdio.h>

// Atomic settings file writer: output goes to a temporary file of this
// process's own beside the file; close checks every write, flushes, syncs and
// renames it over the file. On any failure the old file stays untouched, the
// temporary file is removed and close returns 0. A file that is a symbolic
// link is replaced at the link's target (the link stays); a replaced file
// keeps its permission bits; a read-only file is never replaced.
#define CFG_PATH_LEN 64
#define CFG_TARGET_LEN 512
struct CfgWriter {
    FILE *fh;
    int error;                     // a write failed (sticky)
    char path[CFG_PATH_LEN];       // as given
    char target[CFG_TARGET_LEN];   // the file replaced
    char tmp[CFG_TARGET_LEN + 24];
};
int CONFIG_WriterOpen(struct CfgWriter *w, const char *path);   // 1, or 0 (nothing created)
void CONFIG_WriterPrintf(struct CfgWriter *w, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int CONFIG_WriterClose(struct CfgWriter *w);                   // 1 when the file was replaced
