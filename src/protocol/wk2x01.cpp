// WK2801, WK2601 and WK2401 over the CYRF6936: one 16-byte packet every
// 2800 us on one of three channels from a band scan, hopping after every
// fourth packet. WK2801 sends eight channels and a failsafe beacon every
// eighth packet; WK2601 four channels plus mode-dependent extras; WK2401 four
// channels split into a base and a trim part.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"      // CYRF_Reset
#include "target/common/filesystems/tfp_printf.h"

enum PktState {
    WK_BIND = 0,
    WK_BOUND_1, WK_BOUND_2, WK_BOUND_3, WK_BOUND_4,
    WK_BOUND_5, WK_BOUND_6, WK_BOUND_7, WK_BOUND_8,
};

enum { WK2601_OPT_CHANMODE = 0, WK2601_OPT_PIT_INV, WK2601_OPT_PIT_LIMIT };
enum { WK2601_MODE_5PLUS1 = 0, WK2601_MODE_HELI, WK2601_MODE_6PLUS1 };

static const char *const wk2601_opts[] = {
    "Chan mode", "5+1", "Heli", "6+1", nullptr,
    "COL Inv", "Normal", "Inverted", nullptr,
    "COL Limit", "-100", "100", nullptr,
    nullptr
};
#define PIT_LIMIT_MIN (-100)
#define PIT_LIMIT_MAX 100

#define PACKET_PERIOD_US 2800
#define SEND_US          1600      // from the write to the completion poll
#define NUM_HOPS         3
#define BIND_PACKETS     3
#define BIND_TIME_MS     8344
#define TX_POLLS         21

static const uint8_t sopcodes[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};

// Bind templates: packet bytes 0, 1, 4 and 13, then the checksum start value.
static const uint8_t init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
static const uint8_t init_2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
static const uint8_t init_2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

// Channels whose failsafe values a beacon carries: channels 3, 2, 1, 4, then 5-8.
static const uint8_t fail_map[8] = {2, 1, 0, 3, 4, 5, 6, 7};

// Register set-up after the reset; the SOP code goes in between.
static const uint8_t init_regs_a[][2] = {
    {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},
    {CYRF_0C_XTAL_CTRL, 0xC0},
    {CYRF_0D_IO_CFG, 0x04},
    {CYRF_0F_XACT_CFG, 0x2C},
    {CYRF_10_FRAMING_CFG, 0xEE},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},
    {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_1D_MODE_OVERRIDE, 0x18},
    {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_1E_RX_OVERRIDE, 0x90},
    {CYRF_1F_TX_OVERRIDE, 0x00},
    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_0F_XACT_CFG, 0x2C},
    {CYRF_28_CLK_EN, 0x02},
    {CYRF_27_CLK_OVERRIDE, 0x02},
};
static const uint8_t init_regs_b[][2] = {
    {CYRF_0F_XACT_CFG, 0x28},
    {CYRF_1E_RX_OVERRIDE, 0x10},
    {CYRF_0E_GPIO_CTRL, 0x20},
    {CYRF_0F_XACT_CFG, 0x2C},
};

static uint8_t packet[CYRF_PACKET_LEN];
static uint32_t fixed_id;
static uint8_t radio_ch[NUM_HOPS];
static const uint8_t *radio_ch_ptr;
static uint8_t pkt_num;
static int16_t bind_counter;
static PktState state;
static uint8_t txState;
static uint8_t last_beacon;

static uint8_t tx_cfg()
{
    return (Model.tx_power & 0x07) | 0x28;
}

static void write_regs(const uint8_t (*regs)[2], int count)
{
    for (int i = 0; i < count; i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
}
#define WRITE_REGS(set) write_regs(set, (int)(sizeof(set) / sizeof(set[0])))

static void cyrf_init()
{
    CYRF_WriteRegister(CYRF_03_TX_CFG, tx_cfg());
    WRITE_REGS(init_regs_a);
    CYRF_ConfigSOPCode(sopcodes);
    WRITE_REGS(init_regs_b);
}

static void add_pkt_crc(uint8_t init)
{
    uint8_t add = init, xr = init;
    for (int i = 0; i < 14; i++) {
        add += packet[i];
        xr ^= packet[i];
    }
    packet[14] = xr;
    packet[15] = add;
}

static int16_t get_channel(int ch, int32_t scale, int32_t center, int32_t range)
{
    int32_t value = center + scale * Channels[ch] / 10000;
    if (value > center + range)
        value = center + range;
    else if (value < center - range)
        value = center - range;
    return (int16_t)value;
}

// Bytes 10-12: the id's low 16 bits, its bits 16-19 beside the packet number.
static void add_tail()
{
    packet[10] = fixed_id & 0xFF;
    packet[11] = (fixed_id >> 8) & 0xFF;
    packet[12] = ((fixed_id >> 12) & 0xF0) | pkt_num;
}

static void build_bind_pkt(const uint8_t *t)
{
    packet[0] = t[0];
    packet[1] = t[1];
    packet[2] = radio_ch[0];
    packet[3] = radio_ch[1];
    packet[4] = t[2];
    packet[5] = radio_ch[2];
    packet[6] = 0xFF;
    packet[7] = 0x00;
    packet[8] = 0x00;
    packet[9] = 0x32;
    add_tail();
    if (Model.protocol == PROTOCOL_WK2401)
        packet[10] = (fixed_id & 0x0E) | 0x10;
    packet[13] = t[3];
    add_pkt_crc(t[4]);
}

static void build_data_pkt_2801()
{
    uint16_t msb = 0;
    uint8_t sign = 0;
    for (int i = 0; i < 8; i++) {
        int16_t v = get_channel(i, 400, 0, 1023);
        uint16_t mag = v < 0 ? -v : v;
        if (v < 0)
            sign |= 1 << i;
        packet[i < 4 ? i : i + 1] = mag & 0xFF;
        msb = (uint16_t)(msb << 2) | ((mag >> 8) & 0x03);   // channel 1 ends in bits 14-15
    }
    packet[4] = msb >> 8;
    packet[9] = msb & 0xFF;
    add_tail();
    packet[13] = sign;
    add_pkt_crc(0x25);
}

static void build_beacon_pkt_2801()
{
    last_beacon ^= 1;
    uint8_t en = 0;
    for (int i = 0; i < 4; i++) {
        uint8_t c = fail_map[last_beacon * 4 + i];
        if (Model.limits[c].flags & CH_FAILSAFE_EN) {
            int32_t v = Model.limits[c].failsafe + 128;
            packet[i + 1] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            en |= 1 << i;
        } else {
            packet[i + 1] = 0;
        }
    }
    packet[0] = en;
    packet[5] = packet[4];
    packet[4] = last_beacon << 6;
    packet[6] = radio_ch[0];
    packet[7] = radio_ch[1];
    packet[8] = radio_ch[2];
    // Bind marker: a bind request of a stored id, a stored id, or no stored id.
    packet[9] = Model.fixed_id ? (bind_counter ? 0xE4 : 0x1B) : 0x99;
    add_tail();
    packet[13] = 0x00;
    add_pkt_crc(0x1C);
}

static void build_data_pkt_2401()
{
    uint16_t msb = 0;
    for (int i = 0; i < 4; i++) {
        int16_t v = get_channel(i, 2048, 0, 2560);
        uint16_t m = v < 0 ? -v : v;
        uint16_t base = m >> 2, trim = m & 0x03;
        if (base >= 512) {
            trim = (base - 512) << 2;
            base = 511;
        }
        if (v >= 0) {
            base += 512;
            trim += 512;
        } else {
            base = 512 - base;
            trim = 512 - trim;
        }
        int idx = i < 2 ? 2 * i : 2 * i + 1;   // bytes 0-3, then 5-8
        packet[idx] = base & 0xFF;
        packet[idx + 1] = trim & 0xFF;
        msb = (uint16_t)(msb << 4) | ((base >> 8) & 0x03) << 2 | ((trim >> 8) & 0x03);
    }
    packet[4] = msb >> 8;
    packet[9] = msb & 0xFF;
    add_tail();
    packet[10] = (fixed_id & 0x0E) | 0xE0;
    packet[13] = 0xF0;
    add_pkt_crc(0x00);
}

static int32_t clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// "6+1": the throttle byte carries a throttle curve, and the extra values of
// frames 1 and 2 the pitch and a throttle side value.
static void mode_6plus1(uint8_t frame, int32_t *x5, int32_t *x6)
{
    int32_t t = get_channel(2, 1000, 0, 1000);
    uint8_t thr_rev = 0;
    if (t <= 0) {
        t = -t;
        thr_rev = 1;
    }
    int32_t thr, s;
    if (t >= 780) {
        thr = 293 * (t - 780) / 220 + 218;
        s = thr_rev ? 1023 : 0;
    } else {
        thr = 218;
        s = thr_rev ? t * 1023 / 780 : 1023 - t * 1023 / 780;
    }
    if (thr > 511)
        thr = 511;
    packet[2] = thr & 0xFF;
    packet[4] = (packet[4] & ~0x0C) | ((thr >> 8) & 0x01) << 2;
    int32_t p = get_channel(5, 1024, 0, 1024);
    uint8_t pit_rev = 0;
    if (p < 0) {
        p = -p;
        pit_rev = 1;
    }
    if (frame == 1) {
        *x5 = thr <= 218 ? p : p - p * 16 * (thr - 218) / 29300;
        *x6 = 0;
    } else if (frame == 2) {
        *x6 = s;
        *x5 = 512;
    }
    packet[7] = (uint8_t)(thr_rev << 5 | pit_rev << 2);
    packet[8] = 0;
}

static void build_data_pkt_2601()
{
    uint8_t frame = pkt_num % 3;
    uint8_t msb = 0;
    for (int i = 0; i < 4; i++) {
        int16_t v = get_channel(i, 400, 0, 511);
        uint16_t mag = v < 0 ? -v : v;
        packet[i] = mag & 0xFF;
        msb = (uint8_t)(msb << 2) | (v < 0 ? 0x02 : 0x00) | ((mag >> 8) & 0x01);
    }
    packet[4] = msb;

    int32_t x6 = 512, x5 = 512;
    if (frame == 0) {
        x6 = get_channel(6, 512, 512, 512);
        x5 = 0;
    }
    switch (clamp(Model.proto_opts[WK2601_OPT_CHANMODE], WK2601_MODE_5PLUS1, WK2601_MODE_6PLUS1)) {
    case WK2601_MODE_5PLUS1:
        if (frame == 1)
            x5 = 0;
        packet[7] = 0;
        packet[8] = 0;
        break;
    case WK2601_MODE_HELI: {
        int32_t f = get_channel(5, 1024, 0, 1024);
        uint8_t fmode = 1;
        if (f < 0) {
            fmode = 0;
            f = -f;
        }
        if (frame == 1) {
            x6 = f;
            x5 = clamp(Model.proto_opts[WK2601_OPT_PIT_LIMIT], PIT_LIMIT_MIN, PIT_LIMIT_MAX) * 1024 / 100 + 1024;
        }
        packet[7] = Model.proto_opts[WK2601_OPT_PIT_INV] > 0 ? 0x04 : 0x00;
        packet[8] = fmode ? 0x02 : 0x00;
        break;
    }
    default:
        mode_6plus1(frame, &x5, &x6);
        break;
    }
    x5 = clamp(x5, 0, 1023);
    x6 = clamp(x6, 0, 1023);
    packet[5] = x5 & 0xFF;
    packet[6] = x6 & 0xFF;
    if (get_channel(4, 400, 0, 511) > 0)
        packet[8] |= 0x01;
    packet[9] = (uint8_t)(((x5 >> 8) & 0x03) << 6 | ((x6 >> 8) & 0x03) << 4 | 0x04 | frame);
    add_tail();
    packet[13] = 0xFF;
    add_pkt_crc(0x3A);
}

static void end_bind_if_done()
{
    if (bind_counter <= 0 || PROTOCOL_SticksMoved(0)) {
        bind_counter = 0;
        PROTOCOL_SetBindState(0);
    }
}

static void build_packet_2801()
{
    switch (state) {
    case WK_BIND:
        build_bind_pkt(init_2801);
        bind_counter--;
        end_bind_if_done();
        if (bind_counter == 0)
            state = WK_BOUND_1;
        break;
    case WK_BOUND_8:
        build_beacon_pkt_2801();
        state = WK_BOUND_1;
        if (bind_counter > 0 && --bind_counter == 0)
            PROTOCOL_SetBindState(0);
        break;
    default:
        build_data_pkt_2801();
        state = (PktState)(state + 1);
        break;
    }
}

static void build_packet()
{
    if (Model.protocol == PROTOCOL_WK2801) {
        build_packet_2801();
    } else if (bind_counter > 0) {
        bind_counter--;
        build_bind_pkt(Model.protocol == PROTOCOL_WK2601 ? init_2601 : init_2401);
        end_bind_if_done();
    } else if (Model.protocol == PROTOCOL_WK2601) {
        build_data_pkt_2601();
    } else {
        build_data_pkt_2401();
    }
    pkt_num = (pkt_num + 1) % 12;
}

static uint16_t wk_cb()
{
    if (txState == 0) {
        txState = 1;
        build_packet();
        CYRF_WriteDataPacket(packet);
        return SEND_US;
    }
    txState = 0;
    for (int i = 0; i < TX_POLLS; i++) {
        if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02)
            break;
    }
    if (pkt_num & 0x03)
        return PACKET_PERIOD_US - SEND_US;
    radio_ch_ptr = radio_ch_ptr == &radio_ch[NUM_HOPS - 1] ? radio_ch : radio_ch_ptr + 1;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    CYRF_WriteRegister(CYRF_03_TX_CFG, tx_cfg());
    return PACKET_PERIOD_US - SEND_US;
}

// A stored id's bits 8-17 move up by two and bits 18-19 drop to 8-9.
static uint32_t id_from_model(uint32_t m)
{
    return ((m << 2) & 0xFFC00) | ((m >> 10) & 0x300) | (m & 0xFF);
}

static void initialize()
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_SetTxRxMode(TX_EN);

    CYRF_FindBestChannels(radio_ch, NUM_HOPS, 4, 4, 80);
    tfp_printf("Radio Channels: %02x %02x %02x\n", radio_ch[0], radio_ch[1], radio_ch[2]);
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    pkt_num = 0;
    txState = 0;
    last_beacon = 0;

    if (Model.fixed_id) {
        fixed_id = id_from_model(Model.fixed_id);
    } else {
        uint8_t d[CYRF_MFG_ID_LEN];
        CYRF_GetMfgData(d);
        fixed_id = (uint32_t)(radio_ch[0] ^ d[0] ^ d[3]) << 16
                 | (uint32_t)(radio_ch[1] ^ d[1] ^ d[4]) << 8
                 | (uint32_t)(radio_ch[2] ^ d[2] ^ d[5]);
    }
    if (Model.protocol == PROTOCOL_WK2401)
        fixed_id |= 1;

    if (Model.protocol == PROTOCOL_WK2801 && Model.fixed_id) {
        state = WK_BOUND_1;
        bind_counter = 0;
    } else {
        bind_counter = BIND_PACKETS;
        state = WK_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    CLOCK_StartTimer(PACKET_PERIOD_US, wk_cb);
}

static uint8_t binds_on_request()
{
    return Model.protocol == PROTOCOL_WK2801 && Model.fixed_id;
}

uintptr_t WK2x01_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(); return 0;
    case PROTOCMD_BIND:
        // A stored id binds through the marker of the next beacon.
        if (binds_on_request()) {
            fixed_id = id_from_model(Model.fixed_id);
            bind_counter = 1;
            PROTOCOL_SetBindState(BIND_TIME_MS);
        }
        return 0;
    case PROTOCMD_CHECK_AUTOBIND: return binds_on_request() ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 7 : 4;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 6 : 4;
    case PROTOCMD_GETOPTIONS:
        return Model.protocol == PROTOCOL_WK2601 ? (uintptr_t)wk2601_opts : 0;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
