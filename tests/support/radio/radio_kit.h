#pragma once
// Radio test kit: drives a protocol or a chip driver on the real platform
// units. The bus is the emulated SPI with a recording trace sink and a
// scripted responder; the clock is the real one on the headless platform,
// not ticking, so a test calls the protocol's stored callback itself.
//
//   radio::reset();                       // before each test: clean bus, clock at 1000 ms
//   radio::fit_cyrf6936_only();           // or fit_module(A7105) ...
//   radio::answer(CYRF6936, 0x13, {0x4E});// the next read of command 0x13 returns 0x4E
//   VUZE_Cmds(PROTOCMD_INIT);
//   radio::first_delay();                 // the delay CLOCK_StartTimer was given
//   std::vector<unsigned> d = radio::call(8);   // 8 callback calls, their delays
//   auto t = radio::bytes_of(radio::take());    // what went over the bus meanwhile
//   radio::cyrf::packets(t);              // the 16-byte packets written
//
// No GoogleTest in here: bench/ and fuzz/ link the kit too.
#include <stdint.h>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "config/model_record.h"
#include "config/tx_record.h"
#include "target/common/emu/spi.h"

namespace radio {

using Bytes = std::vector<uint8_t>;

// One transaction: chip select to release (a byte outside a select is a
// transaction of its own, module SPI_NO_MODULE).
struct Xfer {
    int module;
    Bytes bytes;       // sent, the command or address byte first
    Bytes answers;     // returned, one per byte after the first (three-wire reads included)
};

// ------------------------------------------------------------------ set-up
// Clears the recording, every queued answer and scripted result, installs the
// kit's hooks (trace sink, responder, reset and switch results), makes the
// headless platform current at 1000 ms and clears the protocol timer
// (CLOCK_Init) without letting it tick.
void reset();
// A cleared transmitter record with only the CYRF6936 fitted.
void fit_cyrf6936_only();
// A protocol suite's start: reset(), a cleared transmitter record with only
// module fitted, model 1 cleared for protocol with num_channels at 10 mW.
void fit_model(int module, Protocols protocol, uint8_t num_channels);
// Marks module m as fitted, on the test pin the shipped hardware file uses
// (the switch, MULTIMOD, on the switch port). Other modules are left as they are.
void fit_module(int m);

// ------------------------------------------------------------------ the bus
// Queues bytes that the module returns, one per exchanged byte, after the
// command byte `command` (the first byte of a transaction: a CYRF6936 read
// address, an A7105 0x40|reg three-wire read, a CC2500 0x80|reg or 0xC0|reg
// read, an nRF24L01 command). Queues for the same key append.
void answer(int module, uint8_t command, const Bytes &bytes);
void clear_answers();
// What the module returns when nothing is queued: -1 (default) the bus's own
// answer (the echo of the byte sent; 0 for a three-wire read), else this byte.
void idle_answer(int module, int byte);
// Consulted for exchanges no queue answers, before the idle answer (the
// desktop's EMU_VuzeTelemetryResponder, say). Null: none.
void fallback(SPI_Responder_t responder);

// Transactions recorded since the last take (or reset), oldest first.
std::vector<Xfer> take();
// The bytes sent of each transaction.
std::vector<Bytes> bytes_of(const std::vector<Xfer> &xfers);

// Module resets (CYRF_Reset, A7105_Reset, CC2500_Reset): the result they give
// (default 1) and how many ran since reset().
void reset_result(int module, int ok);
int resets(int module);
// SPI_ConfigSwitch: its result (default 1) and every call's arguments.
void switch_result(int ok);
const std::vector<std::pair<unsigned, unsigned>> &switch_calls();

// -------------------------------------------------------- traffic helpers
// first, then rest (a command byte before its data, say).
Bytes with(uint8_t first, const Bytes &rest);
// The parts one after another.
Bytes cat(std::initializer_list<Bytes> parts);
// more added at the end of to.
void append(std::vector<Bytes> &to, const std::vector<Bytes> &more);
// The payloads of the bursts whose first byte is command and that carry len
// bytes after it (a packet write, say), in order.
std::vector<Bytes> bursts(const std::vector<Bytes> &traffic, uint8_t command, size_t len);
// The data bytes of every two-byte transaction starting with command (the
// channel register writes, say), in order.
Bytes writes_of(const std::vector<Bytes> &traffic, uint8_t command);
// How often xfer occurs in traffic.
int count(const std::vector<Bytes> &traffic, const Bytes &xfer);

namespace cyrf {
// Transmit-buffer bursts (0xA0 with 16 bytes): the packets sent.
std::vector<Bytes> packets(const std::vector<Bytes> &traffic);
// Channels set by CYRF_00_CHANNEL writes.
Bytes channel_writes(const std::vector<Bytes> &traffic);
// CYRF_FindBestChannels on a chip whose receive control reads 0 (the desktop
// chip): CRC seed 0, receive mode, per channel 0-79 the channel write, the
// receive-control read, the receive start and two RSSI reads, then transmit
// mode (plain module, no switch).
std::vector<Bytes> band_scan_traffic();
}  // namespace cyrf

// -------------------------------------------------------- protocol timer
// What CLOCK_StartTimer was last given, and whether it runs (see clock.h).
unsigned first_delay();
int timer_armed();
int timer_starts();
// Calls the stored callback once / n times; the delays it returned.
uint16_t call_once();
std::vector<unsigned> call(int n);
// Calls it n times; the bytes sent during those calls (what was recorded
// before is dropped). *delays, when given, holds the delays they returned.
std::vector<Bytes> run(int n, std::vector<unsigned> *delays = nullptr);
// Moves the virtual clock on by ms without ticks.
void advance_ms(uint32_t ms);

// --------------------------------------------------------------- options
// Sets the option labelled label of the protocol the framework has loaded
// (PROTOCOL_GetOptions; when none is loaded, Model.protocol is loaded first)
// in Model.proto_opts: to the index of the value text value, or to the number.
// 1 when the label (and value) exist.
int set_option(const char *label, const char *value);
int set_option(const char *label, int value);

// ------------------------------------------------- headless handset trace
// The lines of a "trace-spi" file: time in ms, module name ("-" outside a
// select), the bytes sent.
struct TraceLine {
    unsigned ms;
    std::string module;
    Bytes bytes;
};
std::vector<TraceLine> read_trace(const std::string &text);
// The lines of one chip (its name as the trace spells it). At start-up the
// module check resets every fitted chip, and some resets go over the bus:
// lines of other modules before the chip's first line are the check's;
// *stray counts those after it.
std::vector<TraceLine> chip_trace(const std::vector<TraceLine> &trace, const std::string &module, int *stray);

}  // namespace radio
