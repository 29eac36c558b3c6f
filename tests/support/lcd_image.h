#pragma once
// The LCD image of the firmware under test, for suites that draw directly.
#include <set>
#include <string>
#include <utility>

#include "headless_run.h"

// The set (dark) pixels as {x, y}.
using LcdPixels = std::set<std::pair<int, int>>;
LcdPixels LcdSetPixels();
// The whole 128x64 image.
Pbm LcdImage();
// Compares the image with tests/golden/<name> as ExpectScreenMatchesGolden
// does (UPDATE_GOLDEN=1 rewrites it).
void ExpectLcdMatchesGolden(const std::string &name);
