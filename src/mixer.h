#pragma once
#include <stdint.h>
#include "config/model_record.h"

// The 5 ms mixer: sources -> mixer lines -> swash -> limit stage -> Channels.
// Values are on the +-10000 = +-100 % scale.

// Output channels after the limit stage; written by the mixer pass (tick),
// read by the protocols and the read-outs.
extern int32_t Channels[NUM_OUT_CHANNELS];

// Trainer (PPM) input capture: values on the +-10000 scale, ppmSync != 0 while
// a valid trainer frame is being received (never in the desktop build).
extern volatile int32_t ppmChannels[MAX_PPM_IN_CHANNELS];
extern volatile uint8_t ppmSync;

// Indices into the source array returned by MIXER_GetInputs().
#define MIXER_SRC_CHANNEL1 15   // 15..26 output channels (mixer result before limits)
#define MIXER_SRC_VIRT1    27   // 27..36 virtual channels
#define MIXER_SRC_PPM1     37   // 37..44 trainer inputs

// LimitMask: the steps of the limit stage.
enum LimitMask {
    APPLY_REVERSE = 1,
    APPLY_LIMITS  = 2,
    APPLY_SAFETY  = 4,
    APPLY_SUBTRIM = 8,
    APPLY_SCALAR  = 16,
    APPLY_SPEED   = 128,
    APPLY_ALL     = 255,
};

// ---- evaluation (MIXER_CalcChannels runs in the tick; the rest may be called
// ---- from the main loop by pages and timers)
void MIXER_Init();                  // Channels and the source array to 0, sound ring emptied
void MIXER_CalcChannels();          // one full pass
void MIXER_UpdateRawInputs();
void MIXER_EvalMixers(int32_t *raw);
// orig_value: the destination's value from the previous pass, or null (pages).
void MIXER_ApplyMixer(const struct Mixer *mixer, int32_t *raw, const int32_t *orig_value);
int MIXER_CreateCyclicOutput(const int32_t *raw, int cycnum);          // cycnum 1..3
// values: the previous outputs for the speed limit, or null.
int MIXER_ApplyLimits(int channel, const struct Limit *limit, const int32_t *raw,
                      const int32_t *values, unsigned flags);
int MIXER_GetChannel(int channel, unsigned flags);   // 0..11; 12..21 give raw + trim
int MIXER_GetSourceVal(int idx, unsigned flags);
int MIXER_MapChannel(int input);    // stick function of physical stick 1..4 in the stick mode
int map_ppm_channels(int idx);      // first trainer channel standing in for idx, or -1
bool switch_is_on(unsigned sw, const int32_t *raw);
int32_t *MIXER_GetInputs();         // the source array, NUM_SOURCES entries
bool MIXER_GetCachedInputs(int32_t *cache, unsigned threshold);   // cache[1..14]
struct Mixer *MIXER_GetAllMixers();
void MIXER_SetDefaultLimit(struct Limit *limit);

// ---- sounds asked for by beep and voice lines
// The tick only queues sound numbers in a small lock-free ring (one producer:
// the mixer pass; one consumer: the main loop). AUDIO_CheckQueue calls
// MIXER_DrainSounds() from the main loop's 100 ms step; it hands each queued
// number, oldest first, to MUSIC_Play. A full ring drops the newest request.
void MIXER_DrainSounds();
int MIXER_NextSound();              // pops one queued sound number, -1 when empty

// ---- mixer lists, templates and limits (main loop)
int MIXER_GetMixers(int ch, struct Mixer *mixers, int count);
int MIXER_SetMixers(struct Mixer *mixers, int count);   // 1, or 0 when the lines do not fit
void MIXER_InitMixer(struct Mixer *mixer, int ch);
enum TemplateType MIXER_GetTemplate(int ch);
void MIXER_SetTemplate(int ch, enum TemplateType value);
const char *MIXER_TemplateName(enum TemplateType tmpl);
const char *MIXER_SwashType(int swash_type);
struct Limit *MIXER_GetLimit(int ch);                   // null above 11
void MIXER_SetLimit(int ch, const struct Limit *limit);
