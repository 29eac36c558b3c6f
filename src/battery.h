#pragma once
#include <stdint.h>

// Battery watch: low-battery announcements and the critical-level save.

#define BATTERY_CRITICAL 0x01                // critical state entered (records saved)
#define BATTERY_LOW      0x02

uint8_t BATTERY_Check(void);                 // one 100 ms step; the flags byte
void BATTERY_Init(void);                     // flags cleared
