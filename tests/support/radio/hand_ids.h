#pragma once
// Transmitter ids worked out in the tests, from the generator's definition
// (not the firmware's code): the step of the 32-bit LFSR (feedback taps
// 0x80200003, input bits entering complemented at bit 31, lowest bit first)
// and the serial number of a handset without txid.
#include <stdint.h>

namespace radio {

inline uint32_t hand_lfsr(uint32_t state, uint8_t in)
{
    for (int i = 0; i < 8; i++) {
        uint32_t bit = (in >> i) & 1u;
        uint32_t fed = (state & 1u) ? 0x80200003u : 0u;
        uint32_t entering = bit ? 0x7FFFFFFFu : 0xFFFFFFFFu;   // ~(bit << 31)
        state = (state >> 1) ^ fed ^ entering;
    }
    return state;
}

// The handset's serial number when the hardware file sets no txid.
static const uint8_t HAND_SERIAL[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                                        0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// Seed 0x7649ECA9, the serial number, the model's fixed id lowest byte
// first, then one more step with 0: the value the CC2500 protocols take
// their ids from.
inline uint32_t hand_serial_id(uint32_t fixed_id)
{
    uint32_t s = 0x7649ECA9u;
    for (uint8_t b : HAND_SERIAL)
        s = hand_lfsr(s, b);
    for (int i = 0; i < 4; i++)
        s = hand_lfsr(s, (uint8_t)(fixed_id >> (8 * i)));
    return hand_lfsr(s, 0);
}

}  // namespace radio
