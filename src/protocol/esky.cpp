// ESky: six channels as 16-bit pulse widths in 13-byte packets at 1 Mbps,
// three packets on each of two channels chosen at random on every start.
// Binding sends the id and the channel code on a 3-byte address for about
// 3.3 s. A packet goes only once the chip has reported the previous one sent.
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
#include "target/common/filesystems/tfp_printf.h"

#define PACKET_SIZE      13
#define BIND_CHANNEL     50
#define BIND_PACKETS     1000
#define BIND_TIME_MS     3333
#define FIRST_DELAY_US   50000
#define SETUP_US         150
#define PACKET_US        3333
#define RETRY_US         100
#define STEPS            6
// A packet the chip has not reported sent is polled this often, then given up
// on: the next packet still waits for the chip, but at the packet period.
#define SENT_POLLS       20

enum EskyState : uint8_t { ESKY_INIT_BIND = 0, ESKY_INIT_FLIGHT, ESKY_BIND, ESKY_FLIGHT };

static const NrfProtoFacts facts = {6, 6, 0, nullptr};

static uint8_t packet[PACKET_SIZE];
static uint8_t tx_id[4];
static uint8_t channel_code;
static uint8_t step_channel[STEPS];
static uint8_t step_end[STEPS];
static uint8_t step;
static uint8_t state;
static uint16_t counter;
static uint8_t packet_sent;
static uint8_t sent_polls;

static void set_addresses(uint8_t width_code, const uint8_t *addr, uint8_t len)
{
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, width_code);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, len);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, len);
}

static void esky_init(uint8_t bind)
{
    static const uint8_t bind_addr[3] = {0, 0, 0};
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    if (bind)
        set_addresses(0x01, bind_addr, 3);
    else
        set_addresses(0x02, tx_id, 4);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    for (uint8_t reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRFPROTO_DetectBK2421(BK2421_SET_2 & ~BK2421_REGS_6_11);
}

// The two channels follow a code drawn afresh on every start; the receiver
// learns the code while binding.
static void esky_init2()
{
    NRF24L01_FlushTx();
    uint8_t a = rand32() % 74;
    channel_code = a + 10;
    uint8_t c1 = (5 * a + 37) % 74 + 10;
    uint8_t c2 = (5 * a) % 74 + 10;
    tfp_printf("channel code %d, channel1 %d, channel2 %d\n", channel_code, c1, c2);
    for (int i = 0; i < 3; i++) {
        step_channel[i] = c1;
        step_channel[3 + i] = c2;
    }
    step_end[0] = step_end[3] = 6;
    step_end[1] = step_end[4] = (uint8_t)(2 * c1);
    step_end[2] = step_end[5] = (uint8_t)(2 * c2);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

static void send_bind_packet()
{
    packet[0] = tx_id[2];
    packet[1] = tx_id[1];
    packet[2] = tx_id[0];
    packet[3] = channel_code;
    packet[4] = 0x18;
    packet[5] = 0x29;
    memset(&packet[6], 0, 7);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_sent = 1;
}

static void send_flight_packet()
{
    if (step == 0) {
        for (int i = 0; i < 6; i++) {
            uint16_t v = NRFPROTO_Pulse(i + 1);
            packet[2 * i] = v >> 8;
            packet[2 * i + 1] = v & 0xFF;
        }
    }
    packet[12] = step_end[step];
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, step_channel[step]);
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_sent = 1;
    if (++step == STEPS) {
        step = 0;
        NRFPROTO_WritePower();
    }
}

// STATUS bits 5-4 reading "sent" alone.
static int previous_pending()
{
    if (!packet_sent)
        return 0;
    uint8_t s = NRF24L01_ReadReg(NRF24L01_07_STATUS) & (NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    return s != NRF24L01_STATUS_TX_DS;
}

// Poll quickly for a while, then at the packet period, so a chip that never
// reports keeps neither the tick busy nor the line repeating.
static uint16_t not_sent()
{
    if (sent_polls >= SENT_POLLS)
        return PACKET_US;
    if (sent_polls++ == 0)
        tfp_printf("Packet not sent yet\n");
    return RETRY_US;
}

static uint16_t esky_callback()
{
    switch (state) {
    case ESKY_INIT_BIND:
    case ESKY_INIT_FLIGHT:
        esky_init2();
        state = state == ESKY_INIT_BIND ? ESKY_BIND : ESKY_FLIGHT;
        return SETUP_US;
    case ESKY_BIND:
        if (previous_pending())
            return not_sent();
        sent_polls = 0;
        send_bind_packet();
        if (--counter == 0) {
            state = ESKY_FLIGHT;
            set_addresses(0x02, tx_id, 4);
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        return PACKET_US;
    case ESKY_FLIGHT:
        if (previous_pending())
            return not_sent();
        sent_polls = 0;
        send_flight_packet();
        return PACKET_US;
    }
    return PACKET_US;
}

static void initialize_tx_id()
{
    uint32_t id;
    if (Model.fixed_id)
        id = Model.fixed_id * 65537u ^ NRFPROTO_ID_SEED;
    else
        id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    tx_id[0] = (id >> 16) & 0xFF;
    tx_id[1] = (id >> 8) & 0xFF;
    tx_id[2] = id & 0xFF;
    tx_id[3] = 0xBB;
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    step = 0;
    packet_sent = 0;
    sent_polls = 0;
    state = bind ? ESKY_INIT_BIND : ESKY_INIT_FLIGHT;
    if (bind) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    initialize_tx_id();
    esky_init(bind);
    CLOCK_StartTimer(FIRST_DELAY_US, esky_callback);
}

uintptr_t ESKY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
