// The timer, telemetry and transmitter pages end to end: the headless
// handset on a copy of the shipped data directory, driven by key scripts,
// judged by the files it saves at power-off and the screens it draws. Each
// page also has a journey that is cancelled and saves nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "headless_run.h"

namespace {

const char *const TO_TIMERS = "wait 4000\npress Enter\npress Enter\npress Down\npress Down\n"
                              "press Enter\n";
const char *const TO_TELEMCFG = "wait 4000\npress Enter\npress Enter\npress Down\npress Down\n"
                                "press Down\npress Enter\n";
const char *const TO_TXCFG = "wait 4000\npress Enter\npress Down\npress Enter\npress Enter\n";

std::string Repeat(const std::string &line, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += line;
    return s;
}

std::string Model1(const HeadlessRun &r) { return ReadFile(r.Data() + "/models/model1.ini"); }
std::string TxIni(const HeadlessRun &r) { return ReadFile(r.Data() + "/tx.ini"); }

// text with the first occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The settings file a first save writes when nothing but the given top-level
// keys and calibration sections changed.
std::string TxFile(const std::string &mode, const std::string &language,
                   const std::string &calibration)
{
    return "current_model=1\nlanguage=" + language + "\nmusic_shutdown=0\nmode=" + mode +
           "\nbrightness=5\ncontrast=5\nvolume=10\naudio_vol=10\nvibration=0\n"
           "power_alarm=0\nbatt_alarm=4100\nbatt_critical=3900\nbatt_warning_interval=30\n"
           "splash_delay=35\n" + calibration +
           "[autodimmer]\ntimer=20000\ndimvalue=0\n"
           "[countdowntimersettings]\nprealerttime=30000\nprealertinterval=10000\n"
           "timeupinterval=10000\n[telemetry]\ntemp=celcius\nlength=meters\nalertinterval=15\n";
}

const std::string NO_CALIBRATION =
    "[calibrate1]\n  max=0\n  min=0\n  zero=0\n[calibrate2]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate3]\n  max=0\n  min=0\n  zero=0\n[calibrate4]\n  max=0\n  min=0\n  zero=0\n";

HeadlessOptions Prepare(std::function<void(const std::string &data)> f)
{
    HeadlessOptions opt;
    opt.prepare = [f](const std::string &dir) { f(dir + "/filesystem/rara7z"); };
    return opt;
}

// ------------------------------------------------------------------ timers
// Timer 1 of model 1 counts down from 5:00 while Ch3 (the throttle) is up:
// set it to a stopwatch and back to a countdown from one minute, then fly.
TEST(SetupJourneys, TimerOneAsAOneMinuteCountdownRunsDownOnTheMainPage)
{
    std::string script = std::string(TO_TIMERS) +
        "press Right\npress Right\npress Right\n"                           // a stopwatch
        "press Right\npress Right\n"                                        // a countdown
        "press Down\npress Down\npress Down\n" +                          // the start time
        Repeat("press Left\n", 48) +                                      // 5:00 down to 1:00
        "screen timers.pbm\npress Exit 1000\nwait 200\nscreen start.pbm\n"
        "key q 5\nwait 10000\nscreen flying.pbm\npower\n";   // throttle up
    HeadlessRun r = RunHeadless(script);
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/timers.pbm", "journey_timer_one_minute.pbm");
    ExpectScreenMatchesGolden(r.dir + "/start.pbm", "journey_timer_main_start.pbm");
    ExpectScreenMatchesGolden(r.dir + "/flying.pbm", "journey_timer_main_flying.pbm");
    std::string shipped = ReadFile(TestDataDir() + "/models/model1.ini");
    EXPECT_EQ(Model1(r), Replaced(shipped, "[timer1]\ntype=countdown\nsrc=Ch3\ntime=300\n",
                                  "[timer1]\ntype=countdown\nsrc=Ch3\ntime=60\n"));
}

// A comment line the model writer does not keep: still there, the file was
// not written.
const char *const UNWRITTEN = "; not written since\n";

// Model 1 with timer 2 a permanent timer at one hour.
std::string PermanentModel1()
{
    return Replaced(ReadFile(TestDataDir() + "/models/model1.ini"), "[timer2]\nsrc=Ch3\n",
                    "[timer2]\ntype=permanent\nval=3600000\n") + UNWRITTEN;
}

HeadlessOptions PermanentTimer2()
{
    return Prepare([](const std::string &data) {
        WriteFile(data + "/models/model1.ini", PermanentModel1());
    });
}

TEST(SetupJourneys, PermanentTimerResetThroughItsDialog)
{
    std::string to_reset = std::string(TO_TIMERS) + Repeat("press Down\n", 6);
    HeadlessRun r = RunHeadless(to_reset + "press Enter\nscreen dialog.pbm\npress Up\n"
                                "press Enter\nwait 200\nscreen reset.pbm\npower\n",
                                PermanentTimer2());
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/dialog.pbm", "journey_permanent_dialog.pbm");
    ExpectScreenMatchesGolden(r.dir + "/reset.pbm", "journey_permanent_reset.pbm");
    std::string before = PermanentModel1();
    EXPECT_EQ(Model1(r), Replaced(before.substr(0, before.size() - strlen(UNWRITTEN)),
                                  "type=permanent\nval=3600000\n", "type=permanent\n"));
}

TEST(SetupJourneys, CancelledPermanentResetKeepsTheTotalAndSavesNothing)
{
    std::string to_reset = std::string(TO_TIMERS) + Repeat("press Down\n", 6);
    HeadlessRun r = RunHeadless(to_reset + "press Enter\npress Enter\nwait 200\n"
                                "press Enter\npress Exit\nwait 200\nscreen kept.pbm\npower\n",
                                PermanentTimer2());
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/kept.pbm", "journey_permanent_kept.pbm");
    EXPECT_EQ(Model1(r), PermanentModel1());
}

// --------------------------------------------------------------- telemetry
TEST(SetupJourneys, TelemetryAlarmOnTheFirstVoltage)
{
    HeadlessRun r = RunHeadless(std::string(TO_TELEMCFG) +
                                "press Right\npress Down\npress Left\npress Down\n" +
                                Repeat("press Right\n", 3) +
                                "screen alarm.pbm\npower\n");
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/alarm.pbm", "journey_telemetry_alarm.pbm");
    std::string shipped = ReadFile(TestDataDir() + "/models/model1.ini");
    // The threshold starts at the value's minimum, 0.2 V.
    EXPECT_EQ(Model1(r), Replaced(shipped, "[safety]\n",
                                  "[telemalarm1]\nsource=Volt1\nabove=1\nvalue=5\n[safety]\n"));
}

TEST(SetupJourneys, TelemetryConfigLookedAtSavesNothing)
{
    std::string model = ReadFile(TestDataDir() + "/models/model1.ini") + UNWRITTEN;
    HeadlessOptions opt = Prepare([model](const std::string &data) {
        WriteFile(data + "/models/model1.ini", model);
    });
    HeadlessRun r = RunHeadless(std::string(TO_TELEMCFG) +
                                "press Down\npress Down\npress Down\npress Up\npress Exit\n"
                                "power\n", opt);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Model1(r), model);
}

// ------------------------------------------------------------- transmitter
// Each stick to one end, the other and back to the centre. They start
// centred but the throttle of stick mode 2 (input 2), which starts low.
const char *const CALIBRATE_STICKS =
    "key r 10\nwait 20\nkey f 10\nwait 20\nkey r 5\nwait 20\n"
    "key q 10\nwait 20\nkey a 10\nwait 20\nkey q 5\nwait 20\n"
    "key e 10\nwait 20\nkey d 10\nwait 20\nkey e 5\nwait 20\n"
    "key w 10\nwait 20\nkey s 10\nwait 20\nkey w 5\nwait 20\n";

TEST(SetupJourneys, StickModeAndCalibrationReachTxIni)
{
    HeadlessRun r = RunHeadless(std::string(TO_TXCFG) + "press Right\npress Down\npress Enter\n"
                                "wait 200\npress Enter\n" + CALIBRATE_STICKS +
                                "press Enter\nwait 200\nscreen done.pbm\npress Enter\n"
                                "wait 200\nscreen back.pbm\npower\n");
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/done.pbm", "pages_calibrate_done.pbm");
    ExpectScreenMatchesGolden(r.dir + "/back.pbm", "journey_txcfg_mode3.pbm");
    EXPECT_EQ(LinesStartingWith(r.out, "Input "), (std::vector<std::string>{
        "Input 1: Max: 10000 Min: -10000 Zero: 0",
        "Input 2: Max: 10000 Min: -10000 Zero: -10000",
        "Input 3: Max: 10000 Min: -10000 Zero: 0",
        "Input 4: Max: 10000 Min: -10000 Zero: 0",
    })) << r.out;
    // Signed, as read: nothing wrapped into 16-bit unsigned numbers.
    EXPECT_EQ(TxIni(r), TxFile("3", "0",
        "[calibrate1]\n  max=10000\n  min=-10000\n  zero=0\n"
        "[calibrate2]\n  max=10000\n  min=-10000\n  zero=-10000\n"
        "[calibrate3]\n  max=10000\n  min=-10000\n  zero=0\n"
        "[calibrate4]\n  max=10000\n  min=-10000\n  zero=0\n"));
}

TEST(SetupJourneys, CalibrationLeftAtItsFirstMessageSavesNothing)
{
    HeadlessRun r = RunHeadless(std::string(TO_TXCFG) + "press Down\npress Enter\nwait 200\n" +
                                CALIBRATE_STICKS + "press Exit\nwait 200\npower\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LinesStartingWith(r.out, "Input ").size(), 0u);
    EXPECT_EQ(TxIni(r), "");   // nothing changed: no settings file written
}

// The power switch during the calibration shuts down at once, without the
// main loop's saves.
TEST(SetupJourneys, PowerDuringCalibrationShutsDownWithoutSaving)
{
    HeadlessRun r = RunHeadless(std::string(TO_TXCFG) + "press Right\npress Down\npress Enter\n"
                                "wait 200\npress Enter\nkey r 5\nwait 100\npower\nwait 500\n"
                                "screen never.pbm\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(TxIni(r), "");
    EXPECT_EQ(ReadFile(r.dir + "/never.pbm"), "");
}

TEST(SetupJourneys, LanguageChosenFromTheTransmitterConfig)
{
    HeadlessOptions opt = Prepare([](const std::string &data) {
        WriteFile(data + "/language/lang.de", "Deutsch\n");
    });
    HeadlessRun r = RunHeadless(std::string(TO_TXCFG) + "press Up\npress Enter\nwait 200\n"
                                "screen list.pbm\npress Down\npress Enter\nwait 200\n"
                                "screen back.pbm\npower\n", opt);
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r.dir + "/list.pbm", "journey_language_list.pbm");
    ExpectScreenMatchesGolden(r.dir + "/back.pbm", "pages_txcfg_bottom.pbm");
    EXPECT_EQ(TxIni(r), TxFile("2", "1", NO_CALIBRATION));
}

TEST(SetupJourneys, LanguageListLeftWithExitKeepsTheLanguage)
{
    HeadlessOptions opt = Prepare([](const std::string &data) {
        WriteFile(data + "/language/lang.de", "Deutsch\n");
    });
    HeadlessRun r = RunHeadless(std::string(TO_TXCFG) + "press Up\npress Enter\npress Down\n"
                                "press Exit\npower\n", opt);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(TxIni(r), "");
}

}  // namespace
