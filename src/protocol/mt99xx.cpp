// MT99XX: a family of quadcopter receivers behind the XN297 emulation, five
// formats with their own stick layouts, flags and rates. A bind of 20
// packets at every start; then 9-byte flight packets on a 16-step hop table
// shifted by the id (LS114 and FY805 stay on one channel).
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_MT9916 = 0, FORMAT_H7, FORMAT_YZ, FORMAT_LS114, FORMAT_FY805, FORMAT_LAST = FORMAT_FY805 };
enum MtPhase { MT_START = 0, MT_BIND, MT_DATA };

#define PACKET_SIZE    9
#define ADDR_LEN       5
#define NUM_HOPS       16
#define FIRST_DELAY_US 500
#define BIND_PACKETS   20
#define MAX_CHANNELS   9
#define LS114_CHANNEL  45
#define FY805_CHANNEL  75
#define YZ_TRIM_PACKETS 24        // the YZ trim byte moves on after this many packets

static const char *const mt_opts[] = {
    "Format", "MT9916", "H7", "YZ i6S", "LS114", "FY805", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {MAX_CHANNELS, MAX_CHANNELS, 1, mt_opts};

static const uint8_t data_freq[NUM_HOPS] = {2, 72, 12, 62, 22, 52, 32, 42, 42, 32, 52, 22, 62, 12, 72, 2};
static const uint8_t h7_mys_byte[NUM_HOPS] = {1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 0, 16};
#define LS_MYS_LEN 24
static const uint8_t ls_mys_byte[LS_MYS_LEN] = {
    5, 21, 37, 6, 22, 38, 7, 23, 39, 0, 16, 32, 1, 17, 33, 2, 18, 34, 3, 19, 35, 4, 20, 36};
static const uint8_t yz_trims[3] = {0xA0, 0x20, 0x60};

// Per format: period, the three bind bytes after 0x20.
struct MtFormat {
    uint16_t period_us;
    uint8_t bind[3];
};
static const MtFormat formats[FORMAT_LAST + 1] = {
    {2625, {20, 3, 37}},     // MT9916
    {2625, {20, 3, 37}},     // H7
    {3125, {21, 5, 6}},      // YZ i6S
    {2625, {20, 5, 17}},     // LS114
    {2460, {21, 18, 23}},    // FY805
};

static const uint8_t bind_addr[ADDR_LEN] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

static uint8_t packet[PACKET_SIZE];
static uint8_t bind_packet[PACKET_SIZE];
static uint8_t txid[2];
static uint8_t format;
static uint8_t phase;
static uint8_t counter;
static uint8_t hop;
static uint8_t checksum_offset, channel_offset;
static uint8_t ls_counter;                // LS114's own table position
static uint8_t yz_trim, yz_packets;

static uint8_t sum(const uint8_t *p, int n)
{
    uint8_t s = 0;
    for (int i = 0; i < n; i++)
        s += p[i];
    return s;
}

static uint8_t scale8(int ch, int32_t a, int32_t b) { return (uint8_t)NRFPROTO_Scale(ch, a, b); }

static void build_yz_packet()
{
    uint8_t *p = packet;
    p[0] = scale8(3, 0, 100);
    p[1] = scale8(4, 100, 0);
    p[2] = scale8(2, 0, 100);
    p[3] = scale8(1, 100, 0);
    p[4] = yz_trims[yz_trim];
    if (++yz_packets >= YZ_TRIM_PACKETS) {
        yz_packets = 0;
        yz_trim = (uint8_t)((yz_trim + 1) % 3);
    }
    p[5] = (NRFPROTO_Flag(8, 1) ? 0x12 : 0x02) | NRFPROTO_Flag(6, 0x80) | NRFPROTO_Flag(9, 0x04)
           | NRFPROTO_Flag(7, 0x20);
    p[6] = NRFPROTO_Flag(5, 0x80);
    p[7] = sum(p, 7);
    p[8] = 0xFF;
}

static void build_flight_packet()
{
    if (format == FORMAT_YZ) {
        build_yz_packet();
        return;
    }
    uint8_t *p = packet;
    p[0] = scale8(3, 225, 0);       // throttle
    p[1] = scale8(4, 0, 225);       // rudder
    p[2] = scale8(1, 225, 0);       // aileron
    p[3] = scale8(2, 0, 225);       // elevator
    p[4] = 0x20;
    p[5] = 0x20;
    p[6] = NRFPROTO_Flag(6, 0x80);
    p[7] = h7_mys_byte[hop];
    switch (format) {
    case FORMAT_H7:
        p[6] |= 0x01;
        break;
    case FORMAT_MT9916:
        p[6] |= (NRFPROTO_Flag(7, 1) ? 0x62 : 0x42) | NRFPROTO_Flag(8, 0x10);
        break;
    case FORMAT_LS114:
        p[6] |= (NRFPROTO_Flag(9, 1) ? 0x12 : 0x02) | NRFPROTO_Flag(5, 0x01) | NRFPROTO_Flag(7, 0x20)
                | NRFPROTO_Flag(8, 0x40);
        p[7] = ls_mys_byte[ls_counter];
        ls_counter = (uint8_t)((ls_counter + 1) % LS_MYS_LEN);
        break;
    case FORMAT_FY805:
        p[6] = 0x20;
        p[7] = (NRFPROTO_Flag(6, 1) ? 0x81 : 0x01) | NRFPROTO_Flag(9, 0x10);
        checksum_offset = 0;
        break;
    }
    p[8] = (uint8_t)(checksum_offset + sum(p, 8));
}

static void build_bind_packet()
{
    uint8_t *p = bind_packet;
    p[0] = 0x20;
    memcpy(p + 1, formats[format].bind, 3);
    if (format == FORMAT_LS114) {
        p[4] = 0xCC;
        p[5] = txid[0];
        p[6] = txid[1];
    } else {
        p[4] = txid[0];
        p[5] = txid[1];
        p[6] = 0;
    }
    p[7] = checksum_offset;
    p[8] = 0xAA;
}

static void send_packet(uint8_t bind)
{
    uint8_t ch;
    if (format == FORMAT_LS114)
        ch = LS114_CHANNEL;
    else if (format == FORMAT_FY805)
        ch = FY805_CHANNEL;
    else
        ch = (uint8_t)(data_freq[hop] + (bind ? 0 : channel_offset));
    if (!bind)
        build_flight_packet();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, ch);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(bind ? bind_packet : packet, PACKET_SIZE);
    hop = (uint8_t)(hop + (format == FORMAT_YZ ? 2 : 1));
    if (hop >= NUM_HOPS)
        hop = 0;
    NRFPROTO_WritePower();
}

static uint16_t mt99xx_callback()
{
    switch (phase) {
    case MT_START:
        phase = MT_BIND;
        break;
    case MT_BIND:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            uint8_t addr[ADDR_LEN] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
            if (format == FORMAT_LS114) {
                addr[1] = txid[0];
                addr[2] = txid[1];
            } else {
                addr[0] = txid[0];
                addr[1] = txid[1];
                addr[2] = 0;
            }
            XN297_SetTXAddr(addr, ADDR_LEN);
            phase = MT_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    default:
        send_packet(0);
        break;
    }
    return formats[format].period_us;
}

// The id comes from the fixed id's four bytes, or from the model and the
// transmitter settings, so each model gets its own.
static void initialize_txid()
{
    uint32_t t;
    if (Model.fixed_id) {
        uint8_t b[4];
        for (int i = 0; i < 4; i++)
            b[i] = (Model.fixed_id >> (8 * i)) & 0xFF;
        t = Crc(b, 4);
    } else {
        t = Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter));
    }
    txid[0] = (t >> 8) & 0xFF;
    txid[1] = t & 0xFF;
    if (format == FORMAT_YZ) {
        txid[0] = 0x53;
        txid[1] = 0x00;
    } else if (format == FORMAT_FY805) {
        txid[0] = 0x81;
        txid[1] = 0x0F;
    }
    checksum_offset = (uint8_t)((format == FORMAT_LS114 ? 0xCC : 0) + txid[0] + txid[1]);
    channel_offset = (uint8_t)((checksum_offset + (checksum_offset >> 4)) & 7);
}

static void mt99xx_init()
{
    NRF24L01_Initialize();
    if (format == FORMAT_YZ)
        XN297_SetScrambledMode(0);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_FlushTx();
    XN297_SetTXAddr(bind_addr, ADDR_LEN);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(format == FORMAT_YZ ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_LAST);
    counter = BIND_PACKETS;
    hop = 0;
    ls_counter = 0;
    yz_trim = 0;
    yz_packets = 0;
    initialize_txid();
    mt99xx_init();
    phase = MT_START;
    build_bind_packet();
    PROTOCOL_SetBindState((uint32_t)formats[format].period_us * BIND_PACKETS / 1000);
    CLOCK_StartTimer(FIRST_DELAY_US, mt99xx_callback);
}

uintptr_t MT99XX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
