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

#include <stdio.h>

#include <vector>

#include "bench_program.h"
#include "bench_radio.h"
#include "radio/xn297_reference.h"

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

// GW008's answer for the fixed id 123456 (generator state C6CF010F: id bytes 0F 01).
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
    BENCH_RadioModel(NRF24L01, c.protocol, 11);
    Model.proto_opts[0] = c.option0;
    Model.proto_opts[1] = c.option1;
    script_chip(c.chip);
    BENCH_RadioStart();
    BENCH_RadioFly(c.bind_ms);
}

void BM_QuadPacket(benchmark::State &state)
{
    BENCH_RadioClockedCase(state, cases[state.range(0)], start);
}
BENCHMARK(BM_QuadPacket)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    return BENCH_RadioClockedRun(cases[k], packets, start);
}

int count(int k, long packets)
{
    return BENCH_CallgrindCaseCount("bench_xn297_quads", cases[k].label, k, packets, {cases[k].callback});
}

}  // namespace

int main(int argc, char **argv)
{
    return BENCH_CaseMain(argc, argv, num_cases, run_packets, count);
}
