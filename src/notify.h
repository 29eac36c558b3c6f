#pragma once
#include <stdint.h>

// What the protocol, telemetry and battery modules tell the user interface:
// dialogs to raise and pages to leave. The pages register their handlers at
// start-up; until then (and in tests that run no pages) each call does
// nothing and NOTIFY_DialogVisible answers 0.

struct NotifyHandlers {
    int (*dialog_visible)(void);
    void (*show_safety_dialog)(void);
    void (*show_binding_dialog)(uint8_t update);
    void (*close_binding_dialog)(void);
    void (*show_module_dialog)(const char **missing);   // TX_MODULE_LAST names, set when missing
    void (*show_lowbatt_dialog)(void);
    void (*show_telemetry_alarm)(void);                  // alarms 4-6 announcing
    void (*end_range_test)(void);                        // before saving: the range test ends
};

// handlers must outlive the registration; null unregisters.
void NOTIFY_Register(const struct NotifyHandlers *handlers);

int NOTIFY_DialogVisible(void);
void NOTIFY_ShowSafetyDialog(void);
void NOTIFY_ShowBindingDialog(uint8_t update);
void NOTIFY_CloseBindingDialog(void);
void NOTIFY_ShowModuleDialog(const char **missing);
void NOTIFY_ShowLowBattDialog(void);
void NOTIFY_ShowTelemetryAlarm(void);
void NOTIFY_EndRangeTest(void);
