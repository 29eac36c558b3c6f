#pragma once
#include <stdint.h>

// The SPI bus to the RF modules, their resets and enable pins.

// Every byte exchanged, and every chip select and release, can be handed to a
// trace sink (null: no tracing). module is the TxModule index; a byte sent
// outside a chip select carries SPI_NO_MODULE.
enum SPI_TraceEvent { SPI_TRACE_BYTE = 0, SPI_TRACE_SELECT = 1, SPI_TRACE_RELEASE = 2 };
#define SPI_NO_MODULE (-1)
typedef void (*SPI_TraceSink_t)(enum SPI_TraceEvent event, int module, uint8_t byte);
extern SPI_TraceSink_t SPI_TraceSink;

// The protocol framework's chip select and release (PROTO_CS_LO, PROTO_CS_HI)
// report here, so the trace knows which chip a byte went to.
void SPI_TraceSelect(int module);
void SPI_TraceRelease(int module);

// Scripted bus: a responder, when set, decides the byte every PROTOSPI_xfer
// and PROTOSPI_read3wire returns (tests script their chips with it; the
// desktop build answers VUZE telemetry with one). Null: each transfer echoes
// its byte and a three-wire read gives 0. A responder runs in the tick with
// the protocol: no locks, no allocation, no stdio.
struct SPI_Exchange {
    int module;            // the selected TxModule, SPI_NO_MODULE outside a select
    uint16_t position;     // byte index since the select: 0 is the command or address byte
    uint8_t first;         // the transaction's first byte (at position 0: the byte sent)
    uint8_t sent;          // the byte sent; 0 for a three-wire read
    uint8_t three_wire;    // 1: PROTOSPI_read3wire
};
typedef uint8_t (*SPI_Responder_t)(const struct SPI_Exchange *x);
extern SPI_Responder_t SPI_Responder;
// The byte the bus gives without a responder: the echo, or 0 for a three-wire read.
uint8_t SPI_DefaultAnswer(const struct SPI_Exchange *x);
// Results of the module resets (CYRF_Reset, A7105_Reset, CC2500_Reset; module
// is the TxModule) and of SPI_ConfigSwitch. Null: 1, the module answered.
typedef int (*SPI_ResetResponder_t)(int module);
extern SPI_ResetResponder_t SPI_ResetResponder;
typedef int (*SPI_SwitchResponder_t)(unsigned csn_high, unsigned csn_low);
extern SPI_SwitchResponder_t SPI_SwitchResponder;

enum PinConfigState { CSN_PIN = 0, ENABLED_PIN = 1, DISABLED_PIN = 2, RESET_PIN = 3 };

void SPI_ProtoInit(void);
uint8_t PROTOSPI_xfer(uint8_t byte);    // echoes byte, unless a responder answers
uint8_t PROTOSPI_read3wire(void);       // 0, unless a responder answers
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);        // 1, unless scripted
int SPI_ProtoGetPinConfig(int module, int state);                 // 0
void SPI_AVRProgramInit(void);
int CYRF_Reset(void);                   // 1: the module answered (unless scripted)
int A7105_Reset(void);
int CC2500_Reset(void);

// Module pins in Transmitter.module_enable: port A..E coded 0xAAAAAAAA..0xEEEEEEEE,
// G 0xABCDEFAB, switch (F, S) 0xFFFFFFFF with a raw pin number; else pin = 1 << n.
#define MCU_PORT_A 0xAAAAAAAAu
#define MCU_PORT_G 0xABCDEFABu
#define MCU_PORT_SWITCH 0xFFFFFFFFu
struct mcu_pin;
void MCU_InitModules(void);
int MCU_SetPin(struct mcu_pin *port, const char *name);   // 1 when the name was taken
