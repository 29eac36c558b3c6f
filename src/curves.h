#pragma once
#include <stdint.h>
#include "config/model_record.h"   // Curve, CurveType

#define CURVE_TYPE(curve)      ((curve)->type & 0x7F)
#define CURVE_SMOOTHING(curve) (((curve)->type & 0x80) != 0)
#define CURVE_SMOOTHING_BIT    0x80
#define CURVE_NAME_LEN 12          // buffer for CURVE_GetName ("EXPO -128")

// Output of the curve for xval on the +-10000 scale. Integer only, no tables:
// safe in the tick context for any record contents.
int CURVE_Evaluate(int xval, const struct Curve *curve);
// Display name; the expo name is formatted into str (CURVE_NAME_LEN bytes),
// the others are constant texts.
const char *CURVE_GetName(char *str, const struct Curve *curve);
// Number of points the curve's type uses (0 for unknown types).
unsigned CURVE_NumPoints(const struct Curve *curve);
