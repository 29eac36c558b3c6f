// Weak placeholders for what the config unit calls before its owners land.

// Standard mixer.
__attribute__((weak)) void STDMIXER_Preset(void) {}
__attribute__((weak)) void STDMIXER_SetChannelOrderByProtocol(void) {}
