// VUZE: up to 12 channels in groups of four over the CYRF6936, three hop
// channels from a band scan, one 16-byte packet every 2400 us, optional
// telemetry listening after the first three packets on each channel.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

// Runs the VUZE radio link from a timer: each cycle builds one packet, sends it, checks for
// completion and, with telemetry on, may listen for a reply. initialize() prepares the chip, hop
// channels and id, then starts one of two callbacks, whose return value is the delay until the
// next call. VUZE_BuildPacket() chooses the packet type from state, and pkt_num brings a hop after
// every fourth packet. Automatic binding begins on the bind codes, and after_send() moves on to
// the bound ones. One packet buffer serves both directions, so a reply is read only once sending
// is over.
enum PktState {
    VUZE_BIND = 0, VUZE_BIND_SENDCH,
    VUZE_BOUND, VUZE_BOUND_1, VUZE_BOUND_2, VUZE_BOUND_3, VUZE_BOUND_4, VUZE_BOUND_5,
    VUZE_BOUND_6, VUZE_BOUND_7, VUZE_BOUND_8, VUZE_BOUND_9, VUZE_BOUND_10,
};

enum { PROTOOPTS_TELEMETRY = 0 };
// Option values: "On" is the first choice, so TELEM_ON is 0 (the list order, not a flag).
enum { TELEM_ON = 0, TELEM_OFF = 1 };

#define PACKET_PERIOD_US 2400
#define BIND_PACKETS     4
#define BIND_TIME_MS     12000
#define NUM_HOPS         3
#define FIXED_ID_MOD     1000000

static const char *const vuze_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    nullptr
};

// Row 0 is used while binding; set_bound_sop_code() chooses among all ten rows by manufacturer id.
static const uint8_t sopcodes[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},
    {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A},
    {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44},
    {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C},
    {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49},
    {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

// Register set-up after every reset, in this order.
static const uint8_t init_vals[][2] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38},
    {CYRF_03_TX_CFG, 0x0F},
    {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},
    {CYRF_10_FRAMING_CFG, 0xA4},
    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},
    {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},
    {CYRF_1F_TX_OVERRIDE, 0x00},
    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_27_CLK_OVERRIDE, 0x02},
    {CYRF_28_CLK_EN, 0x02},
};

static PktState state;
static int16_t bind_counter;
static uint8_t txState;
static uint8_t packet[CYRF_PACKET_LEN];
static uint32_t fixed_id;
static uint8_t radio_ch[NUM_HOPS + 2];    // hop channels, then copies of the first two
static const uint8_t *radio_ch_ptr;
static uint8_t pkt_num;
static uint8_t cyrfmfg_id[CYRF_MFG_ID_LEN];
static uint8_t num_channels;
static uint8_t ch_idx;
static uint8_t use_fixed_id;
static uint8_t failsafe_pkt;

static void cyrf_init()
{
    for (const auto &rv : init_vals)
        CYRF_WriteRegister(rv[0], rv[1]);
}

static void set_bound_sop_code()
{
    const uint8_t *m = cyrfmfg_id;
    CYRF_SetTxRxMode(TX_EN);
    // The sum wraps at 8 bits. Zero is replaced because seed 0 belongs to the bind phase, and
    // times 257 repeats the byte in both halves. For id bytes 0x10, 0x80, 0x05: 16 + 2 + 5 = 0x17,
    // seed 0x1717, and code row (64 + 128 + 5) % 10 = 7.
    uint8_t c = m[0] + (m[1] >> 6) + m[2];
    if (c == 0)
        c = 1;
    CYRF_ConfigCRCSeed(c * 257);
    CYRF_ConfigSOPCode(sopcodes[(uint8_t)(m[0] * 4 + m[1] + m[2]) % 10]);
    CYRF_SetPower(Model.tx_power);
}

static void add_suffix()
{
    uint8_t flags = 0x00;
    // 0xC0 marks a bind under a fixed id and 0x80 normal running with one; an automatic id sends
    // no flag.
    if (use_fixed_id)
        flags = bind_counter > 0 ? 0xC0 : 0x80;
    // Counts down 3, 2, 1, 0 to the hop. The next two bytes announce the coming channels: with
    // hops 10, 40, 70 and the pointer on 70, the copies supply 10 and 40.
    packet[10] = flags | (3 - pkt_num);
    packet[11] = radio_ch_ptr[1];
    packet[12] = radio_ch_ptr[2];
    packet[13] = fixed_id & 0xFF;
    packet[14] = (fixed_id >> 8) & 0xFF;
    packet[15] = (fixed_id >> 16) & 0xFF;
}

static void build_bind_packet()
{
    packet[0] = num_channels * 16 + 0x0A;
    packet[1] = bind_counter & 0xFF;
    packet[2] = (bind_counter >> 8) & 0xFF;
    packet[3] = radio_ch_ptr[0];
    packet[4] = radio_ch_ptr[1];
    packet[5] = radio_ch_ptr[2];
    for (int i = 0; i < 4; i++)
        packet[6 + i] = cyrfmfg_id[i];
    add_suffix();
    // Must follow add_suffix(), which writes these bytes. The XOR matches what scramble() does to
    // bytes 13 to 15; the rest of a bind packet stays plain.
    packet[13] ^= cyrfmfg_id[0];
    packet[14] ^= cyrfmfg_id[1];
    packet[15] ^= cyrfmfg_id[2];
}

static void build_data_packet()
{
    uint8_t g = ch_idx;
    packet[0] = num_channels * 16 + 0x0B + g;
    uint8_t sign = 0x0B;
    for (int i = 0; i < 4; i++) {
        // Scales 10000 to 1600. A channel at -5000 gives -800: the magnitude 0x0320 is sent as
        // 0x20, 0x03 and the sign goes into the top bits of byte 9, channel i using 0x80 >> i.
        int32_t value = (int32_t)Channels[4 * g + i] * 1600 / 10000;
        if (value < 0) {
            sign |= 0x80 >> i;
            value = -value;
        }
        packet[1 + 2 * i] = value & 0xFF;
        packet[2 + 2 * i] = (value >> 8) & 0xFF;
    }
    packet[9] = sign;
    add_suffix();
    ch_idx++;
    // Groups take turns, one per data packet: 12 channels need three packets for a full update, 8
    // need two.
    if (4 * ch_idx >= num_channels)
        ch_idx = 0;
}

static void build_failsafe_packet()
{
    // Above 8 channels the failsafe packets alternate between channels 0-7 and 8-11; otherwise the
    // first half is sent each time.
    uint8_t upper = failsafe_pkt && num_channels > 8;
    uint8_t base = upper ? 8 : 0;
    uint8_t count = upper ? 4 : 8;
    packet[0] = num_channels * 16 + (upper ? 0x08 : 0x07);
    uint8_t mask = 0;
    for (uint8_t p = 0; p < count; p++) {
        uint8_t ch = base + p;
        // Channels added by rounding up have no model entry to honour, so they are sent as zero
        // with their mask bit clear, like channels without failsafe.
        if (ch < Model.num_channels && (Model.limits[ch].flags & CH_FAILSAFE_EN)) {
            packet[1 + p] = (uint8_t)Model.limits[ch].failsafe;
            mask |= 0x80 >> p;
        } else {
            packet[1 + p] = 0;
        }
    }
    packet[9] = mask;
    add_suffix();
    failsafe_pkt ^= 1;
}

// Data, failsafe and telemetry frames share one XOR over bytes 1-15.
static void scramble()
{
    // Applying it twice restores the data, so parse_telemetry_packet() uses the same call to
    // decode. Byte 0 stays readable as the packet type.
    for (int k = 1; k < CYRF_PACKET_LEN; k++)
        packet[k] ^= cyrfmfg_id[(k - 1) % 4];
}

static void VUZE_BuildPacket()
{
    switch (state) {
    case VUZE_BIND:
        // Counting from 4, the automatic bind sends bind, data, bind, data, with the counter at 3,
        // 2, 1, 0.
        bind_counter--;
        build_bind_packet();
        state = VUZE_BIND_SENDCH;
        break;
    case VUZE_BIND_SENDCH:
        bind_counter--;
        build_data_packet();
        scramble();
        if (bind_counter > 0) {
            state = VUZE_BIND;
        } else {
            // Set while this packet still has to go out on the bind codes; after_send() changes
            // the codes once it has been sent.
            state = VUZE_BOUND;
            PROTOCOL_SetBindState(0);
        }
        break;
    // Comes after the nine data packets of VUZE_BOUND_1 to VUZE_BOUND_9, so every tenth packet in
    // steady running is failsafe.
    case VUZE_BOUND_10:
        build_failsafe_packet();
        scramble();
        state = VUZE_BOUND_1;
        break;
    default:    // VUZE_BOUND .. VUZE_BOUND_9
        build_data_packet();
        scramble();
        state = (PktState)(state + 1);
        // Reached with a count only after bind(). Counting down after the build lets four data
        // packets carry the bind flag.
        if (bind_counter > 0) {
            bind_counter--;
            if (bind_counter == 0)
                PROTOCOL_SetBindState(0);
        }
        break;
    }
    pkt_num = (pkt_num + 1) & 3;
}

static void hop()
{
    // Power is written again at each hop, so a change in the model takes effect without a restart.
    CYRF_SetPower(Model.tx_power);
    radio_ch_ptr = radio_ch_ptr == &radio_ch[NUM_HOPS - 1] ? radio_ch : radio_ch_ptr + 1;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
}

static uint8_t digit(uint8_t c) { return (uint8_t)(c - '0'); }

static uint32_t digits(const uint8_t *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = v * 10 + digit(p[i]);
    return v;
}

// Degrees, minutes and ten-thousandths of a minute in thousandths of an arc-second.
// Unsigned arithmetic: garbage digits wrap instead of overflowing.
static int32_t gps_coord(const uint8_t *p, int deg_digits, uint8_t negative)
{
    uint32_t d = digits(p, deg_digits);
    uint32_t m = digits(p + deg_digits, 2);
    // The extra 3 skips two minute digits and the separator. "12330.5000" with three degree digits
    // gives 442800000 + 1800000 + 30000 = 444630000.
    uint32_t f = digits(p + deg_digits + 3, 4);
    uint32_t v = d * 3600000u + m * 60000u + f * 6u;
    return (int32_t)(negative ? 0u - v : v);
}

// Decimal text of at most 7 characters in thousandths: "123.45" gives 123450.
static int32_t text_value(const uint8_t *p)
{
    static const uint8_t scale[3] = {100, 10, 1};
    int32_t v = 0;
    int frac = -1;
    for (int i = 0; i < 7 && p[i]; i++) {
        if (p[i] == '.') {
            // A second point ends the number.
            if (frac >= 0)
                break;
            // At most six digits can precede the point within 7 characters, so the product stays
            // below 1000000000 and fits.
            v *= 1000;
            frac = 0;
        } else if (p[i] >= '0' && p[i] <= '9') {
            if (frac < 0) {
                v = v * 10 + digit(p[i]);
            } else {
                v += digit(p[i]) * scale[frac];
                if (++frac == 3)
                    break;
            }
        }
    }
    return v;
}

static void set_value(int id, int32_t value, uint8_t update)
{
    Telemetry.value[id] = value;
    if (update)
        TELEMETRY_SetUpdated(id);
}

static void parse_telemetry_packet()
{
    scramble();
    if ((packet[0] & 0xF0) != 0x30)
        return;
    // Only 24 bits of the id travel in a packet, so only those are compared; frames carrying
    // another id are dropped.
    if (packet[13] != (fixed_id & 0xFF) || packet[14] != ((fixed_id >> 8) & 0xFF)
        || packet[15] != ((fixed_id >> 16) & 0xFF))
        return;
    const uint8_t *p = packet;
    switch (p[0]) {
    case '0':
        // Zero is stored but not reported as an update; for the temperatures below, 0xFF plays
        // that part.
        set_value(TELEM_VUZE_VOLT1, p[1], p[1] != 0);
        set_value(TELEM_VUZE_VOLT2, p[3], p[3] != 0);
        set_value(TELEM_VUZE_VOLT3, p[5], p[5] != 0);
        set_value(TELEM_VUZE_RPM1, p[7] * 120, p[7] != 0);
        set_value(TELEM_VUZE_RPM2, p[9] * 120, p[9] != 0);
        break;
    case '1':
        for (int i = 0; i < 4; i++)
            set_value(TELEM_VUZE_TEMP1 + i, p[1 + i], p[1 + i] != 0xFF);
        break;
    case '2':
        Telemetry.gps.longitude = gps_coord(p + 1, 3, p[11] == 'W');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case '3':
        Telemetry.gps.latitude = gps_coord(p + 1, 2, p[10] == 'S');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case '4':
        Telemetry.gps.altitude = text_value(p + 1);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case '5':
        Telemetry.gps.velocity = (uint32_t)text_value(p + 7);
        if (p[7])
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case '6': {
        uint32_t hour = digits(p + 1, 2), minute = digits(p + 3, 2), second = digits(p + 5, 2);
        uint32_t day = digits(p + 7, 2), month = digits(p + 9, 2), year = digits(p + 11, 2);
        // Packs the time into 32 bits: seconds from bit 0, minutes from 6, hours from 12, day from
        // 17, month from 22, year from 26. The masks stop garbage digits from spilling into
        // neighbouring fields.
        Telemetry.gps.time = (year << 26) + ((month & 15) << 22) + ((day & 31) << 17)
                           + ((hour & 31) << 12) + ((minute & 63) << 6) + (second & 63);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    }
    default:
        break;
    }
}

static void receive_frame()
{
    // Frames are 16 bytes; a short one is ignored.
    if (CYRF_ReadReceivedPacket(packet, CYRF_PACKET_LEN) == CYRF_PACKET_LEN)
        parse_telemetry_packet();
}

static uint8_t wait_transmit(int polls)
{
    uint8_t s = 0;
    for (int i = 0; i < polls; i++) {
        s = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (s & 0x02)
            break;
    }
    // Returns the last status read, so the caller can tell completion from running out of polls.
    return s;
}

static void after_send()
{
    if (state == VUZE_BOUND) {
        state = VUZE_BOUND_3;
        set_bound_sop_code();
    }
}

static uint16_t vuze_cb()
{
    if (txState == 0) {
        txState = 1;
        VUZE_BuildPacket();
        CYRF_WriteDataPacket(packet);
        return 1200;
    }
    txState = 0;
    // A missing completion flag does not hold the cycle back: the bound codes
    // and the hop follow the packet as on the telemetry path, so a chip that
    // never reports completion does not stay on one channel with bind codes.
    wait_transmit(21);
    after_send();
    // pkt_num was already advanced by the build, so zero means the fourth packet on this channel
    // has gone out.
    if (pkt_num == 0)
        hop();
    return 1200;
}

static uint16_t vuze_telemetry_cb()
{
    switch (txState) {
    case 0:
        VUZE_BuildPacket();
        CYRF_WriteDataPacket(packet);
        txState = 1;
        return 900;
    case 1: {
        uint8_t s = wait_transmit(20);
        if ((s & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80)) {
            CYRF_Reset();
            cyrf_init();
            set_bound_sop_code();
            CYRF_ConfigRFChannel(*radio_ch_ptr);
        } else {
            after_send();
            if (pkt_num != 0 && bind_counter == 0) {
                CYRF_SetTxRxMode(RX_EN);
                CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
                txState = 2;
                return 1300;
            }
        }
        if (pkt_num == 0)
            hop();
        txState = 0;
        return 1500;
    }
    default:
        receive_frame();
        CYRF_SetTxRxMode(TX_EN);
        txState = 0;
        return 200;
    }
}

static void initialize()
{
    // Stopped first, so that no callback runs while the chip and the shared state are being
    // rebuilt.
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(sopcodes[0]);

    CYRF_FindBestChannels(radio_ch, NUM_HOPS, 4, 4, 80);
    // Copies for the look-ahead in add_suffix() when the pointer stands on the second or third
    // hop.
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];

    use_fixed_id = 0;
    failsafe_pkt = 0;
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(radio_ch[0]);
    // A model file may hold any count: never send more than 12 channels.
    uint8_t model_channels = Model.num_channels > PROTO_MAX_CHANNELS ? PROTO_MAX_CHANNELS : Model.num_channels;
    // Rounds up to whole groups of four: 6 becomes 8 and 9 becomes 12. The cap at 12 also keeps
    // num_channels * 16 plus the type within packet[0].
    num_channels = (model_channels + 3) & ~3;
    pkt_num = 0;
    ch_idx = 0;
    txState = 0;

    if (Model.fixed_id) {
        fixed_id = Model.fixed_id;
        use_fixed_id = 1;
        // With a stored id there is no bind phase: the bound codes are set here, so VUZE_BOUND and
        // its code change are skipped.
        state = VUZE_BOUND_1;
        bind_counter = 0;
        set_bound_sop_code();
    } else {
        const uint8_t *m = cyrfmfg_id;
        // Mixes the scanned channels with the manufacturer id, so another scan can yield another
        // id. The remainder keeps it below 1000000.
        fixed_id = ((uint32_t)(radio_ch[0] ^ m[0] ^ m[3]) << 16
                  | (uint32_t)(radio_ch[1] ^ m[1] ^ m[4]) << 8
                  | (uint32_t)(radio_ch[2] ^ m[2] ^ m[5])) % FIXED_ID_MOD;
        bind_counter = BIND_PACKETS;
        state = VUZE_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    if (Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON)
        CLOCK_StartTimer(PACKET_PERIOD_US, vuze_telemetry_cb);
    else
        CLOCK_StartTimer(PACKET_PERIOD_US, vuze_cb);
}

static void bind()
{
    // Binds without restarting: state, codes and hopping carry on, and the bind shows only in the
    // packet flags.
    fixed_id = Model.fixed_id;
    bind_counter = BIND_PACKETS;
    use_fixed_id = 1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
}

uintptr_t VUZE_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        // The timer must stop before the reset, or a callback could use the chip in the middle of
        // it.
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_BIND: bind(); return 0;
    // Answers 1 in the same case in which initialize() starts a bind by itself.
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)vuze_opts;
    // The telemetry choice selects the callback only in initialize(), so a changed option needs a
    // new start.
    case PROTOCMD_SETOPTIONS: PROTOCOL_Init(0); return 0;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_VUZE;
    default: return 0;
    }
}
