// The handset's name, serial number and flash id.
#include "target/common/emu/identity.h"

#include <string.h>

#include "config/tx_record.h"
#include "misc.h"

// Gives the handset a constant name and flash id, and a serial number generated from
// Transmitter.txid. Requested lengths are capped at 12, and a zero or negative length leaves the
// caller's buffer untouched.
static const char tx_name[] = "RADI-7z-Iro";
static const uint8_t fixed_serial[SERIAL_NUMBER_LEN] = {
    0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
};
#define SERIAL_SEED 0x4D3AB5D0u
#define FLASH_ID 0x12345678u

void TxName(uint8_t *var, int len)
{
    if (len > TXNAME_MAX)
        len = TXNAME_MAX;
    if (len <= 0)
        return;
    // At length 12 all 11 characters of the name fit with the terminator.
    strlcpy((char *)var, tx_name, (size_t)len);
}

void MCU_SerialNumber(uint8_t *var, int len)
{
    if (len > SERIAL_NUMBER_LEN)
        len = SERIAL_NUMBER_LEN;
    if (len <= 0)
        return;
    uint32_t txid = Transmitter.txid;
    if (txid == 0) {
        memcpy(var, fixed_serial, (size_t)len);
        return;
    }
    uint32_t seed = SERIAL_SEED;
    // The id is fed in low byte first: 0x11223344 goes in as 0x44, 0x33, 0x22, 0x11.
    for (int i = 0; i < 4; i++)
        rand32_r(&seed, (uint8_t)(txid >> (8 * i)));
    uint8_t serial[SERIAL_NUMBER_LEN];
    rand32_r(&seed, 0);   // the first word is not used
    for (int w = 0; w < 3; w++) {
        uint32_t word = rand32_r(&seed, 0);
        // Shifting out the bytes keeps the serial independent of the host's byte order.
        for (int b = 0; b < 4; b++)
            serial[w * 4 + b] = (uint8_t)(word >> (8 * b));
    }
    memcpy(var, serial, (size_t)len);
}

uint32_t SPIFlash_ReadID(void)
{
    return FLASH_ID;
}
