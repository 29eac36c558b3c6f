// Speed of the A7105 protocols' packet callbacks: FlySky, AFHDS-2A, Hubsan and
// Joysway, each with a bound model on the headless handset's clock, the
// callback called by the protocol timer as in flight.
//
//   bench_a7105                        Google Benchmark cases BM_A7105Packet/protocol:0..4
//   bench_a7105 --run=P --packets=N    about N packets of protocol P (0-4) and nothing else
//   bench_a7105 --callgrind[=N]        runs itself under callgrind for N packets (default
//                                      2000) of each protocol, counting only inside its
//                                      callback, and prints "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_radio.h"
#include "protocol/protocol.h"

namespace {

struct BenchProtocol {
    const char *name;
    Protocols protocol;
    ProtoCmdFn cmds;
    const char *callback;         // the callback's function name
    unsigned calls_per_packet;
    unsigned packet_us;
    uint8_t num_channels;
    int16_t opts[3];
};

// Options: FlySky "WLToys ext." Off; AFHDS-2A PWM/IBUS, 50 Hz, a receiver id;
// Hubsan H301 (no bind) with telemetry on and off; Joysway has none.
const BenchProtocol protocols[] = {
    {"Flysky", PROTOCOL_FLYSKY, FLYSKY_Cmds, "flysky_cb", 1, 1510, 8, {0, 0, 0}},
    {"AFHDS-2A", PROTOCOL_AFHDS2A, AFHDS2A_Cmds, "afhds2a_cb", 2, 3850, 12, {0, 50, 0x1234}},
    {"Hubsan4 (H301, telemetry on)", PROTOCOL_HUBSAN, HUBSAN_Cmds, "hubsan_cb", 8, 10000, 11, {1, 5885, 0}},
    {"Hubsan4 (H301, telemetry off)", PROTOCOL_HUBSAN, HUBSAN_Cmds, "hubsan_cb", 8, 10000, 11, {1, 5885, 1}},
    {"Joysway", PROTOCOL_JOYSWAY, JOYSWAY_Cmds, "joysway_cb", 1, 6000, 4, {0, 0, 0}},
};
const int NUM_BENCH_PROTOCOLS = sizeof(protocols) / sizeof(protocols[0]);

void start(const BenchProtocol &p)
{
    BENCH_RadioModel(A7105, p.protocol, p.num_channels);
    for (int i = 0; i < 3; i++)
        Model.proto_opts[i] = p.opts[i];
    Model.proto_opts[3] = 0x5678;
    BENCH_RadioFailsafes();
    BENCH_RadioStart();
    p.cmds(PROTOCMD_INIT);
}

void BM_A7105Packet(benchmark::State &state)
{
    const BenchProtocol &p = protocols[state.range(0)];
    state.SetLabel(p.name);
    start(p);
    HEADLESS_Advance(60);                // past every first delay
    for (auto _ : state)
        HEADLESS_Advance(30);
    state.SetItemsProcessed(state.iterations() * 30000 / p.packet_us);
    p.cmds(PROTOCMD_DEINIT);
}
BENCHMARK(BM_A7105Packet)->ArgName("protocol")->DenseRange(0, NUM_BENCH_PROTOCOLS - 1);

int run_packets(int which, long packets)
{
    const BenchProtocol &p = protocols[which];
    start(p);
    HEADLESS_Advance((uint32_t)(packets * p.packet_us / 1000 + 60));
    p.cmds(PROTOCMD_DEINIT);
    return 0;
}

int callgrind_run(const std::string &self, int which, long packets)
{
    const BenchProtocol &p = protocols[which];
    BENCH_CallgrindRun run;
    run.toggles = {std::string(p.callback) + "*"};
    run.argv = {self, "--run=" + std::to_string(which), "--packets=" + std::to_string(packets)};
    run.callee = p.callback;       // its calls: the edges into the callback
    long long total, calls;
    bool ok = BENCH_Callgrind("bench_a7105", run, &total, &calls);
    long long sent = calls / p.calls_per_packet;
    if (!ok || sent <= 0) {
        fprintf(stderr, "bench_a7105: callgrind run failed for %s\n", p.name);
        return 1;
    }
    printf("%s packet (%u callback call%s): %lld instructions\n", p.name, p.calls_per_packet,
           p.calls_per_packet > 1 ? "s" : "", total / sent);
    fflush(stdout);
    return 0;
}

int callgrind_count(long packets)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    int rc = 0;
    for (int i = 0; i < NUM_BENCH_PROTOCOLS; i++)
        rc |= callgrind_run(self, i, packets);
    return rc;
}

}  // namespace

int main(int argc, char **argv)
{
    long packets = 0;
    int which = -1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--packets=", 10) == 0)
            packets = atol(argv[i] + 10);
        else if (strncmp(argv[i], "--run=", 6) == 0)
            which = atoi(argv[i] + 6);
        else if (strncmp(argv[i], "--callgrind", 11) == 0) {
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 2000;
            return callgrind_count(n > 0 ? n : 2000);
        }
    }
    if (packets > 0 && which >= 0 && which < NUM_BENCH_PROTOCOLS)
        return run_packets(which, packets);
    return BENCH_RunBenchmarks(argc, argv);
}
