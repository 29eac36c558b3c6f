#pragma once
#include <stdint.h>

// Millisecond clock, the two periodic slots and the protocol timer.

enum MsecCallback { MEDIUM_PRIORITY = 0, LOW_PRIORITY = 1, LAST_PRIORITY = 2 };

// Bit 0 set every 5 ms after the channels were computed, bit 1 every 100 ms.
// Set in the tick, cleared in the main loop; change it only through
// single atomic operations (CLOCK_ClearReady).
extern volatile uint8_t priority_ready;
static inline void CLOCK_ClearReady(uint8_t mask) { __atomic_fetch_and(&priority_ready, (uint8_t)~mask, __ATOMIC_SEQ_CST); }

void CLOCK_Init(void);
uint32_t CLOCK_getms(void);                        // wraps modulo 2^32
void CLOCK_SetMsecCallback(int cb, uint32_t msec); // first deadline now + msec
// The work of the 5 ms slot (the channel computation), run in the tick just
// before the slot's ready bit is set; null runs nothing. Set once at start-up.
void CLOCK_SetTickWork(void (*work)(void));
void CLOCK_ClearMsecCallback(int cb);
// Protocol timer: cb is called us microseconds from now, then again N us after
// each previous deadline for every N it returns (0: again on the next tick).
void CLOCK_StartTimer(unsigned us, uint16_t (*cb)(void));
void CLOCK_StopTimer(void);
// What the protocol timer was given, for tests and benches that call a
// protocol's callback themselves: the callback of the last CLOCK_StartTimer
// (null before the first start), its first delay in us, 1 while it runs (not
// stopped since), and the number of starts. CLOCK_Init clears all four.
uint16_t (*CLOCK_TimerCallback(void))(void);
unsigned CLOCK_TimerDelay_us(void);
int CLOCK_TimerRunning(void);
uint32_t CLOCK_TimerStarts(void);
void CLOCK_StartWatchdog(void);
void CLOCK_ResetWatchdog(void);  // first call after the window exists centres the sticks
void CLOCK_Stop(void);           // no further ticks (before saving and exiting)

// The 1 ms tick handler; the window build calls it from SIGALRM, the headless
// handset once per virtual millisecond.
void ALARMhandler(void);

// The main loop's idle wait: window events for at most 0.1 s, a tick ends it.
void PWR_Sleep(void);
// One poll of a busy wait: returns once the clock has moved on (the headless
// handset advances its virtual clock by 1 ms and runs the script's due lines).
void CLOCK_WaitTick(void);
// Busy-waits until CLOCK_getms has advanced by msec.
void CLOCK_WaitMs(uint32_t msec);

void RTC_Init(void);
void RTC_SetValue(uint32_t value);
uint32_t RTC_GetValue(void);   // seconds since 2012-01-01 00:00:00 UTC
