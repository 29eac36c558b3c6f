// H8-3D: 20-byte packets through the XN297 emulation every 450 us over four
// hop channels from the id, ten bind packets first. Two stick positions
// held together ask the receiver for its calibration and its flip mode.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"

#define PACKET_SIZE    20
#define NUM_HOPS       4
#define BIND_PACKETS   10
#define BIND_TIME_MS   4
#define FIRST_DELAY_US 500
#define PACKET_US      450
#define RUDDER_DEAD    166           // rudder values within this of centre send 0

enum H83dPhase : uint8_t { H8_3D_START = 0, H8_3D_BIND, H8_3D_DATA };

static const NrfProtoFacts facts = {11, 11, 1, nullptr};

static const uint8_t address[5] = {0xC4, 0x57, 0x09, 0x65, 0x21};

static uint8_t packet[PACKET_SIZE];
static uint8_t txid[4];
static uint8_t hops[NUM_HOPS];
static uint8_t hop_index;
static uint8_t bind_counter;
static uint8_t phase;

// Rudder: 68 .. 188 to one side, 60 .. 0 to the other, 0 around centre.
static uint8_t rudder()
{
    int32_t v = NRFPROTO_Channel(4);
    if (v > RUDDER_DEAD)
        return (uint8_t)NRFPROTO_Scale(4, 68, 188);
    if (v < -RUDDER_DEAD)
        return (uint8_t)NRFPROTO_Scale(4, 60, -60);
    return 0;
}

static void build_packet(uint8_t bind)
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0x13;
    memcpy(&packet[1], txid, 4);
    packet[8] = (uint8_t)(txid[0] + txid[1] + txid[2] + txid[3]);
    if (bind) {
        packet[7] = 0x01;
        return;
    }
    packet[5] = hop_index;
    packet[6] = 0x08;
    packet[7] = 0x03;
    uint8_t thr = (uint8_t)NRFPROTO_Scale(3, 0, 255);
    uint8_t rud = rudder();
    uint8_t ele = (uint8_t)NRFPROTO_Scale(2, 67, 187);
    uint8_t ail = (uint8_t)NRFPROTO_Scale(1, 67, 187);
    packet[9] = thr;
    packet[10] = rud;
    packet[11] = ele;
    packet[12] = ail;
    packet[13] = packet[14] = packet[15] = packet[16] = 0x20;
    packet[17] = (Channels[4] <= 0 ? 0x04 : 0x0C) | NRFPROTO_Flag(6, 0x01) | NRFPROTO_Flag(9, 0x10)
               | NRFPROTO_Flag(10, 0x20);
    packet[18] = NRFPROTO_Flag(7, 0x40) | NRFPROTO_Flag(8, 0x80);
    if (Channels[10] < -5000)
        packet[18] |= 0x08;
    else if (Channels[10] > 5000)
        packet[18] |= 0x04;
    // stick combinations, on the bytes as sent
    if (thr <= 5 && ele <= 87) {
        if (rud > 166 && ail > 166)
            packet[18] |= 0x20;
        if (rud > 38 && rud <= 60 && ail <= 87)
            packet[18] |= 0x10;
    }
    uint8_t sum = 0;
    for (int i = 9; i < 19; i++)
        sum += packet[i];
    packet[19] = sum;
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[0]);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
        hop_index = (hop_index + 1) % NUM_HOPS;
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFPROTO_WritePower();
}

static uint16_t h8_3d_callback()
{
    switch (phase) {
    case H8_3D_START:
        phase = H8_3D_BIND;
        break;
    case H8_3D_BIND:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = H8_3D_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case H8_3D_DATA:
        send_packet(0);
        break;
    }
    return PACKET_US;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    txid[0] = s >> 24;
    txid[1] = (s >> 16) & 0xFF;
    txid[2] = (s >> 8) & 0xFF;
    txid[3] = s & 0xFF;
    for (int i = 0; i < NUM_HOPS; i++)
        hops[i] = (uint8_t)(((txid[i] & 0x0F) + (txid[i] >> 4)) % 15 + 15 * i + 6);
}

static void h8_3d_init()
{
    NRFPROTO_XN297Begin(address, 5, 0);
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
    bind_counter = BIND_PACKETS;
    initialize_txid();
    h8_3d_init();
    hop_index = 0;
    phase = H8_3D_START;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, h8_3d_callback);
}

uintptr_t H8_3D_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
