// iNAV: a flight controller's nRF24L01 receiver on the chip's acknowledged
// mode with dynamic payloads. Every 4 ms a whitened 16-byte control packet
// (10-bit sticks, 16 channels in all) goes out on one of four hop channels
// from the address; its acknowledgement may carry a telemetry frame (GPS
// position, attitude, battery), de-whitened into the DSM telemetry family and
// the GPS fields. Every start binds: up to four bind packets announce address,
// channel count and payload size; an acknowledgement ends the bind early.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/packet_print.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "misc.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_ADDR1, PROTOOPTS_ADDR2 };
enum { TELEM_ON = 0, TELEM_OFF = 1 };

enum InavPhase { INAV_BIND_START = 0, INAV_BIND, INAV_DATA };

// packet_ack results.
enum { ACK_NONE = 0, ACK_RECEIVED = 1, ACK_LOST = 2 };

#define PACKET_US        4000
#define FIRST_DELAY_US   500
#define BIND_START_US    1
#define BIND_PACKETS     4
#define BIND_TIME_MS     17
#define BIND_CHANNEL     76
#define PAYLOAD_SIZE     16
#define RC_CHANNELS      16
#define RF_CHANNELS      4
#define SENT_CHANNELS    12         // channels with a stick value of their own
#define ADDR_LEN         5
#define ADDR_BYTE4       0xD2
#define ID_SEED          0xB2C54A2Fu
#define WHITENING_SEED   0x6B
#define STICK_CENTRE     500

static const char *const inav_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "RxTx Addr1", "-32768", "32767", "1", nullptr,
    "RxTx Addr2", "-32768", "32767", "1", nullptr,
    nullptr
};

static const uint8_t bind_address[ADDR_LEN] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};

// The whitening coefficient runs the same way for every packet, so its XOR
// pattern is a table: per byte, bit m is flipped when the coefficient's top
// bit is set before its step m.
struct Whitening {
    uint8_t v[NRF24L01_MAX_PAYLOAD];
};

static constexpr Whitening make_whitening()
{
    Whitening w = {};
    uint8_t coeff = WHITENING_SEED;
    for (int i = 0; i < NRF24L01_MAX_PAYLOAD; i++) {
        for (int m = 0x01; m <= 0x80; m <<= 1) {
            if (coeff & 0x80) {
                coeff ^= 0x11;
                w.v[i] |= (uint8_t)m;
            }
            coeff = (uint8_t)(coeff << 1);
        }
    }
    return w;
}

static constexpr Whitening whitening = make_whitening();

static uint8_t packet[PAYLOAD_SIZE];
static uint8_t rx_tx_addr[ADDR_LEN];
static uint8_t rf_channels[RF_CHANNELS];
static uint8_t rf_channel_index;
static uint8_t current_channel;
static InavPhase phase;
static uint32_t packet_counter;
static uint32_t lost_packet_counter;
static uint8_t ackPayload[NRF24L01_MAX_PAYLOAD];
static uint8_t ackPayloadSize;
static uint8_t tx_power;
static uint16_t bind_counter;
static uint8_t bind_acked;
static uint8_t payload_size = PAYLOAD_SIZE;
static uint8_t rc_channel_count = RC_CHANNELS;    // offered before the first start too
static uint8_t rf_channel_count = RF_CHANNELS;

static void whiten_payload(uint8_t *buf, uint8_t len)
{
    for (uint8_t i = 0; i < len && i < NRF24L01_MAX_PAYLOAD; i++)
        buf[i] ^= whitening.v[i];
}

// 0 .. 1000; channels without a value of their own are centred.
static uint16_t convert_channel(int n)
{
    if (n >= SENT_CHANNELS)
        return STICK_CENTRE;
    int32_t v = Channels[n];
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    return (uint16_t)(v * 500 / 10000 + STICK_CENTRE);
}

static uint8_t convert_channel8(int n) { return (uint8_t)(convert_channel(n) >> 2); }

static uint8_t on(int ch, uint8_t bit) { return Channels[ch] > 0 ? bit : 0; }

// Four 10-bit values: their top eight bits in p[0..3], the low two bits of
// each packed into p[4], first value lowest.
static void put_sticks(uint8_t *p, int first)
{
    p[4] = 0;
    for (int i = 0; i < 4; i++) {
        uint16_t s = convert_channel(first + i);
        p[i] = (uint8_t)(s >> 2);
        p[4] |= (uint8_t)((s & 0x03) << (2 * i));
    }
}

static void build_data_packet()
{
    packet[0] = packet[1] = 0;
    put_sticks(packet + 2, 0);
    packet[7] = Channels[4] < 0 ? 0 : Channels[4] == 0 ? 1 : 2;
    packet[8] = on(5, 0x01) | on(6, 0x02) | on(7, 0x04) | on(9, 0x08) | on(8, 0x10);
    put_sticks(packet + 9, 8);
    packet[14] = convert_channel8(6);
    packet[15] = convert_channel8(7);
}

static void build_bind_packet()
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0xAD;
    packet[1] = 0xC9;
    memcpy(packet + 2, rx_tx_addr, ADDR_LEN);
    packet[7] = rf_channel_count;
    packet[8] = payload_size;
    packet[9] = rc_channel_count;
}

static void send_packet(uint8_t bind)
{
    if (bind)
        build_bind_packet();
    else
        build_data_packet();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_MAX_RT);
    whiten_payload(packet, payload_size);
    NRF24L01_WritePayload(packet, payload_size);
    if (!bind) {
        if (++rf_channel_index >= rf_channel_count)
            rf_channel_index = 0;
        current_channel = rf_channels[rf_channel_index];
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, current_channel);
    }
    packet_counter++;
    PROTO_PrintPacket(packet, payload_size, "pkt %d: chan 0x%02x, bind %d, data", (int)packet_counter,
                      current_channel, bind);
    if (tx_power != Model.tx_power) {
        tx_power = Model.tx_power;
        NRF24L01_SetPower(tx_power);
    }
}

// An acknowledgement's payload replaces the frame in ackPayload; an empty
// acknowledgement leaves it, a width past the FIFO's drops it.
static uint8_t packet_ack()
{
    uint8_t status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (status & NRF24L01_STATUS_TX_DS) {
        uint8_t width = NRF24L01_GetDynamicPayloadSize();
        if (width > NRF24L01_MAX_PAYLOAD) {
            ackPayloadSize = 0;
            NRF24L01_FlushRx();
            return ACK_NONE;
        }
        if (width) {
            NRF24L01_ReadPayload(ackPayload, width);
            whiten_payload(ackPayload, width);
            ackPayloadSize = width;
        }
        NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_TX_DS);
        return ACK_RECEIVED;
    }
    if (status & NRF24L01_STATUS_MAX_RT) {
        NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_MAX_RT);
        NRF24L01_FlushTx();
        return ACK_LOST;
    }
    return ACK_NONE;
}

static void set_value(int id, int32_t value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

static int32_t le32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

static int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

// Millionths of a degree to thousandths of an arc-second; 64 bits, as
// 180 degrees times 18 passes 32.
static int32_t gps_angle(const uint8_t *p) { return clamp32((int64_t)le32(p) * 18 / 5); }

// The frame at byte 2 of the acknowledgement payload: its type letter, then
// its fields. A frame too short for its type is left alone.
static void apply_frame()
{
    const uint8_t *t = ackPayload + 2;
    switch (t[0]) {
    case 'G':
        if (ackPayloadSize < 2 + 15)
            return;
        Telemetry.gps.latitude = gps_angle(t + 1);
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        Telemetry.gps.longitude = gps_angle(t + 5);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        Telemetry.gps.velocity = t[9] * 1000u;                        // mm/s
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        Telemetry.gps.altitude = clamp32((int64_t)le32(t + 10) * 10);   // mm
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        Telemetry.gps.satcount = t[14] >> 2;
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    case 'A':
        if (ackPayloadSize < 2 + 7)
            return;
        set_value(TELEM_DSM_FLOG_FADESL, (int16_t)le16(t + 1));
        set_value(TELEM_DSM_FLOG_FADESR, (int16_t)le16(t + 3));
        Telemetry.gps.heading = le16(t + 5);
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        set_value(TELEM_DSM_FLOG_HOLDS, le16(t + 5));
        break;
    case 'S':
        if (ackPayloadSize < 2 + 7)
            return;
        set_value(TELEM_DSM_FLOG_VOLT2, le16(t + 1));
        set_value(TELEM_DSM_AMPS1, le16(t + 3));
        set_value(TELEM_DSM_AIRSPEED, t[6]);
        break;
    default:
        break;
    }
}

// Success percentage of the data packets: 100 until one was sent, never
// outside 0 .. 100 (the chip counts a packet's lost retries too).
static int32_t link_quality()
{
    if (packet_counter == 0)
        return 100;
    int64_t q = 100 - (int64_t)lost_packet_counter * 100 / packet_counter;
    return q < 0 ? 0 : (int32_t)q;
}

static void update_telemetry()
{
    lost_packet_counter += NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, current_channel);     // restarts the chip's count
    set_value(TELEM_DSM_FLOG_FRAMELOSS, link_quality());
    apply_frame();
}

static void initialize_rx_tx_addr()
{
    uint32_t s = ID_SEED;
    for (int i = 0; i < 4 && Model.fixed_id; i++)
        rand32_r(&s, (Model.fixed_id >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (uint8_t i = 0; i < 4; i++) {
        rx_tx_addr[i] = s & 0xFF;
        rand32_r(&s, i);
    }
    rx_tx_addr[1] &= 0x7F;
    rx_tx_addr[3] &= 0x7F;
    rx_tx_addr[4] = ADDR_BYTE4;
}

// The address in the two numeric options (bit 7 of bytes 1 and 3 is clear,
// so both stay positive).
static void save_rx_tx_addr()
{
    Model.proto_opts[PROTOOPTS_ADDR1] = (int16_t)(rx_tx_addr[0] | rx_tx_addr[1] << 8);
    Model.proto_opts[PROTOOPTS_ADDR2] = (int16_t)(rx_tx_addr[2] | rx_tx_addr[3] << 8);
}

static void set_hopping_channels()
{
    uint8_t c = (rx_tx_addr[0] & 0x07) | 0x10;
    for (int i = 0; i < RF_CHANNELS; i++)
        rf_channels[i] = (uint8_t)(c + 12 * i);
    rf_channel_index = 0;
}

static void init_nrf24l01()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x91);      // one retry after 2500 us
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    current_channel = BIND_CHANNEL;
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_address, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_address, ADDR_LEN);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x06);         // dynamic length, payloads in acknowledgements
    NRF24L01_DetectBK2421(BK2421_SET_3, BK2421_REPORT_BOTH, nullptr);
    NRF24L01_SetTxRxMode(TX_EN);
}

static void set_data_phase()
{
    packet_counter = 0;
    lost_packet_counter = 0;
    phase = INAV_DATA;
    rf_channel_index = 0;
    current_channel = rf_channels[0];
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, current_channel);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, ADDR_LEN);
}

static uint16_t inav_callback()
{
    switch (phase) {
    case INAV_BIND_START:
        phase = INAV_BIND;
        bind_counter = BIND_PACKETS;
        bind_acked = 0;
        return BIND_START_US;
    case INAV_BIND:
        if (bind_counter) {
            if (packet_ack() == ACK_RECEIVED)
                bind_acked = 1;
            if (bind_acked) {
                bind_counter = 0;
            } else {
                send_packet(1);
                bind_counter--;
            }
        } else {
            set_data_phase();
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case INAV_DATA:
        update_telemetry();
        packet_ack();
        send_packet(0);
        break;
    }
    return PACKET_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    memset(ackPayload, 0, sizeof(ackPayload));
    ackPayloadSize = 0;
    payload_size = PAYLOAD_SIZE;
    rc_channel_count = RC_CHANNELS;
    rf_channel_count = RF_CHANNELS;
    initialize_rx_tx_addr();
    save_rx_tx_addr();
    packet_counter = 0;
    set_hopping_channels();
    init_nrf24l01();
    phase = INAV_BIND_START;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, inav_callback);
}

uintptr_t INAV_Cmds(enum ProtoCmds cmd)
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
    case PROTOCMD_NUMCHAN: return rc_channel_count;
    case PROTOCMD_DEFAULT_NUMCHAN: return RC_CHANNELS;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)inav_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}
