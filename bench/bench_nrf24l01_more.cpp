// Speed of the packet callbacks of ASSAN, BlueFly, ESky, ESky150, FQ777,
// FY326, CG023, DM002, GW008, H8-3D, SLT and YD717: each protocol flying on
// the headless handset's clock, its callback called by the protocol timer.
//
//   bench_nrf24l01_more                  Google Benchmark cases BM_NrfPacket/<case>
//   bench_nrf24l01_more --case=K --packets=N
//                                        case K for N packets and nothing else
//   bench_nrf24l01_more --callgrind[=N]  runs itself under callgrind for N packets
//                                        (default 2000) per case, counting only
//                                        inside the callbacks, and prints per packet
//                                        "<what>: N instructions"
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
#include <vector>

#include "bench_program.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"
#include "target/common/headless/headless.h"

extern char **environ;

namespace {

// The chip: the plain desktop bus (reads give 0xFF), one that reports every
// packet sent, or GW008's receiver answering the bind handshake.
enum Chip { PLAIN_BUS, ACKNOWLEDGING, GW008_RX };

struct Case {
    const char *label;
    Protocols protocol;
    Chip chip;
    unsigned period_us;       // a stretch of flight ...
    unsigned packets;         // ... and the packets sent in it
    unsigned bind_ms;         // time to let the bind finish before counting
    const char *callback;     // callgrind --toggle-collect pattern
};

const Case cases[] = {
    {"ASSAN packet", PROTOCOL_ASSAN, PLAIN_BUS, 12000, 2, 60, "assan_callback*"},
    // six 100 us calls per packet, at most eight calls per 1 ms tick
    {"BlueFly packet (six calls)", PROTOCOL_BLUEFLY, PLAIN_BUS, 3000, 4, 10, "bluefly_cb*"},
    {"ESky packet", PROTOCOL_ESKY, ACKNOWLEDGING, 3333, 1, 60, "esky_callback*"},
    {"ESky150 packet", PROTOCOL_ESKY150, PLAIN_BUS, 4800, 1, 20, "esky2_tx_callback*"},
    {"FQ777 packet (framed, written three times)", PROTOCOL_FQ777, PLAIN_BUS, 2000, 1, 50, "fq777_callback*"},
    {"FY326 packet", PROTOCOL_FY326, PLAIN_BUS, 1500, 1, 10, "fy326_callback*"},
    {"CG023 packet", PROTOCOL_CG023, PLAIN_BUS, 8200, 1, 200, "cg023_callback*"},
    {"DM002 packet", PROTOCOL_DM002, PLAIN_BUS, 6100, 1, 130, "dm002_callback*"},
    {"GW008 packet (enhanced frame)", PROTOCOL_GW008, GW008_RX, 2400, 1, 10, "gw008_callback*"},
    {"H8-3D packet", PROTOCOL_H8_3D, PLAIN_BUS, 9000, 20, 10, "h8_3d_callback*"},
    {"SLT packet (each of a frame's three sends)", PROTOCOL_SLT, PLAIN_BUS, 22000, 3, 80, "SLT_callback*"},
    {"YD717 packet", PROTOCOL_YD717, PLAIN_BUS, 1000, 1, 10, "yd717_callback*"},
};
const int num_cases = sizeof(cases) / sizeof(cases[0]);

#define FIXED_ID 123456

uint8_t acknowledging(const SPI_Exchange *x)
{
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x07)
        return 0x2E;                       // TX_DS alone
    return SPI_DefaultAnswer(x);
}

// GW008's answer: our id bytes at 0 and 14, as an enhanced frame in the FIFO.
std::vector<uint8_t> gw008_answer;

uint8_t gw008_rx(const SPI_Exchange *x)
{
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x07)
        return 0x40;
    if (x->module == NRF24L01 && x->first == 0x61 && x->position >= 1 && x->position <= gw008_answer.size())
        return gw008_answer[x->position - 1];
    return SPI_DefaultAnswer(x);
}

void script_chip(Chip chip)
{
    SPI_Responder = nullptr;
    if (chip == ACKNOWLEDGING) {
        SPI_Responder = acknowledging;
    } else if (chip == GW008_RX) {
        uint32_t s = RefIdState(FIXED_ID);
        std::vector<uint8_t> msg(15, 0x33);
        msg[0] = s & 0xFF;
        msg[14] = (s >> 8) & 0xFF;
        xn297::Frame f;
        f.address = std::vector<uint8_t>(5, 0xCC);
        gw008_answer = xn297::ReceivedEnhanced(f, msg, 0);
        SPI_Responder = gw008_rx;
    }
}

void start(const Case &c)
{
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
    Transmitter.module_enable[NRF24L01].pin = 0x8000;
    clear_model(1);
    Model.protocol = c.protocol;
    Model.num_channels = 12;
    Model.fixed_id = FIXED_ID;
    Model.tx_power = TXPOWER_10mW;
    MIXER_Init();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch * 1700 - 9000;
    script_chip(c.chip);
    CLOCK_Init();
    HEADLESS_Advance(100);               // the first tick
    PROTOCOL_Load(1);
    PROTOCOL_Init(1);
    HEADLESS_Advance(c.bind_ms);
}

void stop()
{
    PROTOCOL_DeInit();
    SPI_Responder = nullptr;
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

uint32_t ms_for(const Case &c, long packets)
{
    return (uint32_t)((long long)packets * c.period_us / c.packets / 1000);
}

void BM_NrfPacket(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    state.SetLabel(c.label);
    int saved = quiet_stdout();
    start(c);
    for (auto _ : state)
        HEADLESS_Advance(24);
    state.SetItemsProcessed(state.iterations() * 24000LL * c.packets / c.period_us);
    stop();
    loud_stdout(saved);
}
BENCHMARK(BM_NrfPacket)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    const Case &c = cases[k];
    start(c);
    HEADLESS_Advance(ms_for(c, packets));
    stop();
    return 0;
}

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
    std::string dir = BENCH_MakeTempDir("bench_nrf24l01_more.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::string outarg = "--callgrind-out-file=" + out;
    std::string togglearg = std::string("--toggle-collect=") + cases[k].callback;
    std::string casearg = "--case=" + std::to_string(k);
    std::string packarg = "--packets=" + std::to_string(packets);
    // A scripted chip answers inside the callback through the bus's hooked
    // exchange: toggled out again, so the figure is the protocol's and the
    // driver's work alone.
    const char *argv[] = {"valgrind", "--tool=callgrind", togglearg.c_str(), "--toggle-collect=*hooked_xfer*",
                          outarg.c_str(), "-q", self, casearg.c_str(), packarg.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, (char *const *)argv, environ) != 0) {
        fprintf(stderr, "bench_nrf24l01_more: valgrind not found\n");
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
        fprintf(stderr, "bench_nrf24l01_more: callgrind run failed\n");
        return 1;
    }
    // the packets the stretch of virtual time held
    long sent = (long)((long long)ms_for(cases[k], packets) * 1000 * cases[k].packets / cases[k].period_us);
    printf("%s: %lld instructions\n", cases[k].label, total / (sent > 0 ? sent : 1));
    fflush(stdout);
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
