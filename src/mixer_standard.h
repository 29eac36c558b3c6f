#pragma once
#include <stdint.h>
#include "config/model_record.h"

// The standard (helicopter) mixer mode: a fixed layout in which each function
// is a known set of mixer lines selected by a function switch.

enum FunctionSwitch {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST
};

// Roles of the standard layout: mixer destinations (0-11 output channels,
// 12-21 virtual channels) and the function switches (source numbers).
struct MappedSimpleChannels {
    uint8_t aile;
    uint8_t elev;
    uint8_t throttle;
    uint8_t rudd;
    uint8_t pitch;
    uint8_t gear;
    uint8_t aux2;
    uint8_t actual_aile;
    uint8_t actual_elev;
    uint8_t switches[SWITCHFUNC_LAST];
};
extern struct MappedSimpleChannels mapped_std_channels;

// After every model or template load; nothing in the advanced mode.
void STDMIXER_Preset(void);
// Moves the roles to the current protocol's channel order.
void STDMIXER_SetChannelOrderByProtocol(void);
// Function switches from the model's lines (presets where no line has one).
void STDMIXER_InitSwitches(void);
// Rewrites every function's lines to follow its function switch.
void STDMIXER_SaveSwitches(void);
// Rewrites the lines of dest: one line per position of the switch of slot
// switch_type; thold_sw non-zero keeps a throttle-hold line last.
void save_switch(int dest, enum FunctionSwitch switch_type, int thold_sw);
bool STDMIXER_ValidateTraditionModel(void);
const char *STDMIXER_ModeName(int mode);   // "Advanced" for 1, else "Standard"
