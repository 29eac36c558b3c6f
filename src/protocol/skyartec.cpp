// Skyartec: seven channels over the CC2500, transmit only. The transmitter id
// is also the sync word, address and radio channel of the data packets; every
// start interleaves one bind packet (on the fixed value 0x7D) per cycle of six
// transmissions for the first 10000 cycles.
#include <stdint.h>
#include "protocol/protocol.h"
#include "protocol/spi/cc2500.h"
#include "config/model_record.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"

#define DATA_LEN       20
#define BIND_LEN       12
#define SKY_CHANNELS   7
#define BIND_CYCLES    10000
#define LAST_STATE     11         // twelve callbacks a cycle
#define PERIOD_US      3000
#define BIND_ADDRESS   0x7D
#define ID_SEED        0xB2C54A2Fu

static const uint8_t init_vals[][2] = {
    {CC2500_16_MCSM2, 0x07},    {CC2500_17_MCSM1, 0x30},    {CC2500_1E_WOREVT1, 0x87},
    {CC2500_1F_WOREVT0, 0x6B},  {CC2500_20_WORCTRL, 0xF8},  {CC2500_2A_PTEST, 0x7F},
    {CC2500_2B_AGCTEST, 0x3F},  {CC2500_0B_FSCTRL1, 0x09},  {CC2500_0C_FSCTRL0, 0x00},
    {CC2500_0D_FREQ2, 0x5D},    {CC2500_0E_FREQ1, 0x93},    {CC2500_0F_FREQ0, 0xB1},
    {CC2500_10_MDMCFG4, 0x2D},  {CC2500_11_MDMCFG3, 0x20},  {CC2500_12_MDMCFG2, 0x73},
    {CC2500_13_MDMCFG1, 0x22},  {CC2500_14_MDMCFG0, 0xF8},  {CC2500_0A_CHANNR, 0xCD},
    {CC2500_15_DEVIATN, 0x50},  {CC2500_21_FREND1, 0xB6},   {CC2500_22_FREND0, 0x10},
    {CC2500_18_MCSM0, 0x18},    {CC2500_19_FOCCFG, 0x1D},   {CC2500_1A_BSCFG, 0x1C},
    {CC2500_1B_AGCCTRL2, 0xC7}, {CC2500_1C_AGCCTRL1, 0x00}, {CC2500_1D_AGCCTRL0, 0xB2},
    {CC2500_23_FSCAL3, 0xEA},   {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},
    {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},
    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},    {CC2500_07_PKTCTRL1, 0x05},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_09_ADDR, 0x43},     {CC2500_06_PKTLEN, 0xFF},
    {CC2500_04_SYNC1, 0x13},    {CC2500_05_SYNC0, 0x18},
};

static uint8_t packet[DATA_LEN];
static uint8_t state;
static uint32_t fixed_id;
static uint16_t bind_count;

static void skyartec_init()
{
    CC2500_Reset();
    for (const auto &rv : init_vals)
        CC2500_WriteReg(rv[0], rv[1]);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

static void set_address(uint8_t sync1, uint8_t sync0, uint8_t addr, uint8_t chan)
{
    CC2500_WriteReg(CC2500_04_SYNC1, sync1);
    CC2500_WriteReg(CC2500_05_SYNC0, sync0);
    CC2500_WriteReg(CC2500_09_ADDR, addr);
    CC2500_WriteReg(CC2500_0A_CHANNR, chan);
}

static uint8_t id_byte(int n) { return (fixed_id >> (8 * n)) & 0xFF; }

static void send_data_packet()
{
    packet[0] = 0x13;
    packet[1] = id_byte(2);
    packet[2] = 0x01;
    for (int i = 0; i < SKY_CHANNELS; i++) {
        int32_t v = Channels[i] * 640 / 10000;
        v = v < -640 ? 0 : v + 640;
        if (v > 1280)
            v = 1280;
        packet[3 + 2 * i] = (v >> 8) & 0xFF;
        packet[4 + 2 * i] = v & 0xFF;
    }
    uint8_t x14 = 0, sum = 0;
    for (int i = 3; i <= 14; i++)
        x14 ^= packet[i];
    for (int i = 3; i <= 13; i += 2)
        sum += packet[i];
    packet[17] = x14 ^ packet[15] ^ packet[16];
    packet[18] = x14;
    packet[19] = sum;
    set_address(id_byte(0), id_byte(1), id_byte(2), id_byte(3));
    CC2500_WriteData(packet, DATA_LEN);
}

static void send_bind_packet()
{
    packet[0] = 0x0B;
    packet[1] = BIND_ADDRESS;
    packet[2] = 0x01;
    packet[3] = 0x01;
    for (int i = 0; i < 4; i++)
        packet[4 + i] = id_byte(3 - i);
    packet[8] = 0x00;
    packet[9] = 0x00;
    packet[10] = id_byte(2);
    uint8_t x = 0;
    for (int i = 3; i <= 10; i++)
        x ^= packet[i];
    packet[11] = x;
    set_address(BIND_ADDRESS, BIND_ADDRESS, BIND_ADDRESS, BIND_ADDRESS);
    CC2500_WriteData(packet, BIND_LEN);
}

static uint16_t skyartec_cb()
{
    if (state & 1) {
        CC2500_Strobe(CC2500_SIDLE);
        if (state == LAST_STATE) {
            CC2500_SetPower(Model.tx_power);
            state = 0;
        } else {
            state++;
        }
        return PERIOD_US;
    }
    if (state == 0 && bind_count) {
        send_bind_packet();
        if (--bind_count == 0)
            tfp_printf("Done binding\n");
    } else {
        send_data_packet();
    }
    state++;
    return PERIOD_US;
}

static void initialize()
{
    CLOCK_StopTimer();
    skyartec_init();
    fixed_id = ID_SEED;
    uint32_t m = Model.fixed_id;
    if (m) {
        fixed_id ^= m + (m << 16);
    } else {
        uint32_t p = CC2500_ReadReg(CC2500_30_PARTNUM);
        uint32_t v = CC2500_ReadReg(CC2500_31_VERSION);
        fixed_id ^= p << 24;
        fixed_id ^= v << 16;
        fixed_id ^= ((v << 4) | (p >> 4)) << 8;
        fixed_id ^= ((p << 4) | (v >> 4)) << 8;
    }
    // Each zero byte ORs its fill value into the lowest byte (a zero upper
    // byte itself stays 0), so the sync word is never all zero.
    if (!(fixed_id & 0xFF000000))
        fixed_id |= 0xB2;
    if (!(fixed_id & 0x00FF0000))
        fixed_id |= 0xC5;
    if (!(fixed_id & 0x0000FF00))
        fixed_id |= 0x4A;
    if (!(fixed_id & 0x000000FF))
        fixed_id |= 0x2F;
    bind_count = BIND_CYCLES;
    state = 0;
    CLOCK_StartTimer(10000, skyartec_cb);
}

uintptr_t SKYARTEC_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return SKY_CHANNELS;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
