// RF test: keys one chosen chip at a chosen power and channel and sends a
// 16-byte test packet at a chosen rate, for measuring output power and range.
// The packet's first byte counts the packets; the power is written again with
// every 256th, so a power meter sees the setting even after a chip glitch.
#include <stdint.h>
#include <string.h>
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "notify.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"

enum { OPT_RADIO = 0, OPT_POWER, OPT_CHANNEL, OPT_RATE };

#define PACKET_LEN     16
#define FIRST_DELAY_US 20000
#define MAX_CHANNELS   PROTO_MAX_CHANNELS
#define DEFAULT_CHANNELS 6
#define REG_SKIP       0xFF      // A7105 register left as the reset put it

// The radio choice is a module index.
static const char *const testrf_opts[] = {
    "Radio", "CYRF6936", "A7105", "CC2500", "NRF24L01", nullptr,
    "Tx Power", "0", "7", nullptr,
    "RF Channel", "1", "85", nullptr,
    "Rate(ms)", "5", "50", nullptr,
    nullptr
};

static uint8_t packet[PACKET_LEN];
static uint8_t radio, power, rf_channel;
static uint16_t period_us;

// --------------------------------------------------------------- CYRF6936

static const uint8_t cyrf_regs[][2] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x08}, {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00}, {CYRF_10_FRAMING_CFG, 0xA4}, {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E}, {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10}, {CYRF_1F_TX_OVERRIDE, 0x00}, {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_0F_XACT_CFG, 0x10}, {CYRF_27_CLK_OVERRIDE, 0x02}, {CYRF_28_CLK_EN, 0x02},
    {CYRF_0F_XACT_CFG, 0x28},
};

static void cyrf_init()
{
    static const uint8_t sop[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    for (const auto &r : cyrf_regs)
        CYRF_WriteRegister(r[0], r[1]);
    CYRF_ConfigRFChannel(rf_channel);
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(sop);
    CYRF_SetTxRxMode(TX_EN);
}

// ------------------------------------------------------------------ A7105

static const uint8_t a7105_regs[] = {
    REG_SKIP, 0x42, 0x00, 0x14, 0x00, REG_SKIP, REG_SKIP, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00,
    0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, REG_SKIP, 0x00, 0x00, 0x3B, 0x00,
    0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, REG_SKIP,
};

// A failed calibration gives up the rest of the set-up but not the test: the
// chip still transmits, off tune, which is what the user is measuring.
static void a7105_calibrate()
{
    A7105_WriteReg(A7105_02_CALC, 0x01);
    A7105_ReadReg(A7105_02_CALC);
    if (!A7105_WaitCalibration() || (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF))
        return;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    static const uint8_t band_ends[] = {0x00, 0xA0};
    for (uint8_t pll : band_ends) {
        A7105_WriteReg(A7105_0F_PLL_I, pll);
        A7105_WriteReg(A7105_02_CALC, 0x02);
        A7105_ReadReg(A7105_02_CALC);
        if (!A7105_WaitCalibration() || (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF))
            return;
    }
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_Strobe(A7105_STANDBY);
}

static void a7105_init()
{
    A7105_WriteID(0x5475C52A);
    for (uint8_t reg = 0; reg < sizeof(a7105_regs); reg++) {
        if (a7105_regs[reg] != REG_SKIP)
            A7105_WriteReg(reg, a7105_regs[reg]);
    }
    A7105_Strobe(A7105_STANDBY);
    a7105_calibrate();
}

// ----------------------------------------------------------------- CC2500

static const uint8_t cc2500_regs[][2] = {
    {CC2500_16_MCSM2, 0x07}, {CC2500_17_MCSM1, 0x30}, {CC2500_1E_WOREVT1, 0x87},
    {CC2500_1F_WOREVT0, 0x6B}, {CC2500_20_WORCTRL, 0xF8}, {CC2500_2A_PTEST, 0x7F},
    {CC2500_2B_AGCTEST, 0x3F}, {CC2500_0B_FSCTRL1, 0x09}, {CC2500_0C_FSCTRL0, 0x00},
    {CC2500_0D_FREQ2, 0x5D}, {CC2500_0E_FREQ1, 0x93}, {CC2500_0F_FREQ0, 0xB1},
    {CC2500_10_MDMCFG4, 0x2D}, {CC2500_11_MDMCFG3, 0x20}, {CC2500_12_MDMCFG2, 0x73},
    {CC2500_13_MDMCFG1, 0x22}, {CC2500_14_MDMCFG0, 0xF8}, {CC2500_0A_CHANNR, 0xCD},
    {CC2500_15_DEVIATN, 0x50}, {CC2500_21_FREND1, 0xB6}, {CC2500_22_FREND0, 0x10},
    {CC2500_18_MCSM0, 0x18}, {CC2500_19_FOCCFG, 0x1D}, {CC2500_1A_BSCFG, 0x1C},
    {CC2500_1B_AGCCTRL2, 0xC7}, {CC2500_1C_AGCCTRL1, 0x00}, {CC2500_1D_AGCCTRL0, 0xB2},
    {CC2500_23_FSCAL3, 0xEA}, {CC2500_24_FSCAL2, 0x0A}, {CC2500_25_FSCAL1, 0x00},
    {CC2500_26_FSCAL0, 0x11}, {CC2500_29_FSTEST, 0x59}, {CC2500_2C_TEST2, 0x88},
    {CC2500_2D_TEST1, 0x31}, {CC2500_2E_TEST0, 0x0B}, {CC2500_07_PKTCTRL1, 0x05},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_09_ADDR, 0x43}, {CC2500_06_PKTLEN, 0xFF},
    {CC2500_04_SYNC1, 0x13}, {CC2500_05_SYNC0, 0x18},
};

static void cc2500_init()
{
    for (const auto &r : cc2500_regs)
        CC2500_WriteReg(r[0], r[1]);
    CC2500_WriteReg(CC2500_0A_CHANNR, rf_channel);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(power);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

// --------------------------------------------------------------- nRF24L01

static const uint8_t nrf_regs[][2] = {
    {NRF24L01_00_CONFIG, 0x0A}, {NRF24L01_01_EN_AA, 0x3F}, {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03}, {NRF24L01_04_SETUP_RETR, 0x1A}, {NRF24L01_07_STATUS, 0x70},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0D_RX_ADDR_P3, 0xC4}, {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_11_RX_PW_P0, 0x10}, {NRF24L01_12_RX_PW_P1, 0x10},
    {NRF24L01_13_RX_PW_P2, 0x10}, {NRF24L01_14_RX_PW_P3, 0x10}, {NRF24L01_15_RX_PW_P4, 0x10},
    {NRF24L01_16_RX_PW_P5, 0x10}, {NRF24L01_17_FIFO_STATUS, 0x00}, {NRF24L01_1C_DYNPD, 0x3F},
};

static void nrf24l01_init()
{
    NRF24L01_Initialize();
    for (const auto &r : nrf_regs)
        NRF24L01_WriteReg(r[0], r[1]);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_DetectBK2421(BK2421_SET_1, BK2421_QUIET, nullptr);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetPower(power);
    NRF24L01_SetTxRxMode(TX_EN);
}

// ---------------------------------------------------------------- the test

static void set_power()
{
    switch (radio) {
    case CYRF6936: CYRF_SetPower(power); break;
    case A7105: A7105_SetPower(power); break;
    case CC2500: CC2500_SetPower(power); break;
    case NRF24L01: NRF24L01_SetPower(power); break;
    }
}

static void send_packet()
{
    switch (radio) {
    case CYRF6936: CYRF_WriteDataPacketLen(packet, PACKET_LEN); break;
    case A7105: A7105_WriteData(packet, PACKET_LEN, rf_channel); break;
    case CC2500: CC2500_WriteData(packet, PACKET_LEN); break;
    case NRF24L01:
        NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_LEN);
        break;
    }
}

static uint16_t testrf_cb()
{
    if (++packet[0] == 1)
        set_power();
    send_packet();
    return period_us;
}

// Options read from a hand-edited file, or left at 0 by a protocol change
// (no channel 0, no rate 0), are taken into their ranges.
static int option(int idx)
{
    struct ProtoOption o;
    if (!PROTOCOL_GetOption(testrf_opts, idx, &o))
        return 0;
    return PROTOCOL_ClampOption(&o, Model.proto_opts[idx]);
}

static void deinit()
{
    CLOCK_StopTimer();
    const mcu_pin *en = Transmitter.module_enable;
    if (en[CYRF6936].port)
        CYRF_Reset();
    if (en[NRF24L01].port)
        NRF24L01_Reset();
    if (en[A7105].port)
        A7105_Reset();
    if (en[CC2500].port)
        CC2500_Reset();
}

static void initialize()
{
    static const char *missing[TX_MODULE_LAST];
    deinit();
    radio = (uint8_t)option(OPT_RADIO);
    power = (uint8_t)option(OPT_POWER);
    rf_channel = (uint8_t)option(OPT_CHANNEL);
    period_us = (uint16_t)(option(OPT_RATE) * 1000);
    if (!Transmitter.module_enable[radio].port) {
        // Nothing to key: say which chip is missing instead of staying silent.
        memset(missing, 0, sizeof(missing));
        missing[radio] = MODULE_NAME[radio];
        NOTIFY_ShowModuleDialog(missing);
        return;
    }
    tfp_printf("TestRF: Proto: %d\n", radio);
    memset(packet, 0, sizeof(packet));
    PROTOCOL_SetSwitch(radio);
    switch (radio) {
    case CYRF6936: cyrf_init(); break;
    case A7105: a7105_init(); break;
    case CC2500: cc2500_init(); break;
    case NRF24L01: nrf24l01_init(); break;
    }
    CLOCK_StartTimer(FIRST_DELAY_US, testrf_cb);
}

uintptr_t TESTRF_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
    case PROTOCMD_SETOPTIONS: initialize(); return 0;
    case PROTOCMD_DEINIT: deinit(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return DEFAULT_CHANNELS;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)testrf_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
