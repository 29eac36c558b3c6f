// The millisecond clock: two periodic slots and the protocol timer, driven by
// one tick handler. Deadlines are compared wrap-safe, so neither a 2^32 wrap
// of the millisecond count nor of the microsecond count stalls anything.
#include "target/common/emu/clock.h"

#include <time.h>

#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"

volatile uint8_t priority_ready;

// Periodic slot deadlines in ms, the protocol deadline in us of the same time source.
static uint32_t msec_cbtime[LAST_PRIORITY];
static uint32_t timer_deadline_us;
static volatile uint8_t timer_enable;
static uint16_t (*volatile timer_callback)(void);
static void (*volatile tick_work)(void);
static unsigned timer_first_delay_us;
static uint32_t timer_starts;
static uint32_t rtc_offset;

#define TIMER_BIT (1 << LAST_PRIORITY)
#define TIMER_MAX_CALLS 8   // protocol calls per tick at most
static const uint32_t slot_period_ms[LAST_PRIORITY] = {5, 100};

static inline int reached(uint32_t now, uint32_t deadline)
{
    return (int32_t)(now - deadline) >= 0;
}

void CLOCK_Init(void)
{
    timer_callback = nullptr;
    timer_enable = 0;
    timer_first_delay_us = 0;
    timer_starts = 0;
    emu_platform->tick_start();
}

void CLOCK_Stop(void)
{
    emu_platform->tick_stop();
}

uint32_t CLOCK_getms(void)
{
    return emu_platform->getms();
}

void CLOCK_SetMsecCallback(int cb, uint32_t msec)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    msec_cbtime[cb] = CLOCK_getms() + msec;
    __atomic_fetch_or(&timer_enable, (uint8_t)(1 << cb), __ATOMIC_SEQ_CST);
}

void CLOCK_SetTickWork(void (*work)(void))
{
    tick_work = work;
}

void CLOCK_ClearMsecCallback(int cb)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    __atomic_fetch_and(&timer_enable, (uint8_t)~(1 << cb), __ATOMIC_SEQ_CST);
}

void CLOCK_StartTimer(unsigned us, uint16_t (*cb)(void))
{
    timer_callback = cb;
    timer_deadline_us = CLOCK_getms() * 1000u + us;
    timer_first_delay_us = us;
    timer_starts++;
    __atomic_fetch_or(&timer_enable, (uint8_t)TIMER_BIT, __ATOMIC_SEQ_CST);
}

void CLOCK_StopTimer(void)
{
    __atomic_fetch_and(&timer_enable, (uint8_t)~TIMER_BIT, __ATOMIC_SEQ_CST);
}

uint16_t (*CLOCK_TimerCallback(void))(void) { return timer_callback; }
unsigned CLOCK_TimerDelay_us(void) { return timer_first_delay_us; }
int CLOCK_TimerRunning(void) { return (timer_enable & TIMER_BIT) != 0; }
uint32_t CLOCK_TimerStarts(void) { return timer_starts; }

// A late tick calls the protocol up to TIMER_MAX_CALLS times, so a protocol
// stepping through short phases keeps its cadence; a deadline still behind
// after that moves to now, so the lag cannot grow.
static void run_protocol_timer(void)
{
    uint32_t now_us = CLOCK_getms() * 1000u;
    int calls = 0;
    while ((timer_enable & TIMER_BIT) && timer_callback && reached(now_us, timer_deadline_us)) {
        if (calls == TIMER_MAX_CALLS) {
            timer_deadline_us = now_us;
            break;
        }
        calls++;
        uint16_t next = timer_callback();
        if (next == 0)
            break;
        timer_deadline_us += next;   // a restart inside the callback set a fresh deadline
    }
}

void ALARMhandler(void)
{
    run_protocol_timer();
    if ((timer_enable & (1 << MEDIUM_PRIORITY)) && reached(CLOCK_getms(), msec_cbtime[MEDIUM_PRIORITY])) {
        if (tick_work)
            tick_work();
        __atomic_fetch_or(&priority_ready, (uint8_t)(1 << MEDIUM_PRIORITY), __ATOMIC_SEQ_CST);
        msec_cbtime[MEDIUM_PRIORITY] += slot_period_ms[MEDIUM_PRIORITY];
    }
    if ((timer_enable & (1 << LOW_PRIORITY)) && reached(CLOCK_getms(), msec_cbtime[LOW_PRIORITY])) {
        __atomic_fetch_or(&priority_ready, (uint8_t)(1 << LOW_PRIORITY), __ATOMIC_SEQ_CST);
        msec_cbtime[LOW_PRIORITY] += slot_period_ms[LOW_PRIORITY];
    }
}

void PWR_Sleep(void)
{
    emu_platform->sleep();
}

void CLOCK_WaitTick(void)
{
    emu_platform->wait_tick();
}

void CLOCK_WaitMs(uint32_t msec)
{
    uint32_t start = CLOCK_getms();
    while (CLOCK_getms() - start < msec)
        CLOCK_WaitTick();
}

void CLOCK_StartWatchdog(void) {}

// Keeps the watchdog's name though all it does here is centre the sticks once.
void CLOCK_ResetWatchdog(void)
{
    if (gui.init) {
        gui.init = 0;
        set_stick_positions();
    }
}

// ------------------------------------------------------------ real-time clock
#define RTC_EPOCH 1325376000u   // 2012-01-01 00:00:00 UTC

void RTC_Init(void)
{
    rtc_offset = RTC_EPOCH;
}

void RTC_SetValue(uint32_t value)
{
    rtc_offset = (uint32_t)time(nullptr) - value;
}

uint32_t RTC_GetValue(void)
{
    return (uint32_t)time(nullptr) - rtc_offset;
}
