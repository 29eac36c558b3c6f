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

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_program.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/fs.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"

namespace fs = std::filesystem;

namespace {

std::string run_dir;   // removed at exit

void remove_run_dir()
{
    if (!run_dir.empty()) {
        std::error_code ec;
        fs::remove_all(run_dir, ec);
    }
}

// A fresh start directory under TMPDIR holding a copy of the shipped data
// directory as filesystem/rara7z; the process enters it. Empty on failure.
std::string make_run_dir()
{
    std::string dir = BENCH_MakeDataDir("bench_screen.");
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        return "";
    }
    return dir;
}

// The handset's start-up as far as the screen needs it, then the main page of
// model 1. The firmware's start-up lines go to /dev/null.
bool build_main_page()
{
    static bool built = false;
    if (built)
        return true;
    run_dir = make_run_dir();
    if (run_dir.empty()) {
        fprintf(stderr, "bench_screen: cannot copy the data directory %s\n", BENCH_DATA_DIR);
        return false;
    }
    atexit(remove_run_dir);
    fflush(stdout);
    int saved_stdout = dup(1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    close(devnull);

    HEADLESS_Install();
    HEADLESS_SetTime(10000);
    LCD_Init();
    CHAN_Init();
    bool mounted = FS_Mount(nullptr, "");
    if (mounted) {
        FONT_Init();
        TGLICO_Init();
        CONFIG_LoadTx();
        CONFIG_ReadDisplay();
        CONFIG_ReadModel(1);
        LCD_SetFont(DEFAULT_FONT.font);
        LCD_SetFontColor(DEFAULT_FONT.font_color);
        GUI_RemoveAllObjects();
        MIXER_Init();
        MIXER_CalcChannels();
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        PAGE_Event();
    }

    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    if (!mounted || PAGE_GetID() != PAGEID_MAIN) {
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
