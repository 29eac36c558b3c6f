// The user interface's handlers for what lower modules report, reached
// through one registered table so that those modules never name a page.
#include "notify.h"

// Null until a table is registered, and again after a null one is. Only the pointer is kept, so
// later changes to the caller's table take effect here.
static const struct NotifyHandlers *handlers;

void NOTIFY_Register(const struct NotifyHandlers *h)
{
    handlers = h;
}

int NOTIFY_DialogVisible(void)
{
    // The && binds tighter than ?:, so a missing table and a missing entry both answer 0.
    return handlers && handlers->dialog_visible ? handlers->dialog_visible() : 0;
}

void NOTIFY_ShowSafetyDialog(void)
{
    if (handlers && handlers->show_safety_dialog)
        handlers->show_safety_dialog();
}

void NOTIFY_ShowBindingDialog(uint8_t update)
{
    // Each entry is tested by itself, so a table may fill in some handlers and leave others null.
    if (handlers && handlers->show_binding_dialog)
        handlers->show_binding_dialog(update);
}

void NOTIFY_CloseBindingDialog(void)
{
    if (handlers && handlers->close_binding_dialog)
        handlers->close_binding_dialog();
}

void NOTIFY_ShowModuleDialog(const char **missing)
{
    if (handlers && handlers->show_module_dialog)
        handlers->show_module_dialog(missing);
}

void NOTIFY_ShowLowBattDialog(void)
{
    if (handlers && handlers->show_lowbatt_dialog)
        handlers->show_lowbatt_dialog();
}

void NOTIFY_ShowTelemetryAlarm(void)
{
    if (handlers && handlers->show_telemetry_alarm)
        handlers->show_telemetry_alarm();
}

void NOTIFY_EndRangeTest(void)
{
    if (handlers && handlers->end_range_test)
        handlers->end_range_test();
}
