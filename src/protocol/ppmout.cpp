// PPM output: the channels leave through the trainer port as a pulse train
// instead of over a radio module. Pulse widths come from four model options;
// the list is handed to the platform's PPM generator every 3 ms.
#include <stdint.h>
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/periph.h"

enum { CENTER_PW = 0, DELTA_PW = 1, NOTCH_PW = 2, PERIOD_PW = 3 };

#define MAX_CHANNELS      12
#define DEFAULT_CHANNELS  6
#define UNSET_CHANNELS    10     // reported while the options are still unset
#define PERIOD_US         3000

// Small step 10, held step 50 (high 16 bits); frame size 100 and 500.
static const char *const ppm_opts[] = {
    "Center PW", "1000", "1800", "3276810", nullptr,
    "Delta PW", "100", "700", "3276810", nullptr,
    "Notch PW", "100", "500", "3276810", nullptr,
    "Frame Size", "10000", "30000", "32768100", nullptr,
    nullptr
};

static const int16_t defaults[4] = { 1100, 400, 400, 22500 };

static volatile uint16_t pulses[MAX_CHANNELS + 1];   // widths in us, then 0
static uint8_t num_channels;

// A model that never used PPM has all options 0 (a protocol change clears them).
static void apply_defaults()
{
    if (Model.proto_opts[CENTER_PW] == 0) {
        for (int i = 0; i < 4; i++)
            Model.proto_opts[i] = defaults[i];
    }
}

static uint16_t ppmout_cb()
{
    int32_t center = Model.proto_opts[CENTER_PW];
    int32_t delta = Model.proto_opts[DELTA_PW];
    for (int i = 0; i < num_channels; i++)
        pulses[i] = (uint16_t)(Channels[i] * delta / 10000 + center);
    pulses[num_channels] = 0;
    PPM_Enable((unsigned)Model.proto_opts[NOTCH_PW], pulses);
    return PERIOD_US;
}

static int channel_count()
{
    const int16_t *o = Model.proto_opts;
    if (o[CENTER_PW] == 0)
        return UNSET_CHANNELS;
    // Widths from a hand-edited file may be negative: a sum of 0 or less has
    // no meaning as a slot width and must not be divided by.
    int32_t slot = (int32_t)o[CENTER_PW] + o[DELTA_PW] + o[NOTCH_PW];
    if (slot <= 0)
        return MAX_CHANNELS;
    int32_t n = ((int32_t)o[PERIOD_PW] - o[NOTCH_PW]) / slot;
    return n < 0 || n > MAX_CHANNELS ? MAX_CHANNELS : (int)n;
}

static void initialize()
{
    CLOCK_StopTimer();
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)    // the port is a trainer input
        return;
    PWM_Initialize();
    num_channels = Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
    apply_defaults();
    CLOCK_StartTimer(1000, ppmout_cb);
}

uintptr_t PPMOUT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT: PWM_Stop(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return (uintptr_t)channel_count();
    case PROTOCMD_DEFAULT_NUMCHAN: return DEFAULT_CHANNELS;
    case PROTOCMD_GETOPTIONS: apply_defaults(); return (uintptr_t)ppm_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
