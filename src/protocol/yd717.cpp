// YD717 and its relatives (Sky Walker, XinXun, Ni Hui, SymaX4): 8- or
// 9-byte packets at 1 Mbps on the model's own address. With automatic
// acknowledgement on, the first packet asks the receiver whether it already
// knows us; only when it does not answer does binding on the format's bind
// address follow.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

#define PACKET_SIZE    9
#define ADDR_SIZE      5
#define BIND_PACKETS   5
#define FIRST_DELAY_US 500
#define PACKET_US      1000
#define RF_CHANNEL     60

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_ACK };
enum Yd717Format { FORMAT_YD717 = 0, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4 };
enum { ACK_YES = 0, ACK_NO = 1 };
enum Yd717Phase : uint8_t { YD717_INIT = 0, YD717_BIND = 1, YD717_CHECK = 2, YD717_DATA = 3 };
enum { PKT_ACKED = 1, PKT_TIMEOUT = 2 };

static const char *const yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", "Yes", "No", nullptr,
    nullptr
};
static const NrfProtoFacts facts = {9, 5, 1, yd717_opts};

static uint8_t packet[PACKET_SIZE];
static uint8_t address[ADDR_SIZE];
static uint8_t bind_address[ADDR_SIZE];
static uint8_t format;
static uint8_t use_ack;
static uint8_t flags;
static uint8_t bind_counter;
static uint8_t phase;
static uint32_t packet_count;

// 0 .. 255, 128 at centre.
static uint8_t stick(int ch)
{
    return (uint8_t)((NRFPROTO_Channel(ch) * 255 / 10000 + 256) >> 1);
}

static void build_flight()
{
    uint8_t ail = 255 - stick(1), ail_trim = ail >> 1;
    uint8_t ele = stick(2), ele_trim = ele >> 1;
    uint8_t thr = stick(3);
    uint8_t rud_raw = stick(4);
    uint8_t rud = format == FORMAT_XINXUN ? rud_raw : 255 - rud_raw;
    uint8_t rud_trim = (uint8_t)(255 - rud_raw) >> 1;
    if (Channels[4] > 0)
        flags |= 0x0F;
    else
        flags &= ~0x0F;
    flags = (uint8_t)((flags & ~0xF0) | NRFPROTO_Flag(6, 0x80) | NRFPROTO_Flag(7, 0x40) | NRFPROTO_Flag(8, 0x20)
                      | NRFPROTO_Flag(9, 0x10));
    tfp_printf("ail %3d+%3d, ele %3d+%3d, thr %3d, rud %3d+%3d, flags 0x%02x\n", ail, ail_trim, ele, ele_trim, thr,
               rud, rud_trim, flags);
    packet[0] = thr;
    packet[1] = rud;
    packet[3] = ele;
    packet[4] = ail;
    if (format == FORMAT_YD717) {
        packet[2] = ele_trim;
        packet[5] = ail_trim;
        packet[6] = rud_trim;
    } else {
        packet[2] = rud_trim;
        packet[5] = ele_trim;
        packet[6] = ail_trim;
    }
    packet[7] = flags;
}

static void build_bind()
{
    memcpy(packet, address, 4);
    packet[4] = 0x56;
    packet[5] = 0xAA;
    packet[6] = format == FORMAT_NIHUI ? 0x00 : 0x32;
    packet[7] = 0x00;
}

static void send_packet(uint8_t bind)
{
    if (bind)
        build_bind();
    else
        build_flight();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    NRF24L01_FlushTx();
    if (format == FORMAT_YD717) {
        NRF24L01_WritePayload(packet, 8);
    } else {
        uint8_t sum = 0;
        for (int i = 0; i < 8; i++)
            sum += packet[i];
        packet[8] = (uint8_t)~sum;
        NRF24L01_WritePayload(packet, 9);
    }
    packet_count++;
    NRFPROTO_WritePower();
}

static void set_addresses(const uint8_t *addr)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, ADDR_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, ADDR_SIZE);
}

// Retries used up means no receiver knows this address.
static int packet_ack()
{
    if (use_ack == ACK_NO)
        return PKT_ACKED;
    uint8_t s = NRF24L01_ReadReg(NRF24L01_07_STATUS) & (NRF24L01_STATUS_TX_DS | NRF24L01_STATUS_MAX_RT);
    return s == NRF24L01_STATUS_MAX_RT ? PKT_TIMEOUT : PKT_ACKED;
}

static uint16_t yd717_callback()
{
    switch (phase) {
    case YD717_INIT:
        send_packet(0);
        phase = YD717_CHECK;
        break;
    case YD717_CHECK:
        if (packet_ack() == PKT_ACKED) {
            phase = YD717_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            set_addresses(bind_address);
            bind_counter = BIND_PACKETS;
            phase = YD717_BIND;
            send_packet(1);
        }
        break;
    case YD717_BIND:
        if (bind_counter) {
            send_packet(1);
            bind_counter--;
        } else {
            set_addresses(address);
            send_packet(0);
            phase = YD717_CHECK;
        }
        break;
    case YD717_DATA:
        send_packet(0);
        break;
    }
    return PACKET_US;
}

static void initialize_address()
{
    uint32_t s = NRFPROTO_IdState();
    address[0] = s >> 24;
    address[1] = (s >> 16) & 0xFF;
    address[2] = (s >> 8) & 0xFF;
    address[3] = s & 0xFF;
    address[4] = 0xC1;
    uint8_t b = format == FORMAT_NIHUI ? 0x64 : format == FORMAT_SYMAX4 ? 0x60 : 0x65;
    memset(bind_address, b, ADDR_SIZE);
}

static void yd717_init()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_PWR_UP);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, use_ack == ACK_NO ? 0x00 : 0x3F);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x1A);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, RF_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRFPROTO_SetPower();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, 8);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    set_addresses(address);
    NRFPROTO_DetectBK2421(BK2421_SET_1);
}

static void initialize()
{
    CLOCK_StopTimer();
    format = NRFPROTO_Option(PROTOOPTS_FORMAT, FORMAT_SYMAX4);
    use_ack = NRFPROTO_Option(PROTOOPTS_ACK, ACK_NO);
    initialize_address();
    packet_count = 0;
    flags = 0;
    yd717_init();
    phase = YD717_INIT;
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    CLOCK_StartTimer(FIRST_DELAY_US, yd717_callback);
}

uintptr_t YD717_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default: return NRFPROTO_Cmds(cmd, &facts);
    }
}
