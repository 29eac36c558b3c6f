// S-FHSS: eight channels over the CC2500, transmit only. Thirty hop channels
// are calibrated once at start; then every hop carries two 13-byte packets
// (channels 1-4, then 5-8) holding the hop position and the hop code, so a
// receiver binds just by listening.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/tx_id.h"
#include "protocol/spi/cc2500.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"
#include "target/common/emu/spi.h"

// The state numbers of the data packets are sent in their last byte.
enum SfhssState : uint32_t {
    SFHSS_DATA1 = 2,
    SFHSS_DATA2 = 11,
    SFHSS_START = 257,
    SFHSS_CAL = 258,
    SFHSS_TUNE = 259,
};

enum { PROTO_OPTS_FREQFINE = 0, PROTO_OPTS_FREQCOARSE = 1 };

#define PACKET_LEN     13
#define NUM_HOPS       30
#define NUM_CODES      28
#define NO_POWER_YET   255
#define COARSE_OFFSET  (-60)      // FREQ0 = coarse trim - 60: 0xC4 with no trim
#define MAX_RUN        6          // equal neighbouring bits allowed in the id

static const char *const SFHSS_opts[] = {
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Coarse", "-127", "127", nullptr,
    nullptr
};

// Registers 0x00-0x26, written in one burst after the reset.
static const uint8_t init_values[] = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00,
    0x5C, 0x4E, 0xC4, 0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D,
    0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B, 0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};
static_assert(sizeof(init_values) == CC2500_26_FSCAL0 + 1, "one value per register 0x00-0x26");

static uint8_t packet[PACKET_LEN];
static uint32_t state;
static uint8_t rf_chan;
static uint8_t fhss_code;
static uint8_t tx_id[2];
static uint8_t tx_power;
static int8_t coarse, fine;
static uint8_t rf_cal[NUM_HOPS][3];

// A 16-bit id from the serial number and the model's fixed id, with no run of
// more than seven equal bits (the receiver's sync detection needs the changes).
static void get_tx_id()
{
    uint32_t r = PROTO_SerialId() & 0xFFFF;

    uint32_t id = ~r & 1;
    uint8_t run = 0;
    for (int i = 0; i < 16; i++) {
        id = (id << 1) | ((r >> i) & 1);
        if (((id ^ (id >> 1)) & 1) == 0) {
            if (++run > MAX_RUN) {
                id ^= 1;
                run = 0;
            }
        } else {
            run = 0;
        }
    }
    tx_id[0] = (id >> 8) & 0xFF;
    tx_id[1] = id & 0xFF;
}

static void tune_power()
{
    if (Model.tx_power != tx_power) {
        CC2500_SetPower(Model.tx_power);
        tx_power = Model.tx_power;
    }
}

static void tune_freq()
{
    int8_t want_fine = (int8_t)Model.proto_opts[PROTO_OPTS_FREQFINE];
    int8_t want_coarse = (int8_t)Model.proto_opts[PROTO_OPTS_FREQCOARSE];
    if (want_fine != fine || want_coarse != coarse) {
        fine = want_fine;
        coarse = want_coarse;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (uint8_t)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (uint8_t)(coarse + COARSE_OFFSET));
    }
}

static void rf_init()
{
    CC2500_Reset();
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteRegisterMulti(CC2500_00_IOCFG2, init_values, sizeof(init_values));
    CC2500_SetTxRxMode(TX_EN);
    tx_power = NO_POWER_YET;
    tune_power();
}

static uint8_t radio_channel() { return rf_chan * 6 + 16; }

static void tune_chan()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, radio_channel());
    CC2500_Strobe(CC2500_SCAL);
}

// Tunes with the stored calibration instead of calibrating again.
static void tune_chan_fast()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, radio_channel());
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
    _usleep(6);
}

static void calc_next_chan()
{
    uint8_t step = fhss_code + 2;
    rf_chan += step;
    if (rf_chan > NUM_HOPS - 1) {
        if (rf_chan == NUM_HOPS)
            rf_chan += step;
        rf_chan -= NUM_HOPS + 1;
    }
}

// 10 bits, falling as the channel rises: 906 at -100 %, 496 at 0, 86 at +100 %.
static uint16_t channel_value(int ch)
{
    int32_t c = Channels[ch];
    if (c > 10000)
        c = 10000;
    if (c < -10000)
        c = -10000;
    return (uint16_t)(496 - c * 410 / 10000);
}

static void build_data_packet()
{
    int first = state == SFHSS_DATA1 ? 0 : 4;
    uint16_t a = channel_value(first), b = channel_value(first + 1);
    uint16_t c = channel_value(first + 2), d = channel_value(first + 3);
    packet[0] = 0x81;
    packet[1] = tx_id[0];
    packet[2] = tx_id[1];
    packet[3] = 0x00;
    packet[4] = 0x00;
    packet[5] = (uint8_t)((rf_chan << 3) | 0x02 | ((a >> 9) & 0x01));
    packet[6] = (uint8_t)(a >> 1);
    packet[7] = (uint8_t)(((a & 0x01) << 7) | 0x20 | ((b >> 5) & 0x1F));
    packet[8] = (uint8_t)(((b & 0x1F) << 3) | 0x02 | ((c >> 9) & 0x01));
    packet[9] = (uint8_t)(c >> 1);
    packet[10] = (uint8_t)(((c & 0x01) << 7) | 0x20 | ((d >> 5) & 0x1F));
    packet[11] = (uint8_t)(((d & 0x1F) << 3) | ((fhss_code >> 2) & 0x07));
    packet[12] = (uint8_t)(((fhss_code & 0x03) << 6) | state);
}

static void send_packet()
{
    build_data_packet();
    tune_chan_fast();
    CC2500_WriteData(packet, PACKET_LEN);
}

static uint16_t SFHSS_cb()
{
    switch (state) {
    case SFHSS_START:
        rf_chan = 0;
        tune_chan();
        state = SFHSS_CAL;
        return 2000;
    case SFHSS_CAL:
        CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
        if (++rf_chan < NUM_HOPS) {
            tune_chan();
        } else {
            rf_chan = 0;
            state = SFHSS_DATA1;
        }
        return 2000;
    case SFHSS_DATA1:
        send_packet();
        state = SFHSS_DATA2;
        return 1650;
    case SFHSS_DATA2:
        send_packet();
        calc_next_chan();
        state = SFHSS_TUNE;
        return 2000;
    default:    // SFHSS_TUNE
        tune_freq();
        tune_power();
        state = SFHSS_DATA1;
        return 3150;
    }
}

static void initialize()
{
    CLOCK_StopTimer();
    coarse = 0;
    fine = 0;
    get_tx_id();
    fhss_code = rand32() % NUM_CODES;
    rf_init();
    state = SFHSS_START;
    CLOCK_StartTimer(10000, SFHSS_cb);
}

uintptr_t SFHSS_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)SFHSS_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
