// Bayang: XN297 receivers through the nRF24L01's XN297 emulation. 15-byte
// packets with 10-bit sticks over four hop channels from the fixed id, a
// short bind on channel 0 at every start, and an optional telemetry window
// between packets (two voltages and link counts into the DSM family).
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_TELEMETRY = 0 };
enum { TELEM_OFF = 0, TELEM_ON = 1 };

enum BayPhase { BAY_START = 0, BAY_BIND, BAY_DATA };

#define PACKET_SIZE      15
#define CALLBACK_US      450
#define FIRST_DELAY_US   500
#define BIND_CALLBACKS   10
#define BIND_TIME_MS     4
#define NUM_HOPS         4
#define WINDOW_CALLBACKS 1000       // telemetry counts are taken once per window
#define TELEM_PLACEHOLDER 888       // voltages shown until the first frame

#define FLIGHT_TYPE      0xA5
#define BIND_TYPE        0xA4
#define BIND_TELEM_TYPE  0xA3
#define TELEM_TYPE       0x85

static const char *const bay_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    nullptr
};

static uint8_t packet[PACKET_SIZE];
static uint16_t counter;
static BayPhase phase;
static uint8_t telemetry;
static uint8_t txid[3];
static uint8_t rx_tx_addr[5];
static uint8_t rf_channels[NUM_HOPS];
static uint8_t rf_chan;
static uint8_t bay_count;            // kept across starts
static uint16_t telemetry_count, last_telemetry_count, loopcount;

static uint8_t checksum(const uint8_t *p, int n)
{
    uint8_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += p[i];
    return sum;
}

static int32_t clamped(int ch)
{
    int32_t v = Channels[ch];
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

static uint16_t scale_channel(int ch, int32_t dest_min, int32_t dest_max)
{
    return (uint16_t)(dest_min + (clamped(ch) + 10000) * (dest_max - dest_min) / 20000);
}

// A 10-bit stick in two bytes; the receiver checks the top byte's copy of bits 2-7.
static void put_stick(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)((v >> 8) + ((v >> 2) & 0xFC));
    p[1] = v & 0xFF;
}

static uint8_t on(int ch, uint8_t bit) { return Channels[ch] > 0 ? bit : 0; }

static void build_packet(uint8_t bind)
{
    if (bind) {
        packet[0] = telemetry == TELEM_ON ? BIND_TELEM_TYPE : BIND_TYPE;
        for (int i = 0; i < 5; i++)
            packet[1 + i] = rx_tx_addr[i];
        for (int i = 0; i < NUM_HOPS; i++)
            packet[6 + i] = rf_channels[i];
        packet[10] = txid[0];
        packet[11] = txid[1];
    } else {
        packet[0] = FLIGHT_TYPE;
        packet[1] = 0xFA;
        packet[2] = on(5, 0x08) | on(6, 0x20) | on(7, 0x10) | on(8, 0x02) | on(9, 0x01);
        packet[3] = on(4, 0x80);
        put_stick(&packet[4], scale_channel(0, 1023, 0));     // aileron, reversed
        put_stick(&packet[6], scale_channel(1, 0, 1023));     // elevator
        uint16_t throttle = scale_channel(2, 0, 1023);
        packet[8] = (uint8_t)((throttle >> 8) + 0x7C);
        packet[9] = throttle & 0xFF;
        put_stick(&packet[10], scale_channel(3, 1023, 0));    // rudder, reversed
    }
    packet[12] = txid[2];
    packet[13] = 0x0A;
    packet[14] = checksum(packet, 14);
}

static void send_packet(uint8_t bind)
{
    build_packet(bind);
    uint8_t next = 0;
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_chan]);
        rf_chan = (rf_chan + 1) & (NUM_HOPS - 1);
        next = rf_channels[rf_chan];
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    if (telemetry == TELEM_ON)   // listen in the gaps between packets
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_PWR_UP | NRF24L01_CONFIG_PRIM_RX);
    NRFPROTO_WritePower();
    PROTO_PrintPacket(packet, PACKET_SIZE, "next chan 0x%02x, bind %d, data", next, bind);
}

static void set_value(int id, int32_t value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

// A telemetry frame in the listening slot; frames of another type or with a
// wrong checksum change nothing.
static int check_rx()
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_RX_DR))
        return 0;
    XN297_ReadPayload(packet, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0xFF);
    NRF24L01_FlushRx();
    if (packet[0] != TELEM_TYPE || packet[14] != checksum(packet, 14))
        return 0;
    set_value(TELEM_DSM_FLOG_VOLT1, (packet[3] & 7) << 8 | packet[4]);
    set_value(TELEM_DSM_FLOG_VOLT2, (packet[5] & 7) << 8 | packet[6]);
    set_value(TELEM_DSM_FLOG_HOLDS, packet[7] * 2);
    set_value(TELEM_DSM_FLOG_FADESL, (packet[3] & 0x08) ? 100 : 0);
    telemetry_count++;
    return 1;
}

// Frames received per window: the count is marked fresh only when it fell.
static void count_window()
{
    if (++loopcount <= WINDOW_CALLBACKS)
        return;
    loopcount = 0;
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = telemetry_count;
    if (telemetry_count < last_telemetry_count)
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    last_telemetry_count = telemetry_count;
    telemetry_count = 0;
}

static uint16_t bay_callback()
{
    switch (phase) {
    case BAY_START:
        phase = BAY_BIND;
        break;
    case BAY_BIND:
        if (counter) {
            if (bay_count == 0)
                send_packet(1);
            bay_count = (bay_count + 1) & 3;
            counter--;
        } else {
            XN297_SetTXAddr(rx_tx_addr, 5);
            XN297_SetRXAddr(rx_tx_addr, 5);
            phase = BAY_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case BAY_DATA:
        if (telemetry != TELEM_ON) {
            if (bay_count == 0)
                send_packet(0);
            bay_count = (bay_count + 1) & 1;
            break;
        }
        count_window();
        if (bay_count == 0)
            send_packet(0);
        else
            check_rx();
        bay_count = (bay_count + 1) % 5;
        break;
    }
    return CALLBACK_US;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    txid[0] = (s >> 8) & 0xFF;
    txid[1] = (s >> 16) & 0xFF;
    txid[2] = s >> 24;
    rx_tx_addr[0] = s & 0xFF;
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (int i = 0; i < 4; i++)
        rx_tx_addr[1 + i] = (s >> (8 * i)) & 0xFF;
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    uint8_t c = (s & 0x1F) + 16;
    rf_channels[0] = 0;
    rf_channels[1] = c;
    rf_channels[2] = c + 32;
    rf_channels[3] = c + 64;
}

static void bay_init()
{
    static const uint8_t bind_address[5] = {0, 0, 0, 0, 0};
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(bind_address, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x01);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_DetectBK2421(BK2421_SET_1, BK2421_REPORT_BOTH, nullptr);
    NRF24L01_SetTxRxMode(TX_EN);
}

static void initialize()
{
    CLOCK_StopTimer();
    counter = BIND_CALLBACKS;
    telemetry_count = 0;
    last_telemetry_count = 0;
    loopcount = 0;
    telemetry = Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? TELEM_ON : TELEM_OFF;
    if (telemetry == TELEM_ON) {
        Telemetry.value[TELEM_DSM_FLOG_VOLT1] = TELEM_PLACEHOLDER;
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = TELEM_PLACEHOLDER;
    }
    initialize_txid();
    bay_init();
    phase = BAY_START;
    rf_chan = 0;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, bay_callback);
}

uintptr_t Bayang_Cmds(enum ProtoCmds cmd)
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
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)bay_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}
