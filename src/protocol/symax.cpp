// SymaX: small quadcopters on plain nRF24L01 packets, in the standard format
// (10 bytes at 250 kbps, XOR checksum, address and four hop channels from the
// fixed id) or the X5C format (16 bytes at 1 Mbps, additive checksum, fixed
// address and channel lists). Every start binds with five bind packets, then
// one flight packet every 4 ms, two per hop channel; each packet is printed.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_X5C = 0 };
enum { X5C_OFF = 0, X5C_ON = 1 };

enum SymaxPhase { SYMAX_INIT1 = 0, SYMAX_BIND2, SYMAX_BIND3, SYMAX_DATA };

#define PACKET_PERIOD_US 4000
#define FIRST_DELAY_US   500
#define BIND_START_US    1
#define BIND_PACKETS     4          // after the first one
#define BIND_TIME_MS     17
#define MAX_PACKET_SIZE  16
#define STD_PACKET_SIZE  10
#define X5C_PACKET_SIZE  16
#define MAX_RF_CHANNELS  16

// Flags from the switch channels.
#define FLAG_CH6 0x01
#define FLAG_CH8 0x02
#define FLAG_CH7 0x04
#define FLAG_CH9 0x08

static const char *const symax_opts[] = {
    "SymaX5C", "Off", "On", nullptr,
    nullptr
};

static const uint8_t std_bind_chans[] = {75, 48, 64, 32};
static const uint8_t x5c_bind_chans[] = {39, 27, 57, 40, 36, 34, 46, 54, 25, 33, 41, 20, 30, 18, 45, 24};
static const uint8_t x5c_flight_chans[] = {29, 47, 38, 61, 21, 43, 37, 36, 39, 44, 28, 62, 57, 45, 34};
static const uint8_t start_chans_1[] = {10, 26, 42, 58};
static const uint8_t start_chans_2[] = {42, 10, 66, 34};
static const uint8_t start_chans_3[] = {26, 58, 18, 50};
// Written once as the bind starts.
static const uint8_t first_packet[] = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2,
                                       0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00};

static uint8_t packet[MAX_PACKET_SIZE];
static uint8_t packet_size;
static uint16_t counter;
static uint32_t packet_counter;
static uint8_t throttle, rudder, elevator, aileron;
static uint8_t flags;
static uint8_t rx_tx_addr[5];
static uint8_t chans[MAX_RF_CHANNELS];
static uint8_t num_rf_channels;
static uint8_t current_chan;
static SymaxPhase phase;

static uint8_t x5c()
{
    return Model.proto_opts[PROTOOPTS_X5C] == X5C_ON;
}

// Sign and magnitude: bit 7 the sign, bits 0-6 |value| * 127 / 10000.
static uint8_t convert_channel(int ch)
{
    int32_t v = Channels[ch];
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    uint8_t m = (uint8_t)((v < 0 ? -v : v) * 127 / 10000);
    return v < 0 ? (uint8_t)(0x80 | m) : m;
}

static void read_controls()
{
    aileron = convert_channel(0);
    elevator = convert_channel(1);
    uint8_t t = convert_channel(2);
    throttle = (t & 0x80) ? (uint8_t)~t : (uint8_t)(t + 128);   // 0 .. 255
    rudder = convert_channel(3);
    flags = (Channels[5] > 0 ? FLAG_CH6 : 0) | (Channels[7] > 0 ? FLAG_CH8 : 0)
          | (Channels[6] > 0 ? FLAG_CH7 : 0) | (Channels[8] > 0 ? FLAG_CH9 : 0);
}

// X5C trim byte: rudder and aileron as given, elevator with reversed = 1.
static uint8_t trim_byte(uint8_t stick, uint8_t reversed)
{
    uint8_t m = stick & 0x7F;
    uint8_t negative = (stick & 0x80) != 0;
    return negative != reversed ? (uint8_t)(64 + (m >> 2)) : (uint8_t)(32 + ((127 - m) >> 2));
}

static void build_packet_x5c(uint8_t bind)
{
    memset(packet, 0, X5C_PACKET_SIZE);
    packet[7] = 0xAE;
    packet[8] = 0xA9;
    if (bind) {
        packet[14] = 0xC0;
        packet[15] = 0x17;
        return;
    }
    packet[0] = throttle;
    packet[1] = rudder;
    packet[2] = elevator ^ 0x80;
    packet[3] = aileron;
    packet[4] = trim_byte(rudder, 0);
    packet[5] = trim_byte(elevator, 1);
    packet[6] = trim_byte(aileron, 0);
    packet[14] = 0x04 | ((flags & FLAG_CH6) ? 0x01 : 0) | ((flags & FLAG_CH7) ? 0x08 : 0)
               | ((flags & FLAG_CH8) ? 0x10 : 0);
    uint8_t sum = 0;
    for (int i = 0; i < 15; i++)
        sum += packet[i];
    packet[15] = sum;
}

static void build_packet(uint8_t bind)
{
    if (bind) {
        for (int i = 0; i < 5; i++)
            packet[i] = rx_tx_addr[4 - i];
        packet[5] = packet[6] = packet[7] = 0xAA;
    } else {
        packet[0] = throttle;
        packet[1] = elevator;
        packet[2] = rudder;
        packet[3] = aileron;
        packet[4] = ((flags & FLAG_CH8) ? 0x80 : 0) | ((flags & FLAG_CH7) ? 0x40 : 0);
        packet[5] = (elevator >> 2) | 0xC0;
        packet[6] = (rudder >> 2) | ((flags & FLAG_CH6) ? 0x40 : 0);
        packet[7] = (aileron >> 2) | ((flags & FLAG_CH9) ? 0x80 : 0);
    }
    packet[8] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < 9; i++)
        sum ^= packet[i];
    packet[9] = sum + 0x55;
}

static void send_packet(uint8_t bind)
{
    if (!bind)
        read_controls();
    if (x5c())
        build_packet_x5c(bind);
    else
        build_packet(bind);
    uint8_t chan = chans[current_chan];
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_MASK_TX_DS | NRF24L01_CONFIG_EN_CRC
                                              | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chan);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, packet_size);
    PROTO_PrintPacket(packet, packet_size, "pkt %d: chan 0x%02x, bind %d, data", (int)packet_counter, chan,
                      bind);
    if (packet_counter++ & 1)       // two packets per hop channel
        current_chan = (current_chan + 1) % num_rf_channels;
    NRFPROTO_WritePower();
}

static void initialize_rx_tx_addr()
{
    uint32_t s = NRFPROTO_IdState();
    rx_tx_addr[4] = 0xA2;
    for (uint8_t i = 0; i < 4; i++) {
        rx_tx_addr[i] = s & 0xFF;
        rand32_r(&s, i);
    }
}

static void set_hops(const uint8_t *list, uint8_t n)
{
    memcpy(chans, list, n);
    num_rf_channels = n;
}

// The four flight channels the receiver derives from its address byte.
static void set_channels(uint8_t address)
{
    static const uint8_t last_two[2][4] = {{33, 65, 24, 56}, {33, 65, 25, 57}};
    uint8_t l = address & 0x1F;
    num_rf_channels = 4;
    if (l < 16) {
        if (l == 6)
            l = 7;
        for (int i = 0; i < 4; i++)
            chans[i] = start_chans_1[i] + l;
    } else if (l < 24) {
        for (int i = 0; i < 4; i++)
            chans[i] = start_chans_2[i] + (l & 7);
        if (l == 22) {
            chans[0]++;
            chans[1]++;
        }
    } else if (l < 30) {
        for (int i = 0; i < 4; i++)
            chans[i] = start_chans_3[i] + (l & 7);
    } else {
        memcpy(chans, last_two[l - 30], 4);
    }
}

static void symax_init()
{
    static const uint8_t x5c_addr[5] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
    static const uint8_t bind_addr[5] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 8);
    if (x5c()) {
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        packet_size = X5C_PACKET_SIZE;
    } else {
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        packet_size = STD_PACKET_SIZE;
    }
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_08_OBSERVE_TX, 0x00);
    NRF24L01_WriteReg(NRF24L01_09_CD, 0x00);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, STD_PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, x5c() ? x5c_addr : bind_addr, 5);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_DetectBK2421(BK2421_SET_3 | BK2421_REGS_6_11, BK2421_REPORT_BOTH, nullptr);
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

static void symax_init1()
{
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 8);
    NRF24L01_WritePayload(first_packet, sizeof(first_packet));
    if (x5c()) {
        set_hops(x5c_bind_chans, sizeof(x5c_bind_chans));
    } else {
        initialize_rx_tx_addr();
        set_hops(std_bind_chans, sizeof(std_bind_chans));
    }
    current_chan = 0;
    packet_counter = 0;
}

static void symax_init2()
{
    if (x5c()) {
        set_hops(x5c_flight_chans, sizeof(x5c_flight_chans));
    } else {
        set_channels(rx_tx_addr[0]);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    }
    current_chan = 0;
    packet_counter = 0;
}

static uint16_t symax_callback()
{
    switch (phase) {
    case SYMAX_INIT1:
        symax_init1();
        phase = SYMAX_BIND2;
        return BIND_START_US;
    case SYMAX_BIND2:
        counter = BIND_PACKETS;
        phase = SYMAX_BIND3;
        send_packet(1);
        break;
    case SYMAX_BIND3:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            symax_init2();
            phase = SYMAX_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case SYMAX_DATA:
        send_packet(0);
        break;
    }
    return PACKET_PERIOD_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    packet_counter = 0;
    flags = 0;
    symax_init();
    phase = SYMAX_INIT1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, symax_callback);
}

uintptr_t SYMAX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return 9;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)symax_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
