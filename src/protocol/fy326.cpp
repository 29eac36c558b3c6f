// FY326 and FY319: 15-byte packets at 250 kbps over five hop channels from
// the id. FY326 binds with one packet and a short listen; FY319 waits for
// the receiver's packet on the bind channel and answers it for a while.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

// Turns sticks, switches and the transmitter id into 15-byte packets and runs a timer-driven state
// machine that binds and then flies. initialize() reads the format first, because the id, the hop
// list, the radio setup and the starting state depend on it, then starts the timer. From there
// fy326_callback() does one step per call. The FY326 path ends its bind on timing alone, while the
// FY319 path polls until a packet arrives; both meet in bound() and stay in FY326_FLIGHT. The
// packet buffer is shared, and the FY319 answer is edited in place in it.
#define PACKET_SIZE    15
#define NUM_HOPS       5
#define BIND_CHANNEL   23
#define BIND_COUNT     16
#define FIRST_DELAY_US 500
#define SHORT_US       300
#define PACKET_US      1500
#define RXID_START     0xAA
#define RXID_FY326     0x7E

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_EXPERT };
enum { FORMAT_FY326 = 0, FORMAT_FY319 = 1 };
enum { EXPERT_ON = 0, EXPERT_OFF = 1 };

enum Fy326State : uint8_t {
    FY326_BIND = 0, FY326_BOUND = 1, FY326_LISTEN = 2, FY326_FLIGHT = 3,
    FY319_LISTEN = 4, FY319_WAIT = 5, FY319_ANSWER = 6,
};

static const char *const fy326_opts[] = {
    "Format", "FY326", "FY319", nullptr,
    "Expert", "On", "Off", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {11, 11, 1, fy326_opts};

static uint8_t packet[PACKET_SIZE];
static uint8_t txid[5];
static uint8_t hops[NUM_HOPS];
// Hop of the next flight packet. send_packet() tunes first and advances afterwards, so flight
// starts on hops[0].
static uint8_t hop_index;
// Sent as byte 13 of each packet built here: RXID_START until the bind ends, then RXID_FY326 or
// the byte read from an FY319 receiver.
static uint8_t rxid;
static uint8_t state;
static uint8_t counter;
static uint8_t format;

static void build_packet(uint8_t bind)
{
    packet[0] = txid[3];
    if (bind) {
        packet[1] = 0x55;
    } else {
        packet[1] = NRFPROTO_Flag(9, 0x80) | NRFPROTO_Flag(10, 0x40) | NRFPROTO_Flag(6, 0x02)
                  | NRFPROTO_Flag(11, 0x01);
        if (NRFPROTO_Option(PROTOOPTS_EXPERT, EXPERT_OFF) == EXPERT_ON)
            packet[1] |= 0x04;
    }
    // Channels 1 and 4 go out reversed: a scaled 0 becomes 200 and a scaled 200 becomes 0.
    packet[2] = (uint8_t)(200 - NRFPROTO_Scale(1, 0, 200));
    packet[3] = (uint8_t)NRFPROTO_Scale(2, 0, 200);
    packet[4] = (uint8_t)(200 - NRFPROTO_Scale(4, 0, 200));
    packet[5] = (uint8_t)NRFPROTO_Scale(3, 0, 200);
    if (format == FORMAT_FY319) {
        // For an 8-bit value v the complement is 255 - v, so channels 1 and 4 are reversed here
        // too. The cast drops the upper bits that ~ sets in the int.
        packet[6] = (uint8_t)~NRFPROTO_Scale(1, 0, 255);
        packet[7] = (uint8_t)NRFPROTO_Scale(2, 0, 255);
        packet[8] = (uint8_t)~NRFPROTO_Scale(4, 0, 255);
    } else {
        packet[6] = txid[0];
        packet[7] = txid[1];
        packet[8] = txid[2];
    }
    // Bytes 9 to 11 repeat bytes 2 to 4 in coarse signed steps, so those must be filled in first:
    // 0 gives -10 (sent as 0xF6), 100 gives 0 and 200 gives 10.
    for (int i = 0; i < 3; i++)
        packet[9 + i] = (uint8_t)(packet[2 + i] / 10 - 10);
    packet[12] = 0;
    packet[13] = rxid;
    packet[14] = txid[4];
}

static void write_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    uint8_t chan = BIND_CHANNEL;
    if (!bind) {
        // The channel is set before write_packet() loads the payload, so that the packet goes out
        // on this hop.
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
        hop_index = (hop_index + 1) % NUM_HOPS;
        chan = hops[hop_index];
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    }
    PROTO_PrintPacket(packet, PACKET_SIZE, "chan 0x%02x, bind %d, data", chan, bind);
    write_packet();
    NRFPROTO_WritePower();
}

// Empties the receive FIFO while the radio is off, so a payload left from earlier is not taken for
// a new one.
static void receiver_on()
{
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_FlushRx();
    NRF24L01_SetTxRxMode(RX_EN);
}

static void bound()
{
    PROTOCOL_SetBindState(0);
    MUSIC_Play(MUSIC_DONE_BINDING);
    state = FY326_FLIGHT;
}

// Returns the delay in us to the next call. With the first call at 500 us, FY326 sends its bind
// packet at 500, listens from 800, is bound at 2300 and sends its first flight packet at 3800.
static uint16_t fy326_callback()
{
    switch (state) {
    case FY326_BIND:
        counter = BIND_COUNT;
        state = FY326_LISTEN;
        send_packet(1);
        return SHORT_US;
    case FY326_LISTEN:
        receiver_on();
        state = FY326_BOUND;
        return PACKET_US;
    case FY326_BOUND:
        rxid = RXID_FY326;
        packet[13] = rxid;
        // The hop list was worked out from the earlier txid[0] and is not recomputed; only byte 6
        // of the FY326 packets changes.
        txid[0] = 0xAA;
        NRF24L01_SetTxRxMode(TXRX_OFF);
        NRF24L01_SetTxRxMode(TX_EN);
        bound();
        return PACKET_US;
    case FY326_FLIGHT:
        send_packet(0);
        return PACKET_US;
    case FY319_LISTEN:
        receiver_on();
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        state = FY319_WAIT;
        return SHORT_US;
    case FY319_WAIT:
        // the receiver's packet carries its id; the answer is that packet
        // with ours in it
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_RX_DR) {
            // Reads over the whole buffer, so bytes 6 to 13 go back to the receiver as they came.
            // Bytes 2 to 5 all name the flight channel.
            NRF24L01_ReadPayload(packet, PACKET_SIZE);
            rxid = packet[13];
            packet[0] = txid[3];
            packet[1] = 0x80;
            packet[14] = txid[4];
            for (int i = 2; i <= 5; i++)
                packet[i] = hops[0];
            NRF24L01_SetTxRxMode(TXRX_OFF);
            NRF24L01_SetTxRxMode(TX_EN);
            NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
            NRF24L01_FlushTx();
            // 255 answers at 1500 us take about 0.38 s, all on the bind channel. The change at 250
            // comes after the write, so six packets carry 0x80 and the other 249 carry 0x40.
            counter = 255;
            state = FY319_ANSWER;
        }
        return SHORT_US;
    case FY319_ANSWER:
        write_packet();
        if (counter == 250)
            packet[1] = 0x40;
        if (--counter == 0)
            bound();
        return PACKET_US;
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
    // Steps the generator on after the first four id bytes are taken, so the fifth comes from a
    // later state.
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    txid[4] = s & 0xFF;
    if (format == FORMAT_FY319) {
        // All five entries are equal, so FY319 stays on one channel although hop_index still
        // moves.
        for (int i = 0; i < NUM_HOPS; i++)
            hops[i] = txid[0] & 0x7F;
    } else {
        // Each hop has its own block of 16 channels, so the five never coincide. Id bytes 0x5A,
        // 0x3C, 0x7E give 0x0A, 0x15, 0x2C, 0x33 and 0x47.
        hops[0] = txid[0] & 0x0F;
        hops[1] = (txid[0] >> 4) | 0x10;
        hops[2] = (txid[1] & 0x0F) | 0x20;
        hops[3] = (txid[1] >> 4) | 0x30;
        hops[4] = (txid[2] >> 4) | 0x40;
    }
}

static void fy326_init()
{
    static const uint8_t addr[5] = {0x15, 0x59, 0x23, 0xC6, 0x29};
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    // In this register 0x03 selects 5-byte addresses and 0x01 selects 3-byte ones.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, format == FORMAT_FY319 ? 0x03 : 0x01);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRFPROTO_SetPower();
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRFPROTO_DetectBK2421(BK2421_SET_4);
}

static void initialize()
{
    // The callback must not run while the state, id and packet data it uses are being replaced.
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_FY319);
    rxid = RXID_START;
    state = format == FORMAT_FY319 ? FY319_LISTEN : FY326_BIND;
    counter = BIND_COUNT;
    hop_index = 0;
    initialize_txid();
    fy326_init();
    CLOCK_StartTimer(FIRST_DELAY_US, fy326_callback);
}

uintptr_t FY326_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
