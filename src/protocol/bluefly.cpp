// BlueFly: a six-call cycle of 100 us ticks builds a 12-byte payload of
// eight 10-bit channels with a 16-bit check, sends it on the next of 15 hop
// channels, and while binding also sends the id on a fixed bind address;
// 250 kbps, 5-byte addresses.
#include <stdint.h>
#include "protocol/hisky_cycle.h"
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

#define PAYLOAD_SIZE   12
#define ADDR_SIZE      5
#define NUM_HOPS       15
#define BIND_CHANNEL   81
#define BIND_PACKETS   5
#define BIND_TIME_MS   8000
#define FIRST_DELAY_US 1000
#define TICK_US        100
#define ADDR_SEED      0x7649ECA9u

static const NrfProtoFacts facts = {6, 6, 0, nullptr};

static uint8_t address[ADDR_SIZE];
static uint8_t bind_payload[PAYLOAD_SIZE];
static uint8_t payload[PAYLOAD_SIZE];
static uint8_t hop_start;
static uint8_t hop_index;
static uint8_t bind_counter;
static uint8_t tick;
static uint8_t num_channels;

static uint8_t rotl(uint8_t v, int n) { return (uint8_t)((v << n) | (v >> (8 - n))); }

// The receiver's 16-bit check over the first ten payload bytes.
static void check_bytes(const uint8_t *data, int len, uint8_t *out)
{
    uint8_t h = 0xFF, l = 0xFF;
    for (int i = 0; i < len; i++) {
        h ^= data[i];
        h ^= h >> 4;
        uint8_t t = h;
        h = l;
        l = t;
        uint8_t r = rotl(l, 4);
        h ^= rotl(r, 2) & 0x1F;
        h ^= r & 0xF0;
        l ^= rotl(r, 1) & 0xE0;
    }
    out[0] = h;
    out[1] = l;
}

static void build_payload()
{
    uint16_t v[8];
    for (int i = 0; i < 8; i++) {
        if (i < num_channels) {
            int32_t x = Channels[i] * 300 / 10000;
            v[i] = (uint16_t)(x < -500 ? 0 : x <= 500 ? x + 500 : 1000);
        } else {
            v[i] = 500;
        }
        payload[i] = v[i] & 0xFF;
    }
    payload[8] = payload[9] = 0;
    for (int i = 0; i < 4; i++) {
        payload[8] |= (uint8_t)(((v[i] >> 8) & 0x03) << (2 * i));
        payload[9] |= (uint8_t)(((v[4 + i] >> 8) & 0x03) << (2 * i));
    }
    // The same ten lines as the HiSky family prints, in one write.
    int16_t shown[8];
    for (int i = 0; i < 8; i++)
        shown[i] = (int16_t)v[i];
    HISKY_PrintPayload(nullptr, shown, payload);
    check_bytes(payload, 10, &payload[10]);
}

static void send(const uint8_t *addr, uint8_t channel, const uint8_t *data)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, ADDR_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(data, PAYLOAD_SIZE);
}

static uint16_t bluefly_cb()
{
    static const uint8_t bind_addr[ADDR_SIZE] = {0x32, 0xAA, 0x45, 0x45, 0x78};
    switch (tick++) {
    case 0:
        build_payload();
        break;
    case 1:
        send(address, hop_start + 2 * hop_index, payload);
        hop_index = (hop_index + 1) % NUM_HOPS;
        break;
    case 3:
        if (bind_counter > 0) {
            if (--bind_counter == 0)
                PROTOCOL_SetBindState(0);
            send(bind_addr, BIND_CHANNEL, bind_payload);
        }
        break;
    case 5:
        NRFPROTO_WritePower();
        tick = 0;
        break;
    case 2:
    case 4:
        break;
    default:
        tick = 0;
        break;
    }
    return TICK_US;
}

static void initialize_address()
{
    uint32_t s = NRFPROTO_IdState(ADDR_SEED, 5);
    for (uint8_t i = 0; i < ADDR_SIZE; i++) {
        address[i] = s & 0xFF;
        rand32_r(&s, i);
    }
    tfp_printf("Effective id: %02X%02X%02X%02X%02X\r\n", address[0], address[1], address[2], address[3],
               address[4]);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    hop_start = (uint8_t)(((s >> 8) % 47) + 2);
    for (int i = 0; i < ADDR_SIZE; i++)
        bind_payload[i] = address[i];
    bind_payload[5] = hop_start;
    for (int i = 6; i < PAYLOAD_SIZE; i++)
        bind_payload[i] = 0x55;
}

static void bluefly_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, address, ADDR_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, address, ADDR_SIZE);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PAYLOAD_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG,
                      NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRFPROTO_DetectBK2421(BK2421_SET_2);
}

static void initialize(uint8_t bind)
{
    CLOCK_StopTimer();
    num_channels = NRFPROTO_NumChannels(&facts);
    tick = 0;
    hop_index = 0;
    initialize_address();
    bluefly_init();
    if (bind || !Model.fixed_id) {
        bind_counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    } else {
        bind_counter = 0;
    }
    CLOCK_StartTimer(FIRST_DELAY_US, bluefly_cb);
}

uintptr_t BLUEFLY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
