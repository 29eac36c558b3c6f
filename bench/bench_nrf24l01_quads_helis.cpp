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

#include <stdio.h>

#include "bench_program.h"
#include "bench_radio.h"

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

void start(const Case &c)
{
    BENCH_RadioModel(NRF24L01, c.protocol, 11);
    Model.proto_opts[c.opt_index] = c.opt_value;
    SPI_Responder = nullptr;
    BENCH_RadioStart();
    BENCH_RadioFly(c.bind_ms);
}

void BM_QuadHeliPacket(benchmark::State &state)
{
    BENCH_RadioClockedCase(state, cases[state.range(0)], start);
}
BENCHMARK(BM_QuadHeliPacket)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    return BENCH_RadioClockedRun(cases[k], packets, start);
}

int count(int k, long packets)
{
    return BENCH_CallgrindCaseCount("bench_nrf24l01_quads_helis", cases[k].label, k, packets, {cases[k].callback});
}

}  // namespace

int main(int argc, char **argv)
{
    return BENCH_CaseMain(argc, argv, num_cases, run_packets, count);
}
