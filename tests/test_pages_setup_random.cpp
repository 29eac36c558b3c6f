// Random keys, stick moves and telemetry values over the timer, telemetry,
// transmitter config, calibration and language pages (seeded, so a failure
// repeats), checking after every key that the model and transmitter records
// hold only values their pages can produce and that the pages' objects agree
// with them. Run under the sanitizers with the rest of the suites.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "page_test.h"
#include "page_text.h"
#include "pages/128x64x1/calibrate_page.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "telemetry.h"

using namespace pagetest;

namespace {

// The pages that go_to_my_page() opens itself. It picks among them with pick(4), so the number
// there must follow the length of this array.
const PageID MY_PAGES[] = {PAGEID_TIMER, PAGEID_TELEMCFG, PAGEID_TELEMMON, PAGEID_TXCFG};
// Exit less often than the others, so that a page is seen for a while.
const int NAV_KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_RETURN,
                        KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_RETURN,
                        KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_RETURN, KEY_ESCAPE};
#define NUM_NAV_KEYS ((int)(sizeof(NAV_KEYS) / sizeof(NAV_KEYS[0])))
const char STICK_KEYS[] = "rfqaedwsxz";

// Calibration and language count as pages under test too, though they are reached only by the
// random keys and are not opened directly.
bool on_my_pages(PageID id)
{
    for (PageID p : MY_PAGES)
        if (p == id)
            return true;
    return id == PAGEID_CALIB || id == PAGEID_LANGUAGE;
}

// State kept between calls of drive(). At most one navigation key is held at a time: while held is
// set release_at counts, otherwise next_at does. Both are in milliseconds of CLOCK_getms().
struct Driver {
    std::mt19937 rng;
    int actions = 0;
    int held = 0;              // a key being held, 0 if none
    uint32_t release_at = 0;
    uint32_t next_at = 0;
    bool failed = false;
    std::string log;           // the last actions, for a failure's message
};
// Points to the Driver on the test's stack. It must be set before the step hook is installed and
// stay set until the last CHECK has run, as CHECK reads it too.
Driver *drv;

// A number from 0 to n - 1, so n must be above 0. The generator's output is fixed by the C++
// standard, unlike that of the library's distributions, so a seed gives the same numbers
// everywhere.
int pick(int n) { return (int)(drv->rng() % (unsigned)n); }

// Reports the first failure only, with the latest actions. After that conditions are no longer
// evaluated, and the test's loop ends on the failed flag.
#define CHECK(cond)                                                                           \
    do {                                                                                      \
        if (!drv->failed && !(cond)) {                                                        \
            drv->failed = true;                                                               \
            ADD_FAILURE() << #cond << " after action " << drv->actions << " on "             \
                          << PAGE_GetName(PAGE_GetID()) << " (" << PAGE_GetID() << ")\n"     \
                          << drv->log;                                                        \
        }                                                                                     \
    } while (0)

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

void check_records()
{
    const bool std_heli = Model.mixer_mode == MIXER_STANDARD && Model.type == MODELTYPE_HELI;
    for (int t = 0; t < NUM_TIMERS; t++) {
        const Timer &tm = Model.timer[t];
        CHECK(tm.type < TIMER_LAST);
        // Seconds in steps of five, up to 99 minutes.
        CHECK(tm.timer <= 5940 && tm.timer % 5 == 0);
        CHECK(SRC_INDEX(tm.src) <= SRC_LAST && SRC_INDEX(tm.resetsrc) <= SRC_LAST);
        // In a standard-mode helicopter model a timer may run only without a source or on the
        // throttle channel.
        if (std_heli) {
            CHECK(SRC_INDEX(tm.src) == 0 ||
                  SRC_INDEX(tm.src) == CHAN_SRC(mapped_std_channels.throttle));
        }
    }
    int n = TELEMETRY_GetNumTelemSrc();
    for (int i = 0; i < NUM_TELEM_ALARMS; i++) {
        int id = Model.telem_alarm[i];
        CHECK(id <= n);
        // Alarm 0 means none, so it has no threshold to compare. The range depends on the chosen
        // value.
        if (id && PAGE_GetID() == PAGEID_TELEMCFG) {
            CHECK(in(Model.telem_alarm_val[i], TELEMETRY_GetMinValue(id),
                     TELEMETRY_GetMaxValue(id)));
        }
    }
    const TransmitterRecord &x = Transmitter;
    CHECK(in(x.mode, 1, 4));
    CHECK(x.volume <= 10 && x.audio_vol <= 10 && x.vibration_state <= 1);
    CHECK(x.power_alarm <= 60 && x.music_shutdown <= 1);
    CHECK(in(x.batt_alarm, 3300, 9000) && x.batt_alarm % 10 == 0);
    CHECK(x.batt_warning_interval <= 60 && x.batt_warning_interval % 5 == 0);
    CHECK(x.backlight <= 10 && x.contrast <= 10 && x.auto_dimmer.backlight_dim_value <= 10);
    CHECK(x.auto_dimmer.timer <= 120000 && x.auto_dimmer.timer % 1000 == 0);
    CHECK(x.countdown_timer_settings.prealert_time <= 1800000);
    CHECK(x.countdown_timer_settings.prealert_interval <= 60000);
    CHECK(x.countdown_timer_settings.timeup_interval <= 60000);
    CHECK(in(x.telem_alert_interval, 1, 255));
    CHECK((x.telem & ~(TELEMUNIT_FAREN | TELEMUNIT_FEET)) == 0);
    for (int i = 0; i < NUM_STICKS; i++) {
        const StickCalibration &c = x.calibration[i];
        CHECK(in(c.max, -10000, 10000) && in(c.zero, -10000, 10000));
        // A minimum no reading went below keeps the value it started from.
        CHECK(in(c.min, -10000, 10000) || c.min == INT16_MAX);
    }
}

void check_objects()
{
    guiObject_t *sel = GUI_GetSelected();
    PageID id = PAGE_GetID();
    if (sel && (id == PAGEID_TIMER || id == PAGEID_TELEMCFG || id == PAGEID_TXCFG))
        CHECK(sel->Type == Scrollable || Selectable(sel));
    if (id == PAGEID_TIMER && !PAGE_DialogVisible()) {
        auto &o = gui_objs.u.timer;
        // The timer page shows one timer at a time, so the current row is also the timer's index.
        int t = GUI_ScrollableCurrentRow(&o.scrollable);
        CHECK(in(t, 0, NUM_TIMERS - 1));
        unsigned type = Model.timer[t].type;
        bool countdown = type == TIMER_COUNTDOWN || type == TIMER_COUNTDOWN_PROP;
        CHECK(Shown(&o.start.header) == countdown);
        CHECK(Shown(&o.resetperm.header) == (type == TIMER_PERMANENT));
        if (o.resetsrc.header.flags & OBJ_USED)
            CHECK(Shown(&o.resetsrc.header) == (type != TIMER_PERMANENT));
    }
    if (id == PAGEID_TXCFG) {
        guiObject_t *target = GUI_GetScrollableObj(&gui_objs.u.tx.scrollable, 12, 0);
        // Null when the row has no object at the moment, and then there is nothing to compare.
        // With the dimmer time at 0 the value in this row must be disabled.
        if (target) {
            CHECK(GUI_IsTextSelectEnabled(target) ==
                  (Transmitter.auto_dimmer.timer != 0));
        }
    }
    CHECK(PAGE_GetCurrentID() < PAGEID_LAST);
}

// Back to one of the pages under test, through the main page.
void go_to_my_page()
{
    // Eight pops at most, so a page that does not close cannot hang the test here.
    for (int i = 0; i < 8 && PAGE_GetID() != PAGEID_MAIN; i++)
        PAGE_Pop();
    PageID p = MY_PAGES[pick(4)];
    if (p == PAGEID_TIMER)   // random steps drift the types; keep a permanent one about
        Model.timer[1].type = TIMER_PERMANENT;
    PAGE_PushByID(p, 0);
    drv->log += std::string("  open ") + PAGE_GetName(p) + "\n";
}

const char *key_name(int key)
{
    switch (key) {
    case KEY_LEFT: return "Left";
    case KEY_RIGHT: return "Right";
    case KEY_UP: return "Up";
    case KEY_DOWN: return "Down";
    case KEY_RETURN: return "Enter";
    // Only keys from NAV_KEYS are passed in, so what is left is KEY_ESCAPE.
    default: return "Exit";
    }
}

// Of 20 equally likely draws 14 are navigation keys, 4 stick or switch keys and 2 telemetry
// values.
void random_action(uint32_t now)
{
    drv->actions++;
    if (drv->log.size() > 2000)
        drv->log.erase(0, drv->log.find('\n', drv->log.size() - 1500) + 1);
    int what = pick(20);
    if (what < 14) {   // a navigation key, now and then a long press
        int key = NAV_KEYS[pick(NUM_NAV_KEYS)];
        // One press in six is long, 600 to 1399 ms, and the others last 60 to 159 ms. drive() lets
        // go of the key when the time is up.
        uint32_t ms = pick(6) == 0 ? 600 + pick(800) : 60 + pick(100);
        GUI_KeyDown(key, nullptr, 0);
        drv->held = key;
        drv->release_at = now + ms;
        drv->log += std::string("  ") + key_name(key) + " " + std::to_string(ms) + "\n";
    } else if (what < 18) {   // a stick step or a switch
        // The size less one leaves out the string's closing zero. These keys get no key-up, as
        // each key-down is an action of its own.
        char k = STICK_KEYS[pick((int)sizeof(STICK_KEYS) - 1)];
        GUI_KeyDown(k, nullptr, 0);
        drv->next_at = now + 30;
        drv->log += std::string("  key ") + k + "\n";
    } else {   // a received value
        int n = TELEMETRY_GetNumTelemSrc();
        // Telemetry values count from 1, since 0 stands for no source. The number set next lies
        // between -5000 and 64999.
        int id = 1 + pick(n);
        Telemetry.value[id] = (int32_t)(drv->rng() % 70000) - 5000;
        TELEMETRY_SetUpdated(id);
        drv->next_at = now + 20;
    }
}

// Runs from the step hook while run_ms() advances the handset. It lets go of a held key, waits for
// the screen to catch up, checks, and only then acts again, so the log of a failure ends with the
// action that led to it.
void drive()
{
    uint32_t now = CLOCK_getms();
    if (drv->held) {
        // The signed difference stays right when the millisecond counter wraps: a release due at
        // 0xFFFFFFFB is 10 ms past when now is 5.
        if ((int32_t)(now - drv->release_at) < 0)
            return;
        GUI_KeyUp(drv->held, nullptr, 0);
        drv->held = 0;
        drv->next_at = now + 110;   // a refresh has drawn the result by then
        return;
    }
    if ((int32_t)(now - drv->next_at) < 0)
        return;
    check_records();
    check_objects();
    // An open dialog is left for the random keys to close, even when the page below it is not one
    // of those under test.
    if (!on_my_pages(PAGE_GetID()) && !GUI_IsModal()) {
        go_to_my_page();
        drv->next_at = now + 120;
        return;
    }
    random_action(now);
}

struct Run {
    const char *name;
    unsigned seed;
    const char *tx_ini;
};
class RandomKeys : public PageTest, public ::testing::WithParamInterface<Run> {
  protected:
    void TearDown() override
    {
        // Also covers a test that ended early, when the hook would otherwise go on using a Driver
        // that no longer exists.
        HEADLESS_StepHook = nullptr;
        PageTest::TearDown();
    }
};

TEST_P(RandomKeys, RecordsStayConsistent)
{
    std::string tx = GetParam().tx_ini;
    BootToMain([tx](const std::string &data) {
        WriteFile(data + "/tx.ini", tx);
        WriteFile(data + "/language/lang.de", "Deutsch\n");
        // Timer 2 of model 1 permanent, for its reset dialog.
        std::string path = data + "/models/model1.ini";
        std::string m = ReadFile(path);
        size_t at = m.find("[timer2]\nsrc=Ch3\n");
        if (at != std::string::npos)
            m.replace(at, 17, "[timer2]\ntype=permanent\nval=360000\n");
        WriteFile(path, m);
    });
    Driver d;
    d.rng.seed(GetParam().seed);
    drv = &d;
    HEADLESS_StepHook = drive;
    const int ACTIONS = 3000;
    // Several actions can fall into one 100 ms pass, so the count may end a little above 3000. The
    // guard stops a run in which the driver makes no progress.
    for (int guard = 0; d.actions < ACTIONS && !d.failed && guard < 100000; guard++)
        run_ms(100);
    // The hook goes first, so that drive() starts nothing new while the held key is let go and the
    // last result settles.
    HEADLESS_StepHook = nullptr;
    if (d.held)
        GUI_KeyUp(d.held, nullptr, 0);
    run_ms(200);
    check_records();
    EXPECT_GE(d.actions, ACTIONS);
    drv = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(
    Run{"Seed1", 1, ""}, Run{"Seed7", 7, ""}, Run{"Seed2024", 2024, ""},
    Run{"StandardHeli", 99, "current_model=3\n"}),
    [](const ::testing::TestParamInfo<Run> &i) { return std::string(i.param.name); });

}  // namespace
