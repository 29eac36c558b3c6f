// Hubsan quadcopters over the A7105: a 16-byte packet with the four sticks and
// switch flags every 10 ms on one RF channel, the video frequency announced
// now and then, a four-step bind handshake in which the quad hands over the
// id to use, and (with "Telemetry" on) listening between packets for the
// battery voltage. Formats: H107 (and its "plus" variant), H301, H501.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "protocol/tx_id.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "telemetry.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_VTX_FREQ, PROTOOPTS_TELEMETRY };
enum { FORMAT_H107 = 0, FORMAT_H301, FORMAT_H501 };
enum { TELEM_ON = 0, TELEM_OFF };

enum {
    BIND_1 = 0, BIND_2, BIND_3, BIND_4, BIND_5, BIND_6, BIND_7, BIND_8,
    DATA_1, DATA_2, DATA_3, DATA_4, DATA_5,
};
#define WAIT_WRITE 0x80           // state bit: bind packet sent, listen next

#define PACKET_LEN      16
#define ID_NORMAL       0x55201041u
#define ID_PLUS         0xAA201041u
#define TXID            0xDB042679u
#define VTX_DEFAULT     5885
#define STARTUP_PACKETS 100       // packet_count at which start-up ends with an announcement
#define BIND_PASSES     20        // BIND_1 passes before the other chip id is tried
#define H501_CLEAR_1    10
#define H501_CLEAR_2    20
#define FIRST_DELAY_US  10000
#define TX_POLLS        20        // A7105_00_MODE reads waiting for a bind packet to leave
#define RX_POLLS        10
#define DATA_STEPS      8         // one transmission, then seven 1 ms steps
#define MODE_BUSY       0x01      // A7105_00_MODE bit 0: transmission or reception running

static const char *const hubsan4_opts[] = {
    "Format", "H107", "H301", "H501", nullptr,
    "vTX MHz", "5645", "5945", "5", nullptr,
    "Telemetry", "On", "Off", nullptr,
    nullptr
};

static const uint8_t allowed_ch[] = { 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130 };

static uint8_t packet[PACKET_LEN];
static uint8_t channel;
static int16_t vtx_freq;
static uint32_t sessionid;
static uint8_t state;
static uint8_t packet_count;
static uint8_t bind_count;
static uint32_t id_data;
static uint8_t handshake_counter;
static uint32_t h501_packet;
static uint8_t txState;
static uint8_t rfMode;
static uint32_t delay;

static uint8_t format()
{
    int16_t v = Model.proto_opts[PROTOOPTS_FORMAT];
    return v >= FORMAT_H107 && v <= FORMAT_H501 ? (uint8_t)v : (uint8_t)FORMAT_H107;
}

static int telemetry_on() { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON; }

static void fix_vtx_freq()
{
    if (Model.proto_opts[PROTOOPTS_VTX_FREQ] == 0)
        Model.proto_opts[PROTOOPTS_VTX_FREQ] = VTX_DEFAULT;
}

static int hubsan_setup()
{
    A7105_WriteID(ID_NORMAL);
    static const uint8_t regs[][2] = {
        {A7105_01_MODE_CONTROL, 0x63}, {A7105_03_FIFOI, 0x0F}, {A7105_0D_CLOCK, 0x05},
        {A7105_0E_DATA_RATE, 0x04}, {A7105_15_TX_II, 0x2B}, {A7105_18_RX, 0x62},
        {A7105_19_RX_GAIN_I, 0x80}, {A7105_1C_RX_GAIN_IV, 0x0A}, {A7105_1F_CODE_I, 0x07},
        {A7105_20_CODE_II, 0x17}, {A7105_29_RX_DEM_TEST_I, 0x47},
    };
    for (const auto &rv : regs)
        A7105_WriteReg(rv[0], rv[1]);
    A7105_Strobe(A7105_STANDBY);

    // IF filter calibration
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalibration())
        return 0;
    uint8_t if_calib = A7105_ReadReg(A7105_22_IF_CALIB_I);
    A7105_ReadReg(A7105_24_VCO_CURCAL);
    if (if_calib & A7105_MASK_FBCF)
        return 0;

    // VCO calibration; only the low end of the band is checked
    A7105_WriteReg(A7105_0F_PLL_I, 0x00);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!A7105_WaitCalibration())
        return 0;
    if (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF)
        return 0;
    A7105_WriteReg(A7105_0F_PLL_I, 0xA0);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!A7105_WaitCalibration())
        return 0;
    A7105_ReadReg(A7105_25_VCO_SBCAL_I);

    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = v >> 24;
    p[1] = (v >> 16) & 0xFF;
    p[2] = (v >> 8) & 0xFF;
    p[3] = v & 0xFF;
}

static void update_crc()
{
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_LEN - 1; i++)
        sum += packet[i];
    packet[PACKET_LEN - 1] = (uint8_t)(256 - sum);
}

static int checksum_ok()
{
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_LEN; i++)
        sum += packet[i];
    return sum == 0;
}

static void build_bind_packet(uint8_t step)
{
    memset(packet, 0, PACKET_LEN);
    packet[0] = step;
    packet[1] = channel;
    put_be32(&packet[2], sessionid);
    if (state <= BIND_6)
        handshake_counter = 0;
    if (id_data == ID_NORMAL && format() != FORMAT_H501) {
        static const uint8_t tail[] = { 0x08, 0xE4, 0xEA, 0x9E, 0x50 };
        memcpy(&packet[6], tail, sizeof(tail));
        put_be32(&packet[11], TXID);
    } else {
        if (state > BIND_2) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        if (state == BIND_7)
            packet[2] = handshake_counter++;
    }
    update_crc();
}

// 0..255 around 128 for a channel value.
static uint8_t stick(int k)
{
    int32_t s = 128 + Channels[k] * 128 / 10000;
    return s < 0 ? 0 : s > 255 ? 255 : (uint8_t)s;
}

static int on(int n) { return Channels[n - 1] > 0; }   // channel n (1-based) above centre

static void build_data_packet()
{
    uint8_t fmt = format();
    memset(packet, 0, PACKET_LEN);
    packet[0] = 0x20;
    packet[2] = stick(2);
    packet[4] = 255 - stick(3);
    packet[6] = 255 - stick(1);
    packet[8] = stick(0);

    // The first packet after a start and the one ending the start-up packets
    // announce the video frequency; a packet is counted only once, so exactly
    // STARTUP_PACKETS - 1 packets carry the start-up flags in between.
    int16_t vtx = Model.proto_opts[PROTOOPTS_VTX_FREQ];
    int announce = vtx != vtx_freq || packet_count == STARTUP_PACKETS;
    if (announce) {
        vtx_freq = vtx;
        packet[0] = 0x40;
        packet[1] = (uint16_t)vtx >> 8;
        packet[2] = vtx & 0xFF;
        packet[3] = 0x82;
        packet_count++;
        h501_packet = 0;
    }
    int startup = !announce && packet_count < STARTUP_PACKETS;

    if (fmt == FORMAT_H107 && id_data == ID_NORMAL) {
        if (startup) {
            packet[9] = 0x0E;
            packet_count++;
        } else {
            packet[9] = 0x02;
            if (on(5)) packet[9] |= 0x04;   // LED
            if (on(6)) packet[9] |= 0x08;   // flip
            if (on(8)) packet[9] |= 0x01;   // video
        }
        packet[10] = 0x64;
        put_be32(&packet[11], TXID);
    } else if (fmt == FORMAT_H301) {
        if (startup) {
            packet[9] = 0x02;
            packet_count++;
        } else {
            if (on(5)) packet[9] |= 0x10;   // LED
            if (on(6)) packet[9] |= 0x02;   // stabilise
            if (on(8)) packet[9] |= 0x01;   // video
            if (on(10)) packet[9] |= 0x40;  // return home
        }
        packet[10] = 0x18;
        packet[12] = 0x5C;
        packet[14] = 0xF6;
    } else {
        if (fmt == FORMAT_H501) {
            packet[3] = packet[5] = packet[7] = 0x00;
            packet[9] = 0x02;
            if (on(5)) packet[9] |= 0x04;   // LED
            if (on(8)) packet[9] |= 0x01;   // video
            if (on(10)) packet[9] |= 0x20;  // return home
            if (on(11)) packet[9] |= 0x80;  // GPS hold
            if (on(9)) {                    // headless
                packet[9] |= 0x40;
                packet[13] |= 0x02;
            }
            if (on(6)) packet[13] |= 0x08;  // altitude hold
            if (on(7)) packet[13] |= 0x01;  // snapshot
        } else {                            // H107 plus, with the second chip id
            packet[3] = packet[5] = packet[7] = 0x64;
            packet[9] = 0x06;
            if (on(8)) packet[9] |= 0x01;   // video
            if (on(9)) packet[9] |= 0x08;   // headless
            packet[10] = 0x19;
            packet[12] = 0x5C;
            if (on(7)) packet[13] |= 0x01;  // snapshot
            if (on(6)) packet[13] |= 0x80;  // flip
            packet[14] = 0x49;
        }
        if (startup) {
            packet[2] = packet[4] = packet[6] = packet[8] = 0x80;
            packet[9] = 0x06;
            packet[13] = 0x00;
            packet_count++;
        }
        if (fmt == FORMAT_H501) {
            h501_packet++;
            if (h501_packet == H501_CLEAR_1) {
                memset(packet, 0, PACKET_LEN);
                packet[0] = 0xE8;
            } else if (h501_packet == H501_CLEAR_2) {
                memset(packet, 0, PACKET_LEN);
                packet[0] = 0xE9;
                h501_packet = 0;
            }
        }
    }
    update_crc();
}

static int is_telemetry_type(uint8_t b) { return b == 0xE1 || b == 0xE7; }

// A frame in the FIFO: its first byte decides whether the other 15 are worth
// reading (the listening slots come every millisecond).
static void receive_telemetry()
{
    A7105_ReadData(packet, 1);
    if (!is_telemetry_type(packet[0]))
        return;
    A7105_ReadData(packet, PACKET_LEN);
    if (!is_telemetry_type(packet[0]) || !checksum_ok())
        return;
    Telemetry.value[TELEM_VUZE_VOLT1] = packet[13];
    TELEMETRY_SetUpdated(TELEM_VUZE_VOLT1);
}

// Reads A7105_00_MODE until bit 0 (busy) is clear: 1 when it cleared within polls.
static int wait_not_busy(int polls)
{
    for (int i = 0; i < polls; i++) {
        if (!(A7105_ReadReg(A7105_00_MODE) & MODE_BUSY))
            return 1;
    }
    return 0;
}

static void to_data_phase()
{
    state = DATA_1;
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
    PROTOCOL_SetBindState(0);
}

static uint16_t bind_step()
{
    static const uint8_t steps[] = { 1, 0, 3, 0, 1, 0, 9, 0 };   // bind packet step per state
    switch (state) {
    case BIND_1:
        if (++bind_count == BIND_PASSES && format() != FORMAT_H501) {
            id_data = id_data == ID_NORMAL ? ID_PLUS : ID_NORMAL;
            A7105_WriteID(id_data);
            bind_count = 0;
        }
        [[fallthrough]];
    case BIND_3:
    case BIND_5:
    case BIND_7:
        build_bind_packet(steps[state]);
        A7105_Strobe(A7105_STANDBY);
        A7105_WriteData(packet, PACKET_LEN, channel);
        state |= WAIT_WRITE;
        return 3000;
    case BIND_1 | WAIT_WRITE:
    case BIND_3 | WAIT_WRITE:
    case BIND_5 | WAIT_WRITE:
    case BIND_7 | WAIT_WRITE:
        wait_not_busy(TX_POLLS);
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= ~WAIT_WRITE;
        if (id_data == ID_PLUS && state == BIND_7 && packet[2] == 9)
            to_data_phase();
        else
            state++;
        return 4500;
    case BIND_2:
    case BIND_4:
    case BIND_6:
        A7105_SetTxRxMode(TX_EN);
        if (A7105_ReadReg(A7105_00_MODE) & MODE_BUSY) {   // nothing received
            state = BIND_1;
            return 4500;
        }
        A7105_ReadData(packet, PACKET_LEN);
        state++;
        if (state == BIND_5)
            A7105_WriteID((uint32_t)packet[2] << 24 | packet[3] << 16 | packet[4] << 8 | packet[5]);
        return 500;
    case BIND_8:
        A7105_SetTxRxMode(TX_EN);
        if (A7105_ReadReg(A7105_00_MODE) & MODE_BUSY) {
            state = BIND_7;
            return 15000;
        }
        A7105_ReadData(packet, PACKET_LEN);
        if (packet[1] == 9 && id_data == ID_NORMAL) {
            to_data_phase();
            return 28000;
        }
        state = BIND_7;
        return 15000;
    default:
        return 0;
    }
}

static uint16_t data_step()
{
    if (txState == 0) {
        rfMode = A7105_TX;
        if (state == DATA_1)
            A7105_SetPower(Model.tx_power);
        build_data_packet();
        A7105_Strobe(A7105_STANDBY);
        uint8_t ch = channel;
        if (state == DATA_5 && id_data == ID_NORMAL && format() == FORMAT_H107)
            ch = channel + 35;
        A7105_WriteData(packet, PACKET_LEN, ch);
        state = state == DATA_5 ? DATA_1 : state + 1;
        delay = 3000;
    } else {
        if (telemetry_on()) {
            if (rfMode == A7105_TX) {
                wait_not_busy(RX_POLLS);
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                rfMode = A7105_RX;
            }
            if (rfMode == A7105_RX && wait_not_busy(RX_POLLS)) {
                receive_telemetry();
                A7105_Strobe(A7105_RX);
            }
        }
        delay = 1000;
    }
    if (++txState == DATA_STEPS) {
        A7105_SetTxRxMode(TX_EN);
        txState = 0;
    }
    return (uint16_t)delay;
}

static uint16_t hubsan_cb()
{
    if (state < DATA_1 || (state & WAIT_WRITE))
        return bind_step();
    if (state <= DATA_5)
        return data_step();
    return 0;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    if (!A7105_ResetAndSetup(hubsan_setup, "Hubsan4"))
        return;
    sessionid = PROTO_FixedIdSeed();
    channel = allowed_ch[sessionid % sizeof(allowed_ch)];
    id_data = ID_NORMAL;
    handshake_counter = 0;
    h501_packet = 0;
    txState = 0;
    rfMode = A7105_TX;
    if (bind || format() == FORMAT_H107) {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        state = BIND_1;
    } else {
        state = DATA_1;
        A7105_WriteID(sessionid);
        A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
        PROTOCOL_SetBindState(0);
    }
    vtx_freq = 0;
    packet_count = 0;
    bind_count = 0;
    fix_vtx_freq();
    CLOCK_StartTimer(FIRST_DELAY_US, hubsan_cb);
}

uintptr_t HUBSAN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return format() == FORMAT_H107;
    case PROTOCMD_NUMCHAN: return 11;
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_CURRENT_ID: return 0;
    case PROTOCMD_GETOPTIONS:
        fix_vtx_freq();
        return (uintptr_t)hubsan4_opts;
    case PROTOCMD_TELEMETRYSTATE: return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_VUZE;
    default: return 0;
    }
}
