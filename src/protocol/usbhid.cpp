// USB joystick: the handset shows up as a game controller instead of driving
// a radio. Eight channels become signed axis bytes and four more the button
// bits of a 9-byte report, handed to the USB layer every 50 ms.
#include <stdint.h>
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/periph.h"

#define REPORT_LEN     9
#define REPORT_AXES       8
#define REPORT_BUTTONS    4
#define FIRST_DELAY_US 1000
#define PERIOD_US      50000
#define MAX_CHANNELS   PROTO_MAX_CHANNELS
#define DEFAULT_CHANNELS 6

static int8_t packet[REPORT_LEN];
static uint8_t num_channels;

static int8_t axis(int32_t value)
{
    int32_t v = value / 100;        // percent, truncated toward zero
    return (int8_t)(v > 127 ? 127 : v < -127 ? -127 : v);
}

static void build_report()
{
    for (int i = 0; i < REPORT_AXES; i++)
        packet[i] = i < num_channels ? axis(Channels[i]) : 0;
    uint8_t buttons = 0;
    // A button exists only when the model sends its channel: a four-channel
    // model has no buttons, whatever the unused channels hold.
    for (int i = 0; i < REPORT_BUTTONS; i++) {
        if (REPORT_AXES + i < num_channels && Channels[REPORT_AXES + i] / 100 > 0)
            buttons |= 1 << i;
    }
    packet[REPORT_AXES] = (int8_t)buttons;
}

static uint16_t usbhid_cb()
{
    // The USB layer still holds the last report: skip this one rather than
    // overwrite a transfer in progress.
    if (PrevXferComplete) {
        build_report();
        HID_Write(packet, REPORT_LEN);
    }
    return PERIOD_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    num_channels = Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
    PrevXferComplete = 1;
    HID_Enable();
    CLOCK_StartTimer(FIRST_DELAY_US, usbhid_cb);
}

uintptr_t USBHID_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT: HID_Disable(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return DEFAULT_CHANNELS;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
