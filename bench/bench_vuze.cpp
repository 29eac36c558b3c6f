// Speed of the VUZE packet callback: a bound 12-channel model on the headless
// handset's clock, the callback called by the protocol timer as in flight.
//
//   bench_vuze                       Google Benchmark cases BM_VuzePacket/telemetry:0|1
//   bench_vuze --packets=N [--telemetry]
//                                    N packets (2.4 ms each) and nothing else
//   bench_vuze --callgrind[=N]       runs itself under callgrind for N packets
//                                    (default 2000), telemetry off and on, counting
//                                    only inside the callbacks, and prints per
//                                    call and per packet "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_radio.h"
#include "protocol/protocol.h"
#include "target/common/emu/spi.h"

namespace {

#define PACKET_US 2400

void start_vuze(int telemetry)
{
    BENCH_RadioModel(CYRF6936, PROTOCOL_VUZE, 12);
    // No responder: the protocol's own work on the plain bus. (The program's
    // made-up frames, EMU_VuzeTelemetryResponder, are the desktop's stand-in
    // receiver, not the protocol.)
    SPI_Responder = nullptr;
    Model.proto_opts[0] = telemetry ? 0 : 1;   // "On" is 0
    BENCH_RadioFailsafes();
    BENCH_RadioStart();
    VUZE_Cmds(PROTOCMD_INIT);
}

void BM_VuzePacket(benchmark::State &state)
{
    start_vuze((int)state.range(0));
    // The clock advances in whole milliseconds and a packet takes 2.4 ms, so 12 ms is the shortest
    // step that holds a whole number of packets.
    for (auto _ : state)
        HEADLESS_Advance(12);            // five packets
    // Counts packets rather than iterations, so the reported item rate is packets per second.
    state.SetItemsProcessed(state.iterations() * 5);
    VUZE_Cmds(PROTOCMD_DEINIT);
}
BENCHMARK(BM_VuzePacket)->ArgName("telemetry")->Arg(0)->Arg(1);

int run_packets(long packets, int telemetry)
{
    start_vuze(telemetry);
    // Converts packets to milliseconds, rounding down: 2000 packets give 4800 ms, 3 packets give 7
    // ms instead of 7.2. Multiples of five convert exactly.
    HEADLESS_Advance((uint32_t)(packets * PACKET_US / 1000));
    VUZE_Cmds(PROTOCMD_DEINIT);
    return 0;
}

int callgrind_run(const std::string &self, long packets, int telemetry)
{
    BENCH_CallgrindRun run;
    run.toggles = {"vuze_cb*", "vuze_telemetry_cb*"};
    run.argv = {self, "--packets=" + std::to_string(packets)};
    if (telemetry)
        run.argv.push_back("--telemetry");
    run.callee = "vuze_";          // its calls: the edges into functions named vuze_*
    long long total, calls;
    if (!BENCH_Callgrind("bench_vuze", run, &total, &calls) || calls <= 0) {
        fprintf(stderr, "bench_vuze: callgrind run failed\n");
        return 1;
    }
    const char *tel = telemetry ? "on" : "off";
    printf("VUZE packet callback, telemetry %s: %lld instructions\n", tel, total / calls);
    printf("VUZE packet (all its callback calls), telemetry %s: %lld instructions\n", tel, total / packets);
    return 0;
}

int callgrind_count(long packets)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    int rc = callgrind_run(self, packets, 0);
    return rc ? rc : callgrind_run(self, packets, 1);
}

}  // namespace

int main(int argc, char **argv)
{
    long packets = 0;
    int telemetry = 0;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--packets=", 10) == 0)
            packets = atol(argv[i] + 10);
        else if (strcmp(argv[i], "--telemetry") == 0)
            telemetry = 1;
        else if (strncmp(argv[i], "--callgrind", 11) == 0) {
            // Index 11 is the character after "--callgrind": "--callgrind=500" gives 500, while
            // the bare option, a zero or a non-number gives 2000.
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 2000;
            return callgrind_count(n > 0 ? n : 2000);
        }
    }
    // Without a positive packet count the arguments go on to Google Benchmark, which refuses those
    // it does not know, --telemetry included.
    if (packets > 0)
        return run_packets(packets, telemetry);
    return BENCH_RunBenchmarks(argc, argv);
}
