// YD717 and its relatives (Sky Walker, XinXun, Ni Hui, SymaX4): 8-byte packets
// (9 with an inverted-sum check byte for all but the YD717 format) every 1 ms
// at 1 Mbps on one channel. With automatic acknowledgement the protocol first
// tries the model's own address; only a receiver that does not acknowledge
// gets bind packets on the format's bind address. No telemetry.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_ACK };
enum { FORMAT_YD717 = 0, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4, FORMAT_LAST = FORMAT_SYMAX4 };
enum { ACK_YES = 0, ACK_NO = 1 };

enum Yd717Phase { YD717_INIT = 0, YD717_BIND, YD717_CHECK, YD717_FLIGHT };

// What packet_ack tells.
enum { ACKED = 1, NOT_ACKED = 2 };

#define PAYLOAD_SIZE     8
#define CHECKED_SIZE     9
#define ADDR_SIZE        5
#define RF_CHANNEL       60
#define FIRST_DELAY_US   500
#define PACKET_PERIOD_US 1000
#define BIND_PACKETS     5          // after the first one

// Flags from the switch channels.
#define FLAG_CH5  0x0F
#define FLAG_CH6  0x80
#define FLAG_CH7  0x40
#define FLAG_CH8  0x20
#define FLAG_CH9  0x10

static const char *const yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", "Yes", "No", nullptr,
    nullptr
};

static const NrfProtoFacts facts = {9, 5, 1, yd717_opts};

static uint8_t packet[CHECKED_SIZE];
static uint8_t rx_tx_addr[ADDR_SIZE];
static uint8_t bind_addr[ADDR_SIZE];
static uint8_t throttle, rudder, elevator, aileron;
static uint8_t rudder_trim, elevator_trim, aileron_trim;
static uint8_t flags;
static uint8_t counter;
static uint32_t packet_counter;
static uint8_t format;
static uint8_t use_ack;
static uint8_t num_channels;
static Yd717Phase phase;

// Stick byte: 0 .. 255, 128 at centre. A channel above the model's count is centred.
static uint8_t stick(int ch)
{
    int32_t v = ch <= num_channels ? NRFPROTO_Channel(ch) : 0;
    return (uint8_t)((v * 255 / 10000 + 256) >> 1);
}

static uint8_t flag(int ch, uint8_t bit)
{
    return ch <= num_channels ? NRFPROTO_Flag(ch, bit) : 0;
}

static void read_controls()
{
    uint8_t c1 = stick(1), c4 = stick(4);
    throttle = stick(3);
    rudder = format == FORMAT_XINXUN ? c4 : (uint8_t)(255 - c4);
    rudder_trim = (uint8_t)(255 - c4) >> 1;
    elevator = stick(2);
    elevator_trim = elevator >> 1;
    aileron = (uint8_t)(255 - c1);
    aileron_trim = aileron >> 1;

    flags = (flags & ~(FLAG_CH5 | FLAG_CH6 | FLAG_CH7 | FLAG_CH8 | FLAG_CH9))
          | flag(5, FLAG_CH5) | flag(6, FLAG_CH6) | flag(7, FLAG_CH7) | flag(8, FLAG_CH8) | flag(9, FLAG_CH9);

    tfp_printf("ail %3d+%3d, ele %3d+%3d, thr %3d, rud %3d+%3d, flags 0x%02x\n", aileron, aileron_trim, elevator,
               elevator_trim, throttle, rudder, rudder_trim, flags);
}

static void build_packet(uint8_t bind)
{
    if (bind) {
        for (int i = 0; i < 4; i++)
            packet[i] = rx_tx_addr[i];
        packet[4] = 0x56;
        packet[5] = 0xAA;
        packet[6] = format == FORMAT_NIHUI ? 0x00 : 0x32;
        packet[7] = 0x00;
        return;
    }
    read_controls();
    packet[0] = throttle;
    packet[1] = rudder;
    packet[3] = elevator;
    packet[4] = aileron;
    if (format == FORMAT_YD717) {
        packet[2] = elevator_trim;
        packet[5] = aileron_trim;
        packet[6] = rudder_trim;
    } else {
        packet[2] = rudder_trim;
        packet[5] = elevator_trim;
        packet[6] = aileron_trim;
    }
    packet[7] = flags;
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    NRF24L01_FlushTx();
    if (format == FORMAT_YD717) {
        NRF24L01_WritePayload(packet, PAYLOAD_SIZE);
    } else {
        uint8_t sum = 0;
        for (int i = 0; i < PAYLOAD_SIZE; i++)
            sum += packet[i];
        packet[8] = (uint8_t)~sum;
        NRF24L01_WritePayload(packet, CHECKED_SIZE);
    }
    packet_counter++;
    NRFPROTO_WritePower();
}

// STATUS bits 5-4 after the last packet: "retries used up" alone means the
// receiver did not acknowledge; without acknowledgement every packet counts.
static int packet_ack()
{
    if (use_ack == ACK_NO)
        return ACKED;
    uint8_t s = NRF24L01_ReadReg(NRF24L01_07_STATUS) & (NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    return s == NRF24L01_STATUS_MAX_RT ? NOT_ACKED : ACKED;
}

static void set_address(const uint8_t *addr)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, ADDR_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, ADDR_SIZE);
}

static uint16_t yd717_callback()
{
    switch (phase) {
    case YD717_INIT:
        send_packet(0);
        phase = YD717_CHECK;
        break;
    case YD717_CHECK:
        if (packet_ack() == ACKED) {
            phase = YD717_FLIGHT;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            set_address(bind_addr);
            counter = BIND_PACKETS;
            phase = YD717_BIND;
            send_packet(1);
        }
        break;
    case YD717_BIND:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            set_address(rx_tx_addr);
            send_packet(0);
            phase = YD717_CHECK;
        }
        break;
    case YD717_FLIGHT:
        send_packet(0);
        break;
    }
    return PACKET_PERIOD_US;
}

static void yd717_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, use_ack == ACK_NO ? 0x00 : 0x3F);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);              // 5-byte addresses
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x1A);            // 500 us, 10 retries
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, RF_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PAYLOAD_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    set_address(rx_tx_addr);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize_address()
{
    uint32_t s = NRFPROTO_IdState();
    rx_tx_addr[0] = s >> 24;
    rx_tx_addr[1] = (s >> 16) & 0xFF;
    rx_tx_addr[2] = (s >> 8) & 0xFF;
    rx_tx_addr[3] = s & 0xFF;
    rx_tx_addr[4] = 0xC1;

    uint8_t b = format == FORMAT_NIHUI ? 0x64 : format == FORMAT_SYMAX4 ? 0x60 : 0x65;
    for (int i = 0; i < ADDR_SIZE; i++)
        bind_addr[i] = b;
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_LAST);
    use_ack = NRFPROTO_Option(PROTOOPTS_ACK, ACK_NO);
    num_channels = NRFPROTO_NumChannels(&facts);
    initialize_address();
    packet_counter = 0;
    flags = 0;
    yd717_init();
    phase = YD717_INIT;
    PROTOCOL_SetBindState(0xFFFFFFFF);
    CLOCK_StartTimer(FIRST_DELAY_US, yd717_callback);
}

uintptr_t YD717_Cmds(enum ProtoCmds cmd)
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
