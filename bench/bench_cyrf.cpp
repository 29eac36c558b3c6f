// Speed of the DSM2/DSMX, WK2801 and J6Pro packet callbacks on the headless
// handset's clock, the callback called by the protocol timer as in flight.
//
//   bench_cyrf                          Google Benchmark cases BM_CyrfPackets/<case>
//   bench_cyrf --case=I --ms=N          case I for N virtual milliseconds, nothing else
//   bench_cyrf --callgrind              each case under callgrind, counting only
//                                       inside its callback, and prints
//                                       "<case> packet: N instructions"
//
// A packet is one transmission with the steps that go with it (completion
// polls, the next channel's set-up, a listening window). The count is the
// difference between a long and a short run divided by the packets between
// them, so start-up work (a channel scan inside the first call) drops out.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_radio.h"
#include "protocol/protocol.h"

namespace {

struct BenchCase {
    const char *name;
    Protocols protocol;
    uint8_t channels;
    uint8_t telemetry;          // DSM option "Telemetry" "On"
    const char *callback;       // the callback's name in the profile
};

const BenchCase cases[] = {
    {"DSM2", PROTOCOL_DSM2, 7, 0, "dsm2_cb"},
    {"DSMX", PROTOCOL_DSMX, 7, 0, "dsm2_cb"},
    {"DSMX telemetry", PROTOCOL_DSMX, 7, 1, "dsm2_cb"},
    {"WK2801", PROTOCOL_WK2801, 8, 0, "wk_cb"},
    {"J6Pro", PROTOCOL_J6PRO, 6, 0, "j6pro_cb"},
};
const int NUM_CASES = (int)(sizeof(cases) / sizeof(cases[0]));

#define SHORT_MS 500
#define LONG_MS  20500

void start(const BenchCase &c)
{
    BENCH_RadioModel(CYRF6936, c.protocol, c.channels);
    Model.proto_opts[0] = c.telemetry;
    BENCH_RadioStart();
    PROTOCOL_Init(1);                    // no safety check: nothing holds it back
}

void BM_CyrfPackets(benchmark::State &state)
{
    const BenchCase &c = cases[state.range(0)];
    state.SetLabel(c.name);
    start(c);
    for (auto _ : state)
        HEADLESS_Advance(22);            // one DSM frame
    PROTOCOL_DeInit();
}
BENCHMARK(BM_CyrfPackets)->DenseRange(0, NUM_CASES - 1);

int run_for(int idx, long ms)
{
    start(cases[idx]);
    HEADLESS_Advance((uint32_t)ms);
    PROTOCOL_DeInit();
    return 0;
}

// Instructions counted and packets sent (calls into CYRF_WriteDataPacket or
// CYRF_WriteDataPacketLen from outside them, while counting).
bool callgrind_run(const std::string &self, int idx, long ms, long long *total, long long *packets)
{
    BENCH_CallgrindRun run;
    run.toggles = {std::string(cases[idx].callback) + "*"};
    run.argv = {self, "--case=" + std::to_string(idx), "--ms=" + std::to_string(ms)};
    run.callee = "CYRF_WriteDataPacket";
    run.outside_only = true;
    return BENCH_Callgrind("bench_cyrf", run, total, packets);
}

int callgrind_count()
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    for (int i = 0; i < NUM_CASES; i++) {
        long long t1, p1, t2, p2;
        if (!callgrind_run(self, i, SHORT_MS, &t1, &p1) || !callgrind_run(self, i, LONG_MS, &t2, &p2)
            || p2 <= p1) {
            fprintf(stderr, "bench_cyrf: callgrind run failed for %s\n", cases[i].name);
            return 1;
        }
        printf("%s packet: %lld instructions\n", cases[i].name, (t2 - t1) / (p2 - p1));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int idx = -1;
    long ms = 0;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--case=", 7) == 0)
            idx = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--ms=", 5) == 0)
            ms = atol(argv[i] + 5);
        else if (strcmp(argv[i], "--callgrind") == 0)
            return callgrind_count();
    }
    if (idx >= 0 && idx < NUM_CASES && ms > 0)
        return run_for(idx, ms);
    return BENCH_RunBenchmarks(argc, argv);
}
