// DM002: quadcopters with XN297 receivers, through the nRF24L01's XN297
// emulation. Two fixed identities chosen by the fixed id's lowest bit;
// twenty bind packets on channel 39 to the common bind address at every
// start, then 12-byte flight packets to the identity's own address. There
// is no bind dialog and no sound.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"

enum Dm002Phase { DM002_BIND = 0, DM002_DATA };

#define PACKET_SIZE    12
#define FIRST_DELAY_US 500
#define PERIOD_US      6100
#define BIND_PACKETS   20
#define BIND_CHANNEL   39
#define NUM_HOPS       4
#define BIND_TYPE      0xAA
#define FLIGHT_TYPE    0x55

static const struct NrfProtoFacts facts = {10, 10, 1, nullptr};

static const uint8_t bind_address[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

struct Identity {
    uint8_t address[5];
    uint8_t hops[NUM_HOPS];
};
static const Identity identities[2] = {
    {{0xAC, 0xA1, 0x00, 0x00, 0xD5}, {53, 57, 59, 61}},     // even fixed id
    {{0x47, 0x93, 0x00, 0x00, 0xD5}, {52, 57, 67, 72}},     // odd fixed id
};
// Bytes 5-11 before each packet is built.
static const uint8_t packet_tail[7] = {0x00, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00};

static uint8_t packet[PACKET_SIZE];
static const Identity *id;
static uint8_t packet_counter;
static uint8_t hop_index;
static uint8_t bind_counter;
static Dm002Phase phase;

static uint8_t checksum(const uint8_t *p, int n)
{
    uint8_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += p[i];
    return sum;
}

static void build_packet(uint8_t bind)
{
    memcpy(&packet[5], packet_tail, sizeof(packet_tail));
    if (bind) {
        packet[0] = BIND_TYPE;
        memcpy(&packet[1], id->address, 4);
        return;
    }
    packet[0] = FLIGHT_TYPE;
    packet[1] = (uint8_t)NRFPROTO_Scale(3, 0, 200);       // throttle
    packet[2] = (uint8_t)NRFPROTO_Scale(4, 167, 87);      // rudder
    packet[3] = (uint8_t)NRFPROTO_Scale(1, 167, 87);      // aileron
    packet[4] = (uint8_t)NRFPROTO_Scale(2, 167, 87);      // elevator
    packet[9] = 0x08 | NRFPROTO_Flag(6, 0x01) | (NRFPROTO_Channel(5) <= 0 ? 0x02 : 0)
                | NRFPROTO_Flag(7, 0x40) | NRFPROTO_Flag(8, 0x80) | NRFPROTO_Flag(9, 0x20)
                | NRFPROTO_Flag(10, 0x10);
    // The receiver's packet counter runs in even steps. The hop rule keeps
    // the index at 0 (1 & 4 is 0), so every flight packet goes on the first
    // hop channel; the rule is the receiver's and stays as it is.
    if (packet_counter & 3) {
        packet_counter++;
        hop_index = (hop_index + 1) & 4;
    }
    packet_counter &= 0x0F;
    packet[10] = packet_counter++;
    packet[11] = checksum(packet, 11);
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : id->hops[hop_index % NUM_HOPS]);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFPROTO_WritePower();
}

static uint16_t dm002_callback()
{
    if (phase == DM002_BIND) {
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = DM002_DATA;
            XN297_SetTXAddr(id->address, 5);
        }
    } else {
        send_packet(0);
    }
    return PERIOD_US;
}

static void dm002_init()
{
    NRFPROTO_XN297Begin(bind_address, 5, 0);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    id = &identities[Model.fixed_id & 1];
    dm002_init();
    packet_counter = 0;
    hop_index = 0;
    bind_counter = BIND_PACKETS;
    phase = DM002_BIND;
    CLOCK_StartTimer(FIRST_DELAY_US, dm002_callback);
}

uintptr_t DM002_Cmds(enum ProtoCmds cmd)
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
