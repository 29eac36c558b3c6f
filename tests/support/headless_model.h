#pragma once
// Headless runs of a model the test writes itself: the text becomes
// models/model<slot>.ini in the scratch copy of the data directory and the
// transmitter's current model, so the handset loads it at start-up.
#include <stdint.h>
#include <string>
#include <vector>
#include "headless_run.h"

HeadlessRun RunModelHeadless(const std::string &model_ini, const std::string &script, int slot = 7);
// The twelve values of a `channels` line ("CH1=v CH2=v ...").
std::vector<int32_t> ParseChannels(const std::string &line);
