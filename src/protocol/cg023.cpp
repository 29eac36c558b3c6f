// CG023 and YD-829: quadcopters with XN297 receivers, through the nRF24L01's
// XN297 emulation. One RF channel from the id, 15-byte packets with a type
// byte, the two-byte id and stick bytes; twenty bind packets on channel 45
// at every start, then flight packets every period.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_DYNTRIM };
enum { FORMAT_CG023 = 0, FORMAT_YD829, FORMAT_LAST = FORMAT_YD829 };
enum { DYNTRIM_OFF = 0, DYNTRIM_ON, DYNTRIM_LAST = DYNTRIM_ON };

enum Cg023Phase { CG023_START = 0, CG023_BIND, CG023_DATA };

#define PACKET_SIZE     15
#define FIRST_DELAY_US  500
#define PERIOD_CG023_US 8200
#define PERIOD_YD829_US 4100
#define BIND_PACKETS    20
#define BIND_CHANNEL    45
#define BIND_TYPE       0xAA
#define FLIGHT_TYPE     0x55
#define CHANNEL_BASE    125          // RF channel = txid byte 0 - 125

static const char *const cg023_opts[] = {
    "Format", "CG023", "YD-829", nullptr,
    "Dyn Trims", "Off", "On", nullptr,
    nullptr
};

static const struct NrfProtoFacts facts = {9, 9, 1, cg023_opts};

static const uint8_t address[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

static uint8_t packet[PACKET_SIZE];
static uint8_t txid[2];
static uint8_t rf_channel;
static uint8_t format;
static uint8_t dyn_trims;
static uint16_t period;
static uint8_t bind_counter;
static Cg023Phase phase;

// The stick scales read the channel as it is, so a stick past 100 % goes on
// past the range's end; the result is held to a byte rather than wrapping
// (a throttle below -100 % would otherwise come out near full).
static uint8_t stick(int ch, int32_t a, int32_t b)
{
    int32_t v = NRFPROTO_ScaleValue(Channels[ch - 1], a, b);
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static uint8_t flags()
{
    if (format == FORMAT_YD829)
        return 0x08 | NRFPROTO_Flag(6, 0x01) | NRFPROTO_Flag(7, 0x80) | NRFPROTO_Flag(8, 0x40)
               | NRFPROTO_Flag(9, 0x20);
    return 0x40 | NRFPROTO_Flag(5, 0x10) | NRFPROTO_Flag(6, 0x01) | NRFPROTO_Flag(7, 0x08)
           | NRFPROTO_Flag(8, 0x04) | NRFPROTO_Flag(9, 0x02);
}

static void build_packet(uint8_t bind)
{
    packet[0] = bind ? BIND_TYPE : FLIGHT_TYPE;
    packet[1] = txid[0];
    packet[2] = txid[1];
    packet[3] = 0;
    packet[4] = 0;
    packet[5] = stick(3, 0, 255);                                    // throttle
    packet[6] = Channels[3] <= 0 ? stick(4, 60, -60) : stick(4, 68, 188);   // rudder
    packet[7] = stick(2, 187, 67);                                   // elevator
    packet[8] = stick(1, 67, 187);                                   // aileron
    packet[9] = 0x20;
    if (dyn_trims == DYNTRIM_ON) {
        packet[10] = stick(4, 16, 48);
        packet[11] = stick(2, 96, 32);
        packet[12] = stick(1, 96, 32);
    } else {
        packet[10] = 0x20;
        packet[11] = 0x40;
        packet[12] = 0x40;
    }
    packet[13] = flags();
    packet[14] = 0;
    if (format == FORMAT_YD829)
        packet[8] = (uint8_t)(-packet[8] - 2);                       // mirrored aileron
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : rf_channel);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFPROTO_WritePower();
}

static uint16_t cg023_callback()
{
    switch (phase) {
    case CG023_START:
        phase = CG023_BIND;
        break;
    case CG023_BIND:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = CG023_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case CG023_DATA:
        send_packet(0);
        break;
    }
    return period;
}

// With no fixed id the id follows the whole model and transmitter records,
// so it changes with any edit of either.
static void initialize_txid()
{
    uint32_t t;
    if (Model.fixed_id) {
        uint8_t id[4];
        for (int i = 0; i < 4; i++)
            id[i] = (Model.fixed_id >> (8 * i)) & 0xFF;
        t = Crc(id, sizeof(id));
    } else {
        t = Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter));
    }
    txid[0] = (t & 0x3F) | 0x80;
    if (txid[0] == BIND_TYPE)
        txid[0] = 0xAB;
    txid[1] = (t >> 8) & 0xFF;
    rf_channel = txid[0] - CHANNEL_BASE;
}

static void cg023_init()
{
    NRFPROTO_XN297Begin(address, 5, 0);
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, 0x07);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_LAST);
    dyn_trims = NRFPROTO_Option(PROTOOPTS_DYNTRIM, DYNTRIM_LAST);
    bind_counter = BIND_PACKETS;
    initialize_txid();
    cg023_init();
    phase = CG023_START;
    period = format == FORMAT_YD829 ? PERIOD_YD829_US : PERIOD_CG023_US;
    PROTOCOL_SetBindState((uint32_t)period * BIND_PACKETS / 1000);
    CLOCK_StartTimer(FIRST_DELAY_US, cg023_callback);
}

uintptr_t CG023_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return NRFPROTO_Cmds(cmd, &facts);
    }
}
