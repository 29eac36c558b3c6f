// Weak stand-ins for functions the start-up and main loop call whose owners
// are still writing them; each goes once the real one lands.
#include <stdint.h>

// Banner: the CYRF6936 driver's power class (0: 100 mW).
__attribute__((weak)) int CYRF_MaxPower(void) { return 0; }
