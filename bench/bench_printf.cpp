// Cost of the firmware formatter on a typical diagnostic line (the tick
// context prints through it), and of the timer step the main loop runs every
// 100 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <stdlib.h>
#include <string.h>

#include "bench_program.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/headless/headless.h"
#include "timer.h"

static void format_line(char *buf, int i)
{
    tfp_snprintf(buf, 64, "%s: ch%02d=%d 0x%04X%%\n", "CYRF6936", i & 15, i * 37 - 5000, i & 0xFFFF);
}

static void BM_FormatDiagnostic(benchmark::State &state)
{
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        format_line(buf, i++);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatDiagnostic);

static void BM_TimerStep(benchmark::State &state)
{
    clear_model(1);
    clear_transmitter();
    for (int n = 0; n < NUM_TIMERS; n++)
        Model.timer[n].type = (TimerType)n;
    TIMER_Init();
    for (int n = 0; n < NUM_TIMERS; n++)
        TIMER_StartStop((uint8_t)n);
    Model.timer[2].timer = 5940;
    uint32_t now = 1000;
    // The milestone announcements print; keep them out of the results.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        HEADLESS_SetTime(now += 100);
        TIMER_Update();
    }
    dup2(saved, 1);
    close(null);
    close(saved);
}
BENCHMARK(BM_TimerStep);

static int run_lines(long count)
{
    char buf[64];
    for (long i = 0; i < count; i++)
        format_line(buf, (int)i);
    return buf[0] == 'C' ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("formatted diagnostic line", "tfp_snprintf*", {"--passes=1000"}, 1000);
    if (argc > 1 && strncmp(argv[1], "--passes=", 9) == 0)
        return run_lines(atol(argv[1] + 9));
    return BENCH_RunBenchmarks(argc, argv);
}
