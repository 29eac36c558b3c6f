// H377: helicopter receivers on plain nRF24L01 packets, with nine built-in
// transmitter identities (address, first hop channel, bind tail). The HiSky
// family's 100 us tick cycle (hisky_cycle.h) sends the 10-byte channel
// payload over 20 hop channels three apart; a bind interleaves one bind
// packet on channel 80. Every step prints a "=>H377 : " trace line.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/hisky_cycle.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

// Picks one of the built-in identities, derives the hop list and the bind packet from it, and
// hands both to the shared HiSky cycle. initialize() fills the buffers first, then the cycle
// struct that points at them, then the radio, and starts the timer last. After that h377_cb()
// moves the cycle on one tick per call, and the cycle gets fresh stick data through
// build_ch_data(). Whether a start also binds depends on the command and on the model's fixed id.
#define TAG            "=>H377 : "
#define FIRST_DELAY_US 1000
#define BIND_PACKETS   5
#define BIND_TIME_MS   8000
#define BIND_CHANNEL   80
#define MAX_CHANNELS   6
#define NUM_IDS        9
// Spreads the 20 hops over 57 channels: a first hop of 28 runs 28, 31, 34 and so on to 85. The
// highest first hop in the table, 29, ends at 86.
#define HOP_STEP       3
#define ID_SEED        0x7649ECA9u
// Fixed ids 100 .. 108 choose identities 1 .. 0 and bind at every start.
#define BIND_ID_FIRST  100
#define BIND_ID_LAST   108

// What one identity needs on air. The bind packet is these three fields in this order, 5 + 1 + 4 =
// 10 bytes.
struct H377Id {
    uint8_t address[HISKY_ADDR_LEN];
    uint8_t first_hop;
    uint8_t tail[4];
};

static const H377Id ids[NUM_IDS] = {
    {{0xAD, 0x9A, 0xA6, 0x69, 0xB2}, 28, {0xCF, 0x1C, 0x19, 0x1A}},
    {{0x92, 0x9A, 0x9D, 0x69, 0x99}, 27, {0xFF, 0x48, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 29, {0xF3, 0x4D, 0x19, 0x19}},
    {{0xAD, 0x9A, 0x5A, 0x69, 0x96}, 17, {0x9E, 0x1F, 0x19, 0x19}},
    {{0x95, 0x9A, 0x52, 0x69, 0x99}, 14, {0x8D, 0x3D, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x69, 0xB9}, 13, {0xBD, 0x23, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x52, 0x55}, 1, {0xF3, 0x28, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 29, {0xF3, 0x4D, 0x19, 0x19}},
    {{0x96, 0x9A, 0x45, 0x69, 0xB2}, 21, {0x82, 0x8D, 0x19, 0x19}},
};

static const uint8_t bind_addr[HISKY_ADDR_LEN] = {0x32, 0xAA, 0x45, 0x45, 0x78};

static uint8_t rf_adr_buf[HISKY_ADDR_LEN];
static uint8_t hopping_frequency[HISKY_NUM_HOPS];
static uint8_t bind_buf_arry[HISKY_PACKET_SIZE];
static uint8_t payload[HISKY_PACKET_SIZE];
// Holds pointers to the buffers above, not copies, so those must stay static and keep their
// contents while the timer runs.
static HiskyCycle cycle;

// Handed to the cycle as its build_payload function. A model with more than six channels is cut to
// six; all eight value slots are still filled, with the count passed along for each.
static void build_ch_data()
{
    int n = Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
    int16_t value[8];
    for (int i = 0; i < 8; i++)
        value[i] = HISKY_ChannelValue(i, n);
    HISKY_PackPayload(payload, value);
    HISKY_PrintPayload(TAG, value, payload);
}

// Returns an index below NUM_IDS for any fixed id: 12 gives 3, 100 gives 1 and 108 gives 0.
// Without a fixed id only constants enter the calculation, nothing from the model.
static uint8_t select_id()
{
    if (Model.fixed_id)
        return Model.fixed_id % NUM_IDS;
    uint32_t s = ID_SEED;
    for (uint8_t i = 0; i < 5; i++)
        rand32_r(&s, i);
    return s % NUM_IDS;
}

static void print_hops()
{
    // Room for the heading and 12 characters per hop; the longest entry a byte can give, such as
    // "255(0xff), ", takes 11.
    char line[48 + 12 * HISKY_NUM_HOPS];
    tfp_snprintf(line, sizeof(line), TAG "FH Seq(hopping_frequency): ");
    int n = (int)strlen(line);
    for (int i = 0; i < HISKY_NUM_HOPS; i++) {
        tfp_snprintf(line + n, (int)sizeof(line) - n, "%d(0x%02x), ", hopping_frequency[i], hopping_frequency[i]);
        n += (int)strlen(line + n);
    }
    tfp_printf("%s \r\n", line);
}

static void print_bind_packet()
{
    // An entry takes at most 12 characters, as in " 0xff(255), ". With the 17 of the heading, ten
    // entries and the final null need 138 of the 144 bytes.
    char line[24 + 12 * HISKY_PACKET_SIZE];
    tfp_snprintf(line, sizeof(line), "==>bind_buf_arry\n");
    int n = (int)strlen(line);
    for (int i = 0; i < HISKY_PACKET_SIZE; i++) {
        tfp_snprintf(line + n, (int)sizeof(line) - n, " 0x%02x(%d), ", bind_buf_arry[i], bind_buf_arry[i]);
        n += (int)strlen(line + n);
    }
    tfp_printf("%s\n<==bind_buf_arry\n", line);
}

// The id must be below NUM_IDS, as it indexes the table unchecked. This has to run before
// h377_init(), which writes rf_adr_buf to the radio.
static void initialize_tx_id(uint8_t id)
{
    const H377Id &t = ids[id];
    memcpy(rf_adr_buf, t.address, HISKY_ADDR_LEN);
    const uint8_t *a = rf_adr_buf;
    tfp_printf("=2" TAG "Effective id(rf_adr_buf): 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), "
               "0x%02X(%d)\r\n", a[0], a[0], a[1], a[1], a[2], a[2], a[3], a[3], a[4], a[4]);
    tfp_printf(TAG "calc_fh_channels\n");
    for (int i = 0; i < HISKY_NUM_HOPS; i++)
        hopping_frequency[i] = (uint8_t)(t.first_hop + HOP_STEP * i);
    print_hops();
    // The packet carries the first hop only, not the hop list. Identity 0 gives AD 9A A6 69 B2,
    // then 1C (28), then CF 1C 19 1A.
    memcpy(bind_buf_arry, rf_adr_buf, HISKY_ADDR_LEN);
    bind_buf_arry[5] = t.first_hop;
    memcpy(bind_buf_arry + 6, t.tail, sizeof(t.tail));
    print_bind_packet();
}

static void h377_init()
{
    tfp_printf(TAG "h377_init\n");
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, HISKY_ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, HISKY_ADDR_LEN);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, HISKY_PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    // Two-byte CRC and power on; leaving out the PRIM_RX bit keeps the chip a transmitter.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_DetectBK2421(BK2421_SET_2, BK2421_REPORT_BOTH, TAG);
}

// Advances the tick before running it. hisky.cpp has the same two steps and changes the tick
// between them for HK310, so the order matters to users of the cycle.
static uint16_t h377_cb()
{
    cycle.tick++;
    HISKY_CycleRun(&cycle);
    return HISKY_TICK_US;
}

static void initialize(uint8_t bind)
{
    tfp_printf(TAG "initialize, bind=0x%02x, Model.fixed_id=0x%02x \n", bind, (unsigned)Model.fixed_id);
    uint8_t id = select_id();
    tfp_printf(TAG "select_ch_id = %d \n", id);
    // Stops the callback before the buffers and the cycle it reads are rewritten.
    CLOCK_StopTimer();
    memset(payload, 0, sizeof(payload));
    initialize_tx_id(id);
    cycle.bind_addr = bind_addr;
    cycle.bind_channel = BIND_CHANNEL;
    cycle.bind_packets = bind_buf_arry;
    // The bind buffer holds a single 10-byte packet here, where hisky.cpp supplies four; a larger
    // count would run past its end.
    cycle.bind_count = 1;
    cycle.tx_addr = rf_adr_buf;
    cycle.hops = hopping_frequency;
    cycle.payload = payload;
    cycle.build_payload = build_ch_data;
    HISKY_CycleStart(&cycle, 0);
    h377_init();
    // Fixed id 5 binds only on the bind command, while 0 and 100 to 108 bind on a plain start too.
    if (bind || !Model.fixed_id || (Model.fixed_id >= BIND_ID_FIRST && Model.fixed_id <= BIND_ID_LAST)) {
        tfp_printf(TAG "initialize((bind || ! Model.fixed_id) \n");
        // A count other than zero is what makes the cycle bind. It is set after
        // HISKY_CycleStart(), which is given the whole struct.
        cycle.counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    tfp_printf(TAG "counter = %d\n", (int)cycle.counter);
    CLOCK_StartTimer(FIRST_DELAY_US, h377_cb);
}

static const NrfProtoFacts facts = {MAX_CHANNELS, MAX_CHANNELS, 0, nullptr};

uintptr_t H377_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(0);
        tfp_printf(TAG "cmd %d PROTOCMD_INIT\n", cmd);
        return 0;
    case PROTOCMD_BIND:
        initialize(1);
        tfp_printf(TAG "cmd %d PROTOCMD_BIND\n", cmd);
        return 0;
    // This query and the three after it only add a trace line; the break leads to the shared
    // handler, which supplies the answer.
    case PROTOCMD_CHECK_AUTOBIND:
        tfp_printf(TAG "cmd %d PROTOCMD_CHECK_AUTOBIND\n", cmd);
        break;
    case PROTOCMD_NUMCHAN:
        tfp_printf(TAG "cmd %d PROTOCMD_NUMCHAN\n", cmd);
        break;
    case PROTOCMD_DEFAULT_NUMCHAN:
        tfp_printf(TAG "cmd %d PROTOCMD_DEFAULT_NUMCHAN\n", cmd);
        break;
    case PROTOCMD_CURRENT_ID:
        tfp_printf(TAG "cmd %d PROTOCMD_CURRENT_ID\n", cmd);
        break;
    default:
        break;
    }
    return NRFPROTO_Cmds(cmd, &facts);
}
