// Protocol framework: the table of protocols, the life cycle of the active
// one (load, safety check, start, bind, stop), the module check and the
// three dialogs the main loop drives.
#include <string.h>
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "telemetry.h"
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"   // CHAN_ReadInput
#include "music.h"
#include "notify.h"

#define NUM_PROTOCOLS ((int)PROTOCOL_COUNT)

const uint8_t EATRG[PROTO_MAP_LEN] = { INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_HOLD1 };
const uint8_t TAERG[PROTO_MAP_LEN] = { INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_HOLD1 };
const uint8_t AETRG[PROTO_MAP_LEN] = { INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_HOLD1 };

// The tables below are expanded from protocol_list.h, one row per protocol
// id, so none of them can miss a row. A null entry point (NOT_BUILT, and
// "None") is a protocol not built into this firmware: it is treated exactly
// as a protocol whose RF module is absent.
#define NO_MAP nullptr
#define NOT_BUILT nullptr

// One row per protocol id. A row whose entry point is null (other than
// "None") is a protocol not built into this firmware: it is treated exactly
// as a protocol whose RF module is absent.
struct ProtoDef {
    // TX_MODULE_LAST marks a protocol that needs no RF module.
    uint8_t module;
    ProtoCmdFn cmds;
};

const char *const ProtocolNames[PROTOCOL_COUNT] = {
#define PROTODEF(id, name, module, map, cmds) name,
#include "protocol/protocol_list.h"
#undef PROTODEF
};

const uint8_t *const ProtocolChannelMap[PROTOCOL_COUNT] = {
#define PROTODEF(id, name, module, map, cmds) map,
#include "protocol/protocol_list.h"
#undef PROTODEF
};

static const ProtoDef protocols[PROTOCOL_COUNT] = {
#define PROTODEF(id, name, module, map, cmds) { module, cmds },
#include "protocol/protocol_list.h"
#undef PROTODEF
};

#undef NO_MAP
#undef NOT_BUILT

// Null while no protocol is loaded, or when the selected one has no module or is not built in.
static ProtoCmdFn PROTO_Cmds;
static volatile uint8_t proto_state;
// Clock time at which binding ends, or PROTO_BIND_UNLIMITED.
static volatile uint32_t bind_time;
static int32_t ele_start, ail_start;
static const char *missing_modules[TX_MODULE_LAST];   // shown by the module dialog

static int get_module(int idx)
{
    // An id out of range is treated like a protocol without a module.
    return idx >= 0 && idx < NUM_PROTOCOLS ? (int)protocols[idx].module : (int)TX_MODULE_LAST;
}

static int is_built(int idx)
{
    // "None" and ids out of range count as built, so PROTOCOL_HasModule accepts them.
    return idx <= 0 || idx >= NUM_PROTOCOLS || protocols[idx].cmds != nullptr;
}

// Does not test for null; callers check PROTO_Cmds first.
static intptr_t proto_cmd(ProtoCmds cmd)
{
    return (intptr_t)PROTO_Cmds(cmd);
}

static int active()
{
    return Model.protocol != PROTOCOL_NONE && PROTO_Cmds;
}

uint8_t PROTOCOL_State() { return proto_state; }

int PROTOCOL_HasModule(int idx)
{
    if (!is_built(idx))
        return 0;
    int m = get_module(idx);
    // Port 0 means the module is absent; PROTOCOL_InitModules writes it when a probe fails.
    return m == TX_MODULE_LAST || Transmitter.module_enable[m].port != 0;
}

int PROTOCOL_HasPowerAmp(int idx)
{
    int m = get_module(idx);
    return m != TX_MODULE_LAST && (Transmitter.module_poweramp & (1 << m)) != 0;
}

void PROTOCOL_Load(int no_dlg)
{
    (void)no_dlg;   // unused: loading never raises a dialog
    if (!PROTOCOL_HasModule(Model.protocol)) {
        PROTO_Cmds = nullptr;
        tfp_printf("Module is not defined!\n");
        return;
    }
    PROTO_Cmds = Model.protocol < PROTOCOL_COUNT ? protocols[Model.protocol].cmds : nullptr;
    PROTOCOL_SetSwitch(get_module(Model.protocol));
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        memset((void *)&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

// Stops whatever PROTO_Cmds points to now, so it has to run before PROTOCOL_Load replaces the
// pointer.
void PROTOCOL_DeInit()
{
    CLOCK_StopTimer();
    if (active())
        proto_cmd(PROTOCMD_DEINIT);
    proto_state = 0;
}

// Without force, the start waits for the module dialog to close and for the safety check to pass;
// force skips both.
void PROTOCOL_Init(uint8_t force)
{
    if (!force && (proto_state & PROTOSTATE_MODULE_DIALOG))
        return;
    PROTOCOL_DeInit();
    PROTOCOL_Load(0);
    proto_state = PROTOSTATE_LOADED;
    // Leaves LOADED set without STARTED, the state PROTOCOL_WaitingForSafe reports. Another call
    // is needed to start.
    if (!force && PROTOCOL_CheckSafe())
        return;
    proto_state |= PROTOSTATE_STARTED;
    if (active())
        proto_cmd(PROTOCMD_INIT);
    else
        CLOCK_StopTimer();
}

void PROTOCOL_Bind()
{
    if (!(proto_state & PROTOSTATE_LOADED))
        PROTOCOL_Init(0);
    // If the safety check held the start back, no bind command is sent.
    if ((proto_state & PROTOSTATE_STARTED) && active())
        proto_cmd(PROTOCMD_BIND);
}

uint8_t PROTOCOL_AutoBindEnabled()
{
    return PROTO_Cmds ? (uint8_t)proto_cmd(PROTOCMD_CHECK_AUTOBIND) : 1;
}

static int clamp_channels(intptr_t n)
{
    return n > PROTO_MAX_CHANNELS ? PROTO_MAX_CHANNELS : (int)n;
}

int PROTOCOL_NumChannels()
{
    return PROTO_Cmds ? clamp_channels(proto_cmd(PROTOCMD_NUMCHAN)) : PROTO_MAX_CHANNELS;
}

int PROTOCOL_DefaultNumChannels()
{
    return PROTO_Cmds ? clamp_channels(proto_cmd(PROTOCMD_DEFAULT_NUMCHAN)) : PROTO_MAX_CHANNELS;
}

uint32_t PROTOCOL_CurrentID()
{
    return PROTO_Cmds ? (uint32_t)proto_cmd(PROTOCMD_CURRENT_ID) : 0;
}

const char *const *PROTOCOL_GetOptions()
{
    return PROTO_Cmds ? (const char *const *)PROTO_Cmds(PROTOCMD_GETOPTIONS) : nullptr;
}

void PROTOCOL_SetOptions()
{
    if (PROTO_Cmds)
        proto_cmd(PROTOCMD_SETOPTIONS);
}

int PROTOCOL_GetTelemetryState()
{
    return PROTO_Cmds ? (int)proto_cmd(PROTOCMD_TELEMETRYSTATE) : PROTO_TELEM_UNSUPPORTED;
}

int PROTOCOL_GetTelemetryType()
{
    return PROTO_Cmds ? (int)proto_cmd(PROTOCMD_TELEMETRYTYPE) : TELEM_VUZE;
}

// A time of 0 ends binding; any other value starts it, so 5000 sets the deadline 5 seconds from
// now.
void PROTOCOL_SetBindState(uint32_t msec)
{
    if (msec) {
        bind_time = msec == PROTO_BIND_UNLIMITED ? PROTO_BIND_UNLIMITED : CLOCK_getms() + msec;
        proto_state |= PROTOSTATE_BINDING;
        // Records the stick positions that later calls with 0 compare against.
        PROTOCOL_SticksMoved(1);
    } else {
        proto_state &= ~PROTOSTATE_BINDING;
    }
}

uint32_t PROTOCOL_Binding()
{
    if (!(proto_state & PROTOSTATE_BINDING))
        return 0;
    if (bind_time == PROTO_BIND_UNLIMITED)
        return PROTO_BIND_UNLIMITED;
    int32_t left = (int32_t)(bind_time - CLOCK_getms());
    // Past the deadline this still returns 1, not 0: binding ends when PROTOCOL_SetBindState(0)
    // clears the bit, not by time alone.
    return left > 0 ? (uint32_t)left : 1;
}

int PROTOCOL_SticksMoved(int init)
{
    int32_t ele = CHAN_ReadInput(MIXER_MapChannel(INP_ELEVATOR));
    int32_t ail = CHAN_ReadInput(MIXER_MapChannel(INP_AILERON));
    if (init) {
        ele_start = ele;
        ail_start = ail;
        return 0;
    }
    // The travel of both sticks is added up, so 600 on one and 500 on the other make 1100; a
    // STICK_MOVEMENT of 5 would set the limit at 1000.
    int32_t moved = (ele_start > ele ? ele_start - ele : ele - ele_start)
                  + (ail_start > ail ? ail_start - ail : ail - ail_start);
    return moved > STICK_MOVEMENT * 20000 / 100;
}

uint8_t PROTOCOL_WaitingForSafe()
{
    return (proto_state & (PROTOSTATE_LOADED | PROTOSTATE_STARTED)) == PROTOSTATE_LOADED;
}

int PROTOCOL_MapChannel(int input, int default_ch)
{
    // The unsigned cast rejects negative ids together with those that are too large.
    const uint8_t *map = (uint32_t)Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
    if (map) {
        for (int k = 0; k < PROTO_MAP_LEN; k++) {
            // The throttle gives NUM_TX_INPUTS + 0 under TAERG and NUM_TX_INPUTS + 2 under AETRG.
            if (map[k] == input)
                return NUM_TX_INPUTS + k;
        }
    }
    return default_ch;
}

// Returns one bit for each source that fails its rule, bit i for Model.safety[i]; 0 lets
// PROTOCOL_Init go on to start.
uint64_t PROTOCOL_CheckSafe()
{
    uint64_t unsafe = 0;
    for (int i = 0; i < NUM_SOURCES; i++) {
        uint8_t safety = Model.safety[i];
        if (safety == SAFE_NONE)
            continue;
        // 0-based source index: 0-13 inputs, 14-25 output channels, then
        // virtual channels and trainer inputs. Entry 0 is the throttle channel.
        int idx = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, NUM_TX_INPUTS + 2) : i - 1;
        // The mixer's source value covers every source kind; asking the limit
        // stage for a virtual channel or trainer input would index past the
        // 12 channel limits.
        int value = MIXER_GetSourceVal(idx + 1, APPLY_SAFETY) / 100;
        // The division drops the fraction: -9850 becomes -98 and fails SAFE_MIN, while -9900
        // becomes -99 and passes. SAFE_ZERO accepts anything from -199 to 199.
        if ((safety == SAFE_MIN && value >= -98)
            || (safety == SAFE_ZERO && (value < -1 || value > 1))
            || (safety == SAFE_MAX && value <= 98))
            unsafe |= (uint64_t)1 << i;
    }
    return unsafe;
}

void PROTOCOL_CheckDialogs()
{
    if (proto_state & PROTOSTATE_MODULE_DIALOG) {
        if (!NOTIFY_DialogVisible()) {
            proto_state &= ~PROTOSTATE_MODULE_DIALOG;
            PROTOCOL_Init(0);
        }
        return;
    }
    if (PROTOCOL_WaitingForSafe()) {
        NOTIFY_ShowSafetyDialog();
        return;
    }
    if (PROTOCOL_Binding()) {
        NOTIFY_ShowBindingDialog(proto_state & PROTOSTATE_BIND_DIALOG);
        proto_state |= PROTOSTATE_BIND_DIALOG;
        return;
    }
    if (proto_state & PROTOSTATE_BIND_DIALOG) {
        NOTIFY_CloseBindingDialog();
        MUSIC_Play(MUSIC_DONE_BINDING);
        proto_state &= ~PROTOSTATE_BIND_DIALOG;
    }
}

void PROTOCOL_InitModules()
{
    int missing = 0;
    memset(missing_modules, 0, sizeof(missing_modules));
    PROTOCOL_SetSwitch(TX_MODULE_LAST);
    Protocols own = Model.protocol;
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        if (!Transmitter.module_enable[m].port)
            continue;
        for (int j = PROTOCOL_NONE + 1; j < NUM_PROTOCOLS; j++) {
            if (get_module(j) != m || !is_built(j))
                continue;
            Model.protocol = (Protocols)j;
            PROTOCOL_Load(1);
            if (!PROTO_Cmds)
                continue;
            intptr_t res = proto_cmd(PROTOCMD_RESET);
            if (res == 0)
                continue;           // this protocol cannot tell: ask the next one
            if (res < 0) {
                missing_modules[m] = MODULE_NAME[m];
                missing = 1;
                if (!(Transmitter.extra_hardware & FORCE_MODULES))
                    Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    if (Transmitter.module_enable[MULTIMOD].port && !PROTOCOL_SetSwitch(TX_MODULE_LAST)) {
        missing_modules[MULTIMOD] = MODULE_NAME[MULTIMOD];
        missing = 1;
    }
    // Load the model's own protocol again, so that its commands, telemetry
    // type and later stop go to it and not to the last protocol probed.
    Model.protocol = own;
    PROTOCOL_Load(1);
    if (missing) {
        proto_state |= PROTOSTATE_MODULE_DIALOG;
        NOTIFY_ShowModuleDialog(missing_modules);
    } else {
        PROTOCOL_Init(0);
    }
}

// ---------------------------------------------------------------- options

static const char *const *find_group(const char *const *opts, int idx)
{
    if (!opts)
        return nullptr;
    // Each group is a name, its values and a null, and a further null ends the list. In "Freq",
    // "0", "100", null, "Mode", "A", "B", null, null, index 1 gives the pointer to "Mode".
    for (int g = 0; g < PROTO_MAX_OPTS && *opts; g++) {
        if (g == idx)
            return opts;
        while (*opts)
            opts++;
        opts++;
    }
    return nullptr;
}

int PROTOCOL_OptionCount(const char *const *opts)
{
    int count = 0;
    while (count < PROTO_MAX_OPTS && find_group(opts, count))
        count++;
    return count;
}

// Returns 0 if there is no such group. The name and values point into the protocol's own list and
// are not copied.
int PROTOCOL_GetOption(const char *const *opts, int idx, struct ProtoOption *opt)
{
    const char *const *group = find_group(opts, idx);
    if (!group)
        return 0;
    memset(opt, 0, sizeof(*opt));
    opt->name = group[0];
    opt->values = group + 1;
    while (opt->values[opt->count] && opt->count < 255)
        opt->count++;
    if (opt->count < 2)
        return 1;
    int32_t min = exact_atoi(opt->values[0]);
    int32_t max = exact_atoi(opt->values[1]);
    int32_t step = opt->count == 3 ? exact_atoi(opt->values[2]) : 0;
    // Two or three values form a range unless both limits parse as 0 or the third value does;
    // otherwise they are choices picked by index. "0", "100" is a range with step 1.
    if ((min || max) && (opt->count == 2 || (opt->count == 3 && step))) {
        opt->numeric = 1;
        opt->min = min;
        opt->max = max;
        // The third value packs two steps, the normal one in the low 16 bits and the held one
        // above: 655361 (0x000A0001) gives 1 and 10, a plain 5 gives 5 for both.
        opt->step = (step & 0xFFFF) ? (step & 0xFFFF) : 1;
        opt->step_held = ((uint32_t)step >> 16) ? ((uint32_t)step >> 16) : opt->step;
    }
    return 1;
}

int16_t PROTOCOL_ClampOption(const struct ProtoOption *opt, int32_t value)
{
    // For a list of choices the value is an index, so three choices allow 0 to 2 and an empty list
    // just 0.
    int32_t lo = 0, hi = opt->count ? opt->count - 1 : 0;
    if (opt->numeric) {
        lo = opt->min;
        hi = opt->max;
    }
    if (value > hi)
        value = hi;
    if (value < lo)
        value = lo;
    // The limits themselves may exceed 16 bits; without this the cast would wrap, turning 40000
    // into -25536 instead of 32767.
    if (value > INT16_MAX)
        value = INT16_MAX;
    if (value < INT16_MIN)
        value = INT16_MIN;
    return (int16_t)value;
}
