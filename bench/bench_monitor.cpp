// Cost of the channel monitor's 100 ms pass on the shipped model 1: the page
// event reads every bar's value and the refresh redraws the bars and values
// that changed. Every pass here changes all seven output channels, the worst
// case of the mixer view.
//
//   bench_monitor                 Google Benchmark case BM_MonitorPass
//   bench_monitor --passes=N      N passes and nothing else (for callgrind)
//   bench_monitor --callgrind     runs itself under callgrind with 200 passes and
//                                 prints "channel monitor pass: N instructions"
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

namespace {

bool open_monitor()
{
    MIXER_Init();
    MIXER_CalcChannels();
    PAGE_Init();
    PAGE_PushByID(PAGEID_CHANMON, 0);
    GUI_DrawScreen();
    return true;
}

// The start-up as far as the pages need it, then the channel monitor of
// model 1 in its mixer view. The firmware's start-up lines go to /dev/null.
bool build_monitor()
{
    static bool built = false;
    if (built)
        return true;
    bool ok = BENCH_StartPages("bench_monitor", open_monitor);
    if (!ok || PAGE_GetID() != PAGEID_CHANMON) {
        fprintf(stderr, "bench_monitor: the channel monitor of model 1 could not be built\n");
        return false;
    }
    built = true;
    return true;
}

}  // namespace

// One 100 ms pass with every channel moved by 1 %. Not static and not
// inlined: callgrind counts inside it by name.
__attribute__((noinline)) void monitor_pass(long n)
{
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = (int32_t)((n + ch) % 200 - 100) * 100;
    PAGE_Event();
    GUI_RefreshScreen();
}

namespace {

void BM_MonitorPass(benchmark::State &state)
{
    if (!build_monitor()) {
        state.SkipWithError("no channel monitor");
        return;
    }
    long n = 0;
    for (auto _ : state)
        monitor_pass(n++);
}
BENCHMARK(BM_MonitorPass);

int run_passes(long passes)
{
    if (!build_monitor())
        return 1;
    for (long i = 0; i < passes; i++)
        monitor_pass(i);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("channel monitor pass", "monitor_pass*", {"--passes=200"}, 200);
    if (argc > 1 && strncmp(argv[1], "--passes=", 9) == 0)
        return run_passes(atol(argv[1] + 9));
    return BENCH_RunBenchmarks(argc, argv);
}
