#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "music.h"
#include "target/common/headless/headless.h"
#include "headless_run.h"

namespace {

void write_file(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    WriteFile(path, text);
    chmod(path.c_str(), mode);
}

// A data directory <top>/filesystem/rara7z with the recordings in <top>/mp3
// and a stand-in player on the search path that writes its arguments and the
// recording it was given to <top>/played.
class VoicePlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the template must be a writable array and not a
        // string constant.
        char tmpl[] = "/tmp/voice_dataXXXXXX";
        top_ = mkdtemp(tmpl);
        mkdir((top_ + "/filesystem").c_str(), 0755);
        mkdir((top_ + "/filesystem/rara7z").c_str(), 0755);
        mkdir((top_ + "/mp3").c_str(), 0755);
        mkdir((top_ + "/bin").c_str(), 0755);
        write_file(top_ + "/mp3/0005_hello.mp3", "HELLO");
        write_file(top_ + "/mp3/0005_zz.mp3", "OTHER");
        write_file(top_ + "/mp3/0123-x.mp3", "X123");
        write_file(top_ + "/mp3/0007.txt", "not a recording");
        // The script sets its own PATH because the test's PATH holds nothing but this player, and
        // it needs cat and mv. It writes to a .tmp name and renames it at the end, so whoever
        // waits for the record never reads half of one.
        write_file(top_ + "/bin/mpg123",
                   "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$*\" > \"$PLAYED.tmp\"\ncat >> \"$PLAYED.tmp\"\n"
                   "mv \"$PLAYED.tmp\" \"$PLAYED\"\nexit ${PLAYER_STATUS:-0}\n",
                   0755);
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (top_ + "/bin").c_str(), 1);
        setenv("PLAYED", (top_ + "/played").c_str(), 1);
        // FailingPlayerIsReported sets this variable and nothing clears it afterwards, so it is
        // removed here before it can reach another test.
        unsetenv("PLAYER_STATUS");
        getcwd(old_cwd_, sizeof(old_cwd_));
        // Recordings are looked up as ../../mp3/, relative to the working directory, which leads
        // from here to <top>/mp3.
        chdir((top_ + "/filesystem/rara7z").c_str());

        HEADLESS_Install();
        clear_model(1);
        clear_transmitter();
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        Transmitter.audio_vol = 10;
        // By default slot n names recording n and lasts 100 ms; a test overrides the slots it
        // cares about.
        for (int i = 0; i < MAX_VOICEMAP_ENTRIES; i++)
            voice_map[i] = {(uint16_t)i, 100};
        // The clock outlives the single test and moves on 1000 s each time, far more than the
        // longest playing time used here (60 s), so a time remembered from an earlier test lies in
        // the past.
        static uint32_t test_start_ms = 100000;
        test_start_ms += 1000000;
        now_ = test_start_ms;
        HEADLESS_SetTime(now_);
        AUDIO_ClearQueue();
        testing::internal::CaptureStdout();
        AUDIO_Init();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // The order matters: the process leaves the directory before it is deleted, and PATH is
        // restored before system(), as the shell could not find rm on the test's PATH.
        chdir(old_cwd_);
        setenv("PATH", old_path_.c_str(), 1);
        std::string cmd = "rm -rf '" + top_ + "'";
        system(cmd.c_str());
    }
    // The player's record of one run, once it has finished; the queue step
    // collects the finished player and reports its status.
    std::string wait_played(std::string *printed)
    {
        std::string path = top_ + "/played";
        for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; i++)
            usleep(10000);
        std::string record = ReadFile(path);
        // Removing the record makes the next call wait for the next player instead of finding this
        // one. The short sleep gives the script time to exit after its rename, so that the queue
        // step finds a finished process to collect.
        unlink(path.c_str());
        usleep(50000);
        testing::internal::CaptureStdout();
        AUDIO_CheckQueue();
        *printed = testing::internal::GetCapturedStdout();
        return record;
    }
    // The queue stepped every 100 ms for ms: "t:line" for each line printed.
    std::string run_queue(uint32_t ms)
    {
        std::string log;
        uint32_t start = now_;
        for (uint32_t t = 0; t <= ms; t += 100) {
            HEADLESS_SetTime(now_ = start + t);
            testing::internal::CaptureStdout();
            AUDIO_CheckQueue();
            std::stringstream out(testing::internal::GetCapturedStdout());
            std::string line;
            while (std::getline(out, line))
                if (line.rfind("Voice: Playing", 0) == 0 || line.rfind("Voice: Queue", 0) == 0)
                    log += std::to_string(t) + ":" + line + "\n";
        }
        return log;
    }

    std::string top_, old_path_;
    char old_cwd_[4096];
    uint32_t now_;
};

}  // namespace

TEST_F(VoicePlayer, PlaysTheRecordingWithoutAShell)
{
    // The id is padded to four digits to find the file. The -f scale is 32786 * volume / 10
    // rounded down: volume 5 gives 16393 and volume 1 gives 3278. The final - makes the player
    // read the recording from its standard input, which the script copies after its arguments.
    struct Case { uint8_t audio_vol; uint16_t id; const char *args; const char *data; };
    const Case cases[] = {
        {10, 5, "-f 32786 -q -", "HELLO"},   // the first of 0005*.mp3
        {5, 123, "-f 16393 -q -", "X123"},
        {1, 123, "-f 3278 -q -", "X123"},
    };
    for (const Case &c : cases) {
        Transmitter.audio_vol = c.audio_vol;
        voice_map[42] = {c.id, 1200};
        testing::internal::CaptureStdout();
        EXPECT_EQ(AUDIO_Play(42), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Voice: Playing mp3 #" + std::to_string(c.id) + "\n");
        std::string printed;
        EXPECT_EQ(wait_played(&printed), std::string(c.args) + "\n" + c.data);
        EXPECT_EQ(printed, "");
    }
}

TEST_F(VoicePlayer, FailingPlayerIsReported)
{
    setenv("PLAYER_STATUS", "3", 1);
    voice_map[42] = {5, 1200};
    testing::internal::CaptureStdout();
    AUDIO_Play(42);
    testing::internal::GetCapturedStdout();
    std::string printed;
    wait_played(&printed);
    EXPECT_EQ(printed, "Voice: mpg123 ended with status 3\n");
}

TEST_F(VoicePlayer, MissingRecordingOrPlayerIsSilent)
{
    // The file for 7 has the right number but the wrong extension, so it must not match.
    voice_map[42] = {7, 1200};  // only 0007.txt exists
    testing::internal::CaptureStdout();
    EXPECT_EQ(AUDIO_Play(42), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Voice: Playing mp3 #7\nVoice: no recording ../../mp3/0007*.mp3\n");

    setenv("PATH", (top_ + "/mp3").c_str(), 1);  // no player there
    voice_map[42] = {5, 1200};
    testing::internal::CaptureStdout();
    EXPECT_EQ(AUDIO_Play(42), 0);
    // The second try is just as silent but does not repeat that the player was not found.
    EXPECT_EQ(AUDIO_Play(42), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Voice: Playing mp3 #5\nVoice: mpg123 not found, voice is silent\n"
              "Voice: Playing mp3 #5\n");
}

TEST_F(VoicePlayer, KeyClickIsNeverSpoken)
{
    // Both values must give a beep alone, without a look into the voice map.
    for (uint16_t m : {MUSIC_KEY_PRESSING, MUSIC_MAXLEN}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(AUDIO_Play(m), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice: beep only\n");
    }
}

TEST_F(VoicePlayer, QueuePlaysEachRecordingForItsPlayingTime)
{
    setenv("PATH", (top_ + "/mp3").c_str(), 1);  // timing only: no player
    // The durations 1200, 300 and 100 put the starts at 0, 1200 and 1500 ms and the end at 1600
    // ms. There is no player, and no file for recording 6 either, so the times come from the voice
    // map alone: a recording that can't be played still takes up its time.
    voice_map[30] = {5, 1200};
    voice_map[31] = {123, 300};
    voice_map[32] = {6, 100};
    ASSERT_EQ(AUDIO_AddQueue(30), 1);
    ASSERT_EQ(AUDIO_AddQueue(31), 1);
    ASSERT_EQ(AUDIO_AddQueue(32), 1);
    EXPECT_EQ(AUDIO_QueueLength(), 3);
    EXPECT_EQ(run_queue(2000),
              "0:Voice: Playing mp3 #5\n"
              "1200:Voice: Playing mp3 #123\n"
              "1500:Voice: Playing mp3 #6\n"
              "1600:Voice: Queue finished, resetting.\n");
    EXPECT_EQ(AUDIO_QueueLength(), 0);
}

TEST_F(VoicePlayer, QueueRefusesTheTwentyFirstAndSilentSlots)
{
    for (int i = 0; i < AUDIO_QUEUE_LENGTH; i++)
        ASSERT_EQ(AUDIO_AddQueue((uint16_t)(30 + i)), 1);
    testing::internal::CaptureStdout();
    // Slot 77 has the default 100 ms, so a full queue is the only reason to refuse it.
    EXPECT_EQ(AUDIO_AddQueue(77), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice: Queue full, cannot add new mp3 #77\n");

    AUDIO_ClearQueue();
    voice_map[60].duration = 0;
    // MAX_VOICEMAP_ENTRIES is the first index past the table and 60000 lies far beyond; both must
    // be answered like a slot without a duration and not be looked up.
    for (uint16_t music : {(uint16_t)60, (uint16_t)MAX_VOICEMAP_ENTRIES, (uint16_t)60000}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(AUDIO_AddQueue(music), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice: mp3 length is zero\n");
    }
    EXPECT_EQ(AUDIO_QueueLength(), 0);
}

TEST_F(VoicePlayer, AvailableOnlyWithPlayerVolumeAndFreePpmPort)
{
    struct Case { AudioPlayers player; uint8_t vol; uint8_t ppmin_mode; Protocols proto; int available; const char *printed; };
    const Case cases[] = {
        {AUDIO_DF_PLAYER, 10, PPM_IN_OFF, PROTOCOL_NONE, 1, ""},
        {AUDIO_NONE, 10, PPM_IN_OFF, PROTOCOL_NONE, 0, ""},
        {AUDIO_DF_PLAYER, 0, PPM_IN_OFF, PROTOCOL_NONE, 0, ""},
        {AUDIO_DF_PLAYER, 10, PPM_IN_TRAIN1, PROTOCOL_NONE, 0, "Voice: PPM port in use\n"},
        {AUDIO_DF_PLAYER, 10, PPM_IN_SOURCE, PROTOCOL_NONE, 0, "Voice: PPM port in use\n"},
        {AUDIO_DF_PLAYER, 10, PPM_IN_OFF, PROTOCOL_PPM, 0, "Voice: PPM port in use\n"},
    };
    for (const Case &c : cases) {
        Transmitter.audio_player = c.player;
        Transmitter.audio_vol = c.vol;
        // The PPM input mode sits in the top two bits of num_ppmin.
        Model.num_ppmin = (uint8_t)(c.ppmin_mode << 6);
        Model.protocol = c.proto;
        AUDIO_AddQueue(30);
        testing::internal::CaptureStdout();
        EXPECT_EQ(AUDIO_VoiceAvailable(), c.available);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // One entry was queued before the call, so the expected length equals available: kept at 1
        // when the voice can be used, emptied to 0 when not.
        EXPECT_EQ(AUDIO_QueueLength(), c.available) << "an unavailable player empties the queue";
        AUDIO_ClearQueue();
    }
}

TEST_F(VoicePlayer, VolumeAndInitMessages)
{
    Transmitter.audio_vol = 7;
    testing::internal::CaptureStdout();
    AUDIO_SetVolume();
    Model.protocol = PROTOCOL_PPM;
    AUDIO_SetVolume();
    // With the PPM protocol chosen the volume is refused, yet the initialising line is still
    // printed.
    AUDIO_Init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Voice: Setting external audio volume to 7\n"
              "Voice: PPM port in use, cannot set volume\n"
              "Voice: Initializing UART for extended-audio\n");
}

// A player that hangs (a real one spins for ever without a sound device) and
// ignores SIGTERM: it writes its pid to <top>/pid and then its descriptors.
static const char kSpinningPlayer[] =
    "#!/bin/sh\nPATH=/usr/bin:/bin\ntrap '' TERM\nls -l /proc/$$/fd/ > \"$PLAYED.fds\"\n"
    "echo $$ > \"$PLAYED.pid.tmp\"\nmv \"$PLAYED.pid.tmp\" \"$PLAYED.pid\"\n"
    "while :; do :; done\n";

// Waits up to 5 s for the file. The player renames it into place after setting its trap and
// listing its descriptors, so once a pid is read both are done.
static pid_t wait_pid_file(const std::string &path)
{
    for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; i++)
        usleep(10000);
    return (pid_t)atoi(ReadFile(path).c_str());
}

// Ended: no such process, or one that has died and waits to be collected.
static bool process_ended(pid_t pid)
{
    // Signal 0 delivers nothing and just tests whether the process exists. A dead process that
    // nobody has collected still answers, so its state letter is read as well.
    if (kill(pid, 0) != 0)
        return true;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may contain one itself, so the last one is taken;
    // the state letter follows after a space, as in "123 (sh) Z".
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Polls in real time every 10 ms and looks once more after the last sleep.
static bool process_gone(pid_t pid, int wait_ms)
{
    for (int i = 0; i < wait_ms / 10; i++) {
        if (process_ended(pid))
            return true;
        usleep(10000);
    }
    return process_ended(pid);
}

TEST_F(VoicePlayer, PlayerOutlivingItsRecordingIsEndedEvenIfItIgnoresSigterm)
{
    write_file(top_ + "/bin/mpg123", kSpinningPlayer, 0755);
    // A descriptor the program holds without close-on-exec (as one inherited
    // from its own parent would be).
    write_file(top_ + "/held-open", "x");
    int held = open((top_ + "/held-open").c_str(), O_RDONLY);
    voice_map[42] = {5, 1200};
    testing::internal::CaptureStdout();
    // The descriptor is open while the player starts, which is the moment it could be inherited;
    // closing it afterwards doesn't affect a copy the player might have.
    ASSERT_EQ(AUDIO_Play(42), 1);
    close(held);
    testing::internal::GetCapturedStdout();
    pid_t pid = wait_pid_file(top_ + "/played.pid");
    ASSERT_GT(pid, 0);
    // Its playing time and the margin: still running.
    run_queue(2100);
    EXPECT_EQ(kill(pid, 0), 0) << "ended before its recording's time and margin";
    // Past the margin it gets SIGTERM, which it ignores; SIGKILL follows.
    run_queue(1000);
    EXPECT_TRUE(process_gone(pid, 2000));
    // It got the recording as its input and nothing the program held open.
    std::string fds = ReadFile(top_ + "/played.fds");
    // The script lists the descriptors of its own shell, the process that was started as the
    // player.
    EXPECT_NE(fds.find("0 -> " + top_ + "/mp3/0005_hello.mp3"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("held-open"), std::string::npos) << fds;
}

TEST_F(VoicePlayer, ANewRecordingEndsThePlayerStillRunning)
{
    write_file(top_ + "/bin/mpg123", kSpinningPlayer, 0755);
    // With a playing time of 60 s the first player can't have run out of time, so its end must
    // come from the second AUDIO_Play.
    voice_map[42] = {5, 60000};
    testing::internal::CaptureStdout();
    ASSERT_EQ(AUDIO_Play(42), 1);
    pid_t first = wait_pid_file(top_ + "/played.pid");
    // Without this the next wait would return the first player's pid at once.
    unlink((top_ + "/played.pid").c_str());
    voice_map[42].duration = 1;   // the watch ends the second one soon
    ASSERT_EQ(AUDIO_Play(42), 1);
    pid_t second = wait_pid_file(top_ + "/played.pid");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(process_gone(first, 100));
    EXPECT_NE(second, first);
    EXPECT_EQ(kill(second, 0), 0);
    run_queue(2000);
    EXPECT_TRUE(process_gone(second, 2000));
}

TEST_F(VoicePlayer, NoPlayerOutlivesTheProgram)
{
    write_file(top_ + "/bin/mpg123", kSpinningPlayer, 0755);
    voice_map[42] = {5, 60000};
    pid_t child = fork();
    if (child == 0) {
        AUDIO_Play(42);
        // The child must not exit before its player is up and ignoring SIGTERM, or the test would
        // miss the hard case.
        wait_pid_file(top_ + "/played.pid");
        // exit, unlike _exit, runs the exit handlers, and it keeps the child from going on into
        // TearDown and the remaining tests.
        exit(0);
    }
    int status;
    waitpid(child, &status, 0);
    pid_t pid = wait_pid_file(top_ + "/played.pid");
    ASSERT_GT(pid, 0);
    // The player is not a child of this process, so it can't be waited for; it is looked up by pid
    // instead. Its 60 s are far from over, so it must have ended because the program did.
    EXPECT_TRUE(process_gone(pid, 1000));
}

TEST_F(VoicePlayer, AFifoNamedLikeARecordingIsRefusedAtOnce)
{
    // A plain open of a FIFO for reading blocks until someone writes, and nobody does here, so
    // without the refusal AUDIO_Play would hang.
    ASSERT_EQ(mkfifo((top_ + "/mp3/0009_fifo.mp3").c_str(), 0644), 0);
    voice_map[42] = {9, 1200};
    testing::internal::CaptureStdout();
    EXPECT_EQ(AUDIO_Play(42), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Voice: Playing mp3 #9\nNot a regular file: ../../mp3/0009_fifo.mp3\n"
              "Voice: cannot open ../../mp3/0009_fifo.mp3\n");
}
