// SLT: a 7-byte control frame (four 10-bit sticks, two 8-bit channels) sent
// three times 1 ms apart on the next of 15 hop channels from the id, every
// 22 ms; every 100 frames the id is announced on a fixed bind address at the
// lowest power. 250 kbps, 4-byte addresses.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

#define FRAME_SIZE     7
#define ADDR_SIZE      4
#define NUM_HOPS       15
#define BIND_CHANNEL   80
#define FRAMES_PER_BIND 100
#define FIRST_DELAY_US 50000
#define SETUP_US       150
#define BIND_US        19000
#define REPEAT_US      1000
#define FRAME_US       20000
// A chip that never reports "sent" gets this many STATUS reads, then the
// protocol carries on.
#define SENT_POLLS     20
// Moving a colliding channel up by 7 within 3 .. 79 visits eleven channels;
// when all of those are taken the collision stays.
#define HOP_MOVES      11

enum SltPhase : uint8_t { SLT_INIT2 = 0, SLT_BIND, SLT_DATA1, SLT_DATA2, SLT_DATA3 };

static const NrfProtoFacts facts = {6, 6, 1, nullptr};

static uint8_t tx_id[ADDR_SIZE];
static uint8_t hops[NUM_HOPS];
static uint8_t hop_index;
static uint8_t frame[FRAME_SIZE];
static uint8_t pending;
static uint8_t phase;
static uint8_t frame_count;

static void wait_sent()
{
    if (!pending)
        return;
    for (int i = 0; i < SENT_POLLS; i++) {
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_TX_DS)
            break;
    }
    pending = 0;
}

static void send_data(const uint8_t *data, uint8_t len)
{
    wait_sent();
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WritePayload(data, len);
    pending = 1;
}

static uint8_t byte_value(int ch)
{
    return (uint8_t)(NRFPROTO_Channel(ch) * 255 / 20000 + 128);
}

static void build_frame()
{
    frame[4] = 0;
    for (int i = 0; i < 4; i++) {
        uint16_t v = (uint16_t)(NRFPROTO_Channel(i + 1) * 1023 / 20000 + 512);
        frame[i] = v & 0xFF;
        frame[4] |= (uint8_t)(((v >> 8) & 0x03) << (2 * i));
    }
    frame[5] = byte_value(5);
    frame[6] = byte_value(6);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
    hop_index = hop_index + 1 < NUM_HOPS ? hop_index + 1 : 0;
}

// The id on the bind address at the lowest power, then back.
static void send_bind()
{
    static const uint8_t bind_addr[ADDR_SIZE] = {0x7E, 0xB8, 0x63, 0xA9};
    wait_sent();
    NRF24L01_SetPower(TXPOWER_100uW);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, ADDR_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    send_data(tx_id, ADDR_SIZE);
    wait_sent();
    NRFPROTO_SetPower();
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, ADDR_SIZE);
}

static uint16_t SLT_callback()
{
    switch (phase) {
    case SLT_INIT2:
        NRF24L01_FlushTx();
        pending = 0;
        hop_index = 0;
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                          NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
        phase = SLT_BIND;
        return SETUP_US;
    case SLT_BIND:
        send_bind();
        phase = SLT_DATA1;
        return BIND_US;
    case SLT_DATA1:
        build_frame();
        send_data(frame, FRAME_SIZE);
        phase = SLT_DATA2;
        return REPEAT_US;
    case SLT_DATA2:
        send_data(frame, FRAME_SIZE);
        phase = SLT_DATA3;
        return REPEAT_US;
    default:
        send_data(frame, FRAME_SIZE);
        if (++frame_count >= FRAMES_PER_BIND) {
            frame_count = 0;
            phase = SLT_BIND;
            return REPEAT_US;
        }
        if (hop_index == 0)
            NRFPROTO_WritePower();
        phase = SLT_DATA1;
        return FRAME_US;
    }
}

static void initialize_id()
{
    uint32_t s = NRFPROTO_IdState();
    tx_id[0] = s >> 24;
    tx_id[1] = (s >> 16) & 0xFF;
    tx_id[2] = (s >> 8) & 0xFF;
    tx_id[3] = s & 0xFF;
    for (int i = 0; i < 4; i++) {
        uint8_t t = tx_id[i], u = tx_id[(i + 1) % 4];
        uint8_t base = i <= 1 ? 3 : 16;
        hops[4 * i] = (t & 0x3F) + base;
        hops[4 * i + 1] = (t >> 2) + base;
        hops[4 * i + 2] = (uint8_t)((t >> 4) + ((u & 0x03) << 4) + base);
        if (4 * i + 3 < NUM_HOPS)
            hops[4 * i + 3] = (uint8_t)((t >> 6) + ((u & 0x0F) << 2) + base);
    }
    for (int i = 0; i < NUM_HOPS; i++) {
        for (int moves = 0; moves < HOP_MOVES; moves++) {
            int taken = 0;
            for (int j = 0; j < i && !taken; j++)
                taken = hops[j] == hops[i];
            if (!taken)
                break;
            hops[i] += 7;
            if (hops[i] >= 80)
                hops[i] -= 77;
        }
    }
    char line[22 + 3 * NUM_HOPS + 2];
    tfp_snprintf(line, sizeof(line), "Using id:%02X%02X%02X%02X fh: ", tx_id[0], tx_id[1], tx_id[2], tx_id[3]);
    int n = 22;
    for (int i = 0; i < NUM_HOPS; i++, n += 3)
        tfp_snprintf(line + n, sizeof(line) - n, "%02X ", hops[i]);
    tfp_printf("%s\n", line);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, ADDR_SIZE);
}

static void slt_init()
{
    static const uint8_t rx_addr[ADDR_SIZE] = {0xC3, 0xC3, 0xAA, 0x55};
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, ADDR_SIZE);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRFPROTO_SetPower();
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr, ADDR_SIZE);
    NRF24L01_FlushRx();
    NRFPROTO_DetectBK2421(BK2421_SET_2);
}

static void initialize()
{
    CLOCK_StopTimer();
    frame_count = 0;
    hop_index = 0;
    pending = 0;
    slt_init();
    phase = SLT_INIT2;
    initialize_id();
    CLOCK_StartTimer(FIRST_DELAY_US, SLT_callback);
}

uintptr_t SLT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
