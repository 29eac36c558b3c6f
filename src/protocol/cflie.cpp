// CFlie: an open-source nano quadcopter on the nRF24L01's own acknowledged
// mode with dynamic payloads. Packets are CRTP frames (a port and channel
// header, then the port's data); the handset sends commander packets with
// roll, pitch and yaw as single-precision floats and a 16-bit thrust. With no
// fixed id it first searches every channel at the three bit rates until a
// copter acknowledges; with telemetry on it walks the copter's log table of
// contents for the two battery voltages, sets up a log block and reads the
// voltages from the acknowledgement payloads.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

enum { PROTOOPTS_TELEMETRY = 0 };
enum { TELEM_OFF = 0, TELEM_ON = 1 };

enum CfliePhase { CFLIE_SEARCH = 0, CFLIE_TELEM_SETUP, CFLIE_FLIGHT, CFLIE_SEARCH_WAIT, CFLIE_FLIGHT_WAIT };

// packet_ack results.
enum { ACK_PENDING = 0, ACK_RECEIVED = 1, ACK_LOST = 2 };

#define PACKET_US      10000
#define PENDING_US     500
#define FIRST_DELAY_US 50000
#define MAX_CHANNEL    125          // the search wraps after the channel above it
#define STATUS_EVERY   51           // acknowledgement checks per "S:" line
#define MAX_CHANNELS   5

// CRTP headers: (port << 4) | channel.
#define CRTP_HEADER(port, channel) (uint8_t)(((port) << 4) | ((channel) & 3))
#define PORT_COMMANDER 3
#define PORT_LOG       5
#define LOG_TOC        CRTP_HEADER(PORT_LOG, 0)
#define LOG_CONTROL    CRTP_HEADER(PORT_LOG, 1)
#define LOG_DATA       CRTP_HEADER(PORT_LOG, 2)
#define COMMANDER      CRTP_HEADER(PORT_COMMANDER, 0)
// Headers of the empty link packets a copter answers with.
#define LINK_EMPTY_1   0xF3
#define LINK_EMPTY_2   0xF7

#define TOC_GET_ITEM   0
#define TOC_GET_INFO   1
#define LOG_CREATE     0
#define LOG_START      3
#define LOG_BLOCK_ID   1
#define LOG_UINT16     2
#define LOG_PERIOD     50           // tens of milliseconds
#define SEARCH_BYTE    0xFF
// A log data packet: header, block id, 3-byte time stamp, the two voltages.
#define LOG_DATA_LEN   9

static const char *const cflie_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    nullptr
};

static const uint8_t address[5] = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};

static CfliePhase phase;
static uint8_t rf_channel;
static uint8_t data_rate = NRF24L01_BR_250K;
static uint8_t tx_packet[NRF24L01_MAX_PAYLOAD];
static uint8_t rx_packet[NRF24L01_MAX_PAYLOAD];
static uint8_t tx_payload_len;
static uint8_t rx_payload_len;
static uint32_t packet_counter;
static uint8_t tx_power;
static uint8_t telemetry_setup_state;
static uint8_t toc_size;
static uint8_t next_toc_variable;
static uint8_t vbat_var_id;
static uint8_t extvbat_var_id;
static uint16_t status_count;
static uint8_t lost_total;

static uint8_t telemetry_on() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON; }

static int32_t clamped(int ch)
{
    int32_t v = Channels[ch];
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

// A 16.16 fixed-point number as IEEE-754 single precision (bits below the
// 23-bit mantissa are dropped).
static uint32_t frac2float(int32_t n)
{
    if (n == 0)
        return 0;
    uint32_t sign = n < 0 ? 0x80000000u : 0;
    uint32_t m = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    int exponent = 15;
    while (!(m & 0x80000000u)) {
        m <<= 1;
        exponent--;
    }
    return sign | (uint32_t)(exponent + 127) << 23 | ((m >> 8) & 0x7FFFFF);
}

static void put_u32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

static uint16_t get_u16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

static void send_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WritePayload(tx_packet, tx_payload_len);
    packet_counter++;
    if (tx_power != Model.tx_power) {
        tx_power = Model.tx_power;
        NRF24L01_SetPower(tx_power);
    }
}

static void send_cmd_packet()
{
    // Degrees in 16.16: +-50 for roll and pitch, +-400 for yaw at full throw.
    int32_t roll = (int32_t)(-(int64_t)Channels[0] * 65536 / 200);
    int32_t pitch = (int32_t)(-(int64_t)Channels[1] * 65536 / 200);
    int32_t yaw = (int32_t)(-(int64_t)Channels[3] * 65536 / 25);
    if (Channels[4] < 0) {
        // X configuration: the axes turned by 45 degrees (181 / 256 = cos 45)
        int32_t r = (int32_t)(((int64_t)roll + pitch) * 181 / 256);
        int32_t p = (int32_t)(((int64_t)pitch - roll) * 181 / 256);
        roll = r;
        pitch = p;
    }
    uint16_t thrust = (uint16_t)(3 * clamped(2) - 30001);
    if (thrust <= 5999)
        thrust = 0;

    tx_packet[0] = COMMANDER;
    put_u32(tx_packet + 1, frac2float(roll));
    put_u32(tx_packet + 5, frac2float(pitch));
    put_u32(tx_packet + 9, frac2float(yaw));
    tx_packet[13] = thrust & 0xFF;
    tx_packet[14] = thrust >> 8;
    tx_payload_len = 15;
    send_packet();

    if ((packet_counter & 0xFF) == 1) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Roll %d, pitch %d, yaw %d, thrust %d\n", (int)((int64_t)roll * 100 / 65536),
                   (int)((int64_t)pitch * 100 / 65536), (int)((int64_t)yaw * 100 / 65536), thrust);
    }
}

static void send_bytes(const uint8_t *bytes, uint8_t len)
{
    memcpy(tx_packet, bytes, len);
    tx_payload_len = len;
    send_packet();
}

static void send_toc_info()
{
    const uint8_t p[] = {LOG_TOC, TOC_GET_INFO};
    send_bytes(p, sizeof(p));
}

static void send_toc_item(uint8_t item)
{
    const uint8_t p[] = {LOG_TOC, TOC_GET_ITEM, item};
    send_bytes(p, sizeof(p));
}

static void send_create_block()
{
    const uint8_t p[] = {LOG_CONTROL, LOG_CREATE, LOG_BLOCK_ID, LOG_UINT16, vbat_var_id, LOG_UINT16, extvbat_var_id};
    send_bytes(p, sizeof(p));
}

static void send_start_block()
{
    const uint8_t p[] = {LOG_CONTROL, LOG_START, LOG_BLOCK_ID, LOG_PERIOD};
    send_bytes(p, sizeof(p));
}

// The next channel of the search; past the last one, channel 0 at the next
// bit rate (2 Mbps, 250 kbps, 1 Mbps, 2 Mbps ...).
static void send_search_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    NRF24L01_FlushTx();
    if (rf_channel > MAX_CHANNEL) {
        rf_channel = 0;
        data_rate = data_rate == NRF24L01_BR_2M ? NRF24L01_BR_250K
                  : data_rate == NRF24L01_BR_250K ? NRF24L01_BR_1M : NRF24L01_BR_2M;
    } else {
        rf_channel++;
    }
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetBitrate(data_rate);
    const uint8_t p[] = {SEARCH_BYTE};
    send_bytes(p, sizeof(p));
}

// The last packet's fate; an acknowledgement's payload lands in rx_packet.
static uint8_t packet_ack()
{
    uint8_t status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (++status_count >= STATUS_EVERY) {
        status_count = 0;
        tfp_printf("S: %02x\n", status);
    }
    switch (status & (NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT)) {
    case NRF24L01_STATUS_TX_DS: {
        uint8_t len = NRF24L01_GetDynamicPayloadSize();
        rx_payload_len = len > NRF24L01_MAX_PAYLOAD ? NRF24L01_MAX_PAYLOAD : len;
        NRF24L01_ReadPayload(rx_packet, rx_payload_len);
        return ACK_RECEIVED;
    }
    case NRF24L01_STATUS_MAX_RT: return ACK_LOST;
    default: return ACK_PENDING;
    }
}

static int empty_link_answer(uint8_t ack)
{
    return ack == ACK_RECEIVED && rx_payload_len >= 1
        && (rx_packet[0] == LINK_EMPTY_1 || rx_packet[0] == LINK_EMPTY_2);
}

// The zero-terminated string at *pos in the payload, or null when it runs
// past the payload's end; *pos moves past it.
static const char *payload_string(uint8_t *pos)
{
    const char *s = (const char *)&rx_packet[*pos];
    while (*pos < rx_payload_len && rx_packet[*pos])
        (*pos)++;
    if (*pos >= rx_payload_len)
        return nullptr;
    (*pos)++;
    return s;
}

// A table-of-contents item: header, 0, item number, type, group, name.
static void check_toc_item()
{
    if (rx_payload_len < 5 || rx_packet[3] != LOG_UINT16)
        return;
    uint8_t pos = 4;
    const char *group = payload_string(&pos);
    const char *name = group ? payload_string(&pos) : nullptr;
    if (!name || strcmp(group, "pm") != 0)
        return;
    if (strcmp(name, "vbatMV") == 0)
        vbat_var_id = next_toc_variable;
    else if (strcmp(name, "extVbatMV") == 0)
        extvbat_var_id = next_toc_variable;
}

// Waiting for the answer to a request: matched moves on, an empty link
// answer asks again, anything else keeps the copter flying meanwhile.
static void wait_answer(uint8_t ack, int matched, uint8_t next, uint8_t again)
{
    if (ack == ACK_RECEIVED && matched)
        telemetry_setup_state = next;
    else if (empty_link_answer(ack))
        telemetry_setup_state = again;
    else
        send_cmd_packet();
}

static int answer_is(uint8_t ack, uint8_t header, uint8_t min_len)
{
    return ack == ACK_RECEIVED && rx_payload_len >= min_len && rx_packet[0] == header;
}

// Returns 1 once the log block runs.
static int telemetry_setup_state_machine()
{
    uint8_t ack;
    switch (telemetry_setup_state) {
    case 0:
        toc_size = 0;
        next_toc_variable = 0;
        vbat_var_id = 0;
        extvbat_var_id = 0;
        telemetry_setup_state = 1;
        /* fall through */
    case 1:
        send_toc_info();
        telemetry_setup_state = 2;
        break;
    case 2: {
        ack = packet_ack();
        int matched = answer_is(ack, LOG_TOC, 3) && rx_packet[1] == TOC_GET_INFO;
        if (matched)
            toc_size = rx_packet[2];
        wait_answer(ack, matched, 3, 1);
        break;
    }
    case 3:
        send_toc_item(next_toc_variable);
        telemetry_setup_state = 4;
        break;
    case 4: {
        ack = packet_ack();
        int matched = answer_is(ack, LOG_TOC, 3) && rx_packet[1] == TOC_GET_ITEM
                   && rx_packet[2] == next_toc_variable;
        if (matched) {
            check_toc_item();
            next_toc_variable++;
        }
        wait_answer(ack, matched, next_toc_variable < toc_size ? 3 : 5, 3);
        break;
    }
    case 5:
        send_create_block();
        telemetry_setup_state = 6;
        break;
    case 6:
        ack = packet_ack();
        wait_answer(ack, answer_is(ack, LOG_CONTROL, 2) && rx_packet[1] == LOG_CREATE, 7, 5);
        break;
    case 7:
        send_start_block();
        telemetry_setup_state = 8;
        break;
    case 8:
        ack = packet_ack();
        wait_answer(ack, answer_is(ack, LOG_CONTROL, 2) && rx_packet[1] == LOG_START, 9, 7);
        break;
    default:
        break;
    }
    return telemetry_setup_state == 9;
}

static void set_value(int id, int32_t value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

// Lost packets (the chip's count restarts with each RF_CH write) and, from a
// log data packet of our block, the two voltages in hundredths of a volt.
static void update_telemetry(uint8_t ack)
{
    lost_total += NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    set_value(TELEM_DSM_FLOG_FRAMELOSS, lost_total);
    if (!telemetry_on() || !answer_is(ack, LOG_DATA, LOG_DATA_LEN) || rx_packet[1] != LOG_BLOCK_ID)
        return;
    set_value(TELEM_DSM_FLOG_VOLT2, get_u16(rx_packet + 5) / 10);     // vbatMV
    set_value(TELEM_DSM_FLOG_VOLT1, get_u16(rx_packet + 7) / 10);     // extVbatMV
}

static uint16_t cflie_callback()
{
    uint8_t ack;
    switch (phase) {
    case CFLIE_SEARCH:
        send_search_packet();
        phase = CFLIE_SEARCH_WAIT;
        return PACKET_US;
    case CFLIE_TELEM_SETUP:
        if (telemetry_setup_state_machine())
            phase = CFLIE_FLIGHT;
        return PACKET_US;
    case CFLIE_FLIGHT:
        send_cmd_packet();
        phase = CFLIE_FLIGHT_WAIT;
        return PACKET_US;
    case CFLIE_SEARCH_WAIT:
        ack = packet_ack();
        if (ack == ACK_RECEIVED) {
            phase = CFLIE_FLIGHT_WAIT;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else if (ack == ACK_LOST) {
            send_search_packet();
        }
        return ack == ACK_PENDING ? PENDING_US : PACKET_US;
    case CFLIE_FLIGHT_WAIT:
        ack = packet_ack();
        update_telemetry(ack);
        if (ack != ACK_PENDING)
            send_cmd_packet();
        return ack == ACK_PENDING ? PENDING_US : PACKET_US;
    }
    return PACKET_US;
}

static void cflie_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x13);      // 500 us between 3 retries
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetBitrate(data_rate);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, address, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, address, 5);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x06);         // dynamic length, payloads in acknowledgements
    NRF24L01_DetectBK2421(BK2421_SET_2, BK2421_REPORT_BOTH, nullptr);
}

// The fixed id's last two digits are the channel, its hundreds the bit rate.
static void channel_and_rate()
{
    static const uint8_t rates[3] = {NRF24L01_BR_250K, NRF24L01_BR_1M, NRF24L01_BR_2M};
    rf_channel = Model.fixed_id % 100;
    uint32_t hundreds = Model.fixed_id / 100;
    if (hundreds < 3)
        data_rate = rates[hundreds];
}

static void initialize()
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    channel_and_rate();
    phase = !Model.fixed_id ? CFLIE_SEARCH : telemetry_on() ? CFLIE_TELEM_SETUP : CFLIE_FLIGHT;
    telemetry_setup_state = 0;
    packet_counter = 0;
    status_count = 0;
    lost_total = 0;
    cflie_init();
    tfp_printf("cflie init\n");
    if (phase == CFLIE_SEARCH)
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    CLOCK_StartTimer(FIRST_DELAY_US, cflie_callback);
}

uintptr_t CFlie_Cmds(enum ProtoCmds cmd)
{
    tfp_printf("CFlie_Cmds %d\n", (int)cmd);
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x00);      // powered down
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)cflie_opts;
    case PROTOCMD_TELEMETRYSTATE: return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}
