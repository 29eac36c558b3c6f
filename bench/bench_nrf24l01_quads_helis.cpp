// Speed of the packet callbacks of HonTai, MT99XX, Q303, H377, HM830 and KN:
// each protocol bound and flying on the headless handset's clock, its
// callback called by the protocol timer as in flight, on the plain desktop
// bus (every read gives 0xFF: HM830's receiver answers every packet).
//
//   bench_nrf24l01_quads_helis         Google Benchmark cases BM_QuadHeliPacket/<case>
//   bench_nrf24l01_quads_helis --case=K --packets=N
//                                      case K for N packet periods and nothing else
//   bench_nrf24l01_quads_helis --callgrind[=N]
//                                      runs itself under callgrind for N packets
//                                      (default 2000) per case, counting only inside
//                                      the callbacks, and prints per packet
//                                      "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bench_program.h"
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

struct Case {
    const char *label;        // printed with the count
    Protocols protocol;
    int opt_index;            // the option that picks the format
    int16_t opt_value;
    unsigned packet_us;       // time per packet once flying
    unsigned bind_ms;         // time to let the bind finish before counting
    const char *callback;     // callgrind --toggle-collect pattern
};

// H377 sends one packet per nine 100 us calls; the 1 ms tick makes at most
// eight calls, so a packet takes 9 / 8 ms. KN repeats each packet on its hop
// (WLToys: five times), HM830 sends one every 20 ms.
const Case cases[] = {
    {"HonTai packet (Hontai)", PROTOCOL_HONTAI, 0, 0, 150, 10, "ht_callback*"},
    {"HonTai packet (JJRCX1)", PROTOCOL_HONTAI, 0, 1, 150, 10, "ht_callback*"},
    {"MT99XX packet (MT9916)", PROTOCOL_MT99XX, 0, 0, 2625, 100, "mt99xx_callback*"},
    {"MT99XX packet (YZ i6S)", PROTOCOL_MT99XX, 0, 2, 3125, 100, "mt99xx_callback*"},
    {"Q303 packet (Q303)", PROTOCOL_Q303, 0, 0, 1500, 20, "q303_callback*"},
    {"Q303 packet (CX35)", PROTOCOL_Q303, 0, 1, 3000, 20, "q303_callback*"},
    {"H377 packet (nine calls)", PROTOCOL_H377, 0, 0, 1125, 60, "h377_cb*"},
    {"HM830 packet", PROTOCOL_HM830, 0, 0, 20000, 100, "HM830_callback*"},
    {"KN packet (WLToys)", PROTOCOL_KN, 2, 0, 2000, 20, "kn_tx_callback*"},
    {"KN packet (Feilun)", PROTOCOL_KN, 2, 1, 1200, 20, "kn_tx_callback*"},
};
const int num_cases = sizeof(cases) / sizeof(cases[0]);

#define FIXED_ID 123456

void start(const Case &c)
{
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
    Transmitter.module_enable[NRF24L01].pin = 0x8000;
    clear_model(1);
    Model.protocol = c.protocol;
    Model.num_channels = 11;
    Model.fixed_id = FIXED_ID;
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[c.opt_index] = c.opt_value;
    MIXER_Init();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch * 1700 - 9000;
    TELEMETRY_Init();
    SPI_Responder = nullptr;
    CLOCK_Init();
    HEADLESS_Advance(100);               // the first tick
    PROTOCOL_Load(1);
    PROTOCOL_Init(1);
    HEADLESS_Advance(c.bind_ms);
}

void stop()
{
    PROTOCOL_DeInit();
}

// The per-packet lines go nowhere while measuring; returns the saved
// standard output for loud_stdout (-1 when nothing was changed).
int quiet_stdout()
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    return saved;
}

void loud_stdout(int saved)
{
    if (saved < 0)
        return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

void BM_QuadHeliPacket(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    state.SetLabel(c.label);
    int saved = quiet_stdout();
    start(c);
    for (auto _ : state)
        HEADLESS_Advance(20);
    state.SetItemsProcessed(state.iterations() * 20000 / c.packet_us);
    stop();
    loud_stdout(saved);
}
BENCHMARK(BM_QuadHeliPacket)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    const Case &c = cases[k];
    start(c);
    HEADLESS_Advance((uint32_t)(packets * c.packet_us / 1000));
    stop();
    return 0;
}

// Instructions inside the callbacks, from a callgrind output file.
bool read_total(const std::string &path, long long *total)
{
    std::ifstream in(path);
    std::string l;
    *total = -1;
    while (std::getline(in, l)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            *total = atoll(l.c_str() + l.find(':') + 1);
    }
    return *total >= 0;
}

int callgrind_run(const char *self, int k, long packets)
{
    std::string dir = BENCH_MakeTempDir("bench_nrf24l01_quads_helis.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string togglearg = std::string("--toggle-collect=") + cases[k].callback;
    std::string casearg = "--case=" + std::to_string(k);
    std::string packarg = "--packets=" + std::to_string(packets);
    const char *argv[] = {"valgrind", "--tool=callgrind", togglearg.c_str(), outarg.c_str(), "-q",
                          self, casearg.c_str(), packarg.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, (char *const *)argv, environ) != 0) {
        fprintf(stderr, "bench_nrf24l01_quads_helis: valgrind not found\n");
        rmdir(dir.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long total;
    bool ok = read_total(out, &total);
    unlink(out.c_str());
    rmdir(dir.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ok) {
        fprintf(stderr, "bench_nrf24l01_quads_helis: callgrind run failed\n");
        return 1;
    }
    printf("%s: %lld instructions\n", cases[k].label, total / packets);
    return 0;
}

int callgrind_count(long packets)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    for (int k = 0; k < num_cases; k++) {
        int rc = callgrind_run(self.c_str(), k, packets);
        if (rc)
            return rc;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    long packets = 0;
    int k = -1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--packets=", 10) == 0)
            packets = atol(argv[i] + 10);
        else if (strncmp(argv[i], "--case=", 7) == 0)
            k = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--callgrind", 11) == 0) {
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 2000;
            return callgrind_count(n > 0 ? n : 2000);
        }
    }
    if (packets > 0 && k >= 0 && k < num_cases) {
        quiet_stdout();
        return run_packets(k, packets);
    }
    return BENCH_RunBenchmarks(argc, argv);
}
