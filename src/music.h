#pragma once
#include <stdint.h>

// Event sounds: numbers below MUSIC_TOTAL are events with a buzzer tune in
// "media/sound.ini" (and possibly a recording); from MUSIC_TOTAL up they are
// voice recordings only (spoken numbers and words, the user's recordings).
enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_INACTIVITY_ALARM,
    MUSIC_TOTAL,
};

enum AudioDevices { AUDDEV_UNDEF = 0, AUDDEV_ALL, AUDDEV_BUZZER, AUDDEV_EXTAUDIO };

// Spoken vocabulary (voice sound numbers).
#define VOICE_NUMBER(n)    (MUSIC_TOTAL + (n))   // 0..99
#define VOICE_HUNDRED(h)   (119 + (h))           // 1..9 hundred
#define VOICE_THOUSAND     129
#define VOICE_DEC_SEP      130
#define VOICE_MINUS        131
#define VOICE_UNIT(u)      (130 + (u))           // unit codes 2..7
#define VOICE_UNIT_TIME    21                    // unit code: time form
#define VOICE_SECONDS      148
#define VOICE_MINUTES      149
#define VOICE_HOURS        150

#define MUSIC_MAX_NOTES    100

// Plays an event tune (and its recording, by the event's device) or queues
// a voice number. Safe from the tick context: there the request is deferred
// to the main loop (MUSIC_DrainTick).
void MUSIC_Play(uint16_t music);
// count beeps of the named note, duration_ms on, interval_ms off.
void MUSIC_Beep(const char *note, uint16_t duration_ms, uint16_t interval_ms, uint8_t count);
// Speaks music, then value (unit: 0 none, 2..7 a unit word, VOICE_UNIT_TIME
// value in seconds); falls back to the event's tune without voice.
void MUSIC_PlayValue(uint16_t music, int32_t value, uint8_t unit, uint8_t decimals);
// Loads an event's tune from the sound file; 0 on success.
int MUSIC_GetSound(uint16_t music);
uint16_t MUSIC_GetTelemetryAlarm(uint16_t music);
uint16_t MUSIC_GetTimerAlarm(uint16_t music);
// The sound output's callback: duration of the next note in ms, 0 at the end.
uint16_t next_note_cb(void);
// Plays the sounds asked for from the tick context (main loop).
void MUSIC_DrainTick(void);
// The loaded tune, for diagnostics and tests: note i's frequency (Hz) and
// duration (ms); 0 when i is past the last note.
int MUSIC_TuneNote(int i, uint16_t *hz, uint16_t *ms);
int MUSIC_TuneLength(void);
uint8_t MUSIC_TuneVolume(void);       // 0..100
uint8_t MUSIC_TuneVibrate(void);
