/*
 * Checks how sounds are chosen, loaded and played: event tunes read from media/sound.ini, beeps
 * built from a note name, and numbers spoken as a sequence of voice recordings. Tests write a
 * small sound file into a scratch directory, call the MUSIC_ functions, then either read back the
 * tune the music module holds or compare the sounds printed by the headless target. The loaded
 * tune, Transmitter, Model and voice_map are global, so the fixture resets the settings and the
 * voice map before each test. Voice output needs the clock to advance and the audio queue to be
 * polled, which sounds() does. The last test runs without the fixture, on a copy of the built data
 * directory.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "music.h"
#include "target/common/headless/headless.h"
#include "headless_run.h"
#include "scratch_dir.h"
#include "sound_log.h"

namespace {

// One tune step as MUSIC_TuneNote reports it; 0 Hz is a rest. Equality and the stream operator let
// gtest compare whole tunes and print a readable difference.
struct TuneNote {
    uint16_t hz, ms;
    bool operator==(const TuneNote &o) const { return hz == o.hz && ms == o.ms; }
};
std::ostream &operator<<(std::ostream &os, const TuneNote &n) { return os << n.hz << "Hz/" << n.ms << "ms"; }

// Reads back the tune the module currently holds, whichever of MUSIC_GetSound, MUSIC_Play or
// MUSIC_Beep set it last. MUSIC_TuneNote returns false past the last note, which ends the loop.
std::vector<TuneNote> loaded_tune()
{
    std::vector<TuneNote> notes;
    TuneNote n;
    for (int i = 0; MUSIC_TuneNote(i, &n.hz, &n.ms); i++)
        notes.push_back(n);
    return notes;
}

class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sound file is looked up relative to the working directory, so the test must be
        // inside the scratch directory before any MUSIC_ call. It starts with an empty media
        // folder: until sound_file() runs there is no sound.ini.
        ASSERT_TRUE(dir_.Enter("music_data", {"media"}));
        HEADLESS_Install();
        clear_model(1);
        clear_transmitter();
        // Tune volumes in the tests derive from this 4: without a volume key the result is 4 x 10
        // = 40. With no audio player set, sounds go to the buzzer unless a test turns voice on.
        Transmitter.volume = 4;
        Transmitter.audio_player = AUDIO_NONE;
        // Every sound number is its own recording, 1 ms long.
        for (int i = 0; i < MAX_VOICEMAP_ENTRIES; i++)
            voice_map[i] = {(uint16_t)i, 1};
        // The counter is static so that the clock moves forward from test to test: the first
        // starts at 1100000 ms, the next at 2100000. Times kept from an earlier test then lie in
        // the past.
        static uint32_t test_start_ms = 100000;
        test_start_ms += 1000000;
        now_ = test_start_ms;
        HEADLESS_SetTime(now_);
        AUDIO_ClearQueue();
    }
    void TearDown() override
    {
        dir_.Leave();
    }
    void sound_file(const std::string &text)
    {
        WriteFile("media/sound.ini", text);
    }
    // Both settings are needed to hear voice: with audio_vol at 0 nothing is spoken even when a
    // player is selected.
    void voice_on()
    {
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        Transmitter.audio_vol = 10;
    }
    // Runs act, then the voice queue until it is played out.
    std::string sounds(const std::function<void()> &act)
    {
        testing::internal::CaptureStdout();
        act();
        // One step is 1 ms, the length of a recording, so 40 steps outlast the longest phrase used
        // here, nine words. Longer phrases or recordings would need more steps.
        for (int i = 0; i < 40; i++) {
            HEADLESS_SetTime(++now_);
            AUDIO_CheckQueue();
        }
        return SoundsPlayed(testing::internal::GetCapturedStdout());
    }
    // Returns the raw text act prints, such as error messages. The clock stands still and the
    // voice queue is not polled, unlike in sounds().
    std::string printed(const std::function<void()> &act)
    {
        testing::internal::CaptureStdout();
        act();
        return testing::internal::GetCapturedStdout();
    }

    ScratchDir dir_;
    uint32_t now_;
};

}  // namespace

TEST_F(MusicPlayer, ReadsAnEventTuneFromTheSoundFile)
{
    sound_file("; event tunes\n"
               "[startup]\n"
               "volume = 50\n"
               "c1=250\n"
               "d2=5\n"
               "xx=100\n"
               "zz=300 ; not a note: ignored\n"
               "e0=99999\n"
               "[shutdown]\n"
               "a=100\n");
    ASSERT_EQ(MUSIC_GetSound(MUSIC_STARTUP), 0);
    // The 5 ms note comes back as 0 ms but stays in the list, and 99999 is cut to 2550 ms. The
    // unknown key zz adds no note, while xx is a real rest of 0 Hz.
    EXPECT_EQ(loaded_tune(), (std::vector<TuneNote>{{523, 250}, {1175, 0}, {0, 100}, {330, 2550}}));
    EXPECT_EQ(MUSIC_TuneVolume(), 20);  // handset volume 4 x 50 / 10

    ASSERT_EQ(MUSIC_GetSound(MUSIC_SHUTDOWN), 0);
    EXPECT_EQ(loaded_tune(), (std::vector<TuneNote>{{220, 100}}));
    EXPECT_EQ(MUSIC_TuneVolume(), 40);  // no volume key: handset volume x 10
}

TEST_F(MusicPlayer, TuneVolumeAndVibrationKeys)
{
    struct Case { const char *keys; int volume; int vibrate; };
    // The key is a percentage held to 0-100: 150 counts as 100 and gives 4 x 100 / 10 = 40, while
    // -5 counts as 0. Vibration is on unless the section turns it off.
    const Case cases[] = {
        {"volume=150\n", 40, 1},
        {"volume=50\n", 20, 1},
        {"volume=0\n", 0, 1},
        {"volume=-5\n", 0, 1},
        {"vibrate=off\n", 40, 0},
        {"vibrate=on\n", 40, 1},
    };
    for (const Case &c : cases) {
        sound_file(std::string("[alarm2]\n") + c.keys + "a0=100\n");
        MUSIC_Play(MUSIC_ALARM2);
        EXPECT_EQ(MUSIC_TuneVolume(), c.volume) << c.keys;
        EXPECT_EQ(MUSIC_TuneVibrate(), c.vibrate) << c.keys;
    }
}

TEST_F(MusicPlayer, EveryEventHasItsSection)
{
    // The order must match the MUSIC_ numbers, since the index is passed to MUSIC_GetSound.
    const char *names[MUSIC_TOTAL] = {
        "startup", "shutdown", "volume", "alarm1", "alarm2", "alarm3", "alarm4", "batt_alarm",
        "done_binding", "timer_warning", "key_pressing", "saving", "max_len", "telem_alarm1",
        "telem_alarm2", "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
        "inactivity_alarm",
    };
    for (int m = 0; m < MUSIC_TOTAL; m++) {
        std::string upper = names[m];
        for (char &ch : upper)
            ch = (char)toupper(ch);
        // The upper-case header shows that section names match regardless of case. The [other]
        // section ahead of it must not leak its note, and the duration differs per event (10 ms
        // for the first, 200 ms for the twentieth), so a tune left from the previous round can't
        // pass.
        sound_file("[other]\nb=10\n[" + upper + "]\na0=" + std::to_string(10 * (m + 1)) + "\n");
        ASSERT_EQ(MUSIC_GetSound((uint16_t)m), 0) << names[m];
        EXPECT_EQ(loaded_tune(), (std::vector<TuneNote>{{440, (uint16_t)(10 * (m + 1))}})) << names[m];
    }
}

TEST_F(MusicPlayer, ASectionKeepsAtMostAHundredNotes)
{
    std::string text = "[saving]\n";
    for (int i = 0; i < 130; i++)
        text += "c2=10\n";
    sound_file(text);
    ASSERT_EQ(MUSIC_GetSound(MUSIC_SAVING), 0);
    EXPECT_EQ(MUSIC_TuneLength(), MUSIC_MAX_NOTES);
}

TEST_F(MusicPlayer, SoundOutputStepsThroughTheNotesAfterTheFirst)
{
    // The first note is started by the player itself; the callback hands out
    // the rest, each duration in ms, then 0 for the end.
    sound_file("[saving]\nc1=250\nd2=100\nxx=50\n[alarm4]\ne2=300\n");
    struct Case { std::function<void()> start; std::vector<uint16_t> durations; };
    // The saving tune has durations 250, 100, 50; the player starts the 250 itself, leaving 100
    // and 50. The second 0 checks that asking again after the end still yields the end. Two beeps
    // of 120 ms with 80 ms rests form 120, 80, 120, 80, so the callback starts at the first rest.
    const Case cases[] = {
        {[] { MUSIC_Play(MUSIC_SAVING); }, {100, 50, 0, 0}},
        {[] { MUSIC_Play(MUSIC_ALARM4); }, {0}},
        {[] { MUSIC_Beep("d2", 120, 80, 2); }, {80, 120, 80, 0}},
    };
    for (const Case &c : cases) {
        printed(c.start);
        std::vector<uint16_t> got;
        for (size_t i = 0; i < c.durations.size(); i++)
            got.push_back(next_note_cb());
        EXPECT_EQ(got, c.durations);
    }
}

TEST_F(MusicPlayer, BrokenOrMissingSoundFileGivesSilence)
{
    EXPECT_EQ(printed([] { EXPECT_NE(MUSIC_GetSound(MUSIC_STARTUP), 0); }),
              "ERROR: Could not read media/sound.ini\n");
    // The valid startup note precedes the malformed header, yet the tune must end up empty: a file
    // that fails to parse leaves no partial tune.
    sound_file("[startup]\nc1=100\n[broken\n");
    EXPECT_EQ(printed([] { MUSIC_Play(MUSIC_STARTUP); }), "ERROR: Could not read media/sound.ini\n");
    EXPECT_EQ(MUSIC_TuneLength(), 0);
    // MUSIC_TOTAL is 20, one past the last event. The sound file is still broken here, but the
    // number is what gets reported.
    EXPECT_EQ(printed([] { EXPECT_NE(MUSIC_GetSound(MUSIC_TOTAL), 0); }),
              "ERROR: Music 20 can not be found in sound.ini");
}

TEST_F(MusicPlayer, BeepNotesFollowTheEqualTemperedTable)
{
    struct Case { const char *note; uint16_t hz; };
    // A name without a digit lies below c0, and each numbered octave runs from c up to b, so a0
    // (440) is above c0 (262). An unknown name such as h9 gives a silent 0 Hz note here, whereas
    // an unknown key in the sound file is dropped.
    const Case cases[] = {
        {"a", 220}, {"ax", 233}, {"b", 247}, {"c0", 262}, {"a0", 440}, {"a1", 880},
        {"gx2", 1661}, {"b4", 7902}, {"xx", 0}, {"h9", 0},
    };
    for (const Case &c : cases) {
        MUSIC_Beep(c.note, 100, 50, 1);
        EXPECT_EQ(loaded_tune(), (std::vector<TuneNote>{{c.hz, 100}, {0, 50}})) << c.note;
    }
}

TEST_F(MusicPlayer, BeepListsNoteAndRestPairs)
{
    MUSIC_Beep("d2", 100, 100, 3);
    EXPECT_EQ(loaded_tune(), (std::vector<TuneNote>{
                                 {1175, 100}, {0, 100}, {1175, 100}, {0, 100}, {1175, 100}, {0, 100}}));
    EXPECT_EQ(MUSIC_TuneVolume(), 40);
    MUSIC_Beep("a0", 100, 100, 0);  // nothing: the last tune stays
    EXPECT_EQ(MUSIC_TuneLength(), 6);
    MUSIC_Beep("a0", 9000, 10, 60);  // cut to the list, durations to 2550 ms
    EXPECT_EQ(MUSIC_TuneLength(), MUSIC_MAX_NOTES);
    uint16_t hz, ms;
    // Notes sit at even indexes and rests at odd ones, so 98 is the last note of a full list of
    // 100; the 60 requested beeps would have taken 120 entries.
    ASSERT_TRUE(MUSIC_TuneNote(98, &hz, &ms));
    EXPECT_EQ(ms, 2550);
}

TEST_F(MusicPlayer, DeviceChoosesBuzzerOrVoice)
{
    struct Case { const char *device; bool voice; const char *heard; };
    // The heard 9 is the number of MUSIC_TIMER_WARNING, spoken as its recording. Without a device
    // key voice is preferred, and without a player each device setting falls back to the buzzer.
    const Case cases[] = {
        {"device=buzzer\n", true, "beep"},
        {"device=voice\n", true, "9"},
        {"device=all\n", true, "beep 9"},
        {"", true, "9"},
        {"device=voice\n", false, "beep"},
        {"device=all\n", false, "beep"},
    };
    for (const Case &c : cases) {
        sound_file(std::string("[timer_warning]\n") + c.device + "b1=100\n");
        Transmitter.audio_player = c.voice ? AUDIO_DF_PLAYER : AUDIO_NONE;
        Transmitter.audio_vol = 10;
        EXPECT_EQ(sounds([] { MUSIC_Play(MUSIC_TIMER_WARNING); }), c.heard) << c.device << c.voice;
    }
}

TEST_F(MusicPlayer, KeyClickAndLengthWarningStayOnTheBuzzer)
{
    // Voice is on and both sections ask for it, so a beep alone proves that these two events
    // ignore the device key.
    voice_on();
    sound_file("[key_pressing]\ndevice=all\nc3=10\n[max_len]\ndevice=voice\nc4=10\n");
    EXPECT_EQ(sounds([] { MUSIC_Play(MUSIC_KEY_PRESSING); }), "beep");
    EXPECT_EQ(sounds([] { MUSIC_Play(MUSIC_MAXLEN); }), "beep");
}

TEST_F(MusicPlayer, VoiceNumbersFromTwentyUpAreQueuedNotPlayed)
{
    voice_on();
    struct Case { uint16_t music; const char *heard; };
    // Numbers from 20 up have no tune, only a recording. 399 is the last one accepted; 400 and
    // 65535 must be ignored without reading beyond the voice map.
    const Case cases[] = {{20, "20"}, {150, "150"}, {399, "399"}, {400, ""}, {65535, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(sounds([&] { MUSIC_Play(c.music); }), c.heard) << c.music;
    Transmitter.audio_vol = 0;
    EXPECT_EQ(sounds([] { MUSIC_Play(20); }), "");
}

TEST_F(MusicPlayer, ValuesAreSpokenWordByWord)
{
    voice_on();
    struct Case { uint16_t music; int32_t value; uint8_t unit; uint8_t decimals; const char *heard; };
    // Each phrase starts with the event number. Values 0-99 are recording 20 + n, 120 is one
    // hundred, 123 four hundred, 129 thousand, 130 the decimal point and 131 minus. Units 3, 4 and
    // 6 are 130 + unit; unit 21 is time, with 148 seconds, 149 minutes and 150 hours. Thus 1234
    // with one decimal in unit 3 is 120 43 130 24 133. Decimals are spoken digit by digit, keeping
    // zeros: 410 with two decimals ends in 21 20.
    const Case cases[] = {
        // time: one minute thirty seconds
        {MUSIC_TIMER_WARNING, 90, 21, 0, "9 21 149 50 148"},
        // one hour two minutes five seconds
        {MUSIC_ALARM1, 3725, 21, 0, "3 21 150 22 149 25 148"},
        {MUSIC_ALARM1, 0, 21, 0, "3"},
        // a hundred hours: "one hundred hours"
        {MUSIC_ALARM1, 360000, 21, 0, "3 120 150"},
        // minus zero point five volts
        {MUSIC_ALARM1, -5, 3, 1, "3 131 20 130 25 133"},
        // minus one thousand two hundred thirty-four point five metres
        {MUSIC_ALARM1, -12345, 6, 1, "3 131 21 129 121 54 130 25 136"},
        // one hundred twenty-three point four volts
        {MUSIC_ALARM1, 1234, 3, 1, "3 120 43 130 24 133"},
        // four point one zero volts
        {MUSIC_BATT_ALARM, 410, 3, 2, "7 24 130 21 20 133"},
        {MUSIC_ALARM1, 12345, 0, 0, "3 32 129 122 65"},
        {MUSIC_ALARM1, 200, 0, 0, "3 121 20"},
        {MUSIC_ALARM1, 5050, 0, 0, "3 25 129 70"},
        {MUSIC_ALARM1, 5000, 0, 0, "3 25 129"},
        {MUSIC_ALARM1, 100, 0, 0, "3 120"},
        {MUSIC_ALARM1, 0, 0, 0, "3 20"},
        {MUSIC_ALARM1, 99, 4, 0, "3 119 134"},
        // four hundred fifty-six thousand seven hundred eighty-nine
        {MUSIC_ALARM1, 456789, 0, 0, "3 123 76 129 126 109"},
        {MUSIC_ALARM1, 7, 0, 3, "3 20 130 20 20 27"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sounds([&] { MUSIC_PlayValue(c.music, c.value, c.unit, c.decimals); }), c.heard)
            << c.value << " unit " << (int)c.unit;
}

TEST_F(MusicPlayer, ValueWithoutVoiceFallsBackToTheEventTune)
{
    sound_file("[batt_alarm]\na2=100\n");
    EXPECT_EQ(sounds([] { MUSIC_PlayValue(MUSIC_BATT_ALARM, 510, 3, 2); }), "beep");
    // 210 is a voice number with no tune behind it, so without voice there is nothing to fall back
    // to.
    EXPECT_EQ(sounds([] { MUSIC_PlayValue(210, 510, 3, 2); }), "");
    voice_on();
    voice_map[MUSIC_BATT_ALARM].duration = 0;  // not speakable either
    EXPECT_EQ(sounds([] { MUSIC_PlayValue(MUSIC_BATT_ALARM, 510, 3, 2); }), "beep");
}

TEST_F(MusicPlayer, ModelVoicesReplaceTimerAndTelemetryAlarms)
{
    // Index 2 belongs to the third timer alarm and index 5 to the sixth telemetry alarm. Entries
    // left at zero keep the event's own sound, and each mapping returns numbers outside its own
    // alarm range unchanged.
    Model.voice.timer[2].music = 201;
    Model.voice.telemetry[5].music = 222;
    struct Case { uint16_t (*map)(uint16_t); uint16_t music; uint16_t result; };
    const Case cases[] = {
        {MUSIC_GetTimerAlarm, MUSIC_ALARM3, 201},
        {MUSIC_GetTimerAlarm, MUSIC_ALARM1, MUSIC_ALARM1},
        {MUSIC_GetTimerAlarm, MUSIC_TELEMALARM6, MUSIC_TELEMALARM6},
        {MUSIC_GetTelemetryAlarm, MUSIC_TELEMALARM6, 222},
        {MUSIC_GetTelemetryAlarm, MUSIC_TELEMALARM1, MUSIC_TELEMALARM1},
        {MUSIC_GetTelemetryAlarm, MUSIC_ALARM3, MUSIC_ALARM3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.map(c.music), c.result) << c.music;
}

// Signal handler acting as the timer tick: it requests an event tune and then beeps, so the test
// can check that both are deferred and kept in order.
static void play_from_tick(int)
{
    MUSIC_Play(MUSIC_DONE_BINDING);
    MUSIC_Beep("d2", 100, 100, 2);
}

TEST_F(MusicPlayer, SoundsAskedForInTheTickArePlayedByTheMainLoop)
{
    sound_file("[done_binding]\nc1=100\n");
    struct sigaction sa = {}, old = {};
    sa.sa_handler = play_from_tick;
    sigaction(SIGALRM, &sa, &old);
    // raise() returns only after the handler has run, so the captured text covers everything done
    // inside the tick. The previous handler is put back before the requests are drained.
    std::string in_tick = printed([] { raise(SIGALRM); });
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(in_tick, "");  // no file read, no output inside the handler
    EXPECT_EQ(sounds([] { MUSIC_DrainTick(); }), "beep beep");
    // Two beeps make two note and rest pairs, 4 entries, where the done_binding tune has just one
    // note.
    EXPECT_EQ(MUSIC_TuneLength(), 4);  // the beeps came last
}

TEST(ShippedSounds, EveryEventHasATuneAndTheShutdownTuneEndsWithin700Ms)
{
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for tests that run later.
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
    auto copy = MakeHandsetDir();   // the build's data directory stays as built
    ASSERT_EQ(chdir((copy->path + "/filesystem/rara7z").c_str()), 0);
    HEADLESS_Install();
    clear_transmitter();
    testing::internal::CaptureStdout();
    for (int m = 0; m < MUSIC_TOTAL; m++) {
        EXPECT_EQ(MUSIC_GetSound((uint16_t)m), 0) << m;
        EXPECT_GT(MUSIC_TuneLength(), 0) << m;
    }
    // Loading errors are printed, so empty output shows that the shipped file was read without
    // complaint for each event.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(MUSIC_GetSound(MUSIC_SHUTDOWN), 0);
    uint16_t hz, ms;
    int total_ms = 0;
    for (int i = 0; MUSIC_TuneNote(i, &hz, &ms); i++)
        total_ms += ms;
    EXPECT_LT(total_ms, 700);
    chdir(old_cwd);
}
