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

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "bench_program.h"
#include "radio/radio_kit.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"
#include "target/common/headless/headless.h"

extern char **environ;

namespace {

#define PACKET_US 2400

void start_vuze(int telemetry)
{
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    // No responder: the protocol's own work on the plain bus. (The program's
    // made-up frames, EMU_VuzeTelemetryResponder, are the desktop's stand-in
    // receiver, not the protocol.)
    SPI_Responder = nullptr;
    radio::fit_cyrf6936_only();
    clear_model(1);
    Model.protocol = PROTOCOL_VUZE;
    Model.num_channels = 12;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[0] = telemetry ? 0 : 1;   // "On" is 0
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        Model.limits[ch].flags = ch % 2 ? CH_FAILSAFE_EN : 0;
        Model.limits[ch].failsafe = (int8_t)(ch * 9 - 50);
    }
    MIXER_Init();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch * 1700 - 9000;
    TELEMETRY_Init();
    CLOCK_Init();
    HEADLESS_Advance(100);               // the first tick
    VUZE_Cmds(PROTOCMD_INIT);
}

void BM_VuzePacket(benchmark::State &state)
{
    start_vuze((int)state.range(0));
    for (auto _ : state)
        HEADLESS_Advance(12);            // five packets
    state.SetItemsProcessed(state.iterations() * 5);
    VUZE_Cmds(PROTOCMD_DEINIT);
}
BENCHMARK(BM_VuzePacket)->ArgName("telemetry")->Arg(0)->Arg(1);

int run_packets(long packets, int telemetry)
{
    start_vuze(telemetry);
    HEADLESS_Advance((uint32_t)(packets * PACKET_US / 1000));
    VUZE_Cmds(PROTOCMD_DEINIT);
    return 0;
}

// Instructions inside the callbacks and the number of calls, from a callgrind
// output file (calls are counted on the edges into functions named vuze_*).
bool read_counts(const std::string &path, long long *total, long long *calls)
{
    std::ifstream in(path);
    std::string l;
    std::map<std::string, std::string> names;
    bool into_vuze = false;
    *total = -1;
    *calls = 0;
    while (std::getline(in, l)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            *total = atoll(l.c_str() + l.find(':') + 1);
        if (l.rfind("cfn=", 0) == 0) {
            std::string ref = l.substr(4);
            std::string id = ref.substr(0, ref.find(' '));
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            into_vuze = names[id].rfind("vuze_", 0) == 0;
        } else if (l.rfind("fn=", 0) == 0) {
            std::string ref = l.substr(3);
            std::string id = ref.substr(0, ref.find(' '));
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            into_vuze = false;
        } else if (into_vuze && l.rfind("calls=", 0) == 0) {
            *calls += atoll(l.c_str() + 6);
            into_vuze = false;
        }
    }
    return *total >= 0;
}

int callgrind_run(const char *self, long packets, int telemetry)
{
    std::string dir = BENCH_MakeTempDir("bench_vuze.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string packarg = "--packets=" + std::to_string(packets);
    const char *argv[] = {"valgrind", "--tool=callgrind", "--toggle-collect=vuze_cb*",
                          "--toggle-collect=vuze_telemetry_cb*", outarg.c_str(), "-q", self,
                          packarg.c_str(), telemetry ? "--telemetry" : nullptr, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, (char *const *)argv, environ) != 0) {
        fprintf(stderr, "bench_vuze: valgrind not found\n");
        rmdir(dir.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long total, calls;
    bool ok = read_counts(out, &total, &calls);
    unlink(out.c_str());
    rmdir(dir.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ok || calls <= 0) {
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
    int rc = callgrind_run(self.c_str(), packets, 0);
    return rc ? rc : callgrind_run(self.c_str(), packets, 1);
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
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 2000;
            return callgrind_count(n > 0 ? n : 2000);
        }
    }
    if (packets > 0)
        return run_packets(packets, telemetry);
    return BENCH_RunBenchmarks(argc, argv);
}
