#pragma once
#include <stdint.h>

// The starting points of the transmitter ids some protocols derive; the same
// handset and model give the same values at every start.

// 32 bits from the handset's serial number and the model's fixed id, the
// start of the FrSky and S-FHSS ids: the shared generator (rand32_r) from
// 0x7649ECA9 fed each serial number byte, then the four bytes of the fixed
// id, least significant first, then one step more.
uint32_t PROTO_SerialId(void);

// The generator state of the Hubsan session id and the Joysway id: from
// 0xB2C54A2F fed the four bytes of the fixed id, least significant first,
// when one is set, then four steps with 0.
uint32_t PROTO_FixedIdSeed(void);
