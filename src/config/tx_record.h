#pragma once
#include <stdint.h>

#define NUM_STICKS      4
#define NUM_RF_MODULES  5

enum TxModule { CYRF6936 = 0, A7105 = 1, CC2500 = 2, NRF24L01 = 3, MULTIMOD = 4, TX_MODULE_LAST = 5 };

enum ExtraHardware { VIBRATING_MOTOR = 1, FORCE_MODULES = 2 };

enum AudioPlayers : uint8_t { AUDIO_NONE = 0, AUDIO_AUDIOFX = 1, AUDIO_DF_PLAYER = 2, AUDIO_LAST = 3 };

enum Mode : uint8_t { MODE_1 = 1, MODE_2 = 2, MODE_3 = 3, MODE_4 = 4 };

#define TELEMUNIT_FAREN 0x80
#define TELEMUNIT_FEET  0x40

struct mcu_pin {
    uint32_t port;
    uint16_t pin;
};

// Raw stick readings, signed as the handset's inputs give them (the
// desktop's run -10000..10000), so they are kept and written as read.
struct StickCalibration {
    int16_t max;
    int16_t min;
    int16_t zero;
};

struct TouchCalibration {
    int32_t xscale;
    int32_t yscale;
    int32_t xoffset;
    int32_t yoffset;
};

struct AutoDimmer {
    uint32_t timer;               // ms of inactivity before dimming, 0 = off
    uint8_t backlight_dim_value;  // 0..10
};

struct CountDownTimerSettings {
    uint32_t prealert_time;       // ms
    uint16_t prealert_interval;   // ms
    uint16_t timeup_interval;     // ms
};

struct TransmitterRecord {
    uint8_t current_model;
    uint8_t language;
    uint8_t backlight;
    uint8_t contrast;
    uint8_t telem;                // TELEMUNIT_* bits
    uint8_t music_shutdown;
    uint8_t extra_hardware;       // ExtraHardware bits
    AudioPlayers audio_player;
    uint8_t audio_vol;
    Mode mode;
    uint16_t batt_alarm;          // mV
    uint16_t batt_critical;       // mV
    uint16_t batt_warning_interval;   // s
    uint16_t telem_alert_interval;    // s
    uint8_t power_alarm;          // minutes, 0 = off
    uint8_t splash_delay;         // tenths of a second
    uint8_t volume;
    uint8_t module_poweramp;
    uint8_t vibration_state;
    uint32_t ignore_src;
    uint32_t ignore_buttons;
    mcu_pin module_enable[NUM_RF_MODULES];
    uint8_t module_config[NUM_RF_MODULES];
    uint32_t txid;
    StickCalibration calibration[NUM_STICKS];
    TouchCalibration touch;
    AutoDimmer auto_dimmer;
    CountDownTimerSettings countdown_timer_settings;
};

extern TransmitterRecord Transmitter;

// Fills Transmitter with zero bytes, then sets the handset defaults (before
// "tx.ini" is read): current_model 1, backlight and contrast 5, volume and
// audio_vol 10, MODE_2, battery 4100/3900 mV every 30 s, telemetry alerts every
// 15 s, splash 35, dimmer 20000 ms to 0, countdown pre-alerts 30000/10000/10000
// ms, AUDIO_NONE, and ignore_src 0x7E00 (no extra switches). The module pins
// and module_poweramp stay 0 for MCU_InitModules.
void clear_transmitter(void);
