// CC2500 driver: thin register, FIFO, strobe, mode and power functions on one
// chip. Every function selects and releases the chip itself, so a transaction
// is never split between the tick and the main loop.
#include "protocol/spi/cc2500.h"
#include "protocol/spi/bus.h"
#include "target/common/emu/spi.h"
#include "target/common/emu/power.h"

#define CC2500_READ  0x80
#define CC2500_BURST 0x40
#define GDO_LOW      0x2F     // GDOx pin driven low: amplifier path off
#define GDO_HIGH     0x6F     // GDOx pin driven high: amplifier path on

// Power byte for each TxPower value, 100 uW up to 150 mW.
static const uint8_t patable[8] = { 0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF };

static void cs_lo() { PROTO_CS_LO(CC2500); }
static void cs_hi() { PROTO_CS_HI(CC2500); }

void CC2500_WriteReg(uint8_t address, uint8_t data)
{
    cs_lo();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    cs_hi();
}

uint8_t CC2500_ReadReg(uint8_t address)
{
    cs_lo();
    PROTOSPI_xfer(CC2500_READ | address);
    uint8_t data = PROTOSPI_xfer(0);
    cs_hi();
    return data;
}

void CC2500_WriteRegisterMulti(uint8_t address, const uint8_t *data, uint8_t length)
{
    cs_lo();
    PROTOSPI_xfer(CC2500_BURST | address);
    for (uint8_t i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    cs_hi();
}

void CC2500_ReadRegisterMulti(uint8_t address, uint8_t *data, uint8_t length)
{
    cs_lo();
    PROTOSPI_xfer(CC2500_READ | CC2500_BURST | address);
    for (uint8_t i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    cs_hi();
}

void CC2500_Strobe(uint8_t state)
{
    cs_lo();
    PROTOSPI_xfer(state);
    cs_hi();
}

void CC2500_WriteData(const uint8_t *dpbuffer, uint8_t len)
{
    CC2500_Strobe(CC2500_SFTX);
    CC2500_WriteRegisterMulti(CC2500_3F_TXFIFO, dpbuffer, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_ReadData(uint8_t *dpbuffer, uint8_t len)
{
    CC2500_ReadRegisterMulti(CC2500_3F_RXFIFO, dpbuffer, len);
}

void CC2500_SetTxRxMode(enum TXRX_State mode)
{
    uint8_t tx_pin = CC2500_02_IOCFG0, rx_pin = CC2500_00_IOCFG2;
    if (Transmitter.module_config[CC2500] == CC2500_REVERSE_GD02) {
        tx_pin = CC2500_00_IOCFG2;
        rx_pin = CC2500_02_IOCFG0;
    }
    // The pin being switched off is always written first, so both enables are
    // never on together.
    switch (mode) {
    case TX_EN:
        CC2500_WriteReg(rx_pin, GDO_LOW);
        CC2500_WriteReg(tx_pin, GDO_HIGH);
        break;
    case RX_EN:
        CC2500_WriteReg(tx_pin, GDO_LOW);
        CC2500_WriteReg(rx_pin, GDO_HIGH);
        break;
    default:
        CC2500_WriteReg(tx_pin, GDO_LOW);
        CC2500_WriteReg(rx_pin, GDO_LOW);
        break;
    }
}

void CC2500_SetPower(uint8_t power)
{
    if (power > 7)
        power = 7;
    CC2500_WriteReg(CC2500_3E_PATABLE, patable[power]);
}

int CC2500_ChipReset()
{
    CC2500_Strobe(CC2500_SRES);
    _usleep(1000);
    CC2500_SetTxRxMode(TXRX_OFF);
    return CC2500_ReadReg(CC2500_0E_FREQ1) == 0xC4;
}
