#pragma once
#include <stdint.h>

// The model's four flight timers and the stick-inactivity alarm.

void TIMER_Init(void);
void TIMER_Reset(uint8_t n);
void TIMER_StartStop(uint8_t n);
int32_t TIMER_GetValue(uint8_t n);          // ms; a countdown goes negative
void TIMER_Name(char *str, uint8_t n);       // "Timer1".."Timer4"
// "[-]MM:SS" under an hour, else "[-]HH:MM:SS"; str needs 12 bytes.
void TIMER_SetString(char *str, int32_t ms);
void TIMER_Update(void);                     // the 100 ms step
void TIMER_Power(void);                      // the inactivity check
