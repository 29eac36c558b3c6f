// Transmitter settings "tx.ini".
#include "config/tx.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "config/atomic_file.h"
#include "config/hardware.h"
#include "config/ini.h"
#include "config/ini_values.h"
#include "config/language.h"
#include "config/model.h"
#include "config/voice.h"
#include "misc.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"

// Loads the transmitter settings into the global Transmitter and writes them back when they have
// changed. CONFIG_LoadTx sets defaults, reads the hardware settings and "tx.ini" over them,
// corrects unusable values and then takes a checksum. CONFIG_SaveTxIfNeeded compares against that
// checksum, refuses if the load marked the file unreadable, and otherwise calls CONFIG_WriteTx.
// Top-level keys are both read and written through the tx_top table, while the sections are
// spelled out separately in the handler and the writer and must be kept in step by hand.
static const char TX_FILE[] = "tx.ini";
static uint32_t crc32;             // checksum of Transmitter at load or last good save
// "tx.ini" exists but could not be opened or read: the defaults standing in
// for it are never saved over it.
static uint8_t tx_unreadable;

/* ------------------------------------------------------------------ tx.ini */

enum { TX_U8, TX_U16, TX_U32, TX_MODE };
// Ties a key name to a field by byte offset, so that one loop can read or write fields of
// different widths. The kind must match the field's real width, or the neighbouring bytes would be
// touched.
struct tx_key {
    const char *name;
    uint8_t kind;
    size_t offset;
};
#define TXK(name, kind, field) { name, kind, offsetof(TransmitterRecord, field) }
// Top-level keys in writing order.
static const struct tx_key tx_top[] = {
    TXK("current_model", TX_U8, current_model),
    TXK("language", TX_U8, language),
    TXK("music_shutdown", TX_U8, music_shutdown),
    TXK("mode", TX_MODE, mode),
    TXK("brightness", TX_U8, backlight),
    TXK("contrast", TX_U8, contrast),
    TXK("volume", TX_U8, volume),
    TXK("audio_vol", TX_U8, audio_vol),
    TXK("vibration", TX_U8, vibration_state),
    TXK("power_alarm", TX_U8, power_alarm),
    TXK("batt_alarm", TX_U16, batt_alarm),
    TXK("batt_critical", TX_U16, batt_critical),
    TXK("batt_warning_interval", TX_U16, batt_warning_interval),
    TXK("splash_delay", TX_U8, splash_delay),
};
#define NUM_TX_TOP (sizeof(tx_top) / sizeof(tx_top[0]))

static void store_field(TransmitterRecord *t, const struct tx_key *k, int64_t v)
{
    uint8_t *p = (uint8_t *)t + k->offset;
    // Values are cut down to the field's width, not clamped: "brightness=300" is stored as 44. The
    // wider integers go through memcpy, so the byte pointer needs no particular alignment.
    switch (k->kind) {
    case TX_U8:   *p = (uint8_t)v; break;
    case TX_MODE: *(Mode *)p = (Mode)(uint8_t)v; break;
    case TX_U16:  { uint16_t x = (uint16_t)v; memcpy(p, &x, sizeof(x)); } break;
    case TX_U32:  { uint32_t x = (uint32_t)v; memcpy(p, &x, sizeof(x)); } break;
    }
}

static uint32_t load_field(const TransmitterRecord *t, const struct tx_key *k)
{
    const uint8_t *p = (const uint8_t *)t + k->offset;
    switch (k->kind) {
    case TX_U16: { uint16_t x; memcpy(&x, p, sizeof(x)); return x; }
    case TX_U32: { uint32_t x; memcpy(&x, p, sizeof(x)); return x; }
    // Serves TX_U8 and TX_MODE. store_field keeps a mode within one byte, and on a little-endian
    // machine the first byte holds it even if the enum is wider.
    default:     return *p;
    }
}

// The 9 is the length of "calibrate", the same number the handler uses to compare the section
// name.
static const struct NumberedSection CALIBRATE_SECTIONS = {
    9, NUM_STICKS, "%s: Unknown Calibration\n", "calibrations",
};

int CONFIG_TxIniHandler(void *user, const char *section, const char *name, const char *value)
{
    TransmitterRecord *t = (TransmitterRecord *)user;
    // Parsed up front for whatever key follows; the telemetry unit keys hold words and use the
    // text itself.
    int64_t v = CONFIG_ParseInt(value);
    if (section[0] == '\0') {
        for (unsigned i = 0; i < NUM_TX_TOP; i++) {
            if (strcasecmp(name, tx_top[i].name) == 0) {
                store_field(t, &tx_top[i], v);
                return 1;
            }
        }
    }
    // The ninth index is looked at only after nine characters have matched, so it is at worst the
    // terminator. A bare "calibrate" without a number is not accepted.
    if (strncasecmp(section, "calibrate", 9) == 0 && section[9] != '\0') {
        int r;
        int32_t n = CONFIG_SectionNumber(&CALIBRATE_SECTIONS, section, &r);
        // A zero means that there is no stick to fill, and r then holds the handler's result.
        // Sections count from 1, so [calibrate2] fills calibration[1].
        if (n == 0)
            return r;
        StickCalibration *c = &t->calibration[n - 1];
        // Signed 16-bit readings, as the calibration stores them.
        if (strcasecmp(name, "max") == 0) { c->max = (int16_t)v; return 1; }
        if (strcasecmp(name, "min") == 0) { c->min = (int16_t)v; return 1; }
        if (strcasecmp(name, "zero") == 0) { c->zero = (int16_t)v; return 1; }
    }
    if (strcasecmp(section, "autodimmer") == 0) {
        if (strcasecmp(name, "timer") == 0) { t->auto_dimmer.timer = (uint32_t)v; return 1; }
        if (strcasecmp(name, "dimvalue") == 0) { t->auto_dimmer.backlight_dim_value = (uint8_t)v; return 1; }
    }
    if (strcasecmp(section, "countdowntimersettings") == 0) {
        CountDownTimerSettings *c = &t->countdown_timer_settings;
        if (strcasecmp(name, "prealerttime") == 0) { c->prealert_time = (uint32_t)v; return 1; }
        if (strcasecmp(name, "prealertinterval") == 0) { c->prealert_interval = (uint16_t)v; return 1; }
        if (strcasecmp(name, "timeupinterval") == 0) { c->timeup_interval = (uint16_t)v; return 1; }
    }
    if (strcasecmp(section, "telemetry") == 0) {
        if (strcasecmp(name, "temp") == 0) {
            // The unit bits are only set here, not cleared, so another word leaves the unit as it
            // was before the file was read. The spelling has to stay the same as in
            // CONFIG_WriteTx, or saved settings would no longer be recognised.
            if (strcasecmp(value, "farenheit") == 0)
                t->telem |= TELEMUNIT_FAREN;
            return 1;
        }
        if (strcasecmp(name, "length") == 0) {
            if (strcasecmp(value, "feet") == 0)
                t->telem |= TELEMUNIT_FEET;
            return 1;
        }
        if (strcasecmp(name, "alertinterval") == 0) { t->telem_alert_interval = (uint16_t)v; return 1; }
    }
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

// Reads "tx.ini" into Transmitter; a missing file is no error, one that
// exists but cannot be opened or read marks the file unreadable.
static void read_tx_file(void)
{
    tx_unreadable = 0;
    FILE *fh = fopen_regular(TX_FILE, "r");
    if (!fh) {
        // errno is looked at straight after the failed open, before another call can change it. A
        // missing file leaves saving allowed, so the first save can create it.
        tx_unreadable = errno != ENOENT;
        return;
    }
    ini_parse_file(fh, CONFIG_TxIniHandler, &Transmitter);
    // Asked before fclose, while the stream still exists. Settings read before the error stay in
    // Transmitter, but they are not saved over the file.
    if (ferror(fh))
        tx_unreadable = 1;
    fclose(fh);
}

// Values the handset cannot run with get their default: a stick mode outside
// 1-4, a current model that is not one of the slots (which a later save
// would create as a new file).
static void check_tx_values(TransmitterRecord *t)
{
    if (t->mode < MODE_1 || t->mode > MODE_4) {
        tfp_printf("Invalid stick mode in tx.ini: %d\n", (int)t->mode);
        t->mode = MODE_2;
    }
    if (t->current_model <= 1)
        return;   // the default model file, or the first slot (a missing file loads the defaults)
    char path[32];
    // Slots must follow one another from 1. With a current model of 4 and no file for slot 3, the
    // result is slot 1, even if the file for slot 4 exists.
    for (int slot = 1; slot <= t->current_model; slot++) {
        if (!fexists(CONFIG_ModelFilename(path, sizeof(path), slot))) {
            tfp_printf("Invalid current_model in tx.ini: %d\n", (int)t->current_model);
            t->current_model = 1;
            return;
        }
    }
}

void CONFIG_LoadTx(void)
{
    // Defaults go in first, so a key missing from the files keeps its default.
    clear_transmitter();
    CHAN_SetSwitchCfg("");
    Transmitter.audio_player = AUDIO_NONE;
    Transmitter.audio_vol = 10;
    MCU_InitModules();
    CONFIG_LoadHardware();
    read_tx_file();
    check_tx_values(&Transmitter);
    // Taken after the corrections, so a repaired value does not by itself cause a save; it reaches
    // the file with the next real change.
    crc32 = Crc(&Transmitter, sizeof(Transmitter));
    CONFIG_VoiceParse();
}

int CONFIG_WriteTx(void)
{
    struct CfgWriter w;
    if (!CONFIG_WriterOpen(&w, TX_FILE)) {
        tfp_printf("Couldn't open tx.ini\n");
        return 0;
    }
    const TransmitterRecord *t = &Transmitter;
    CONFIG_EnableLanguage(0);
    // Uses the same table as the handler, so a key added to tx_top is both saved and read without
    // further code.
    for (unsigned i = 0; i < NUM_TX_TOP; i++)
        CONFIG_WriterPrintf(&w, "%s=%d\n", tx_top[i].name, (int)load_field(t, &tx_top[i]));
    for (int i = 0; i < NUM_STICKS; i++) {
        CONFIG_WriterPrintf(&w, "[%s%d]\n", "calibrate", i + 1);
        CONFIG_WriterPrintf(&w, "  %s=%d\n", "max", t->calibration[i].max);
        CONFIG_WriterPrintf(&w, "  %s=%d\n", "min", t->calibration[i].min);
        CONFIG_WriterPrintf(&w, "  %s=%d\n", "zero", t->calibration[i].zero);
    }
    CONFIG_WriterPrintf(&w, "[%s]\n", "autodimmer");
    CONFIG_WriterPrintf(&w, "%s=%u\n", "timer", (unsigned)t->auto_dimmer.timer);
    CONFIG_WriterPrintf(&w, "%s=%u\n", "dimvalue", t->auto_dimmer.backlight_dim_value);
    CONFIG_WriterPrintf(&w, "[%s]\n", "countdowntimersettings");
    CONFIG_WriterPrintf(&w, "%s=%u\n", "prealerttime", (unsigned)t->countdown_timer_settings.prealert_time);
    CONFIG_WriterPrintf(&w, "%s=%u\n", "prealertinterval", t->countdown_timer_settings.prealert_interval);
    CONFIG_WriterPrintf(&w, "%s=%u\n", "timeupinterval", t->countdown_timer_settings.timeup_interval);
    CONFIG_WriterPrintf(&w, "[%s]\n", "telemetry");
    CONFIG_WriterPrintf(&w, "%s=%s\n", "temp", (t->telem & TELEMUNIT_FAREN) ? "farenheit" : "celcius");
    CONFIG_WriterPrintf(&w, "%s=%s\n", "length", (t->telem & TELEMUNIT_FEET) ? "feet" : "meters");
    CONFIG_WriterPrintf(&w, "%s=%u\n", "alertinterval", t->telem_alert_interval);
    // Switched back on before the close, so translation returns whether or not the file could be
    // completed.
    CONFIG_EnableLanguage(1);
    return CONFIG_WriterClose(&w);
}

int CONFIG_SaveTxIfNeeded(void)
{
    uint32_t crc = Crc(&Transmitter, sizeof(Transmitter));
    if (crc == crc32)
        return 1;
    // Checked only once something has changed, so an untouched session reports success. The mark
    // stays until CONFIG_LoadTx reads the file again.
    if (tx_unreadable) {
        tfp_printf("Not saving over unreadable settings file: %s\n", TX_FILE);
        return 0;
    }
    // Renewed only after the file is safely on disk, so a failed save is
    // tried again at the next chance.
    if (!CONFIG_WriteTx())
        return 0;
    crc32 = crc;
    return 1;
}
