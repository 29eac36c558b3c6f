// FQ777 (124): the receiver's chip listens for another chip's acknowledged
// packets, so each 8-byte payload is framed in software (the other chip's
// header, CRC and whitening, shifted by one bit) and sent three times per
// call at 250 kbps over four hop channels.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "mixer.h"
#include "target/common/emu/clock.h"

#define PAYLOAD_SIZE   8
#define FRAME_SIZE     (PAYLOAD_SIZE + 4)
#define ADDR_SIZE      5
#define NUM_HOPS       4
#define BIND_PACKETS   20
#define BIND_TIME_MS   40
#define FIRST_DELAY_US 500
#define PACKET_US      2000
#define SENDS          3
#define CRC_INIT       0x3C18
#define TRIM_CYCLE     144

static const char *const fq777_opts[] = {
    "Format", "124 SSV", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {10, 10, 1, fq777_opts};

static const uint8_t hops[NUM_HOPS] = {77, 67, 39, 7};
static const uint8_t bind_addr[ADDR_SIZE] = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
// Whitening of the framed packet: payload bytes first, then the CRC's two.
static const uint8_t ssv_xor[30] = {
    0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1, 0x6E, 0x52, 0x09, 0x9D, 0x1F,
    0x78, 0x3F, 0xE1, 0xEE, 0x16, 0x6D, 0xE8, 0x73, 0x09, 0x15, 0xD7, 0x92, 0xE7, 0x03, 0xBA,
};

static uint8_t tx_addr[ADDR_SIZE];
static uint8_t hop_index;
static uint8_t bind_counter;
static uint16_t packet_count;

// The packet control field (length, packet id) and the address, shifted
// into bytes as the other chip sends them, start the CRC; the payload is
// whitened after the CRC has seen it; everything goes out one bit late.
static void ssv_pack_dpl(const uint8_t *addr, uint8_t pid, uint8_t len, uint8_t *payload, uint8_t *out)
{
    uint16_t pcf = (uint16_t)((len & 0x3F) << 3 | (pid & 3) << 1);
    uint8_t h[7];
    h[6] = pcf & 0xFF;
    h[5] = (uint8_t)((pcf >> 7) | (addr[0] << 1));
    h[4] = (uint8_t)((addr[0] >> 7) | (addr[1] << 1));
    h[3] = (uint8_t)((addr[1] >> 7) | (addr[2] << 1));
    h[2] = (uint8_t)((addr[2] >> 7) | (addr[3] << 1));
    h[1] = (uint8_t)((addr[3] >> 7) | (addr[4] << 1));
    h[0] = addr[4] >> 7;
    uint16_t crc = CRC_INIT;
    for (int i = 0; i < 7; i++)
        crc = NRF24L01_Crc16Update(crc, h[i], 8);
    for (int i = 0; i < len; i++)
        crc = NRF24L01_Crc16Update(crc, payload[i], 8);
    for (int i = 0; i < len; i++)
        payload[i] ^= ssv_xor[i];
    crc ^= (uint16_t)(ssv_xor[len] << 8 | ssv_xor[len + 1]);
    out[0] = (uint8_t)(pcf >> 1);
    out[1] = (uint8_t)((pcf << 7) | (payload[0] >> 1));
    for (int i = 0; i < len - 1; i++)
        out[i + 2] = (uint8_t)((payload[i] << 7) | (payload[i + 1] >> 1));
    out[len + 1] = (uint8_t)((payload[len - 1] << 7) | (crc >> 9));
    out[len + 2] = (uint8_t)(crc >> 1);
    out[len + 3] = (uint8_t)(crc << 7);
}

static uint8_t sum(const uint8_t *p, int n)
{
    uint8_t s = 0;
    for (int i = 0; i < n; i++)
        s += p[i];
    return s;
}

static void build_bind(uint8_t *p)
{
    p[0] = 0x20;
    p[1] = 0x15;
    p[2] = 0x05;
    p[3] = 0x06;
    for (int i = 0; i < 3; i++)
        p[4 + i] = tx_addr[i];
    p[7] = sum(tx_addr, 3);
}

// The trim byte steps through a pattern the receiver expects.
static uint8_t trim_byte()
{
    uint8_t m = packet_count % TRIM_CYCLE;
    return m < 36 ? 0x60 : m < 72 ? 0x20 : m < 109 ? 0x60 : 0xA0;
}

static void build_flight(uint8_t *p)
{
    p[0] = (uint8_t)NRFPROTO_Scale(3, 0, 100);
    p[1] = (uint8_t)NRFPROTO_Scale(4, 100, 0);
    p[2] = (uint8_t)NRFPROTO_Scale(2, 0, 100);
    p[3] = (uint8_t)NRFPROTO_Scale(1, 100, 0);
    p[4] = trim_byte();
    p[5] = (uint8_t)((Channels[5] > 0 ? 0xC1 : 0x41) | NRFPROTO_Flag(9, 0x04));
    if (Channels[9] > 0)
        p[5] &= ~0x40;
    p[6] = 0;
    p[7] = sum(p, 7);
    packet_count++;
}

static void send_packet(uint8_t bind)
{
    uint8_t payload[PAYLOAD_SIZE];
    uint8_t frame[FRAME_SIZE];
    if (bind)
        build_bind(payload);
    else
        build_flight(payload);
    ssv_pack_dpl(bind ? bind_addr : tx_addr, hop_index, PAYLOAD_SIZE, payload, frame);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_PWR_UP);    // no chip CRC
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
    hop_index = (hop_index + 1) % NUM_HOPS;
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    for (int i = 0; i < SENDS; i++)
        NRF24L01_WritePayload(frame, FRAME_SIZE);
    NRFPROTO_WritePower();
}

static uint16_t fq777_callback()
{
    if (bind_counter) {
        send_packet(1);
        if (--bind_counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, ADDR_SIZE);
            PROTOCOL_SetBindState(0);
        }
    } else {
        send_packet(0);
    }
    return PACKET_US;
}

static void fq777_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, ADDR_SIZE);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x00);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRFPROTO_SetPower();
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x01);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(BIND_TIME_MS);
    bind_counter = BIND_PACKETS;
    packet_count = 0;
    uint32_t s = NRFPROTO_IdState();
    tx_addr[0] = (s >> 8) & 0xFF;
    tx_addr[1] = s & 0xFF;
    tx_addr[2] = 0x00;
    tx_addr[3] = 0xE7;
    tx_addr[4] = 0x67;
    hop_index = 0;
    fq777_init();
    CLOCK_StartTimer(FIRST_DELAY_US, fq777_callback);
}

uintptr_t FQ777_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
