// Weak stand-ins for functions the start-up and main loop call whose owners
// are still writing them; each goes once the real one lands.
#include <stdint.h>

__attribute__((weak)) void PAGE_Init(void) {}
__attribute__((weak)) void PAGE_Event(void) {}
__attribute__((weak)) void PAGE_Test(void) {}
__attribute__((weak)) int CYRF_MaxPower(void) { return 0; }
