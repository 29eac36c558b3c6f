// The button chain: press, long press, repeat and release timing, priority
// order, release routing and the long-press interruption.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "buttons.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"

namespace {

uint32_t now_ms;
uint32_t test_getms(void) { return now_ms; }
const EmuPlatform test_platform = { test_getms, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr };

struct Event {
    std::string who;
    uint32_t buttons;
    unsigned flags;
    uint32_t at;
    bool operator==(const Event &o) const
    {
        return who == o.who && buttons == o.buttons && flags == o.flags && at == o.at;
    }
};
std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << e.who << " " << std::hex << e.buttons << " " << e.flags << std::dec << " @" << e.at;
}
std::vector<Event> events;

// A handler that logs every event it is offered and consumes the kinds in
// its data (a ButtonFlags mask).
struct Handler {
    const char *name;
    unsigned consume;
    buttonAction_t action;
};
unsigned log_cb(uint32_t buttons, unsigned flags, void *data)
{
    Handler *h = static_cast<Handler *>(data);
    events.push_back({ h->name, buttons, flags, now_ms });
    // A release after a long press carries BUTTON_RELEASE together with BUTTON_HAD_LONGPRESS, and
    // a handler that consumes releases takes it too, because one common bit is enough.
    return (flags & h->consume) != 0;
}

constexpr uint32_t UP = 1u << (BUT_UP - 1);
constexpr uint32_t ENTER = 1u << (BUT_ENTER - 1);
constexpr uint32_t EXIT = 1u << (BUT_EXIT - 1);
constexpr unsigned ALL = BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;
constexpr unsigned REL_LONG = BUTTON_RELEASE | BUTTON_HAD_LONGPRESS;
constexpr uint32_t T0 = 10000;

class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMU_SetPlatform(&test_platform);
        now_ms = T0;
        gui.buttons = 0;
        BUTTON_Init();
        events.clear();
    }
    void reg(Handler &h, uint32_t mask, unsigned flags)
    {
        BUTTON_RegisterCallback(&h.action, mask, flags, log_cb, &h);
    }
    // The main loop: one handler pass every 5 ms until (and including) t.
    void run_until(uint32_t t)
    {
        // The clock never passes t: if t isn't a multiple of 5 ms away, it stops short of it. From
        // T0, run_until(T0 + 300) makes 60 passes and ends exactly there.
        while (now_ms + 5 <= t) {
            now_ms += 5;
            BUTTON_Handler();
        }
    }
    void set(uint32_t mask)
    {
        gui.buttons = mask;
        // The pass runs without moving the clock, so an event caused by set carries the time at
        // which the previous step ended.
        BUTTON_Handler();
    }
};

TEST_F(Buttons, ShortPressGivesPressAndRelease)
{
    Handler h { "h", ALL, {} };
    reg(h, ENTER, ALL);
    set(ENTER);
    run_until(T0 + 300);
    set(0);
    EXPECT_EQ(events, (std::vector<Event> { { "h", ENTER, BUTTON_PRESS, T0 },
                                            { "h", ENTER, BUTTON_RELEASE, T0 + 300 } }));
}

TEST_F(Buttons, HoldingGivesLongPressesEvery100msAfter500)
{
    Handler h { "h", ALL, {} };
    reg(h, UP, ALL);
    set(UP);
    run_until(T0 + 1000);
    set(0);
    std::vector<Event> expect { { "h", UP, BUTTON_PRESS, T0 } };
    // The pass at 500 ms is not yet past the threshold, so the first long press comes at 505 and
    // the next ones 100 ms apart. The run ends at 1000, before 1005 could bring a sixth.
    for (uint32_t t : { 505u, 605u, 705u, 805u, 905u })
        expect.push_back({ "h", UP, BUTTON_LONGPRESS, T0 + t });
    expect.push_back({ "h", UP, REL_LONG, T0 + 1000 });
    EXPECT_EQ(events, expect);
}

TEST_F(Buttons, LongPressNeedsMoreThanItsThreshold)
{
    Handler h { "h", ALL, {} };
    reg(h, UP, ALL);
    set(UP);
    for (uint32_t t = 1; t <= 601; t++) {
        now_ms = T0 + t;
        BUTTON_Handler();
    }
    std::vector<Event> expect { { "h", UP, BUTTON_PRESS, T0 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 501 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 601 } };
    EXPECT_EQ(events, expect);
}

TEST_F(Buttons, PriorityHandlersComeFirstNewestFirst)
{
    Handler a { "a", 0, {} }, b { "b", 0, {} }, p1 { "p1", 0, {} }, p2 { "p2", 0, {} };
    reg(a, ENTER, BUTTON_PRESS);
    testing::internal::CaptureStdout();
    reg(b, ENTER | EXIT, BUTTON_PRESS | BUTTON_RELEASE);
    std::string warning = testing::internal::GetCapturedStdout();
    EXPECT_EQ(warning, "WARNING: Button 00003000 with flags 3 is already assigned\n");
    testing::internal::CaptureStdout();
    reg(p1, ENTER, BUTTON_PRESS | BUTTON_PRIORITY);
    reg(p2, ENTER, BUTTON_PRESS | BUTTON_PRIORITY);
    Handler c { "c", 0, {} };
    reg(c, UP, BUTTON_PRESS);   // no shared button: no warning
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    set(ENTER);
    std::vector<std::string> order;
    for (const auto &e : events)
        order.push_back(e.who);
    // Priority handlers are walked newest first, ordinary ones in the order of registration, so a
    // stays ahead of the later b.
    EXPECT_EQ(order, (std::vector<std::string> { "p2", "p1", "a", "b" }));

    // the first handler that consumes the event ends the walk
    set(0);
    events.clear();
    p1.consume = BUTTON_PRESS;
    set(ENTER);
    order.clear();
    for (const auto &e : events)
        order.push_back(e.who);
    EXPECT_EQ(order, (std::vector<std::string> { "p2", "p1" }));
}

TEST_F(Buttons, ReleaseGoesOnlyToTheHandlerThatTookThePress)
{
    Handler x { "x", 0, {} }, y { "y", BUTTON_PRESS, {} };
    reg(x, ENTER | EXIT, ALL);
    testing::internal::CaptureStdout();
    reg(y, ENTER | EXIT, ALL);
    testing::internal::GetCapturedStdout();
    set(ENTER | EXIT);
    set(ENTER);        // y declines this release: it stays the press owner
    set(0);
    y.consume = BUTTON_PRESS | BUTTON_RELEASE;
    set(EXIT);
    set(0);            // y consumes the release: the owner is cleared
    y.consume = 0;
    set(EXIT);         // nobody takes this press ...
    set(0);            // ... so its release is offered to nobody
    // x is offered each press but returns 0, so it never becomes the owner and sees no release.
    // All times are T0 because only set is called.
    std::vector<Event> expect {
        { "x", ENTER | EXIT, BUTTON_PRESS, T0 }, { "y", ENTER | EXIT, BUTTON_PRESS, T0 },
        { "y", EXIT, BUTTON_RELEASE, T0 }, { "y", ENTER, BUTTON_RELEASE, T0 },
        { "x", EXIT, BUTTON_PRESS, T0 }, { "y", EXIT, BUTTON_PRESS, T0 },
        { "y", EXIT, BUTTON_RELEASE, T0 },
        { "x", EXIT, BUTTON_PRESS, T0 }, { "y", EXIT, BUTTON_PRESS, T0 },
    };
    EXPECT_EQ(events, expect);
}

TEST_F(Buttons, InterruptStopsLongPressesUntilRelease)
{
    Handler h { "h", ALL, {} };
    reg(h, UP, ALL);
    set(UP);
    run_until(T0 + 610);
    BUTTON_InterruptLongPress();
    run_until(T0 + 1200);
    set(0);
    // The interruption at 610 silences the repeat due at 705, but the release at 1200 still
    // carries BUTTON_HAD_LONGPRESS from the two long presses before it.
    std::vector<Event> expect { { "h", UP, BUTTON_PRESS, T0 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 505 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 605 },
                                { "h", UP, REL_LONG, T0 + 1200 } };
    EXPECT_EQ(events, expect);
}

TEST_F(Buttons, RegisteringTwiceKeepsOneEntry)
{
    Handler h { "h", 0, {} };
    reg(h, ENTER, BUTTON_PRESS);
    reg(h, ENTER, BUTTON_PRESS);
    set(ENTER);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Buttons, UnregisteredHandlerGetsNoReleaseOfItsPress)
{
    Handler h { "h", ALL, {} };
    reg(h, ENTER, ALL);
    set(ENTER);
    // Unregistering also gives up ownership of the press. Registering the same action again does
    // not restore it, which is why no release follows.
    BUTTON_UnregisterCallback(&h.action);
    reg(h, ENTER, ALL);   // the page comes back before the button is let go
    set(0);
    EXPECT_EQ(events, (std::vector<Event> { { "h", ENTER, BUTTON_PRESS, T0 } }));
}

TEST_F(Buttons, ReleasingOneOfTwoHeldButtonsEndsTheirLongPress)
{
    Handler h { "h", ALL, {} };
    reg(h, ENTER | EXIT, ALL);
    set(ENTER | EXIT);
    run_until(T0 + 200);
    set(ENTER);
    run_until(T0 + 1000);
    // The release names EXIT alone. ENTER stays down for 800 ms more, yet no long press is
    // delivered for what is left of the pair.
    EXPECT_EQ(events, (std::vector<Event> { { "h", ENTER | EXIT, BUTTON_PRESS, T0 },
                                            { "h", EXIT, BUTTON_RELEASE, T0 + 200 } }));
}

TEST_F(Buttons, ButtonPressedDuringLongPressIsNotAPress)
{
    Handler h { "h", ALL, {} };
    reg(h, UP | ENTER, ALL);
    set(UP);
    run_until(T0 + 510);
    set(UP | ENTER);
    run_until(T0 + 610);
    // The long press at 605 still reports UP alone: ENTER, added at 510, neither gives a press nor
    // joins the mask.
    std::vector<Event> expect { { "h", UP, BUTTON_PRESS, T0 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 505 },
                                { "h", UP, BUTTON_LONGPRESS, T0 + 605 } };
    EXPECT_EQ(events, expect);
}

TEST_F(Buttons, HandlerMayUnregisterItselfWhileCalled)
{
    struct Self { buttonAction_t action; int calls; } self {};
    auto cb = [](uint32_t, unsigned, void *data) -> unsigned {
        Self *s = static_cast<Self *>(data);
        s->calls++;
        // The entry is removed while the chain is being walked. Since this callback returns 0, the
        // walk must still go on to h, which was registered after it.
        BUTTON_UnregisterCallback(&s->action);
        return 0;
    };
    BUTTON_RegisterCallback(&self.action, ENTER, BUTTON_PRESS, cb, &self);
    Handler h { "h", ALL, {} };
    testing::internal::CaptureStdout();
    reg(h, ENTER, ALL);
    testing::internal::GetCapturedStdout();
    set(ENTER);
    set(0);
    set(ENTER);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(events.size(), 3u);   // press, release, press
}

// A page that runs a loop of its own from a release (the stick calibration):
// the loop's passes see each change once, and when the loop ends the pass
// that started it delivers nothing more, not even for a button still held.
constexpr uint32_t LEFT = 1u << (BUT_LEFT - 1);
struct NestedLoop {
    Handler inner { "inner", BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, {} };
    int runs = 0;
    // (time offset in the loop, buttons held from then on)
    std::vector<std::pair<uint32_t, uint32_t>> script;
};
// loop_on_release gets a Handler as its data, so the script reaches it through this pointer, which
// must be set before ENTER is released.
NestedLoop *nested;

unsigned loop_on_release(uint32_t buttons, unsigned flags, void *data)
{
    log_cb(buttons, flags, data);
    // runs++ is evaluated only for a release of ENTER, so other events don't use up the single
    // run, and a second ENTER release can't start the loop again.
    if (!(flags & BUTTON_RELEASE) || !(buttons & ENTER) || nested->runs++)
        return 1;
    BUTTON_RegisterCallback(&nested->inner.action, 0xFFFF, ALL | BUTTON_PRIORITY, log_cb,
                            &nested->inner);
    uint32_t start = now_ms;
    for (const auto &step : nested->script) {
        while (now_ms < start + step.first) {
            now_ms += 5;
            BUTTON_Handler();
        }
        // The change comes after the pass at this time and is seen 5 ms later: the step at 50
        // gives its press at 55.
        gui.buttons = step.second;
    }
    now_ms += 5;
    BUTTON_Handler();   // the last change
    BUTTON_UnregisterCallback(&nested->inner.action);
    return 1;
}

TEST_F(Buttons, NestedLoopSeesEachChangeOnceAndLeavesNothingBehind)
{
    NestedLoop loop;
    loop.script = { { 50, LEFT }, { 100, LEFT | EXIT }, { 150, LEFT } };
    nested = &loop;
    Handler page { "page", ALL, {} };
    BUTTON_RegisterCallback(&page.action, 0xFFFF, ALL, loop_on_release, &page);
    set(ENTER);
    now_ms += 5;
    set(0);                  // the release that starts the loop
    run_until(now_ms + 100); // Left still held
    set(0);
    run_until(now_ms + 20);
    uint32_t end = T0 + 5 + 155;
    // LEFT is let go after the loop, when its owner inner is already unregistered, so its release
    // appears nowhere, not even at page.
    EXPECT_EQ(events, (std::vector<Event> {
        { "page", ENTER, BUTTON_PRESS, T0 },
        { "page", ENTER, BUTTON_RELEASE, T0 + 5 },
        { "inner", LEFT, BUTTON_PRESS, T0 + 5 + 55 },
        { "inner", EXIT, BUTTON_PRESS, T0 + 5 + 105 },
        { "inner", EXIT, BUTTON_RELEASE, end },
    }));
    EXPECT_EQ(loop.runs, 1);
}

TEST_F(Buttons, PrintButtonsShowsBitZeroFirst)
{
    testing::internal::CaptureStdout();
    // 0x1001 has bits 0 and 12 set, which print as the first and the thirteenth character.
    print_buttons(0x1001);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Buttons: 10000000000010000000000000000000\n");
}

}  // namespace
