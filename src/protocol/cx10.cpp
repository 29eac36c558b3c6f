// CX10: small quadcopters with XN297 receivers, through the nRF24L01's XN297
// emulation. Eight receiver variants share one packet skeleton (type byte,
// four-byte id, four 16-bit sticks in 1000 .. 2000, flag bytes) and differ
// in length, stick directions, flag bits, hop channels, period and bind:
// Blue-A binds by a handshake the receiver answers, the others send four
// bind packets and fly.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"

enum { PROTOOPTS_FORMAT = 0 };
enum Cx10Format {
    CX10_GREEN = 0, CX10_BLUE_A, CX10_DM007, CX10_Q282, CX10_JC3015_1, CX10_JC3015_2, CX10_MK33041,
    CX10_Q242, CX10_FORMATS
};

enum Cx10Phase { CX10_START = 0, CX10_BIND, CX10_HANDSHAKE, CX10_DATA };

#define MAX_PACKET_SIZE  21
#define FIRST_DELAY_US   500
#define LISTEN_DELAY_US  300        // after a Blue-A bind packet, before listening
#define BIND_PACKETS     4
#define BIND_CHANNEL     2
#define NUM_HOPS         4
#define BIND_TYPE        0xAA
#define FLIGHT_TYPE      0x55
#define ANSWER_BOUND     1          // byte 9 of the Blue-A receiver's answer once bound

// Stick directions.
#define REV_AIL 0x01
#define REV_ELE 0x02
#define REV_RUD 0x04

// A flag bit set when output channel `ch` (1-based) is above 0, or, with
// AT_OR_BELOW_0 in ch, when it is at or below 0.
#define AT_OR_BELOW_0 0x80
struct ChannelBit {
    uint8_t ch;
    uint8_t bit;
};

#define RATE_FROM_CH5 0xFF          // rate_base: the rate comes from channel 5

struct FormatRow {
    uint8_t size;                   // packet length
    uint8_t sticks;                 // first stick byte
    uint16_t period_us;
    uint8_t reverse;                // REV_* sticks sent as 3000 - v
    uint8_t rate_base;              // RATE_FROM_CH5, or the fixed value replacing the rate
    ChannelBit rate_bits[2];        // ORed into the rate byte
    uint8_t second_flags;           // 1: byte 14 carries flag_bits
    ChannelBit flag_bits[7];
    const uint8_t *tail;            // bytes 15-20, or null
};

static const uint8_t q282_tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00};
static const uint8_t q242_tail[6] = {0x10, 0x10, 0x00, 0x00, 0x00, 0x00};

static const FormatRow formats[CX10_FORMATS] = {
    // Green
    {15, 5, 1316, REV_ELE | REV_RUD, RATE_FROM_CH5, {}, 0, {}, nullptr},
    // Blue-A
    {19, 9, 6000, REV_ELE | REV_RUD, RATE_FROM_CH5, {{7 | AT_OR_BELOW_0, 0x10}, {8, 0x08}}, 0, {}, nullptr},
    // DM007
    {15, 5, 1316, REV_AIL | REV_ELE | REV_RUD, RATE_FROM_CH5, {{9, 0x04}}, 1, {{7, 0x04}, {8, 0x02}}, nullptr},
    // Q282
    {21, 5, 1316, REV_AIL | REV_ELE, 0x03, {{10, 0x80}}, 1,
     {{6, 0x80}, {5, 0x40}, {7, 0x10}, {9, 0x08}, {11, 0x04}, {12, 0x02}, {8, 0x21}}, q282_tail},
    // JC3015-1
    {15, 5, 1316, REV_AIL | REV_RUD, RATE_FROM_CH5, {}, 1, {{7, 0x08}, {8, 0x10}}, nullptr},
    // JC3015-2: channel 6 is handled in build_packet
    {15, 5, 1316, REV_AIL | REV_RUD, RATE_FROM_CH5, {}, 1, {{7, 0x08}}, nullptr},
    // MK33041
    {15, 5, 1316, REV_RUD, RATE_FROM_CH5, {{7, 0x80}, {10, 0x04}}, 1, {{8, 0x01}, {9, 0x20}}, nullptr},
    // Q242
    {21, 5, 1316, REV_AIL | REV_ELE, 0x02, {{10, 0x80}}, 1,
     {{6, 0x80}, {5, 0x40}, {8, 0x10}, {9, 0x08}, {11, 0x04}, {12, 0x02}, {7, 0x01}}, q242_tail},
};

static const char *const cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr
};

static const uint8_t address[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

static uint8_t packet[MAX_PACKET_SIZE];
static uint8_t packet_size;
static uint16_t packet_period;
static Cx10Phase phase;
static Cx10Phase bind_phase;
static uint16_t bind_counter;
static uint8_t current_chan;
static uint8_t txid[4];
static uint8_t rf_chans[NUM_HOPS];
static uint8_t format;
static const FormatRow *row;

static int32_t clamped(int ch)
{
    int32_t v = Channels[ch];
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

static uint16_t convert_channel(int ch, uint8_t reversed)
{
    uint16_t v = (uint16_t)(clamped(ch) * 500 / 10000 + 1500);
    return reversed ? 3000 - v : v;
}

static void put16(uint8_t *p, uint16_t v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}

static uint8_t channel_bits(const ChannelBit *bits, int n)
{
    uint8_t out = 0;
    for (int i = 0; i < n && bits[i].bit; i++) {
        int32_t v = Channels[(bits[i].ch & ~AT_OR_BELOW_0) - 1];
        if ((bits[i].ch & AT_OR_BELOW_0) ? v <= 0 : v > 0)
            out |= bits[i].bit;
    }
    return out;
}

static void build_packet(uint8_t bind)
{
    uint8_t o = row->sticks;
    packet[0] = bind ? BIND_TYPE : FLIGHT_TYPE;
    memcpy(&packet[1], txid, 4);
    put16(&packet[o], convert_channel(0, row->reverse & REV_AIL));
    put16(&packet[o + 2], convert_channel(1, row->reverse & REV_ELE));
    put16(&packet[o + 4], convert_channel(2, 0));
    put16(&packet[o + 6], convert_channel(3, row->reverse & REV_RUD));
    if (Channels[5] > 0)
        packet[o + 7] |= 0x10;

    uint8_t rate = row->rate_base;
    if (rate == RATE_FROM_CH5)
        rate = Channels[4] <= 0 ? 0 : Channels[4] < 5000 ? 1 : 2;
    packet[o + 8] = rate | channel_bits(row->rate_bits, 2);

    if (row->second_flags) {
        packet[14] = channel_bits(row->flag_bits, 7);
        if (format == CX10_JC3015_2 && Channels[5] > 5000) {
            packet[14] |= 0x10;
            packet[12] &= ~0x10;    // channel 6 moves out of the rudder byte
        }
    }
    if (row->tail)
        memcpy(&packet[15], row->tail, 6);
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    uint8_t chan = bind ? BIND_CHANNEL : rf_chans[current_chan];
    PROTO_PrintPacket(packet, packet_size, "chan 0x%02x, bind %d, data", chan, bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chan);
    if (!bind)
        current_chan = (current_chan + 1) & (NUM_HOPS - 1);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, packet_size);
    NRFPROTO_WritePower();
}

// Blue-A: a bind packet, then listen for the receiver's answer until the next
// period. The answer is read into the packet itself: its bytes 5-8 and 18,
// which the packet builder never writes, travel in every later packet (the
// receiver sees its own bytes echoed while the handshake goes on). An answer
// whose byte 9 says bound ends the handshake.
static void handshake()
{
    if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_RX_DR) {
        XN297_ReadPayload(packet, packet_size);
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        if (packet[9] == ANSWER_BOUND)
            phase = CX10_BIND;
        return;
    }
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    send_packet(1);
    _usleep(LISTEN_DELAY_US);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_FlushRx();
    NRF24L01_SetTxRxMode(RX_EN);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP
                    | NRF24L01_CONFIG_PRIM_RX);
}

static uint16_t cx10_callback()
{
    switch (phase) {
    case CX10_START:
        phase = bind_phase;
        break;
    case CX10_BIND:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = CX10_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case CX10_HANDSHAKE:
        handshake();
        break;
    case CX10_DATA:
        send_packet(0);
        break;
    }
    return packet_period;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    txid[0] = s >> 24;
    txid[1] = ((s >> 16) & 0xFF) % 48;
    txid[2] = (s >> 8) & 0xFF;
    txid[3] = s & 0xFF;
    if (format == CX10_Q282 || format == CX10_Q242) {
        uint8_t base = format == CX10_Q282 ? 70 : 72;
        for (int i = 0; i < NUM_HOPS; i++)
            rf_chans[i] = base + 2 * i;
    } else {
        rf_chans[0] = (txid[0] & 0x0F) + 3;
        rf_chans[1] = (txid[0] >> 4) + 22;
        rf_chans[2] = (txid[1] & 0x0F) + 45;
        rf_chans[3] = (txid[1] >> 4) + 64;
    }
}

static void cx10_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(address, 5);
    XN297_SetRXAddr(address, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, packet_size);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, 0x07);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
    NRF24L01_DetectBK2421(BK2421_SET_1, BK2421_REPORT_BOTH, nullptr);
}

static void initialize()
{
    CLOCK_StopTimer();
    int16_t opt = Model.proto_opts[PROTOOPTS_FORMAT];
    format = opt >= 0 && opt < CX10_FORMATS ? (uint8_t)opt : (uint8_t)CX10_GREEN;
    row = &formats[format];
    packet_size = row->size;
    packet_period = row->period_us;
    // Bytes no format writes stay 0, whatever ran before.
    memset(packet, 0, sizeof(packet));
    if (format == CX10_BLUE_A) {
        bind_phase = CX10_HANDSHAKE;
        bind_counter = 0;
        memset(&packet[5], 0xFF, 4);
        packet[9] = 0;
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    } else {
        bind_phase = CX10_BIND;
        bind_counter = BIND_PACKETS;
        PROTOCOL_SetBindState((uint32_t)packet_period * 436 / 100000);   // 4.36 periods
    }
    initialize_txid();
    cx10_init();
    current_chan = 0;
    phase = CX10_START;
    CLOCK_StartTimer(FIRST_DELAY_US, cx10_callback);
}

uintptr_t CX10_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 5;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)cx10_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
