// Q303: quadcopter receivers behind the XN297 emulation in four formats.
// A bind of four packets on channel 2 at every start, then flight packets on
// four (CX10D: sixteen) hop channels from the id. The CX formats turn switch
// channels into edge-triggered button commands the packet carries: the
// receiver acts when the command changes, not on a level.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "music.h"
#include "target/common/emu/clock.h"

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_Q303 = 0, FORMAT_CX35, FORMAT_CX10D, FORMAT_CX10WD, FORMAT_LAST = FORMAT_CX10WD };
enum QPhase { Q_BIND = 0, Q_DATA };
enum { LATCH_NONE = 0, LATCH_LOW, LATCH_HIGH };

#define MAX_PACKET     11
#define ADDR_LEN       5
#define MAX_HOPS       16
#define FIRST_DELAY_US 500
#define BIND_PACKETS   4
#define BIND_CHANNEL   2
#define MAX_CHANNELS   11
#define QUIET_PACKETS  50         // flight packets before the buttons count
#define CX35_ARM_END   150        // CX35: the arming command 9 ...
#define CX35_INIT_END  250        // ... then 9 | 0x20, then the switches
#define CMD_REPEAT     0x20       // a command sent again is told apart by this bit

// CX35 commands.
#define CMD_ARM        9
#define CMD_SW5_LOW    15
#define CMD_SW5_HIGH   14
#define CMD_SW10       17
#define CMD_SW8        12
#define CMD_SW7        11
#define CMD_SW6        16         // video channel

// Remembered switch levels (bit set: above 0).
#define LVL_5  0x01
#define LVL_10 0x02
#define LVL_8  0x04
#define LVL_7  0x08
#define LVL_6  0x10

static const char *const q303_opts[] = {
    "Format", "Q303", "CX35", "CX10D", "CX10WD", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {MAX_CHANNELS, MAX_CHANNELS, 1, q303_opts};

struct QFormat {
    uint16_t period_us;
    uint8_t packet_len;
    uint8_t num_hops;
    uint8_t whitening;
    uint8_t bitrate;
};
static const QFormat formats[FORMAT_LAST + 1] = {
    {1500, 10, 4, 0, NRF24L01_BR_250K},     // Q303
    {3000, 10, 4, 1, NRF24L01_BR_1M},       // CX35
    {3000, 11, 16, 1, NRF24L01_BR_1M},      // CX10D
    {3000, 11, 4, 1, NRF24L01_BR_1M},       // CX10WD
};

static const uint8_t bind_addr[ADDR_LEN] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

static uint8_t packet[MAX_PACKET];
static uint8_t txid[4];
static uint8_t hops[MAX_HOPS];
static uint8_t format;
static uint8_t phase;
static uint8_t counter;
static uint8_t hop;
static uint16_t packet_count;
static uint8_t buttons;                   // CX10D, CX10WD
static uint8_t latched;                   // channel 5's last edge (LATCH_*)
static uint8_t command;                   // CX35
static uint8_t levels;
static uint8_t video;

static const QFormat &fmt() { return formats[format]; }

// The command for a switch: sent again with CMD_REPEAT when it is already
// the one held, so the receiver still sees a change.
static uint8_t command_for(uint8_t code) { return command == code ? code | CMD_REPEAT : code; }

// Whether channel ch's level differs from its remembered bit; if so the bit follows.
static int moved(int ch, uint8_t bit)
{
    uint8_t high = NRFPROTO_Flag(ch, bit);
    if ((levels & bit) == high)
        return 0;
    levels ^= bit;
    return 1;
}

static void cx35_command()
{
    if (packet_count < QUIET_PACKETS) {
        command = 0;
        levels = 0;
        video = 0;
    } else if (packet_count < CX35_ARM_END) {
        command = CMD_ARM;
    } else if (packet_count < CX35_INIT_END) {
        command |= CMD_REPEAT;
    } else if (moved(5, LVL_5)) {
        command = (levels & LVL_5) ? CMD_SW5_HIGH : CMD_SW5_LOW;
    } else if (moved(10, LVL_10)) {
        command = command_for(CMD_SW10);
    } else if (moved(8, LVL_8)) {
        command = command_for(CMD_SW8);
    } else if (NRFPROTO_Flag(7, 1) && !(levels & LVL_7)) {
        levels |= LVL_7;
        command = command_for(CMD_SW7);
    } else if (NRFPROTO_Flag(6, 1) && !(levels & LVL_6)) {
        levels |= LVL_6;
        command = command_for(CMD_SW6);
        video++;
        MUSIC_Beep("d2", 100, 100, (uint8_t)((video & 7) + 1));
    }
    // Channels 7 and 6 trigger on the way up only: re-armed when they drop.
    if (packet_count >= CX35_INIT_END) {
        if (!NRFPROTO_Flag(7, 1))
            levels &= ~LVL_7;
        if (!NRFPROTO_Flag(6, 1))
            levels &= ~LVL_6;
    }
    if (packet_count < CX35_INIT_END)
        packet_count++;
}

static void cx10_buttons()
{
    if (packet_count < QUIET_PACKETS) {
        buttons = 0;
        packet_count++;
        return;
    }
    int32_t ch5 = NRFPROTO_Channel(5);
    if (ch5 < 0 && latched != LATCH_LOW) {
        if (format == FORMAT_CX10D)
            buttons = (uint8_t)(buttons - 0x80);
        else
            buttons ^= 0x20;
        latched = LATCH_LOW;
    } else if (ch5 > 0 && latched != LATCH_HIGH) {
        buttons ^= 0x40;
        latched = LATCH_HIGH;
    }
}

static void put_sticks_10bit()
{
    uint16_t a = (uint16_t)NRFPROTO_Scale(1, 1000, 0);
    if (format == FORMAT_CX35)
        a = (uint16_t)(1000 - a);
    uint16_t e = (uint16_t)NRFPROTO_Scale(2, 1000, 0);
    uint16_t t = (uint16_t)NRFPROTO_Scale(3, 0, 1000);
    uint16_t r = (uint16_t)NRFPROTO_Scale(4, 0, 1000);
    packet[1] = (uint8_t)(a >> 2);
    packet[2] = (uint8_t)(a << 6 | e >> 4);
    packet[3] = (uint8_t)(e << 4 | t >> 6);
    packet[4] = (uint8_t)(t << 2 | r >> 8);
    packet[5] = (uint8_t)r;
}

static void put_sticks_16bit()
{
    const int32_t v[4] = {NRFPROTO_Scale(1, 1000, 2000), NRFPROTO_Scale(2, 2000, 1000),
                          NRFPROTO_Scale(3, 1000, 2000), NRFPROTO_Scale(4, 2000, 1000)};
    for (int i = 0; i < 4; i++) {
        packet[1 + 2 * i] = v[i] & 0xFF;
        packet[2 + 2 * i] = (uint8_t)(v[i] >> 8);
    }
}

static void build_flight_packet()
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0x55;
    switch (format) {
    case FORMAT_Q303: {
        put_sticks_10bit();
        packet[6] = packet[7] = 0x10;
        packet[8] = NRFPROTO_Flag(10, 0x80) | (NRFPROTO_Flag(5, 1) ? 0x43 : 0x03);
        int32_t ch11 = NRFPROTO_Channel(11);
        packet[9] = (NRFPROTO_Flag(9, 1) ? 0x48 : 0x40) | NRFPROTO_Flag(6, 0x80) | NRFPROTO_Flag(7, 0x10)
                    | NRFPROTO_Flag(8, 0x01) | (ch11 < -5000 ? 0x04 : 0) | (ch11 >= 5001 ? 0x20 : 0);
        break;
    }
    case FORMAT_CX35: {
        put_sticks_10bit();
        uint16_t g = (uint16_t)NRFPROTO_Scale(11, 731, 342);   // gimbal
        packet[6] = (uint8_t)(g >> 2);
        packet[7] = (uint8_t)(g * 64 + 62);
        packet[8] = 0x80;
        cx35_command();
        packet[9] = command;
        break;
    }
    case FORMAT_CX10D:
        put_sticks_16bit();
        packet[8] |= NRFPROTO_Flag(6, 0x10);
        packet[9] = 0x02;
        cx10_buttons();
        packet[10] = buttons;
        break;
    case FORMAT_CX10WD:
        put_sticks_16bit();
        packet[8] |= NRFPROTO_Flag(6, 0x10);
        cx10_buttons();
        packet[9] = buttons | 0x02;
        packet[10] = 0;
        break;
    }
}

static void build_bind_packet()
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0xAA;
    memcpy(packet + 1, txid, sizeof(txid));
}

static void send_packet(uint8_t bind)
{
    if (bind)
        build_bind_packet();
    else
        build_flight_packet();
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop]);
        hop = (uint8_t)((hop + 1) % fmt().num_hops);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, fmt().packet_len);
    NRFPROTO_WritePower();
}

static uint16_t q303_callback()
{
    if (phase == Q_BIND) {
        if (counter) {
            send_packet(1);
            counter--;
        } else {
            uint8_t addr[ADDR_LEN] = {0x55, txid[0], txid[1], txid[2], txid[3]};
            XN297_SetTXAddr(addr, ADDR_LEN);
            phase = Q_DATA;
            packet_count = 0;
            PROTOCOL_SetBindState(0);
        }
    } else {
        send_packet(0);
    }
    return fmt().period_us;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    for (int i = 0; i < 4; i++)
        txid[i] = (s >> (8 * i)) & 0xFF;
    if (format == FORMAT_Q303 || format == FORMAT_CX10WD) {
        uint8_t c = txid[0] & 3;
        for (int i = 0; i < 4; i++)
            hops[i] = (uint8_t)(70 + c + 2 * i);
        return;
    }
    txid[0] &= 7;
    uint8_t step = (uint8_t)(txid[0] * 3 + 6);
    uint8_t all[MAX_HOPS];
    all[0] = 20;
    for (int i = 1; i < MAX_HOPS; i++) {
        int c = all[i - 1] + step;
        if (c > 65)
            c -= 51;
        if (c < 20)
            c += step;
        all[i] = (uint8_t)c;
    }
    if (format == FORMAT_CX35) {
        for (int i = 0; i < 4; i++)
            hops[i] = all[3 * i];
    } else {
        memcpy(hops, all, sizeof(all));
    }
}

static void q303_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetScrambledMode(fmt().whitening);
    NRF24L01_SetBitrate(fmt().bitrate);
    XN297_SetTXAddr(bind_addr, ADDR_LEN);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRFPROTO_SetPower();
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x01);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_LAST);
    initialize_txid();
    q303_init();
    counter = BIND_PACKETS;
    packet_count = 0;
    buttons = 0;
    latched = LATCH_NONE;
    command = 0;
    levels = 0;
    video = 0;
    hop = 0;
    PROTOCOL_SetBindState(fmt().period_us / 250);
    phase = Q_BIND;
    CLOCK_StartTimer(FIRST_DELAY_US, q303_callback);
}

uintptr_t Q303_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
