#pragma once
#include <stdint.h>
#include "config/tx_record.h"            // TxModule: CYRF6936 .. MULTIMOD, TX_MODULE_LAST
#include "target/common/emu/spi.h"

// The bus the chip drivers share: chip select and release of one module, the
// module switch in front of the chips, and the transceiver modes.

// Transceiver modes, shared by every chip driver.
enum TXRX_State { TXRX_OFF = 0, TX_EN = 1, RX_EN = 2 };

// A module's enable pin of this port is reached through the module switch.
#define SWITCH_MARKER MCU_PORT_SWITCH

extern const char *const MODULE_NAME[TX_MODULE_LAST];   // "CYRF6936" .. "MultiMod"

// Points the module switch at module (TX_MODULE_LAST: at none). 0 when no
// switch is fitted or it does not answer.
int PROTOCOL_SetSwitch(int module);
void PROTO_CS_LO(int module);
void PROTO_CS_HI(int module);
