// Weak stand-ins for the page-level dialogs the protocol framework and the
// telemetry alarms call, until the page layer lands.
#include <stdint.h>

__attribute__((weak)) void PAGE_ShowSafetyDialog() {}
__attribute__((weak)) void PAGE_ShowBindingDialog(uint8_t) {}
__attribute__((weak)) void PAGE_CloseBindingDialog() {}
__attribute__((weak)) void PAGE_ShowModuleDialog(const char **) {}
__attribute__((weak)) int PAGE_DialogVisible() { return 0; }
__attribute__((weak)) void PAGE_ShowTelemetryAlarm() {}
