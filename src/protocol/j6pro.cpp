// J6Pro over the CYRF6936: a two-way bind handshake on fixed channels, then
// eight channels sent four times per cycle on three scanned channels.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"      // CYRF_Reset

// Runs the link as a state machine driven by one timer callback, j6pro_cb: a call does the radio
// work of the current state, picks the next state and returns the delay until the following call.
// A bind start enters at the top and an ordinary start at J6PRO_CHANSEL, where both paths join.
// The order of the values matters, because the callback steps with state + 1 and turns the last
// four states into an index into radio_ch. The bind and data states share one packet buffer, so
// its contents carry over from call to call.
enum PktState {
    J6PRO_BIND = 0,
    J6PRO_BIND_01,
    J6PRO_BIND_03_START,
    J6PRO_BIND_03_CHECK,
    J6PRO_BIND_05_1, J6PRO_BIND_05_2, J6PRO_BIND_05_3,
    J6PRO_BIND_05_4, J6PRO_BIND_05_5, J6PRO_BIND_05_6,
    J6PRO_CHANSEL,
    J6PRO_CHAN_1, J6PRO_CHAN_2, J6PRO_CHAN_3, J6PRO_CHAN_4,
};

#define NUM_SENT       8           // proportional values sent; the other slots carry 0xFF
#define NUM_SLOTS      12
#define BIND_PKT_LEN   9
#define ANSWER_LEN     15
#define TX_POLLS       21
#define BIND_TX_CH     0x52
#define BIND_RX_CH     0x53
#define BIND_ACK_CH    0x54

static const uint8_t bind_sop_code[8] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
static const uint8_t data_code[16] = {
    0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3, 0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F,
};
#define PREAMBLE 0x333302

static const uint8_t sopcodes[19][8] = {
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
    {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17},
    {0xE2, 0xF8, 0xCC, 0x91, 0x3C, 0x37, 0xCC, 0x91},
    {0xAD, 0x39, 0xA2, 0x0F, 0x9B, 0xC5, 0xA1, 0x0F},
    {0xD2, 0x8F, 0xB1, 0x2A, 0xEF, 0x64, 0xB0, 0x2A},
    {0xDD, 0x26, 0x7C, 0x50, 0x66, 0xCD, 0x7C, 0x50},
    {0xAD, 0x16, 0xF6, 0x44, 0x5C, 0xE1, 0xF6, 0x44},
    {0xB6, 0x31, 0xAE, 0x46, 0x5A, 0xCC, 0xAE, 0x46},
    {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C},
    {0x6F, 0x65, 0x18, 0x74, 0xB9, 0x8E, 0x19, 0x74},
};

static const uint8_t init_regs[][2] = {
    {CYRF_28_CLK_EN, 0x02},
    {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},
    {CYRF_06_RX_CFG, 0x4A},
    {CYRF_03_TX_CFG, 0x2F},
    {CYRF_12_DATA64_THOLD, 0x0E},
    {CYRF_10_FRAMING_CFG, 0xEE},
    {CYRF_1F_TX_OVERRIDE, 0x00},
    {CYRF_1E_RX_OVERRIDE, 0x00},
};

static PktState state;
static uint8_t packet[CYRF_PACKET_LEN];
static uint8_t answer[ANSWER_LEN];
static uint8_t radio_ch[4];        // three scanned channels and the first again
static uint8_t num_channels;
static uint8_t cyrfmfg_id[CYRF_MFG_ID_LEN];

// Must run before cyrf_bindinit and cyrf_datainit, which both work from the id it leaves in
// cyrfmfg_id. A fixed_id of 0 leaves that id as read from the chip.
static void cyrf_init()
{
    for (const auto &rv : init_regs)
        CYRF_WriteRegister(rv[0], rv[1]);
    CYRF_ConfigDataCode(data_code, sizeof(data_code));
    CYRF_WritePreamble(PREAMBLE);
    CYRF_GetMfgData(cyrfmfg_id);
    // A model id, lowest byte first, sets this model's receiver apart.
    for (int i = 0; i < 4; i++)
        cyrfmfg_id[i] ^= (Model.fixed_id >> (8 * i)) & 0xFF;
}

static void cyrf_bindinit()
{
    CYRF_SetPower(7);
    CYRF_ConfigSOPCode(bind_sop_code);
    CYRF_ConfigCRCSeed(0x0000);
    packet[0] = 0x01;
    packet[1] = 0x01;
    packet[2] = 0x56;
    memcpy(packet + 3, cyrfmfg_id, CYRF_MFG_ID_LEN);
}

// Code row and CRC seed both come from the id, with sums cut to 8 bits before use. Id bytes 10,
// 20, 30, 40, 50, 60 give 40 % 19 = row 2, hi 80 and lo 30, so seed 0x501E. A negative sum wraps
// first: -6 becomes 250, which picks row 3.
static void cyrf_datainit()
{
    const uint8_t *m = cyrfmfg_id;
    uint8_t sop = (uint8_t)(m[0] + m[1] + m[2] + m[3] - m[5]) % 19;
    CYRF_ConfigSOPCode(sopcodes[sop]);
    uint8_t hi = (uint8_t)(m[2] + m[3] - m[4] + m[5]);
    uint8_t lo = (uint8_t)(m[1] - m[4] + m[5]);
    CYRF_ConfigCRCSeed((uint16_t)(hi << 8 | lo));
}

static void set_radio_channels()
{
    CYRF_FindBestChannels(radio_ch, 3, 5, 8, 77);
    // J6PRO_CHAN_4 reads this slot, so a cycle ends on the channel it began with.
    radio_ch[3] = radio_ch[0];
}

// Bytes 1 to 12 hold the low eight bits of the slots, and bytes 13 to 15 hold their top two bits,
// four slots to a byte with the first lowest. A value of 768 (0x300) in slot 1 gives 0x00 in byte
// 2 and sets 0x0C in byte 13. Unsent slots leave their top bits at zero.
static void build_data_pkt()
{
    packet[0] = 0xAA;
    uint32_t upper = 0;
    for (int i = 0; i < NUM_SLOTS; i++) {
        if (i >= num_channels) {
            packet[i + 1] = 0xFF;
            continue;
        }
        // Centre gives 512 and -10000 gives 0, but +10000 gives 1024, one more than ten bits hold,
        // hence the clamp to 1023.
        int32_t value = Channels[i] * 512 / 10000 + 512;
        value = value < 0 ? 0 : value > 1023 ? 1023 : value;
        packet[i + 1] = value & 0xFF;
        upper |= (uint32_t)(value >> 8) << (2 * i);
    }
    packet[13] = upper & 0xFF;
    packet[14] = (upper >> 8) & 0xFF;
    packet[15] = (upper >> 16) & 0xFF;
}

// The receiver answers with 0x03 and our id. The answer is read into its
// own buffer, so a wrong one leaves the bind packet intact for the retry.
static uint8_t answer_ok()
{
    // All three bits of the mask have to be set, not just one of them.
    if ((CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS) & 0x1A) != 0x1A)
        return 0;
    if (CYRF_ReadRegister(CYRF_0A_RX_LENGTH) != ANSWER_LEN)
        return 0;
    if (CYRF_ReadRegister(CYRF_09_RX_COUNT) != ANSWER_LEN)
        return 0;
    CYRF_ReadDataPacketLen(answer, ANSWER_LEN);
    if (answer[0] != 0x03 || memcmp(answer + 3, cyrfmfg_id, CYRF_MFG_ID_LEN) != 0)
        return 0;
    // The accepted answer becomes the next packet to send; the callback changes only its first
    // byte.
    memcpy(packet, answer, ANSWER_LEN);
    return 1;
}

static uint16_t j6pro_cb()
{
    switch (state) {
    case J6PRO_BIND:
        // Done once per bind start: retries re-enter at J6PRO_BIND_01 and send the same packet
        // again.
        cyrf_bindinit();
        state = J6PRO_BIND_01;
        [[fallthrough]];
    case J6PRO_BIND_01:
        CYRF_ConfigRFChannel(BIND_TX_CH);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacketLen(packet, BIND_PKT_LEN);
        state = J6PRO_BIND_03_START;
        return 3000;
    case J6PRO_BIND_03_START:
        // The wait is bounded: after 21 reads without either status bit the callback switches to
        // receive anyway, so it cannot hang here.
        for (int i = 0; i < TX_POLLS; i++) {
            if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x06)
                break;
        }
        CYRF_ConfigRFChannel(BIND_RX_CH);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_StartReceive();
        state = J6PRO_BIND_03_CHECK;
        return 30000;
    case J6PRO_BIND_03_CHECK:
        if (answer_ok()) {
            packet[0] = 0x05;
            CYRF_ConfigRFChannel(BIND_ACK_CH);
            CYRF_SetTxRxMode(TX_EN);
            state = J6PRO_BIND_05_1;
            return 2000;
        }
        // Ended from the binding dialog: fly with the receiver bound before.
        state = PROTOCOL_Binding() ? J6PRO_BIND_01 : J6PRO_CHANSEL;
        return 500;
    // Six sends of the same packet, 4600 us apart, on the channel and in the mode set when the
    // answer was accepted. The step after the sixth lands on J6PRO_CHANSEL.
    case J6PRO_BIND_05_1:
    case J6PRO_BIND_05_2:
    case J6PRO_BIND_05_3:
    case J6PRO_BIND_05_4:
    case J6PRO_BIND_05_5:
    case J6PRO_BIND_05_6:
        CYRF_WriteDataPacketLen(packet, ANSWER_LEN);
        state = (PktState)(state + 1);
        return 4600;
    case J6PRO_CHANSEL:
        PROTOCOL_SetBindState(0);
        set_radio_channels();
        // Replaces the SOP code and CRC seed that binding used, so it has to come before the first
        // data packet.
        cyrf_datainit();
        state = J6PRO_CHAN_1;
        [[fallthrough]];
    case J6PRO_CHAN_1:
        // Reached once per cycle, so a changed power setting takes effect at the next cycle, and
        // all four sends carry the same stick values.
        CYRF_SetPower(Model.tx_power);
        build_data_pkt();
        [[fallthrough]];
    case J6PRO_CHAN_2:
    case J6PRO_CHAN_3:
    case J6PRO_CHAN_4:
        CYRF_ConfigRFChannel(radio_ch[state - J6PRO_CHAN_1]);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacket(packet);
        // Three gaps of 3550 us and this longer one make a cycle of 24550 us.
        if (state == J6PRO_CHAN_4) {
            state = J6PRO_CHAN_1;
            return 13900;
        }
        state = (PktState)(state + 1);
        return 3550;
    }
    return 0;
}

// The timer is stopped first and restarted last, so the callback starts only once the chip, the id
// and the first state are set.
static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    num_channels = NUM_SENT;
    if (bind) {
        state = J6PRO_BIND;
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    } else {
        state = J6PRO_CHANSEL;
    }
    CLOCK_StartTimer(2400, j6pro_cb);
}

uintptr_t J6PRO_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
