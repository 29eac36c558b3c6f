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

enum PinConfigState { CSN_PIN = 0, ENABLED_PIN = 1, DISABLED_PIN = 2, RESET_PIN = 3 };

void SPI_ProtoInit(void);
uint8_t PROTOSPI_xfer(uint8_t byte);    // echoes byte
uint8_t PROTOSPI_read3wire(void);       // 0
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);        // 1
int SPI_ProtoGetPinConfig(int module, int state);                 // 0
void SPI_AVRProgramInit(void);
int CYRF_Reset(void);                   // 1: the module answered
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
