// Speed of one mixer pass over a full model: 88 lines with curves, switches,
// trims and every combining rule, a 120-degree swash and busy limit stages.
//
//   bench_mixer                      Google Benchmark case BM_MixerPass
//   bench_mixer --passes=N           N passes and nothing else (for callgrind:
//                                    --toggle-collect='MIXER_CalcChannels*')
//   bench_mixer --callgrind          runs itself under callgrind with 1000 passes
//                                    and prints "mixer pass: N instructions",
//                                    the average over the passes
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include "bench_program.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "target/common/emu/gui_state.h"

namespace {

void set_curve(Curve &c, unsigned type, std::initializer_list<int> points)
{
    c.type = type;
    memset(c.points, 0, sizeof(c.points));
    int i = 0;
    for (int p : points)
        c.points[i++] = (int8_t)p;
}

// A heli with a 120-degree swash on channels 1-3 (fed by virtual channels
// 1-3) and 88 lines spread over the other channels and virtual channels.
void build_full_model()
{
    clear_model(1);
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.mode = MODE_2;
    Model.swash_type = SWASH_TYPE_120;
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    for (int ch = 3; ch < NUM_CHANNELS; ch++)
        Model.templates[ch] = MIXERTEMPLATE_COMPLEX;

    static const uint8_t sources[] = {1, 2, 3, 4, 1, 2, 3, 4, 27, 28, 15 + 4, 10};
    // Every switch reads on with the sticks below (HOLD0, !HOLD1, FMODE0), so all
    // 88 lines run: the worst case.
    static const uint8_t switches[] = {0, 5, 0, 6 | 0x80, 0, 7, 0, 5};
    static const uint8_t muxes[] = {MUX_ADD, MUX_MULTIPLY, MUX_MAX, MUX_ADD, MUX_MIN, MUX_DELAY, MUX_ADD};
    const int dests = NUM_CHANNELS - 3;   // 3..21
    for (int i = 0; i < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        memset(&m, 0, sizeof(m));
        int dest = 3 + i % dests;
        m.dest = (uint8_t)dest;
        m.src = sources[i % sizeof(sources)] | ((i % 5 == 0) ? 0x80 : 0);
        m.sw = switches[i % sizeof(switches)];
        m.scalar = (int8_t)(60 + i % 40);
        m.offset = (int8_t)(i % 7 - 3);
        unsigned mux = i < dests ? (unsigned)MUX_REPLACE : muxes[i % sizeof(muxes)];
        m.flags = (uint8_t)(mux | (i % 3 ? MIXER_FLAG_TRIM : 0));
        switch (i % 8) {
        case 0: set_curve(m.curve, CURVE_EXPO, {30, 40}); break;
        case 1: set_curve(m.curve, CURVE_5POINT | 0x80, {-100, -20, 0, 20, 100}); break;
        case 2: set_curve(m.curve, CURVE_3POINT, {-80, 10, 90}); break;
        case 3: set_curve(m.curve, CURVE_13POINT | 0x80, {-100, -90, -70, -50, -30, -10, 0, 10, 30, 50, 70, 90, 100}); break;
        case 4: set_curve(m.curve, CURVE_7POINT, {-100, -60, -20, 0, 20, 60, 100}); break;
        case 5: set_curve(m.curve, CURVE_EXPO, {-25, 0}); break;
        case 6: set_curve(m.curve, CURVE_DEADBAND, {5, 5}); break;
        default: set_curve(m.curve, CURVE_NONE, {}); break;
        }
    }
    // Virtual channels 1-3 (dest 12-14) carry the swash's aileron, elevator
    // and collective; the list goes into evaluation order.
    MIXER_SetMixers(nullptr, 0);

    for (int t = 0; t < 4; t++) {
        Model.trims[t].src = (uint8_t)(t + 1);
        Model.trims[t].step = 10;
        Model.trims[t].value[0] = (int8_t)(t * 3 - 4);
    }
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        Limit &l = Model.limits[ch];
        l.speed = ch % 3 == 0 ? 30 : 0;
        l.subtrim = (int16_t)(ch * 5 - 20);
        l.servoscale_neg = ch % 2 ? 80 : 0;
        l.flags = ch % 4 == 1 ? CH_REVERSE : 0;
        l.safetysw = ch == 5 ? 6 : 0;
        l.safetyval = -100;
        l.max = 120;
        l.min = 110;
    }
    GUI_Clear();
    gui.aileron = 3;
    gui.elevator = 6;
    gui.throttle = 8;
    gui.rudder = 4;
    MIXER_Init();
}

void BM_MixerPass(benchmark::State &state)
{
    build_full_model();
    for (auto _ : state) {
        MIXER_CalcChannels();
        benchmark::DoNotOptimize(Channels);
    }
    while (MIXER_NextSound() >= 0) {
    }
}
BENCHMARK(BM_MixerPass);

int run_passes(long passes)
{
    build_full_model();
    for (long i = 0; i < passes; i++)
        MIXER_CalcChannels();
    benchmark::DoNotOptimize(Channels);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("mixer pass", "MIXER_CalcChannels*", {"--passes=1000"}, 1000);
    if (argc > 1 && strncmp(argv[1], "--passes=", 9) == 0)
        return run_passes(atol(argv[1] + 9));
    return BENCH_RunBenchmarks(argc, argv);
}
