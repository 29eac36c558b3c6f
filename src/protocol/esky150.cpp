// ESky150: four sticks as pulse widths and two 2-bit switches in 15-byte
// packets at 2 Mbps, each packet twice on one of two channels from the id,
// the channels alternating. Binding sends the address six times on a fixed
// bind address.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

#define PACKET_SIZE    15
#define ADDR_SIZE      4
#define BIND_CHANNEL   1
#define BIND_REPEATS   5
#define BIND_TIME_MS   10
#define FIRST_DELAY_US 10000
#define BIND_US        2000
#define PACKET_US      4800
#define SENDS_PER_BUILD 2

enum { PROTOOPTS_REBIND = 0 };
enum { REBIND_NO = 0, REBIND_YES = 1 };
enum Esky2State : uint8_t { BIND_START = 0, BIND_REPEAT, FLIGHT_START, FLIGHT };

static const char *const esky150_opts[] = {
    "Re-bind", "No", "Yes", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {7, 4, 0, esky150_opts};

static const uint8_t bind_addr[ADDR_SIZE] = {0x73, 0x73, 0x74, 0x63};

static uint8_t packet[PACKET_SIZE];
static uint8_t address[ADDR_SIZE];
static uint8_t channels[2];
static uint8_t channel_index;
static uint8_t state;
static uint8_t count;
static uint8_t num_channels;

// A switch channel as 0 .. 3 (0 when the model does not have it).
static uint8_t switch_value(int ch)
{
    if (ch > num_channels)
        return 0;
    int32_t v = Channels[ch - 1];
    return v < -5000 ? 0 : v < 0 ? 1 : v < 5000 ? 2 : 3;
}

static void build_packet()
{
    uint16_t t = NRFPROTO_Pulse(1);
    uint16_t a = 3000 - NRFPROTO_Pulse(2);
    uint16_t e = NRFPROTO_Pulse(3);
    uint16_t r = 3000 - NRFPROTO_Pulse(4);
    uint16_t aux6 = NRFPROTO_Pulse(6);
    packet[0] = channels[0];
    packet[1] = channels[1];
    packet[2] = (uint8_t)(switch_value(5) << 6 | ((switch_value(7) << 4) & 0x30) | t >> 8);
    packet[3] = t & 0xFF;
    packet[4] = (uint8_t)(((aux6 >> 4) & 0xF0) | a >> 8);
    packet[5] = a & 0xFF;
    packet[6] = (uint8_t)((aux6 & 0xF0) | e >> 8);
    packet[7] = e & 0xFF;
    packet[8] = (uint8_t)((aux6 << 4) | r >> 8);
    packet[9] = r & 0xFF;
    packet[10] = packet[11] = packet[12] = packet[13] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += packet[i];
    packet[14] = sum;
    NRFPROTO_WritePower();
}

static void send_bind_packet()
{
    for (int i = 0; i < ADDR_SIZE; i++) {
        packet[i] = address[i];
        packet[4 + i] = bind_addr[i];
        packet[8 + i] = address[i];
    }
    packet[12] = packet[13] = packet[14] = 0;
    NRF24L01_WritePayload(packet, PACKET_SIZE);
}

static void set_channel(uint8_t index)
{
    channel_index = index;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channels[index]);
}

static uint16_t esky2_tx_callback()
{
    switch (state) {
    case BIND_START:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, ADDR_SIZE);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        send_bind_packet();
        state = BIND_REPEAT;
        count = 0;
        // fall through
    case BIND_REPEAT:
        if (count < BIND_REPEATS) {
            send_bind_packet();
            count++;
            return BIND_US;
        }
        PROTOCOL_SetBindState(0);
        MUSIC_Play(MUSIC_DONE_BINDING);
        // fall through
    case FLIGHT_START:
        count = 0;
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, address, ADDR_SIZE);
        build_packet();
        set_channel(0);
        state = FLIGHT;
        // fall through
    case FLIGHT:
        // each packet twice on one channel, then a fresh one on the other
        if (count >= SENDS_PER_BUILD) {
            count = 0;
            build_packet();
            set_channel(channel_index ^ 1);
        }
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        count++;
        return PACKET_US;
    default:
        count = 0;
        state = FLIGHT_START;
        return PACKET_US;
    }
}

static void initialize_address()
{
    uint32_t s = NRFPROTO_IdState();
    address[0] = s >> 24;
    address[1] = (s >> 16) & 0xFF;
    address[2] = (s >> 8) & 0xFF;
    address[3] = s & 0xFF;
    tfp_printf("TX ID %02X %02X %02X %02X\n", address[0], address[1], address[2], address[3]);
    uint32_t k = (uint32_t)address[0] | (uint32_t)address[1] << 8 | (uint32_t)address[2] << 16
               | (uint32_t)address[3] << 24;
    k %= 37;
    channels[0] = (uint8_t)(k + 2);
    channels[1] = (uint8_t)(k + 42);
    tfp_printf("Using channels %02d and %02d\n", channels[0], channels[1]);
}

static void esky2_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRFPROTO_SetPower();
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_addr, ADDR_SIZE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRFPROTO_DetectBK2421(BK2421_SET_1 | BK2421_REG_8 | BK2421_REG_14);
    NRFPROTO_SetPower();
    NRF24L01_FlushTx();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    tfp_printf("ESky2 protocol started\n");
    num_channels = NRFPROTO_NumChannels(&facts);
    count = 0;
    channel_index = 0;
    initialize_address();
    esky2_init();
    if (bind) {
        PROTOCOL_SetBindState(BIND_TIME_MS);
        state = BIND_START;
    } else {
        state = FLIGHT_START;
    }
    CLOCK_StartTimer(FIRST_DELAY_US, esky2_tx_callback);
}

uintptr_t ESKY150_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(NRFPROTO_Option(PROTOOPTS_REBIND, REBIND_YES) == REBIND_YES); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
