// Curve shaping of mixer inputs on the +-10000 scale. Everything is 32-bit
// integer arithmetic with truncating division; the curve record may hold any
// bytes (hand-edited model files), so every point is taken as stored but no
// value can index outside the record or divide by zero.
#include "curves.h"
#include "target/common/filesystems/tfp_printf.h"

#define FULL 10000

static int clamp_full(int x)
{
    return x > FULL ? FULL : x < -FULL ? -FULL : x;
}

static unsigned multi_points(unsigned type)
{
    return 2 * type - 15;
}

// k % of the rescaled cube blended with (100 - k) % of the line, rounded.
static uint32_t expou(uint32_t x, uint32_t k)
{
    uint32_t c = ((x * x / 10000) * x) / 10000;
    return (c * k + (100 - k) * x + 50) / 100;
}

static int expo(const Curve *curve, int x)
{
    int k = x < 0 ? curve->points[1] : curve->points[0];
    // Points may hold +-127; a factor beyond 100 % would turn the blend over.
    if (k > 100)
        k = 100;
    else if (k < -100)
        k = -100;
    if (k == 0)
        return x;
    uint32_t ax = (uint32_t)(x < 0 ? -x : x);
    int y;
    if (k > 0)
        y = (int)expou(ax, (uint32_t)k);
    else
        y = FULL - (int)expou(FULL - ax, (uint32_t)-k);
    return x < 0 ? -y : y;
}

// The zone is k tenths of a percent around the centre; outside it the rest of
// the travel is stretched back to full scale.
static int deadband(const Curve *curve, int x)
{
    int k = x < 0 ? (uint8_t)curve->points[1] : (uint8_t)curve->points[0];
    if (k == 0)
        return x;
    int ax = x < 0 ? -x : x;
    if (ax < k * 10)
        return 0;
    int y = (1000 * ax - 10000 * k) / (1000 - k);
    return x < 0 ? -y : y;
}

static int interpolate(const Curve *curve, int n, int x)
{
    int step = 2 * FULL / (n - 1);
    for (int i = 0; i < n - 1; i++) {
        int a = step * i - FULL;
        int pos1 = (a / 100) * 100;
        int pos2 = ((a + step) / 100) * 100;
        if (x >= pos1 && x <= pos2) {
            int p1 = curve->points[i], p2 = curve->points[i + 1];
            return (p1 + (x - pos1) * (p2 - p1) / (pos2 - pos1)) * 100;
        }
    }
    return curve->points[n - 1] * 100;
}

// Monotonic tangent (1024 = 1.0) at point j, in percent per point spacing.
static int compute_tangent(const Curve *curve, int n, int j)
{
    int s = 200 / (n - 1);
    const int8_t *p = curve->points;
    if (j == 0)
        return ((p[1] - p[0]) * 1024) / s;
    if (j == n - 1)
        return ((p[n - 1] - p[n - 2]) * 1024) / s;
    int d0 = ((p[j] - p[j - 1]) * 1024) / s;
    int d1 = ((p[j + 1] - p[j]) * 1024) / s;
    if (d0 == 0 || d1 == 0 || (d0 < 0) != (d1 < 0))
        return 0;
    int m = (d0 + d1) / 2;
    if ((m * 1024) / d0 > 3072)
        m = 3 * d0;
    else if ((m * 1024) / d1 > 3072)
        m = 3 * d1;
    return m;
}

static int hermite_spline(const Curve *curve, int n, int x)
{
    int step = 2 * FULL / (n - 1);
    for (int i = 0; i < n - 1; i++) {
        int p0x = step * i - FULL;
        int p3x = i == n - 2 ? FULL : p0x + step;
        if (x < p0x || x > p3x)
            continue;
        int d = p3x - p0x;
        int t = ((x - p0x) * 1024) / d;
        int t2 = t * t / 1024;
        int t3 = t2 * t / 1024;
        int h00 = 2 * t3 - 3 * t2 + 1024;
        int h10 = t3 - 2 * t2 + t;
        int h01 = 3 * t2 - 2 * t3;
        int h11 = t3 - t2;
        int m0 = compute_tangent(curve, n, i);
        int m1 = compute_tangent(curve, n, i + 1);
        int y = curve->points[i] * 100 * h00 + ((m0 * h10) / 1024) * d
              + curve->points[i + 1] * 100 * h01 + ((m1 * h11) / 1024) * d;
        return y / 1024;
    }
    return 0;
}

int CURVE_Evaluate(int xval, const Curve *curve)
{
    unsigned type = CURVE_TYPE(curve);
    if (type == CURVE_NONE)
        return xval;
    int x = clamp_full(xval);
    int P = curve->points[0] * 100;
    int d;
    switch (type) {
    case CURVE_FIXED:
        return FULL;
    case CURVE_MIN_MAX:
        return x < P ? -FULL : FULL;
    case CURVE_ZERO_MAX:
        return x < P ? 0 : FULL;
    case CURVE_GT_ZERO:
        d = FULL - P;
        return (d <= 0 || x < P) ? 0 : (x - P) * FULL / d;
    case CURVE_LT_ZERO:
        d = -P - FULL;
        return (d >= 0 || x > P) ? 0 : (P - x) * FULL / d;
    case CURVE_ABSVAL:
        if (x < P) {
            d = -P - FULL;
            return d >= 0 ? 0 : (x - P) * FULL / d;
        }
        d = FULL - P;
        return d <= 0 ? 0 : (x - P) * FULL / d;
    case CURVE_EXPO:
        return expo(curve, x);
    case CURVE_DEADBAND:
        return deadband(curve, x);
    default:
        break;
    }
    if (type >= CURVE_3POINT && type <= CURVE_13POINT) {
        int n = (int)multi_points(type);
        return CURVE_SMOOTHING(curve) ? hermite_spline(curve, n, x) : interpolate(curve, n, x);
    }
    return x;   // unknown type: the clamped input
}

static const char *const curve_names[] = {
    "1-to-1", "Fixed", "Min/Max", "Zero/Max", "> 0", "< 0", "ABSVAL", "EXPO",
    "Deadband", "3 Point", "5 Point", "7 Point", "9 Point", "11 Point", "13 Point",
};

const char *CURVE_GetName(char *str, const Curve *curve)
{
    unsigned type = CURVE_TYPE(curve);
    if (type == CURVE_EXPO) {
        tfp_snprintf(str, CURVE_NAME_LEN, "EXPO %d", curve->points[0]);
        return str;
    }
    if (type <= CURVE_MAX)
        return curve_names[type];
    return "Unknown";
}

unsigned CURVE_NumPoints(const Curve *curve)
{
    unsigned type = CURVE_TYPE(curve);
    switch (type) {
    case CURVE_NONE:
    case CURVE_FIXED:
        return 0;
    case CURVE_MIN_MAX:
    case CURVE_ZERO_MAX:
    case CURVE_GT_ZERO:
    case CURVE_LT_ZERO:
    case CURVE_ABSVAL:
        return 1;
    case CURVE_EXPO:
    case CURVE_DEADBAND:
        return 2;
    default:
        return type <= CURVE_MAX ? multi_points(type) : 0;
    }
}
