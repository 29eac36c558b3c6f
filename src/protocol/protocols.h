#pragma once
#include <stdint.h>

// Protocol identifiers, in the order the module check tries them and the
// protocol selector lists them (one row each in protocol/protocol_list.h).
// Stored in model files by name only.
enum Protocols : uint32_t {
#define PROTODEF(id, name, module, map, cmds) id,
#include "protocol/protocol_list.h"
#undef PROTODEF
    PROTOCOL_COUNT
};
static_assert(PROTOCOL_NONE == 0, "None is the first protocol");
static_assert(PROTOCOL_TESTRF == 45, "protocol ids are fixed");
