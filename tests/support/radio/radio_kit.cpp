// Radio test kit, the bus and the timer: recording and scripting on the
// emulated SPI's hooks, the protocol timer through the clock's accessors.
// See radio_kit.h. (Traffic helpers and options live in files of their own,
// so a test links only what it uses.)
#include "radio_kit.h"

#include <string.h>
#include <map>

#include "config/model_record.h"
#include "protocol/spi/bus.h"
#include "target/common/emu/clock.h"
#include "target/common/headless/headless.h"

namespace radio {
namespace {

// Stands between the emulated SPI bus and a test: the hooks record what is sent and decide what
// comes back, all in one shared Kit object. reset() replaces that object and installs the hooks,
// so it comes before any scripting of answers or results. The test then runs driver code or calls
// the stored timer callback by hand, and collects the transactions with take(). Time moves when
// the test sets it, not by ticks.
#define START_MS 1000

struct Kit {
    std::vector<Xfer> xfers;
    int in_select = 0;
    int fresh_select = 0;   // selected, no byte yet
    std::map<std::pair<int, uint8_t>, std::deque<uint8_t>> queued;
    // One initializer per module is needed here and in reset_ok: a missing one would be 0, which
    // means "answer 0" here and a failed reset there.
    int idle[TX_MODULE_LAST] = {-1, -1, -1, -1, -1};
    SPI_Responder_t fallback = nullptr;
    int reset_ok[TX_MODULE_LAST] = {1, 1, 1, 1, 1};
    int reset_count[TX_MODULE_LAST] = {};
    int switch_ok = 1;
    std::vector<std::pair<unsigned, unsigned>> switch_calls;
};

Kit kit;

void trace(enum SPI_TraceEvent event, int module, uint8_t byte)
{
    switch (event) {
    case SPI_TRACE_SELECT:
        // No record is made yet; the first byte opens it, so a select without bytes leaves no
        // trace.
        kit.in_select = kit.fresh_select = 1;
        break;
    case SPI_TRACE_RELEASE:
        kit.in_select = kit.fresh_select = 0;
        break;
    case SPI_TRACE_BYTE:
        // A new record starts for a byte outside a select, for the first byte of a select, and
        // when take() has emptied the list in the middle of one.
        if (!kit.in_select || kit.fresh_select || kit.xfers.empty())
            kit.xfers.push_back({module, {}, {}});
        kit.fresh_select = 0;
        kit.xfers.back().bytes.push_back(byte);
        break;
    }
}

// Picks the answer in the order queue, fallback, idle byte, bus default. An emptied queue falls
// through to the next source.
uint8_t respond(const SPI_Exchange *x)
{
    uint8_t out;
    // Position 0 is the command byte itself, so it takes nothing from a queue; later bytes look up
    // the queue by module and first byte.
    auto it = x->position ? kit.queued.find({x->module, x->first}) : kit.queued.end();
    int idle = x->module >= 0 && x->module < TX_MODULE_LAST ? kit.idle[x->module] : -1;
    if (it != kit.queued.end() && !it->second.empty()) {
        out = it->second.front();
        it->second.pop_front();
    } else if (kit.fallback) {
        out = kit.fallback(x);
    } else if (idle >= 0 && x->position) {
        out = (uint8_t)idle;
    } else {
        out = SPI_DefaultAnswer(x);
    }
    // The list can be empty here if take() ran inside an open transaction.
    if (x->position && x->module != SPI_NO_MODULE && !kit.xfers.empty())
        kit.xfers.back().answers.push_back(out);
    return out;
}

int module_reset(int module)
{
    // An unknown module reports success and is not counted.
    if (module < 0 || module >= TX_MODULE_LAST)
        return 1;
    kit.reset_count[module]++;
    return kit.reset_ok[module];
}

int config_switch(unsigned csn_high, unsigned csn_low)
{
    kit.switch_calls.push_back({csn_high, csn_low});
    return kit.switch_ok;
}

}  // namespace

void reset()
{
    // Drops recordings, queues, the fallback and scripted results together, so nothing leaks from
    // one test into the next.
    kit = Kit();
    SPI_TraceSink = trace;
    SPI_Responder = respond;
    SPI_ResetResponder = module_reset;
    SPI_SwitchResponder = config_switch;
    HEADLESS_Install();
    HEADLESS_SetTime(START_MS);
    CLOCK_Init();   // clears the protocol timer and what it was given
    CLOCK_Stop();   // no ticks: the test calls the callback itself
}

// Unlike fit_model, this leaves the kit's recording, clock and hooks alone, so reset() has to be
// called separately.
void fit_cyrf6936_only()
{
    memset(&Transmitter, 0, sizeof(Transmitter));
    fit_module(CYRF6936);
}

void fit_model(int module, Protocols protocol, uint8_t num_channels)
{
    reset();
    memset(&Transmitter, 0, sizeof(Transmitter));
    fit_module(module);
    // The model is cleared before its fields are set, or the clearing would undo them.
    clear_model(1);
    Model.protocol = protocol;
    Model.num_channels = num_channels;
    Model.tx_power = TXPOWER_10mW;
}

void fit_module(int m)
{
    // Indexed by module number, so the rows must keep the order of the module enum.
    static const mcu_pin pins[TX_MODULE_LAST] = {
        {0xBBBBBBBB, 1u << 12}, {0xAAAAAAAA, 1u << 13}, {0xAAAAAAAA, 1u << 14}, {0xAAAAAAAA, 1u << 15},
        {SWITCH_MARKER, 0},
    };
    if (m >= 0 && m < TX_MODULE_LAST)
        Transmitter.module_enable[m] = pins[m];
}

// The queue outlives a transaction: with {0x01, 0x02} queued, two separate two-byte reads of the
// command return 0x01 and then 0x02.
void answer(int module, uint8_t command, const Bytes &bytes)
{
    auto &q = kit.queued[{module, command}];
    q.insert(q.end(), bytes.begin(), bytes.end());
}

void clear_answers() { kit.queued.clear(); }

void idle_answer(int module, int byte)
{
    if (module >= 0 && module < TX_MODULE_LAST)
        kit.idle[module] = byte;
}

void fallback(SPI_Responder_t responder) { kit.fallback = responder; }

std::vector<Xfer> take()
{
    // Swapping hands over the records and leaves the kit's list empty in one step.
    std::vector<Xfer> out;
    out.swap(kit.xfers);
    kit.fresh_select = kit.in_select;   // a transaction still open goes on in a new record
    return out;
}

std::vector<Bytes> bytes_of(const std::vector<Xfer> &xfers)
{
    std::vector<Bytes> out;
    for (const auto &x : xfers)
        out.push_back(x.bytes);
    return out;
}

void reset_result(int module, int ok)
{
    if (module >= 0 && module < TX_MODULE_LAST)
        kit.reset_ok[module] = ok;
}

int resets(int module) { return module >= 0 && module < TX_MODULE_LAST ? kit.reset_count[module] : 0; }

void switch_result(int ok) { kit.switch_ok = ok; }

// The reference is to the live list: later switch calls add to it and reset() empties it.
const std::vector<std::pair<unsigned, unsigned>> &switch_calls() { return kit.switch_calls; }

// ------------------------------------------------------- protocol timer
unsigned first_delay() { return CLOCK_TimerDelay_us(); }
int timer_armed() { return CLOCK_TimerRunning(); }
int timer_starts() { return (int)CLOCK_TimerStarts(); }

// Gives 0 when no callback is stored. The returned delay is passed to the test and does not rearm
// the timer or move the clock.
uint16_t call_once()
{
    uint16_t (*cb)(void) = CLOCK_TimerCallback();
    return cb ? cb() : 0;
}

std::vector<unsigned> call(int n)
{
    std::vector<unsigned> delays;
    for (int i = 0; i < n; i++)
        delays.push_back(call_once());
    return delays;
}

std::vector<Bytes> run(int n, std::vector<unsigned> *delays)
{
    // Drops earlier traffic, such as that of the protocol's init, so the result holds the
    // callbacks' bytes alone.
    take();
    std::vector<unsigned> d = call(n);
    if (delays)
        *delays = d;
    return bytes_of(take());
}

void advance_ms(uint32_t ms) { HEADLESS_SetTime(CLOCK_getms() + ms); }

}  // namespace radio
