#pragma once
#include "target/common/emu/spi.h"

// The desktop has no FrSky receiver: installed as SPI_Responder (the program
// does so at start-up, beside the VUZE one), this answers the CC2500 as if a
// receiver had sent its frame in every listening slot of "Frsky" (two-way D8)
// and "FrskyX", so the telemetry screens show values. Everything else gets
// the bus's default answer.
uint8_t EMU_FrskyTelemetryResponder(const struct SPI_Exchange *x);
// Both receivers start over at their first frame (tests).
void EMU_FrskyTelemetryRestart(void);
