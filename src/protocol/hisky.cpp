// HiSky: helicopter and plane receivers ("Default") and a three-channel
// surface receiver ("HK310 3Ch") on plain nRF24L01 packets. The 100 us tick
// cycle of hisky_cycle.h sends one 10-byte packet per cycle on a 20-channel
// hop list from the fixed id; a bind interleaves the four bind packets
// (address and hop list) on channel 81. HK310 packs three pulse widths, sends
// each packet twice per hop channel and a failsafe packet once per pass
// through the hop list.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/hisky_cycle.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_DEFAULT = 0, FORMAT_HK310 = 1 };

#define FIRST_DELAY_US 1000
#define BIND_PACKETS   5
#define BIND_TIME_MS   8000
#define BIND_CHANNEL   81
#define NUM_BIND_PKTS  4
#define MAX_CHANNELS   7
#define ID_SEED        0x7649ECA9u

// Hop list bands of the Default format, and the most channels of one band.
#define BAND_LOW_END   26
#define BAND_MID_END   50
#define BAND_MAX       8

// HK310 packet markers.
#define HK310_NORMAL_A   0x55
#define HK310_NORMAL_B   0x67
#define HK310_FAILSAFE_A 0xAA
#define HK310_FAILSAFE_ON  0x5A
#define HK310_FAILSAFE_OFF 0x5B
#define HK310_CENTRE_WORD  0xF82F       // 1500 us

static const char *const hisky_opts[] = {
    "Format", "Default", "HK310 3Ch", nullptr,
    nullptr
};

static const uint8_t bind_addr[HISKY_ADDR_LEN] = {0x12, 0x23, 0x23, 0x45, 0x78};

static uint8_t hopping_frequency[HISKY_NUM_HOPS];
static uint8_t rf_adr_buf[HISKY_ADDR_LEN];
static uint8_t bind_buf_arry[NUM_BIND_PKTS * HISKY_PACKET_SIZE];
static uint8_t payload[HISKY_PACKET_SIZE];
static uint8_t format;
static HiskyCycle cycle;

static uint8_t hk310() { return format == FORMAT_HK310; }

static void build_ch_data()
{
    int n = Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
    int16_t value[8];
    for (int i = 0; i < 8; i++)
        value[i] = HISKY_ChannelValue(i, n);
    if (n > 6)
        value[6] = Channels[6] > 0 ? 3 : 0;     // channel 7 is a switch
    HISKY_PackPayload(payload, value);
    HISKY_PrintPayload(nullptr, value, payload);
}

// A pulse width in us as the HK310 receiver takes it.
static uint16_t hk310_word(int32_t pulse_us)
{
    return (uint16_t)~(uint16_t)(pulse_us * 4 / 3);
}

static void put_word(int i, uint16_t w)
{
    payload[2 * i] = w & 0xFF;
    payload[2 * i + 1] = w >> 8;
}

static void build_hk310_ch_data()
{
    for (int i = 0; i < 3; i++)
        put_word(i, hk310_word(Channels[i] * 400 / 10000 + 1500));
    payload[7] = HK310_NORMAL_A;
    payload[8] = HK310_NORMAL_B;
}

// Channels with failsafe on carry their failsafe pulse; channels 1 and 2
// without carry the centre. Channel 3 without failsafe repeats channel 2's
// word.
static void build_hk310_failsafe()
{
    uint8_t any = 0;
    for (int i = 0; i < 3; i++) {
        const Limit &l = Model.limits[i];
        if (l.flags & CH_FAILSAFE_EN) {
            put_word(i, hk310_word(1500 + 4 * l.failsafe));
            any = 1;
        } else if (i < 2) {
            put_word(i, HK310_CENTRE_WORD);
        } else {
            payload[4] = payload[2];
            payload[5] = payload[3];
        }
    }
    payload[7] = HK310_FAILSAFE_A;
    payload[8] = any ? HK310_FAILSAFE_ON : HK310_FAILSAFE_OFF;
}

static void build_binding_packet()
{
    uint16_t sum = 0;
    for (int i = 0; i < HISKY_ADDR_LEN; i++)
        sum += rf_adr_buf[i];
    uint8_t *p = bind_buf_arry;
    p[0] = 0xFF;
    p[1] = 0xAA;
    p[2] = 0x55;
    memcpy(p + 3, rf_adr_buf, HISKY_ADDR_LEN);
    p[8] = p[9] = 0;
    for (int k = 1; k < NUM_BIND_PKTS; k++) {
        p = bind_buf_arry + k * HISKY_PACKET_SIZE;
        p[0] = sum & 0xFF;
        p[1] = sum >> 8;
        p[2] = (uint8_t)(k - 1);
        for (int j = 0; j < 7; j++) {
            int h = (k - 1) * 7 + j;
            p[3 + j] = h < HISKY_NUM_HOPS ? hopping_frequency[h] : 0;
        }
    }
}

static int band_of(uint8_t ch)
{
    return ch <= BAND_LOW_END ? 0 : ch <= BAND_MID_END ? 1 : 2;
}

// 20 channels of one parity from 2 .. 74, at most eight of each band.
static void calc_fh_channels(uint32_t seed)
{
    uint32_t r = seed;
    uint8_t in_band[3] = {0, 0, 0};
    int n = 0;
    while (n < HISKY_NUM_HOPS) {
        r = r * 1664525u + 1013904223u;
        uint8_t ch = (uint8_t)((r >> 8) % 73 + 2);
        if ((ch & 1) == (seed & 1))
            continue;
        int chosen = 0;
        for (int i = 0; i < n && !chosen; i++)
            chosen = hopping_frequency[i] == ch;
        if (chosen || in_band[band_of(ch)] >= BAND_MAX)
            continue;
        in_band[band_of(ch)]++;
        hopping_frequency[n++] = ch;
    }
}

static void calc_hk310_fh_channels(uint32_t seed)
{
    uint8_t first = seed % 50;
    for (int i = 0; i < HISKY_NUM_HOPS; i++)
        hopping_frequency[i] = (uint8_t)(first + i);
}

static void initialize_tx_id()
{
    uint32_t s = ID_SEED;
    for (int i = 0; i < 4 && Model.fixed_id; i++)
        rand32_r(&s, (Model.fixed_id >> (8 * i)) & 0xFF);
    for (int i = 0; i < 5; i++)
        rand32_r(&s, 0);
    for (uint8_t i = 0; i < HISKY_ADDR_LEN; i++) {
        rf_adr_buf[i] = s & 0xFF;
        rand32_r(&s, i);
    }
    tfp_printf("Effective id: %02X%02X%02X%02X%02X\r\n", rf_adr_buf[0], rf_adr_buf[1], rf_adr_buf[2],
               rf_adr_buf[3], rf_adr_buf[4]);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    if (hk310())
        calc_hk310_fh_channels(s);
    else
        calc_fh_channels(s);

    // one line, one write
    char line[16 + 5 * HISKY_NUM_HOPS] = "FH Seq: ";
    for (int i = 0; i < HISKY_NUM_HOPS; i++) {
        int n = (int)strlen(line);
        tfp_snprintf(line + n, (int)sizeof(line) - n, "%d, ", hopping_frequency[i]);
    }
    tfp_printf("%s\r\n", line);
}

static void hisky_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, HISKY_ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, HISKY_ADDR_LEN);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, HISKY_PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(hk310() ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_DetectBK2421(BK2421_SET_2, BK2421_REPORT_BOTH, nullptr);
}

// HK310 runs five calls of the cycle: 1 (power, then the bind address),
// 3 (the payload again, or a bind packet), 4 (on to the hop), 7 (its own
// payload) and 9 (send).
static void hk310_dispatch()
{
    switch (cycle.tick) {
    case HISKY_TICK_FLUSH:
        NRF24L01_SetPower(Model.tx_power);
        cycle.tick = HISKY_TICK_BIND_ADDR;
        break;
    case HISKY_TICK_BIND_SEND:
        if (cycle.counter == 0)
            NRF24L01_WritePayload(payload, HISKY_PACKET_SIZE);
        break;
    case HISKY_TICK_BIND_FLUSH:
        cycle.tick = HISKY_TICK_HOP;
        break;
    case HISKY_TICK_BUILD:
        if (cycle.hop == 0)
            build_hk310_failsafe();
        else
            build_hk310_ch_data();
        cycle.tick = HISKY_TICK_IDLE;
        break;
    }
}

static uint16_t hisky_cb()
{
    cycle.tick++;
    if (hk310())
        hk310_dispatch();
    HISKY_CycleRun(&cycle);
    return HISKY_TICK_US;
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    format = Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_HK310 ? FORMAT_HK310 : FORMAT_DEFAULT;
    memset(payload, 0, sizeof(payload));
    initialize_tx_id();
    build_binding_packet();
    cycle.bind_addr = bind_addr;
    cycle.bind_channel = BIND_CHANNEL;
    cycle.bind_packets = bind_buf_arry;
    cycle.bind_count = NUM_BIND_PKTS;
    cycle.tx_addr = rf_adr_buf;
    cycle.hops = hopping_frequency;
    cycle.payload = payload;
    cycle.build_payload = build_ch_data;
    HISKY_CycleStart(&cycle, 0);
    hisky_init();
    if (bind || !Model.fixed_id) {
        cycle.counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    CLOCK_StartTimer(FIRST_DELAY_US, hisky_cb);
}

uintptr_t HiSky_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)hisky_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
