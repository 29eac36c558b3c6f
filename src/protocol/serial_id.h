#pragma once
#include <stdint.h>

// 32 bits from the handset's serial number and the model's fixed id, the
// start of the FrSky and S-FHSS transmitter ids: the shared generator
// (rand32_r) from 0x7649ECA9 fed each serial number byte, then the four bytes
// of the fixed id, least significant first, then one step more. The same
// handset and model give the same id at every start.
uint32_t PROTO_SerialId(void);
