// Battery watch: announces a low battery at the chosen interval and, at the
// critical level, saves the records and write-protects the flash, once per
// descent. Both levels have a 200 mV hysteresis.
#include "battery.h"

#include "config/model.h"
#include "config/tx.h"
#include "config/tx_record.h"
#include "music.h"
#include "notify.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/periph.h"
#include "target/common/emu/power.h"

#define BATTERY_HYSTERESIS_MV 200
#define VOICE_UNIT_VOLTS 3

static uint8_t flags;
static uint32_t next_warning_ms;
static bool announced;   // at least once in this descent

void BATTERY_Init(void)
{
    flags = 0;
    next_warning_ms = 0;
    announced = false;
}

uint8_t BATTERY_Check(void)
{
    uint16_t v = PWR_ReadVoltage();
    uint32_t now = CLOCK_getms();

    if (v < Transmitter.batt_alarm && !(flags & BATTERY_LOW)) {
        flags |= BATTERY_LOW;
        next_warning_ms = now;
    } else if (v > Transmitter.batt_alarm + BATTERY_HYSTERESIS_MV) {
        flags &= ~BATTERY_LOW;
    }
    // An interval of 0 ("Off") announces once per descent.
    if (!(flags & BATTERY_LOW))
        announced = false;
    if ((flags & BATTERY_LOW) && (int32_t)(now - next_warning_ms) >= 0 &&
        !(Transmitter.batt_warning_interval == 0 && announced)) {
        MUSIC_PlayValue(MUSIC_BATT_ALARM, v / 10, VOICE_UNIT_VOLTS, 2);
        next_warning_ms = now + Transmitter.batt_warning_interval * 1000u;
        announced = true;
    }

    if (v < Transmitter.batt_critical && !(flags & BATTERY_CRITICAL)) {
        NOTIFY_EndRangeTest();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        flags |= BATTERY_CRITICAL;
        NOTIFY_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + BATTERY_HYSTERESIS_MV) {
        flags &= ~BATTERY_CRITICAL;
        SPI_FlashBlockWriteEnable(1);
    }
    return flags;
}
