// DSM2 and DSMX over the CYRF6936: one implementation for both. Each 22 ms
// frame sends its packet twice, on two RF channels with complementary CRC
// seeds; DSM2 alternates two channels from a band scan, DSMX hops over 23
// channels computed from the transmitter id. With telemetry on, the handset
// listens after each frame and files what it hears into the Telemetry record.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"      // CYRF_Reset

enum PktState : uint16_t {
    DSM2_BIND = 0,
    DSM2_BIND_CHECK = 1,
    DSM2_CHANSEL = 2,
    DSM2_CH1_WRITE_A = 3,
    DSM2_CH1_CHECK_A = 4,
    DSM2_CH2_WRITE_A = 5,
    DSM2_CH2_CHECK_A = 6,
    DSM2_CH2_READ_A = 7,
    DSM2_CH1_WRITE_B = 8,
    DSM2_CH1_CHECK_B = 9,
    DSM2_CH2_WRITE_B = 10,
    DSM2_CH2_CHECK_B = 11,
    DSM2_CH2_READ_B = 12,
};

enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_ORANGERX, PROTOOPTS_HIGHSPEED, PROTOOPTS_FLOGFILTER };

static const char *const dsm_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "OrangeRx", "No", "Yes", nullptr,
    "HighSpeed", "Off", "On", nullptr,
    "F.Log filter", "Off", "On", nullptr,
    nullptr
};

#define NUM_DSMX_CHANNELS 23
#define SLOTS             7
#define NO_SLOT           0xFF
#define MIN_CHANNELS      6
#define BIND_CHANNEL      13
#define BIND_TIME_MS      2000
#define SCAN_CHANNELS     10
#define TX_POLLS_CH1      20
#define TX_POLLS_CH2      21
#define XACT_POLLS        21

// The handset's own transmitter id; only the first four bytes go on the air.
static const uint8_t dsm_id[6] = {0x4F, 0x73, 0x14, 0xA6, 0x00, 0x00};

static const uint8_t pncodes[5][9][8] = {
    {   // row 0
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
        {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
        {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
        {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
        {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
        {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
        {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
        {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
        {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86},
    },
    {   // row 1
        {0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
        {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
        {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
        {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
        {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
        {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
        {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
        {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
    },
    {   // row 2
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
        {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
        {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
        {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
        {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
        {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
        {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
        {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
    },
    {   // row 3
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
        {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
        {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
        {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
        {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
        {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
        {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
        {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
    },
    {   // row 4
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
        {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
        {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
        {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
        {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
        {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
        {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
        {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
    },
};

// OrangeRx receivers expect this in place of row 3, column 8.
static const uint8_t orangerx_code[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

static const uint8_t startup_regs[][2] = {
    {CYRF_03_TX_CFG, 0x3F},
    {CYRF_06_RX_CFG, 0x4A},
    {CYRF_12_DATA64_THOLD, 0x0A},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},
    {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_28_CLK_EN, 0x02},
};
#define PREAMBLE 0x333304

static const uint8_t bind_regs[][2] = {
    {CYRF_03_TX_CFG, 0x3F},
    {CYRF_10_FRAMING_CFG, 0x4A},
    {CYRF_1E_RX_OVERRIDE, 0x14},
    {CYRF_1F_TX_OVERRIDE, 0x04},
    {CYRF_14_EOP_CTRL, 0x02},
};

static const uint8_t transfer_regs[][2] = {
    {CYRF_03_TX_CFG, 0x2F},
    {CYRF_10_FRAMING_CFG, 0xEA},
    {CYRF_1E_RX_OVERRIDE, 0x00},
    {CYRF_1F_TX_OVERRIDE, 0x00},
};

// Output channel (0-based) carried by each slot of a packet half.
static const uint8_t ch_map7[SLOTS] = {1, 5, 2, 3, 0, 4, 6};
static const uint8_t ch_map14[2][SLOTS] = {{1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, 9}};
static const uint8_t ch_map12[2][SLOTS] = {{1, 5, 2, 4, 6, 10, NO_SLOT}, {0, 7, 3, 8, 9, 11, NO_SLOT}};

// Telemetry frames whose words go straight into consecutive identifiers.
struct WordFrame {
    uint8_t type;
    uint8_t first_id;
    uint8_t count;
};
static const WordFrame word_frames[] = {
    {0x03, TELEM_DSM_AMPS1, 1},
    {0x11, TELEM_DSM_AIRSPEED, 1},
    {0x12, TELEM_DSM_ALTITUDE, 2},
    {0x14, TELEM_DSM_GFORCE_X, 7},
    {0x40, TELEM_DSM_VARIO_ALTITUDE, 7},
};

static PktState state;
static uint8_t packet[CYRF_PACKET_LEN];
static uint8_t channels[NUM_DSMX_CHANNELS];
static uint8_t chidx;
static uint8_t crcidx;
static uint16_t crc;
static uint8_t sop_col;
static uint8_t data_col;
static uint8_t model;
static uint8_t num_channels;
static uint8_t binding;

// Settings taken at start; options change at the next start.
static uint8_t is_dsmx;
static uint8_t telemetry;
static uint8_t orangerx;
static uint8_t flog_filter;
static const uint8_t *slots_a;     // first packet half
static const uint8_t *slots_b;     // second half, null with up to 7 channels
static uint8_t word_bits;          // 11 (DSMX) or 10 (DSM2)
static int32_t word_half;          // centre value
static int32_t word_scale;         // value span of +-100 %
static uint8_t gps_alt_high;       // altitude high byte from the last speed/time frame

static uint8_t option_on(int idx)
{
    return Model.proto_opts[idx] > 0;
}

static void write_regs(const uint8_t (*regs)[2], int count)
{
    for (int i = 0; i < count; i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
}
#define WRITE_REGS(set) write_regs(set, (int)(sizeof(set) / sizeof(set[0])))

static void startup_set()
{
    WRITE_REGS(startup_regs);
    CYRF_WritePreamble(PREAMBLE);
}

static void build_bind_packet()
{
    packet[0] = crc >> 8;
    packet[1] = crc & 0xFF;
    packet[2] = ~dsm_id[2];
    packet[3] = (uint8_t)(~dsm_id[3] + model);
    for (int i = 0; i < 4; i++)
        packet[4 + i] = packet[i];
    uint16_t sum = 0x170;
    for (int i = 0; i < 8; i++)
        sum += packet[i];
    packet[8] = sum >> 8;
    packet[9] = sum & 0xFF;
    packet[10] = 0x01;
    packet[11] = num_channels;
    if (is_dsmx)
        packet[12] = num_channels <= 7 && !telemetry ? 0xA2 : 0xB2;
    else
        packet[12] = num_channels <= 7 ? 0x01 : 0x02;
    packet[13] = 0x00;
    for (int i = 8; i < 14; i++)
        sum += packet[i];
    packet[14] = sum >> 8;
    packet[15] = sum & 0xFF;
}

static void build_data_packet(uint8_t upper)
{
    if (binding && PROTOCOL_SticksMoved(0)) {
        PROTOCOL_SetBindState(0);
        binding = 0;
    }
    packet[0] = is_dsmx ? dsm_id[2] : (uint8_t)~dsm_id[2];
    packet[1] = (uint8_t)((is_dsmx ? dsm_id[3] : (uint8_t)~dsm_id[3]) + model);
    const uint8_t *slots = upper ? slots_b : slots_a;
    const int32_t max = 1 << word_bits;
    for (int i = 0; i < SLOTS; i++) {
        uint8_t c = slots[i];
        uint16_t word = 0xFFFF;
        if (c != NO_SLOT && !(num_channels > 7 && c >= num_channels)) {
            int32_t v;
            if (binding && (Model.limits[c].flags & CH_FAILSAFE_EN))
                v = word_half + Model.limits[c].failsafe * word_scale / 100;
            else
                v = word_half + Channels[c] * word_scale / 10000;
            if (v >= max)
                v = max - 1;
            else if (v < 0)
                v = 0;
            word = (uint16_t)((c << word_bits) | v);
            if (upper && i == 0)
                word |= 0x8000;
        }
        packet[2 + 2 * i] = word >> 8;
        packet[3 + 2 * i] = word & 0xFF;
    }
}

// Channel, CRC seed and codes for the next transmission, then on to the next
// channel of the list with the other seed.
static void set_sop_data_crc()
{
    uint8_t c = channels[chidx];
    uint8_t r = is_dsmx ? (uint8_t)(c - 2) % 5 : c % 5;
    CYRF_ConfigRFChannel(c);
    CYRF_ConfigCRCSeed(crcidx ? (uint16_t)~crc : crc);
    CYRF_ConfigSOPCode(pncodes[r][sop_col]);
    CYRF_ConfigDataCode(pncodes[r][data_col], 8);
    if (r == 3 && data_col == 7 && orangerx)
        CYRF_ConfigDataCode(orangerx_code, 8);
    else
        CYRF_ConfigDataCode(pncodes[r][data_col + 1], 8);
    chidx = is_dsmx ? (uint8_t)((chidx + 1) % NUM_DSMX_CHANNELS) : (uint8_t)!chidx;
    crcidx = !crcidx;
}

// 23 channels from 3 to 75 of the parity opposite to the id's, spread over
// three bands, from a linear congruential sequence seeded with the id.
static void calc_dsmx_channels()
{
    uint32_t id = ~((uint32_t)dsm_id[0] << 24 | (uint32_t)dsm_id[1] << 16
                    | (uint32_t)dsm_id[2] << 8 | dsm_id[3]);
    uint32_t t = id;
    int idx = 0, low = 0, mid = 0, high = 0;
    while (idx < NUM_DSMX_CHANNELS) {
        t = t * 0x0019660D + 0x3C6EF35F;
        uint8_t next = (uint8_t)((t >> 8) % 73 + 3);
        if (((next ^ id) & 1) == 0)
            continue;
        int seen = 0;
        for (int i = 0; i < idx; i++)
            seen |= channels[i] == next;
        if (seen)
            continue;
        if (next <= 27 && low < 8)
            low++;
        else if (next >= 28 && next <= 51 && mid < 7)
            mid++;
        else if (next >= 52 && high < 8)
            high++;
        else
            continue;
        channels[idx++] = next;
    }
}

static void choose_dsm2_channels()
{
    uint8_t quiet[SCAN_CHANNELS];
    CYRF_FindBestChannels(quiet, SCAN_CHANNELS, 5, 3, 75);
    channels[0] = quiet[rand32() % SCAN_CHANNELS];
    do {
        channels[1] = quiet[rand32() % SCAN_CHANNELS];
    } while (channels[1] == channels[0]);
}

static uint8_t wait_transmit(int polls)
{
    uint8_t s = 0;
    for (int i = 0; i < polls; i++) {
        s = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (s & 0x02)
            break;
    }
    return s;
}

// ---------------------------------------------------------------- telemetry

static void set_value(int id, int32_t value, uint8_t update)
{
    Telemetry.value[id] = value;
    if (update)
        TELEMETRY_SetUpdated(id);
}

// Each nibble, from the least significant, counts its value times 10^k.
static uint32_t bcd(uint32_t v)
{
    uint32_t result = 0, weight = 1;
    for (; v; v >>= 4, weight *= 10)
        result += (v & 0x0F) * weight;
    return result;
}

// Degrees in the top byte, minutes times 10000 below, in thousandths of an arc-second.
static uint32_t gps_coord(const uint8_t *p)
{
    return bcd(p[3]) * 3600000u + bcd((uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]) * 6u;
}

static int32_t signed_if(uint32_t v, uint8_t negative)
{
    return negative ? -(int32_t)v : (int32_t)v;
}

// A flight log that claims more holds than a receiver can count, or fades
// jumping by more than a frame's worth without a new hold, is a corrupt frame.
static uint8_t flog_rejected(const uint16_t *w)
{
    if (w[6] > 15)
        return 1;
    if (w[6] > Telemetry.value[TELEM_DSM_FLOG_HOLDS])
        return 0;
    for (int k = 1; k <= 4; k++) {
        int32_t stored = Telemetry.value[TELEM_DSM_FLOG_FADESA + k - 1] & 0xFFFF;
        if (w[k] != 0xFFFF && w[k] > stored + 510)
            return 1;
    }
    return w[5] > (Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] & 0xFFFF) + 510;
}

static void parse_gps_position(const uint8_t *p)
{
    uint16_t w1 = p[2] | p[3] << 8, w6 = p[12] | p[13] << 8;
    uint8_t f = p[15];
    uint32_t alt = bcd((uint32_t)gps_alt_high << 24 | (uint32_t)w1 << 8);
    Telemetry.gps.altitude = signed_if(alt, f & 0x80);
    Telemetry.gps.latitude = signed_if(gps_coord(p + 4), !(f & 0x01));
    uint32_t lon = gps_coord(p + 8) + ((f & 0x04) ? 360000000u : 0u);
    Telemetry.gps.longitude = signed_if(lon, !(f & 0x02));
    Telemetry.gps.heading = (uint16_t)bcd(w6);
    TELEMETRY_SetUpdated(TELEM_GPS_ALT);
    TELEMETRY_SetUpdated(TELEM_GPS_LAT);
    TELEMETRY_SetUpdated(TELEM_GPS_LONG);
    TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
}

static void parse_gps_speed_time(const uint8_t *p)
{
    uint16_t w1 = p[2] | p[3] << 8;
    Telemetry.gps.velocity = bcd(w1) * 5556 / 4 / 27;   // tenths of a knot to mm/s
    Telemetry.gps.time = (bcd(p[7]) << 12) + (bcd(p[6]) << 6) + bcd(p[5]);
    Telemetry.gps.satcount = (uint8_t)bcd(p[8]);
    gps_alt_high = p[9];
    TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
    TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
}

// Words are big-endian except in the GPS frames (0x16, 0x17), which are
// little-endian and binary-coded decimal.
static void parse_telemetry_packet(const uint8_t *p)
{
    uint8_t type = p[0];
    if (type == 0x16) {
        parse_gps_position(p);
        return;
    }
    if (type == 0x17) {
        parse_gps_speed_time(p);
        return;
    }
    uint16_t w[SLOTS + 1];     // w[1..7]
    for (int k = 1; k <= SLOTS; k++)
        w[k] = (uint16_t)(p[2 * k] << 8 | p[2 * k + 1]);
    switch (type) {
    case 0x7F:
    case 0xFF:
        if (flog_filter && flog_rejected(w))
            return;
        for (int k = 1; k <= SLOTS; k++)
            set_value(TELEM_DSM_FLOG_FADESA + k - 1, w[k], w[k] != 0xFFFF);
        return;
    case 0x7E:
    case 0xFE:
        set_value(TELEM_DSM_FLOG_RPM1, w[1] == 0xFFFF || w[1] < 200 ? 0 : 60000000 / w[1], 1);
        set_value(TELEM_DSM_FLOG_VOLT2, w[2], 1);
        set_value(TELEM_DSM_FLOG_TEMP1, w[3] == 0x7FFF ? 0 : (5 * (int32_t)w[3] - 160) / 9, 1);
        return;
    default:
        break;
    }
    for (const WordFrame &f : word_frames) {
        if (f.type != type)
            continue;
        for (int k = 0; k < f.count; k++)
            set_value(f.first_id + k, w[k + 1], w[k + 1] != 0xFFFF);
        return;
    }
}

static void receive_frame()
{
    // Frames are 16 bytes; a short one is ignored.
    if (CYRF_ReadReceivedPacket(packet, CYRF_PACKET_LEN) == CYRF_PACKET_LEN)
        parse_telemetry_packet(packet);
}

// ---------------------------------------------------------------- the frame

static uint16_t dsm2_cb()
{
    switch (state) {
    case DSM2_BIND:
        CYRF_WriteDataPacket(packet);
        state = DSM2_BIND_CHECK;
        return 8500;
    case DSM2_BIND_CHECK:
        CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        state = DSM2_CHANSEL;
        return 1500;
    case DSM2_CHANSEL:
        WRITE_REGS(transfer_regs);
        CYRF_SetTxRxMode(TX_EN);
        chidx = 0;
        crcidx = 0;
        set_sop_data_crc();
        state = DSM2_CH1_WRITE_A;
        return 10000;
    case DSM2_CH1_WRITE_A:
    case DSM2_CH1_WRITE_B:
        build_data_packet(state == DSM2_CH1_WRITE_B);
        CYRF_WriteDataPacket(packet);
        state = (PktState)(state + 1);
        return 1550;
    case DSM2_CH1_CHECK_A:
    case DSM2_CH1_CHECK_B: {
        uint8_t s = wait_transmit(TX_POLLS_CH1);
        // A transmit error or a transmit that never started leaves the chip
        // wedged after receiving: start it afresh.
        if (telemetry && ((s & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80))) {
            CYRF_Reset();
            startup_set();
            WRITE_REGS(transfer_regs);
            CYRF_SetTxRxMode(TX_EN);
        }
        set_sop_data_crc();
        state = (PktState)(state + 1);
        return 2460;
    }
    case DSM2_CH2_WRITE_A:
    case DSM2_CH2_WRITE_B:
        CYRF_WriteDataPacket(packet);
        state = (PktState)(state + 1);
        return 1550;
    case DSM2_CH2_CHECK_A:
    case DSM2_CH2_CHECK_B:
        wait_transmit(TX_POLLS_CH2);
        if (state == DSM2_CH2_CHECK_A)
            CYRF_WriteRegister(CYRF_03_TX_CFG, (Model.tx_power & 0x07) | 0x28);
        if (telemetry) {
            CYRF_SetTxRxMode(RX_EN);
            CYRF_StartReceive();
            state = (PktState)(state + 1);
            return 4840;
        }
        set_sop_data_crc();
        if (state == DSM2_CH2_CHECK_B) {
            state = DSM2_CH1_WRITE_A;
            return 5440;
        }
        if (num_channels <= 7) {
            state = DSM2_CH1_WRITE_A;
            return 16440;
        }
        state = DSM2_CH1_WRITE_B;
        return 5440;
    case DSM2_CH2_READ_A:
    case DSM2_CH2_READ_B:
        receive_frame();
        if (state == DSM2_CH2_READ_A && num_channels <= 7) {
            // One packet per frame: keep listening through the second half.
            state = DSM2_CH2_READ_B;
            CYRF_WriteRegister(CYRF_0F_XACT_CFG, CYRF_ReadRegister(CYRF_0F_XACT_CFG) | 0x20);
            for (int i = 0; i < XACT_POLLS; i++) {
                if (!(CYRF_ReadRegister(CYRF_0F_XACT_CFG) & 0x20))
                    break;
            }
            CYRF_StartReceive();
            return 11000;
        }
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        state = state == DSM2_CH2_READ_A ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        return 600;
    }
    return 0;
}

static void bind_setup()
{
    WRITE_REGS(bind_regs);
    CYRF_ConfigRFChannel(BIND_CHANNEL);
    CYRF_ConfigDataCode(pncodes[0][8], 8);
    CYRF_ConfigDataCode(pncodes[0][8], 8);
    build_bind_packet();
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    startup_set();

    is_dsmx = Model.protocol == PROTOCOL_DSMX;
    telemetry = option_on(PROTOOPTS_TELEMETRY);
    orangerx = option_on(PROTOOPTS_ORANGERX);
    flog_filter = option_on(PROTOOPTS_FLOGFILTER);
    if (is_dsmx)
        calc_dsmx_channels();
    else
        choose_dsm2_channels();

    crc = (uint16_t)~(dsm_id[0] << 8 | dsm_id[1]);
    crcidx = 0;
    sop_col = (dsm_id[0] + dsm_id[1] + dsm_id[2] + 2) & 0x07;
    data_col = 7 - sop_col;
    model = 0;
    num_channels = Model.num_channels < MIN_CHANNELS ? MIN_CHANNELS
                 : Model.num_channels > PROTO_MAX_CHANNELS ? PROTO_MAX_CHANNELS : Model.num_channels;
    if (num_channels <= 7) {
        slots_a = ch_map7;
        slots_b = nullptr;
    } else if (num_channels <= 10 && option_on(PROTOOPTS_HIGHSPEED)) {
        slots_a = ch_map14[0];
        slots_b = ch_map14[1];
    } else {
        slots_a = ch_map12[0];
        slots_b = ch_map12[1];
    }
    word_bits = is_dsmx ? 11 : 10;
    word_half = (1 << word_bits) / 2;
    word_scale = ((1 << word_bits) * 100 / 150) / 2;
    gps_alt_high = 0;

    if (bind) {
        state = DSM2_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
        bind_setup();
        binding = 1;
    } else {
        state = DSM2_CHANSEL;
        binding = 0;
    }
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(10000, dsm2_cb);
}

uintptr_t DSM2_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return 0;
    case PROTOCMD_NUMCHAN: return PROTO_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return 7;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)dsm_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return option_on(PROTOOPTS_TELEMETRY) ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}
