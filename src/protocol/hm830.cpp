// HM830: small plane receivers on plain nRF24L01 packets with the chip's
// automatic acknowledgement on. The acknowledgement steers everything: a
// bind tries seven channels with the transmitter's own address, then with
// the bind address, until the receiver answers; in flight a packet that goes
// unanswered starts a search for the receiver again.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "target/common/emu/clock.h"

#define PACKET_SIZE    7
#define ADDR_LEN       5
#define RX_ADDR_BYTES  6
#define FIRST_DELAY_US 50000
#define BIND_US        20000
#define FLIGHT_US      20000
#define SEARCH_US      14000
#define MAX_CHANNELS   5
#define NUM_BIND_CHANNELS 7
#define POWER_PACKETS  98         // flight packets between power writes
#define BIND_ADDRESS_PHASE 0x80   // bit of phase: trying the bind address
#define FLIGHT_FIRST   7          // phases 7 .. 13: flying
#define FLIGHT_LAST    13
#define CHECK_INIT     0xA5
#define SEARCH_CHANNEL 8

static const NrfProtoFacts facts = {MAX_CHANNELS, MAX_CHANNELS, 1, nullptr};

static const uint8_t bind_channels[NUM_BIND_CHANNELS] = {8, 53, 18, 63, 28, 73, 38};
static const uint8_t bind_rx_addr[RX_ADDR_BYTES] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xC2};

// Register set-up in the order the receiver's maker writes it.
static const uint8_t setup_regs[][2] = {
    {NRF24L01_17_FIFO_STATUS, 0x00}, {NRF24L01_16_RX_PW_P5, 0x07}, {NRF24L01_15_RX_PW_P4, 0x07},
    {NRF24L01_14_RX_PW_P3, 0x07}, {NRF24L01_13_RX_PW_P2, 0x07}, {NRF24L01_12_RX_PW_P1, 0x07},
    {NRF24L01_11_RX_PW_P0, 0x07}, {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0D_RX_ADDR_P3, 0xC4}, {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_09_CD, 0x00},
    {NRF24L01_08_OBSERVE_TX, 0x00}, {NRF24L01_07_STATUS, 0x07}, {NRF24L01_05_RF_CH, 0x18},
    {NRF24L01_04_SETUP_RETR, 0x3F}, {NRF24L01_03_SETUP_AW, 0x03}, {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_01_EN_AA, 0x3F}, {NRF24L01_00_CONFIG, 0x0E},
};

static uint8_t packet[PACKET_SIZE];
static uint8_t rx_addr[RX_ADDR_BYTES];
static uint8_t phase;
static int8_t count;

// An 8-bit CRC with polynomial 0x01 from 0xA5 is the XOR of the bytes.
static uint8_t check_byte(const uint8_t *p)
{
    uint8_t c = CHECK_INIT;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        c ^= p[i];
    return c;
}

static void set_addresses(const uint8_t *addr)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, addr + 1, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, ADDR_LEN);
}

static void build_bind_packet()
{
    memcpy(packet, rx_addr, RX_ADDR_BYTES);
    packet[6] = check_byte(packet);
}

// Bytes 2-4 are left as the bind packet put them: the receiver reads its
// address there.
static void build_flight_packet()
{
    int32_t throttle = NRFPROTO_Channel(1) * 50 / 10000 + 50;
    packet[0] = (uint8_t)(throttle < 0 ? 0 : throttle);
    int32_t ail = NRFPROTO_Channel(2);
    int32_t a = ail / 1250;
    a = a < 0 ? -a : a;
    packet[1] = (uint8_t)((a > 7 ? 7 : a) | (ail < 0 ? 0x20 : 0) | NRFPROTO_Flag(3, 0x40) | NRFPROTO_Flag(5, 0x80));
    int32_t rud = NRFPROTO_Channel(4);
    int32_t r = rud * 31 / 10000;
    r = r < 0 ? -r : r;
    packet[5] = (uint8_t)((r > 31 ? 31 : r) | (rud < 0 ? 0x20 : 0));
    packet[6] = check_byte(packet);
}

static void send_packet()
{
    NRF24L01_ReadReg(NRF24L01_17_FIFO_STATUS);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

static uint16_t bind_step(uint8_t status)
{
    if (status & NRF24L01_STATUS_TX_DS) {       // the receiver answered
        phase = (uint8_t)((phase & ~BIND_ADDRESS_PHASE) + FLIGHT_FIRST);
        count = 0;
        PROTOCOL_SetBindState(0);
        set_addresses(rx_addr);
        NRF24L01_FlushTx();
        build_flight_packet();
        send_packet();
        return SEARCH_US;
    }
    uint8_t step = phase & ~BIND_ADDRESS_PHASE;
    if (phase == 0) {
        NRFPROTO_SetPower();
        set_addresses(rx_addr);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind_channels[0]);
        build_bind_packet();
    } else if (phase == BIND_ADDRESS_PHASE) {
        set_addresses(bind_rx_addr);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind_channels[0]);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind_channels[step]);
    }
    NRF24L01_FlushTx();
    send_packet();
    phase++;
    if (phase == (BIND_ADDRESS_PHASE | NUM_BIND_CHANNELS))
        phase = 0;
    else if (phase == NUM_BIND_CHANNELS)
        phase = BIND_ADDRESS_PHASE;
    return BIND_US;
}

static uint16_t flight_step(uint8_t status)
{
    if (count >= 0 && (status & NRF24L01_STATUS_TX_DS)) {
        build_flight_packet();
        if (++count >= POWER_PACKETS) {
            count = -1;
            NRFPROTO_SetPower();
        }
        send_packet();
        return FLIGHT_US;
    }
    // Lost (or the periodic power write): look for the receiver again.
    count = 0;
    if (++phase > FLIGHT_LAST)
        phase = FLIGHT_FIRST;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, SEARCH_CHANNEL);
    NRF24L01_FlushTx();
    build_flight_packet();
    send_packet();
    return SEARCH_US;
}

static uint16_t HM830_callback()
{
    uint8_t status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    uint8_t config = NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    // Written back as read: the set flags are cleared, the mode is kept.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, status);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, config);
    if ((phase & ~BIND_ADDRESS_PHASE) < FLIGHT_FIRST)
        return bind_step(status);
    return flight_step(status);
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    for (int i = 0; i < 4; i++)
        rx_addr[i] = (s >> (8 * i)) & 0xFF;
    rx_addr[4] = 0xEE;
    rx_addr[5] = 0xC2;
}

static void hm830_init()
{
    NRF24L01_Initialize();
    for (const auto &r : setup_regs)
        NRF24L01_WriteReg(r[0], r[1]);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    set_addresses(bind_rx_addr);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_DetectBK2421(BK2421_SET_2 & ~BK2421_REG_14, BK2421_REPORT_BOTH, "=>H377 : ");
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_ReadReg(NRF24L01_01_EN_AA);
}

static void initialize()
{
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    count = 0;
    initialize_txid();
    // Flight packets keep bytes 2-4 of the bind packet: built here as well,
    // so they hold the address even when the receiver answers at once.
    build_bind_packet();
    hm830_init();
    phase = 0;
    CLOCK_StartTimer(FIRST_DELAY_US, HM830_callback);
}

uintptr_t HM830_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
