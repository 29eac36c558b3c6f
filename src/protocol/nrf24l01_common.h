#pragma once
// What the nRF24L01 protocols share: output channels read as pulse values or
// on a linear scale, the transmitter-id generator, the power write that
// follows the model, the BK2421 check that ends their set-up, the start of
// the XN297 protocols' set-up, and the commands they all answer alike.
#include <stdint.h>
#include "protocol/protocol.h"

// ---------------------------------------------------------------- channels
// Output channel ch (1-based, 1 .. NUM_OUT_CHANNELS) clamped to +-10000.
int32_t NRFPROTO_Channel(int ch);
// The channel as a servo pulse: 1000 .. 2000 us, 1500 at centre.
uint16_t NRFPROTO_Pulse(int ch);
// The channel clamped, then mapped linearly from -10000 .. +10000 onto
// a .. b, truncating toward zero; b below a reverses the stick.
int32_t NRFPROTO_Scale(int ch, int32_t a, int32_t b);
// The same for a value that is not clamped first.
int32_t NRFPROTO_ScaleValue(int32_t value, int32_t a, int32_t b);
// bit when output channel ch is above 0, else 0.
uint8_t NRFPROTO_Flag(int ch, uint8_t bit);

// -------------------------------------------------------------------- ids
#define NRFPROTO_ID_SEED 0xB2C54A2Fu
// The generator state ids derive from: seed stepped (rand32_r) with the four
// bytes of the model's fixed_id, lowest first (skipped when it is 0), then
// zero_steps times with 0.
uint32_t NRFPROTO_IdState(uint32_t seed = NRFPROTO_ID_SEED, int zero_steps = 4);

// ------------------------------------------------------------------ power
// Writes the model's power now and remembers it (the set-up's power write).
void NRFPROTO_SetPower();
// Writes the model's power when it differs from the one last written, so a
// change on the model page reaches the chip while the protocol runs.
void NRFPROTO_WritePower();

// ------------------------------------------------------------- set-up ends
// The bank switch with bank-1 set bank1 (BK2421_SET_* of nrf24l01.h),
// reporting "nRF24L01 detected" when no BK2421 answers. 1 for a BK2421.
int NRFPROTO_DetectBK2421(uint16_t bank1);
// The first part of an XN297 protocol's set-up: initialise, transmit mode,
// the XN297 transmit address (and receive address when with_rx), flush both
// FIFOs, clear the interrupt flags, no auto-acknowledge, pipe 0 only.
void NRFPROTO_XN297Begin(const uint8_t *addr, uint8_t len, int with_rx);

// --------------------------------------------------------------- commands
struct NrfProtoFacts {
    uint8_t max_channels;
    uint8_t default_channels;
    uint8_t autobind;                 // PROTOCMD_CHECK_AUTOBIND
    const char *const *options;       // PROTOCMD_GETOPTIONS, or null
};
// The model's channel count clamped to 1 .. facts->max_channels.
uint8_t NRFPROTO_NumChannels(const struct NrfProtoFacts *facts);
// Option idx of the model clamped to 0 .. max (a hand-edited value stays in range).
uint8_t NRFPROTO_Option(int idx, uint8_t max);
// Every command but PROTOCMD_INIT and PROTOCMD_BIND (which start the protocol
// and stay with it): stop and reset give 1 when the chip resets, else -1;
// the current id is fixed_id; no telemetry; the facts; others 0.
uintptr_t NRFPROTO_Cmds(enum ProtoCmds cmd, const struct NrfProtoFacts *facts);
