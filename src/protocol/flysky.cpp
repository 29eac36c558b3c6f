// FlySky (first generation) over the A7105: a 21-byte packet with the 32-bit
// transmitter id and eight channel words every 1510 us, hopping over 16
// channels derived from the id; an option adds the switch flags of four toy
// helicopter variants. Transmit only; binds at every start without a fixed id.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

enum { PROTOOPTS_WLTOYS = 0 };
enum { WLTOYS_EXT_OFF = 0, WLTOYS_EXT_V9X9, WLTOYS_EXT_V6X6, WLTOYS_EXT_V912, WLTOYS_EXT_CX20, WLTOYS_EXT_LAST };

#define PACKET_LEN        21
#define NUM_WORDS         8
#define NUM_HOPS          16
#define BIND_PACKETS      3
#define BIND_CHANNEL      1
#define PERIOD_US         1510
#define PERIOD_CX20_US    3984
#define FIRST_DELAY_US    2400
#define ID_MOD            999999
#define V912_SEQ_LEN      10

static const char *const flysky_opts[] = {
    "WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", nullptr,
    nullptr
};

// Register set-up after every reset; 0xFF marks a register left alone.
static const uint8_t A7105_regs[] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};
#define REG_SKIP 0xFF

// Hop seeds: two channel digits per byte.
static const uint8_t tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78},
    {0x18, 0x27, 0x36, 0x45},
    {0x41, 0x82, 0x36, 0x57},
    {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32},
    {0x76, 0x84, 0x13, 0x52},
    {0x71, 0x62, 0x84, 0x35},
    {0x71, 0x86, 0x43, 0x52},
};

static const uint8_t v912_sequence[V912_SEQ_LEN] = {
    0x14, 0x31, 0x40, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49,
};

static uint32_t id;
static uint8_t packet[PACKET_LEN];
static uint16_t counter;
static uint16_t packet_period;
static uint8_t hopping_frequency[NUM_HOPS];
static uint8_t hopping_frequency_no;
static uint8_t tx_power;
static uint8_t seq_counter;      // kept across restarts
static uint8_t variant;          // the "WLToys ext." option at the last start
static uint8_t num_channels;

static uint8_t wltoys_ext()
{
    int16_t v = Model.proto_opts[PROTOOPTS_WLTOYS];
    return v >= 0 && v < WLTOYS_EXT_LAST ? (uint8_t)v : (uint8_t)WLTOYS_EXT_OFF;
}

static int flysky_setup()
{
    A7105_WriteID(0x5475C52A);
    for (uint8_t reg = 0; reg < sizeof(A7105_regs); reg++) {
        uint8_t value = A7105_regs[reg];
        if (variant == WLTOYS_EXT_CX20) {
            if (reg == A7105_0E_DATA_RATE)
                value = 0x01;
            else if (reg == A7105_1F_CODE_I)
                value = 0x1F;
            else if (reg == A7105_20_CODE_II)
                value = 0x1E;
        }
        if (value != REG_SKIP)
            A7105_WriteReg(reg, value);
    }
    A7105_Strobe(A7105_STANDBY);

    if (!A7105_Calibrate())   // IF filter, then the VCO at both band ends
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static int on(int n) { return Channels[n - 1] > 0; }   // channel n (1-based) above centre

static void add_ext_flags()
{
    switch (variant) {
    case WLTOYS_EXT_V9X9:
        if (on(5)) packet[12] |= 0x20;
        if (on(6)) packet[10] |= 0x40;
        if (on(7)) packet[10] |= 0x80;
        if (on(8)) packet[12] |= 0x10;
        break;
    case WLTOYS_EXT_V6X6:
        packet[13] = 0x03;
        packet[14] = 0x00;
        if (on(5)) packet[14] |= 0x40;
        if (on(6)) packet[14] |= 0x80;
        if (on(7)) packet[14] |= 0x10;
        if (on(8)) packet[14] |= 0x01;
        if (num_channels > 8 && on(9)) {
            packet[13] |= 0x80;
            packet[14] |= 0x20;
        }
        if (num_channels > 9 && on(10)) packet[14] |= 0x08;
        if (num_channels > 10 && on(11)) packet[14] |= 0x04;
        if (num_channels > 11 && on(12)) packet[14] |= 0x02;
        packet[15] = 0x10;
        packet[16] = 0x10;
        packet[17] = 0xAA;
        packet[18] = 0xAA;
        packet[19] = 0x60;
        packet[20] = 0x02;
        break;
    case WLTOYS_EXT_V912:
        if (++seq_counter >= V912_SEQ_LEN)
            seq_counter = 0;
        packet[12] |= 0x20;
        packet[13] = 0x00;
        packet[14] = 0x00;
        if (on(5)) packet[14] |= 0x80;
        if (on(6)) packet[14] |= 0x40;
        packet[15] = 0x27;
        packet[16] = 0x03;
        packet[17] = v912_sequence[seq_counter];
        packet[18] = seq_counter == 0 ? 0x02 : 0x00;
        packet[19] = 0x00;
        packet[20] = 0x00;
        break;
    case WLTOYS_EXT_CX20:
        packet[19] = 0x00;
        packet[20] = (uint8_t)(hopping_frequency_no * 16 + 0x0A);
        break;
    default:
        break;
    }
}

static void build_packet(int bind)
{
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = id & 0xFF;
    packet[2] = (id >> 8) & 0xFF;
    packet[3] = (id >> 16) & 0xFF;
    packet[4] = (id >> 24) & 0xFF;
    for (int k = 0; k < NUM_WORDS; k++) {
        int32_t v = 0;
        // The receiver expects one slot past the model's count filled too.
        if (k <= num_channels) {
            v = Channels[k] * 497 / 10000 + 1497;
            if (k == 1 && variant == WLTOYS_EXT_CX20)
                v = 3000 - v;
            if (v < 0)
                v = 0;
        }
        packet[5 + 2 * k] = v & 0xFF;
        packet[6 + 2 * k] = (v >> 8) & 0xFF;
    }
    add_ext_flags();
}

static uint16_t flysky_cb()
{
    if (counter) {
        build_packet(1);
        A7105_WriteData(packet, PACKET_LEN, BIND_CHANNEL);
        if (--counter == 0)
            PROTOCOL_SetBindState(0);
    } else {
        build_packet(0);
        A7105_WriteData(packet, PACKET_LEN, hopping_frequency[hopping_frequency_no & (NUM_HOPS - 1)]);
        if (Model.tx_power != tx_power) {
            A7105_SetPower(Model.tx_power);
            tx_power = Model.tx_power;
        }
    }
    hopping_frequency_no++;
    return packet_period;
}

static uint32_t make_id()
{
    uint32_t v = Model.fixed_id;
    if (!v)
        v = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % ID_MOD;
    if ((v & 0xF0) > 0x90)     // the receivers do not take A-F in this digit
        v -= 0x70;
    return v;
}

static void make_hops()
{
    uint8_t chanrow = id & 0x0F;
    uint8_t chanoffset = (id & 0xFF) >> 4;
    for (int i = 0; i < NUM_HOPS; i++) {
        uint8_t seed = tx_channels[chanrow >> 1][i >> 2];
        uint8_t n = (i & 2) ? (seed & 0x0F) : (seed >> 4);
        uint8_t temp = n * 10 + ((i & 1) ? 80 : 0);
        if (variant == WLTOYS_EXT_CX20) {
            if (temp == 10)
                temp = 65;
            else if (temp == 160)
                temp = chanoffset <= 3 ? 55 : chanoffset <= 8 ? 45 : 41;
        }
        hopping_frequency[(chanrow & 1) ? NUM_HOPS - 1 - i : i] = (uint8_t)(temp - chanoffset);
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    variant = wltoys_ext();
    packet_period = variant == WLTOYS_EXT_CX20 ? PERIOD_CX20_US : PERIOD_US;
    num_channels = Model.num_channels < 1 ? 1
                 : Model.num_channels > PROTO_MAX_CHANNELS ? PROTO_MAX_CHANNELS : Model.num_channels;
    if (!A7105_ResetAndSetup(flysky_setup, "Flysky"))
        return;
    id = make_id();
    make_hops();
    tx_power = Model.tx_power;
    A7105_SetPower(Model.tx_power);
    hopping_frequency_no = 0;
    if (bind || !Model.fixed_id) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState((uint32_t)packet_period * 2500 / 1000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(FIRST_DELAY_US, flysky_cb);
}

uintptr_t FLYSKY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)flysky_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
