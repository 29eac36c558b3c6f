#pragma once
// Shared by the protocol fuzz targets: every telemetry text of what the
// received frames left in the record, into buffers of the documented size.
#include "telemetry.h"

// The value, name and short name of each of the first 64 ids, read as the
// family's.
static inline void fuzz_format_telemetry(int family)
{
    char str[TELEM_STR_LEN];
    TELEMETRY_SetType(family);
    for (unsigned id = 0; id < 64; id++) {
        TELEMETRY_GetValueStr(str, id);
        TELEMETRY_Name(str, id);
        TELEMETRY_ShortName(str, id);
    }
}
