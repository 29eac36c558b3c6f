// Cost of a full screen refresh of the main page: the shipped model 1 with
// its own main-page layout, drawn on the 128x64 LCD in the shipped theme and
// fonts, read from a copy of the shipped data directory.
//
//   bench_screen                     Google Benchmark cases BM_ScreenDraw
//                                    (GUI_DrawScreen) and BM_ScreenRefreshAllDirty
//                                    (GUI_RefreshScreen after GUI_RedrawAllObjects)
//   bench_screen --refreshes=N       N all-dirty refreshes and nothing else (for
//                                    callgrind: --toggle-collect='GUI_RefreshScreen*')
//   bench_screen --screen=FILE       one all-dirty refresh, the LCD image into
//                                    FILE (PBM; a path relative to the start
//                                    directory), to see what is measured
//   bench_screen --callgrind         runs itself under callgrind with 200 refreshes
//                                    and prints "screen refresh: N instructions",
//                                    the average over the refreshes
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "bench_program.h"
#include "bench_pages.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "target/common/headless/headless.h"

namespace fs = std::filesystem;

namespace {

bool open_main_page()
{
    MIXER_Init();
    MIXER_CalcChannels();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    return true;
}

// The handset's start-up as far as the screen needs it, then the main page of
// model 1. The firmware's start-up lines go to /dev/null.
bool build_main_page()
{
    static bool built = false;
    if (built)
        return true;
    if (!BENCH_StartPages("bench_screen", open_main_page) || PAGE_GetID() != PAGEID_MAIN) {
        fprintf(stderr, "bench_screen: the main page of model 1 could not be built\n");
        return false;
    }
    built = true;
    return true;
}

void BM_ScreenDraw(benchmark::State &state)
{
    if (!build_main_page()) {
        state.SkipWithError("no main page");
        return;
    }
    for (auto _ : state)
        GUI_DrawScreen();
}
BENCHMARK(BM_ScreenDraw);

void BM_ScreenRefreshAllDirty(benchmark::State &state)
{
    if (!build_main_page()) {
        state.SkipWithError("no main page");
        return;
    }
    for (auto _ : state) {
        GUI_RedrawAllObjects();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_ScreenRefreshAllDirty);

int run_refreshes(long refreshes)
{
    if (!build_main_page())
        return 1;
    for (long i = 0; i < refreshes; i++) {
        GUI_RedrawAllObjects();
        GUI_RefreshScreen();
    }
    return 0;
}

// One refresh, then the LCD image into path (made absolute before the
// process enters its own directory).
int write_screen(const char *path)
{
    std::error_code ec;
    std::string out = fs::absolute(path, ec).string();
    if (ec || run_refreshes(1) != 0)
        return 1;
    if (!HEADLESS_WritePBM(out.c_str())) {
        fprintf(stderr, "bench_screen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("screen refresh", "GUI_RefreshScreen*", {"--refreshes=200"}, 200);
    if (argc > 1 && strncmp(argv[1], "--screen=", 9) == 0)
        return write_screen(argv[1] + 9);
    if (argc > 1 && strncmp(argv[1], "--refreshes=", 12) == 0)
        return run_refreshes(atol(argv[1] + 12));
    return BENCH_RunBenchmarks(argc, argv);
}
