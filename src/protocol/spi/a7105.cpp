// A7105 driver: thin register, strobe and packet functions on a chip with a
// three-wire bus (one bidirectional data line), so reads come back through
// PROTOSPI_read3wire. Every function selects and releases the chip itself.
#include "protocol/spi/a7105.h"
#include "protocol/spi/bus.h"
#include "target/common/emu/spi.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

#define A7105_READ 0x40   // address bit 6: read

static void cs_lo() { PROTO_CS_LO(A7105); }
static void cs_hi() { PROTO_CS_HI(A7105); }

void A7105_WriteReg(uint8_t address, uint8_t data)
{
    cs_lo();
    PROTOSPI_xfer(address & ~A7105_READ);
    PROTOSPI_xfer(data);
    cs_hi();
}

uint8_t A7105_ReadReg(uint8_t address)
{
    cs_lo();
    PROTOSPI_xfer(address | A7105_READ);
    uint8_t data = PROTOSPI_read3wire();
    cs_hi();
    return data;
}

void A7105_Strobe(enum A7105_State state)
{
    cs_lo();
    PROTOSPI_xfer(state);
    cs_hi();
}

void A7105_WriteID(uint32_t id)
{
    cs_lo();
    PROTOSPI_xfer(A7105_06_ID_DATA);
    PROTOSPI_xfer((id >> 24) & 0xFF);
    PROTOSPI_xfer((id >> 16) & 0xFF);
    PROTOSPI_xfer((id >> 8) & 0xFF);
    PROTOSPI_xfer(id & 0xFF);
    cs_hi();
}

void A7105_WriteData(const uint8_t *dpbuffer, uint8_t len, uint8_t channel)
{
    cs_lo();
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(A7105_05_FIFO_DATA);
    for (uint8_t i = 0; i < len; i++)
        PROTOSPI_xfer(dpbuffer[i]);
    cs_hi();
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    A7105_Strobe(A7105_TX);
}

void A7105_ReadData(uint8_t *dpbuffer, uint8_t len)
{
    A7105_Strobe(A7105_RST_RDPTR);
    for (uint8_t i = 0; i < len; i++)
        dpbuffer[i] = A7105_ReadReg(A7105_05_FIFO_DATA);
}

// The two GPIO pins drive the amplifier's transmit and receive switches.
void A7105_SetTxRxMode(enum TXRX_State mode)
{
    uint8_t gpio1 = 0x33, gpio2 = 0x33;
    if (mode == TX_EN)
        gpio2 = 0x31;
    else if (mode == RX_EN)
        gpio1 = 0x31;
    A7105_WriteReg(A7105_0B_GPIO1_PIN1, gpio1);
    A7105_WriteReg(A7105_0C_GPIO2_PIN_II, gpio2);
}

// pac (bits 3-4) and tbg (bits 0-2) of A7105_28_TX_TEST per TxPower step.
static const uint8_t power_table[] = { 0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F };

void A7105_SetPower(int power)
{
    uint8_t value = power >= 0 && power < (int)sizeof(power_table) ? power_table[power] : 0x00;
    A7105_WriteReg(A7105_28_TX_TEST, value);
}

int A7105_ChipReset()
{
    A7105_WriteReg(A7105_00_MODE, 0x00);
    _usleep(1000);
    A7105_SetTxRxMode(TXRX_OFF);
    int answered = A7105_ReadReg(A7105_10_PLL_II) == 0x9E;
    A7105_Strobe(A7105_STANDBY);
    return answered;
}

int A7105_WaitCalibration()
{
    uint32_t start = CLOCK_getms();
    CLOCK_ResetWatchdog();
    while (CLOCK_getms() - start < A7105_CALIB_TIMEOUT_MS) {
        if (A7105_ReadReg(A7105_02_CALC) == 0)
            return 1;
        // Lets the clock move on: the headless handset's time passes only at
        // wait points, so without this a chip that never finishes would hold
        // the start here for ever.
        CLOCK_WaitTick();
    }
    return 0;
}

// Starts the calibration step cmd and waits for it: 1 when it finished.
static int calibration_step(uint8_t cmd)
{
    A7105_WriteReg(A7105_02_CALC, cmd);
    A7105_ReadReg(A7105_02_CALC);
    return A7105_WaitCalibration();
}

int A7105_Calibrate()
{
    if (!calibration_step(0x01) || (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF))
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    static const uint8_t band_ends[] = {0x00, 0xA0};
    for (uint8_t ch : band_ends) {
        A7105_WriteReg(A7105_0F_PLL_I, ch);
        if (!calibration_step(0x02) || (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF))
            return 0;
    }
    return 1;
}

int A7105_ResetAndSetup(int (*setup)(), const char *protocol)
{
    for (int attempt = 0; attempt < A7105_SETUP_ATTEMPTS; attempt++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        if (setup())
            return 1;
    }
    tfp_printf("ERROR: A7105 failed its set-up %d times, %s stays stopped\n",
               A7105_SETUP_ATTEMPTS, protocol);
    return 0;
}
