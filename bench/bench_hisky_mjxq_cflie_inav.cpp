// Speed of the HiSky, MJXq, CFlie and iNAV packet callbacks: each protocol
// started and flying, its stored callback called directly as many times as
// one packet takes (HiSky steps a 100 us cycle; the handset's 1 ms tick
// cannot call it that often, so the clock is left out here).
//
//   bench_hisky_mjxq_cflie_inav                 Google Benchmark cases BM_Packet/<case>
//   bench_hisky_mjxq_cflie_inav --case=K --packets=N
//                                               case K for N packets and nothing else
//   bench_hisky_mjxq_cflie_inav --callgrind[=N] runs itself under callgrind for N
//                                               packets (default 2000) per case,
//                                               counting only inside the callback,
//                                               and prints per packet
//                                               "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <vector>

#include "bench_program.h"
#include "bench_radio.h"

namespace {

// The chip: the plain desktop bus (every read gives 0xFF), or one that
// acknowledges every packet with a payload, as a receiver would.
enum Chip {
    PLAIN_BUS,
    ACK_CFLIE_LOG,        // STATUS sent; a CFlie log data packet with both voltages
    ACK_INAV_GPS,         // STATUS sent; a whitened iNAV GPS frame
};

struct Case {
    const char *label;        // printed with the count
    Protocols protocol;
    int16_t option0;          // the protocol's first option at the start
    int16_t option0_flying;   // and once it flies
    uint32_t fixed_id;
    Chip chip;
    int warm_calls;           // calls before flight (bind, set-up)
    int calls_per_packet;
    const char *callback;     // callgrind --toggle-collect pattern
};

const Case cases[] = {
    {"HiSky packet (Default: nine calls, ten payload lines printed)", PROTOCOL_HiSky, 0, 0, 123456, PLAIN_BUS, 9, 9,
     "hisky_cb*"},
    {"HiSky packet (HK310: five calls, the payload sent twice)", PROTOCOL_HiSky, 1, 1, 123456, PLAIN_BUS, 5, 5,
     "hisky_cb*"},
    {"MJXq packet (WLH08, XN297 frame)", PROTOCOL_MJXQ, 0, 0, 123456, PLAIN_BUS, 22, 1, "mjxq_callback*"},
    {"MJXq packet (H26D, plain packet)", PROTOCOL_MJXQ, 3, 3, 123456, PLAIN_BUS, 22, 1, "mjxq_callback*"},
    {"CFlie packet, each acknowledged with a log data payload read into telemetry", PROTOCOL_CFlie, 0, 1, 125,
     ACK_CFLIE_LOG, 1, 1, "cflie_callback*"},
    {"CFlie call while the desktop chip leaves the packet pending (every 500 us)", PROTOCOL_CFlie, 0, 0, 125,
     PLAIN_BUS, 1, 1, "cflie_callback*"},
    {"iNAV packet, desktop bus", PROTOCOL_INAV, 0, 0, 123456, PLAIN_BUS, 6, 1, "inav_callback*"},
    {"iNAV packet, each acknowledged with a GPS frame", PROTOCOL_INAV, 0, 0, 123456, ACK_INAV_GPS, 6, 1,
     "inav_callback*"},
};
const int num_cases = sizeof(cases) / sizeof(cases[0]);

#define STATUS_SENT 0x2E

std::vector<uint8_t> ack_payload;

// The iNAV whitening, for the frame as the receiver sends it.
std::vector<uint8_t> whitened(std::vector<uint8_t> b)
{
    uint8_t coeff = 0x6B;
    for (uint8_t &x : b) {
        for (int m = 0x01; m <= 0x80; m <<= 1) {
            if (coeff & 0x80) {
                coeff ^= 0x11;
                x ^= (uint8_t)m;
            }
            coeff = (uint8_t)(coeff << 1);
        }
    }
    return b;
}

uint8_t acknowledging(const SPI_Exchange *x)
{
    if (x->module != NRF24L01 || x->position == 0)
        return SPI_DefaultAnswer(x);
    switch (x->first) {
    case 0x07: return STATUS_SENT;
    case 0x08: return 0x10;                                   // one retry lost
    case 0x60: return (uint8_t)ack_payload.size();
    case 0x61: return x->position <= ack_payload.size() ? ack_payload[x->position - 1] : 0;
    default: return SPI_DefaultAnswer(x);
    }
}

void script_chip(Chip chip)
{
    SPI_Responder = nullptr;
    if (chip == ACK_CFLIE_LOG) {
        ack_payload = {0x52, 0x01, 0x10, 0x20, 0x30, 0x74, 0x0E, 0x39, 0x30};
        SPI_Responder = acknowledging;
    } else if (chip == ACK_INAV_GPS) {
        ack_payload = whitened({0x00, 0x00, 'G', 0x80, 0x84, 0x1E, 0x00, 0xFF, 0xFF, 0xBA, 0x0A, 12, 0xD2, 0x04,
                                0x00, 0x00, 0x2B});
        SPI_Responder = acknowledging;
    }
}

uint16_t (*callback)(void);

void start(const Case &c)
{
    BENCH_RadioModel(NRF24L01, c.protocol, 7);
    Model.fixed_id = c.fixed_id;
    Model.proto_opts[0] = c.option0;
    script_chip(c.chip);
    BENCH_RadioStart();
    PROTOCOL_Load(1);
    PROTOCOL_Init(1);
    callback = CLOCK_TimerCallback();
    for (int i = 0; i < c.warm_calls && callback; i++)
        callback();
    Model.proto_opts[0] = c.option0_flying;
}

void BM_Packet(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    state.SetLabel(c.label);
    int saved = BENCH_QuietStdout();
    start(c);
    for (auto _ : state)
        for (int i = 0; i < c.calls_per_packet && callback; i++)
            callback();
    state.SetItemsProcessed(state.iterations());
    BENCH_RadioStop();
    BENCH_LoudStdout(saved);
}
BENCHMARK(BM_Packet)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    const Case &c = cases[k];
    start(c);
    for (long i = 0; i < packets * c.calls_per_packet && callback; i++)
        callback();
    BENCH_RadioStop();
    return 0;
}

int count(int k, long packets)
{
    long long total;
    // A scripted chip answers through the emulated bus's hooked exchange,
    // which runs inside the callback: it is toggled out again, so the figure
    // is the protocol's and the driver's work, as on the plain bus.
    if (!BENCH_CallgrindCase("bench_hisky_mjxq_cflie_inav", k, packets, {cases[k].callback, "*hooked_xfer*"},
                             &total))
        return 1;
    // The warm-up calls are counted too: the figure is the mean per call
    // times the calls of one packet.
    const Case &c = cases[k];
    long long calls = c.warm_calls + packets * c.calls_per_packet;
    printf("%s: %lld instructions\n", c.label, total * c.calls_per_packet / calls);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    return BENCH_CaseMain(argc, argv, num_cases, run_packets, count);
}
