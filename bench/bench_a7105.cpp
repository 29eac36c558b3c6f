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

#include <fcntl.h>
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
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "target/common/emu/clock.h"
#include "target/common/headless/headless.h"

extern char **environ;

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
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[A7105].port = 0xAAAAAAAA;
    Transmitter.module_enable[A7105].pin = 0x2000;
    clear_model(1);
    Model.protocol = p.protocol;
    Model.num_channels = p.num_channels;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
    for (int i = 0; i < 3; i++)
        Model.proto_opts[i] = p.opts[i];
    Model.proto_opts[3] = 0x5678;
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

// Instructions inside the callback and the number of its calls, from a
// callgrind output file (calls are counted on the edges into the callback).
bool read_counts(const std::string &path, const char *callback, long long *total, long long *calls)
{
    std::ifstream in(path);
    std::string l;
    std::map<std::string, std::string> names;
    bool into_cb = false;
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
            into_cb = names[id].rfind(callback, 0) == 0;
        } else if (l.rfind("fn=", 0) == 0) {
            std::string ref = l.substr(3);
            std::string id = ref.substr(0, ref.find(' '));
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            into_cb = false;
        } else if (into_cb && l.rfind("calls=", 0) == 0) {
            *calls += atoll(l.c_str() + 6);
            into_cb = false;
        }
    }
    return *total >= 0;
}

int callgrind_run(const char *self, int which, long packets)
{
    const BenchProtocol &p = protocols[which];
    std::string dir = BENCH_MakeTempDir("bench_a7105.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string toggle = std::string("--toggle-collect=") + p.callback + "*";
    std::string runarg = "--run=" + std::to_string(which);
    std::string packarg = "--packets=" + std::to_string(packets);
    const char *argv[] = {"valgrind", "--tool=callgrind", toggle.c_str(), outarg.c_str(), "-q",
                          self, runarg.c_str(), packarg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;     // the protocols' diagnostics are not wanted here
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "valgrind", &actions, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        fprintf(stderr, "bench_a7105: valgrind not found\n");
        rmdir(dir.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long total, calls;
    bool ok = read_counts(out, p.callback, &total, &calls);
    unlink(out.c_str());
    rmdir(dir.c_str());
    long long sent = calls / p.calls_per_packet;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ok || sent <= 0) {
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
        rc |= callgrind_run(self.c_str(), i, packets);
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
