// Weak stand-ins for platform functions the utilities call, until their
// owners' units exist.
#include <stdint.h>
#include <stdlib.h>

#include "target/common/emu/gui_state.h"
#include "target/common/emu/periph.h"
#include "target/common/emu/power.h"

__attribute__((weak)) uint32_t ScanButtons(void) { return 0; }
__attribute__((weak)) int PWR_CheckPowerSwitch(void) { return 1; }
__attribute__((weak)) void PWR_Shutdown(void) { exit(0); }
__attribute__((weak)) void USB_Enable(unsigned, unsigned) {}

// Pages (until pages/128x64x1/pages.h exists).
__attribute__((weak)) void PAGE_Test(void) {}
__attribute__((weak)) void PAGE_ShowLowBattDialog(void) {}

// Model store (battery watch saves at the critical level).
#include "config/model.h"
__attribute__((weak)) int CONFIG_SaveModelIfNeeded(void) { return 0; }
