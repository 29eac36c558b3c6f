// SLT: a 7-byte control frame at 250 kbps on 4-byte addresses, sent three
// times 1 ms apart, one frame every 22 ms over 15 hop channels worked out
// from the transmitter id. Every 100 frames the id is announced again at the
// lowest power on a fixed bind address and channel, so a receiver switched on
// later still binds. No telemetry.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

enum SltPhase { SLT_INIT2 = 0, SLT_BIND, SLT_DATA1, SLT_DATA2, SLT_DATA3 };

#define PAYLOAD_SIZE     7
#define ADDR_SIZE        4
#define NUM_HOPS         15
#define FRAMES_PER_BIND  100
#define BIND_CHANNEL     80
#define FIRST_DELAY_US   50000
#define INIT2_US         150
#define BIND_US          19000
#define RESEND_US        1000
#define FRAME_GAP_US     20000
// A packet the chip has not reported sent is polled this often before the
// next one goes anyway: a chip that never reports must not hold the tick.
#define SENT_POLLS       20

// Hop channels stay in 3 .. 79; a collision moves a channel up by 7, wrapping
// from 80 to 3, so a channel only meets the 11 of its own residue modulo 7.
#define HOP_LOW          3
#define HOP_END          80
#define HOP_STEP         7
#define HOP_ORBIT        11

static const NrfProtoFacts facts = {6, 6, 1, nullptr};
static const uint8_t bind_addr[ADDR_SIZE] = {0x7E, 0xB8, 0x63, 0xA9};
static const uint8_t rx_addr[ADDR_SIZE] = {0xC3, 0xC3, 0xAA, 0x55};

static uint8_t tx_id[ADDR_SIZE];
static uint8_t hops[NUM_HOPS];
static uint8_t hop_index;
static uint8_t packet[PAYLOAD_SIZE];
static uint8_t pending;            // a packet went out that the chip has not reported sent
static uint8_t reported_unsent;    // the "not sent" line is printed once per start
static uint8_t frames;
static uint8_t num_channels;
static SltPhase phase;

// Output channel ch (1-based) clamped; a channel above the model's count is centred.
static int32_t channel(int ch)
{
    return ch <= num_channels ? NRFPROTO_Channel(ch) : 0;
}

// Polls STATUS for "sent" at most SENT_POLLS times. Either way the packet no
// longer counts as pending: the protocol carries on with the next one.
static void wait_sent()
{
    if (!pending)
        return;
    pending = 0;
    for (int i = 0; i < SENT_POLLS; i++) {
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_TX_DS)
            return;
    }
    if (!reported_unsent) {
        reported_unsent = 1;
        tfp_printf("Packet not sent yet\n");
    }
}

static void send_data(const uint8_t *data, uint8_t len)
{
    wait_sent();
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WritePayload(data, len);
    pending = 1;
}

// Sticks: 10 bits, 1 .. 1023 with 512 at centre; the switches: 1 .. 255, 128 at centre.
static void build_frame()
{
    uint8_t high = 0;
    for (int i = 0; i < 4; i++) {
        uint16_t v = (uint16_t)(channel(i + 1) * 1023 / 20000 + 512);
        packet[i] = v & 0xFF;
        high |= (uint8_t)((v >> 8) << (2 * i));
    }
    packet[4] = high;
    packet[5] = (uint8_t)(channel(5) * 255 / 20000 + 128);
    packet[6] = (uint8_t)(channel(6) * 255 / 20000 + 128);

    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop_index]);
    if (++hop_index >= NUM_HOPS)
        hop_index = 0;
}

// The id at the lowest power on the bind address, then back to the model's
// power and the transmitter's own address.
static void send_bind()
{
    wait_sent();
    NRF24L01_SetPower(TXPOWER_100uW);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, ADDR_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    send_data(tx_id, ADDR_SIZE);
    wait_sent();
    NRFPROTO_SetPower();
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, ADDR_SIZE);
}

static void slt_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);              // 4-byte addresses
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, ADDR_SIZE);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRFPROTO_SetPower();
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr, ADDR_SIZE);
    NRF24L01_FlushRx();
    NRFPROTO_DetectBK2421(BK2421_SET_2);
}

static void slt_init2()
{
    NRF24L01_FlushTx();
    pending = 0;
    hop_index = 0;
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

// A channel equal to an earlier one moves up by 7 until it is free. Its
// orbit holds 11 channels; when every one of them is taken already (a few
// hundred ids do that) the channel stays where it is rather than loop.
static uint8_t free_channel(uint8_t ch, int n)
{
    for (int tries = 0; tries < HOP_ORBIT; tries++) {
        int taken = 0;
        for (int j = 0; j < n; j++)
            taken |= hops[j] == ch;
        if (!taken)
            return ch;
        ch += HOP_STEP;
        if (ch >= HOP_END)
            ch -= HOP_END - HOP_LOW;
    }
    return ch;
}

static void initialize_tx_id()
{
    uint32_t s = NRFPROTO_IdState();
    tx_id[0] = s >> 24;
    tx_id[1] = (s >> 16) & 0xFF;
    tx_id[2] = (s >> 8) & 0xFF;
    tx_id[3] = s & 0xFF;

    for (int i = 0; i < 4; i++) {
        uint8_t t = tx_id[i];
        uint8_t u = tx_id[(i + 1) % 4];
        uint8_t base = i <= 1 ? 3 : 16;
        hops[4 * i] = (t & 0x3F) + base;
        hops[4 * i + 1] = (t >> 2) + base;
        hops[4 * i + 2] = (t >> 4) + ((u & 0x03) << 4) + base;
        if (4 * i + 3 < NUM_HOPS)
            hops[4 * i + 3] = (t >> 6) + ((u & 0x0F) << 2) + base;
    }
    for (int i = 0; i < NUM_HOPS; i++)
        hops[i] = free_channel(hops[i], i);

    // One line, one write.
    char line[96];
    int len = 0;
    tfp_snprintf(line, sizeof(line), "Using id:%02X%02X%02X%02X fh: ", tx_id[0], tx_id[1], tx_id[2], tx_id[3]);
    while (line[len])
        len++;
    for (int i = 0; i < NUM_HOPS; i++, len += 3)
        tfp_snprintf(line + len, (int)sizeof(line) - len, "%02X ", hops[i]);
    tfp_printf("%s\n", line);

    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, ADDR_SIZE);
}

static uint16_t slt_callback()
{
    switch (phase) {
    case SLT_INIT2:
        slt_init2();
        phase = SLT_BIND;
        return INIT2_US;
    case SLT_BIND:
        send_bind();
        phase = SLT_DATA1;
        return BIND_US;
    case SLT_DATA1:
        build_frame();
        send_data(packet, PAYLOAD_SIZE);
        phase = SLT_DATA2;
        return RESEND_US;
    case SLT_DATA2:
        send_data(packet, PAYLOAD_SIZE);
        phase = SLT_DATA3;
        return RESEND_US;
    case SLT_DATA3:
        send_data(packet, PAYLOAD_SIZE);
        if (++frames >= FRAMES_PER_BIND) {
            frames = 0;
            phase = SLT_BIND;
            return RESEND_US;
        }
        if (hop_index == 0)
            NRFPROTO_WritePower();
        phase = SLT_DATA1;
        return FRAME_GAP_US;
    }
    return FRAME_GAP_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    num_channels = NRFPROTO_NumChannels(&facts);
    frames = 0;
    pending = 0;
    reported_unsent = 0;
    slt_init();
    phase = SLT_INIT2;
    initialize_tx_id();
    CLOCK_StartTimer(FIRST_DELAY_US, slt_callback);
}

uintptr_t SLT_Cmds(enum ProtoCmds cmd)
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
