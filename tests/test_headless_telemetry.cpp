// The headless script's telemetry line: values set by their short names as a
// frame would set them, what the monitor and the alarms make of them, and
// the lines the script refuses. Model 1 flies VUZE with telemetry on.
#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"
#include "sound_log.h"

namespace {

const char *const TO_MONITOR = "wait 4000\npress Enter\npress Down\npress Enter\npress Down\n"
                               "press Down\npress Enter\n";

// The values arrive while the monitor is shown, fresh; no frame brings them
// again, so 5 to 10 s later they show stale. Nothing else is received: the
// script stands in for the receiver.
TEST(HeadlessTelemetry, ValuesShowOnTheMonitorFreshThenStale)
{
    HeadlessRun r = RunHeadless(std::string(TO_MONITOR) +
                                "telemetry Volt1 105\ntelemetry temp2 45\ntelemetry RPM1 3000\n"
                                "wait 1000\nscreen fresh.pbm\nwait 10000\nscreen stale.pbm\n"
                                "press Right\ntelemetry Latitude -3600000\n"
                                "telemetry Longitude 105000000\nwait 500\nscreen gps.pbm\n");
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/fresh.pbm", "headless_telemetry_fresh.pbm");
    ExpectScreenMatchesGolden(r.dir + "/stale.pbm", "headless_telemetry_stale.pbm");
    ExpectScreenMatchesGolden(r.dir + "/gps.pbm", "headless_telemetry_gps.pbm");
}

// Alarm 1 watches Volt1 above 10.0 V: a value above sounds it, one below
// does not.
struct AlarmCase {
    const char *value;
    size_t extra_sounds;
};
class HeadlessTelemetryAlarm : public ::testing::TestWithParam<AlarmCase> {};

size_t Count(const std::string &sounds, const std::string &word)
{
    size_t n = 0;
    for (size_t at = sounds.find(word); at != std::string::npos; at = sounds.find(word, at + 1))
        n++;
    return n;
}

TEST_P(HeadlessTelemetryAlarm, AValueBeyondTheThresholdSoundsTheAlarm)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        std::string path = dir + "/filesystem/rara7z/models/model1.ini";
        std::string m = ReadFile(path);
        m.insert(m.find("[safety]"), "[telemalarm1]\nsource=Volt1\nvalue=100\n");
        WriteFile(path, m);
    };
    // The same run with another value: telemetry from the script too, so
    // the desktop's made-up frames stay off in both.
    HeadlessRun quiet = RunHeadless("wait 5000\ntelemetry Temp1 40\nwait 3000\n", opt);
    HeadlessRun r = RunHeadless(std::string("wait 5000\ntelemetry Volt1 ") + GetParam().value +
                                "\nwait 3000\n", opt);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(SoundsPlayed(r.out), "beep"),
              Count(SoundsPlayed(quiet.out), "beep") + GetParam().extra_sounds) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Values, HeadlessTelemetryAlarm, ::testing::Values(
    AlarmCase{"150", 1}, AlarmCase{"101", 1}, AlarmCase{"100", 0}, AlarmCase{"50", 0}));

// Names are checked before start-up against every family; the model's own
// family decides when the line comes due.
TEST(HeadlessTelemetry, NameOfAnotherFamilyEndsTheRunWhenItComesDue)
{
    HeadlessRun r = RunHeadless("wait 300\ntelemetry g -> X 150\nwait 300\nscreen never.pbm\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Script line 2: no telemetry value g -> X for this model's protocol\n"),
              std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(r.dir + "/never.pbm"), "");
}

struct LineCase {
    const char *line;
    bool taken;
};
class HeadlessTelemetryLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HeadlessTelemetryLine, IsTakenOrRefusedBeforeStartUp)
{
    std::string line = GetParam().line;
    HeadlessRun r = RunHeadless("wait 100\n" + line + "\nwait 100\n");
    if (GetParam().taken) {
        EXPECT_EQ(r.status, 0) << r.out;
    } else {
        EXPECT_EQ(r.status, 2);
        // The line, then why it was refused.
        EXPECT_NE(r.out.find("Script line 2: unknown line: " + line + ": "), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Start\n"), std::string::npos) << "refused before start-up";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HeadlessTelemetryLine, ::testing::Values(
    LineCase{"telemetry Volt1 105", true},
    LineCase{"telemetry VOLT1 -5", true},                // any case, a signed value
    LineCase{"telemetry RPM2 2147483647", true},
    LineCase{"telemetry Latitude -2147483648", true},
    LineCase{"telemetry Time 4294967295", true},         // an unsigned GPS field
    LineCase{"telemetry SatCount 255", true},
    LineCase{"telemetry Heading 65535", true},
    LineCase{"telemetry   Temp1    20", true},           // blanks between the words
    LineCase{"telemetry Volt9 3", false},                // no such name
    LineCase{"telemetry None 1", false},
    LineCase{"telemetry Volt1", false},
    LineCase{"telemetry 105", false},
    LineCase{"telemetry Volt1 abc", false},
    LineCase{"telemetry Volt1 1.5", false},
    LineCase{"telemetry Volt1 --5", false},
    LineCase{"telemetry Volt1 -", false},
    LineCase{"telemetry Volt1 2147483648", false},       // beyond the 32-bit value
    LineCase{"telemetry Volt1 99999999999", false},
    LineCase{"telemetry SatCount 256", false},           // beyond its 8-bit field
    LineCase{"telemetry Heading -1", false},
    LineCase{"telemetry Time -1", false}));

}  // namespace
