// Cost of opening the model file list: counting the model slots (every slot
// file is looked for, up to the first gap) and reading the names of the rows
// shown, with the 10 shipped slots and with all 255; and the icon list, which
// walks the icon folder once per row.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_program.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "pages/128x64x1/model_page.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/fs.h"

namespace fs = std::filesystem;

namespace {

std::string run_dir;   // removed at exit

void remove_run_dir()
{
    std::error_code ec;
    if (!run_dir.empty())
        fs::remove_all(run_dir, ec);
}

// The shipped data directory with slots up to `slots` (copies of slot 1),
// entered, its settings and model 1 loaded.
bool enter_data_dir(int slots)
{
    static int made = 0;
    if (made == slots)
        return true;
    remove_run_dir();
    run_dir = BENCH_MakeDataDir("bench_loadsave.");
    if (run_dir.empty() || chdir((run_dir + "/" FS_DATA_DIR).c_str()) != 0)
        return false;
    static bool registered = false;
    if (!registered)
        atexit(remove_run_dir);
    registered = true;
    std::error_code ec;
    for (int n = 11; n <= slots; n++)
        fs::copy_file("models/model1.ini", "models/model" + std::to_string(n) + ".ini", ec);
    // The firmware's start-up lines go to /dev/null, the results do not.
    fflush(stdout);
    int out = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    CONFIG_LoadTx();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(1);
    fflush(stdout);
    dup2(out, 1);
    close(out);
    close(null);
    made = slots;
    return true;
}

void open_list(benchmark::State &state, int slots, enum loadSaveType type)
{
    if (!enter_data_dir(slots)) {
        state.SkipWithError("cannot copy the data directory");
        return;
    }
    for (auto _ : state) {
        GUI_RemoveAllObjects();
        PAGE_LoadSaveInit(type);
        benchmark::ClobberMemory();
    }
    GUI_RemoveAllObjects();
}

void BM_LoadListOf10Slots(benchmark::State &state) { open_list(state, 10, LOAD_MODEL); }
void BM_LoadListOf255Slots(benchmark::State &state) { open_list(state, 255, LOAD_MODEL); }
void BM_IconList(benchmark::State &state) { open_list(state, 10, LOAD_ICON); }

BENCHMARK(BM_LoadListOf10Slots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadListOf255Slots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconList)->Unit(benchmark::kMicrosecond);

}  // namespace
