// Speed of the CC2500 protocols' packet callbacks: S-FHSS, Frsky (two-way),
// Frsky-V8 (one-way), FrskyX and Skyartec, each with an 8-channel model on the
// headless handset's clock, the callback called by the protocol timer as in
// flight.
//
//   bench_cc2500                       Google Benchmark cases BM_Cc2500Packets/<protocol>
//   bench_cc2500 --proto=N --ms=M      protocol N of the table below run for M ms, nothing else
//   bench_cc2500 --callgrind[=M]       runs itself under callgrind for each protocol
//                                      (M ms each, default 20000), counting only inside
//                                      its callback, and prints "<what>: N instructions"
//                                      per packet (a packet: one FIFO write)
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_radio.h"
#include "protocol/protocol.h"

namespace {

struct Proto {
    const char *name;              // as the protocol selector shows it
    Protocols id;
    ProtoCmdFn cmds;
    const char *callback;          // the timer callback's function name
};

const Proto protos[] = {
    {"S-FHSS", PROTOCOL_SFHSS, SFHSS_Cmds, "SFHSS_cb"},
    {"Frsky", PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds, "frsky2way_cb"},
    {"Frsky-V8", PROTOCOL_FRSKY1WAY, FRSKY1WAY_Cmds, "frsky_cb"},
    {"FrskyX", PROTOCOL_FRSKYX, FRSKYX_Cmds, "frskyx_cb"},
    {"Skyartec", PROTOCOL_SKYARTEC, SKYARTEC_Cmds, "skyartec_cb"},
};
const int NUM_PROTOS = sizeof(protos) / sizeof(protos[0]);

void start(const Proto &p)
{
    BENCH_RadioModel(CC2500, p.id, 8);
    BENCH_RadioFailsafes();
    BENCH_RadioStart();
    p.cmds(PROTOCMD_INIT);
}

void BM_Cc2500Packets(benchmark::State &state)
{
    const Proto &p = protos[state.range(0)];
    state.SetLabel(p.name);
    start(p);
    HEADLESS_Advance(200);               // past calibration and set-up
    for (auto _ : state)
        HEADLESS_Advance(36);            // a Skyartec cycle, four S-FHSS hops, 4 ms of the others
    p.cmds(PROTOCMD_DEINIT);
}
BENCHMARK(BM_Cc2500Packets)->ArgName("protocol")->DenseRange(0, NUM_PROTOS - 1);

int run_ms(int proto, long ms)
{
    if (proto < 0 || proto >= NUM_PROTOS)
        return 2;
    start(protos[proto]);
    HEADLESS_Advance((uint32_t)ms);
    protos[proto].cmds(PROTOCMD_DEINIT);
    return 0;
}

int callgrind_run(const std::string &self, int proto, long ms)
{
    BENCH_CallgrindRun run;
    run.toggles = {std::string(protos[proto].callback) + "*"};
    run.argv = {self, "--proto=" + std::to_string(proto), "--ms=" + std::to_string(ms)};
    run.callee = "CC2500_WriteData";   // the packets it sent: one FIFO write each
    long long total, packets;
    if (!BENCH_Callgrind("bench_cc2500", run, &total, &packets) || packets <= 0) {
        fprintf(stderr, "bench_cc2500: callgrind run failed for %s\n", protos[proto].name);
        return 1;
    }
    printf("%s packet (all its callback calls): %lld instructions\n", protos[proto].name, total / packets);
    return 0;
}

int callgrind_count(long ms)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    int rc = 0;
    for (int p = 0; p < NUM_PROTOS; p++)
        rc |= callgrind_run(self, p, ms);
    return rc;
}

}  // namespace

int main(int argc, char **argv)
{
    int proto = -1;
    long ms = 0;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--proto=", 8) == 0)
            proto = atoi(argv[i] + 8);
        else if (strncmp(argv[i], "--ms=", 5) == 0)
            ms = atol(argv[i] + 5);
        else if (strncmp(argv[i], "--callgrind", 11) == 0) {
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 20000;
            return callgrind_count(n > 0 ? n : 20000);
        }
    }
    if (ms > 0)
        return run_ms(proto, ms);
    return BENCH_RunBenchmarks(argc, argv);
}
