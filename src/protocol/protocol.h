#pragma once
#include <stdint.h>
#include "protocol/protocols.h"
#include "config/tx_record.h"     // TxModule: CYRF6936 .. MULTIMOD, TX_MODULE_LAST
#include "protocol/spi/bus.h"     // TXRX_State, MODULE_NAME, chip select and the module switch

// Commands every protocol entry point answers; unhandled commands return 0.
enum ProtoCmds : uint32_t {
    PROTOCMD_INIT = 0,
    PROTOCMD_DEINIT,
    PROTOCMD_BIND,
    PROTOCMD_CHECK_AUTOBIND,
    PROTOCMD_NUMCHAN,
    PROTOCMD_DEFAULT_NUMCHAN,
    PROTOCMD_CURRENT_ID,
    PROTOCMD_GETOPTIONS,
    PROTOCMD_SETOPTIONS,
    PROTOCMD_TELEMETRYSTATE,
    PROTOCMD_TELEMETRYTYPE,
    PROTOCMD_RESET,
};

// A protocol's single entry point: one command in, one pointer-sized value out.
typedef uintptr_t (*ProtoCmdFn)(enum ProtoCmds cmd);

// Answers to PROTOCMD_TELEMETRYSTATE.
#define PROTO_TELEM_UNSUPPORTED (-1)
#define PROTO_TELEM_OFF         0
#define PROTO_TELEM_ON          1

// proto_state flags (PROTOCOL_State).
#define PROTOSTATE_LOADED        0x01
#define PROTOSTATE_STARTED       0x02
#define PROTOSTATE_BINDING       0x04
#define PROTOSTATE_BIND_DIALOG   0x08
#define PROTOSTATE_MODULE_DIALOG 0x10

// Bind without a time limit (PROTOCOL_SetBindState, PROTOCOL_Binding).
#define PROTO_BIND_UNLIMITED 0xFFFFFFFFu
// Stick travel (percent of the raw range 20000) that counts as moved during a bind.
#define STICK_MOVEMENT 15

#define PROTO_MAP_LEN 5            // inputs in a channel order
#define PROTO_MAX_OPTS 5           // option groups a protocol may use
#define PROTO_MAX_CHANNELS 12

extern const char *const ProtocolNames[PROTOCOL_COUNT];
// Per protocol: its channel order (EATRG, TAERG, AETRG) or null.
extern const uint8_t *const ProtocolChannelMap[PROTOCOL_COUNT];
extern const uint8_t EATRG[PROTO_MAP_LEN];
extern const uint8_t TAERG[PROTO_MAP_LEN];
extern const uint8_t AETRG[PROTO_MAP_LEN];

// Life cycle (main loop).
void PROTOCOL_Load(int no_dlg);
void PROTOCOL_Init(uint8_t force);
void PROTOCOL_DeInit();
void PROTOCOL_Bind();
void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
uint8_t PROTOCOL_State();          // the PROTOSTATE_* flags

// Questions about the active protocol.
uint8_t PROTOCOL_AutoBindEnabled();
int PROTOCOL_NumChannels();
int PROTOCOL_DefaultNumChannels();
uint32_t PROTOCOL_CurrentID();
const char *const *PROTOCOL_GetOptions();
void PROTOCOL_SetOptions();
int PROTOCOL_GetTelemetryState();
int PROTOCOL_GetTelemetryType();
int PROTOCOL_HasModule(int idx);
int PROTOCOL_HasPowerAmp(int idx);
int PROTOCOL_MapChannel(int input, int default_ch);

// Binding and safety (SetBindState and SticksMoved may run in the tick).
void PROTOCOL_SetBindState(uint32_t msec);
uint32_t PROTOCOL_Binding();
int PROTOCOL_SticksMoved(int init);
uint8_t PROTOCOL_WaitingForSafe();
uint64_t PROTOCOL_CheckSafe();

// Option lists: groups of label, value strings, null; an empty group ends the list.
struct ProtoOption {
    const char *name;
    const char *const *values;     // the value strings of the group
    uint8_t count;                 // number of value strings
    uint8_t numeric;               // 1: min/max[/step]; 0: choice of values[0..count-1]
    int32_t min;
    int32_t max;
    uint16_t step;                 // single press
    uint16_t step_held;            // held press
};
int PROTOCOL_OptionCount(const char *const *opts);      // groups, at most PROTO_MAX_OPTS
int PROTOCOL_GetOption(const char *const *opts, int idx, struct ProtoOption *opt);  // 1 when found
int16_t PROTOCOL_ClampOption(const struct ProtoOption *opt, int32_t value);

// Entry points of the protocols built into this firmware, one per row of
// protocol_list.h. A NOT_BUILT row declares only PROTOCOL_NotBuilt, which is
// never defined nor used: its table slot is null (see protocol.cpp).
#define NOT_BUILT PROTOCOL_NotBuilt
#define PROTODEF(id, name, module, map, cmds) uintptr_t cmds(enum ProtoCmds cmd);
#include "protocol/protocol_list.h"
#undef PROTODEF
#undef NOT_BUILT
