#pragma once
#include <stdint.h>

// The handset's name, serial number and flash id.

#define TXNAME_MAX 12
#define SERIAL_NUMBER_LEN 12

void TxName(uint8_t *var, int len);           // "RADI-7z-Iro" cut to min(len, 12) - 1, NUL-terminated
void MCU_SerialNumber(uint8_t *var, int len); // min(len, 12) bytes, derived from Transmitter.txid
uint32_t SPIFlash_ReadID(void);
