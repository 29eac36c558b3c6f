// Joysway boats and cars over the A7105: four channels in a 16-byte packet
// every 6 ms, transmit only. Odd packets go out on one fixed channel, even
// ones step through 21 channels; every 254 packets a pair under the common
// bind id invites a receiver to bind, so no bind dialog is ever needed.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "protocol/tx_id.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

#define PACKET_LEN     16
#define MAX_CHANNELS   4
#define BIND_ID        0x5475C52Au
#define CYCLE          254        // packets between two bind pairs
#define FIXED_CH       0x30
#define BIND_CH        0x0A
#define HOP_FIRST      0x30
#define HOP_END        0x45       // one past the last hop channel
#define PERIOD_US      6000
#define FIRST_DELAY_US 2400
#define UNUSED_VALUE   100        // channel byte of a channel the model does not send

// Register set-up after every reset; 0xFF marks a register left alone.
static const uint8_t A7105_regs[] = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF5, 0x00, 0x15,
    0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80, 0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F,
    0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A, 0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0x00,
};
#define REG_SKIP 0xFF

static uint32_t id;
static uint8_t packet[PACKET_LEN];
static uint8_t counter;
static uint8_t next_ch;

// The IF filter calibration under chip_id, then the VCO current and band
// settings. The first one after the register set-up reads A7105_02_CALC once
// before it waits.
static int calibrate(uint32_t chip_id, int read_first)
{
    A7105_WriteID(chip_id);
    A7105_Strobe(A7105_PLL);
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (read_first)
        A7105_ReadReg(A7105_02_CALC);
    if (!A7105_WaitCalibration())
        return 0;
    A7105_Strobe(A7105_STANDBY);
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF)
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x09);
    return 1;
}

static int joysway_setup()
{
    counter = 0;
    next_ch = HOP_FIRST;
    for (uint8_t reg = 0; reg < sizeof(A7105_regs); reg++) {
        if (A7105_regs[reg] != REG_SKIP)
            A7105_WriteReg(reg, A7105_regs[reg]);
    }
    if (!calibrate(BIND_ID, 1) || !calibrate(id, 0))
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static uint8_t channel_byte(int i, uint8_t num_channels)
{
    if (i >= num_channels)
        return UNUSED_VALUE;
    int32_t v = Channels[i] * 102 / 10000;
    if (v < -102)
        return 0;
    v += 102;
    return v > 255 ? 255 : (uint8_t)v;
}

static void build_packet()
{
    uint8_t n = Model.num_channels < 1 ? 1 : Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
    packet[0] = counter == 0 ? 0xDD : 0xFF;
    packet[1] = id >> 24;
    packet[2] = (id >> 16) & 0xFF;
    packet[3] = (id >> 8) & 0xFF;
    packet[4] = id & 0xFF;
    packet[5] = 0x00;
    packet[6] = channel_byte(0, n);
    packet[7] = channel_byte(1, n);
    packet[8] = 100;
    packet[9] = 100;
    packet[10] = channel_byte(2, n);
    packet[11] = channel_byte(3, n);
    packet[12] = 100;
    packet[13] = 100;
    packet[14] = counter == 0 ? 0x30 : 0xAA;
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_LEN - 1; i++)
        sum += packet[i];
    packet[15] = sum;
}

static uint16_t joysway_cb()
{
    uint8_t ch;
    if (counter == CYCLE) {
        counter = 0;
        A7105_WriteID(BIND_ID);
        ch = BIND_CH;
    } else if (counter == 2) {
        A7105_WriteID(id);
        ch = FIXED_CH;
    } else {
        ch = (counter & 1) ? FIXED_CH : next_ch;
    }
    if (!(counter & 1)) {
        if (++next_ch == HOP_END)
            next_ch = HOP_FIRST;
    }
    build_packet();
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(packet, PACKET_LEN, ch);
    counter++;
    return PERIOD_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    id = (PROTO_FixedIdSeed() >> 8) | 0xF8000000;
    if (!A7105_ResetAndSetup(joysway_setup, "Joysway"))
        return;
    CLOCK_StartTimer(FIRST_DELAY_US, joysway_cb);
}

uintptr_t JOYSWAY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
