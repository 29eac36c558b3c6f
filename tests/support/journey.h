#pragma once
// Headless journeys judged by the model file the handset saves at power-off.
//
//   HeadlessRun r = RunHeadless(Boot() + Presses("Enter Enter Up Enter LongExit") + "power\n");
//   ExpectSavedModel(r, 1, {{"Battery=70,40\n", "Battery=67,41\n"}});
#include <string>
#include <utility>
#include <vector>

#include "headless_run.h"

// The script lines up to the main page (past the splash).
std::string Boot();
// "press" lines for the words of keys: "Enter Up LongExit" ("Long" holds 1 s).
std::string Presses(const std::string &keys);
// The saved models/model<n>.ini equals the shipped one with each (old, new)
// text replaced once; no changes: the file as shipped.
void ExpectSavedModel(const HeadlessRun &r, int model,
                      const std::vector<std::pair<std::string, std::string>> &changes);
// The run ended well and wrote every screen it was asked for.
void ExpectRanWell(const HeadlessRun &r);
