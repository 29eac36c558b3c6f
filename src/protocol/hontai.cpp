// HonTai: three quadcopter receiver families. "Hontai" and "FQ777-951" speak
// through the nRF24L01's XN297 emulation, "JJRCX1" in plain nRF24L01 packets
// with the chip's own CRC. Every packet ends with a CRC-16/X-25; a short bind
// on channel 0 at every start hands the receiver the id, then 12-byte flight
// packets hop over three channels.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_HONTAI = 0, FORMAT_JJRCX1, FORMAT_FQ777_951, FORMAT_LAST = FORMAT_FQ777_951 };
enum HtPhase { HT_START = 0, HT_BIND, HT_DATA };

#define FLIGHT_SIZE    12
#define BIND_SIZE      10
#define CRC_LEN        2
#define ADDR_LEN       5
#define NUM_HOPS       3
#define CALLBACK_US    150
#define FIRST_DELAY_US 500
#define BIND_PACKETS   20
#define BIND_TIME_MS   3
#define BIND_CHANNEL   0
#define NUM_CHANNELS_MAX 11

static const char *const ht_opts[] = {
    "Format", "Hontai", "JJRCX1", "FQ777-951", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {NUM_CHANNELS_MAX, NUM_CHANNELS_MAX, 1, ht_opts};

static const uint8_t bind_addr[ADDR_LEN] = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};
static const uint8_t hops_xn297[NUM_HOPS] = {5, 25, 40};
static const uint8_t hops_jjrcx1[NUM_HOPS] = {10, 30, 45};

// Flight address bytes: one row per nibble of txid bytes 3 and 4.
static const uint8_t addr_vals[4][16] = {
    {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A, 0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A},
    {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2, 0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA},
    {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD, 0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9},
    {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B, 0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E},
};

static uint8_t packet[FLIGHT_SIZE];
static uint8_t txid[ADDR_LEN];
static uint8_t flight_addr[ADDR_LEN];
static uint8_t format;
static uint8_t phase;
static uint8_t counter;
static uint8_t hop;

// CRC-16/X-25: reflected polynomial 0x8408, from 0xFFFF, complemented.
static uint16_t crc_x25(const uint8_t *data, int len)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return (uint16_t)~crc;
}

static void put_crc(uint8_t *p, int len)
{
    uint16_t crc = crc_x25(p, len - CRC_LEN);
    p[len - 2] = crc & 0xFF;
    p[len - 1] = crc >> 8;
}

// The stick scale of these receivers: start and end are bytes taken as signed
// for the span. A start of 128 or more (a negative trim end, 240 for -16)
// takes the half-step offset, so a centred trim gives exactly 0.
static uint8_t ht_scale(int ch, uint8_t start, uint8_t end)
{
    int32_t range = (int8_t)end - (int8_t)start;
    if (range == 0)
        return start;
    int32_t round = range >= 0 ? 20000 / range : 0;
    if (start >= 128)
        round = 10000 / range;
    return (uint8_t)((int8_t)start + range * (NRFPROTO_Channel(ch) + 10000 + round) / 20000);
}

static void build_bind_packet()
{
    memset(packet, 0, BIND_SIZE);
    memcpy(packet, txid, ADDR_LEN);
    put_crc(packet, BIND_SIZE);
}

static void build_flight_packet()
{
    uint8_t *p = packet;
    memset(p, 0, FLIGHT_SIZE);
    p[3] = (uint8_t)(ht_scale(3, 0, 127) << 1);    // throttle
    p[4] = ht_scale(1, 63, 1);                      // aileron
    p[5] = ht_scale(2, 1, 63);                      // elevator
    p[6] = ht_scale(4, 63, 1);                      // rudder
    p[7] = ht_scale(1, 0xF0, 0x10);                 // trims -16 .. +16
    p[8] = ht_scale(4, 0xF0, 0x10);
    p[9] = ht_scale(2, 0xF0, 0x10);
    switch (format) {
    case FORMAT_HONTAI:
        p[0] = 0x0B;
        p[3] |= NRFPROTO_Flag(7, 0x01);
        p[4] |= NRFPROTO_Flag(10, 0x80) | NRFPROTO_Flag(9, 0x40);
        p[5] |= NRFPROTO_Flag(11, 0x80) | NRFPROTO_Flag(6, 0x40);
        p[6] |= NRFPROTO_Flag(8, 0x80);
        break;
    case FORMAT_JJRCX1:
        p[0] = NRFPROTO_Flag(5, 0x02);
        p[3] |= NRFPROTO_Flag(7, 0x01);
        p[4] |= 0x80;
        p[5] |= NRFPROTO_Flag(11, 0x80) | NRFPROTO_Flag(6, 0x40);
        p[6] |= NRFPROTO_Flag(8, 0x80);
        p[8] = (NRFPROTO_Flag(10, 1) ? 0xC2 : 0xC0) | NRFPROTO_Flag(9, 0x01);
        break;
    case FORMAT_FQ777_951:
        p[0] = NRFPROTO_Flag(7, 0x01) | NRFPROTO_Flag(8, 0x02);
        p[3] |= NRFPROTO_Flag(6, 0x01);
        p[4] |= 0xC0;
        p[6] |= NRFPROTO_Flag(9, 0x40);
        if ((p[4] & 0x3F) > 61 && (p[5] & 0x3F) < 3)
            p[5] |= 0x80;
        break;
    }
    put_crc(p, FLIGHT_SIZE);
}

static void send_packet(uint8_t bind)
{
    const uint8_t *hops = format == FORMAT_JJRCX1 ? hops_jjrcx1 : hops_xn297;
    uint8_t len = bind ? BIND_SIZE : FLIGHT_SIZE;
    uint8_t next = 0;
    if (bind) {
        build_bind_packet();
    } else {
        build_flight_packet();
    }
    if (format == FORMAT_JJRCX1)
        NRF24L01_SetTxRxMode(TX_EN);
    else
        XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop]);
        hop = (uint8_t)((hop + 1) % NUM_HOPS);
        next = hops[hop];
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    if (format == FORMAT_JJRCX1)
        NRF24L01_WritePayload(packet, len);
    else
        XN297_WritePayload(packet, len);
    NRFPROTO_WritePower();
    PROTO_PrintPacket(packet, len, "next chan 0x%02x, bind %d, data", next, bind);
}

static void set_address(const uint8_t *addr)
{
    if (format == FORMAT_JJRCX1)
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, ADDR_LEN);
    else
        XN297_SetTXAddr(addr, ADDR_LEN);
}

static uint16_t ht_callback()
{
    switch (phase) {
    case HT_START:
        phase = HT_BIND;
        break;
    case HT_BIND:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            set_address(flight_addr);
            phase = HT_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return CALLBACK_US;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    txid[0] = format == FORMAT_JJRCX1 ? 0x4B : 0x4C;
    txid[1] = format == FORMAT_JJRCX1 ? 0x59 : 0x4B;
    txid[2] = 0x3A;
    txid[3] = (s >> 8) & 0xFF;
    txid[4] = s & 0xFF;
    flight_addr[0] = addr_vals[0][txid[3] & 0x0F];
    flight_addr[1] = addr_vals[1][txid[3] >> 4];
    flight_addr[2] = addr_vals[2][txid[4] & 0x0F];
    flight_addr[3] = addr_vals[3][txid[4] >> 4];
    flight_addr[4] = 0x24;
}

static void ht_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    set_address(bind_addr);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    if (format == FORMAT_JJRCX1) {
        NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
        NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
        NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    } else {
        NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
        NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
        NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
        NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    }
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_LAST);
    counter = BIND_PACKETS;
    hop = 0;
    initialize_txid();
    ht_init();
    phase = HT_START;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, ht_callback);
}

uintptr_t HonTai_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
