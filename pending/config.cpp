// Weak placeholders for what the config unit calls before its owners land.
#include <stdint.h>

// Page table (pages).
static const char *const page_names[30] = {
    "Main page", "Main menu", "Model menu", "Transmitter menu", "USB", "About Ostrevane",
    "Model setup", "Mixer", "Timers", "Telemetry config", "Trims", "Main page config",
    "Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test", "Welcome",
    "", "", "", "", "", "", "", "", "", "", "", "", "",
};
__attribute__((weak)) const char *PAGE_GetName(int id) { return (id >= 0 && id < 30) ? page_names[id] : ""; }
__attribute__((weak)) int PAGE_GetNumPages(void) { return 30; }
// Standard mixer.
__attribute__((weak)) void STDMIXER_Preset(void) {}
__attribute__((weak)) void STDMIXER_SetChannelOrderByProtocol(void) {}
