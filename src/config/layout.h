#pragma once
// The model record's main-page layout element and the words the model file
// and the pages share for element types, transmit powers and swash types.
#include <stdint.h>
#include "config/model_record.h"   // struct elem, TXPOWER_LAST, SWASH_TYPE_LAST

enum ElemType {
    ELEM_SMALLBOX = 0, ELEM_BIGBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_HTRIM,
    ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER,
    ELEM_LAST,   // 9
};
// Box sources: 0 none, 1-4 timers, 5-32 telemetry values, 33-54 channels.
#define BOX_SRC_TELEM1 5
#define BOX_SRC_CHAN1  33
#define BOX_SRC_LAST   54
// Bar graph sources: 1-22 are the channels.
#define BAR_SRC_CHAN1  1
// Quick pages hold the page ids 2 (model menu) to 15 (range test): the pages
// that open without an argument from another page. Anything else is an
// empty slot.
#define QUICKPAGE_FIRST 2
#define QUICKPAGE_LAST  15

// Bytes 0-3 of an element as one little-endian word: x bits 0-8, y bits
// 9-17, type bits 18-21, source bits 24-31.
static inline uint32_t ELEM_Word(const struct elem *e)
{
    return e->blob[0] | (e->blob[1] << 8) | ((uint32_t)e->blob[2] << 16);
}
static inline unsigned ELEM_X(const struct elem *e) { return ELEM_Word(e) & 0x1FF; }
static inline unsigned ELEM_Y(const struct elem *e) { return (ELEM_Word(e) >> 9) & 0x1FF; }
static inline unsigned ELEM_TYPE(const struct elem *e) { return (ELEM_Word(e) >> 18) & 0x0F; }
static inline int ELEM_USED(const struct elem *e) { return ELEM_X(e) != 0 || ELEM_Y(e) != 0; }
static inline void ELEM_SetPos(struct elem *e, unsigned x, unsigned y, unsigned type)
{
    uint32_t w = (x & 0x1FF) | ((y & 0x1FF) << 9) | ((type & 0x0F) << 18);
    e->blob[0] = (uint8_t)w;
    e->blob[1] = (uint8_t)(w >> 8);
    e->blob[2] = (uint8_t)(w >> 16);
}

// The words of the model file, untranslated; the pages show them through _tr.
extern const char *const ELEM_Names[ELEM_LAST];          // "Small-box" ... "TxPower"
extern const char *const TXPOWER_Names[TXPOWER_LAST];    // "100uW" ... "150mW"
extern const char *const SWASH_Names[SWASH_TYPE_LAST];   // "None", "120", "120X", "140", "90"
