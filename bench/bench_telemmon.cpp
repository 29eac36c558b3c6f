// Cost of the telemetry monitor's 100 ms step on model 1 (VUZE): its refresh
// (PAGE_TelemtestEvent, which restyles the value boxes and marks the changed
// ones) and the screen refresh that draws them, with three values changing
// and the rest stale, as on a handset receiving telemetry.
//
//   bench_telemmon                 Google Benchmark case BM_TelemetryMonitorStep
//   bench_telemmon --steps=N       N steps and nothing else (for callgrind)
//   bench_telemmon --callgrind     runs itself under callgrind with 200 steps and
//                                  prints "telemetry monitor step: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_pages.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "telemetry.h"

static unsigned step_count;

static bool open_monitor()
{
    MIXER_Init();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    GUI_DrawScreen();
    return true;
}

// The start-up as far as the pages need it, then the monitor of model 1.
// The firmware's start-up lines go to /dev/null.
static bool build_monitor()
{
    static bool built = false;
    if (built)
        return true;
    bool ok = BENCH_StartPages("bench_telemmon", open_monitor);
    if (!ok || PAGE_GetID() != PAGEID_TELEMMON) {
        fprintf(stderr, "bench_telemmon: the telemetry monitor could not be built\n");
        return false;
    }
    built = true;
    return true;
}

// One 100 ms step: new values arrive, the monitor refreshes, the screen is drawn.
extern "C" __attribute__((noinline)) void bench_telemmon_step(void)
{
    step_count++;
    Telemetry.value[TELEM_VUZE_VOLT1] = 100 + (int32_t)(step_count % 20);
    Telemetry.value[TELEM_VUZE_TEMP1] = 40 + (int32_t)(step_count % 7);
    Telemetry.value[TELEM_VUZE_RPM1] = 3000 + 120 * (int32_t)(step_count % 5);
    TELEMETRY_SetUpdated(TELEM_VUZE_VOLT1);
    TELEMETRY_SetUpdated(TELEM_VUZE_TEMP1);
    TELEMETRY_SetUpdated(TELEM_VUZE_RPM1);
    PAGE_TelemtestEvent();
    GUI_RefreshScreen();
}

static void BM_TelemetryMonitorStep(benchmark::State &state)
{
    if (!build_monitor()) {
        state.SkipWithError("no telemetry monitor");
        return;
    }
    for (auto _ : state)
        bench_telemmon_step();
}
BENCHMARK(BM_TelemetryMonitorStep);

static int run_steps(long steps)
{
    if (!build_monitor())
        return 1;
    for (long i = 0; i < steps; i++)
        bench_telemmon_step();
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("telemetry monitor step", "bench_telemmon_step*",
                                    {"--steps=200"}, 200);
    if (argc > 1 && strncmp(argv[1], "--steps=", 8) == 0)
        return run_steps(atol(argv[1] + 8));
    return BENCH_RunBenchmarks(argc, argv);
}
