// MJXq: quadcopters in six receiver formats sharing one 16-byte packet
// (sticks, stick-following trims, a 3-byte id, flag bytes, additive
// checksum). WLH08, X600, X800 and E010 go through the nRF24L01's XN297
// emulation, H26D and H26WH are plain nRF24L01 packets. Some formats take id
// and hop channels from tables of fixed identities chosen by the fixed id.
// Every start sends 20 bind packets, then flies: a packet every 150 us, two
// per hop channel over four channels.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_FORMAT = 0 };
enum MjxqFormat { FORMAT_WLH08 = 0, FORMAT_X600, FORMAT_X800, FORMAT_H26D, FORMAT_H26WH, FORMAT_E010, NUM_FORMATS };

enum MjxqPhase { MJXQ_START = 0, MJXQ_BIND, MJXQ_FLIGHT };

#define PACKET_SIZE    16
#define PACKET_US      150
#define FIRST_DELAY_US 500
#define BIND_PACKETS   20
#define BIND_TIME_MS   3
#define NUM_HOPS       4
#define HOP_STEPS_MASK 7            // two packets per hop channel
#define ID_SEED        0xB2C54A2Fu
#define PAN_TILT_LIMIT 5000
#define BIND_FLAGS     0xC0
#define TRIM_CENTRE    0x40

static const char *const mjxq_opts[] = {
    "Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr,
    nullptr
};

struct FormatRow {
    uint8_t xn297;                  // 0: plain nRF24L01 packets
    const uint8_t *address;
    uint8_t bitrate;
    uint8_t bind_channels[NUM_HOPS];
};

static const uint8_t addr_77[5] = {0x6D, 0x6A, 0x77, 0x77, 0x77};
static const uint8_t addr_73[5] = {0x6D, 0x6A, 0x73, 0x73, 0x73};

static const FormatRow formats[NUM_FORMATS] = {
    {1, addr_77, NRF24L01_BR_1M, {18, 34, 50, 66}},         // WLH08
    {1, addr_73, NRF24L01_BR_1M, {10, 53, 66, 61}},         // X600
    {1, addr_73, NRF24L01_BR_1M, {10, 53, 66, 61}},         // X800
    {0, addr_77, NRF24L01_BR_1M, {54, 62, 70, 46}},         // H26D
    {0, addr_77, NRF24L01_BR_1M, {54, 62, 70, 46}},         // H26WH
    {1, addr_77, NRF24L01_BR_250K, {54, 62, 70, 46}},       // E010
};

struct Identity {
    uint8_t id[3];
    uint8_t channels[NUM_HOPS];
};

// X600, X800 and H26D: row fixed_id % 3.
static const Identity mjx_tx_rf_map[3] = {
    {{0xF8, 0x4F, 0x1C}, {10, 70, 58, 66}},
    {{0xC8, 0x6E, 0x02}, {10, 60, 54, 63}},
    {{0x48, 0x6A, 0x40}, {10, 67, 54, 63}},
};

// E010: row fixed_id & 7, a two-byte id.
static const Identity e010_tx_rf_map[8] = {
    {{0x4F, 0x1C, 0x00}, {58, 53, 74, 69}},
    {{0x90, 0x1C, 0x00}, {46, 54, 62, 70}},
    {{0x24, 0x36, 0x00}, {50, 62, 66, 78}},
    {{0x7A, 0x40, 0x00}, {46, 60, 62, 76}},
    {{0x61, 0x31, 0x00}, {47, 59, 63, 75}},
    {{0x5D, 0x37, 0x00}, {51, 59, 67, 75}},
    {{0xFD, 0x4F, 0x00}, {51, 59, 67, 75}},
    {{0x86, 0x3C, 0x00}, {52, 62, 68, 78}},
};

static const uint8_t h26d_flight_channels[NUM_HOPS] = {50, 62, 66, 78};
static const uint8_t h26wh_flight_channels[NUM_HOPS] = {71, 66, 55, 50};
static const uint8_t h26wh_id[3] = {0xA4, 0x03, 0x00};

static uint8_t packet[PACKET_SIZE];
static uint8_t txid[3];
static uint8_t rf_channels[NUM_HOPS];
static uint8_t rf_chan;
static uint16_t counter;
static MjxqPhase phase;
static uint8_t tx_power;
static uint8_t count;               // free running: the pan and tilt blink
static uint8_t format;

// Sign and magnitude: bit 7 the sign, bits 0-6 |value| * 127 / 10000.
static uint8_t convert_channel(int ch)
{
    int32_t v = Channels[ch];
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    uint8_t m = (uint8_t)((v < 0 ? -v : v) * 127 / 10000);
    return v < 0 ? (uint8_t)(0x80 | m) : m;
}

static uint8_t on(int ch, uint8_t bit) { return Channels[ch] > 0 ? bit : 0; }

// The trim byte follows its stick, so the receiver sees the trim centred
// whatever the stick does.
static uint8_t trim_byte(uint8_t stick)
{
    return (stick & 0x80) ? stick >> 1 : (uint8_t)(0x7F - stick) >> 1;
}

static uint8_t pan_tilt_value()
{
    count++;
    if (!(count & 0x10))
        return 0;
    uint8_t v = 0;
    if (Channels[10] < -PAN_TILT_LIMIT)
        v |= 0x08;
    else if (Channels[10] > PAN_TILT_LIMIT)
        v |= 0x04;
    if (Channels[11] < -PAN_TILT_LIMIT)
        v |= 0x20;
    else if (Channels[11] > PAN_TILT_LIMIT)
        v |= 0x10;
    return v;
}

static void build_flags(uint8_t bind)
{
    uint8_t b10 = 0, b11 = 0, b14;
    uint8_t ch5_low = Channels[4] < 0;
    switch (format) {
    case FORMAT_X600:
        b10 = ch5_low ? 0x02 : 0;
        b11 = on(9, 0x01);
        b14 = 0x02 | on(5, 0x04) | on(10, 0x10) | on(8, 0x20);
        break;
    case FORMAT_X800:
        b10 = 0x10 | (ch5_low ? 0x02 : 0) | on(10, 0x01);
        b14 = 0x02 | on(5, 0x04) | on(6, 0x08) | on(7, 0x10);
        break;
    default:                        // WLH08, E010 and the H26 formats
        b10 = on(9, 0x02) | on(8, 0x01);
        b14 = 0x04 | on(5, 0x01) | on(6, 0x08) | on(7, 0x10) | (ch5_low ? 0x20 : 0);
        if (format == FORMAT_H26D || format == FORMAT_H26WH)
            b10 |= pan_tilt_value();
        if (format == FORMAT_H26WH) {
            b10 |= 0x40;
            b14 = (b14 & ~(0x20 | 0x04)) | on(4, 0x02);
        }
        break;
    }
    packet[10] = b10;
    packet[11] = b11;
    packet[12] = packet[13] = 0;
    packet[14] = bind ? BIND_FLAGS : b14;
}

static void build_packet(uint8_t bind)
{
    uint8_t t = convert_channel(2);
    packet[0] = (t & 0x80) ? (uint8_t)~t : (uint8_t)(t + 128);   // throttle 0 .. 255
    packet[1] = convert_channel(3);
    packet[2] = convert_channel(1) ^ 0x80;
    packet[3] = convert_channel(0);
    packet[4] = TRIM_CENTRE;
    uint8_t trims_held = Channels[8] > 0;
    packet[5] = trims_held ? TRIM_CENTRE : trim_byte(packet[2]);
    packet[6] = trims_held ? TRIM_CENTRE : trim_byte(packet[3]);
    memcpy(packet + 7, txid, 3);
    build_flags(bind);
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += packet[i];
    packet[15] = sum;
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_chan / 2]);
    rf_chan = (rf_chan + 1) & HOP_STEPS_MASK;
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    if (formats[format].xn297) {
        XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
        XN297_WritePayload(packet, PACKET_SIZE);
    } else {
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WritePayload(packet, PACKET_SIZE);
    }
    if (tx_power != Model.tx_power) {
        tx_power = Model.tx_power;
        NRF24L01_SetPower(tx_power);
    }
    PROTO_PrintPacket(packet, PACKET_SIZE, "next chan 0x%02x, bind %d, data", rf_channels[rf_chan / 2], bind);
}

static void initialize_txid()
{
    uint32_t s = ID_SEED;
    for (int i = 0; i < 4 && Model.fixed_id; i++)
        rand32_r(&s, (Model.fixed_id >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    switch (format) {
    case FORMAT_WLH08:
        txid[0] = (s >> 16) & 0xF8;
        txid[1] = (s >> 8) & 0xFF;
        txid[2] = s & 0xFF;
        break;
    case FORMAT_H26WH:
        memcpy(txid, h26wh_id, 3);
        break;
    case FORMAT_E010:
        memcpy(txid, e010_tx_rf_map[Model.fixed_id & 7].id, 3);
        break;
    default:                        // X600, X800, H26D
        memcpy(txid, mjx_tx_rf_map[Model.fixed_id % 3].id, 3);
        break;
    }
}

static void mjxq_init()
{
    const FormatRow &f = formats[format];
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    memcpy(rf_channels, f.bind_channels, NUM_HOPS);
    if (f.xn297)
        XN297_SetTXAddr(f.address, 5);
    else
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, f.address, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_SetBitrate(f.bitrate);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x00);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_DetectBK2421(BK2421_SET_1, BK2421_REPORT_BOTH, nullptr);
}

// After the bind: the format's flight channels (WLH08 keeps its bind channels).
static void mjxq_init2()
{
    switch (format) {
    case FORMAT_X600:
    case FORMAT_X800: memcpy(rf_channels, mjx_tx_rf_map[Model.fixed_id % 3].channels, NUM_HOPS); break;
    case FORMAT_H26D: memcpy(rf_channels, h26d_flight_channels, NUM_HOPS); break;
    case FORMAT_H26WH: memcpy(rf_channels, h26wh_flight_channels, NUM_HOPS); break;
    case FORMAT_E010: memcpy(rf_channels, e010_tx_rf_map[Model.fixed_id & 7].channels, NUM_HOPS); break;
    default: break;
    }
}

static uint16_t mjxq_callback()
{
    switch (phase) {
    case MJXQ_START:
        phase = MJXQ_BIND;
        break;
    case MJXQ_BIND:
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            mjxq_init2();
            phase = MJXQ_FLIGHT;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case MJXQ_FLIGHT:
        send_packet(0);
        break;
    }
    return PACKET_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    int16_t f = Model.proto_opts[PROTOOPTS_FORMAT];
    format = f >= 0 && f < NUM_FORMATS ? (uint8_t)f : (uint8_t)FORMAT_WLH08;
    tx_power = Model.tx_power;
    counter = BIND_PACKETS;
    rf_chan = 0;
    initialize_txid();
    mjxq_init();
    phase = MJXQ_START;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, mjxq_callback);
}

uintptr_t MJXq_Cmds(enum ProtoCmds cmd)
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
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 12;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)mjxq_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
