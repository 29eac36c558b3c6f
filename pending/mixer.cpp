// Weak stand-ins for functions the mixer calls whose owners are still writing
// them; removed as the real ones land.
#include <stdint.h>
#include "config/model_record.h"

__attribute__((weak)) int CURVE_Evaluate(int xval, const struct Curve *) { return xval; }
__attribute__((weak)) int get_trim(unsigned) { return 0; }
__attribute__((weak)) int32_t CHAN_ReadInput(int) { return 0; }
__attribute__((weak)) void MUSIC_Play(uint16_t) {}
