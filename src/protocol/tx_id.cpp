// The transmitter ids some protocols derive. See tx_id.h.
#include "protocol/tx_id.h"

#include "config/model_record.h"
#include "misc.h"
#include "target/common/emu/identity.h"

#define ID_SEED 0x7649ECA9u

uint32_t PROTO_SerialId(void)
{
    uint32_t seed = ID_SEED;
    uint8_t serial[SERIAL_NUMBER_LEN];
    MCU_SerialNumber(serial, SERIAL_NUMBER_LEN);
    for (uint8_t b : serial)
        rand32_r(&seed, b);
    for (int shift = 0; shift < 32; shift += 8)
        rand32_r(&seed, (uint8_t)(Model.fixed_id >> shift));
    return rand32_r(&seed, 0);
}

uint32_t PROTO_FixedIdSeed(void)
{
    uint32_t seed = 0xB2C54A2F;
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&seed, (Model.fixed_id >> (8 * i)) & 0xFF);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&seed, 0);
    return seed;
}
