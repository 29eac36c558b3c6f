// Speed of the packet callbacks of the small XN297 quadcopter protocols
// (CG023, DM002, GW008, H8-3D): each protocol bound and flying on the
// headless handset's clock, its callback called by the protocol timer.
//
//   bench_xn297_quads                     Google Benchmark cases BM_QuadPacket/<case>
//   bench_xn297_quads --case=K --packets=N
//                                         case K for N packet periods and nothing else
//   bench_xn297_quads --callgrind[=N]     runs itself under callgrind for N packets
//                                         (default 2000) per case, counting only inside
//                                         the callback, and prints per packet
//                                         "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

namespace {

// The plain desktop bus (every read 0xFF), or a GW008 receiver answering the
// bind handshake, so that the protocol flies.
enum Chip { PLAIN_BUS, GW008_RECEIVER };

struct Case {
    const char *label;
    Protocols protocol;
    int16_t option0, option1;
    Chip chip;
    unsigned packet_us;       // time per packet once flying
    unsigned bind_ms;         // time to let the bind finish before counting
    const char *callback;     // callgrind --toggle-collect pattern
};

const Case cases[] = {
    {"CG023 packet", PROTOCOL_CG023, 0, 0, PLAIN_BUS, 8200, 200, "cg023_callback*"},
    {"CG023 packet (YD-829, dynamic trims)", PROTOCOL_CG023, 1, 1, PLAIN_BUS, 4100, 100, "cg023_callback*"},
    {"DM002 packet", PROTOCOL_DM002, 0, 0, PLAIN_BUS, 6100, 150, "dm002_callback*"},
    {"GW008 packet (enhanced frame)", PROTOCOL_GW008, 0, 0, GW008_RECEIVER, 2400, 10, "gw008_callback*"},
    {"GW008 bind packet and listening, desktop bus (per call)", PROTOCOL_GW008, 0, 0, PLAIN_BUS, 2650, 10,
     "gw008_callback*"},
    {"H8-3D packet", PROTOCOL_H8_3D, 0, 0, PLAIN_BUS, 450, 10, "h8_3d_callback*"},
};
const int num_cases = sizeof(cases) / sizeof(cases[0]);

#define FIXED_ID 123456

// GW008's answer for FIXED_ID (generator state C6CF010F: id bytes 0F 01).
std::vector<uint8_t> answer_fifo;

uint8_t gw008_receiver(const SPI_Exchange *x)
{
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x07)
        return 0x4E;
    if (x->module == NRF24L01 && x->first == 0x61 && x->position >= 1 && x->position <= answer_fifo.size())
        return answer_fifo[x->position - 1];
    return SPI_DefaultAnswer(x);
}

void script_chip(Chip chip)
{
    SPI_Responder = nullptr;
    if (chip == GW008_RECEIVER) {
        xn297::Frame f;
        f.address = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
        std::vector<uint8_t> msg(15, 0);
        msg[0] = 0x0F;
        msg[13] = 0x5A;
        msg[14] = 0x01;
        answer_fifo = xn297::ReceivedEnhanced(f, msg, 0);
        SPI_Responder = gw008_receiver;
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
    Model.num_channels = 11;
    Model.fixed_id = FIXED_ID;
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[0] = c.option0;
    Model.proto_opts[1] = c.option1;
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

// The set-up's diagnostics go nowhere while measuring.
void quiet_stdout()
{
    fflush(stdout);
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

void BM_QuadPacket(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    state.SetLabel(c.label);
    start(c);
    for (auto _ : state)
        HEADLESS_Advance(20);
    state.SetItemsProcessed(state.iterations() * 20000 / c.packet_us);
    stop();
}
BENCHMARK(BM_QuadPacket)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    const Case &c = cases[k];
    start(c);
    HEADLESS_Advance((uint32_t)(packets * c.packet_us / 1000));
    stop();
    return 0;
}

int callgrind_count(long packets)
{
    for (int k = 0; k < num_cases; k++) {
        std::vector<std::string> args = {"--case=" + std::to_string(k), "--packets=" + std::to_string(packets)};
        int rc = BENCH_CallgrindCount(cases[k].label, cases[k].callback, args, packets);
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
