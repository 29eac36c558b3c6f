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
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[CC2500].port = 0xAAAAAAAA;
    Transmitter.module_enable[CC2500].pin = 0x4000;
    clear_model(1);
    Model.protocol = p.id;
    Model.num_channels = 8;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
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

// Instructions inside the callback, and the packets it sent (calls from it
// into CC2500_WriteData), from a callgrind output file.
bool read_counts(const std::string &path, long long *total, long long *packets)
{
    std::ifstream in(path);
    std::string l;
    std::map<std::string, std::string> names;
    bool into_write = false;
    *total = -1;
    *packets = 0;
    while (std::getline(in, l)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            *total = atoll(l.c_str() + l.find(':') + 1);
        bool cfn = l.rfind("cfn=", 0) == 0;
        if (cfn || l.rfind("fn=", 0) == 0) {
            std::string ref = l.substr(cfn ? 4 : 3);
            std::string id = ref.substr(0, ref.find(' '));
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            into_write = cfn && names[id].rfind("CC2500_WriteData", 0) == 0;
        } else if (into_write && l.rfind("calls=", 0) == 0) {
            *packets += atoll(l.c_str() + 6);
            into_write = false;
        }
    }
    return *total >= 0;
}

int callgrind_run(const char *self, int proto, long ms)
{
    std::string dir = BENCH_MakeTempDir("bench_cc2500.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string toggle = std::string("--toggle-collect=") + protos[proto].callback + "*";
    std::string protoarg = "--proto=" + std::to_string(proto);
    std::string msarg = "--ms=" + std::to_string(ms);
    const char *argv[] = {"valgrind", "--tool=callgrind", toggle.c_str(), outarg.c_str(), "-q",
                          self, protoarg.c_str(), msarg.c_str(), nullptr};
    // The protocols' own start lines (Frsky-V8 prints its id) stay out of the report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "valgrind", &quiet, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        fprintf(stderr, "bench_cc2500: valgrind not found\n");
        rmdir(dir.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long total, packets;
    bool ok = read_counts(out, &total, &packets);
    unlink(out.c_str());
    rmdir(dir.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ok || packets <= 0) {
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
        rc |= callgrind_run(self.c_str(), p, ms);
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
