#pragma once
#include <stdint.h>
#include "protocol/protocols.h"

// Sizes of the model record (fixed for this handset).
#define NUM_OUT_CHANNELS   12
#define NUM_VIRT_CHANNELS  10
#define NUM_CHANNELS       (NUM_OUT_CHANNELS + NUM_VIRT_CHANNELS)
#define MAX_PPM_IN_CHANNELS 8
#define NUM_TX_INPUTS      14   // 4 stick axes, 10 switch positions
#define NUM_SOURCES        45   // 0 = none, 1..44
#define NUM_MIXERS         88
#define NUM_TRIMS          6
#define NUM_TIMERS         4
#define NUM_TELEM_ALARMS   6
#define NUM_PROTO_OPTS     5
#define NUM_ELEMS          27   // main-page layout elements
#define NUM_QUICKPAGES     4
#define MODEL_NAME_LEN     24
#define VIRT_NAME_LEN      10
#define NUM_BUTTONS        14

enum ModelType : uint8_t { MODELTYPE_HELI = 0, MODELTYPE_PLANE = 1, MODELTYPE_MULTI = 2 };

enum TxPower : uint8_t {
    TXPOWER_100uW = 0, TXPOWER_300uW, TXPOWER_1mW, TXPOWER_3mW,
    TXPOWER_10mW, TXPOWER_30mW, TXPOWER_100mW, TXPOWER_150mW, TXPOWER_LAST
};

enum SwashType : uint8_t {
    SWASH_TYPE_NONE = 0, SWASH_TYPE_120, SWASH_TYPE_120X, SWASH_TYPE_140, SWASH_TYPE_90, SWASH_TYPE_LAST
};

enum Safety { SAFE_NONE = 0, SAFE_MIN = 1, SAFE_ZERO = 2, SAFE_MAX = 3 };

enum MixerMode : uint8_t { MIXER_ADVANCED = 1, MIXER_STANDARD = 2 };

enum PPMInMode { PPM_IN_OFF = 0, PPM_IN_TRAIN1 = 1, PPM_IN_TRAIN2 = 2, PPM_IN_SOURCE = 3 };

// Curve type: bits 0-6 of Curve.type; bit 7 is the smoothing flag.
enum CurveType {
    CURVE_NONE = 0, CURVE_FIXED, CURVE_MIN_MAX, CURVE_ZERO_MAX, CURVE_GT_ZERO, CURVE_LT_ZERO,
    CURVE_ABSVAL, CURVE_EXPO, CURVE_DEADBAND, CURVE_3POINT, CURVE_5POINT, CURVE_7POINT,
    CURVE_9POINT, CURVE_11POINT, CURVE_13POINT, CURVE_MAX = CURVE_13POINT
};
#define MAX_POINTS 13

enum MuxType {
    MUX_REPLACE = 0, MUX_MULTIPLY, MUX_ADD, MUX_MAX, MUX_MIN, MUX_DELAY, MUX_BEEP, MUX_VOICE, MUX_LAST
};

enum LimitFlags { CH_REVERSE = 0x01, CH_FAILSAFE_EN = 0x02 };

enum TemplateType {
    MIXERTEMPLATE_NONE = 0, MIXERTEMPLATE_SIMPLE, MIXERTEMPLATE_EXPO_DR, MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1, MIXERTEMPLATE_CYC2, MIXERTEMPLATE_CYC3, MIXERTEMPLATE_MAX = MIXERTEMPLATE_CYC3
};

enum TimerType : uint32_t {
    TIMER_STOPWATCH = 0, TIMER_STOPWATCH_PROP, TIMER_COUNTDOWN, TIMER_COUNTDOWN_PROP, TIMER_PERMANENT, TIMER_LAST
};

struct Curve {
    uint32_t type;               // CurveType in bits 0-6, bit 7 smoothing
    int8_t points[MAX_POINTS];
};

#define MIXER_FLAG_TRIM 0x10     // Mixer.flags bit 4: add the source's trim
struct Mixer {
    Curve curve;
    uint8_t src;                 // source with inversion; 0 = line not in use
    uint8_t dest;                // 0..11 output, 12..21 virtual channel
    uint8_t sw;                  // switch source with inversion; 0 = always on
    int8_t scalar;               // percent
    int8_t offset;               // percent
    uint8_t flags;               // bits 0-3 MuxType, bit 4 use trim
};

struct Limit {
    uint8_t flags;               // LimitFlags
    uint8_t safetysw;
    int16_t safetyval;           // percent
    uint8_t max;                 // percent
    uint8_t min;                 // percent
    uint8_t servoscale;          // percent
    uint8_t servoscale_neg;      // percent, 0 = use servoscale
    int8_t failsafe;             // percent
    uint8_t speed;
    int16_t subtrim;             // tenths of a percent
};

struct Trim {
    uint8_t src;
    uint8_t pos;                 // button number stepping up
    uint8_t neg;                 // button number stepping down
    uint8_t step;
    uint8_t sw;
    int8_t value[3];
};

struct Timer {
    uint8_t src;
    uint8_t resetsrc;
    uint16_t timer;              // seconds
    uint32_t val;
    TimerType type;
};

struct CustomVoice { uint16_t music; };
struct ButtonVoice { uint16_t on; uint16_t off; uint16_t music; };

#define VOICE_SWITCHES   10
#define VOICE_TELEMETRY  6
#define VOICE_TIMERS     4
#define VOICE_MIXERS     NUM_CHANNELS
struct Voice {
    CustomVoice switches[VOICE_SWITCHES];
    CustomVoice telemetry[VOICE_TELEMETRY];
    CustomVoice timer[VOICE_TIMERS];
    CustomVoice mixer[VOICE_MIXERS];
    ButtonVoice buttons[NUM_BUTTONS];
};

struct elem {
    uint8_t blob[3];
    uint8_t src;
    uint8_t extra[3];
};
static_assert(sizeof(elem) == 7, "layout element is 7 bytes");

struct PageCfg2 {
    struct elem elem[NUM_ELEMS];
    uint8_t quickpage[NUM_QUICKPAGES];
};

struct ModelRecord {
    uint32_t fixed_id;
    ModelType type;
    Protocols protocol;
    int16_t proto_opts[NUM_PROTO_OPTS];
    uint8_t num_channels;
    uint8_t num_ppmin;           // bits 0-5 count, bits 6-7 PPMInMode
    uint16_t ppmin_centerpw;     // us
    uint16_t ppmin_deltapw;      // us
    uint8_t train_sw;
    TxPower tx_power;
    SwashType swash_type;
    uint8_t swash_invert;
    uint8_t swashmix[3];
    char name[MODEL_NAME_LEN];
    char icon[MODEL_NAME_LEN];
    char virtname[NUM_VIRT_CHANNELS][VIRT_NAME_LEN];
    uint8_t templates[NUM_CHANNELS];
    uint8_t safety[NUM_SOURCES];
    uint8_t telem_alarm[NUM_TELEM_ALARMS];
    int32_t telem_alarm_val[NUM_TELEM_ALARMS];
    uint8_t telem_flags;
    MixerMode mixer_mode;
    int8_t ppm_map[MAX_PPM_IN_CHANNELS];
    uint32_t permanent_timer;
    Trim trims[NUM_TRIMS];
    Mixer mixers[NUM_MIXERS];
    Limit limits[NUM_OUT_CHANNELS];
    Timer timer[NUM_TIMERS];
    PageCfg2 pagecfg2;
    Voice voice;
};

extern ModelRecord Model;

// Resets Model before a load. full != 0: every byte zero, then the defaults
// (mixer_mode advanced, swashmix 60, mixers scalar 100 with the trim flag,
// limits max/min 150 and scale 100, trim steps 1, ppm_map -1, PPM 1500/400 us).
// full == 0: the template clear; only mixers, templates, trims, swash_type and
// swash_invert are zeroed before the same defaults, so identity, radio
// settings and the other limit fields survive.
void clear_model(uint8_t full);
