// How fast the headless handset runs: one minute of a running handset (start-up,
// main page, stick and switch keys, a few button presses) on the shipped data
// directory, in virtual seconds per wall second.
//
//   bench_headless               the benchmark, then the line
//                                "headless handset: N virtual seconds per wall second"
//   bench_headless --callgrind   "headless handset: N instructions per virtual ms"
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_program.h"

namespace fs = std::filesystem;

namespace {

const char minute_script[] =
    "wait 2000\n"
    "key e 5\n"
    "wait 3000\n"
    "press Down\n"
    "wait 5000\n"
    "press Up\n"
    "key r 3\n"
    "wait 10000\n"
    "key f 3\n"
    "wait 20000\n"
    "key x\n"
    "key z\n"
    "wait 19600\n";            // 60 000 virtual ms in all
const double minute_virtual_s = 60.0;

const char short_script[] = "wait 2000\nkey e 5\nwait 3000\n";
const double short_virtual_ms = 5000.0;

double best_wall_s = 0;

std::string make_run_dir(const char *script)
{
    std::string dir = BENCH_MakeDataDir("bench_headless.");
    if (!dir.empty())
        std::ofstream(dir + "/script.txt") << script;
    return dir;
}

double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// One run of the program; its output goes to /dev/null. Wall seconds, or -1.
double run_once(const std::string &dir)
{
    double start = now_s();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout))
            _exit(127);
        execl(BENCH_PROGRAM, BENCH_PROGRAM, "--headless", "script.txt", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double wall = now_s() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? wall : -1;
}

void BM_HeadlessMinute(benchmark::State &state)
{
    std::string dir = make_run_dir(minute_script);
    for (auto _ : state) {
        double wall = run_once(dir);
        if (wall < 0) {
            state.SkipWithError("the headless handset failed");
            break;
        }
        state.SetIterationTime(wall);
        if (best_wall_s == 0 || wall < best_wall_s)
            best_wall_s = wall;
    }
    if (best_wall_s > 0)
        state.counters["virtual_s_per_wall_s"] = minute_virtual_s / best_wall_s;
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessMinute)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int callgrind_count()
{
    std::string dir = make_run_dir(short_script);
    int r = BENCH_CallgrindCountProgram("headless handset (per virtual ms, start-up included)",
                                        nullptr, {BENCH_PROGRAM, "--headless", "script.txt"}, dir,
                                        (long)short_virtual_ms);
    fs::remove_all(dir);
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return callgrind_count();
    if (BENCH_RunBenchmarks(argc, argv) != 0)
        return 1;
    if (best_wall_s > 0)
        printf("headless handset: %.0f virtual seconds per wall second (%.0f s script, best of runs)\n",
               minute_virtual_s / best_wall_s, minute_virtual_s);
    return 0;
}
