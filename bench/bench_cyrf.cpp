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
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 0x1000;
    clear_model(1);
    Model.protocol = c.protocol;
    Model.num_channels = c.channels;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[0] = c.telemetry;
    MIXER_Init();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch * 1700 - 9000;
    TELEMETRY_Init();
    CLOCK_Init();
    HEADLESS_Advance(100);               // the first tick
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
// CYRF_WriteDataPacketLen from outside them, while counting) from a
// callgrind output file.
bool read_counts(const std::string &path, long long *total, long long *packets)
{
    static const char SEND[] = "CYRF_WriteDataPacket";
    std::ifstream in(path);
    std::string l;
    std::map<std::string, std::string> names;
    bool in_send = false, into_send = false;
    *total = -1;
    *packets = 0;
    while (std::getline(in, l)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            *total = atoll(l.c_str() + l.find(':') + 1);
        bool call = l.rfind("cfn=", 0) == 0;
        if (call || l.rfind("fn=", 0) == 0) {
            std::string ref = l.substr(call ? 4 : 3);
            std::string id = ref.substr(0, ref.find(' '));
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            bool send = names[id].rfind(SEND, 0) == 0;
            if (!call)
                in_send = send;
            into_send = call && send && !in_send;
        } else if (into_send && l.rfind("calls=", 0) == 0) {
            *packets += atoll(l.c_str() + 6);
            into_send = false;
        }
    }
    return *total >= 0;
}

bool callgrind_run(const std::string &self, int idx, long ms, long long *total, long long *packets)
{
    std::string dir = BENCH_MakeTempDir("bench_cyrf.");
    if (dir.empty()) {
        perror("mkdtemp");
        return false;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string toggle = std::string("--toggle-collect=") + cases[idx].callback + "*";
    std::string casearg = "--case=" + std::to_string(idx);
    std::string msarg = "--ms=" + std::to_string(ms);
    const char *argv[] = {"valgrind", "--tool=callgrind", toggle.c_str(), outarg.c_str(), "-q",
                          self.c_str(), casearg.c_str(), msarg.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;     // the protocols' start-up lines
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "valgrind", &quiet, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        fprintf(stderr, "bench_cyrf: valgrind not found\n");
        rmdir(dir.c_str());
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    bool ok = read_counts(out, total, packets);
    unlink(out.c_str());
    rmdir(dir.c_str());
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
