// AFHDS-2A over the A7105: two-way. Each 38-byte packet (14 channel words, or
// the settings or failsafe packet in their rotation) is followed by a listening
// window in which the receiver answers a bind, asks for the settings or sends
// its voltage and signal strength. 16 of 168 hop channels derive from the
// transmitter id; the receiver id learnt in the bind lives in two options.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "telemetry.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/identity.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"

// Drives the radio from a timer callback: afhds2a_cb sends in one state, adds SENT, and on its
// next call opens the receiver and clears the bit, each return value being the delay until the
// following call. Replies are looked for only after the next packet has been written. initialize
// derives ids and hops, then starts either in the bind states, which lead to DATA1 once a receiver
// has answered, or directly in DATA1 with the stored receiver id. Sending and receiving share one
// packet buffer, so each builder fills its 38 bytes anew.
enum { PROTOOPTS_OUTPUTS = 0, PROTOOPTS_SERVO_HZ, PROTOOPTS_RXID, PROTOOPTS_RXID2 };
enum { PWM_IBUS = 0, PPM_IBUS, PWM_SBUS, PPM_SBUS };
enum { PACKET_STICKS = 0, PACKET_SETTINGS, PACKET_FAILSAFE };
enum { BIND1 = 0, BIND2, BIND3, BIND4, DATA1 };
#define SENT 0x80                 // state bit: transmitted, listen next

enum { SENSOR_RX_VOLTAGE = 0x00, SENSOR_RX_RSSI = 0xFC, SENSOR_END = 0xFF };
#define SETTINGS_REQUEST 0xFC     // byte 9 of a telemetry frame

#define TX_PACKET_LEN  38
#define RX_PACKET_LEN  37
#define NUM_WORDS      14
#define NUM_HOPS       16
#define NUM_RF_CHANNELS 168
#define MAX_PER_BAND   5
#define NUM_SENSORS    7
#define BIND_REPLIES   4
#define SETTINGS_EVERY 1313
#define FAILSAFE_EVERY 1569
#define SERVO_HZ_MIN   50
#define SERVO_HZ_MAX   400
#define FIRST_DELAY_US 50000
#define TX_SLOT_US     1700
#define RX_SLOT_US     2150
#define MODE_RX_READY  0x1B       // A7105_00_MODE after a packet came in while binding
#define MODE_RX_BUSY   0x60       // A7105_00_MODE bits 5 and 6: nothing received
#define BIND_CH_ODD    0x0D
#define BIND_CH_EVEN   0x8C

// An option's place here is its index in Model.proto_opts, so the order must match the PROTOOPTS
// enum, and the four output names must match PWM_IBUS to PPM_SBUS. A nullptr closes each option
// and one more ends the list.
static const char *const afhds2a_opts[] = {
    "Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
    "Servo Hz", "50", "400", "5", nullptr,
    "RX ID", "-32768", "32767", "1", nullptr,
    "RX ID2", "-32768", "32767", "1", nullptr,
    nullptr
};

// Register set-up for 0x00-0x31 after every reset; 0xFF marks a register left alone.
static const uint8_t AFHDS2A_regs[] = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, 0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F,
    0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F,
};
#define REG_SKIP 0xFF

static uint8_t packet[TX_PACKET_LEN];
static uint8_t txid[4];
static uint8_t rxid[4];
static uint8_t hopping_frequency[NUM_HOPS];
static uint8_t packet_type;
static uint32_t packet_count;
static uint8_t bind_reply;
static uint8_t state;
static uint8_t channel;

// Runs as the callback of A7105_ResetAndSetup; 0 reports a failed calibration, 1 a chip left in
// standby.
static int afhds2a_setup()
{
    A7105_WriteID(0x5475C52A);
    for (uint8_t reg = 0; reg < sizeof(AFHDS2A_regs); reg++) {
        if (AFHDS2A_regs[reg] != REG_SKIP)
            A7105_WriteReg(reg, AFHDS2A_regs[reg]);
    }
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);

    if (!A7105_Calibrate())   // IF filter, then the VCO at both band ends
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    // The power is set only here in this protocol, so a changed Model.tx_power needs a new
    // initialization.
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    return 1;
}

// Keeps the count within 1 to PROTO_MAX_CHANNELS, whatever the model holds; the builders use it to
// decide which of the 14 words carry a real channel.
static uint8_t num_channels()
{
    uint8_t n = Model.num_channels;
    return n < 1 ? 1 : n > PROTO_MAX_CHANNELS ? PROTO_MAX_CHANNELS : n;
}

// An option value outside 0 to 3 counts as PWM_IBUS; the stored option itself stays as it is.
static uint8_t outputs()
{
    int16_t v = Model.proto_opts[PROTOOPTS_OUTPUTS];
    return v >= PWM_IBUS && v <= PPM_SBUS ? (uint8_t)v : (uint8_t)PWM_IBUS;
}

// A rate outside the option's range (a model that never had the option) is 50 Hz.
static void fix_servo_hz()
{
    int16_t hz = Model.proto_opts[PROTOOPTS_SERVO_HZ];
    if (hz < SERVO_HZ_MIN || hz > SERVO_HZ_MAX)
        Model.proto_opts[PROTOOPTS_SERVO_HZ] = SERVO_HZ_MIN;
}

// Low byte first: 1500 (0x05DC) goes out as DC 05.
static void put_word(int at, uint16_t v)
{
    packet[at] = v & 0xFF;
    packet[at + 1] = v >> 8;
}

static void put_ids()
{
    memcpy(&packet[1], txid, 4);
    memcpy(&packet[5], rxid, 4);
    packet[37] = 0x00;
}

// Channel value 0 becomes 1497, 10000 becomes 1994 and -10000 becomes 1000; larger throws are held
// within 875 to 2125. Words past the model's channel count stay at 1500.
static void build_sticks_packet()
{
    uint8_t n = num_channels();
    packet[0] = 0x58;
    put_ids();
    for (int k = 0; k < NUM_WORDS; k++) {
        int32_t v = 1500;
        if (k < n) {
            v = Channels[k] * 497 / 10000 + 1497;
            v = v < 875 ? 875 : v > 2125 ? 2125 : v;
        }
        put_word(9 + 2 * k, (uint16_t)v);
    }
}

// Same layout as the sticks packet. A failsafe of -100 gives 1000, 0 gives 1500 and 100 gives
// 2000; a channel without the flag, or past the model's count, carries 0xFFFF.
static void build_failsafe_packet()
{
    uint8_t n = num_channels();
    packet[0] = 0x56;
    put_ids();
    for (int k = 0; k < NUM_WORDS; k++) {
        uint16_t v = 0xFFFF;
        if (k < n && (Model.limits[k].flags & CH_FAILSAFE_EN))
            v = (uint16_t)((Model.limits[k].failsafe + 100) * 5 + 1000);
        put_word(9 + 2 * k, v);
    }
}

// The servo rate is sent as stored, so fix_servo_hz has to run before; initialize sees to that.
// The output choice is split in two: byte 13 is 1 for PPM, byte 21 is 0xDD for SBUS and 0xDE for
// IBUS.
static void build_settings_packet()
{
    uint8_t out = outputs();
    packet[0] = 0xAA;
    put_ids();
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    put_word(11, (uint16_t)Model.proto_opts[PROTOOPTS_SERVO_HZ]);
    packet[13] = out == PPM_IBUS || out == PPM_SBUS;
    packet[14] = 0x00;
    // Fills bytes 15 to 36, so it must come before bytes 18 to 21 are set.
    memset(&packet[15], 0xFF, 22);
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = out == PWM_SBUS || out == PPM_SBUS ? 0xDD : 0xDE;
}

// Lays out the common form first, with 0xFF for the still unknown receiver id, then lets the state
// overwrite parts of it. It relies on state being without SENT, as it is in the sending cases of
// afhds2a_cb.
static void build_bind_packet()
{
    memcpy(&packet[1], txid, 4);
    memset(&packet[5], 0xFF, 4);
    packet[10] = 0x00;
    memcpy(&packet[11], hopping_frequency, NUM_HOPS);
    memset(&packet[27], 0xFF, 10);
    packet[37] = 0x00;
    switch (state) {
    case BIND1:
        packet[0] = 0xBB;
        packet[9] = 0x01;
        break;
    case BIND2:
    case BIND3:
        packet[0] = 0xBC;
        // 0 in BIND2, 1 in BIND3.
        packet[9] = state - 1;
        packet[27] = 0x01;
        packet[28] = 0x80;
        break;
    default:    // BIND4
        packet[0] = 0xBC;
        packet[9] = 0x02;
        // The receiver is known now: its id replaces the 0xFF bytes, and the hop list is no longer
        // sent.
        memcpy(&packet[5], rxid, 4);
        memset(&packet[11], 0xFF, NUM_HOPS);
        packet[27] = 0x01;
        packet[28] = 0x80;
        break;
    }
}

// The two bind channels alternate with packet_count while the packets rotate in threes, so six
// sends put each of BIND1 to BIND3 on both channels.
static void send_bind_packet()
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    build_bind_packet();
    A7105_WriteData(packet, TX_PACKET_LEN, (packet_count & 1) ? BIND_CH_ODD : BIND_CH_EVEN);
}

// High byte first, as initialize unpacks it: F2 10 is kept as 0xF210, which the signed option
// shows as -3568.
static void store_rxid()
{
    Model.proto_opts[PROTOOPTS_RXID] = (int16_t)(rxid[0] << 8 | rxid[1]);
    Model.proto_opts[PROTOOPTS_RXID2] = (int16_t)(rxid[2] << 8 | rxid[3]);
}

// Any 0xBC frame updates the stored receiver id, but only one with 1 in byte 9 moves the bind on.
// The caller adds SENT afterwards, so BIND4 starts with a listening window.
static void receive_bind_reply()
{
    if (A7105_ReadReg(A7105_00_MODE) != MODE_RX_READY)
        return;
    A7105_ReadData(packet, RX_PACKET_LEN);
    if (packet[0] != 0xBC)
        return;
    memcpy(rxid, &packet[5], 4);
    store_rxid();
    if (packet[9] == 0x01)
        state = BIND4;
}

// Walks up to seven 4-byte records from byte 9; the last ends at byte 36, the end of the frame.
// 0xFC is also the RSSI record's id, so in byte 9 it means a settings request and the records are
// not read.
static void parse_telemetry()
{
    if (packet[9] == SETTINGS_REQUEST) {
        packet_type = PACKET_SETTINGS;
        return;
    }
    for (int s = 0; s < NUM_SENSORS; s++) {
        const uint8_t *rec = &packet[9 + 4 * s];
        if (rec[0] == SENSOR_END)
            break;
        if (rec[0] == SENSOR_RX_VOLTAGE) {
            Telemetry.value[TELEM_FRSKY_VOLT1] = rec[2] | rec[3] << 8;
            TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
        } else if (rec[0] == SENSOR_RX_RSSI) {
            // Stored negated: a byte of 60 becomes -60.
            Telemetry.value[TELEM_FRSKY_RSSI] = -(int32_t)rec[2];
            TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
        }
    }
}

// Looks at the first byte alone before fetching the whole frame, so other frames cost only a short
// read. This overwrites packet, which has already been handed to the radio by then.
static void receive_telemetry()
{
    if (A7105_ReadReg(A7105_00_MODE) & MODE_RX_BUSY)
        return;
    A7105_ReadData(packet, 1);
    if (packet[0] != 0xAA)
        return;
    A7105_ReadData(packet, RX_PACKET_LEN);
    if (packet[0] == 0xAA)     // the type byte read again with the frame
        parse_telemetry();
}

// Sends the type chosen on the previous turn, then picks the next one. At count 0 the settings are
// picked, so they follow the first sticks packet; when both intervals fall together, settings win
// over failsafe.
static void send_data_packet()
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    switch (packet_type) {
    case PACKET_SETTINGS: build_settings_packet(); break;
    case PACKET_FAILSAFE: build_failsafe_packet(); break;
    default: build_sticks_packet(); break;
    }
    A7105_WriteData(packet, TX_PACKET_LEN, hopping_frequency[channel]);
    channel = (channel + 1) % NUM_HOPS;
    if (packet_count % SETTINGS_EVERY == 0)
        packet_type = PACKET_SETTINGS;
    else if (packet_count % FAILSAFE_EVERY == 0)
        packet_type = PACKET_FAILSAFE;
    else
        packet_type = PACKET_STICKS;
}

static void listen()
{
    A7105_SetTxRxMode(RX_EN);
    A7105_Strobe(A7105_RX);
}

// One send and one window take 1700 + 2150 = 3850 us, so settings recur about every 5 seconds and
// failsafe about every 6.
static uint16_t afhds2a_cb()
{
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
        send_bind_packet();
        receive_bind_reply();
        packet_count++;
        state |= SENT;
        return TX_SLOT_US;
    case BIND4:
        send_bind_packet();
        packet_count++;
        // After the fourth BIND4 packet flight begins; the SENT added below then applies to DATA1,
        // so a window still comes before the first data packet.
        if (++bind_reply >= BIND_REPLIES) {
            packet_count = 0;
            channel = 1;
            state = DATA1;
            PROTOCOL_SetBindState(0);
        }
        state |= SENT;
        return TX_SLOT_US;
    case DATA1:
        send_data_packet();
        // Must follow send_data_packet: a settings request then overrides the type just picked and
        // is answered by the next packet.
        receive_telemetry();
        packet_count++;
        state |= SENT;
        return TX_SLOT_US;
    case BIND1 | SENT:
    case BIND2 | SENT:
    case BIND3 | SENT:
        listen();
        state &= ~SENT;
        // BIND1 to BIND3 repeat in a circle until a reply sets BIND4.
        state = state == BIND3 ? BIND1 : state + 1;
        return RX_SLOT_US;
    case BIND4 | SENT:
    case DATA1 | SENT:
        listen();
        state &= ~SENT;
        return RX_SLOT_US;
    default:
        return TX_SLOT_US + RX_SLOT_US;
    }
}

// The transmitter id from the handset's serial number (and the fixed id);
// returns the seed of the hop list.
static uint32_t make_ids()
{
    uint8_t serial[SERIAL_NUMBER_LEN];
    MCU_SerialNumber(serial, SERIAL_NUMBER_LEN);
    // Room for two digits per serial byte; sizeof already counts the closing zero.
    char line[sizeof("Manufacturer id: \r\n") + 2 * SERIAL_NUMBER_LEN] = "Manufacturer id: ";
    char *hex = line + strlen(line);
    for (int i = 0; i < SERIAL_NUMBER_LEN; i++)
        tfp_snprintf(hex + 2 * i, 3, "%02X", serial[i]);
    strcat(hex, "\r\n");
    tfp_printf("%s", line);     // one line, written whole

    uint32_t seed = 0x7649ECA9;
    for (int i = 0; i < SERIAL_NUMBER_LEN; i++)
        rand32_r(&seed, serial[i]);
    // A fixed id of 0 leaves the serial number alone to decide. Changing it alters both the id and
    // the hops, which a receiver is told only in the bind packets.
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&seed, (Model.fixed_id >> (8 * i)) & 0xFF);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&seed, 0);
    // The seed is stirred after each byte, so the four id bytes come from different states of it.
    for (int i = 0; i < 4; i++) {
        txid[i] = seed & 0xFF;
        rand32_r(&seed, (uint8_t)i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&seed, 0);
    return seed;
}

static int band(uint8_t ch) { return ch <= 42 ? 0 : ch <= 85 ? 1 : ch <= 128 ? 2 : 3; }

// 16 distinct channels of 1-168, all of the parity opposite to the seed's
// lowest bit, at most five in each of the four bands.
static void make_hops(uint32_t seed)
{
    uint8_t per_band[4] = { 0, 0, 0, 0 };
    uint32_t r = seed;
    int chosen = 0;
    while (chosen < NUM_HOPS) {
        r = r * 0x0019660D + 0x3C6EF35F;
        // The remainder 0 to 167 plus 1 gives channels 1 to 168.
        uint8_t next = (uint8_t)((r >> chosen) % NUM_RF_CHANNELS + 1);
        if (!((next ^ seed) & 1))
            continue;
        // Only the entries chosen so far are compared, so a list left from an earlier start does
        // not matter.
        if (memchr(hopping_frequency, next, chosen))
            continue;
        // Four bands of five leave 20 places for 16 hops, so the cap cannot use up the room.
        if (per_band[band(next)] >= MAX_PER_BAND)
            continue;
        per_band[band(next)]++;
        hopping_frequency[chosen++] = next;
    }
}

static void initialize(int bind)
{
    // The callback must not run while the ids, hops and state change. If the radio setup fails,
    // the timer stays stopped and nothing is sent.
    CLOCK_StopTimer();
    if (!A7105_ResetAndSetup(afhds2a_setup, "AFHDS-2A"))
        return;
    make_hops(make_ids());
    fix_servo_hz();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    if (bind) {
        state = BIND1;
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    } else {
        state = DATA1;
        // Made unsigned first, so that a negative option splits into its plain bytes.
        uint16_t id1 = (uint16_t)Model.proto_opts[PROTOOPTS_RXID];
        uint16_t id2 = (uint16_t)Model.proto_opts[PROTOOPTS_RXID2];
        rxid[0] = id1 >> 8;
        rxid[1] = id1 & 0xFF;
        rxid[2] = id2 >> 8;
        rxid[3] = id2 & 0xFF;
    }
    channel = 0;
    CLOCK_StartTimer(FIRST_DELAY_US, afhds2a_cb);
}

uintptr_t AFHDS2A_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        // Brings the rate into range before the options are handed out.
        fix_servo_hz();
        return (uintptr_t)afhds2a_opts;
    case PROTOCMD_TELEMETRYSTATE: return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_FRSKY;
    default: return 0;
    }
}
