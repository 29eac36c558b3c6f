#pragma once
#include <stdint.h>

// Moves everything in the model that refers to output channels 1-5 from the
// channel order `oldmap` (five input numbers, e.g. EATRG) to the order of the
// model's current protocol. Nothing happens when either order is missing or
// both are the same.
void RemapChannelsForProtocol(const uint8_t *oldmap);
