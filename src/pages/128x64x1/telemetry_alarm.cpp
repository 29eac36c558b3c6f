// What the page layer does when one of the telemetry alarms 4-6 announces:
// a user on an unrelated page is taken back one page, so the alarm is not
// buried under a menu; the telemetry pages themselves stay.
#include "pages/128x64x1/pages.h"

void PAGE_ShowTelemetryAlarm(void)
{
    enum PageID id = PAGE_GetID();
    if (id != PAGEID_TELEMMON && id != PAGEID_TELEMCFG)
        PAGE_Pop();
}
