// Weak stand-in for the telemetry page's reaction to alarms 4-6, which the
// telemetry alarms call, until the telemetry pages land.
__attribute__((weak)) void PAGE_ShowTelemetryAlarm() {}
