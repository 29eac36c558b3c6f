// Speed of the nRF24L01 protocols' packet callbacks: each protocol bound and
// flying on the headless handset's clock, its callback called by the
// protocol timer as in flight.
//
//   bench_nrf24l01                     Google Benchmark cases BM_Nrf24l01Packet/<case>
//   bench_nrf24l01 --case=K --packets=N
//                                      case K for N packet periods and nothing else
//   bench_nrf24l01 --callgrind[=N]     runs itself under callgrind for N packets
//                                      (default 2000) per case, counting only inside
//                                      the callbacks, and prints per packet
//                                      "<what>: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <vector>

#include "bench_program.h"
#include "bench_radio.h"
#include "radio/xn297_reference.h"

namespace {

// The chip the bench talks to: the plain desktop bus (every read gives 0xFF,
// so STATUS always says "sent" and "received" at once), or a chip scripted on
// the emulated SPI as a receiver would make it answer.
enum Chip {
    PLAIN_BUS,
    ACKNOWLEDGING,     // STATUS: the last packet sent (V202 waits for it)
    TELEMETRY_RX,      // STATUS: one Bayang telemetry frame after each packet, else nothing
};

struct Case {
    const char *label;        // printed with the count
    Protocols protocol;
    int16_t option0;          // the protocol's first option
    Chip chip;
    unsigned packet_us;       // time per packet once flying
    unsigned bind_ms;         // time to let the bind finish before counting
    const char *callback;     // callgrind --toggle-collect pattern
};

const Case cases[] = {
    {"V202 packet", PROTOCOL_V202, 0, ACKNOWLEDGING, 4000, 60, "v202_callback*"},
    {"SymaX packet", PROTOCOL_SymaX, 0, PLAIN_BUS, 4000, 30, "symax_callback*"},
    {"Bayang packet, telemetry off", PROTOCOL_BAYANG, 0, PLAIN_BUS, 900, 10, "bay_callback*"},
    {"Bayang packet, telemetry on, a frame after each packet", PROTOCOL_BAYANG, 1, TELEMETRY_RX, 2250, 10,
     "bay_callback*"},
    {"Bayang packet, telemetry on, desktop bus (a frame in every listening slot)", PROTOCOL_BAYANG, 1,
     PLAIN_BUS, 2250, 10, "bay_callback*"},
    {"CX10 packet (Green)", PROTOCOL_CX10, 0, PLAIN_BUS, 1316, 10, "cx10_callback*"},
    {"CX10 packet (Q282, 21 bytes)", PROTOCOL_CX10, 3, PLAIN_BUS, 1316, 10, "cx10_callback*"},
    // three sends of each frame every 22 ms; the id every 100 frames is counted in
    {"SLT packet", PROTOCOL_SLT, 0, PLAIN_BUS, 22000 / 3, 60, "slt_callback*"},
    {"YD717 packet (YD717, the reading printed)", PROTOCOL_YD717, 0, PLAIN_BUS, 1000, 10, "yd717_callback*"},
    {"YD717 packet (Sky Wlkr, 9 bytes)", PROTOCOL_YD717, 1, PLAIN_BUS, 1000, 10, "yd717_callback*"},
    // a start without bind flies at once: two packets per 12 ms hop cycle
    {"ASSAN packet", PROTOCOL_ASSAN, 0, PLAIN_BUS, 6000, 60, "assan_callback*"},
    // six 100 us calls per packet; the 1 ms tick makes at most eight calls
    {"BlueFly packet (six 100 us calls)", PROTOCOL_BLUEFLY, 0, PLAIN_BUS, 750, 10, "bluefly_cb*"},
    // flying at once, the chip reporting each packet sent
    {"ESky packet", PROTOCOL_ESKY, 0, ACKNOWLEDGING, 3333, 60, "esky_callback*"},
    {"ESky150 packet", PROTOCOL_ESKY150, 0, PLAIN_BUS, 4800, 100, "esky2_tx_callback*"},
    {"FQ777 packet", PROTOCOL_FQ777, 0, PLAIN_BUS, 2000, 100, "fq777_callback*"},
    {"FY326 packet", PROTOCOL_FY326, 0, PLAIN_BUS, 1500, 100, "fy326_callback*"},
};
const int num_cases = sizeof(cases) / sizeof(cases[0]);

#define STATUS_SENT 0x2E
#define STATUS_RECEIVED 0x4E
#define STATUS_IDLE 0x0E

// Bayang's address for the fixed id 123456 and a telemetry frame as the receiver sends it.
std::vector<uint8_t> telemetry_fifo;
bool packet_since_listen;

uint8_t acknowledging(const SPI_Exchange *x)
{
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x07)
        return STATUS_SENT;
    return SPI_DefaultAnswer(x);
}

uint8_t telemetry_rx(const SPI_Exchange *x)
{
    if (x->module != NRF24L01)
        return SPI_DefaultAnswer(x);
    if (x->position == 0 && x->sent == 0xA0)
        packet_since_listen = true;
    if (x->position == 1 && x->first == 0x07) {
        uint8_t s = packet_since_listen ? STATUS_RECEIVED : STATUS_IDLE;
        packet_since_listen = false;
        return s;
    }
    if (x->position >= 1 && x->first == 0x61 && x->position <= telemetry_fifo.size())
        return telemetry_fifo[x->position - 1];
    return SPI_DefaultAnswer(x);
}

void script_chip(Chip chip)
{
    SPI_Responder = nullptr;
    if (chip == ACKNOWLEDGING) {
        SPI_Responder = acknowledging;
    } else if (chip == TELEMETRY_RX) {
        xn297::Frame f;
        f.address = {0x0F, 0x5D, 0xEA, 0xB4, 0x39};
        std::vector<uint8_t> msg = {0x85, 0, 0, 0x03, 0x21, 0x02, 0x10, 4, 0, 0, 0, 0, 0, 0, 0};
        uint8_t sum = 0;
        for (int i = 0; i < 14; i++)
            sum += msg[i];
        msg[14] = sum;
        telemetry_fifo = xn297::Received(f, msg);
        packet_since_listen = false;
        SPI_Responder = telemetry_rx;
    }
}

void start(const Case &c)
{
    BENCH_RadioModel(NRF24L01, c.protocol, 11);
    Model.proto_opts[0] = c.option0;
    script_chip(c.chip);
    BENCH_RadioStart();
    BENCH_RadioFly(c.bind_ms);
}

void BM_Nrf24l01Packet(benchmark::State &state)
{
    BENCH_RadioClockedCase(state, cases[state.range(0)], start);
}
BENCHMARK(BM_Nrf24l01Packet)->ArgName("case")->DenseRange(0, num_cases - 1);

int run_packets(int k, long packets)
{
    return BENCH_RadioClockedRun(cases[k], packets, start);
}

// A scripted chip answers through the emulated bus's hooked exchange, which
// runs inside the callback: it is toggled out again (collection flips on
// entering and leaving a matching function), so the figure is the protocol's
// and the driver's work, as on the plain bus.
int count(int k, long packets)
{
    return BENCH_CallgrindCaseCount("bench_nrf24l01", cases[k].label, k, packets,
                                    {cases[k].callback, "*hooked_xfer*"});
}

}  // namespace

int main(int argc, char **argv)
{
    return BENCH_CaseMain(argc, argv, num_cases, run_packets, count);
}
