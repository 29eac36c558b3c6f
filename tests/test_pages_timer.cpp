// The "Timers" page in-process: where each key leads, which lines each timer
// type shows, the sources, the start time, the permanent timer's reset and
// what a model file with values out of range shows.
#include <gtest/gtest.h>

#include <string>

#include "config/model.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "page_test.h"
#include "page_text.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/gui_state.h"
#include "timer.h"

using namespace pagetest;

namespace {

using Pages = PageTest;
#define OBJ (gui_objs.u.timer)

// model1's [timerN] section replaced by text (empty: the section goes).
void set_timer_section(const std::string &data, int n, const std::string &text)
{
    std::string path = data + "/models/model1.ini";
    std::string m = ReadFile(path);
    std::string head = "[timer" + std::to_string(n) + "]\n";
    size_t at = m.find(head);
    if (at != std::string::npos) {
        size_t end = m.find('[', at + head.size());
        m.erase(at, end - at);
    } else {
        at = m.find("[safety]");
    }
    m.insert(at, text.empty() ? "" : head + text);
    WriteFile(path, m);
}

// From the main page; the standard mixer mode lists no Mixer entry.
void open_timers(const char *path = "Enter Enter Down Down Enter")
{
    keys(path);
    run_ms(200);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TIMER);
}

// The selected object as "T<timer>.<field>".
std::string Selected()
{
    guiObject_t *s = GUI_GetSelected();
    const char *f = s == &OBJ.type.header ? "type"
                  : s == &OBJ.src.header ? "src"
                  : s == &OBJ.resetsrc.header ? "resetsrc"
                  : s == &OBJ.resetperm.header ? "resetperm"
                  : s == &OBJ.start.header ? "start"
                  : s ? "other" : "none";
    return "T" + std::to_string(GUI_ScrollableCurrentRow(&OBJ.scrollable) + 1) + "." + f;
}

// -------------------------------------------------------------- navigation
// model1: timer 1 a countdown from 5:00 run by Ch3, timer 2 a stopwatch run
// by Ch3, timers 3 and 4 stopwatches without a source (advanced mixer).
struct Nav {
    const char *keys;     // after the page opened
    const char *selected; // then
    PageID page;
};

class TimerNav : public Pages, public ::testing::WithParamInterface<Nav> {};

TEST_P(TimerNav, KeyLeadsTo)
{
    BootToMain();
    open_timers();
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    if (GetParam().page == PAGEID_TIMER) {
        EXPECT_EQ(Selected(), GetParam().selected) << GetParam().keys;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TimerNav, ::testing::Values(
    Nav{"", "T1.type", PAGEID_TIMER},
    Nav{"Down", "T1.src", PAGEID_TIMER},
    Nav{"Down Down", "T1.resetsrc", PAGEID_TIMER},
    Nav{"Down Down Down", "T1.start", PAGEID_TIMER},
    // Past the last line: the next timer, from its first line.
    Nav{"Down Down Down Down", "T2.type", PAGEID_TIMER},
    Nav{"Down Down Down Down Down Down", "T2.resetsrc", PAGEID_TIMER},   // no start line
    Nav{"Down Down Down Down Down Down Down", "T3.type", PAGEID_TIMER},
    Nav{"Down Down Down Down Up", "T1.start", PAGEID_TIMER},
    // Up from the first line wraps to the last line of timer 4.
    Nav{"Up", "T4.resetsrc", PAGEID_TIMER},
    // Left and Right change the value, not the selection.
    Nav{"Right Left Right", "T1.type", PAGEID_TIMER},
    Nav{"Down Down Down Right", "T1.start", PAGEID_TIMER},
    // Enter on a selector without a press action changes nothing.
    Nav{"Enter", "T1.type", PAGEID_TIMER},
    Nav{"Exit", "", PAGEID_MODELMNU},
    Nav{"Down Down Down Down LongExit", "", PAGEID_MAIN}));

TEST_F(Pages, TimerPageComesBackOnTheSameTimerAndField)
{
    BootToMain();
    open_timers();
    keys("Down Down Down Down Down");
    ASSERT_EQ(Selected(), "T2.src");
    keys("Exit Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(Selected(), "T2.src");
}

// ------------------------------------------------------------ type lines
TEST_F(Pages, EachTimerTypeShowsItsLines)
{
    BootToMain([](const std::string &data) {
        set_timer_section(data, 1, "src=Ch3\n");                  // a stopwatch
        set_timer_section(data, 2, "type=permanent\nval=3723000\n");
    });
    open_timers();
    EXPECT_EQ(LabelText(&OBJ.name), "Timer1");
    EXPECT_EQ(SelectText(&OBJ.type), "stopwatch");
    EXPECT_EQ(LabelText(&OBJ.switchlbl), "Switch");
    EXPECT_TRUE(Shown(&OBJ.resetlbl.header));
    EXPECT_TRUE(Selectable(&OBJ.resetsrc.header));
    EXPECT_FALSE(Shown(&OBJ.startlbl.header));
    EXPECT_FALSE(Selectable(&OBJ.start.header));
    EXPECT_FALSE(Selectable(&OBJ.resetperm.header));
    ExpectGolden("pages_timer_stopwatch.pbm");

    keys("Right Right");
    EXPECT_EQ(SelectText(&OBJ.type), "countdown");
    EXPECT_TRUE(Selectable(&OBJ.start.header));
    EXPECT_EQ(OBJ.start.header.box.y, 12 + 3 * 11);   // the fourth line
    ExpectGolden("pages_timer_countdown.pbm");

    keys("Right");
    EXPECT_EQ(SelectText(&OBJ.type), "cntdn-prop");
    EXPECT_EQ(LabelText(&OBJ.switchlbl), "Control");

    keys("Right");
    EXPECT_EQ(SelectText(&OBJ.type), "permanent");
    EXPECT_FALSE(Shown(&OBJ.resetsrc.header));
    EXPECT_FALSE(Shown(&OBJ.start.header));
    EXPECT_TRUE(Selectable(&OBJ.resetperm.header));
    EXPECT_EQ(LabelText(&OBJ.resetpermlbl), "Reset");
    EXPECT_EQ(ButtonText(&OBJ.resetperm), "00:00");
    EXPECT_EQ(Model.timer[0].type, TIMER_PERMANENT);

    keys("Right");   // past the last type: back to the first
    EXPECT_EQ(SelectText(&OBJ.type), "stopwatch");
    keys("Left");    // nothing below the first
    EXPECT_EQ(SelectText(&OBJ.type), "stopwatch");

    keys("Down Down Down");   // timer 2, the permanent one with its total
    ASSERT_EQ(Selected(), "T2.type");
    EXPECT_EQ(ButtonText(&OBJ.resetperm), "01:02:03");
    run_ms(100);
    ExpectGolden("pages_timer_permanent.pbm");
}

TEST_F(Pages, ChangingTheTypeRestartsTheTimer)
{
    BootToMain();
    TIMER_StartStop(2);   // timer 3, a stopwatch without a source
    run_ms(1500);
    ASSERT_GE(TIMER_GetValue(2), 1000);
    open_timers();
    keys("Down Down Down Down Down Down Down Right");   // timer 3 becomes "stop-prop"
    ASSERT_EQ(Selected(), "T3.type");
    EXPECT_EQ(Model.timer[2].type, TIMER_STOPWATCH_PROP);
    EXPECT_LT(TIMER_GetValue(2), 300);
}

// ------------------------------------------------------------- sources
TEST_F(Pages, EnterInvertsASetSourceOnlyAndRestartsTheTimer)
{
    BootToMain();
    open_timers();
    keys("Down Down Down Down Down Down Down Down");   // timer 3's source: None
    ASSERT_EQ(Selected(), "T3.src");
    EXPECT_EQ(SelectText(&OBJ.src), "None");
    keys("Enter");
    EXPECT_EQ(Model.timer[2].src, 0);
    EXPECT_EQ(SelectText(&OBJ.src), "None");

    GUI_KeyDown('x', nullptr, 0);   // HOLD to 1: the selected source takes it
    run_ms(1500);                   // and the timer runs on it
    ASSERT_EQ(Model.timer[2].src, INP_HOLD1);
    ASSERT_GE(TIMER_GetValue(2), 1000);
    keys("Enter");
    EXPECT_EQ(Model.timer[2].src, INP_HOLD1 | SRC_INV);
    EXPECT_EQ(SelectText(&OBJ.src), "!HOLD1");
    EXPECT_EQ(TIMER_GetValue(2), 0);   // reset, and stopped: !HOLD1 is off
}

TEST_F(Pages, StepsAndMovedInputsSetTheSource)
{
    BootToMain();
    open_timers();
    keys("Down Down Down Down Down Down Down Down Right");
    EXPECT_EQ(SelectText(&OBJ.src), "AIL");
    GUI_HandleInput(INP_HOLD1, 10000);   // a switch moved while the source is selected
    EXPECT_EQ(Model.timer[2].src, INP_HOLD1);
    keys("Left");
    EXPECT_EQ(Model.timer[2].src, INP_HOLD0);
}

// Model 3 is a helicopter in the standard mixer mode (throttle on Ch3): a
// timer runs from the throttle's channel or from nothing, and has no reset
// source. Timer 1 is a countdown run by Ch3.
TEST_F(Pages, StandardHelicopterOffersOnlyTheThrottleChannel)
{
    BootToMain([](const std::string &data) { WriteFile(data + "/tx.ini", "current_model=3\n"); });
    ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    open_timers("Enter Enter Down Enter");
    EXPECT_FALSE(OBJ.resetsrc.header.flags & OBJ_USED);
    EXPECT_FALSE(OBJ.resetlbl.header.flags & OBJ_USED);
    EXPECT_TRUE(Selectable(&OBJ.start.header));
    EXPECT_EQ(OBJ.start.header.box.y, 12 + 2 * 11);   // the third line
    keys("Down");
    ASSERT_EQ(Selected(), "T1.src");
    EXPECT_EQ(SelectText(&OBJ.src), "Ch3");
    keys("Right");
    EXPECT_EQ(SelectText(&OBJ.src), "Ch3");
    GUI_HandleInput(INP_HOLD1, 10000);   // a moved input changes nothing
    EXPECT_EQ(SelectText(&OBJ.src), "Ch3");
    keys("Left");
    EXPECT_EQ(SelectText(&OBJ.src), "None");
    keys("Left");
    EXPECT_EQ(SelectText(&OBJ.src), "None");
    keys("Down");
    EXPECT_EQ(Selected(), "T1.start");
    run_ms(100);
    ExpectGolden("pages_timer_standard.pbm");

    mapped_std_channels.throttle = 0;   // throttle on output channel 1
    keys("Up Right");
    EXPECT_EQ(SelectText(&OBJ.src), "Ch1");
    keys("Right Left");
    EXPECT_EQ(SelectText(&OBJ.src), "None");
}

// ---------------------------------------------------------- start time
// 99 minutes is more than an hour: the time text shows it as 01:39:00.
TEST_F(Pages, StartTimeStepsByFiveAndThirtyUpTo99Minutes)
{
    BootToMain([](const std::string &data) { set_timer_section(data, 1, "type=countdown\n"); });
    open_timers();
    keys("Down Down Down");
    ASSERT_EQ(Selected(), "T1.start");
    EXPECT_EQ(SelectText(&OBJ.start), "00:00");
    keys("Right");
    EXPECT_EQ(SelectText(&OBJ.start), "00:05");
    EXPECT_EQ(TIMER_GetValue(0), 5000);   // reset to the new start
    keys("Left Left");
    EXPECT_EQ(Model.timer[0].timer, 0);
    press("Right", 25000);   // long presses: 30 s a step
    EXPECT_EQ(SelectText(&OBJ.start), "01:39:00");
    EXPECT_EQ(Model.timer[0].timer, 5940);
}

// A start time out of the range or off the 5 s grid shows the value the
// selector brings it to.
struct BadStart {
    const char *time;
    const char *shown;
};
class TimerBadStart : public Pages, public ::testing::WithParamInterface<BadStart> {};

TEST_P(TimerBadStart, OpensAndShowsTheClampedValue)
{
    std::string time = GetParam().time;
    BootToMain([time](const std::string &data) {
        set_timer_section(data, 1, "type=countdown\nsrc=Ch3\ntime=" + time + "\n");
    });
    open_timers();
    EXPECT_EQ(SelectText(&OBJ.start), GetParam().shown);
    keys("Down Down Down Left");
    EXPECT_LE(Model.timer[0].timer, 5940);
    EXPECT_EQ(Model.timer[0].timer % 5, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, TimerBadStart, ::testing::Values(
    BadStart{"9999", "01:39:00"}, BadStart{"65535", "01:39:00"},
    BadStart{"7", "00:05"}, BadStart{"8", "00:10"}, BadStart{"-5", "01:39:00"}));

// ---------------------------------------------------- permanent reset
TEST_F(Pages, PermanentResetAsksAndOkClearsTheTotal)
{
    BootToMain([](const std::string &data) {
        set_timer_section(data, 2, "type=permanent\nval=3600000\n");
    });
    open_timers();
    keys("Down Down Down Down Down Down");   // timer 2: type, source, reset
    ASSERT_EQ(Selected(), "T2.resetperm");
    keys("Enter");
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, gui_objs.dialog.cbData),
                 "Do you really want\nto reset the\n permanent timer 2?");
    keys("Up Enter");   // Ok (Cancel is selected first)
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
    run_ms(200);
    EXPECT_EQ(ButtonText(&OBJ.resetperm), "00:00");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
}

TEST_F(Pages, PermanentResetCancelledKeepsTheTotal)
{
    BootToMain([](const std::string &data) {
        set_timer_section(data, 2, "type=permanent\nval=3600000\n");
    });
    open_timers();
    keys("Down Down Down Down Down Down Enter");
    ASSERT_TRUE(PAGE_DialogVisible());
    keys("Enter");   // Cancel, selected first
    EXPECT_FALSE(PAGE_DialogVisible());
    keys("Enter");   // again, and Exit cancels too
    ASSERT_TRUE(PAGE_DialogVisible());
    keys("Exit");
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 3600000u);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);   // Exit closed the dialog only
    EXPECT_EQ(ButtonText(&OBJ.resetperm), "01:00:00");
}

}  // namespace
