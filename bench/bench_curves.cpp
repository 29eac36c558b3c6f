// Cost of one curve evaluation per curve type over a sweep of inputs (each
// active mixer line evaluates one curve every 5 ms in the tick).
#include <benchmark/benchmark.h>
#include <string.h>
#include "curves.h"

static void BM_CurveEvaluate(benchmark::State &state)
{
    Curve curve;
    memset(&curve, 0, sizeof(curve));
    curve.type = (uint32_t)state.range(0);
    static const int8_t pts[MAX_POINTS] = { -100, -80, -50, -30, -10, 0, 10, 20, 40, 60, 80, 90, 100 };
    memcpy(curve.points, pts, sizeof(pts));
    if ((curve.type & 0x7F) == CURVE_EXPO || (curve.type & 0x7F) == CURVE_DEADBAND) {
        curve.points[0] = 40;
        curve.points[1] = 30;
    }
    int x = -10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CURVE_Evaluate(x, &curve));
        x += 37;
        if (x > 10000)
            x = -10000;
    }
}
BENCHMARK(BM_CurveEvaluate)
    ->Arg(CURVE_EXPO)->Arg(CURVE_DEADBAND)->Arg(CURVE_3POINT)->Arg(CURVE_13POINT)
    ->Arg(CURVE_5POINT | 0x80)->Arg(CURVE_13POINT | 0x80);
