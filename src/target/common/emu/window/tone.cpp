// The tone generator: the main loop turns a tune into a list of notes (the
// whole tune at once, so no note waits for a busy main loop and the tick
// never touches the sound); the sound device's thread plays the list sample
// by sample, a square wave like the buzzer's.
#include "target/common/emu/window/tone.h"

#include <stdlib.h>

#include <atomic>

#include "music.h"
#include "target/common/emu/window/sdl_start.h"
#include "target/common/filesystems/tfp_printf.h"

#define TONE_BUFFER 512          // samples per device callback, about 11 ms
#define TONE_MAX_NOTES (MUSIC_MAX_NOTES + 2)
#define TONE_EXIT_WAIT_MS 1500   // a tune playing at exit may finish this long
#define TONE_IDLE_CLOSE_MS 3000  // silence after which the device is closed

struct ToneNote {
    uint32_t step;        // phase step per sample (2^32 is one period)
    int16_t amplitude;    // 0: a rest
    uint32_t samples;
};

// The device thread's tune: written by the main loop only with the device locked.
static struct {
    ToneNote notes[TONE_MAX_NOTES];
    int count;
    int current;
    uint32_t left;        // samples left of the current note
    uint32_t phase;
} play;
static std::atomic<int> playing;   // set by the main loop, cleared by the device thread

static SDL_AudioDeviceID device;   // 0 while closed
static int available;              // a device opened at start-up
static int rate = TONE_RATE;
// The note being set up by the main loop.
static unsigned next_hz, next_volume;
static ToneNote staged[TONE_MAX_NOTES];

static void fill(void *user, Uint8 *stream, int len)
{
    (void)user;
    int16_t *out = (int16_t *)stream;
    int n = len / (int)sizeof(int16_t);
    for (int i = 0; i < n; i++) {
        while (play.left == 0 && play.current + 1 < play.count) {
            play.current++;
            play.left = play.notes[play.current].samples;
        }
        if (play.left == 0) {
            out[i] = 0;
            playing = 0;
            continue;
        }
        const ToneNote &note = play.notes[play.current];
        out[i] = (int16_t)(play.phase < 0x80000000u ? note.amplitude : -note.amplitude);
        play.phase += note.step;
        play.left--;
    }
}

static int open_device(void)
{
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = TONE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = TONE_BUFFER;
    want.callback = fill;
    TickBlocked blocked;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device)
        return 0;
    rate = have.freq;
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

static void close_device(void)
{
    SDL_CloseAudioDevice(device);
    device = 0;
}

static void close_at_exit(void)
{
    if (!device)
        return;
    // The shutdown tune is still sounding when the program ends: let it finish.
    for (int waited = 0; playing && waited < TONE_EXIT_WAIT_MS; waited += 10)
        SDL_Delay(10);
    SDL_Delay(2 * TONE_BUFFER * 1000 / rate);   // the last buffers reach the speaker
    close_device();
}

void TONE_Init(void)
{
    if (available)
        return;
    if (WINDOW_StartSdl(SDL_INIT_AUDIO) != 0 || !open_device()) {
        tfp_printf("Sound: no sound device (%s), the buzzer is silent\n", SDL_GetError());
        return;
    }
    available = 1;
    atexit(close_at_exit);
}

// An open device keeps the sound server and the card busy with silence, so
// it is closed once nothing played for a while, and opened again for the next note.
void TONE_Service(void)
{
    static uint32_t idle_since;
    static int idle;
    if (!device || playing) {
        idle = 0;
        return;
    }
    uint32_t now = SDL_GetTicks();
    if (!idle) {
        idle = 1;
        idle_since = now;
    } else if (now - idle_since >= TONE_IDLE_CLOSE_MS) {
        close_device();
        idle = 0;
    }
}

void TONE_SetFrequency(unsigned hz, unsigned volume)
{
    next_hz = hz;
    next_volume = volume > 100 ? 100 : volume;
}

static ToneNote make_note(unsigned msec)
{
    ToneNote note;
    note.step = (uint32_t)(((uint64_t)next_hz << 32) / (uint64_t)rate);
    note.amplitude = next_hz ? (int16_t)(TONE_AMPLITUDE * (int)next_volume / 100) : 0;
    note.samples = (uint32_t)((uint64_t)msec * (uint64_t)rate / 1000);
    return note;
}

void TONE_Start(unsigned msec, uint16_t (*next_note_cb)(void))
{
    if (!available)
        return;
    if (!device && !open_device()) {
        tfp_printf("Sound: the sound device is gone (%s), the buzzer is silent\n", SDL_GetError());
        available = 0;
        return;
    }
    int count = 0;
    staged[count++] = make_note(msec);
    while (next_note_cb && count < TONE_MAX_NOTES) {
        uint16_t ms = next_note_cb();   // sets the note's frequency first
        if (ms == 0)
            break;
        staged[count++] = make_note(ms);
    }
    SDL_LockAudioDevice(device);
    for (int i = 0; i < count; i++)
        play.notes[i] = staged[i];
    play.count = count;
    play.current = 0;
    play.left = play.notes[0].samples;
    play.phase = 0;
    playing = 1;
    SDL_UnlockAudioDevice(device);
}

void TONE_Stop(void)
{
    if (!device)
        return;
    SDL_LockAudioDevice(device);
    play.count = 0;
    play.current = 0;
    play.left = 0;
    playing = 0;
    SDL_UnlockAudioDevice(device);
}

int TONE_Playing(void)
{
    return playing;
}

int TONE_DeviceOpen(void)
{
    return device != 0;
}
