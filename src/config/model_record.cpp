/*
 * Defines the global Model and Transmitter records and puts them into their default state. Both
 * functions clear memory first and then store the non-zero defaults, so a loader can call them
 * before parsing and a key absent from the file keeps its default. clear_model also has a partial
 * form that leaves most of the record alone.
 */
#include <string.h>
#include "config/model_record.h"
#include "config/tx_record.h"

ModelRecord Model;
TransmitterRecord Transmitter;

// The values below are also the ones the model file writer leaves out.
void clear_model(uint8_t full)
{
    if (full) {
        memset(&Model, 0, sizeof(Model));
    } else {
        // Zeroing the mixers matters for the |= below: a stale mux type in bits 0-3 would
        // otherwise survive. Starting from 0, flags ends as exactly 0x10.
        memset(Model.mixers, 0, sizeof(Model.mixers));
        memset(Model.templates, 0, sizeof(Model.templates));
        memset(Model.trims, 0, sizeof(Model.trims));
        Model.swash_type = SWASH_TYPE_NONE;
        Model.swash_invert = 0;
    }
    Model.mixer_mode = MIXER_ADVANCED;
    for (unsigned i = 0; i < 3; i++)
        Model.swashmix[i] = 60;
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Model.mixers[i].scalar = 100;
        Model.mixers[i].flags |= MIXER_FLAG_TRIM;
    }
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++) {
        Model.limits[i].max = 150;
        Model.limits[i].min = 150;
        Model.limits[i].servoscale = 100;
        Model.limits[i].servoscale_neg = 0;
    }
    for (unsigned i = 0; i < NUM_TRIMS; i++)
        Model.trims[i].step = 1;
    for (unsigned i = 0; i < MAX_PPM_IN_CHANNELS; i++)
        Model.ppm_map[i] = -1;
    Model.ppmin_centerpw = 1500;
    Model.ppmin_deltapw = 400;
}

void clear_transmitter(void)
{
    // Clears any padding too, so the checksum tx.cpp takes over the whole struct depends on the
    // settings alone.
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.backlight = 5;
    Transmitter.contrast = 5;
    Transmitter.volume = 10;
    Transmitter.audio_player = AUDIO_NONE;
    Transmitter.audio_vol = 10;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 4100;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.telem_alert_interval = 15;
    Transmitter.splash_delay = 35;
    Transmitter.ignore_src = 0x7E00;   // no extra switches: inputs 9-14 absent
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.auto_dimmer.backlight_dim_value = 0;
    Transmitter.countdown_timer_settings.prealert_time = 30000;
    Transmitter.countdown_timer_settings.prealert_interval = 10000;
    Transmitter.countdown_timer_settings.timeup_interval = 10000;
}
