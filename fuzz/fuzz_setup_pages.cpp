// Arbitrary bytes as the records the setup pages show: the model's timers
// and telemetry alarms, the transmitter settings and the received telemetry
// (as broken files and frames could leave them). The timer, telemetry and
// transmitter config pages are built, every row shown and drawn, the monitor
// refreshed on both its screens; nothing may overrun or misbehave.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "buttons.h"
#include "config/display.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"
#include "telemetry.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char dir[4096];
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof(dir), "%s/fuzz_setup_pagesXXXXXX", base && *base ? base : P_tmpdir);
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
    CONFIG_ReadDisplay();   // no theme file: the defaults
    return 0;
}

// Copies the next bytes of the input over a record (what is left of them).
struct Input {
    const uint8_t *data;
    size_t size;
    void fill(void *record, size_t n)
    {
        size_t k = size < n ? size : n;
        memcpy(record, data, k);
        data += k;
        size -= k;
    }
};

static void show_every_row(guiScrollable_t *s)
{
    if (!(s->header.flags & OBJ_USED))
        return;   // the page shows its message only
    for (int r = 0; r < s->item_count; r++)
        GUI_ShowScrollableRowCol(s, r, 0);
    GUI_DrawScreen();
}

static void press_right(void)
{
    gui.buttons = CHAN_ButtonMask(BUT_RIGHT);
    BUTTON_Handler();
    gui.buttons = 0;
    BUTTON_Handler();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Input in = {data + 1, size - 1};
    clear_model(1);
    clear_transmitter();
    MCU_InitModules();
    TELEMETRY_Init();
    // VUZE with its telemetry on (the option's first value), or no protocol:
    // the telemetry pages show their message.
    Model.protocol = (data[0] & 0x80) ? PROTOCOL_NONE : PROTOCOL_VUZE;
    PROTOCOL_Load(1);
    Model.mixer_mode = (data[0] & 1) ? MIXER_STANDARD : MIXER_ADVANCED;
    Model.type = (data[0] & 2) ? MODELTYPE_HELI : MODELTYPE_PLANE;
    TELEMETRY_SetType((data[0] >> 2) % 3);
    in.fill(Model.timer, sizeof(Model.timer));
    in.fill(Model.telem_alarm, sizeof(Model.telem_alarm));
    in.fill(Model.telem_alarm_val, sizeof(Model.telem_alarm_val));
    in.fill(&Model.telem_flags, sizeof(Model.telem_flags));
    in.fill(&Transmitter, offsetof(TransmitterRecord, ignore_src));
    Transmitter.language = 0;   // no language files here
    in.fill(&Transmitter.auto_dimmer, sizeof(Transmitter.auto_dimmer));
    in.fill(&Transmitter.countdown_timer_settings, sizeof(Transmitter.countdown_timer_settings));
    in.fill(&Telemetry.gps, sizeof(Telemetry.gps));
    in.fill(Telemetry.value, sizeof(Telemetry.value));
    for (int i = 0; i < TELEM_UPDATE_SIZE; i++)
        Telemetry.updated[i] = 0xFFFFFFFF;

    BUTTON_Init();
    GUI_RemoveAllObjects();
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    PAGE_PushByID(PAGEID_TIMER, 0);
    show_every_row(&gui_objs.u.timer.scrollable);
    PAGE_Pop();
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    show_every_row(&gui_objs.u.telemcfg.scrollable);
    PAGE_Pop();
    PAGE_PushByID(PAGEID_TXCFG, 0);
    show_every_row(&gui_objs.u.tx.scrollable);
    PAGE_Pop();
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    for (int screen = 0; screen < 2; screen++) {
        for (int i = 0; i < 4; i++)
            PAGE_Event();
        show_every_row(&gui_objs.u.telemtest.scrollable);
        press_right();   // the GPS screen next
    }
    PAGE_Pop();
    return 0;
}
