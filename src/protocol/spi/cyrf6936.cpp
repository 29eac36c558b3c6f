// CYRF6936 driver: thin register, packet and mode functions on one chip.
// Every function selects and releases the chip itself, so a transaction is
// never split between the tick and the main loop.
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/bus.h"
#include "target/common/emu/spi.h"
#include "target/common/emu/identity.h"
#include "target/common/emu/power.h"

#define CYRF_WRITE 0x80

static void cs_lo() { PROTO_CS_LO(CYRF6936); }
static void cs_hi() { PROTO_CS_HI(CYRF6936); }

void CYRF_WriteRegister(uint8_t address, uint8_t data)
{
    cs_lo();
    PROTOSPI_xfer(CYRF_WRITE | address);
    PROTOSPI_xfer(data);
    cs_hi();
}

static void write_register_multi(uint8_t address, const uint8_t *data, uint8_t length)
{
    cs_lo();
    PROTOSPI_xfer(CYRF_WRITE | address);
    for (uint8_t i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    cs_hi();
}

static void read_register_multi(uint8_t address, uint8_t *data, uint8_t length)
{
    cs_lo();
    PROTOSPI_xfer(address);
    for (uint8_t i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    cs_hi();
}

uint8_t CYRF_ReadRegister(uint8_t address)
{
    cs_lo();
    PROTOSPI_xfer(address);
    // SPI returns a byte only while one is being sent, so a zero is clocked out to fetch the
    // answer.
    uint8_t data = PROTOSPI_xfer(0);
    cs_hi();
    return data;
}

int CYRF_ChipReset()
{
    CYRF_WriteRegister(CYRF_1D_MODE_OVERRIDE, 0x01);
    _usleep(200);
    CYRF_WriteRegister(CYRF_0C_XTAL_CTRL, 0xC0);
    CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x04);
    CYRF_SetTxRxMode(TXRX_OFF);
    // This value is expected only straight after a reset: the VUZE register set-up later stores
    // 0xA4 here.
    return CYRF_ReadRegister(CYRF_10_FRAMING_CFG) == 0xA5;
}

void CYRF_SetTxRxMode(enum TXRX_State mode)
{
    static const uint8_t xact[] = { 0x24, 0x28, 0x2C };   // off, transmit, receive
    // A mode beyond RX_EN falls back to the off entry instead of reading past the table.
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, xact[mode <= RX_EN ? mode : TXRX_OFF]);

    const mcu_pin &en = Transmitter.module_enable[CYRF6936];
    // The pin's high byte holds a variant only when the port is the switch marker. On a directly
    // wired module those bits belong to the pin itself, so the plain wiring is used.
    uint8_t variant = en.port == SWITCH_MARKER ? en.pin >> 8 : CYRF6936_VUZE;
    if (variant == CYRF6936_AWA24S) {
        if (mode == TX_EN) {
            CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x40);
            SPI_ConfigSwitch(0x8F, 0x8E);
        } else {
            CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x00);
            SPI_ConfigSwitch(0x0F, 0x0E);
        }
        // This variant is switched through IO_CFG and the SPI switch, so the GPIO write below must
        // not follow. Off and receive share one setting here.
        return;
    }
    // The plain module and the BUYCHINA variant wire the amplifier the other way round.
    uint8_t tx = 0x80, rx = 0x20;
    if (variant == CYRF6936_BUYCHINA) {
        tx = 0x20;
        rx = 0x80;
    }
    CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? tx : mode == RX_EN ? rx : 0x00);
}

void CYRF_ConfigRFChannel(uint8_t ch)
{
    CYRF_WriteRegister(CYRF_00_CHANNEL, ch);
}

void CYRF_SetPower(uint8_t power)
{
    // Read, change, write: only the low three bits are power. With 0x0F in the register, power 3
    // gives 0x08 | 3 = 0x0B.
    uint8_t cfg = CYRF_ReadRegister(CYRF_03_TX_CFG) & ~0x07;
    CYRF_WriteRegister(CYRF_03_TX_CFG, cfg | (power & 0x07));
}

void CYRF_ConfigCRCSeed(uint16_t crc)
{
    CYRF_WriteRegister(CYRF_15_CRC_SEED_LSB, crc & 0xFF);
    CYRF_WriteRegister(CYRF_16_CRC_SEED_MSB, crc >> 8);
}

void CYRF_ConfigSOPCode(const uint8_t *sopcodes)
{
    // The caller must supply eight readable bytes; no length is passed along.
    write_register_multi(CYRF_22_SOP_CODE, sopcodes, 8);
}

void CYRF_ConfigDataCode(const uint8_t *datacodes, uint8_t len)
{
    write_register_multi(CYRF_23_DATA_CODE, datacodes, len);
}

void CYRF_WritePreamble(uint32_t preamble)
{
    cs_lo();
    PROTOSPI_xfer(CYRF_WRITE | CYRF_24_PREAMBLE);
    // Low byte first, and the top byte of the argument is dropped: 0x333302 goes out as 02, 33,
    // 33.
    PROTOSPI_xfer(preamble & 0xFF);
    PROTOSPI_xfer((preamble >> 8) & 0xFF);
    PROTOSPI_xfer((preamble >> 16) & 0xFF);
    cs_hi();
}

void CYRF_StartReceive()
{
    CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
}

void CYRF_ReadDataPacketLen(uint8_t *dpbuffer, uint8_t length)
{
    read_register_multi(CYRF_21_RX_BUFFER, dpbuffer, length);
}

int CYRF_ReadReceivedPacket(uint8_t *buf, uint8_t max)
{
    uint8_t r = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((r & 0x03) == 0x02)
        r |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((r & 0x07) != 0x02)      // not complete, or with an error
        return -1;
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    uint8_t len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    if (len > max)               // never copy more than the buffer holds
        return -1;
    CYRF_ReadDataPacketLen(buf, len);
    return len;
}

void CYRF_WriteDataPacketLen(const uint8_t *dpbuffer, uint8_t len)
{
    CYRF_WriteRegister(CYRF_01_TX_LENGTH, len);
    // Clears the transmit buffer before it is filled; the 0x80 written last starts the
    // transmission, so it must follow the data.
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x40);
    write_register_multi(CYRF_20_TX_BUFFER, dpbuffer, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x80);
}

void CYRF_WriteDataPacket(const uint8_t *dpbuffer)
{
    CYRF_WriteDataPacketLen(dpbuffer, CYRF_PACKET_LEN);
}

uint8_t CYRF_ReadRSSI(uint8_t dodummyread)
{
    if (dodummyread)
        CYRF_ReadRegister(CYRF_13_RSSI);
    uint8_t result = CYRF_ReadRegister(CYRF_13_RSSI);
    // With bit 7 set the value is read once more, without a further check. The result is always 0
    // to 31.
    if (result & 0x80)
        result = CYRF_ReadRegister(CYRF_13_RSSI);
    return result & 0x1F;
}

void CYRF_GetMfgData(uint8_t *data)
{
    if (Transmitter.txid) {
        MCU_SerialNumber(data, CYRF_MFG_ID_LEN);
        return;
    }
    // The id can be read only after 0xFF has been written to this register; the zero afterwards
    // switches the readout off again.
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0xFF);
    read_register_multi(CYRF_25_MFG_ID, data, CYRF_MFG_ID_LEN);
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0x00);
}

enum CYRF_PowerClass CYRF_MaxPower()
{
    return (Transmitter.module_poweramp & (1u << CYRF6936)) ? CYRF_PWR_100MW : CYRF_PWR_10MW;
}

#define NUM_RF_CHANNELS 80

void CYRF_FindBestChannels(uint8_t *channels, uint8_t len, uint8_t minspace, uint8_t min, uint8_t max)
{
    uint8_t rssi[NUM_RF_CHANNELS];
    if (min < 4)
        min = 4;
    if (max > NUM_RF_CHANNELS)
        max = NUM_RF_CHANNELS;
    if (min >= NUM_RF_CHANNELS)     // the first candidate must be a scanned channel
        min = NUM_RF_CHANNELS - 1;
    for (uint8_t k = 0; k < len; k++)
        channels[k] = 0;

    // The scan leaves the seed at zero and the chip tuned to the last scanned channel, so callers
    // must set both again for their own use. It blocks for more than 20 ms.
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000);
    for (uint8_t i = 0; i < NUM_RF_CHANNELS; i++) {
        CYRF_ConfigRFChannel(i);
        _usleep(270);
        // If the receiver is no longer armed, it is started again and one reading is thrown away
        // before the one that counts.
        if (!(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80)) {
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            _usleep(10);
            CYRF_ReadRegister(CYRF_13_RSSI);
            _usleep(15);
        }
        rssi[i] = CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F;
    }

    for (uint8_t k = 0; k < len; k++) {
        uint8_t best = min;
        for (uint8_t j = min; j < max; j++) {
            // Strictly less, so the lowest channel wins a tie. max itself is excluded. Once all
            // candidates are blocked, the pick stays at min and channels can repeat.
            if (rssi[j] < rssi[best])
                best = j;
        }
        channels[k] = best;
        // minspace channels below the pick (itself included), minspace - 1 above it
        for (int j = best - minspace; j < best + minspace; j++) {
            if (j >= 0 && j < NUM_RF_CHANNELS)
                rssi[j] = 0xFF;
        }
    }
    CYRF_SetTxRxMode(TX_EN);
}
