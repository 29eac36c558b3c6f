// ASSAN: eight channels in 20-byte packets at 250 kbps, two packets on each
// of two hop channels with an address of their own. Binding listens for the
// receiver first (its answer ends in 0x13), then answers with a sequence of
// handshake packets before flying.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"

// Runs binding and flight as one state machine stepped by a timer, each return value being the
// delay to the next step. A bind passes from listening through a wait, twenty handshake packets
// and a second wait into FLIGHT_START, where a normal start enters directly. Flight then loops
// over a hop change and two packets. The two addresses behind the packet in the same buffer must
// outlive both received and sent data, so only bytes 0 to 19 are rewritten after initialize_id.
#define PACKET_SIZE     20
#define ADDR_SIZE       4
#define FIRST_DELAY_US  50000
#define BIND_CHANNEL    3
#define RX_MARK         0x13        // last byte of the receiver's bind request
#define LISTEN_US       1000
#define BIND_STEP_US    10000
#define BIND_PACKET_US  22520
#define HOP_US          2000
#define PACKET_US       5000

// States; the handshake's waits carry bit 7.
enum AssanState : uint8_t {
    BIND_LISTEN_START = 0, BIND_LISTEN = 1, BIND_SEND = 2, FLIGHT_START = 3, FLIGHT_HOP = 4,
    FLIGHT_PACKET = 5, FLIGHT_PACKET2 = 6, FLIGHT_HOP2 = 7, BIND_WAIT_SEND = 0x82, BIND_WAIT_FLIGHT = 0x83,
};

static const NrfProtoFacts facts = {8, 8, 0, nullptr};

// Bytes 0-19 the packet; 20-23 the first hop's address, 24-27 the second's.
static uint8_t packet[PACKET_SIZE + 2 * ADDR_SIZE];
static uint8_t hops[2];
// Selects both the channel in hops and the matching address behind the packet.
static uint8_t hop_index;
static uint8_t state;
static uint16_t count;

// Puts the second hop's address into bytes 16 to 19 backwards: byte 16 takes byte 27, byte 19
// takes byte 24. It is the same on both hops.
static void reversed_address()
{
    for (int i = 0; i < ADDR_SIZE; i++)
        packet[16 + i] = packet[PACKET_SIZE + ADDR_SIZE - 1 - i];
}

// Each channel is a 16-bit word, high byte first: value 0 gives 1497, shifted left by 3 is 11976,
// sent as 2E C8.
static void send_packet()
{
    for (int ch = 1; ch <= 8; ch++) {
        uint16_t v = (uint16_t)((Channels[ch - 1] * 497 / 10000 + 1497) << 3);
        packet[2 * (ch - 1)] = v >> 8;
        packet[2 * (ch - 1) + 1] = v & 0xFF;
    }
    reversed_address();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    NRFPROTO_WritePower();
}

// A receiver asking to bind sends 20 bytes ending in RX_MARK.
static uint16_t listen()
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_RX_DR))
        return LISTEN_US;
    NRF24L01_ReadPayload(packet, PACKET_SIZE);
    if (packet[19] != RX_MARK)
        return LISTEN_US;
    state = BIND_WAIT_SEND;
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    // The request just read is replaced by the handshake packet; byte 15 stays 0x99 until the last
    // send.
    memset(packet, 0x05, 15);
    packet[15] = 0x99;
    reversed_address();
    count = 0;
    return BIND_STEP_US;
}

static uint16_t assan_callback()
{
    switch (state) {
    case BIND_LISTEN_START:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        NRF24L01_SetTxRxMode(RX_EN);
        state = BIND_LISTEN;
        return listen();
    case BIND_LISTEN:
        return listen();
    case BIND_WAIT_SEND:
        // With the step returned by listen, the first handshake packet goes out 280 ms after the
        // request.
        if (++count == 27) {
            count = 0;
            state = BIND_SEND;
        }
        return BIND_STEP_US;
    case BIND_SEND:
        // The twentieth and last packet carries the mark, so it must be changed before the payload
        // is written.
        if (++count == 20)
            packet[15] = RX_MARK;
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        if (count == 20) {
            state = BIND_WAIT_FLIGHT;
            count = 0;
        }
        return BIND_PACKET_US;
    case BIND_WAIT_FLIGHT:
        // 217 steps of 10 ms, a little over two seconds, before flight begins.
        if (++count == 217)
            state = FLIGHT_START;
        return BIND_STEP_US;
    case FLIGHT_START:
        // Reached from both starts: it ends the bind display and leaves the bind's 1 Mbps for the
        // flight rate, then makes the first hop at once.
        PROTOCOL_SetBindState(0);
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        // fall through
    case FLIGHT_HOP:
    case FLIGHT_HOP2:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, &packet[PACKET_SIZE + ADDR_SIZE * hop_index], ADDR_SIZE);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
        // Flipped after use, so the next hop change takes the other pair.
        hop_index ^= 1;
        state = FLIGHT_PACKET;
        return HOP_US;
    case FLIGHT_PACKET:
    case FLIGHT_PACKET2:
        send_packet();
        // Relies on the enum's numbers: 5 goes to 6 for the second packet, 6 to 7 for the hop
        // change. One channel thus takes 2 + 5 + 5 = 12 ms.
        state++;
        return PACKET_US;
    }
    return 0;
}

// Two addresses from the id, the second one up by one in every byte; the
// hop channels from their sum.
static void initialize_id()
{
    uint32_t s = NRFPROTO_IdState();
    uint16_t f = 0;
    for (int i = 0; i < ADDR_SIZE; i++) {
        uint8_t b = s & 0xFF;
        packet[PACKET_SIZE + i] = b;
        // Wraps within the byte, without a carry: FF becomes 00.
        packet[PACKET_SIZE + ADDR_SIZE + i] = b + 1;
        f += b;
        s >>= 8;
    }
    // Gives even numbers from 4 to 52, and those with bit 1 set become odd: a sum of 100 gives 4,
    // a sum of 101 gives 6 and then 7.
    f = (f % 25) * 2 + 4;
    if (f & 0x02)
        f |= 0x01;
    hops[0] = (uint8_t)f;
    uint8_t c;
    do {
        rand32_r(&s, 0);
        // Lands between 5 below and 3 above twice the first channel, and is drawn again if it is
        // exactly twice or not above the first. For 4 that leaves 5, 6, 7, 9, 10 and 11.
        c = (uint8_t)(2 * f + s % 9 - 5);
    } while (c > 118 || c < f + 1 || c == 2 * f);
    hops[1] = c;
}

static void assan_init()
{
    // Serves for the bind in both directions; in flight the hop change replaces the sending
    // address.
    static const uint8_t setup_addr[ADDR_SIZE] = {0x80, 0x80, 0x80, 0xB8};
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, setup_addr, ADDR_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, setup_addr, ADDR_SIZE);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRFPROTO_SetPower();
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize(uint8_t bind)
{
    // Stopped first, since the callback uses the packet, hops and state set here.
    CLOCK_StopTimer();
    initialize_id();
    assan_init();
    hop_index = 0;
    count = 0;
    if (bind) {
        state = BIND_LISTEN_START;
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    } else {
        state = FLIGHT_START;
        PROTOCOL_SetBindState(0);
    }
    CLOCK_StartTimer(FIRST_DELAY_US, assan_callback);
}

uintptr_t ASSAN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
