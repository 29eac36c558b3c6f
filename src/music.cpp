// Event tunes from "media/sound.ini", the tune player that feeds the buzzer
// one note at a time, beeps, and spoken values.
#include "music.h"

#include <atomic>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "config/ini.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "misc.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

#define SOUND_FILE "media/sound.ini"

struct NoteMap {
    char str[4];
    uint16_t note;  // Hz; 0 is a rest
};

// Equal temperament, 440 * 2^((i - 13) / 12) rounded; entry 0 is the rest.
static const NoteMap note_map[64] = {
    {"xx", 0}, {"a", 220}, {"ax", 233}, {"b", 247}, {"c0", 262}, {"cx0", 277},
    {"d0", 294}, {"dx0", 311}, {"e0", 330}, {"f0", 349}, {"fx0", 370}, {"g0", 392},
    {"gx0", 415}, {"a0", 440}, {"ax0", 466}, {"b0", 494}, {"c1", 523}, {"cx1", 554},
    {"d1", 587}, {"dx1", 622}, {"e1", 659}, {"f1", 698}, {"fx1", 740}, {"g1", 784},
    {"gx1", 831}, {"a1", 880}, {"ax1", 932}, {"b1", 988}, {"c2", 1047}, {"cx2", 1109},
    {"d2", 1175}, {"dx2", 1245}, {"e2", 1319}, {"f2", 1397}, {"fx2", 1480}, {"g2", 1568},
    {"gx2", 1661}, {"a2", 1760}, {"ax2", 1865}, {"b2", 1976}, {"c3", 2093}, {"cx3", 2217},
    {"d3", 2349}, {"dx3", 2489}, {"e3", 2637}, {"f3", 2794}, {"fx3", 2960}, {"g3", 3136},
    {"gx3", 3322}, {"a3", 3520}, {"ax3", 3729}, {"b3", 3951}, {"c4", 4186}, {"cx4", 4435},
    {"d4", 4699}, {"dx4", 4978}, {"e4", 5274}, {"f4", 5588}, {"fx4", 5920}, {"g4", 6272},
    {"gx4", 6645}, {"a4", 7040}, {"ax4", 7459}, {"b4", 7902},
};

static const char *const section_names[MUSIC_TOTAL] = {
    "startup", "shutdown", "volume", "alarm1", "alarm2", "alarm3", "alarm4",
    "batt_alarm", "done_binding", "timer_warning", "key_pressing", "saving", "max_len",
    "telem_alarm1", "telem_alarm2", "telem_alarm3", "telem_alarm4", "telem_alarm5",
    "telem_alarm6", "inactivity_alarm",
};

struct Note {
    uint8_t note;      // index into note_map
    uint8_t duration;  // 10 ms units
};

// The one tune: written by the main loop with the sound stopped, read by the
// sound output's callback.
static struct {
    Note notes[MUSIC_MAX_NOTES];
    volatile uint8_t num_notes;
    volatile uint8_t next_note;
    uint8_t volume;    // 0..100
    uint8_t device;    // AudioDevices
    uint8_t vibrate;
} tune;

static int note_index(const char *name)
{
    for (int i = 0; i < (int)(sizeof(note_map) / sizeof(note_map[0])); i++)
        if (strcasecmp(name, note_map[i].str) == 0)
            return i;
    return -1;
}

// Decimal value of a settings text, clamped to 0..max (garbage reads 0).
static uint32_t read_clamped(const char *value, long max)
{
    long v = strtol(value, nullptr, 10);
    if (v < 0)
        return 0;
    return v > max ? (uint32_t)max : (uint32_t)v;
}

// The handset volume (0..10) scaled by percent, as a tune volume 0..100.
static uint8_t handset_volume(uint32_t percent)
{
    uint32_t v = Transmitter.volume * percent / 10;
    return (uint8_t)(v > 100 ? 100 : v);
}

static int sound_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    const char *wanted = (const char *)user;
    if (strcasecmp(section, wanted) != 0)
        return 1;
    if (strcasecmp(name, "device") == 0) {
        if (strcasecmp(value, "all") == 0)
            tune.device = AUDDEV_ALL;
        else if (strcasecmp(value, "buzzer") == 0)
            tune.device = AUDDEV_BUZZER;
        else if (strcasecmp(value, "voice") == 0)
            tune.device = AUDDEV_EXTAUDIO;
        else
            tune.device = AUDDEV_UNDEF;
        return 1;
    }
    if (strcasecmp(name, "vibrate") == 0) {
        tune.vibrate = strcasecmp(value, "off") != 0;
        return 1;
    }
    if (strcasecmp(name, "volume") == 0) {
        tune.volume = handset_volume(read_clamped(value, 100));
        return 1;
    }
    int idx = note_index(name);
    if (idx >= 0 && tune.num_notes < MUSIC_MAX_NOTES) {
        tune.notes[tune.num_notes].note = (uint8_t)idx;
        tune.notes[tune.num_notes].duration = (uint8_t)(read_clamped(value, 2550) / 10);
        tune.num_notes++;
    }
    return 1;  // other keys, and notes beyond the list, are ignored
}

// New tune state; the sound is stopped first so the callback never sees a
// half-written list.
static void clear_tune(void)
{
    SOUND_Stop();
    tune.num_notes = 0;
    tune.next_note = 1;
    tune.volume = handset_volume(100);
}

int MUSIC_GetSound(uint16_t music)
{
    clear_tune();
    if (music >= MUSIC_TOTAL) {
        tfp_printf("ERROR: Music %d can not be found in sound.ini", music);
        return 1;
    }
    if (CONFIG_IniParse(SOUND_FILE, sound_ini_handler, (void *)section_names[music]) != 0) {
        tfp_printf("ERROR: Could not read %s\n", SOUND_FILE);
        tune.num_notes = 0;
        return 1;
    }
    return 0;
}

uint16_t next_note_cb(void)
{
    uint8_t i = tune.next_note;
    if (i >= tune.num_notes)
        return 0;
    SOUND_SetFrequency(note_map[tune.notes[i].note].note, tune.volume);
    tune.next_note = i + 1;
    return tune.notes[i].duration * 10;
}

static void start_tune(void)
{
    if (tune.num_notes == 0)
        return;
    SOUND_SetFrequency(note_map[tune.notes[0].note].note, tune.volume);
    SOUND_Start(tune.notes[0].duration * 10, next_note_cb, tune.vibrate);
}

int MUSIC_TuneNote(int i, uint16_t *hz, uint16_t *ms)
{
    if (i < 0 || i >= tune.num_notes)
        return 0;
    *hz = note_map[tune.notes[i].note].note;
    *ms = tune.notes[i].duration * 10;
    return 1;
}

int MUSIC_TuneLength(void) { return tune.num_notes; }
uint8_t MUSIC_TuneVolume(void) { return tune.volume; }
uint8_t MUSIC_TuneVibrate(void) { return tune.vibrate; }

// ------------------------------------------------------ tick-context requests
// The tick (a signal handler) must not read files or touch the voice queue:
// its requests wait in this ring until the main loop plays them. One producer
// at a time (the tick, or the main loop while the tick is blocked), one
// consumer (the main loop).
enum { REQ_PLAY, REQ_BEEP, REQ_VALUE };
struct Request {
    uint8_t kind;
    uint8_t unit_or_count;
    uint8_t decimals;
    char note[4];
    uint16_t music;
    uint16_t duration_ms, interval_ms;
    int32_t value;
};
#define REQUEST_RING 8
static Request requests[REQUEST_RING];
static std::atomic<uint32_t> req_head{0}, req_tail{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the ring must be signal safe");

static bool in_tick_context(void)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, SIGALRM) == 1;
}

static bool defer(const Request &r)
{
    if (!in_tick_context())
        return false;
    uint32_t head = req_head.load(std::memory_order_relaxed);
    if (head - req_tail.load(std::memory_order_acquire) < REQUEST_RING) {
        requests[head % REQUEST_RING] = r;
        req_head.store(head + 1, std::memory_order_release);
    }  // a full ring drops the newest request
    return true;
}

void MUSIC_DrainTick(void)
{
    for (;;) {
        uint32_t tail = req_tail.load(std::memory_order_relaxed);
        if (tail == req_head.load(std::memory_order_acquire))
            return;
        Request r = requests[tail % REQUEST_RING];
        req_tail.store(tail + 1, std::memory_order_release);
        if (r.kind == REQ_PLAY)
            MUSIC_Play(r.music);
        else if (r.kind == REQ_BEEP)
            MUSIC_Beep(r.note, r.duration_ms, r.interval_ms, r.unit_or_count);
        else
            MUSIC_PlayValue(r.music, r.value, r.unit_or_count, r.decimals);
    }
}

// --------------------------------------------------------------- playing
void MUSIC_Play(uint16_t music)
{
    Request r = {};
    r.kind = REQ_PLAY;
    r.music = music;
    if (defer(r))
        return;

    if (music >= MUSIC_TOTAL) {  // voice only (MUSIC_TOTAL is the spoken zero)
        if (AUDIO_VoiceAvailable())
            AUDIO_AddQueue(music);
        return;
    }
    tune.device = AUDDEV_UNDEF;
    tune.vibrate = 1;
    if (MUSIC_GetSound(music) != 0)
        return;
    // The key click and the length warning are buzzer sounds only.
    bool buzzer_only = music == MUSIC_KEY_PRESSING || music == MUSIC_MAXLEN;
    if (!buzzer_only && tune.device != AUDDEV_BUZZER && AUDIO_VoiceAvailable() &&
        AUDIO_AddQueue(music)) {
        if (tune.device == AUDDEV_EXTAUDIO || tune.device == AUDDEV_UNDEF) {
            tune.volume = 0;
            return;
        }
    }
    start_tune();
}

void MUSIC_Beep(const char *note, uint16_t duration_ms, uint16_t interval_ms, uint8_t count)
{
    Request r = {};
    r.kind = REQ_BEEP;
    strlcpy(r.note, note, sizeof(r.note));
    r.duration_ms = duration_ms;
    r.interval_ms = interval_ms;
    r.unit_or_count = count;
    if (defer(r))
        return;

    if (count == 0)
        return;
    clear_tune();
    tune.vibrate = 1;
    int idx = note_index(note);
    uint8_t n = idx < 0 ? 0 : (uint8_t)idx;
    uint8_t on = duration_ms / 10 > 255 ? 255 : (uint8_t)(duration_ms / 10);
    uint8_t off = interval_ms / 10 > 255 ? 255 : (uint8_t)(interval_ms / 10);
    for (int i = 0; i < count && tune.num_notes + 2 <= MUSIC_MAX_NOTES; i++) {
        tune.notes[tune.num_notes++] = {n, on};
        tune.notes[tune.num_notes++] = {0, off};
    }
    start_tune();
}

uint16_t MUSIC_GetTelemetryAlarm(uint16_t music)
{
    if (music >= MUSIC_TELEMALARM1 && music < MUSIC_TELEMALARM1 + VOICE_TELEMETRY) {
        uint16_t custom = Model.voice.telemetry[music - MUSIC_TELEMALARM1].music;
        if (custom)
            return custom;
    }
    return music;
}

uint16_t MUSIC_GetTimerAlarm(uint16_t music)
{
    if (music >= MUSIC_ALARM1 && music < MUSIC_ALARM1 + VOICE_TIMERS) {
        uint16_t custom = Model.voice.timer[music - MUSIC_ALARM1].music;
        if (custom)
            return custom;
    }
    return music;
}

// --------------------------------------------------------- spoken values
#define MAX_WORDS 48
struct Words {
    uint16_t w[MAX_WORDS];
    int n;
};

static void add_word(Words *out, uint16_t word)
{
    if (out->n < MAX_WORDS)
        out->w[out->n++] = word;
}

// n > 0 in words, most significant first. Up to 100 a number is one word;
// above, a hundreds word and the last two digits. Thousands are said the
// same way, so no count above 99 ever becomes a word number of its own.
static void say_number(Words *out, uint32_t n)
{
    uint32_t thousands = 0;
    if (n > 999) {
        thousands = n / 1000;
        n %= 1000;
    }
    if (thousands) {
        say_number(out, thousands);
        add_word(out, VOICE_THOUSAND);
    }
    if (n > 100) {
        add_word(out, VOICE_HUNDRED(n / 100));
        add_word(out, VOICE_NUMBER(n % 100));
    } else if (n > 0) {
        add_word(out, VOICE_NUMBER(n));
    }
}

static void compose_time(Words *out, uint32_t seconds)
{
    if (seconds > 3599) {
        say_number(out, seconds / 3600);
        add_word(out, VOICE_HOURS);
        seconds %= 3600;
    }
    if (seconds > 59) {
        add_word(out, VOICE_NUMBER(seconds / 60));
        add_word(out, VOICE_MINUTES);
        seconds %= 60;
    }
    if (seconds > 0) {
        add_word(out, VOICE_NUMBER(seconds));
        add_word(out, VOICE_SECONDS);
    }
}

static void compose_value(Words *out, int32_t value, uint8_t unit, uint8_t decimals)
{
    uint32_t left = (uint32_t)value;
    if (value < 0) {
        add_word(out, VOICE_MINUS);
        left = 0u - left;
    }
    // A 32-bit magnitude has at most 10 digits; further decimals are zeros.
    uint8_t digits[MAX_WORDS];
    int ndigits = decimals < MAX_WORDS ? decimals : MAX_WORDS;
    for (int i = ndigits - 1; i >= 0; i--) {
        digits[i] = (uint8_t)(left % 10);
        left /= 10;
    }
    if (left == 0)
        add_word(out, VOICE_NUMBER(0));
    else
        say_number(out, left);
    if (decimals > 0) {
        add_word(out, VOICE_DEC_SEP);
        for (int i = 0; i < ndigits; i++)
            add_word(out, VOICE_NUMBER(digits[i]));
    }
    if (unit)
        add_word(out, VOICE_UNIT(unit));
}

void MUSIC_PlayValue(uint16_t music, int32_t value, uint8_t unit, uint8_t decimals)
{
    Request r = {};
    r.kind = REQ_VALUE;
    r.music = music;
    r.value = value;
    r.unit_or_count = unit;
    r.decimals = decimals;
    if (defer(r))
        return;

    if (!AUDIO_VoiceAvailable() || !AUDIO_AddQueue(music)) {
        if (music < MUSIC_TOTAL)
            MUSIC_Play(music);
        return;
    }
    Words words;
    words.n = 0;
    if (unit == VOICE_UNIT_TIME) {
        if (value > 0)
            compose_time(&words, (uint32_t)value);
    } else {
        compose_value(&words, value, unit, decimals);
    }
    for (int i = 0; i < words.n; i++)
        AUDIO_AddQueue(words.w[i]);
}
