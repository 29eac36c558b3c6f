/*
 * Runs the model's timers against a simulated clock and checks both their values and the sounds
 * they cause. A step moves the clock by 100 ms, updates the timers, then polls the voice queue
 * while standard output is diverted to a file, and the captured text is reduced to the sounds
 * played. Tests change the model, settings and raw inputs first, start or reset a timer, then
 * compare the noisy steps with a list of values and words. The clock, model and voice map are
 * global, so the fixture sets them up again for each test. The last test runs a complete headless
 * session and compares part of its screen with a stored image.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "timer.h"
#include "headless_run.h"
#include "scratch_dir.h"
#include "sound_log.h"

namespace {

// Standard output into a file, read back step by step.
class StdoutTap {
public:
    // Diverts file descriptor 1 itself, so output is caught however it is printed. Calls must come
    // in the order start, take, stop, and the object can then be started again.
    void start()
    {
        // Text still buffered from before belongs to the real output, and without this flush it
        // would land in the file.
        fflush(stdout);
        char path[] = "/tmp/timer_tapXXXXXX";
        fd_ = mkstemp(path);
        // The name is removed at once, but the file lives on until its descriptors are closed, so
        // nothing is left behind if a test aborts.
        unlink(path);
        saved_ = dup(1);
        dup2(fd_, 1);
        pos_ = 0;
    }
    std::string take()
    {
        fflush(stdout);
        std::string out;
        char buf[4096];
        ssize_t n;
        // After dup2 both descriptors share one file offset. pread reads at pos_ without moving
        // that offset, so later output is still appended at the end; a plain read or a seek would
        // disturb it.
        while ((n = pread(fd_, buf, sizeof(buf), pos_)) > 0) {
            out.append(buf, (size_t)n);
            pos_ += n;
        }
        return out;
    }
    void stop()
    {
        // Flushes while descriptor 1 still points to the file; otherwise leftover text would
        // appear on the real output.
        fflush(stdout);
        dup2(saved_, 1);
        // Both descriptors must be closed because a test makes thousands of steps and would run
        // out of them.
        close(saved_);
        close(fd_);
    }

private:
    int fd_ = -1, saved_ = -1;
    off_t pos_ = 0;
};

struct Announcement {
    int32_t value_ms;   // the timer's value after the step that announced
    std::string words;
    // Lets EXPECT_EQ compare whole lists, so an extra, absent or late announcement fails the test
    // as well as a wrong one.
    bool operator==(const Announcement &o) const { return value_ms == o.value_ms && words == o.words; }
};

std::ostream &operator<<(std::ostream &os, const Announcement &a)
{
    return os << "{" << a.value_ms << ", \"" << a.words << "\"}";
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.Enter("timer_data", {"media"}));
        // Gives each of the three tunes a single note, so a tune played on the buzzer is short.
        WriteFile("media/sound.ini", "[alarm1]\nc1=100\n[inactivity_alarm]\nd1=100\n[timer_warning]\ne1=100\n");

        HEADLESS_Install();
        clear_model(1);
        clear_transmitter();
        // Turns the inactivity alarm off. The longest run here lasts 970 simulated seconds without
        // input, and its beeps would mix with those of the timers.
        Transmitter.power_alarm = 0;
        // Voice on; every sound number is its own recording, 1 ms long, so a
        // step's announcement is played out within the step.
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        Transmitter.audio_vol = 10;
        // Mapping a sound number to itself makes the numbers in the expected texts the voice map's
        // own indexes.
        for (int i = 0; i < MAX_VOICEMAP_ENTRIES; i++)
            voice_map[i] = {(uint16_t)i, 1};
        // Time only moves forward, from one test to the next as well (the voice
        // queue remembers when its last recording ends).
        static uint32_t test_start_ms = 100000;
        // The jump of 10000 seconds is longer than the longest run, so a test starts later than
        // the point its predecessor reached.
        test_start_ms += 10000000;
        now_ = test_start_ms;
        HEADLESS_SetTime(now_);
        MIXER_Init();
        AUDIO_ClearQueue();
        // Comes after the model is cleared and the clock is set, so the timers start from that
        // state. A test that edits the model afterwards has to call TIMER_Init or TIMER_Reset if
        // start values matter.
        TIMER_Init();
    }
    void TearDown() override
    {
        dir_.Leave();
    }

    // One 100 ms main-loop step: the timers, then the voice queue.
    std::string step()
    {
        tap_.start();
        now_ += 100;
        HEADLESS_SetTime(now_);
        TIMER_Update();
        // Polls the queue at 30 one-millisecond points, enough for several 1 ms recordings in a
        // row. A longer recording, such as one of 1000 ms, holds back the words behind it until a
        // later step.
        for (int i = 1; i <= 30; i++) {
            HEADLESS_SetTime(now_ + i);
            AUDIO_CheckQueue();
        }
        std::string out = tap_.take();
        tap_.stop();
        // Returns from the polling offset to the step's own time, so the next step is again 100 ms
        // later.
        HEADLESS_SetTime(now_);
        return SoundsPlayed(out);
    }

    // Keeps just the steps that made a sound, with timer n's value after the step; the steps
    // themselves update the other timers too.
    std::vector<Announcement> run(uint8_t n, int steps)
    {
        std::vector<Announcement> seen;
        for (int i = 0; i < steps; i++) {
            std::string words = step();
            if (!words.empty())
                seen.push_back({TIMER_GetValue(n), words});
        }
        return seen;
    }

    ScratchDir dir_;
    uint32_t now_;
    StdoutTap tap_;
};

}  // namespace

TEST(TimerText, FormatsMinutesSecondsAndHours)
{
    struct Case { int32_t ms; const char *text; };
    // Fractions of a second are dropped towards zero, which is why -999 ms keeps its sign but
    // shows -00:00. Hours appear from 3600000 ms on. INT_MIN has no positive counterpart in 32
    // bits: 2147483 seconds are 596 h, 31 min and 23 s.
    const Case cases[] = {
        {0, "00:00"},
        {59999, "00:59"},
        {61000, "01:01"},
        {-61000, "-01:01"},
        {-999, "-00:00"},
        {3599999, "59:59"},
        {3600000, "01:00:00"},
        {359999899, "99:59:59"},
        {INT_MIN, "-596:31:23"},
    };
    for (const Case &c : cases) {
        char text[16];
        TIMER_SetString(text, c.ms);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
    char name[8];
    // The index counts from 0 and the name from 1, so index 3 is Timer4.
    TIMER_Name(name, 3);
    EXPECT_STREQ(name, "Timer4");
}

TEST_F(Timers, StopwatchWithSilentSoundAnnouncesWhenPassingEachMilestone)
{
    voice_map[MUSIC_ALARM1].duration = 0;  // length 0: not speakable, the tune plays
    Model.timer[0].type = TIMER_STOPWATCH;
    TIMER_StartStop(0);
    // A milestone sounds on the first step beyond it, so one minute gives 60100 and not 60000.
    // They come each minute up to seven, then at 9, 11 and 16 minutes.
    const std::vector<Announcement> expect = {
        {60100, "beep"}, {120100, "beep"}, {180100, "beep"}, {240100, "beep"},
        {300100, "beep"}, {360100, "beep"}, {420100, "beep"}, {540100, "beep"},
        {660100, "beep"}, {960100, "beep"},
    };
    EXPECT_EQ(run(0, 9700), expect);
}

TEST_F(Timers, StopwatchSpeaksTheMilestoneAheadOfTime)
{
    voice_map[MUSIC_ALARM1].duration = 1000;  // starts 1 s early, ends on the minute
    Model.timer[0].type = TIMER_STOPWATCH;
    TIMER_StartStop(0);
    // alarm1 (3), and when it has played the time: one (21) minutes (149),
    // two (22) minutes ...
    const std::vector<Announcement> expect = {
        {59100, "3"}, {60100, "21 149"}, {119100, "3"}, {120100, "22 149"},
        {179100, "3"}, {180100, "23 149"}, {239100, "3"}, {240100, "24 149"},
        {299100, "3"}, {300100, "25 149"}, {359100, "3"}, {360100, "26 149"},
        {419100, "3"}, {420100, "27 149"}, {539100, "3"}, {540100, "29 149"},
        {659100, "3"}, {660100, "31 149"},
    };
    // 6601 steps end at exactly 660100, the value of the last expected entry.
    EXPECT_EQ(run(0, 6601), expect);
}

TEST_F(Timers, ModelTimerVoiceReplacesTheAlarmSound)
{
    Model.voice.timer[1].music = 205;
    Model.timer[1].type = TIMER_STOPWATCH;
    TIMER_StartStop(1);
    // The recording lasts 1 ms, so the lead is 1 ms and 60000 is already beyond 59999. All three
    // sounds fit into that one step.
    const std::vector<Announcement> expect = {{60000, "205 21 149"}};
    EXPECT_EQ(run(1, 600), expect);
}

TEST_F(Timers, CountdownPrealertsZeroAndTimeUpReports)
{
    Transmitter.countdown_timer_settings = {30000, 10000, 10000};
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 60;
    // Loads the start value from the model, 60 seconds becoming 60000 ms. It is needed because the
    // timer was configured after TIMER_Init had run.
    TIMER_Reset(0);
    ASSERT_EQ(TIMER_GetValue(0), 60000);
    TIMER_StartStop(0);
    // warning (9) twenty (40) / ten (30) seconds (148); the alarm (3) at zero,
    // then ten, twenty, thirty seconds past it.
    const std::vector<Announcement> expect = {
        {21000, "9 40 148"}, {11000, "9 30 148"}, {-100, "3"},
        {-10000, "3 30 148"}, {-20000, "3 40 148"}, {-30000, "3 50 148"},
    };
    // 905 steps take the timer from 60000 to -30500, past the third report at -30000 but short of
    // a fourth. The warnings come a second ahead of the time they speak: 21000 announces twenty
    // seconds.
    EXPECT_EQ(run(0, 905), expect);
}

TEST_F(Timers, ProportionalTimerCountsAtTheSourceRate)
{
    struct Case { int32_t source; int32_t after_1s; };
    // The rate is the size of the input in whole percent of 10000, capped at 100. 2550 becomes 25
    // percent and adds 25 ms a step, giving 250; 99 is below one percent and adds nothing. The
    // sign does not matter.
    const Case cases[] = {
        {5000, 500}, {-5000, 500}, {10000, 1000}, {12000, 1000}, {0, 0}, {99, 0}, {2550, 250},
    };
    for (const Case &c : cases) {
        Model.timer[2].type = TIMER_STOPWATCH_PROP;
        Model.timer[2].src = INP_AILERON;
        MIXER_GetInputs()[INP_AILERON] = c.source;
        // Returns the timer to 0 so the cases do not add up. There is no TIMER_StartStop here: the
        // source alone makes this type count.
        TIMER_Reset(2);
        run(2, 10);
        EXPECT_EQ(TIMER_GetValue(2), c.after_1s) << c.source;
    }
}

TEST_F(Timers, ProportionalTimerWithoutSourceDoesNotCount)
{
    Model.timer[0].type = TIMER_STOPWATCH_PROP;
    // Timer 0 is the control: with full input it must count, which shows that timer 1 stands still
    // for want of a source and not because the steps did nothing.
    Model.timer[0].src = INP_AILERON;
    MIXER_GetInputs()[INP_AILERON] = 10000;
    Model.timer[1].type = TIMER_COUNTDOWN_PROP;
    Model.timer[1].timer = 10;
    TIMER_Init();
    run(0, 10);
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_EQ(TIMER_GetValue(1), 10000);
}

TEST_F(Timers, SwitchSourceRunsAndStopsTheTimer)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    Model.timer[0].src = INP_HOLD1;
    int32_t *raw = MIXER_GetInputs();
    struct Case { int32_t hold1; int steps; int32_t value; };
    // Values carry over from row to row. The second row gives 400 from five steps as one is spent
    // starting, and the last gives 600 as two of its three steps count. -9000 is still off and
    // -8999 is on, which fixes the switching point.
    const Case cases[] = {
        // the step that turns it on only starts the count
        {-10000, 5, 0}, {10000, 5, 400}, {-9000, 5, 400}, {-8999, 3, 600},
    };
    for (const Case &c : cases) {
        raw[INP_HOLD1] = c.hold1;
        run(0, c.steps);
        EXPECT_EQ(TIMER_GetValue(0), c.value) << c.hold1;
    }
    Model.timer[0].src = INP_HOLD1 | SRC_INV;  // inverted: on while the switch is off
    raw[INP_HOLD1] = -10000;
    run(0, 2);
    // The timer was already running and the inverted source is on as well, so there is no new
    // start and both steps count: 600 + 200.
    EXPECT_EQ(TIMER_GetValue(0), 800);
}

TEST_F(Timers, HeldResetSourceKeepsACountdownAtItsStart)
{
    Model.timer[3].type = TIMER_COUNTDOWN;
    Model.timer[3].timer = 30;
    Model.timer[3].resetsrc = INP_FMOD1;
    int32_t *raw = MIXER_GetInputs();
    raw[INP_FMOD1] = 10000;
    TIMER_Reset(3);
    TIMER_StartStop(3);
    run(3, 20);
    EXPECT_EQ(TIMER_GetValue(3), 30000);
    raw[INP_FMOD1] = -10000;
    // This toggle has to start the timer, since 20 steps then take it to 28000. The held reset
    // must therefore have stopped it as well as restoring 30000; had it still been running, the
    // toggle would have stopped it.
    TIMER_StartStop(3);
    run(3, 20);
    EXPECT_EQ(TIMER_GetValue(3), 28000);
}

TEST_F(Timers, PermanentTimerKeepsItsTotalInTheModelAndWrapsAt100Hours)
{
    struct Case { uint32_t val; uint32_t after; };
    // Ten steps add 1000 ms. 359998899 ends at 359999899, the highest total kept here, while one
    // more millisecond reaches 359999900 and wraps to 0, which is 100 ms short of 100 hours.
    const Case cases[] = {
        {0, 1000}, {359998899, 359999899}, {359998900, 0},
    };
    for (const Case &c : cases) {
        Model.timer[0].type = TIMER_PERMANENT;
        Model.timer[0].val = c.val;
        // Reads the stored total back from the model instead of returning to zero, so val has to
        // be set first.
        TIMER_Reset(0);
        EXPECT_EQ(TIMER_GetValue(0), (int32_t)c.val);
        TIMER_StartStop(0);
        run(0, 10);
        EXPECT_EQ(TIMER_GetValue(0), (int32_t)c.after) << c.val;
        EXPECT_EQ(Model.timer[0].val, c.after);
        // Stops the timer again, because the next case's toggle would otherwise stop it instead of
        // starting it.
        TIMER_StartStop(0);
    }
}

TEST_F(Timers, InactivityAlarmAfterTheLimitThenEveryTenSeconds)
{
    // The limit is in minutes: 1 means 60 seconds without activity.
    Transmitter.power_alarm = 1;
    Transmitter.audio_vol = 0;  // buzzer only
    GUI_Clear();
    set_stick_positions();
    std::vector<int> beeps;  // seconds after the first step
    for (int i = 1; i <= 900; i++) {
        if (i == 850)
            GUI_KeyDown('r', "r", 0);  // a stick moves: the alarm waits a full minute again
        if (i == 851)
            GUI_KeyDown('f', "f", 0);
        if (step() == "beep")
            beeps.push_back(i);
    }
    // These are step numbers. Step 601 comes 600 steps, or 60 seconds, after step 1, and the
    // repeats follow 100 steps apart.
    EXPECT_EQ(beeps, (std::vector<int>{601, 701, 801}));

    GUI_KeyDown(KEY_LEFT, nullptr, 0);  // a held button also counts as activity
    // 700 steps are 70 seconds, longer than the limit, with the key held down and no new key
    // event.
    for (int i = 0; i < 700; i++)
        EXPECT_NE(step(), "beep");
    // Releases the key so it does not stay held in the shared input state for later tests.
    GUI_KeyUp(KEY_LEFT, nullptr, 0);
}

// ------------------------------------------------------------ end to end
namespace {

// Rows y0..y1-1 and byte columns of a 128x64 P4 image.
std::string crop_pbm(const std::string &path, int y0, int y1, int byte0, int byte1)
{
    // Returns an empty string for a file that is absent, has another format or size, or is cut
    // short. The row and column limits are not checked, so callers must stay within 64 rows and 16
    // bytes.
    FILE *fh = fopen(path.c_str(), "rb");
    if (!fh)
        return "";
    char magic[3] = "";
    int w = 0, h = 0;
    if (fscanf(fh, "%2s %d %d", magic, &w, &h) != 3 || std::string(magic) != "P4" || w != 128 || h != 64) {
        fclose(fh);
        return "";
    }
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow image data that happens to look like a space.
    fgetc(fh);
    // One bit per pixel makes a row of 128 pixels 16 bytes long.
    std::vector<unsigned char> img(16 * 64);
    size_t got = fread(img.data(), 1, img.size(), fh);
    fclose(fh);
    if (got != img.size())
        return "";
    // The header counts pixels, so byte columns 8 to 14 become a width of 48. The result is a
    // complete image that can be opened by itself.
    std::string out = "P4\n" + std::to_string((byte1 - byte0) * 8) + " " + std::to_string(y1 - y0) + "\n";
    for (int y = y0; y < y1; y++)
        out.append((const char *)&img[y * 16 + byte0], (size_t)(byte1 - byte0));
    return out;
}

}  // namespace

TEST(TimerHeadless, SwitchedTimersShowTheirTimesAfter70Seconds)
{
    // The shipped model runs both timers from the throttle channel: raise the
    // throttle to the centre after the splash, then let 70 seconds pass.
    HeadlessRun r = RunHeadless("wait 5000\nkey q 5\nwait 70000\nscreen timers.pbm\n");
    std::string out = r.out + r.err;
    EXPECT_NE(out.find("beep\n"), std::string::npos) << "the start-up tune";

    // The two timer boxes of the main page: countdown 5:00 -> 03:50, stopwatch 01:09.
    std::string boxes = crop_pbm(r.dir + "/timers.pbm", 12, 40, 8, 14);
    // Stops here if the screen could not be read, so an empty crop cannot reach the stored image
    // when updating.
    ASSERT_FALSE(boxes.empty()) << out;
    std::string golden = TEST_SOURCE_DIR "/golden/timer_boxes_70s.pbm";
    // With UPDATE_GOLDEN set the fresh crop replaces the stored image before it is read back, so
    // such a run accepts the current screen as correct.
    if (getenv("UPDATE_GOLDEN"))
        WriteFile(golden, boxes);
    std::string expect = ReadFile(golden);
    ASSERT_FALSE(expect.empty()) << "no golden image; run with UPDATE_GOLDEN=1";
    EXPECT_EQ(boxes, expect) << "timer boxes differ from " << golden;
}
