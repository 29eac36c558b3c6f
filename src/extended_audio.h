#pragma once
#include <stdint.h>

// The voice player: a queue of sound numbers played one after another, each
// given its playing time from the voice map.

#define AUDIO_QUEUE_LENGTH 20

int AUDIO_VoiceAvailable(void);
int AUDIO_AddQueue(uint16_t music);          // 1 queued, 0 refused
void AUDIO_CheckQueue(void);                 // the 100 ms step
int AUDIO_Play(uint16_t music);              // 1 started, 0 not
void AUDIO_SetVolume(void);
void AUDIO_Init(void);
int AUDIO_QueueLength(void);                 // sound numbers in the queue
void AUDIO_ClearQueue(void);
