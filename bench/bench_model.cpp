// Cost of reading and of atomically writing a full model file (88 mixer
// lines with 13-point curves, every channel, trim, timer and layout slot).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "callgrind_count.h"
#include "config/ini.h"
#include "config/model.h"
#include "protocol/protocol.h"

// Values follow from the index, so neighbouring entries differ, yet stay within int8_t: with 88
// lines the scalar runs from -44 to 43, and 13 curve points run from -60 to 60.
static void fill_model(void)
{
    clear_model(1);
    strcpy(Model.name, "Bench");
    for (int i = 0; i < NUM_MIXERS; i++) {
        Mixer *m = &Model.mixers[i];
        m->src = 1 + i % 14;
        m->dest = i % NUM_CHANNELS;
        m->sw = 5 + i % 10;
        m->scalar = (int8_t)(i - 44);
        m->curve.type = CURVE_13POINT;
        for (int p = 0; p < MAX_POINTS; p++)
            m->curve.points[p] = (int8_t)(p * 10 - 60);
    }
    for (int i = 0; i < NUM_CHANNELS; i++)
        Model.templates[i] = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Model.limits[i].max = 120;
    for (int i = 0; i < NUM_TRIMS; i++) {
        Model.trims[i].src = 1 + i % 4;
        Model.trims[i].value[0] = (int8_t)i;
    }
    for (int i = 0; i < NUM_ELEMS; i++) {
        Model.pagecfg2.elem[i].blob[0] = (uint8_t)(i + 1);
        Model.pagecfg2.elem[i].blob[2] = 7 << 2;    // battery elements
    }
}

// A benchmark's own working directory with a "models" folder and standard
// output to /dev/null, while it lives; the directory is removed at its end.
class InTempDir {
public:
    InTempDir()
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            abort();
        old_cwd = cwd;
        dir = BENCH_MakeTempDir("bench_model_");
        if (dir.empty() || chdir(dir.c_str()) != 0)
            abort();
        // Must come after the chdir, because the relative path has to land in the new directory.
        mkdir("models", 0755);
        // Flushed before descriptor 1 is switched, or text still buffered from earlier would end
        // up in /dev/null.
        fflush(stdout);
        int fd = open("/dev/null", O_WRONLY);
        saved_stdout = dup(1);
        dup2(fd, 1);
        close(fd);
    }
    ~InTempDir()
    {
        // Sends what the benchmark printed to /dev/null while descriptor 1 still points there;
        // flushed later, it would reach the real output.
        fflush(stdout);
        dup2(saved_stdout, 1);
        close(saved_stdout);
        // Leave the directory before removing it: the next InTempDir calls getcwd, which fails in
        // a deleted directory, and then aborts.
        if (chdir(old_cwd.c_str()) != 0)
            perror("bench_model: chdir");
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
private:
    std::string dir, old_cwd;
    int saved_stdout;
};

static void BM_ModelWrite(benchmark::State &state)
{
    InTempDir dir;
    fill_model();
    for (auto _ : state)
        benchmark::DoNotOptimize(CONFIG_WriteModel(1));
}
BENCHMARK(BM_ModelWrite);

static void BM_ModelParse(benchmark::State &state)
{
    InTempDir dir;
    fill_model();
    // Written once outside the timed loop, as input for the parser. Inside the loop clear_model
    // gives every parse the same starting record, and its cost is part of the measured time.
    CONFIG_WriteModel(1);
    for (auto _ : state) {
        clear_model(1);
        benchmark::DoNotOptimize(CONFIG_IniParse("models/model1.ini", CONFIG_ModelIniHandler, &Model));
    }
}
BENCHMARK(BM_ModelParse);
