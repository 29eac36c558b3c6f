#pragma once
#include <stdint.h>

// The buzzer through the sound card (SDL2 audio): a square-wave generator
// playing the notes the main loop hands it. The buzzer output of the window.

#define TONE_RATE 48000          // samples per second asked of the device (mono, 16 bits)
#define TONE_AMPLITUDE 8000      // a square wave's height at volume 100

void TONE_Init(void);   // opens the sound device; without one one line, then silence
void TONE_SetFrequency(unsigned hz, unsigned volume);   // the next note: Hz, volume 0..100
// Plays msec of the set note, then every note next_note_cb gives (it sets
// each one's frequency and returns its length in ms, 0 at the end). A start
// cuts whatever was playing.
void TONE_Start(unsigned msec, uint16_t (*next_note_cb)(void));
void TONE_Stop(void);
int TONE_Playing(void);   // 1 while notes are left
int TONE_DeviceOpen(void);
// Main loop: closes the device after a few seconds of silence (the next
// start opens it again), so an idle window costs the sound system nothing.
void TONE_Service(void);
