#pragma once
// The telemetry monitor's screen layouts, objects and state.
#include <stdint.h>
#include "gui/gui.h"
#include "telemetry.h"

// One element of a screen: bits 0-3 of row_type its list row, bits 4-7 its
// kind; width 0 is as wide as the text; source is a value identifier, a
// header word code or a row number by kind. A source of 0 ends a list.
struct telem_layout {
    uint8_t row_type;
    uint8_t x;
    uint8_t width;
    uint8_t source;
};
// One screen: the header line's elements, the rows' elements, the number of
// rows and the lines each row takes.
struct telem_layout2 {
    const struct telem_layout *header;
    const struct telem_layout *layout;
    uint8_t num_items;
    uint8_t row_height;
};

enum TeleMetryMonitorType { telemetry_basic = 0, telemetry_gps = 1, telemetry_off = 2 };

#define TELEM_MON_HEADERS 7
#define TELEM_MON_BOXES 31

struct telemtest_obj {
    guiLabel_t msg;   // shown alone when the protocol has no telemetry
    guiLabel_t header[TELEM_MON_HEADERS];
    guiLabel_t box[TELEM_MON_BOXES];   // element k of a list uses box[k]
    guiScrollable_t scrollable;
};
struct telemtest_page {
    TelemetryRecord telem;   // the values at the last refresh
    struct LabelDesc font;   // the value style: "tiny" in a square box
};

// The screen shown first (the family's own) and the refresh count, as at
// start-up.
void PAGE_ResetTelemtestPage(void);
