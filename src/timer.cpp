// The model's four flight timers and the stick-inactivity alarm, stepped
// every 100 ms by the main loop.
#include "timer.h"

#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/voice.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"

// Advances the timers by the clock time elapsed since their previous step and plays sounds as they
// cross trigger points. TIMER_Reset loads the start value from the model, then TIMER_Update reads
// the sources, scales the elapsed time and hands it to the stopwatch or countdown step. Starting a
// stopped timer must also set its last_ms, or the time it stood still would be counted. The
// inactivity alarm runs from the same update and keeps its own deadline.
#define SWITCH_ON_ABOVE (-9000)         // a source above this turns its switch on
// The highest total is shown as 99:59:59, so the hours never need a third digit.
#define PERMANENT_WRAP_MS 359999899     // just under 100 hours
#define INACTIVITY_REPEAT_MS 10000
#define STICK_QUIET 999

// value_ms falls below zero once a countdown has run out. last_ms has meaning only while running
// is set.
static struct {
    uint8_t running;
    int32_t value_ms;
    uint32_t last_ms;
} timers[NUM_TIMERS];

static struct {
    bool started;
    uint32_t alarm_ms;
    int32_t last_throttle;
} inactivity;

static bool is_prop(TimerType type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

// Playing time of a sound number in the voice map, 0 outside it.
static int32_t sound_length(uint16_t music)
{
    return music < MAX_VOICEMAP_ENTRIES ? voice_map[music].duration : 0;
}

// An inverted source is negated, so a switch timer driven by it runs at the opposite end of the
// switch.
static int32_t read_source(uint8_t src)
{
    int32_t v = MIXER_GetSourceVal(SRC_INDEX(src), APPLY_SAFETY);
    return SRC_IS_INV(src) ? -v : v;
}

void TIMER_Reset(uint8_t n)
{
    if (n >= NUM_TIMERS)
        return;
    const Timer *t = &Model.timer[n];
    // Proportional timers run from the reset on and are held back only by a rate of 0; the others
    // wait for their switch or TIMER_StartStop.
    if (is_prop(t->type)) {
        timers[n].running = 1;
        timers[n].last_ms = CLOCK_getms();
    } else {
        timers[n].running = 0;
    }
    switch (t->type) {
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP:
        timers[n].value_ms = t->timer * 1000;
        break;
    case TIMER_PERMANENT:
        // The total is loaded back from the model, so a reset stops a permanent timer but does not
        // zero it.
        timers[n].value_ms = (int32_t)t->val;
        break;
    default:
        timers[n].value_ms = 0;
        break;
    }
}

void TIMER_Init(void)
{
    for (uint8_t n = 0; n < NUM_TIMERS; n++)
        TIMER_Reset(n);
    inactivity.started = false;
}

void TIMER_StartStop(uint8_t n)
{
    if (n >= NUM_TIMERS || is_prop(Model.timer[n].type))
        return;
    // For a timer with a source this lasts only until the next TIMER_Update, which sets running to
    // match the switch again.
    timers[n].running = !timers[n].running;
    if (timers[n].running)
        timers[n].last_ms = CLOCK_getms();
}

int32_t TIMER_GetValue(uint8_t n)
{
    return n < NUM_TIMERS ? timers[n].value_ms : 0;
}

void TIMER_Name(char *str, uint8_t n)
{
    tfp_sprintf(str, "%s%d", "Timer", n + 1);
}

void TIMER_SetString(char *str, int32_t ms)
{
    const char *sign = ms < 0 ? "-" : "";
    // Unsigned so that INT32_MIN can be negated. Parts of a second are dropped: 3661999 gives
    // "01:01:01" and -500 gives "-00:00".
    uint32_t mag = ms < 0 ? 0u - (uint32_t)ms : (uint32_t)ms;
    uint32_t sec = mag / 1000;
    uint32_t h = sec / 3600, m = sec / 60 % 60, s = sec % 60;
    if (h == 0)
        tfp_sprintf(str, "%s%02d:%02d", sign, (int)m, (int)s);
    else
        tfp_sprintf(str, "%s%02d:%02d:%02d", sign, (int)h, (int)m, (int)s);
}

// Did this step's value cross the trigger point W?
static bool passed(int64_t value, int64_t elapsed, int64_t w)
{
    // The range includes its lower end and excludes its upper one, so neighbouring steps never
    // both claim the same point. A step of 0 ms never triggers.
    return value > w && value - elapsed <= w;
}

// The first milestone at or above value: every minute up to 6 minutes, then
// 7 and 9, then every 5 minutes from 11.
static int64_t next_milestone(int64_t value)
{
    // For example 60000 returns itself, 430000 returns 540000 (9 minutes) and 700000 returns
    // 960000 (16 minutes).
    int64_t m = 60000;
    while (m < value) {
        if (m < 420000)
            m += 60000;
        else if (m < 660000)
            m += 120000;
        else
            m += 300000;
    }
    return m;
}

static void step_stopwatch(uint8_t n, int32_t elapsed)
{
    int64_t before = timers[n].value_ms;
    int64_t value = before + elapsed;
    timers[n].value_ms = (int32_t)(value > INT32_MAX ? INT32_MAX : value);
    // The milestone ahead of the value before this step, so a timer sound of
    // length 0 still triggers exactly at the minute.
    int64_t w = next_milestone(before) - sound_length(MUSIC_ALARM1 + n);
    // The trigger lies one sound length ahead of the milestone. With a 2000 ms sound the first is
    // at 58000; a step reaching 58050 passes it and speaks (58050 + 2000) / 1000 = 60 seconds.
    if (passed(value, elapsed, w)) {
        uint16_t sound = MUSIC_GetTimerAlarm(MUSIC_ALARM1 + n);
        MUSIC_PlayValue(sound, (int32_t)((value + sound_length(sound)) / 1000), VOICE_UNIT_TIME, 0);
    }
}

static void step_countdown(uint8_t n, int32_t elapsed)
{
    const CountDownTimerSettings *cs = &Transmitter.countdown_timer_settings;
    int64_t value = timers[n].value_ms;
    int64_t pre_time = cs->prealert_time, pre_int = cs->prealert_interval;
    // The test for a zero interval also protects the division below. Warnings start within a
    // second above prealert_time and end once the value is down to one interval.
    if (pre_time && pre_int && pre_int < value && value < pre_time + 1000) {
        int64_t len = sound_length(MUSIC_TIMER_WARNING);
        // The warning starts its own length plus one second early. With an interval of 10000 and a
        // 500 ms sound, 21550 gives a trigger at 21500; a 100 ms step passes it and speaks 20.
        int64_t w = value / pre_int * pre_int + len + 1000;
        if (passed(value, elapsed, w))
            MUSIC_PlayValue(MUSIC_TIMER_WARNING, (int32_t)((value - len - 1000) / 1000),
                            VOICE_UNIT_TIME, 0);
    }
    int64_t up = cs->timeup_interval;
    if (value < 0 && up) {
        // Division truncates toward zero, so one interval is subtracted first to reach the next
        // multiple below. With an interval of 10000 and no sound length, -9950 gives -10000, and a
        // 100 ms step speaks 10.
        int64_t w = (value - up) / up * up + sound_length(MUSIC_ALARM1 + n);
        if (passed(value, elapsed, w)) {
            uint16_t sound = MUSIC_GetTimerAlarm(MUSIC_ALARM1 + n);
            MUSIC_PlayValue(sound, (int32_t)(-((value - sound_length(sound)) / 1000) + 1),
                            VOICE_UNIT_TIME, 0);
        }
    }
    // True only for the step that takes the value below zero, so the alarm plays once. Landing
    // exactly on 0 leaves it to the next step.
    if (value >= 0 && value < elapsed)
        MUSIC_Play(MUSIC_GetTimerAlarm(MUSIC_ALARM1 + n));
    value -= elapsed;
    timers[n].value_ms = (int32_t)(value < INT32_MIN ? INT32_MIN : value);
}

void TIMER_Update(void)
{
    if (PROTOCOL_WaitingForSafe())
        return;
    if (Transmitter.power_alarm)
        TIMER_Power();
    uint32_t now = CLOCK_getms();
    int32_t rate = 0;
    for (uint8_t n = 0; n < NUM_TIMERS; n++) {
        Timer *t = &Model.timer[n];
        bool prop = is_prop(t->type);
        if (t->src) {
            int32_t v = read_source(t->src);
            if (prop) {
                // The size of the deflection sets the speed in percent, in either direction and
                // capped at 100: a source at -5000 counts at half speed.
                int32_t mag = v < 0 ? -v : v;
                rate = mag / 100 > 100 ? 100 : mag / 100;
            } else {
                uint8_t on = v > SWITCH_ON_ABOVE;
                // Only a change of the switch touches the state; last_ms is renewed on turning on,
                // so the time spent off is not counted.
                if (on != timers[n].running) {
                    timers[n].running = on;
                    if (on)
                        timers[n].last_ms = now;
                }
            }
        } else if (prop) {
            rate = 0;  // a proportional timer without a source does not count
        }
        if (timers[n].running) {
            int32_t elapsed = (int32_t)(now - timers[n].last_ms);
            if (elapsed < 0)
                elapsed = 0;
            // At a rate of 55 a step of 100 ms counts as 55 ms. The product is 64-bit so that a
            // long gap cannot overflow it.
            if (prop)
                elapsed = (int32_t)((int64_t)elapsed * rate / 100);
            switch (t->type) {
            case TIMER_PERMANENT: {
                int64_t value = (int64_t)timers[n].value_ms + elapsed;
                if (value > PERMANENT_WRAP_MS)
                    value = 0;
                timers[n].value_ms = (int32_t)value;
                // Written back to the model on each step, as this is where TIMER_Reset reads the
                // total from.
                t->val = (uint32_t)value;
                break;
            }
            case TIMER_STOPWATCH:
            case TIMER_STOPWATCH_PROP:
                step_stopwatch(n, elapsed);
                break;
            case TIMER_COUNTDOWN:
            case TIMER_COUNTDOWN_PROP:
                step_countdown(n, elapsed);
                break;
            default:
                break;
            }
            // Moved on even when the rate was 0, otherwise the idle time would be counted as soon
            // as the rate rises.
            timers[n].last_ms = now;
        }
        // The level counts, not the change: while the reset source stays on, the timer is reset on
        // every update.
        if (t->resetsrc && read_source(t->resetsrc) > SWITCH_ON_ABOVE)
            TIMER_Reset(n);
    }
}

void TIMER_Power(void)
{
    uint32_t now = CLOCK_getms();
    uint32_t limit = Transmitter.power_alarm * 60000u;
    // The mode decides which of inputs 2 and 3 is the throttle, which is judged by its movement
    // because it may rest away from the centre.
    bool mode24 = Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4;
    int throttle_in = mode24 ? 2 : 3;
    int other_in = mode24 ? 3 : 2;
    int32_t throttle = CHAN_ReadInput(throttle_in);
    int32_t mag = throttle < 0 ? -throttle : throttle;
    // The first call sets the full waiting time and takes the present throttle as its reference,
    // so it cannot raise the alarm by itself unless the limit is 0.
    if (!inactivity.started) {
        inactivity.started = true;
        inactivity.alarm_ms = now + limit;
        inactivity.last_throttle = mag;
    }
    auto quiet = [](int32_t v) { return v >= -STICK_QUIET && v <= STICK_QUIET; };
    int32_t moved = mag - inactivity.last_throttle;
    // Idle means the three other sticks are within 999 of centre, the throttle moved no more than
    // that since the last call, and no button is down.
    bool idle = quiet(CHAN_ReadInput(other_in)) && quiet(CHAN_ReadInput(1)) &&
                quiet(CHAN_ReadInput(4)) && quiet(moved) && ScanButtons() == 0;
    // Activity restarts the full waiting time; without it the alarm repeats every 10 seconds.
    if (!idle) {
        inactivity.alarm_ms = now + limit;
    } else if ((int32_t)(now - inactivity.alarm_ms) >= 0) {
        inactivity.alarm_ms = now + INACTIVITY_REPEAT_MS;
        MUSIC_Play(MUSIC_INACTIVITY_ALARM);
    }
    inactivity.last_throttle = mag;
}
