// DM002: 12-byte packets through the XN297 emulation with one of two fixed
// identities picked by the lowest bit of the fixed id; twenty bind packets
// on channel 39 on the bind address, then flight on the identity's address.
// No bind dialog and no sound.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"

#define PACKET_SIZE    12
#define NUM_HOPS       4
#define BIND_CHANNEL   39
#define BIND_PACKETS   20
#define FIRST_DELAY_US 500
#define PACKET_US      6100

enum Dm002Phase : uint8_t { DM002_BIND = 0, DM002_DATA };

static const NrfProtoFacts facts = {10, 10, 1, nullptr};

static const uint8_t bind_address[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};
static const uint8_t odd_address[5] = {0x47, 0x93, 0x00, 0x00, 0xD5};
static const uint8_t even_address[5] = {0xAC, 0xA1, 0x00, 0x00, 0xD5};
static const uint8_t odd_hops[NUM_HOPS] = {52, 57, 67, 72};
static const uint8_t even_hops[NUM_HOPS] = {53, 57, 59, 61};

static uint8_t packet[PACKET_SIZE];
static const uint8_t *address;
static const uint8_t *hops;
static uint8_t hop_index;
static uint8_t counter;
static uint8_t bind_counter;
static uint8_t phase;

static void build_packet(uint8_t bind)
{
    static const uint8_t tail[7] = {0x00, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00};
    memcpy(&packet[5], tail, sizeof(tail));
    if (bind) {
        packet[0] = 0xAA;
        memcpy(&packet[1], address, 4);
        return;
    }
    packet[0] = 0x55;
    packet[1] = (uint8_t)NRFPROTO_Scale(3, 0, 200);
    packet[2] = (uint8_t)NRFPROTO_Scale(4, 167, 87);
    packet[3] = (uint8_t)NRFPROTO_Scale(1, 167, 87);
    packet[4] = (uint8_t)NRFPROTO_Scale(2, 167, 87);
    packet[9] = 0x08 | NRFPROTO_Flag(6, 0x01) | (Channels[4] <= 0 ? 0x02 : 0) | NRFPROTO_Flag(7, 0x40)
              | NRFPROTO_Flag(8, 0x80) | NRFPROTO_Flag(9, 0x20) | NRFPROTO_Flag(10, 0x10);
    // The hop step "(index + 1) & 4" stays as it is: it keeps the hop index
    // at 0, so flight stays on the first channel, as receivers got it so far.
    if (counter & 3) {
        counter++;
        hop_index = (hop_index + 1) & 4;
    }
    counter &= 0x0F;
    packet[10] = counter++;
    uint8_t sum = 0;
    for (int i = 0; i < 11; i++)
        sum += packet[i];
    packet[11] = sum;
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : hops[hop_index]);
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
            XN297_SetTXAddr(address, 5);
        }
    } else {
        send_packet(0);
    }
    return PACKET_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    if (Model.fixed_id & 1) {
        address = odd_address;
        hops = odd_hops;
    } else {
        address = even_address;
        hops = even_hops;
    }
    NRFPROTO_XN297Begin(bind_address, 5, 0);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRFPROTO_DetectBK2421(BK2421_SET_1);
    counter = 0;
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
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
