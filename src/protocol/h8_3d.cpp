// H8-3D: quadcopters with XN297 receivers, through the nRF24L01's XN297
// emulation. Four hop channels from the id, 20-byte packets; ten bind
// packets on the first hop channel at every start, then flight packets
// every 450 us around the four channels.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"

// Derives four hop channels from the id and sends checksummed 20-byte packets around them, driven
// by a timer callback that steps through these phases. The first call only moves on to binding;
// the bind phase then sends one packet per call until its counter is zero, and one more call,
// without a packet, switches to flight. initialize() sets the id, hops, radio and phase while the
// timer is stopped, because the callback uses them all. send_packet() chooses the hop, and
// build_packet() fills the packet for it.
enum H83dPhase { H8_3D_START = 0, H8_3D_BIND, H8_3D_DATA };

#define PACKET_SIZE    20
#define FIRST_DELAY_US 500
#define PERIOD_US      450
#define BIND_PACKETS   10
#define BIND_TIME_MS   4
#define NUM_HOPS       4
#define RUDDER_DEAD    166          // channel values within +-166 send rudder 0

// Stick-byte limits of the two combinations the receiver acts on (throttle
// down, sticks in the corners).
#define THROTTLE_LOW 5
#define STICK_HIGH   166
#define STICK_LOW    87
#define RUDDER_LEFT_LOW  38
#define RUDDER_LEFT_HIGH 60

static const struct NrfProtoFacts facts = {11, 11, 1, nullptr};

static const uint8_t address[5] = {0xC4, 0x57, 0x09, 0x65, 0x21};

static uint8_t packet[PACKET_SIZE];
static uint8_t txid[4];
static uint8_t hops[NUM_HOPS];
static uint8_t hop_index;
static uint8_t bind_counter;
static H83dPhase phase;

// The sum wraps at 256: 0xF0 and 0x20 give 0x10.
static uint8_t checksum(const uint8_t *p, int n)
{
    uint8_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += p[i];
    return sum;
}

// Rudder: 68 .. 188 to the right, 60 .. 0 to the left, 0 in the dead band.
static uint8_t rudder()
{
    int32_t v = NRFPROTO_Channel(4);
    if (v > RUDDER_DEAD)
        return (uint8_t)NRFPROTO_Scale(4, 68, 188);
    if (v >= -RUDDER_DEAD)
        return 0;
    // Left deflection counts up from the centre: -167 gives 2, -5000 gives 30 and -10000 gives 60.
    // The product is cut towards zero, so -58.998 becomes -58.
    return (uint8_t)(60 + (v + 10000) * -120 / 20000);
}

static void build_packet(uint8_t bind, uint8_t hop)
{
    packet[0] = 0x13;
    memcpy(&packet[1], txid, 4);
    packet[8] = checksum(txid, 4);
    // Clears bytes 9 to 18, the range byte 19 sums up. A bind packet leaves them zero, so its last
    // byte is 0 as well.
    memset(&packet[9], 0, 10);
    if (bind) {
        packet[5] = 0;
        packet[6] = 0;
        packet[7] = 1;
    } else {
        packet[5] = hop;
        packet[6] = 8;
        packet[7] = 3;
        uint8_t thr = (uint8_t)NRFPROTO_Scale(3, 0, 255);
        uint8_t rud = rudder();
        uint8_t ele = (uint8_t)NRFPROTO_Scale(2, 67, 187);
        uint8_t ail = (uint8_t)NRFPROTO_Scale(1, 67, 187);
        packet[9] = thr;
        packet[10] = rud;
        packet[11] = ele;
        packet[12] = ail;
        memset(&packet[13], 0x20, 4);
        // Bit 0x04 is set either way; channel 5 above centre adds 0x08.
        packet[17] = (NRFPROTO_Channel(5) <= 0 ? 0x04 : 0x0C) | NRFPROTO_Flag(6, 0x01)
                     | NRFPROTO_Flag(9, 0x10) | NRFPROTO_Flag(10, 0x20);
        // Channel 11 acts as a three-position switch: below -5000 sets 0x08, above 5000 sets 0x04,
        // and the range between, limits included, sets neither.
        int32_t ch11 = NRFPROTO_Channel(11);
        uint8_t f = NRFPROTO_Flag(7, 0x40) | NRFPROTO_Flag(8, 0x80);
        if (ch11 < -5000)
            f |= 0x08;
        else if (ch11 > 5000)
            f |= 0x04;
        if (thr <= THROTTLE_LOW && ele <= STICK_LOW) {
            if (rud > STICK_HIGH && ail > STICK_HIGH)
                f |= 0x20;
            // Rudder bytes 39 to 60 come from channel values of about -6334 down to -10000. The
            // two corner bits exclude each other, since the aileron byte cannot be above 166 and
            // at most 87 at once.
            if (rud > RUDDER_LEFT_LOW && rud <= RUDDER_LEFT_HIGH && ail <= STICK_LOW)
                f |= 0x10;
        }
        packet[18] = f;
    }
    // Has to come last, because it covers the stick and flag bytes written above.
    packet[19] = checksum(&packet[9], 10);
}

static void send_packet(uint8_t bind)
{
    // Taken before hop_index advances, so the hop number in byte 5 matches the channel the packet
    // is sent on. Bind packets use hop 0 and leave hop_index alone.
    uint8_t hop = bind ? 0 : hop_index;
    build_packet(bind, hop);
    XN297_Configure(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hops[hop]);
    if (!bind)
        hop_index = (hop_index + 1) % NUM_HOPS;
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_SIZE);
    NRFPROTO_WritePower();
}

static uint16_t h8_3d_callback()
{
    switch (phase) {
    case H8_3D_START:
        phase = H8_3D_BIND;
        break;
    case H8_3D_BIND:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            phase = H8_3D_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        }
        break;
    case H8_3D_DATA:
        send_packet(0);
        break;
    }
    return PERIOD_US;
}

static void initialize_txid()
{
    uint32_t s = NRFPROTO_IdState();
    txid[0] = s >> 24;
    txid[1] = (s >> 16) & 0xFF;
    txid[2] = (s >> 8) & 0xFF;
    txid[3] = s & 0xFF;
    // Adds the two hex digits of an id byte and folds the sum into a band of 15 channels: 6 to 20,
    // 21 to 35, 36 to 50 and 51 to 65. The bands do not overlap, so the hops differ. For i = 1,
    // 0xA7 gives 17 % 15 + 15 + 6 = 23.
    for (int i = 0; i < NUM_HOPS; i++)
        hops[i] = (uint8_t)(((txid[i] & 0x0F) + (txid[i] >> 4)) % 15 + 15 * i + 6);
}

static void h8_3d_init()
{
    NRFPROTO_XN297Begin(address, 5, 0);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    // On the nRF24L01 this command toggles access to the DYNPD and FEATURE registers, so both are
    // written between the two calls.
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x01);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    bind_counter = BIND_PACKETS;
    initialize_txid();
    h8_3d_init();
    hop_index = 0;
    phase = H8_3D_START;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY_US, h8_3d_callback);
}

uintptr_t H8_3D_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    // Both commands do the same full restart, so a plain start binds too.
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return NRFPROTO_Cmds(cmd, &facts);
    }
}
