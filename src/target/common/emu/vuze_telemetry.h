#pragma once
#include "target/common/emu/spi.h"

// The desktop has no VUZE receiver: installed as SPI_Responder (the program
// does so at start-up), this answers the CYRF6936 as if a receiver had sent a
// telemetry frame in every listening slot, so the telemetry screens show
// changing values. Everything else gets the bus's default answer.
uint8_t EMU_VuzeTelemetryResponder(const struct SPI_Exchange *x);
