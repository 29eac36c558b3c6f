// V202 (and the JXD-506 variant): one 16-byte packet every 4 ms on the
// nRF24L01, two packets per hop channel over 16 channels from the
// transmitter id, an optional bind phase, feature flags and a blinking LED
// bit. A packet goes only once the chip has reported the previous one sent.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_REBIND, PROTOOPTS_250KBPS };
enum { FORMAT_V202 = 0, FORMAT_JXD506 = 1 };
enum { OPT_NO = 0, OPT_YES = 1 };

enum V202Phase { V202_INIT_BIND = 0, V202_INIT_FLIGHT, V202_BIND = 3, V202_FLIGHT };

#define PACKET_SIZE      16
#define PACKET_PERIOD_US 4000
#define SETUP_US         150
#define RETRY_US         100
#define FIRST_DELAY_US   50000
#define BIND_PACKETS     5
#define BIND_TIME_MS     20
#define START_LED_COUNT  250
#define NUM_HOPS         16
#define HOP_STEPS        32         // two packets per hop channel
// A packet the chip has not reported sent is polled this often, then given up
// on: the next packet still waits for the chip, but at the packet period.
#define SENT_POLLS       20

// LED blink periods in packets per toggle: above LED_STEADY the LED is on,
// below LED_OFF it is off.
#define LED_STEADY       512
#define LED_OFF          64

#define FLAG_CH7     0x0001
#define FLAG_CH8     0x0002
#define FLAG_CH6     0x0004
#define FLAG_LED     0x0010
#define FLAG_CH9     0x0200
#define FLAG_CH10    0x0800
#define FLAG_CH11    0x2000
#define FLAG_JXD_CH11 0x8000
#define BIND_FLAGS   0x00C0

static const char *const v202_opts[] = {
    "Format", "V202", "JXD-506", nullptr,
    "Re-bind", "No", "Yes", nullptr,
    "250kbps", "No", "Yes", nullptr,
    nullptr
};

static const uint8_t freq_hopping[4][NUM_HOPS] = {
    {39, 27, 57, 40, 36, 34, 46, 54, 25, 33, 41, 20, 30, 18, 45, 24},
    {46, 51, 37, 56, 25, 18, 24, 22, 42, 28, 31, 55, 47, 35, 52, 16},
    {17, 26, 53, 36, 40, 24, 37, 42, 50, 44, 20, 39, 54, 52, 28, 23},
    {34, 39, 23, 57, 52, 40, 43, 29, 24, 42, 33, 56, 16, 38, 32, 31},
};

static uint8_t packet[PACKET_SIZE];
static uint8_t tx_id[3];
static uint8_t rf_channels[NUM_HOPS];
static uint8_t rf_ch_num;
static V202Phase phase;
static uint16_t counter;
static uint16_t led_blink_count;
static uint16_t flags;
static uint8_t packet_sent;
static uint8_t sent_polls;
static uint8_t first_flight;
static uint32_t packet_counter;
static uint8_t format;
static uint8_t num_channels;
static uint8_t throttle, rudder, elevator, aileron;

static uint8_t option(int idx, uint8_t max)
{
    int16_t v = Model.proto_opts[idx];
    return v >= 0 && v <= max ? (uint8_t)v : 0;
}

static int32_t clamped(int ch)
{
    int32_t v = Channels[ch];
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

static uint8_t stick_byte(int ch)
{
    int32_t v = clamped(ch) * 255 / 10000;
    return (uint8_t)((v + 256) >> 1);
}

// Packets per LED toggle from channel 5: fully down steady on, fully up off.
static uint16_t led_period()
{
    int32_t v = clamped(4);
    if (v == -10000)
        return LED_STEADY + 1;
    if (v == 10000)
        return LED_OFF - 1;
    return (uint16_t)(288 - v * 448 / 20000);
}

static uint16_t channel_flag(int ch, uint16_t bit)
{
    return ch < num_channels && Channels[ch] > 0 ? bit : 0;
}

static void read_controls()
{
    throttle = stick_byte(2);
    rudder = stick_byte(3);
    elevator = stick_byte(1);
    aileron = stick_byte(0);

    uint16_t mask = FLAG_CH6 | FLAG_CH7 | FLAG_CH8 | FLAG_CH9;
    uint16_t bits = (Channels[5] > 0 ? FLAG_CH6 : 0) | channel_flag(6, FLAG_CH7) | channel_flag(7, FLAG_CH8)
                  | channel_flag(8, FLAG_CH9);
    if (format == FORMAT_V202) {
        mask |= FLAG_CH10 | FLAG_CH11;
        bits |= channel_flag(9, FLAG_CH10) | channel_flag(10, FLAG_CH11);
    } else {
        mask |= FLAG_JXD_CH11;
        bits |= channel_flag(10, FLAG_JXD_CH11);
    }
    flags = (flags & ~mask) | bits;

    uint16_t period = led_period();
    if (period != led_blink_count) {
        led_blink_count = period;
        if (period < counter)
            counter = period;
    }
}

static void build_packet(uint8_t bind)
{
    uint16_t f = bind ? BIND_FLAGS : flags;
    if (bind) {
        for (int i = 0; i < 7; i++)
            packet[i] = 0;
    } else {
        packet[0] = throttle;
        packet[1] = rudder;
        packet[2] = elevator;
        packet[3] = aileron;
        packet[4] = packet[5] = packet[6] = 0x40;   // trims at centre
    }
    packet[7] = tx_id[0];
    packet[8] = tx_id[1];
    packet[9] = tx_id[2];
    packet[10] = f >> 8;
    if (format == FORMAT_JXD506) {
        packet[11] = Channels[9] > 0 ? 0x40 : 0x00;
        if (num_channels >= 12) {
            if (Channels[11] < -4999)
                packet[11] |= 0x02;
            else if (Channels[11] > 4999)
                packet[11] |= 0x01;
        }
        packet[12] = packet[13] = 0x40;
    } else {
        packet[11] = packet[12] = packet[13] = 0x00;
    }
    packet[14] = f & 0xFF;
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += packet[i];
    packet[15] = sum;
}

static void send_packet(uint8_t bind)
{
    if (!bind) {
        read_controls();
        if (first_flight) {
            first_flight = 0;
            tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                       (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5],
                       (int)Channels[6], (int)Channels[7]);
            tfp_printf("Aileron %d, elevator %d, throttle %d, rudder %d, led_blink_count %d\n", aileron,
                       elevator, throttle, rudder, led_blink_count);
        }
    }
    build_packet(bind);
    packet_sent = 0;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_ch_num / 2]);
    rf_ch_num = (rf_ch_num + 1) % HOP_STEPS;
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_counter++;
    packet_sent = 1;
    sent_polls = 0;
    if (rf_ch_num == 0)
        NRFPROTO_WritePower();
}

// STATUS bits 5-4: 2 sent, 1 retries used up, anything else still pending.
static int packet_ack()
{
    uint8_t s = NRF24L01_ReadReg(NRF24L01_07_STATUS) & (NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    return s == NRF24L01_STATUS_TX_DS;
}

static int previous_pending()
{
    return packet_sent && !packet_ack();
}

// The previous packet is not reported sent: poll it quickly for a while, then
// fall back to the packet period so a chip that never reports does not keep
// the tick busy or the line repeating.
static uint16_t not_sent()
{
    if (sent_polls >= SENT_POLLS)
        return PACKET_PERIOD_US;
    if (sent_polls++ == 0)
        tfp_printf("Packet not sent yet\n");
    return RETRY_US;
}

static void blink_led()
{
    if (led_blink_count > LED_STEADY) {
        flags |= FLAG_LED;
    } else if (led_blink_count >= LED_OFF) {
        if (--counter == 0) {
            counter = led_blink_count;
            flags ^= FLAG_LED;
        }
    } else {
        flags &= ~FLAG_LED;
    }
}

static uint16_t v202_callback()
{
    switch (phase) {
    case V202_INIT_BIND:
    case V202_INIT_FLIGHT:
        NRF24L01_FlushTx();
        packet_sent = 0;
        rf_ch_num = 0;
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                          NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
        phase = phase == V202_INIT_BIND ? V202_BIND : V202_FLIGHT;
        return SETUP_US;
    case V202_BIND:
        if (previous_pending())
            return not_sent();
        send_packet(1);
        if (--counter == 0) {
            phase = V202_FLIGHT;
            counter = led_blink_count;
            flags = 0;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        return PACKET_PERIOD_US;
    case V202_FLIGHT:
        blink_led();
        if (previous_pending())
            return not_sent();
        send_packet(0);
        return PACKET_PERIOD_US;
    }
    return PACKET_PERIOD_US;
}

static void initialize_tx_id()
{
    uint32_t s = NRFPROTO_IdState();
    tx_id[0] = (s >> 16) & 0xFF;
    tx_id[1] = (s >> 8) & 0xFF;
    tx_id[2] = s & 0xFF;

    uint8_t sum = tx_id[0] + tx_id[1] + tx_id[2];
    const uint8_t *row = freq_hopping[sum & 3];
    uint8_t offset = (sum & 0x1E) >> 2;
    for (int i = 0; i < NUM_HOPS; i++) {
        uint8_t ch = row[i] + offset;
        rf_channels[i] = (ch & 0x0F) ? ch : ch - 3;   // the receiver skips channels at multiples of 16
    }
}

static void v202_init()
{
    static const uint8_t rx_addr_p0[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
    static const uint8_t rx_addr_p1[5] = {0x88, 0x66, 0x86, 0x86, 0x86};
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 8);
    NRF24L01_SetBitrate(option(PROTOOPTS_250KBPS, OPT_YES) == OPT_YES ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr_p0, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, rx_addr_p1, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_addr_p0, 5);
    NRF24L01_DetectBK2421(BK2421_SET_2, BK2421_REPORT_BOTH, nullptr);
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    format = option(PROTOOPTS_FORMAT, FORMAT_JXD506);
    num_channels = Model.num_channels < 1 ? 1 : Model.num_channels > 12 ? 12 : Model.num_channels;
    packet_counter = 0;
    led_blink_count = LED_STEADY;
    flags = 0;
    first_flight = 1;
    v202_init();
    if (bind) {
        phase = V202_INIT_BIND;
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    } else {
        phase = V202_INIT_FLIGHT;
        counter = START_LED_COUNT;
    }
    initialize_tx_id();
    CLOCK_StartTimer(FIRST_DELAY_US, v202_callback);
}

uintptr_t V202_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(option(PROTOOPTS_REBIND, OPT_YES) == OPT_YES); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)v202_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
