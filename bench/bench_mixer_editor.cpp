// Cost of redrawing the mixer editor's complex view on a full model: 78
// lines of other channels and the channel's own ten, so that the channel bar
// evaluates all 88 lines, and the graph of the edited line. This is what the
// editor redraws every 100 ms while a stick moves.
//
//   bench_mixer_editor                  Google Benchmark cases BM_ComplexViewGraphs
//                                       (the graph and bar redrawn) and
//                                       BM_ComplexViewAllDirty (every object)
//   bench_mixer_editor --refreshes=N    N graph redraws and nothing else
//   bench_mixer_editor --callgrind      runs itself under callgrind with 200 redraws
//                                       and prints "mixer editor graphs: N instructions"
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_program.h"
#include "bench_pages.h"
#include "curves.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_editor.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"

namespace {

// n complex lines into ch.
bool fill_channel(int ch, int n)
{
    struct Mixer lines[10];
    for (int i = 0; i < n; i++) {
        memset(&lines[i], 0, sizeof(lines[i]));
        MIXER_InitMixer(&lines[i], ch);
        lines[i].src = (uint8_t)(1 + (ch + i) % 4);
        lines[i].flags = MUX_ADD;
        lines[i].curve.type = CURVE_5POINT | CURVE_SMOOTHING_BIT;
    }
    MIXER_SetTemplate(ch, MIXERTEMPLATE_COMPLEX);
    return MIXER_SetMixers(lines, n) == 1;
}

// The full model, and the complex view of channel 1 opened from the mixer list.
bool open_editor()
{
    bool ok = true;
    for (int ch = 1; ch < 9 && ok; ch++)
        ok = fill_channel(ch, ch < 8 ? 10 : 8);
    ok = ok && fill_channel(0, 10);
    MIXER_Init();
    MIXER_CalcChannels();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MIXER, 0);
    guiButton_t *tmpl = &gui_objs.u.advmixer.tmpl[0];
    tmpl->CallBack(&tmpl->header, tmpl->cb_data);   // the template button of channel 1
    return ok;
}

// The start-up as far as the pages need it, the full model, and the complex
// view of channel 1 opened from the mixer list.
bool build_editor()
{
    static bool built = false;
    if (built)
        return true;
    bool ok = BENCH_StartPages("bench_mixer_editor", open_editor);
    int used = 0;
    for (int i = 0; i < NUM_MIXERS; i++)
        used += Model.mixers[i].src != 0;
    if (!ok || PAGE_GetID() != PAGEID_MIXTEMPL || used != NUM_MIXERS ||
        pagemem.u.mixer_page.cur_template != MIXERTEMPLATE_COMPLEX) {
        fprintf(stderr, "bench_mixer_editor: the complex view of a full model could not be built\n");
        return false;
    }
    GUI_DrawScreen();
    built = true;
    return true;
}

__attribute__((noinline)) void redraw_graphs()
{
    MIXPAGE_RedrawGraphs();
    GUI_RefreshScreen();
}

void BM_ComplexViewGraphs(benchmark::State &state)
{
    if (!build_editor()) {
        state.SkipWithError("no mixer editor");
        return;
    }
    for (auto _ : state)
        redraw_graphs();
}
BENCHMARK(BM_ComplexViewGraphs);

void BM_ComplexViewAllDirty(benchmark::State &state)
{
    if (!build_editor()) {
        state.SkipWithError("no mixer editor");
        return;
    }
    for (auto _ : state) {
        GUI_RedrawAllObjects();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_ComplexViewAllDirty);

int run_refreshes(long refreshes)
{
    if (!build_editor())
        return 1;
    for (long i = 0; i < refreshes; i++)
        redraw_graphs();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
        return BENCH_CallgrindCount("mixer editor graphs", "*redraw_graphs*", {"--refreshes=200"}, 200);
    if (argc > 1 && strncmp(argv[1], "--refreshes=", 12) == 0)
        return run_refreshes(atol(argv[1] + 12));
    return BENCH_RunBenchmarks(argc, argv);
}
