#pragma once
// Shared by the model file's reader, writer and store (config/model_*.cpp)
// and by nothing else: the file's words, its limits and the two halves the
// store calls.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "config/atomic_file.h"
#include "config/model_record.h"
#include "inputs.h"

#define SRC_NAME_LEN INPUT_NAME_LEN
#define ICON_PREFIX "modelico/"
#define ICON_PREFIX_LEN 9
#define LAYOUT_SECTION "gui-128x64"
#define MAX_BOX_SRC BOX_SRC_LAST                // 54: Virt10 as a box source
#define MAX_BAR_SRC NUM_CHANNELS               // 22

extern const char *const MODELTYPE_WORDS[MODELTYPE_MULTI + 1];
extern const char *const TEMPLATE_WORDS[MIXERTEMPLATE_MAX + 1];
extern const char *const MUX_WORDS[MUX_LAST];
extern const char *const CURVE_WORDS[CURVE_MAX + 1];
extern const char *const TIMER_WORDS[TIMER_LAST];
extern const char *const SAFETY_WORDS[SAFE_MAX + 1];
extern const char *const PPMIN_WORDS[PPM_IN_SOURCE + 1];
#define NWORDS(t) ((int)(sizeof(t) / sizeof((t)[0])))

// Index of value in a word table by plain match, -1 when absent.
int MODEL_WordIndex(const char *const *table, int count, const char *value);
// Word of idx, or null for an index outside the table (never written).
const char *MODEL_WordAt(const char *const *table, int count, unsigned idx);
// Name of page id as quick-page lines spell it; null past the last page.
const char *MODEL_QuickPageName(int id);

// Bounded copy of a fixed text field that may lack its NUL.
static inline const char *MODEL_FieldText(char *buf, const char *field, size_t field_len)
{
    size_t n = strnlen(field, field_len - 1);
    memcpy(buf, field, n);
    buf[n] = '\0';
    return buf;
}

// Reads a model or template file into Model. Returns the reader's result
// (0 all lines good, n the first bad line, -1 the file is missing) or -2 when
// the file exists but could not be opened or read; *auto_map tells whether
// the file asked for "automap".
int MODEL_ReadFile(const char *path, uint8_t *auto_map);
// Writes m in the file's canonical form.
void MODEL_Write(struct CfgWriter *w, ModelRecord *m);
