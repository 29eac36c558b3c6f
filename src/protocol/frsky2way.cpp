// FrSky D8 over the CC2500, in its two forms:
//   "Frsky-V8" (one-way): four of the eight channels per packet, a packet every
//     9006 us on a pseudo-random sequence over 50 channels;
//   "Frsky" (two-way): all eight channels per packet on a fixed 47-channel hop
//     table, and every fourth slot a receive window for the receiver's frame
//     (two voltages, two signal strengths, link quality).
// The two never run together; each keeps its own state below.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/tx_id.h"
#include "protocol/spi/cc2500.h"
#include "config/model_record.h"
#include "telemetry.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"


// ------------------------------------------------------------ shared parts

// CRC-8, polynomial 0x07, most significant bit first.
static uint8_t crc8(uint8_t init, const uint8_t *data, int len)
{
    // The start value is part of the check: one-way bind packets begin at 0x93 and data packets at
    // v8.crc. The same bytes run from another start value give another result.
    uint8_t reg = init;
    for (int i = 0; i < len; i++) {
        reg ^= data[i];
        for (int b = 0; b < 8; b++)
            reg = (reg & 0x80) ? (uint8_t)((reg << 1) ^ 0x07) : (uint8_t)(reg << 1);
    }
    return reg;
}

// The same register run least significant bit first (reflected polynomial
// 0x83 on a reflected start value, result not reflected back).
static uint8_t crc8_le(uint8_t init, const uint8_t *data, int len)
{
    // Mirrors the start value bit by bit, since this register runs the other way round: 0x6B (0110
    // 1011) becomes 0xD6 (1101 0110).
    uint8_t reg = 0;
    for (int b = 0; b < 8; b++)
        reg |= ((init >> b) & 1) << (7 - b);
    for (int i = 0; i < len; i++) {
        reg ^= data[i];
        for (int b = 0; b < 8; b++)
            reg = (reg & 1) ? (uint8_t)((reg >> 1) ^ 0x83) : (uint8_t)(reg >> 1);
    }
    return reg;
}

// Register set-up after the reset; the trims and the bind gain are filled in.
enum { COL_1WAY = 0, COL_2WAY = 1 };
// Each row holds a register, its one-way value and its two-way value. chip_setup picks the column
// with 1 + col, so COL_1WAY and COL_2WAY must keep matching the column order.
static const uint8_t init_vals[][3] = {
    {CC2500_17_MCSM1, 0x0C, 0x0C},    {CC2500_18_MCSM0, 0x18, 0x18},
    {CC2500_06_PKTLEN, 0xFF, 0x19},   {CC2500_07_PKTCTRL1, 0x04, 0x04},
    {CC2500_08_PKTCTRL0, 0x05, 0x05}, {CC2500_3E_PATABLE, 0xFE, 0xFF},
    {CC2500_0B_FSCTRL1, 0x08, 0x08},  {CC2500_0C_FSCTRL0, 0x00, 0x00},   // fine trim
    {CC2500_0D_FREQ2, 0x5C, 0x5C},    {CC2500_0E_FREQ1, 0x58, 0x76},
    {CC2500_0F_FREQ0, 0x9D, 0x27},    // coarse trim + this
    {CC2500_10_MDMCFG4, 0xAA, 0xAA},  {CC2500_11_MDMCFG3, 0x10, 0x39},
    {CC2500_12_MDMCFG2, 0x93, 0x11},  {CC2500_13_MDMCFG1, 0x23, 0x23},
    {CC2500_14_MDMCFG0, 0x7A, 0x7A},  {CC2500_15_DEVIATN, 0x41, 0x42},
    {CC2500_19_FOCCFG, 0x16, 0x16},   {CC2500_1A_BSCFG, 0x6C, 0x6C},
    {CC2500_1B_AGCCTRL2, 0x43, 0x03}, // two-way: 0x43 while binding
    {CC2500_1C_AGCCTRL1, 0x40, 0x40}, {CC2500_1D_AGCCTRL0, 0x91, 0x91},
    {CC2500_21_FREND1, 0x56, 0x56},   {CC2500_22_FREND0, 0x10, 0x10},
    {CC2500_23_FSCAL3, 0xA9, 0xA9},   {CC2500_24_FSCAL2, 0x0A, 0x0A},
    {CC2500_25_FSCAL1, 0x00, 0x00},   {CC2500_26_FSCAL0, 0x11, 0x11},
    {CC2500_29_FSTEST, 0x59, 0x59},   {CC2500_2C_TEST2, 0x88, 0x88},
    {CC2500_2D_TEST1, 0x31, 0x31},    {CC2500_2E_TEST0, 0x0B, 0x0B},
    {CC2500_03_FIFOTHR, 0x07, 0x07},  {CC2500_09_ADDR, 0x00, 0x00},
};
#define FREQ0_1WAY 0x9D    // -99
#define FREQ0_2WAY 0x27    // +39

static void chip_setup(int col, int8_t fine, int8_t course, int bind)
{
    // The reset has to come first because it returns the registers to their defaults and would
    // wipe earlier writes.
    CC2500_Reset();
    for (const auto &rv : init_vals) {
        uint8_t v = rv[1 + col];
        // Three rows can differ from the table. The fine trim replaces FSCTRL0, the course trim is
        // added to the column's FREQ0 (two-way with course 10 writes 39 + 10 = 49), and two-way
        // binding raises AGCCTRL2 from 0x03 to 0x43.
        if (rv[0] == CC2500_0C_FSCTRL0)
            v = (uint8_t)fine;
        else if (rv[0] == CC2500_0F_FREQ0)
            v = (uint8_t)(course + v);
        else if (rv[0] == CC2500_1B_AGCCTRL2 && col == COL_2WAY && bind)
            v = 0x43;
        CC2500_WriteReg(rv[0], v);
    }
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
}

// Writes the trims again when the options changed them (compared as bytes).
static void follow_trims(int8_t *fine, int8_t *course, int fine_opt, int course_opt, uint8_t freq0)
{
    // The options are cut to signed bytes before the comparison because the kept copies are bytes;
    // otherwise an option outside -128..127 would look changed on every call.
    int8_t f = (int8_t)Model.proto_opts[fine_opt];
    int8_t c = (int8_t)Model.proto_opts[course_opt];
    if (f != *fine || c != *course) {
        *fine = f;
        *course = c;
        // freq0 must be the base chip_setup added for the same form, FREQ0_1WAY or FREQ0_2WAY, or
        // the frequency would jump at the first change of a trim. Both callbacks idle the chip
        // before they get here.
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (uint8_t)f);
        CC2500_WriteReg(CC2500_0F_FREQ0, (uint8_t)(c + freq0));
    }
}

static int model_channels()
{
    return Model.num_channels > 8 ? 8 : Model.num_channels;
}

static uint16_t scale(int ch, int32_t range, int32_t centre)
{
    // Slots beyond the model's channels send the centre value. For the others a channel value of
    // 10000 gives the full swing: one-way 2248 + 1536 = 3784, two-way 2250 + 600 = 2850; -10000
    // gives 712 and 1650.
    if (ch >= model_channels())
        return (uint16_t)centre;
    return (uint16_t)(Channels[ch] * range / 10000 + centre);
}

// ------------------------------------------------------------ one-way

enum {
    // States 0 to 199 are one bind packet each, so the state is also the packet count: 200 packets
    // 53460 us apart last about 10.7 s. The data states must stay consecutive, because frsky_cb
    // steps through them with ++.
    V8_BIND = 0,
    V8_BIND_DONE = 200,
    V8_DATA1, V8_DATA2, V8_DATA3, V8_DATA4, V8_DATA5,
};
enum { V8_OPT_FINE = 0, V8_OPT_COURSE = 1 };

#define V8_LEN        15
#define V8_HOPS       50
#define V8_CENTRE     2248

static struct {
    uint8_t packet[16];
    unsigned state;
    uint32_t fixed_id;
    uint8_t crc;
    // Position in the hop sequence. It stays below 30323, so the two bytes it gets in a data
    // packet hold it whole.
    uint32_t seed;
    int8_t fine, course;
} v8;

static void v8_bind_packet()
{
    uint8_t *p = v8.packet;
    // Counts the bytes that follow it: 15 - 1 = 14.
    p[0] = 0x0E;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = v8.fixed_id & 0xFF;
    p[4] = (v8.fixed_id >> 8) & 0xFF;
    // Ten successive states cover hop indexes 0 to 49, five at a time, so the 200 bind packets
    // send the whole list 20 times. State 13 gives b = 15 and the channels 81, 86, 91, 96 and 101.
    // The formula must agree with the index * 5 + 6 that frsky_cb tunes to.
    uint8_t b = (v8.state % 10) * 5;
    p[5] = b;
    for (int i = 0; i < 5; i++)
        p[6 + i] = b * 5 + 6 + 5 * i;    // radio channels of hop indexes b .. b+4
    p[11] = 0;
    p[12] = 0;
    p[13] = 0;
    p[14] = crc8(0x93, p, 14);
}

static void v8_data_packet()
{
    uint8_t *p = v8.packet;
    p[0] = 0x0E;
    p[1] = v8.fixed_id & 0xFF;
    p[2] = (v8.fixed_id >> 8) & 0xFF;
    // The seed sent is the one that chose this packet's own channel, so frsky_cb has to advance it
    // before calling here.
    p[3] = v8.seed & 0xFF;
    p[4] = (v8.seed >> 8) & 0xFF;
    // Five packets carry channels 1-4, 5-8, 1-4, 5-8 and 1-4. The byte below marks the half, 0x0F
    // or 0xF0, except that the fifth packet sends the lower four marked 0x00.
    int upper = v8.state == V8_DATA2 || v8.state == V8_DATA4;
    p[5] = upper ? 0xF0 : v8.state == V8_DATA5 ? 0x00 : 0x0F;
    for (int i = 0; i < 4; i++) {
        uint16_t v = scale(i + (upper ? 4 : 0), 1536, V8_CENTRE);
        p[6 + 2 * i] = v & 0xFF;
        p[7 + 2 * i] = (v >> 8) & 0xFF;
    }
    p[14] = crc8(v8.crc, p, 14);
}

static uint16_t frsky_cb()
{
    if (v8.state < V8_BIND_DONE) {
        // Built before state++, since the state selects the five hop indexes sent.
        v8_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0);
        CC2500_WriteData(v8.packet, V8_LEN);
        v8.state++;
        return 53460;
    }
    // There is no return here: the callback that ends binding goes straight on to the first data
    // packet. No new chip set-up is needed, as chip_setup ignores bind for the one-way column.
    if (v8.state == V8_BIND_DONE) {
        v8.state = V8_DATA1;
        PROTOCOL_SetBindState(0);
    }
    // From seed 1 the first step gives 170, index 170 % 50 = 20 and channel 106. The next gives
    // 28900, low byte 228, index 28 and channel 146. The product stays below 5.2 million, well
    // inside 32 bits.
    v8.seed = (v8.seed * 170) % 30323;
    uint8_t idx = (v8.seed & 0xFF) % V8_HOPS;
    CC2500_Strobe(CC2500_SIDLE);
    follow_trims(&v8.fine, &v8.course, V8_OPT_FINE, V8_OPT_COURSE, FREQ0_1WAY);
    CC2500_WriteReg(CC2500_0A_CHANNR, idx * 5 + 6);
    v8_data_packet();
    if (v8.state == V8_DATA5) {
        // Power is refreshed only in the fifth state, so a changed setting takes effect within
        // five packets, about 45 ms.
        CC2500_SetPower(Model.tx_power);
        v8.state = V8_DATA1;
    } else {
        v8.state++;
    }
    CC2500_WriteData(v8.packet, V8_LEN);
    return 9006;
}

static void v8_initialize(int bind)
{
    // The timer is stopped before v8 is touched, so frsky_cb cannot run on half-set state; it
    // starts again as the last step.
    CLOCK_StopTimer();
    v8.course = (int8_t)Model.proto_opts[V8_OPT_COURSE];
    v8.fine = (int8_t)Model.proto_opts[V8_OPT_FINE];
    uint32_t a = PROTO_SerialId();
    v8.fixed_id = a & 0x7FFF;
    // High byte first and cut to 7 bits, unlike the packets, which send the low byte first. The
    // result depends on the ID alone, so it is computed once and then starts the CRC of each data
    // packet.
    uint8_t id_bytes[2] = { (uint8_t)((a >> 8) & 0x7F), (uint8_t)(a & 0xFF) };
    v8.crc = crc8_le(0x6B, id_bytes, 2);
    tfp_printf("%04x - %02x\n", (unsigned)v8.fixed_id, v8.crc);
    chip_setup(COL_1WAY, v8.fine, v8.course, bind);
    // Must not be 0, which multiplication could never leave. As 30323 is prime, a sequence that
    // starts at 1 never reaches 0.
    v8.seed = 1;
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        v8.state = V8_BIND;
    } else {
        v8.state = V8_DATA1;
    }
    CLOCK_StartTimer(10000, frsky_cb);
}

uintptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: v8_initialize(0); return 0;
    case PROTOCMD_BIND: v8_initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_FRSKY;
    default: return 0;
    }
}

// ------------------------------------------------------------ two-way

enum {
    D8_BIND = 0,
    // Ten bind packets make one pass over the 50 hop indexes. A normal start enters at this state
    // too.
    D8_BIND_DONE = 10,
    D8_DATA1, D8_DATA2, D8_DATA3, D8_DATA4, D8_DATA5,
};
// Positions in Model.proto_opts, in the order of frsky_opts; changing one list without the other
// would read the wrong option. TELEM_ON is 0 because "On" is the first choice.
enum { D8_OPT_TELEMETRY = 0, D8_OPT_FINE = 1, D8_OPT_COURSE = 2, D8_OPT_AD2GAIN = 3 };
enum { TELEM_ON = 0, TELEM_OFF = 1 };

#define D8_LEN        18
#define D8_RX_MAX     39         // the most a frame and its two status bytes may take
#define D8_HOPS       47
// 4 * 47. As a multiple of 47 it lets the hop table run on unbroken when the counter wraps, and as
// a multiple of 4 it keeps the receive slots at counter values 3, 7, 11 and so on.
#define D8_COUNTER    188
#define D8_CENTRE     2250
// Microseconds. A cycle of 36 ms: three packets 9, 9 and 7.5 ms apart, 1.3 ms
// to tune for reception, then a 9.2 ms receive window; a packet of 18 bytes
// takes several milliseconds on the air at this data rate.
#define D8_PACKET_US      9000
#define D8_LAST_PACKET_US 7500
#define D8_RX_TUNE_US     1300
#define D8_LISTEN_US      9200

static const char *const frsky_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Course", "-127", "127", nullptr,
    "AD2GAIN", "1", "255", nullptr,
    nullptr
};

static struct {
    // Shared by both directions: a received frame is read into it and the next packet is built
    // over it, so the frame has to be parsed first.
    uint8_t packet[D8_RX_MAX + 1];
    unsigned state;
    uint32_t fixed_id;
    uint8_t counter;
    int8_t fine, course;
} d8;

// Hop index to radio channel; indexes beyond the table (only inside bind
// packets) send 0.
static uint8_t get_chan_num(uint8_t idx)
{
    if (idx > D8_HOPS)
        return 0;
    // 30 and 235 share the factor 5, so indexes 0-46 give 47 different multiples of 5, two of
    // which are then moved up by one: index 3 gives 91 and index 23 gives 221. The last bind
    // packet asks for indexes 45 to 49 and gets 175, 205, 1, 0 and 0.
    uint8_t ch = (uint8_t)((idx * 30) % 235);
    if (idx == 3 || idx == 23 || idx == 47)
        ch++;
    return ch;
}

static void d8_init(int bind)
{
    // Resets the chip, so everything else here must follow it. Running it again after binding is
    // what takes the gain back from 0x43 to 0x03.
    chip_setup(COL_2WAY, d8.fine, d8.course, bind);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (d8.fixed_id & 0xFF));
    // Keeps the chip appending its two status bytes, which frsky2way_parse_telem expects at the
    // end of a frame.
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0);
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
}

static void d8_bind_packet()
{
    uint8_t *p = d8.packet;
    p[0] = 0x11;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = d8.fixed_id & 0xFF;
    p[4] = (d8.fixed_id >> 8) & 0xFF;
    uint8_t b = (d8.state % 10) * 5;
    p[5] = b;
    for (int i = 0; i < 5; i++)
        p[6 + i] = get_chan_num(b + i);
    memset(p + 11, 0, 6);
    p[17] = 0x01;
}

static void d8_data_packet()
{
    uint8_t *p = d8.packet;
    p[0] = 0x11;
    p[1] = d8.fixed_id & 0xFF;
    p[2] = (d8.fixed_id >> 8) & 0xFF;
    // Ties the packet to its hop slot: the callback has just stepped the counter and tuned to the
    // channel of counter % 47.
    p[3] = d8.counter;
    p[4] = 0x00;
    p[5] = 0x01;
    for (int half = 0; half < 2; half++) {
        uint16_t v[4];
        for (int i = 0; i < 4; i++)
            v[i] = scale(4 * half + i, 600, D8_CENTRE);
        uint8_t *q = p + 6 + 6 * half;
        for (int i = 0; i < 4; i++)
            q[i] = v[i] & 0xFF;
        // Four 12-bit values take six bytes: four low bytes, then the high nibbles in pairs, the
        // earlier channel in the lower half. With all at the centre, 2250 = 0x8CA, the bytes are
        // CA CA CA CA 88 88.
        q[4] = ((v[0] >> 8) & 0x0F) | ((v[1] >> 4) & 0xF0);
        q[5] = ((v[2] >> 8) & 0x0F) | ((v[3] >> 4) & 0xF0);
    }
}

static void set_value(int id, int32_t value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

// A frame, then the signal strength and the link quality with the CRC-OK flag
// in bit 7 that the chip appends.
static void frsky2way_parse_telem(const uint8_t *pkt, int len)
{
    // The length byte does not count itself or the two status bytes, hence + 3. At least 5 counted
    // bytes guarantee that pkt[3] to pkt[5] are frame data. A very short read fails the first test
    // before its last byte is looked at.
    if (len != pkt[0] + 3 || pkt[0] < 5 || !(pkt[len - 1] & 0x80))
        return;
    if (pkt[1] != (d8.fixed_id & 0xFF) || pkt[2] != ((d8.fixed_id >> 8) & 0xFF))
        return;
    uint8_t gain = (uint8_t)Model.proto_opts[D8_OPT_AD2GAIN];
    set_value(TELEM_FRSKY_VOLT1, pkt[3] * 52 / 10);
    // The gain option scales the second voltage: a raw 200 with gain 100 gives 200 * 13200 / 1000
    // = 2640.
    set_value(TELEM_FRSKY_VOLT2, pkt[4] * (gain * 132) / 1000);
    set_value(TELEM_FRSKY_RSSI, pkt[5]);
    set_value(TELEM_FRSKY_LQI, pkt[len - 1] & 0x7F);
    // The chip reports strength as a signed byte in half-dB steps: 0xC8 is -56, which gives -28 -
    // 70 = -98.
    set_value(TELEM_FRSKY_LRSSI, (int8_t)pkt[len - 2] / 2 - 70);
}

static void receive_frame()
{
    uint8_t len = CC2500_ReadReg(CC2500_3B_RXBYTES);
    // 0 means nothing arrived. The count's overflow flag is bit 7, so an overflowed FIFO reads as
    // 128 or more and is skipped as well; the flush before the next packet then empties it.
    if (len >= 1 && len <= D8_RX_MAX) {
        CC2500_ReadData(d8.packet, len);
        frsky2way_parse_telem(d8.packet, len);
    }
}

static uint16_t frsky2way_cb()
{
    if (d8.state < D8_BIND_DONE) {
        d8_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0);
        CC2500_WriteData(d8.packet, D8_LEN);
        d8.state++;
        return D8_PACKET_US;
    }
    if (d8.state == D8_BIND_DONE) {
        // Starts at the second data state because the first one reads a received frame, and no
        // receive window has been open yet.
        d8.state = D8_DATA2;
        PROTOCOL_SetBindState(0);
        d8_init(0);
        d8.counter = 0;
    } else if (d8.state == D8_DATA5) {
        // Reception starts on the channel tuned one step earlier. This step leaves the counter
        // alone, so a cycle uses four hop slots, not five.
        CC2500_Strobe(CC2500_SRX);
        d8.state = D8_DATA1;
        return D8_LISTEN_US;
    }
    d8.counter = (d8.counter + 1) % D8_COUNTER;
    uint8_t chan = get_chan_num(d8.counter % D8_HOPS);
    if (d8.state == D8_DATA4) {
        // The receive slot takes a hop of its own. Going idle would cut off a packet still on the
        // air, which is why the last packet gets 7.5 ms before this step.
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, chan);
        CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
        d8.state++;
        return D8_RX_TUNE_US;
    }
    if (d8.state == D8_DATA1) {
        // The frame must be fetched before the flush below empties the receive FIFO and before the
        // new packet overwrites the buffer.
        receive_frame();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
    }
    CC2500_Strobe(CC2500_SIDLE);
    follow_trims(&d8.fine, &d8.course, D8_OPT_FINE, D8_OPT_COURSE, FREQ0_2WAY);
    CC2500_WriteReg(CC2500_0A_CHANNR, chan);
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
    d8_data_packet();
    CC2500_WriteData(d8.packet, D8_LEN);
    d8.state++;
    // The state has already moved on, so D8_DATA4 here means the third packet was just sent and
    // the shorter wait applies.
    return d8.state == D8_DATA4 ? D8_LAST_PACKET_US : D8_PACKET_US;
}

static void d8_initialize(int bind)
{
    CLOCK_StopTimer();
    d8.course = (int8_t)Model.proto_opts[D8_OPT_COURSE];
    d8.fine = (int8_t)Model.proto_opts[D8_OPT_FINE];
    d8.fixed_id = PROTO_SerialId();
    d8.counter = 0;
    d8_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        d8.state = D8_BIND;
    } else {
        d8.state = D8_BIND_DONE;
    }
    CLOCK_StartTimer(10000, frsky2way_cb);
}

uintptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: d8_initialize(0); return 0;
    case PROTOCMD_BIND: d8_initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)frsky_opts;
    case PROTOCMD_TELEMETRYSTATE:
        // Only this answer depends on the option; the callback keeps its receive window either
        // way, so the packet timing does not change.
        return Model.proto_opts[D8_OPT_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_FRSKY;
    default: return 0;
    }
}
