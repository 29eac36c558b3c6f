#pragma once
// The SPI trace of a headless handset run whose script began with
// "trace-spi trace.txt" (header only: the bench kit globs this folder's
// sources and has no headless runs).
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "headless_run.h"
#include "radio/radio_kit.h"

namespace radio {

// The lines of chip (its name as the trace spells it) in the run's trace.txt;
// *stray counts the other modules' lines after the chip's first (see chip_trace).
inline std::vector<TraceLine> run_trace(const HeadlessRun &r, const std::string &chip, int *stray)
{
    return chip_trace(read_trace(ReadFile(r.dir + "/trace.txt")), chip, stray);
}

// The value of CHn in a `channels` line the run printed; 0 when it has none.
inline int32_t channel_of(const std::string &line, int n)
{
    std::string key = "CH" + std::to_string(n) + "=";
    size_t at = line.find(key);
    return at == std::string::npos ? 0 : atoi(line.c_str() + at + key.size());
}

}  // namespace radio
