// GW008: quadcopters with XN297 receivers, through the nRF24L01's XN297
// emulation, in the XN297's enhanced (acknowledged) packet format. The bind
// is a handshake: a bind packet on channel 2 carrying the hop channels, then
// 5 ms of listening, until the receiver answers with the transmitter's id
// bytes and its own id. Flight packets go twice on each of four hop channels.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"

enum Gw008Phase { GW008_BIND_RX = 0, GW008_BIND_TX, GW008_DATA };

#define PACKET_SIZE    15
#define FIRST_DELAY_US 500
#define PERIOD_US      2400
#define BIND_TX_US     300          // a bind packet's time on air before listening
#define BIND_RX_US     5000         // listening for the receiver's answer
#define BIND_CHANNEL   2
#define NUM_HOPS       4
#define PACKETS_PER_HOP 2
#define RX_WIDTH       17           // the answer's 15 bytes and the 2-byte control field
#define CRC_XOROUT     0x3C7D

static const struct NrfProtoFacts facts = {6, 6, 1, nullptr};

static const uint8_t address[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

static uint8_t packet[PACKET_SIZE];
static uint8_t answer[PACKET_SIZE];
static uint8_t txid[2];
static uint8_t rxid;
static uint8_t hops[NUM_HOPS];
static uint8_t hop_index;          // 0 .. 7: two packets per hop channel
static Gw008Phase phase;

static void build_packet(uint8_t bind)
{
    memset(packet, 0, sizeof(packet));
    packet[0] = txid[0];
    if (bind) {
        packet[1] = 0x55;
        memcpy(&packet[2], hops, NUM_HOPS);
        packet[13] = 0xAA;
    } else {
        packet[1] = 0x01 | NRFPROTO_Flag(6, 0x40);
        packet[2] = (uint8_t)NRFPROTO_Scale(1, 200, 0);     // aileron
        packet[3] = (uint8_t)NRFPROTO_Scale(2, 0, 200);     // elevator
        packet[4] = (uint8_t)NRFPROTO_Scale(4, 200, 0);     // rudder
        packet[5] = (uint8_t)NRFPROTO_Scale(3, 0, 200);     // throttle
        packet[6] = 0xAA;
        packet[7] = 0x02;
        packet[13] = rxid;
    }
    packet[14] = txid[1];
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index / PACKETS_PER_HOP]);
        hop_index = (hop_index + 1) % (NUM_HOPS * PACKETS_PER_HOP);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WriteEnhancedPayload(packet, PACKET_SIZE, 0, CRC_XOROUT);
    NRFPROTO_WritePower();
}

// The receiver's answer: a whole 15-byte frame carrying this transmitter's
// id bytes. Anything else (another length, another transmitter) is ignored.
static int answered()
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_RX_DR))
        return 0;
    if (XN297_ReadEnhancedPayload(answer, PACKET_SIZE) != PACKET_SIZE)
        return 0;
    return answer[0] == txid[0] && answer[14] == txid[1];
}

static uint16_t gw008_callback()
{
    switch (phase) {
    case GW008_BIND_RX:
        if (answered()) {
            NRF24L01_SetTxRxMode(TXRX_OFF);
            NRF24L01_SetTxRxMode(TX_EN);
            rxid = answer[13];
            PROTOCOL_SetBindState(0);
            phase = GW008_DATA;
            return PERIOD_US;
        }
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        send_packet(1);
        phase = GW008_BIND_TX;
        return BIND_TX_US;
    case GW008_BIND_TX:
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_FlushRx();
        NRF24L01_SetTxRxMode(RX_EN);
        XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP
                        | NRF24L01_CONFIG_PRIM_RX);
        phase = GW008_BIND_RX;
        return BIND_RX_US;
    case GW008_DATA:
        send_packet(0);
        return PERIOD_US;
    }
    return PERIOD_US;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    for (int i = 0; i < NUM_HOPS; i++)
        hops[i] = (uint8_t)((s >> (8 * i)) % 55 + 16);
    txid[0] = s & 0xFF;
    txid[1] = (s >> 8) & 0xFF;
}

static void gw008_init()
{
    NRFPROTO_XN297Begin(address, 5, 1);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, RX_WIDTH);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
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
    initialize_txid();
    rxid = 0;
    phase = GW008_BIND_RX;
    gw008_init();
    hop_index = 0;
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    CLOCK_StartTimer(FIRST_DELAY_US, gw008_callback);
}

uintptr_t GW008_Cmds(enum ProtoCmds cmd)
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
