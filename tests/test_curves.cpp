// Curve evaluation, names and point counts; expected values worked by hand.
#include <gtest/gtest.h>
#include <string.h>
#include "curves.h"

namespace {

// Checks CURVE_Evaluate, CURVE_GetName and CURVE_NumPoints against fixed expectations. Table rows
// pass through make_curve, which builds a Curve record from a type and a point array, and each row
// becomes its own parameterised test. Inputs and results use 10000 for 100 %, while most points
// are whole percents. The remaining tests cover symmetry, names and point counts, and a long
// pseudo-random run checks limits on records that no table row covers.
struct CurveCase {
    const char *what;
    uint32_t type;
    // Rows list only the points they need; the rest are zero by aggregate initialisation.
    int8_t points[MAX_POINTS];
    int x;
    int y;
};

Curve make_curve(uint32_t type, const int8_t *points)
{
    Curve c;
    memset(&c, 0, sizeof(c));
    c.type = type;
    // Copies the full point array of the record whatever the type uses, so the caller must pass an
    // array of at least that length, not just the points that matter.
    memcpy(c.points, points, sizeof(c.points));
    return c;
}

// Some rows worked out: "> 0" at 50 % maps 7500 to (7500 - 5000) * 10000 / 5000 = 5000. Expo 50 at
// 5000 mixes half of 5000 with half of its cube, 1250, giving 3125; expo -50 mirrors that to 10000
// - 3125 = 6875. Deadband points count tenths of a percent, so 100 is a zone of 1000, and -56 read
// unsigned is 200, a zone of 2000. With 7 points a step is 33 %, so the last segment runs from
// 6600 to 9900 and 9950 lies past it.
const CurveCase kCases[] = {
    { "1-to-1 passes unclamped", CURVE_NONE, {}, 15000, 15000 },
    { "1-to-1 negative unclamped", CURVE_NONE, {}, -15000, -15000 },
    { "fixed", CURVE_FIXED, {}, -5000, 10000 },
    { "min/max at threshold", CURVE_MIN_MAX, { 0 }, 0, 10000 },
    { "min/max below threshold", CURVE_MIN_MAX, { 0 }, -1, -10000 },
    { "min/max clamps first", CURVE_MIN_MAX, { 0 }, 15000, 10000 },
    { "min/max at 50 %", CURVE_MIN_MAX, { 50 }, 4999, -10000 },
    { "zero/max below", CURVE_ZERO_MAX, { -50 }, -5001, 0 },
    { "zero/max at", CURVE_ZERO_MAX, { -50 }, -5000, 10000 },
    { "> 0 stretches upper part", CURVE_GT_ZERO, { 50 }, 7500, 5000 },
    { "> 0 below threshold", CURVE_GT_ZERO, { 50 }, 4000, 0 },
    { "> 0 at centre threshold", CURVE_GT_ZERO, { 0 }, 5000, 5000 },
    { "> 0 clamped input", CURVE_GT_ZERO, { 0 }, 20000, 10000 },
    { "> 0 degenerate at 100 %", CURVE_GT_ZERO, { 100 }, 10000, 0 },
    { "> 0 threshold beyond 100 %", CURVE_GT_ZERO, { 127 }, 10000, 0 },
    { "< 0 stretches lower part", CURVE_LT_ZERO, { -50 }, -7500, -5000 },
    { "< 0 full down", CURVE_LT_ZERO, { 0 }, -10000, -10000 },
    { "< 0 above threshold", CURVE_LT_ZERO, { 0 }, 3000, 0 },
    { "< 0 degenerate at -100 %", CURVE_LT_ZERO, { -100 }, -10000, 0 },
    { "absval lower half", CURVE_ABSVAL, { 0 }, -5000, 5000 },
    { "absval upper half", CURVE_ABSVAL, { 0 }, 5000, 5000 },
    { "absval threshold 50 % bottom", CURVE_ABSVAL, { 50 }, -10000, 10000 },
    { "absval threshold 50 % centre", CURVE_ABSVAL, { 50 }, 0, 3333 },
    { "absval threshold 50 % above", CURVE_ABSVAL, { 50 }, 7500, 5000 },
    { "absval at threshold", CURVE_ABSVAL, { 50 }, 5000, 0 },
    { "expo 50 positive", CURVE_EXPO, { 50, 50 }, 5000, 3125 },
    { "expo 50 negative", CURVE_EXPO, { 50, 50 }, -5000, -3125 },
    { "expo 50 full", CURVE_EXPO, { 50, 50 }, 10000, 10000 },
    { "expo 50 quarter", CURVE_EXPO, { 50, 50 }, 2500, 1328 },
    { "expo -50 steepens", CURVE_EXPO, { -50, 0 }, 5000, 6875 },
    { "expo halves independent", CURVE_EXPO, { -50, 0 }, -5000, -5000 },
    { "expo 100 is the cube", CURVE_EXPO, { 100, 100 }, 5000, 1250 },
    { "expo 127 acts as 100", CURVE_EXPO, { 127, 127 }, 5000, 1250 },
    { "expo -100 small input", CURVE_EXPO, { -100, -100 }, 100, 298 },
    { "expo -127 small input acts as -100", CURVE_EXPO, { -127, -127 }, 100, 298 },
    { "expo -128 small negative input", CURVE_EXPO, { 0, -128 }, -100, -298 },
    { "expo clamps input", CURVE_EXPO, { 50, 50 }, 12000, 10000 },
    { "smoothing bit ignored by expo", CURVE_EXPO | CURVE_SMOOTHING_BIT, { 50, 50 }, 5000, 3125 },
    { "deadband inside zone", CURVE_DEADBAND, { 100, 0 }, 500, 0 },
    { "deadband zone edge", CURVE_DEADBAND, { 100, 0 }, 1000, 0 },
    { "deadband rescaled", CURVE_DEADBAND, { 100, 0 }, 5500, 5000 },
    { "deadband full", CURVE_DEADBAND, { 100, 0 }, 10000, 10000 },
    { "deadband k 0 is identity", CURVE_DEADBAND, { 100, 0 }, -5500, -5500 },
    { "deadband negative half", CURVE_DEADBAND, { 0, 50 }, -5500, -5263 },
    { "deadband point read unsigned", CURVE_DEADBAND, { -56, 0 }, 6000, 5000 },
    { "deadband unsigned zone", CURVE_DEADBAND, { -56, 0 }, 1999, 0 },
    { "3 point identity", CURVE_3POINT, { -100, 0, 100 }, 2500, 2500 },
    { "3 point identity below", CURVE_3POINT, { -100, 0, 100 }, -2500, -2500 },
    { "3 point whole percent steps", CURVE_3POINT, { -100, 0, 100 }, 2550, 2500 },
    { "3 point offset", CURVE_3POINT, { 0, 50, 100 }, 5000, 7500 },
    { "3 point centre is middle point", CURVE_3POINT, { 0, 50, 100 }, 0, 5000 },
    { "5 point linear", CURVE_5POINT, { -100, -20, 0, 20, 100 }, 2500, 1000 },
    { "7 point past truncated end", CURVE_7POINT, { 0, 0, 0, 0, 0, 0, 100 }, 9950, 10000 },
    { "7 point last segment", CURVE_7POINT, { 0, 0, 0, 0, 0, 0, 100 }, 8250, 5000 },
    { "7 point steps of a percent", CURVE_7POINT, { 0, 0, 0, 0, 0, 0, 100 }, 9899, 9900 },
    { "13 point first point", CURVE_13POINT, { -90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40 }, -10000, -9000 },
    { "13 point last point", CURVE_13POINT, { -90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40 }, 10000, 4000 },
    { "spline 5 point at 25 %", CURVE_5POINT | CURVE_SMOOTHING_BIT, { -100, -20, 0, 20, 100 }, 2500, 628 },
    { "spline 5 point at 75 %", CURVE_5POINT | CURVE_SMOOTHING_BIT, { -100, -20, 0, 20, 100 }, 7500, 5624 },
    { "spline 5 point at 10 %", CURVE_5POINT | CURVE_SMOOTHING_BIT, { -100, -20, 0, 20, 100 }, 1000, 304 },
    { "spline passes its points", CURVE_5POINT | CURVE_SMOOTHING_BIT, { -100, -20, 0, 20, 100 }, 5000, 2000 },
    { "spline ends", CURVE_5POINT | CURVE_SMOOTHING_BIT, { -100, -20, 0, 20, 100 }, -10000, -10000 },
    { "spline straight line", CURVE_3POINT | CURVE_SMOOTHING_BIT, { -100, 0, 100 }, 5000, 5000 },
    { "spline limits steep tangent", CURVE_5POINT | CURVE_SMOOTHING_BIT, { 0, 2, 3, 100, 100 }, 2500, 5184 },
    { "unknown type clamps", 15, {}, 15000, 10000 },
};

class CurveTable : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTable, GivesWorkedValue)
{
    const CurveCase &c = GetParam();
    Curve curve = make_curve(c.type, c.points);
    // The row's text is added to the failure message, since the numbers alone would not tell which
    // case broke.
    EXPECT_EQ(CURVE_Evaluate(c.x, &curve), c.y) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveTable, ::testing::ValuesIn(kCases));

// Expo takes its first point for positive inputs and its second for negative ones, so both must be
// equal for the halves to mirror. Rounding has to mirror too, as the comparison is exact.
TEST(Curves, ExpoIsSymmetricAroundCentre)
{
    const int8_t pts[MAX_POINTS] = { 35, 35 };
    Curve curve = make_curve(CURVE_EXPO, pts);
    for (int x = 0; x <= 10000; x += 250)
        EXPECT_EQ(CURVE_Evaluate(-x, &curve), -CURVE_Evaluate(x, &curve)) << x;
}

TEST(Curves, NamesAndPointCounts)
{
    // Bit 7 on type 14 changes neither name nor count. Types without a curve, 15 and 127, give
    // "Unknown" and no points. "EXPO 0" takes its number from the zero first point.
    static const struct { uint32_t type; const char *name; unsigned points; } kNames[] = {
        { 0, "1-to-1", 0 }, { 1, "Fixed", 0 }, { 2, "Min/Max", 1 }, { 3, "Zero/Max", 1 },
        { 4, "> 0", 1 }, { 5, "< 0", 1 }, { 6, "ABSVAL", 1 }, { 7, "EXPO 0", 2 },
        { 8, "Deadband", 2 }, { 9, "3 Point", 3 }, { 10, "5 Point", 5 }, { 11, "7 Point", 7 },
        { 12, "9 Point", 9 }, { 13, "11 Point", 11 }, { 14, "13 Point", 13 },
        { 14 | 0x80, "13 Point", 13 }, { 15, "Unknown", 0 }, { 127, "Unknown", 0 },
    };
    for (const auto &n : kNames) {
        char buf[CURVE_NAME_LEN];
        // Full length, because make_curve copies the whole array.
        static const int8_t kNoPoints[MAX_POINTS] = {};
        Curve curve = make_curve(n.type, kNoPoints);
        EXPECT_STREQ(CURVE_GetName(buf, &curve), n.name) << n.type;
        EXPECT_EQ(CURVE_NumPoints(&curve), n.points) << n.type;
    }
}

TEST(Curves, ExpoNameShowsFirstPoint)
{
    char buf[CURVE_NAME_LEN];
    const int8_t a[MAX_POINTS] = { 50, 10 };
    // The name shows the stored value even where evaluation treats it as -100. This is also the
    // longest expo name, nine characters plus the terminator.
    const int8_t b[MAX_POINTS] = { -128, 0 };
    Curve ca = make_curve(CURVE_EXPO, a), cb = make_curve(CURVE_EXPO, b);
    EXPECT_STREQ(CURVE_GetName(buf, &ca), "EXPO 50");
    EXPECT_STREQ(CURVE_GetName(buf, &cb), "EXPO -128");
}

// Random records and inputs: under the sanitizers any overflow, division by
// zero or out-of-range read aborts the test.
TEST(Curves, AnyRecordEvaluatesSafely)
{
    // A fixed seed makes every run produce the same records, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition, and the shift drops the low bits, which are the
    // least random in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int n = 0; n < 200000; n++) {
        Curve curve;
        curve.type = next() & 0xFF;
        // next() yields 24 bits, which exactly fill the bytes above the type. Even rounds leave
        // those bytes zero, so both forms are exercised.
        if (n & 1)
            curve.type |= next() << 8;   // the high bytes of the field are not part of the type
        for (auto &p : curve.points)
            p = (int8_t)next();
        // Inputs range from -30000 to 30000, three times full scale, so clamping is exercised on
        // both sides.
        int x = (int)(next() % 60001) - 30000;
        int y = CURVE_Evaluate(x, &curve);
        // The 1-to-1 curve hands its input through unclamped, so the limit is applied to the other
        // types only. It is wider than 10000 because points may reach 127 or -128 percent, that is
        // 12700 or -12800.
        if (CURVE_TYPE(&curve) != CURVE_NONE) {
            EXPECT_LE(y, 40000);
            EXPECT_GE(y, -40000);
        }
        char buf[CURVE_NAME_LEN];
        EXPECT_NE(CURVE_GetName(buf, &curve), nullptr);
        // A count above MAX_POINTS would send a caller that loops over the points past the end of
        // the array.
        EXPECT_LE(CURVE_NumPoints(&curve), (unsigned)MAX_POINTS);
    }
}

}  // namespace
