// The handset's waits: a busy delay, waiting on the Enter button and USB
// maintenance mode. The last two feed the watchdog and end at the power switch.
#include "misc_waits.h"

#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/periph.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

void Delay(uint32_t count)
{
    volatile uint32_t n = count;
    while (n)
        n = n - 1;
}

static void wait_press_release(uint32_t press)
{
    const char *what = press ? "Press" : "Release";
    tfp_printf("Wait %s\n", what);
    for (;;) {
        CLOCK_ResetWatchdog();
        if ((ScanButtons() & 0x1000) == press)
            break;
        if (PWR_CheckPowerSwitch())
            PWR_Shutdown();
        CLOCK_WaitTick();
    }
    tfp_printf("%s\n", press ? "Pressed" : "Released");
}

void wait_press(void)
{
    wait_press_release(0x1000);
}

void wait_release(void)
{
    wait_press_release(0);
}

void USB_Connect(void)
{
    USB_Enable(0, 1);
    while (!PWR_CheckPowerSwitch()) {
        CLOCK_ResetWatchdog();
        CLOCK_WaitTick();
    }
    PWR_Shutdown();
}
