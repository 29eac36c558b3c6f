#pragma once
// The set-up the protocol benches share (header only: it uses the program's
// own firmware and radio kit). A bench's start is
//
//   BENCH_RadioModel(A7105, PROTOCOL_FLYSKY, 8);   // then its own options
//   BENCH_RadioFailsafes();                        // where failsafes matter
//   BENCH_RadioStart();
//   FLYSKY_Cmds(PROTOCMD_INIT);
#include <benchmark/benchmark.h>

#include <string.h>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "bench_program.h"
#include "radio/radio_kit.h"
#include "protocol/protocol.h"
#include "target/common/emu/spi.h"
#include "telemetry.h"
#include "target/common/emu/clock.h"
#include "target/common/headless/headless.h"

// The headless platform current at 0 ms, only module fitted (on its test
// pin), model 1 cleared for protocol with num_channels, fixed id 123456, 10 mW.
inline void BENCH_RadioModel(int module, Protocols protocol, uint8_t num_channels)
{
    HEADLESS_Install();
    HEADLESS_SetTime(0);
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(module);
    clear_model(1);
    Model.protocol = protocol;
    Model.num_channels = num_channels;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
}

// Failsafe on every other channel, each at its own value.
inline void BENCH_RadioFailsafes()
{
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        Model.limits[ch].flags = ch % 2 ? CH_FAILSAFE_EN : 0;
        Model.limits[ch].failsafe = (int8_t)(ch * 9 - 50);
    }
}

// The mixer set up with the channels spread over their range, telemetry
// cleared, the protocol timer cleared, then the first tick.
inline void BENCH_RadioStart()
{
    MIXER_Init();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch * 1700 - 9000;
    TELEMETRY_Init();
    CLOCK_Init();
    HEADLESS_Advance(100);               // the first tick
}

// Model 1's protocol loaded and started, then bind_ms to let its bind finish.
inline void BENCH_RadioFly(unsigned bind_ms)
{
    PROTOCOL_Load(1);
    PROTOCOL_Init(1);
    HEADLESS_Advance(bind_ms);
}

// The protocol stopped and any scripted chip answers dropped.
inline void BENCH_RadioStop()
{
    PROTOCOL_DeInit();
    SPI_Responder = nullptr;
}

// A case flown on the handset's clock: start(c) leaves it flying; c has a
// label and packet_us, the time per packet. The Google Benchmark body, 20 ms
// a step, counted in packets, with standard output quiet.
template <typename Case>
inline void BENCH_RadioClockedCase(benchmark::State &state, const Case &c, void (*start)(const Case &))
{
    state.SetLabel(c.label);
    int saved = BENCH_QuietStdout();
    start(c);
    for (auto _ : state)
        HEADLESS_Advance(20);
    state.SetItemsProcessed(state.iterations() * 20000 / c.packet_us);
    BENCH_RadioStop();
    BENCH_LoudStdout(saved);
}

// The same case for packets packet periods and nothing else (the counted run).
template <typename Case>
inline int BENCH_RadioClockedRun(const Case &c, long packets, void (*start)(const Case &))
{
    start(c);
    HEADLESS_Advance((uint32_t)(packets * c.packet_us / 1000));
    BENCH_RadioStop();
    return 0;
}
