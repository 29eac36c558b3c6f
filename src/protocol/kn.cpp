// KN: helicopter receivers of two families, "WLToys" and "Feilun", on plain
// nRF24L01 packets. 16-byte packets carry the four sticks as 10-bit
// big-endian values, trims and the flight-mode flags; each packet goes out
// several times on one of four hop channels before the next hop. A bind
// announces the address (and the WLToys hop channels) on channel 83.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/identity.h"
#include "target/common/filesystems/tfp_printf.h"

enum { OPT_REBIND = 0, OPT_1MBPS, OPT_FORMAT, OPT_DYNTRIM };
enum { FORMAT_WLTOYS = 0, FORMAT_FEILUN };
enum KnState { KN_BIND_START = 0, KN_BIND, KN_FLIGHT_START, KN_FLIGHT };

#define PACKET_SIZE    16
#define ADDR_LEN       5
#define NUM_HOPS       4
#define FIRST_DELAY_US 10000
#define BIND_REPEAT_US 1000
#define BIND_TIME_MS   5
#define BIND_CHANNEL   83
#define MAX_CHANNELS   11
#define TRIM_CENTRE    100

// ContorlFlags_S, the control flags byte.
#define FLAG_DR        0x01       // channel 5
#define FLAG_TH_HLD    0x02       // channel 6
#define FLAG_MOD_3D    0x04       // channel 7
#define FLAG_MOD_3AXIL 0x40       // channel 8

static const char *const kn_opts[] = {
    "Re-bind", "No", "Yes", nullptr,
    "1Mbps", "No", "Yes", nullptr,
    "Format", "WLToys", "Feilun", nullptr,
    "DynTrim", "Off", "On", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {MAX_CHANNELS, MAX_CHANNELS, 0, kn_opts};

static const uint8_t bind_addr[ADDR_LEN] = {'K', 'N', 'D', 'Z', 'K'};

static uint8_t packet[PACKET_SIZE];
static uint8_t tx_addr[ADDR_LEN];
static uint8_t hops[NUM_HOPS];
static uint8_t format, fast;
static uint8_t state;
static uint8_t hop;
static uint8_t repeats;
static uint16_t period_us;
static uint8_t bind_count, send_count;

static uint32_t next_r(uint32_t r) { return r * 0xB2C54A2Fu - 0x52FE69A0u; }

static void initialize_address()
{
    uint8_t serial[4];
    MCU_SerialNumber(serial, sizeof(serial));
    uint32_t r = serial[0] | serial[1] << 8 | serial[2] << 16 | (uint32_t)serial[3] << 24;
    if (Model.fixed_id)
        r *= Model.fixed_id;
    for (int i = 0; i < 8; i++)
        r = next_r(r);
    if (format == FORMAT_WLTOYS) {
        for (int i = 0; i < 4; i++)
            tx_addr[i] = (r >> (8 * i)) & 0xFF;
    } else {
        // The four bytes add up to just over 256: the receiver takes its
        // hop channel from the sum.
        int a0 = r & 0xFF;
        int a1 = r % 40 + 1;
        r = next_r(r);
        int a2 = a0 + a1 > 255 ? 0 : (int)(r % 40 + 1);
        int a3 = 0;
        while (a0 + a1 + a2 + a3 <= 256)
            a3 += r % 40 + 1;
        tx_addr[0] = (uint8_t)a0;
        tx_addr[1] = (uint8_t)a1;
        tx_addr[2] = (uint8_t)a2;
        tx_addr[3] = (uint8_t)a3;
    }
    tx_addr[4] = 0x4B;
    tfp_printf("TX ID %02X %02X %02X %02X\n", tx_addr[0], tx_addr[1], tx_addr[2], tx_addr[3]);
}

// WLToys: four channels of 1 .. 73 from the address, none within one of another.
static void initialize_hops()
{
    if (format == FORMAT_FEILUN) {
        uint8_t b = (uint8_t)(tx_addr[0] + tx_addr[1] + tx_addr[2] + tx_addr[3]);
        hops[0] = hops[2] = b;
        hops[1] = hops[3] = (uint8_t)(b + 32);
    } else {
        uint32_t seed = tx_addr[0] | tx_addr[1] << 8 | tx_addr[2] << 16 | (uint32_t)tx_addr[3] << 24;
        int n = 0;
        while (n < NUM_HOPS) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t b = (uint8_t)((seed >> 8) % 73);
            int near = 0;
            for (int i = 0; i < n && !near; i++)
                near = hops[i] >= b && hops[i] <= b + 2;
            if (!near)
                hops[n++] = (uint8_t)(b + 1);
        }
    }
    tfp_printf("FQ ch %02u %02u %02u %02u\n", hops[0], hops[1], hops[2], hops[3]);
}

static void kn_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, 32);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x04);
    NRFPROTO_DetectBK2421(BK2421_SET_2 & ~BK2421_REGS_6_11);
    NRFPROTO_SetPower();
    NRF24L01_FlushTx();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

static void build_bind_packet()
{
    memset(packet, 0, sizeof(packet));
    memcpy(packet, "KNDZ", 4);
    memcpy(packet + 4, tx_addr, 4);
    if (format == FORMAT_WLTOYS)
        memcpy(packet + 8, hops, NUM_HOPS);
    packet[15] = fast;
}

static uint16_t stick(int ch) { return (uint16_t)(NRFPROTO_Channel(ch) * 511 / 10000 + 512); }

// 1 .. 199 around 100. Taken from the clamped channel: beyond -100 % the
// byte would wrap round to the other end.
static uint8_t trim(int ch) { return (uint8_t)(NRFPROTO_Channel(ch) / 101 + TRIM_CENTRE); }

static uint8_t repeat_byte()
{
    return format == FORMAT_WLTOYS ? (uint8_t)(repeats << 5 | hop << 2) : 0;
}

static void build_flight_packet()
{
    for (int i = 0; i < 4; i++) {
        uint16_t v = stick(i + 1);          // throttle, aileron, elevator, rudder
        packet[2 * i] = v >> 8;
        packet[2 * i + 1] = v & 0xFF;
    }
    packet[8] = trim(9);
    if (NRFPROTO_Option(OPT_DYNTRIM, 1)) {
        packet[9] = trim(2);
        packet[10] = trim(3);
        packet[11] = trim(4);
    } else {
        packet[9] = trim(10);
        packet[10] = trim(11);
        packet[11] = TRIM_CENTRE;
    }
    packet[12] = NRFPROTO_Flag(5, FLAG_DR) | NRFPROTO_Flag(6, FLAG_TH_HLD) | NRFPROTO_Flag(7, FLAG_MOD_3D)
                 | NRFPROTO_Flag(8, FLAG_MOD_3AXIL);
    packet[13] = repeat_byte();
    packet[14] = 0;
    packet[15] = 0;
    NRFPROTO_WritePower();
}

static void send_packet()
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

// The packet for the current hop, sent on its own channel from the first copy on.
static void build_for_hop()
{
    build_flight_packet();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop]);
}

static void flight_start()
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, ADDR_LEN);
    NRF24L01_SetBitrate(fast ? NRF24L01_BR_1M : NRF24L01_BR_250K);
    hop = 0;
    repeats = 0;
    build_for_hop();
}

static uint16_t flight_step()
{
    if (repeats < send_count) {
        packet[13] = repeat_byte();
    } else {
        repeats = 0;
        hop = (uint8_t)((hop + 1) % NUM_HOPS);
        build_for_hop();
    }
    send_packet();
    repeats++;
    return period_us;
}

static uint16_t kn_tx_callback()
{
    switch (state) {
    case KN_BIND_START:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, ADDR_LEN);
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        build_bind_packet();
        send_packet();
        state = KN_BIND;
        repeats = 0;
        [[fallthrough]];            // the repeats start at once
    case KN_BIND:
        if (repeats < bind_count) {
            send_packet();
            repeats++;
            return BIND_REPEAT_US;
        }
        PROTOCOL_SetBindState(0);
        MUSIC_Play(MUSIC_DONE_BINDING);
        flight_start();
        state = KN_FLIGHT;
        return flight_step();
    case KN_FLIGHT_START:
        flight_start();
        state = KN_FLIGHT;
        return flight_step();
    case KN_FLIGHT:
        return flight_step();
    default:
        repeats = 0;
        state = KN_FLIGHT_START;
        return period_us;
    }
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(OPT_FORMAT, FORMAT_FEILUN);
    fast = NRFPROTO_Option(OPT_1MBPS, 1);
    if (format == FORMAT_WLTOYS) {
        period_us = 2000;
        bind_count = 5;
        send_count = 5;
        tfp_printf("KN protocol: WL Toys\n");
    } else {
        period_us = 1200;
        bind_count = 5;
        send_count = 8;
        tfp_printf("KN protocol: Feilun\n");
    }
    initialize_address();
    initialize_hops();
    kn_init();
    if (bind) {
        PROTOCOL_SetBindState(BIND_TIME_MS);
        state = KN_BIND_START;
    } else {
        state = KN_FLIGHT_START;
    }
    CLOCK_StartTimer(FIRST_DELAY_US, kn_tx_callback);
}

uintptr_t KN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(NRFPROTO_Option(OPT_REBIND, 1)); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
