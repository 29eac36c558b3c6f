// The buzzer through the sound card. SDL2's disk audio driver writes the
// samples to a file, so the tunes can be measured: each note's frequency by
// its zero crossings, its length, its loudness, the tune's total length.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/tx_record.h"
#include "headless_run.h"
#include "music.h"
#include "target/common/emu/window/tone.h"
#include "x11_window.h"

namespace {

struct Note {
    unsigned hz, ms;
};

// The notes of an event tune as the shipped "media/sound.ini" has them, at
// the transmitter volume given.
std::vector<Note> shipped_tune(uint16_t music, uint8_t tx_volume, unsigned *volume)
{
    char cwd[1024];
    EXPECT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    auto copy = MakeHandsetDir();   // the build's data directory stays as built
    EXPECT_EQ(chdir((copy->path + "/filesystem/rara7z").c_str()), 0);
    clear_transmitter();
    Transmitter.volume = tx_volume;
    EXPECT_EQ(MUSIC_GetSound(music), 0);
    EXPECT_EQ(chdir(cwd), 0);
    std::vector<Note> notes;
    uint16_t hz, ms;
    for (int i = 0; MUSIC_TuneNote(i, &hz, &ms); i++)
        notes.push_back({hz, ms});
    *volume = MUSIC_TuneVolume();
    return notes;
}

std::vector<int16_t> read_samples(const std::string &path)
{
    std::string bytes = ReadFile(path);
    std::vector<int16_t> s(bytes.size() / 2);
    if (!s.empty())
        memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Stretches of sound between silences of at least 2 ms.
struct Stretch {
    size_t start, end;   // samples [start, end)
};
std::vector<Stretch> runs_of(const std::vector<int16_t> &s)
{
    const size_t gap = TONE_RATE / 500;
    std::vector<Stretch> runs;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0) {
            i++;
            continue;
        }
        size_t last = i, j = i;
        while (j < s.size() && (s[j] != 0 || j - last < gap)) {
            if (s[j] != 0)
                last = j;
            j++;
        }
        runs.push_back({i, last + 1});
        i = last + 1;
    }
    return runs;
}

size_t samples_of(unsigned ms)
{
    return (size_t)ms * TONE_RATE / 1000;
}

// Whether the run is the tune: every note at its frequency (its sign changes
// counted over its length, within a crossing and a half per cent) and its
// height, the whole run as long as the notes to the sample.
bool run_is(const std::vector<int16_t> &s, const Stretch &r, const std::vector<Note> &notes,
            unsigned volume, std::string *why)
{
    size_t total = 0;
    for (const Note &n : notes)
        total += samples_of(n.ms);
    if (r.end - r.start != total) {
        *why = "length " + std::to_string(r.end - r.start) + " samples, not " + std::to_string(total);
        return false;
    }
    int16_t height = (int16_t)(TONE_AMPLITUDE * (int)volume / 100);
    size_t at = r.start;
    for (const Note &n : notes) {
        size_t len = samples_of(n.ms);
        int crossings = 0, peak = 0;
        for (size_t k = at; k < at + len; k++) {
            if (k > at && (s[k] > 0) != (s[k - 1] > 0))
                crossings++;
            peak = std::max(peak, abs((int)s[k]));
        }
        double want = 2.0 * n.hz * n.ms / 1000.0;
        if (std::abs(crossings - want) > 1.5 + want * 0.005 || peak != height) {
            *why = "note " + std::to_string(n.hz) + " Hz: " + std::to_string(crossings) +
                   " crossings (want " + std::to_string(want) + "), height " +
                   std::to_string(peak) + " (want " + std::to_string(height) + ")";
            return false;
        }
        at += len;
    }
    return true;
}

// The run that is the tune, or -1; why tells what the runs were.
int find_tune(const std::vector<int16_t> &s, const std::vector<Note> &notes, unsigned volume,
              std::string *why)
{
    std::vector<Stretch> runs = runs_of(s);
    why->clear();
    for (size_t i = 0; i < runs.size(); i++) {
        std::string w;
        if (run_is(s, runs[i], notes, volume, &w))
            return (int)i;
        *why += "run at " + std::to_string(runs[i].start) + ": " + w + "\n";
    }
    return -1;
}

class WindowSound : public X11ProgramTest {
protected:
    std::string audio;
    // Starts the window with the given tx.ini and the audio driver's variables.
    Window Start(const char *driver, const char *tx_ini)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        dir = MakeHandsetDir(true);
        audio = dir->path + "/audio.raw";
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        if (tx_ini)
            WriteFile(dir->path + "/filesystem/rara7z/tx.ini", tx_ini);
        out = dir->path + "/out.txt";
        pid = StartProgram({TEST_PROGRAM}, dir->path, out);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        return X11_FirstWindowOf(dpy, pid, 20);
    }
};

// The start-up tune as the splash page starts it, then the power switch's
// shutdown tune, whole before the program ends: at half the transmitter
// volume the notes are half as high.
TEST_F(WindowSound, StartUpAndShutdownTunesPlayTheirNotesAtTheirVolume)
{
    unsigned start_volume, stop_volume;
    std::vector<Note> startup = shipped_tune(MUSIC_STARTUP, 5, &start_volume);
    std::vector<Note> shutdown = shipped_tune(MUSIC_SHUTDOWN, 5, &stop_volume);
    ASSERT_GE(startup.size(), 2u);
    ASSERT_GE(shutdown.size(), 2u);
    ASSERT_EQ(start_volume, 50u);

    Window win = Start("disk", "music_shutdown=1\nvolume=5\n");
    ASSERT_NE(win, 0u) << ReadFile(out);
    std::string why;
    EXPECT_TRUE(wait_for([&] { return find_tune(read_samples(audio), startup, start_volume, &why) >= 0; },
                         20))
        << why << ReadFile(out);

    std::string w = std::to_string(win);
    EXPECT_EQ(system(("xdotool windowfocus " + w + " mousemove --window " + w +
                      " 100 100 key apostrophe >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(WaitProgram(pid, 20), 0) << ReadFile(out);
    pid = -1;
    // The device closed in the silence after the start-up tune; opened again,
    // the disk driver started its file anew.
    std::vector<int16_t> s = read_samples(audio);
    int last = find_tune(s, shutdown, stop_volume, &why);
    EXPECT_GE(last, 0) << why;
    EXPECT_EQ(last + 1, (int)runs_of(s).size()) << "the shutdown tune is the last sound";
    EXPECT_EQ(LinesStartingWith(ReadFile(out), "Sound:").size(), 0u) << ReadFile(out);
}

// Without a sound device: one line, then the handset runs as ever, silent.
TEST_F(WindowSound, WithoutASoundDeviceOneLineThenSilence)
{
    Window win = Start("no_such_driver", nullptr);
    ASSERT_NE(win, 0u) << ReadFile(out);
    ASSERT_TRUE(wait_for([&] { return ReadFile(out).find("beep\n") != std::string::npos; }, 20))
        << ReadFile(out);
    sleep(1);
    std::string text = ReadFile(out);
    std::vector<std::string> lines = LinesStartingWith(text, "Sound:");
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(lines[0].rfind("Sound: no sound device (", 0), 0u) << lines[0];
    EXPECT_EQ(WaitProgram(pid, 0.1), -1) << "the program ended\n" << text;   // still running
    pid = -1;
}

// ------------------------------------------------- the tone generator itself

const uint16_t kTune[] = {50, 30, 0};
int tune_at;
uint16_t next_note(void)
{
    static const unsigned hz[] = {3000, 0};
    if (!kTune[tune_at])
        return 0;
    TONE_SetFrequency(hz[tune_at], 50);
    return kTune[tune_at++];
}

// A new tune cuts the playing one at once; a rest in a tune is silent; a
// device closed in a silence opens again for the next tune.
TEST(Tone, ANewTuneCutsThePlayingOne)
{
    char path[] = "/tmp/ostrevane_tone_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    TONE_Init();
    TONE_SetFrequency(1000, 100);
    TONE_Start(2000, nullptr);
    SDL_Delay(200);
    TONE_SetFrequency(2000, 50);
    tune_at = 0;
    TONE_Start(100, next_note);   // 2000 Hz 100 ms, 3000 Hz 50 ms, a 30 ms rest
    for (int i = 0; i < 200 && TONE_Playing(); i++)
        SDL_Delay(10);
    EXPECT_FALSE(TONE_Playing());
    SDL_Delay(300);   // past the driver's file buffer
    std::vector<int16_t> s = read_samples(path);

    std::vector<Stretch> runs = runs_of(s);
    ASSERT_EQ(runs.size(), 1u);   // the cut is seamless, the rest ends it
    size_t len = runs[0].end - runs[0].start;
    size_t second = samples_of(150);
    ASSERT_GT(len, second + samples_of(100));   // some of the first tune played
    EXPECT_LT(len, second + samples_of(900));   // and far from all of it
    std::string why;
    Stretch first = {runs[0].start, runs[0].end - second};
    Stretch cut = {runs[0].end - second, runs[0].end};
    EXPECT_TRUE(run_is(s, cut, {{2000, 100}, {3000, 50}}, 50, &why)) << why;
    // The first tune, whole notes of it up to the cut, at full height.
    size_t whole_ms = (first.end - first.start) * 1000 / TONE_RATE;
    Stretch part = {first.start, first.start + samples_of((unsigned)whole_ms)};
    EXPECT_TRUE(run_is(s, part, {{1000, (unsigned)whole_ms}}, 100, &why)) << why;

    // Silent for a while, the device closes; the next tune opens it again.
    ASSERT_TRUE(TONE_DeviceOpen());
    for (int i = 0; i < 500 && TONE_DeviceOpen(); i++) {
        TONE_Service();
        SDL_Delay(10);
    }
    EXPECT_FALSE(TONE_DeviceOpen());
    TONE_SetFrequency(1500, 100);
    TONE_Start(80, nullptr);
    EXPECT_TRUE(TONE_DeviceOpen());
    for (int i = 0; i < 200 && TONE_Playing(); i++)
        SDL_Delay(10);
    SDL_Delay(300);
    s = read_samples(path);
    unlink(path);
    runs = runs_of(s);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(run_is(s, runs[0], {{1500, 80}}, 100, &why)) << why;
}

}  // namespace
