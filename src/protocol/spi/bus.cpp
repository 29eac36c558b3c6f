// The RF module bus: chip select and release (with the settling delay a chip
// behind the module switch needs) and pointing the switch at a module.
#include "protocol/spi/bus.h"

const char *const MODULE_NAME[TX_MODULE_LAST] = { "CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod" };

int PROTOCOL_SetSwitch(int module)
{
    if (!Transmitter.module_enable[MULTIMOD].port)
        return 0;
    uint8_t csn = SPI_ProtoGetPinConfig(module, CSN_PIN);
    return SPI_ConfigSwitch(0x0F, csn ^ 0x0F);
}

static void settle(int module)
{
    if (module < 0 || module >= TX_MODULE_LAST)
        return;
    if (Transmitter.module_enable[MULTIMOD].port && Transmitter.module_enable[module].port == SWITCH_MARKER) {
        for (volatile int i = 0; i < 20; i++) {
        }
    }
}

void PROTO_CS_LO(int module)
{
    settle(module);
    SPI_TraceSelect(module);
}

void PROTO_CS_HI(int module)
{
    SPI_TraceRelease(module);
    settle(module);
}
