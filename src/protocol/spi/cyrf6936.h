#pragma once
#include <stdint.h>
#include "protocol/spi/bus.h"     // TXRX_State

// CYRF6936 registers, with the address in the name.
enum CYRF_Register : uint8_t {
    CYRF_00_CHANNEL = 0x00,
    CYRF_01_TX_LENGTH = 0x01,
    CYRF_02_TX_CTRL = 0x02,
    CYRF_03_TX_CFG = 0x03,
    CYRF_04_TX_IRQ_STATUS = 0x04,
    CYRF_05_RX_CTRL = 0x05,
    CYRF_06_RX_CFG = 0x06,
    CYRF_07_RX_IRQ_STATUS = 0x07,
    CYRF_08_RX_STATUS = 0x08,
    CYRF_09_RX_COUNT = 0x09,
    CYRF_0A_RX_LENGTH = 0x0A,
    CYRF_0B_PWR_CTRL = 0x0B,
    CYRF_0C_XTAL_CTRL = 0x0C,
    CYRF_0D_IO_CFG = 0x0D,
    CYRF_0E_GPIO_CTRL = 0x0E,
    CYRF_0F_XACT_CFG = 0x0F,
    CYRF_10_FRAMING_CFG = 0x10,
    CYRF_11_DATA32_THOLD = 0x11,
    CYRF_12_DATA64_THOLD = 0x12,
    CYRF_13_RSSI = 0x13,
    CYRF_14_EOP_CTRL = 0x14,
    CYRF_15_CRC_SEED_LSB = 0x15,
    CYRF_16_CRC_SEED_MSB = 0x16,
    CYRF_17_TX_CRC_LSB = 0x17,
    CYRF_18_TX_CRC_MSB = 0x18,
    CYRF_19_RX_CRC_LSB = 0x19,
    CYRF_1A_RX_CRC_MSB = 0x1A,
    CYRF_1B_TX_OFFSET_LSB = 0x1B,
    CYRF_1C_TX_OFFSET_MSB = 0x1C,
    CYRF_1D_MODE_OVERRIDE = 0x1D,
    CYRF_1E_RX_OVERRIDE = 0x1E,
    CYRF_1F_TX_OVERRIDE = 0x1F,
    CYRF_20_TX_BUFFER = 0x20,
    CYRF_21_RX_BUFFER = 0x21,
    CYRF_22_SOP_CODE = 0x22,
    CYRF_23_DATA_CODE = 0x23,
    CYRF_24_PREAMBLE = 0x24,
    CYRF_25_MFG_ID = 0x25,
    CYRF_26_XTAL_CFG = 0x26,
    CYRF_27_CLK_OVERRIDE = 0x27,
    CYRF_28_CLK_EN = 0x28,
    CYRF_29_RX_ABORT = 0x29,
    CYRF_32_AUTO_CAL_TIME = 0x32,
    CYRF_35_AUTOCAL_OFFSET = 0x35,
    CYRF_39_ANALOG_CTRL = 0x39,
};

// Amplifier variant: high byte of the module's pin when reached through the switch.
enum CYRF6936_Variant { CYRF6936_VUZE = 0, CYRF6936_AWA24S = 1, CYRF6936_BUYCHINA = 2 };

// Power class of the fitted module: with its power amplifier 100 mW, else 10 mW.
enum CYRF_PowerClass { CYRF_PWR_100MW = 0, CYRF_PWR_10MW = 1 };

#define CYRF_PACKET_LEN 16         // the chip's transmit and receive buffers
#define CYRF_MFG_ID_LEN 6

void CYRF_WriteRegister(uint8_t address, uint8_t data);
uint8_t CYRF_ReadRegister(uint8_t address);
// The reset sequence for a fitted chip: 1 when the chip answers. (CYRF_Reset is
// the platform's module reset, which the protocols and the module check call.)
int CYRF_ChipReset();
void CYRF_SetTxRxMode(enum TXRX_State mode);
void CYRF_ConfigRFChannel(uint8_t ch);
void CYRF_SetPower(uint8_t power);
void CYRF_ConfigCRCSeed(uint16_t crc);
void CYRF_ConfigSOPCode(const uint8_t *sopcodes);
void CYRF_ConfigDataCode(const uint8_t *datacodes, uint8_t len);
void CYRF_WritePreamble(uint32_t preamble);
void CYRF_StartReceive();
void CYRF_ReadDataPacketLen(uint8_t *dpbuffer, uint8_t length);
// The packet the receiver took in, if it completed cleanly: the receive IRQ
// status (read a second time and the two combined when the first shows the
// completion without the error bit), the status cleared (0x80), then the byte
// count and, when it is at most max, that many bytes into buf. The count read; -1 when no packet completed
// without error or it was longer than max (nothing is read then).
int CYRF_ReadReceivedPacket(uint8_t *buf, uint8_t max);
void CYRF_WriteDataPacketLen(const uint8_t *dpbuffer, uint8_t len);
void CYRF_WriteDataPacket(const uint8_t *dpbuffer);
uint8_t CYRF_ReadRSSI(uint8_t dodummyread);
void CYRF_GetMfgData(uint8_t *data);
enum CYRF_PowerClass CYRF_MaxPower();   // by the CYRF6936 bit of module_poweramp
void CYRF_FindBestChannels(uint8_t *channels, uint8_t len, uint8_t minspace, uint8_t min, uint8_t max);
