// The voice queue and the desktop voice player (mpg123).
#include "extended_audio.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/voice.h"
#include "misc.h"
#include "mixer.h"
#include "music.h"
#include "target/common/emu/clock.h"
#include "target/common/filesystems/tfp_printf.h"

#define MP3_DIR "../../mp3"
#define PLAYER "mpg123"
// A player still running this long after its recording's playing time is
// ended: SIGTERM first, SIGKILL once it has had PLAYER_KILL_MS to go.
#define PLAYER_MARGIN_MS 1000
#define PLAYER_KILL_MS 500

// Filled from index 0 without wrapping: entries next to count - 1 are waiting. Played entries keep
// their place until the queue is cleared, so they still count towards AUDIO_QUEUE_LENGTH.
static struct {
    uint16_t music[AUDIO_QUEUE_LENGTH];
    uint8_t count;
    uint8_t next;
    uint32_t not_before_ms;
} queue;

// At most one player runs at a time.
static struct {
    pid_t pid;                 // 0: none
    uint32_t deadline_ms;      // end of the recording plus the margin
    uint32_t term_sent_ms;
    bool term_sent;
    bool exit_hook;            // the end of the program ends the player too
} player;
static bool player_missing;

static bool ppm_port_in_use(void)
{
    return (Model.num_ppmin >> 6) != PPM_IN_OFF || Model.protocol == PROTOCOL_PPM;
}

static uint16_t duration_of(uint16_t music)
{
    return music < MAX_VOICEMAP_ENTRIES ? voice_map[music].duration : 0;
}

// Leaves not_before_ms and any running player alone, so a sound queued right after a clear still
// waits for the current one to end.
void AUDIO_ClearQueue(void)
{
    queue.count = 0;
    queue.next = 0;
}

int AUDIO_QueueLength(void)
{
    return queue.count;
}

// More than a query: whenever the answer is 0, the waiting sounds are dropped too.
int AUDIO_VoiceAvailable(void)
{
    if (ppm_port_in_use()) {
        tfp_printf("Voice: PPM port in use\n");
        AUDIO_ClearQueue();
        return 0;
    }
    if (Transmitter.audio_player == AUDIO_NONE || Transmitter.audio_vol == 0) {
        AUDIO_ClearQueue();
        return 0;
    }
    return 1;
}

int AUDIO_AddQueue(uint16_t music)
{
    if (queue.count >= AUDIO_QUEUE_LENGTH) {
        tfp_printf("Voice: Queue full, cannot add new mp3 #%d\n", music);
        return 0;
    }
    if (duration_of(music) == 0) {  // also every number outside the voice map
        tfp_printf("Voice: mp3 length is zero\n");
        return 0;
    }
    queue.music[queue.count++] = music;
    return 1;
}

// Collects a finished player and reports a failing one; 1 when none runs.
static int reap_player(int options)
{
    if (player.pid <= 0)
        return 1;
    int status;
    pid_t r = waitpid(player.pid, &status, options);
    if (r == 0)
        return 0;
    player.pid = 0;
    if (r < 0)
        return 1;
    if (player.term_sent)
        return 1;   // ended by us: its status says nothing about the recording
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        tfp_printf("Voice: " PLAYER " ended with status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        tfp_printf("Voice: " PLAYER " ended by signal %d\n", WTERMSIG(status));
    return 1;
}

// Ends the running player now: SIGTERM, a short grace, then SIGKILL.
static void end_player(void)
{
    if (reap_player(WNOHANG))
        return;
    player.term_sent = true;
    kill(player.pid, SIGTERM);
    for (int i = 0; i < PLAYER_KILL_MS / 10; i++) {
        usleep(10000);
        if (reap_player(WNOHANG))
            return;
    }
    kill(player.pid, SIGKILL);
    reap_player(0);
}

// A player that outlives its recording (one that hangs on a missing sound
// device, say) is ended; checked every 100 ms.
static void watch_player(uint32_t now)
{
    if (reap_player(WNOHANG) || (int32_t)(now - player.deadline_ms) < 0)
        return;
    if (!player.term_sent) {
        player.term_sent = true;
        player.term_sent_ms = now;
        kill(player.pid, SIGTERM);
    } else if ((int32_t)(now - player.term_sent_ms) >= PLAYER_KILL_MS) {
        kill(player.pid, SIGKILL);
    }
}

static void end_player_at_exit(void)
{
    end_player();
}

// The recording file: the first name in MP3_DIR (by byte order) that starts
// with the four digits of id and ends in ".mp3". 1 when found.
static int find_recording(unsigned id, char *path, size_t size)
{
    char prefix[8];
    tfp_snprintf(prefix, sizeof(prefix), "%04d", id);
    DIR *dir = opendir(MP3_DIR);
    if (!dir)
        return 0;
    char best[256] = "";
    struct dirent *e;
    while ((e = readdir(dir))) {
        size_t len = strlen(e->d_name);
        // Eight characters are the least that hold four digits and ".mp3" without overlap; the
        // check also keeps the suffix pointer inside the name.
        if (len < 8 || strncmp(e->d_name, prefix, 4) != 0 || strcmp(e->d_name + len - 4, ".mp3") != 0)
            continue;
        // readdir gives names in no fixed order; keeping the smallest makes the choice repeatable
        // when several names share the digits.
        if (!best[0] || strcmp(e->d_name, best) < 0)
            strlcpy(best, e->d_name, sizeof(best));
    }
    closedir(dir);
    if (!best[0])
        return 0;
    tfp_snprintf(path, (int)size, "%s/%s", MP3_DIR, best);
    return 1;
}

// Starts the player in the background, without a shell: the recording is
// opened here (never blocking, only a regular file) and given as its standard
// input, so the argument list holds only the scale factor this code computed
// and the player inherits no other descriptor of the program (they are all
// close-on-exec).
static int start_player(unsigned id, unsigned vol, uint16_t duration_ms)
{
    if (player_missing)
        return 0;
    end_player();
    char path[300];
    if (!find_recording(id, path, sizeof(path))) {
        tfp_printf("Voice: no recording " MP3_DIR "/%04d*.mp3\n", id);
        return 0;
    }
    FILE *rec = fopen_regular(path, "rb");
    if (!rec) {
        tfp_printf("Voice: cannot open %s\n", path);
        return 0;
    }
    char scale[12];
    tfp_snprintf(scale, sizeof(scale), "%d", vol * 32786 / 10);
    char arg0[] = PLAYER, arg1[] = "-f", arg3[] = "-q", arg4[] = "-";
    char *argv[] = {arg0, arg1, scale, arg3, arg4, nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fileno(rec), 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);   // nor any inherited by the program
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The player starts with default signal actions (the program ignores
    // SIGXFSZ and may catch others).
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    extern char **environ;
    pid_t pid;
    int err = posix_spawnp(&pid, PLAYER, &fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    fclose(rec);
    if (err) {
        if (err == ENOENT) {
            tfp_printf("Voice: " PLAYER " not found, voice is silent\n");
            player_missing = true;
        } else {
            tfp_printf("Voice: cannot start " PLAYER " (error %d)\n", err);
        }
        return 0;
    }
    if (!player.exit_hook) {
        atexit(end_player_at_exit);
        player.exit_hook = true;
    }
    player.pid = pid;
    player.term_sent = false;
    player.deadline_ms = CLOCK_getms() + duration_ms + PLAYER_MARGIN_MS;
    return 1;
}

int AUDIO_Play(uint16_t music)
{
    if (music == MUSIC_KEY_PRESSING || music == MUSIC_MAXLEN) {
        tfp_printf("Voice: beep only\n");
        return 0;
    }
    if (music >= MAX_VOICEMAP_ENTRIES)
        return 0;
    unsigned id = voice_map[music].id;
    tfp_printf("Voice: Playing mp3 #%d\n", id);
    if (id > 9999)
        return 0;  // the file names hold four digits
    unsigned vol = Transmitter.audio_vol > 10 ? 10 : Transmitter.audio_vol;
    return start_player(id, vol, duration_of(music));
}

void AUDIO_CheckQueue(void)
{
    // Sounds asked for in the tick context are played here, in the main loop.
    MIXER_DrainSounds();
    MUSIC_DrainTick();
    uint32_t now = CLOCK_getms();
    watch_player(now);
    bool due = (int32_t)(now - queue.not_before_ms) >= 0;
    if (queue.next < queue.count) {
        if (due) {
            uint16_t music = queue.music[queue.next++];
            AUDIO_Play(music);
            queue.not_before_ms = now + duration_of(music);
        }
    } else if (queue.count && due) {
        tfp_printf("Voice: Queue finished, resetting.\n");
        AUDIO_ClearQueue();
        AUDIO_SetVolume();
    }
}

// Only prints a message. The level takes effect in AUDIO_Play, which reads audio_vol for each new
// player, so a running one keeps its loudness.
void AUDIO_SetVolume(void)
{
    if (ppm_port_in_use())
        tfp_printf("Voice: PPM port in use, cannot set volume\n");
    else
        tfp_printf("Voice: Setting external audio volume to %d\n", Transmitter.audio_vol);
}

// The queue and running players carry on unchanged.
void AUDIO_Init(void)
{
    player_missing = false;  // looked for again after each model load
    tfp_printf("Voice: Initializing UART for extended-audio\n");
}
