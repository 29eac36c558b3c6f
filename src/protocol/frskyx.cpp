// FrSky X over the CC2500: up to 16 channel slots as 12-bit values in two
// alternating half-frames of eight, failsafe values swept in-band, a CRC-16 on
// every packet, and a short receive window after each packet for the
// receiver's frame (signal values, one voltage, the acknowledge sequence).
// Two formats: "FCC" packets of 30 bytes, "EU" packets of 33 bytes.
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
#include "target/common/emu/power.h"
#include "target/common/emu/spi.h"

enum {
    FRSKY_BIND = 0,
    // States 0 to 49 count the bind packets: five passes over the 50 hop entries, 450 ms in all.
    // They have no case of their own in frskyx_cb and run through its default branch.
    FRSKY_BIND_DONE = 50,
    FRSKY_DATA1, FRSKY_DATA2, FRSKY_DATA3, FRSKY_DATA4, FRSKY_DATA5,
};

// Positions in Model.proto_opts, in the order of frskyx_opts. The value enums below likewise
// follow the order of the choices in that list.
enum { OPT_FAILSAFE = 0, OPT_AD2GAIN = 1, OPT_FREQFINE = 2, OPT_FORMAT = 3, OPT_RSSICHAN = 4 };
enum { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE = 1, FAILSAFE_RX = 2 };
enum { FORMAT_FCC = 0, FORMAT_EU = 1 };
enum { RSSICHAN_NONE = 0, RSSICHAN_LAST = 1 };

#define PACKET_FCC     30
#define PACKET_EU      33
#define NUM_HOPS       47
#define BIND_CHANNEL   47          // calData index of radio channel 0
#define MAX_CHANNELS   12
#define FS_ACTIVE      0x10
#define FS_INTERVAL    64          // data frames between failsafe sweeps
// Above the working sequence numbers 0 to 3, so a comparison with it tells a handshake in progress
// from normal running.
#define SEQ_RESET      8
// Length byte, 14 counted bytes and the two status bytes the chip appends.
#define TELEM_LEN      17
// Microseconds. A data cycle is 9 ms, as long as one bind packet: the packet
// (5.5 ms, a 30-byte packet takes most of it on the air), 0.2 ms to turn to
// reception, a 3 ms receive window and 0.3 ms to read the frame.
#define BIND_US        9000
#define DATA_TX_US     5500
#define DATA_TURN_US   200
#define DATA_RX_US     3000
#define DATA_READ_US   300
#define BIND_DONE_US   100

static const char *const frskyx_opts[] = {
    "Failsafe", "Hold", "NoPulse", "RX", nullptr,
    "AD2GAIN", "0", "2000", "655361", nullptr,    // step 1, held 10
    "Freq-Fine", "-127", "127", nullptr,
    "Format", "FCC", "EU", nullptr,
    "RSSIChan", "None", "LastChan", nullptr,
    nullptr
};

// Entries 0-46: (2 - 25 i) mod 235, the hop channels; 47-49 only fill the
// last bind packets.
static const uint8_t hop_data[50] = {
    2, 212, 187, 162, 137, 112, 87, 62, 37, 12, 222, 197, 172, 147, 122, 97, 72,
    47, 22, 232, 207, 182, 157, 132, 107, 82, 57, 32, 7, 217, 192, 167, 142, 117,
    92, 67, 42, 17, 227, 202, 177, 152, 127, 102, 77, 52, 27, 0, 29, 3,
};

// The table of the reflected CCITT polynomial, applied most significant byte
// first: that is the register the receivers check.
struct CrcTable {
    // Entry i is the remainder of the single byte i, for example v[1] = 0x1189. The constexpr
    // constructor fills the table at compile time, so nothing has to initialise it before crc
    // runs.
    uint16_t v[256];
    constexpr CrcTable() : v()
    {
        for (int i = 0; i < 256; i++) {
            uint16_t r = (uint16_t)i;
            for (int b = 0; b < 8; b++)
                r = (r & 1) ? (uint16_t)((r >> 1) ^ 0x8408) : (uint16_t)(r >> 1);
            v[i] = r;
        }
    }
};
static constexpr CrcTable CRCTable;

// frskyX_init uses the column number directly as the index, 1 for FCC and 2 for EU. PKTLEN is an
// upper limit here, as each packet carries its own length byte.
static const uint8_t init_data[19][3] = {   // register, FCC, EU
    {CC2500_02_IOCFG0, 0x06, 0x06},   {CC2500_00_IOCFG2, 0x06, 0x06},
    {CC2500_17_MCSM1, 0x0C, 0x0E},    {CC2500_18_MCSM0, 0x18, 0x18},
    {CC2500_06_PKTLEN, 0x1E, 0x23},   {CC2500_07_PKTCTRL1, 0x04, 0x04},
    {CC2500_08_PKTCTRL0, 0x01, 0x01}, {CC2500_3E_PATABLE, 0xFF, 0xFF},
    {CC2500_0B_FSCTRL1, 0x0A, 0x08},  {CC2500_0C_FSCTRL0, 0x00, 0x00},
    {CC2500_0D_FREQ2, 0x5C, 0x5C},    {CC2500_0E_FREQ1, 0x76, 0x80},
    {CC2500_0F_FREQ0, 0x27, 0x00},    {CC2500_10_MDMCFG4, 0x7B, 0x7B},
    {CC2500_11_MDMCFG3, 0x61, 0xF8},  {CC2500_12_MDMCFG2, 0x13, 0x03},
    {CC2500_13_MDMCFG1, 0x23, 0x23},  {CC2500_14_MDMCFG0, 0x7A, 0x7A},
    {CC2500_15_DEVIATN, 0x51, 0x53},
};

static const uint8_t init_data_shared[17][2] = {
    {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},    {CC2500_1B_AGCCTRL2, 0x43},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},
    {CC2500_22_FREND0, 0x10},   {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},
    {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},
    {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

// Used for sending and receiving. A received frame may overwrite it because each data or bind
// packet is rebuilt in full before it is sent.
static uint8_t packet[PACKET_EU];
static uint8_t packet_size;
static unsigned state;
static uint16_t fixed_id;
static uint8_t channr;
static uint8_t chanskip;
static uint8_t ctr;
static uint8_t counter_rst;
static int8_t fine;
// Calibration results per hop index, with the bind channel in the last entry. They are measured
// once at start and written back at each hop.
static uint8_t calData[NUM_HOPS + 1][3];
static uint8_t chan_offset;
static uint8_t FS_flag;
// Channel whose failsafe value the current frame carries; meaningful only while FS_flag is set.
static uint8_t failsafe_chan;
static uint16_t failsafe_count;
static uint8_t seq_last_sent, seq_last_rcvd;

static uint16_t crc(const uint8_t *data, int len)
{
    // Each byte shifts the register left and mixes in a table entry. For the bytes 01 00 the
    // register goes to 0x1189, then to 0x8900 ^ v[0x11] = 0x8808.
    uint16_t reg = 0;
    for (int i = 0; i < len; i++)
        reg = (uint16_t)(reg << 8) ^ CRCTable.v[((reg >> 8) ^ data[i]) & 0xFF];
    return reg;
}

static int model_channels()
{
    return Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels;
}

static void frskyX_init()
{
    int col = Model.proto_opts[OPT_FORMAT] == FORMAT_EU ? 2 : 1;
    CC2500_Reset();
    for (const auto &rv : init_data)
        CC2500_WriteReg(rv[0], rv[col]);
    for (const auto &rv : init_data_shared)
        CC2500_WriteReg(rv[0], rv[1]);
    // The table has just written 0 here, so the trim is put in afterwards, and before the loop so
    // that calibration runs with it in place.
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (uint8_t)fine);
    CC2500_Strobe(CC2500_SIDLE);
    // Calibration is started from idle, and the 900 us wait lets it finish before the results are
    // read. The 48 rounds block for about 43 ms, which is why they run before the timer starts.
    for (int c = 0; c <= NUM_HOPS; c++) {
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, c == BIND_CHANNEL ? 0 : hop_data[c]);
        CC2500_Strobe(CC2500_SCAL);
        _usleep(900);
        calData[c][0] = CC2500_ReadReg(CC2500_23_FSCAL3);
        calData[c][1] = CC2500_ReadReg(CC2500_24_FSCAL2);
        calData[c][2] = CC2500_ReadReg(CC2500_25_FSCAL1);
    }
}

static void initialize_data(int adr)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (uint8_t)fine);
    // Turns off the automatic calibration that the set-up value 0x18 enables when leaving idle;
    // set_start supplies the stored results instead. It must therefore come after frskyX_init.
    CC2500_WriteReg(CC2500_18_MCSM0, 0x08);
    CC2500_WriteReg(CC2500_09_ADDR, adr ? 0x03 : (fixed_id & 0xFF));
    // Adds an address check to the appended status bytes: the chip drops frames whose first byte
    // after the length differs from ADDR, which is 0x03 for binding and the low ID byte otherwise.
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05);
}

static void set_start(uint8_t ch)
{
    // The chip is idled before its frequency registers change. ch is an index into calData, not a
    // radio channel.
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_23_FSCAL3, calData[ch][0]);
    CC2500_WriteReg(CC2500_24_FSCAL2, calData[ch][1]);
    CC2500_WriteReg(CC2500_25_FSCAL1, calData[ch][2]);
    CC2500_WriteReg(CC2500_0A_CHANNR, ch == BIND_CHANNEL ? 0 : hop_data[ch]);
}

// The length byte (packet[0]) always follows the size the chip was set up
// for at start, never the "Format" option as it is now: a format changed while
// running takes effect at the next start, and until then every packet's length
// byte, CRC position and transfer length agree.
static void put_crc()
{
    // Covers byte 3 up to the CRC itself: bytes 3-27 of a 30-byte packet, with the CRC in 28-29,
    // or 3-30 of a 33-byte one, with the CRC in 31-32.
    uint16_t c = crc(packet + 3, packet_size - 5);
    packet[packet_size - 2] = c >> 8;
    packet[packet_size - 1] = c & 0xFF;
}

static void frskyX_build_bind_packet()
{
    packet[0] = packet_size - 1;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = fixed_id & 0xFF;
    packet[4] = fixed_id >> 8;
    // b is at most 45, so b + i ends at 49, the last entry of hop_data.
    uint8_t b = (state % 10) * 5;
    packet[5] = b;
    for (int i = 0; i < 5; i++)
        packet[6 + i] = hop_data[b + i];
    packet[11] = 0x02;
    packet[12] = 0x10;
    memset(packet + 13, 0, (size_t)(packet_size - 3 - 13 + 1));
    put_crc();
}

// 12 bits; bit 11 marks channels 9-16.
static uint16_t scaleForPXX(uint8_t chan, int failsafe)
{
    int num = model_channels();
    if (chan >= num) {
        // With an 8-channel model slot 12 sends channel index 4 without bit 11, so it counts as
        // one of channels 1-8. The recursion goes one level deep, since chan - 8 is at most 7; if
        // that channel is missing too, the result is the centre, 1024.
        if (chan > 7 && !failsafe)
            return scaleForPXX(chan - 8, 0);    // the upper slots repeat channels 1-8
        return chan > 7 ? 3072 : 1024;
    }
    int32_t input;
    if (failsafe) {
        // Without a failsafe position of its own a channel sends a reserved code: 2047 for hold or
        // 0 for no pulses, plus 2048 for the upper channels.
        if (!(Model.limits[chan].flags & CH_FAILSAFE_EN)) {
            if (Model.proto_opts[OPT_FAILSAFE] == FAILSAFE_HOLD)
                return chan > 7 ? 4095 : 2047;
            return chan > 7 ? 2048 : 0;
        }
        input = Model.limits[chan].failsafe * 100;
    } else {
        input = Channels[chan];
    }
    int32_t value;
    // The model's last channel can carry the received signal strength instead: 50 becomes 1050,
    // and from 98 upwards the limit below applies.
    if (Model.proto_opts[OPT_RSSICHAN] == RSSICHAN_LAST && chan == num - 1 && !failsafe)
        value = Telemetry.value[TELEM_FRSKY_RSSI] * 21;
    else
        value = input * 751 / 10000 + 1024;
    // Limits positions to 1..2046, because 0 and 2047 are the failsafe codes. An input of 10000
    // gives 751 + 1024 = 1775, and -10000 gives 273.
    if (value > 2046)
        value = 2046;
    else if (value <= 0)
        value = 1;
    return (uint16_t)(chan > 7 ? value + 2048 : value);
}

static void schedule_failsafe()
{
    // A sweep starts only on a frame for the lower eight slots, after more than 64 frames or about
    // 0.6 s. It then covers one channel per frame, whichever half that frame carries. With the
    // choice "RX" no sweep starts.
    if (FS_flag == 0 && failsafe_count > FS_INTERVAL && chan_offset == 0
        && Model.proto_opts[OPT_FAILSAFE] != FAILSAFE_RX) {
        FS_flag = FS_ACTIVE;
        failsafe_chan = 0;
    } else if ((FS_flag & FS_ACTIVE) && failsafe_chan < model_channels() - 1) {
        // The low nibble goes up by 2 per channel and wraps: channel 0 sends 0x10, channel 1 0x12,
        // channel 7 0x1E, and channel 8 0x10 again. Bit 11 of the value tells channels 0 and 8
        // apart.
        FS_flag = ((FS_flag + 2) & 0x0F) | FS_ACTIVE;
        failsafe_chan++;
    } else if (FS_flag & FS_ACTIVE) {
        FS_flag = 0;
        failsafe_count = 0;
    }
    failsafe_count++;
}

static void frskyX_data_frame()
{
    schedule_failsafe();
    packet[0] = packet_size - 1;
    packet[1] = fixed_id & 0xFF;
    packet[2] = fixed_id >> 8;
    packet[3] = 0x02;
    // channr stays below 47 and fits six bits, leaving the top two for ctr. Together with
    // counter_rst they carry the hop step: a step of 23 gives ctr 3 and counter_rst 5, so channel
    // index 10 sends 3 * 64 + 10 = 202.
    packet[4] = (uint8_t)(ctr * 64 + channr);
    packet[5] = counter_rst;
    packet[6] = 0x10;
    packet[7] = 0x00;
    packet[8] = 0x00;
    uint16_t v[8];
    for (int i = 0; i < 8; i++) {
        uint8_t s = chan_offset + i;
        // The failsafe value takes the place of one live value, in the slot with the same position
        // within whichever half is being sent. Channel 1 in an upper half-frame therefore goes
        // into slot 9.
        if ((FS_flag & FS_ACTIVE) && s == ((failsafe_chan & 7) | chan_offset)) {
            v[i] = scaleForPXX(failsafe_chan, 1);
            packet[7] = FS_flag;
        } else {
            v[i] = scaleForPXX(s, 0);
        }
    }
    for (int k = 0; k < 4; k++) {
        uint16_t a = v[2 * k], b = v[2 * k + 1];
        // Two 12-bit values fill three bytes, low bits first: 0x400 and 0x6EF become 00 F4 6E.
        packet[9 + 3 * k] = a & 0xFF;
        packet[10 + 3 * k] = (uint8_t)(((a >> 8) & 0x0F) | (b << 4));
        packet[11 + 3 * k] = (uint8_t)(b >> 4);
    }
    packet[21] = (uint8_t)((seq_last_sent << 4) | seq_last_rcvd);
    // Until the receiver answers, this byte stays 0x08. After its reset it is sent once as 0x80,
    // then the sent number goes to 1 and runs 1, 2, 3, 0.
    if (seq_last_sent < SEQ_RESET && seq_last_rcvd < SEQ_RESET)
        seq_last_sent = (seq_last_sent + 1) % 4;
    else if (seq_last_rcvd == 0)
        seq_last_sent = 1;
    // Switches halves only after the packet is filled, since schedule_failsafe and the slot
    // numbers above depend on the current one.
    chan_offset ^= 8;
    memset(packet + 22, 0, (size_t)(packet_size - 3 - 22 + 1));
    put_crc();
}

static void set_value(int id, int32_t value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

static void frsky_check_telemetry(const uint8_t *pkt, int len)
{
    // The length is tested first, so the fixed positions read below, up to pkt[16], all hold
    // received bytes.
    if (len != TELEM_LEN || pkt[0] != 0x0E || pkt[1] != (fixed_id & 0xFF) || pkt[2] != (fixed_id >> 8))
        return;
    if (crc(pkt + 3, 10) != (pkt[13] << 8 | pkt[14]))
        return;
    // Bit 7 tells which reading the byte holds: 0xE0 is a signal strength of 96, while 0x60 is a
    // voltage of 960.
    if (pkt[4] & 0x80)
        set_value(TELEM_FRSKY_RSSI, pkt[4] & 0x7F);
    else
        set_value(TELEM_FRSKY_VOLT1, pkt[4] * 10);
    set_value(TELEM_FRSKY_LQI, pkt[16] & 0x7F);
    set_value(TELEM_FRSKY_LRSSI, (int8_t)pkt[15] / 2 - 70);
    // A high nibble of 8 is the receiver's reset. It must be tested before the masking below,
    // which would turn it into 0. Otherwise the received number advances only if the frame carries
    // the next one, so a repeated frame changes nothing.
    if ((pkt[5] >> 4) == 0x08) {
        seq_last_sent = SEQ_RESET;
        seq_last_rcvd = 0;
    } else if (((pkt[5] >> 4) & 0x03) == (seq_last_rcvd + 1) % 4) {
        seq_last_rcvd = (seq_last_rcvd + 1) % 4;
    }
}

// The chip appends the signal strength and link quality to the frame. The
// count's top bit (FIFO overflow) is masked off; a count beyond the packet
// buffer is not read.
static void receive_telemetry()
{
    uint8_t len = CC2500_ReadReg(CC2500_3B_RXBYTES) & 0x7F;
    if (len < 1 || len > sizeof(packet))
        return;
    CC2500_ReadData(packet, len);
    frsky_check_telemetry(packet, len);
}

static void send_packet()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteData(packet, packet[0] + 1);
}

static uint16_t frskyx_cb()
{
    switch (state) {
    case FRSKY_BIND_DONE:
        PROTOCOL_SetBindState(0);
        // Changes the address from 0x03 to the ID. There is no chip reset here, so the calibration
        // results measured at start stay valid.
        initialize_data(0);
        channr = 0;
        state = FRSKY_DATA1;
        return BIND_DONE_US;
    case FRSKY_DATA1: {
        int8_t want = (int8_t)Model.proto_opts[OPT_FREQFINE];
        if (want != fine) {
            fine = want;
            CC2500_WriteReg(CC2500_0C_FSCTRL0, (uint8_t)fine);
        }
        // The previous cycle left the chip in receive mode, so it has to be switched back before
        // sending.
        CC2500_SetTxRxMode(TX_EN);
        set_start(channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        frskyX_data_frame();
        send_packet();
        // Moves on only after sending, because the packet reports the channel it goes out on. The
        // chip itself stays tuned, so the receive window listens on the channel of the packet just
        // sent.
        channr = (channr + chanskip) % NUM_HOPS;
        state = FRSKY_DATA2;
        return DATA_TX_US;
    }
    case FRSKY_DATA2:
        CC2500_SetTxRxMode(RX_EN);
        // Ends the transmission, so DATA_TX_US must be long enough for the whole packet.
        CC2500_Strobe(CC2500_SIDLE);
        state = FRSKY_DATA3;
        return DATA_TURN_US;
    case FRSKY_DATA3:
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA4;
        return DATA_RX_US;
    case FRSKY_DATA4:
        receive_telemetry();
        state = FRSKY_DATA1;
        return DATA_READ_US;
    default:    // binding
        set_start(BIND_CHANNEL);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        frskyX_build_bind_packet();
        send_packet();
        state++;
        return BIND_US;
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    fine = (int8_t)Model.proto_opts[OPT_FREQFINE];
    // Set here together with the column frskyX_init chooses, and left alone until the next start.
    packet_size = Model.proto_opts[OPT_FORMAT] == FORMAT_EU ? PACKET_EU : PACKET_FCC;
    uint32_t v = PROTO_SerialId();
    fixed_id = v & 0xFFFF;

    failsafe_count = 0;
    chan_offset = 0;
    FS_flag = 0;
    failsafe_chan = 0;
    channr = 0;
    // Cleared so that the loop below draws a step again on a restart.
    chanskip = 0;
    ctr = 0;
    seq_last_sent = 0;
    seq_last_rcvd = SEQ_RESET;

    uint32_t seed = v;
    // A step of 0 would stay on one channel. As 47 is prime, a step from 1 to 46 visits all 47
    // channels before repeating. The draw is seeded from the transmitter's ID.
    while (chanskip == 0)
        chanskip = (rand32_r(&seed, 0) & 0xFEFEFEFE) % NUM_HOPS;
    ctr = chanskip % 4;
    counter_rst = (chanskip - ctr) / 4;

    // Must precede initialize_data, whose registers the reset in here would wipe, and follow the
    // reading of the fine trim, which it writes.
    frskyX_init();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        state = FRSKY_BIND;
        initialize_data(1);
    } else {
        state = FRSKY_DATA1;
        initialize_data(0);
    }
    CLOCK_StartTimer(10000, frskyx_cb);
}

uintptr_t FRSKYX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : (uintptr_t)-1;
    // The packet has 16 slots, but channels stop at 12, so slots 13-16 always repeat channels 5-8.
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        // A gain of 0 is taken as not set, so asking for the options can change the model.
        if (Model.proto_opts[OPT_AD2GAIN] == 0)
            Model.proto_opts[OPT_AD2GAIN] = 100;
        return (uintptr_t)frskyx_opts;
    case PROTOCMD_TELEMETRYSTATE: return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_FRSKY;
    default: return 0;
    }
}
