#pragma once
#include <stdint.h>

// The voice map "media/voice.ini": sound number -> recording number and
// playing time. Slots 0..199 fixed sounds, 200..399 the user's recordings.

#define MAX_VOICEMAP_ENTRIES 400
#define CUSTOM_ALARM_ID      200   // first slot of the user's recordings

struct VoiceMap {
    uint16_t id;                   // number of the recording file
    uint16_t duration;             // ms; 0 = unusable slot
};

extern struct VoiceMap voice_map[MAX_VOICEMAP_ENTRIES];
extern uint16_t voice_map_entries;  // slots in use (200 + custom entries)

// Sets the count to 200 and reads "media/voice.ini"; on any failure prints
// "Failed to parse voice.ini" and switches the voice player off.
void CONFIG_VoiceParse(void);
// INI callback of "media/voice.ini".
int CONFIG_VoiceIniHandler(void *user, const char *section, const char *name, const char *value);
