// Transmitter settings "tx.ini", the integer rules of the settings files and
// the atomic writer they are all saved with.
#include "config/tx.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "config/hardware.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/voice.h"
#include "misc.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"

// Loads "tx.ini" over the defaults in Transmitter and writes it back when its checksum has
// changed. Loading must come before saving, since it sets both the reference checksum and the
// unreadable mark that the save consults. The number parsers here never fail; they stop at the
// first character that doesn't fit. The writer is used in the order open, print, close: print
// errors are remembered in the CfgWriter, and the close decides whether the temporary file
// replaces the target.
static const char TX_FILE[] = "tx.ini";
static uint32_t crc32;             // checksum of Transmitter at load or last good save
// "tx.ini" exists but could not be opened or read: the defaults standing in
// for it are never saved over it.
static uint8_t tx_unreadable;

/* ------------------------------------------------------------ integer rules */

static const char *skip_blanks(const char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

// Text without leading digits gives 0 and trailing text is ignored: "12ab" is 12, "abc" is 0. The
// sum is unsigned, so an overlong number wraps instead of causing signed overflow.
int64_t CONFIG_ParseInt(const char *str)
{
    const char *s = skip_blanks(str);
    int neg = 0;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    uint64_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (uint64_t)(*s++ - '0');
    if (neg)
        v = 0 - v;
    return (int64_t)v;
}

// Saturates instead of wrapping, so a huge section number can't come out as a small valid one.
int32_t CONFIG_ParseSectionNum(const char *str)
{
    const char *s = skip_blanks(str);
    int neg = 0;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        // Digits beyond the limit are skipped but no longer added. The largest v still multiplied
        // is 2147483646, so the product fits easily in 64 bits.
        if (v < INT32_MAX)
            v = v * 10 + (*s - '0');
        s++;
    }
    // A negative number gives the same 0 as missing digits, which CONFIG_TxIniHandler rejects.
    if (neg)
        return 0;
    return v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

// The "0x" prefix is optional and no sign is accepted. Each digit shifts the value by four bits,
// so "0x1F" goes 1, then 31; beyond 16 digits the leading ones are shifted out.
uint64_t CONFIG_ParseHex(const char *str)
{
    const char *s = skip_blanks(str);
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    uint64_t v = 0;
    for (;; s++) {
        unsigned d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            break;
        v = (v << 4) | d;
    }
    return v;
}

/* ------------------------------------------------------------ atomic writer */

int CONFIG_WriterOpen(struct CfgWriter *w, const char *path)
{
    // Cleared before anything can fail: with a null fh, CONFIG_WriterPrintf does nothing and
    // CONFIG_WriterClose returns 0.
    w->fh = nullptr;
    w->error = 0;
    // An overlong path is refused, because a truncated one would name a different file.
    if (strlen(path) >= sizeof(w->path))
        return 0;
    strlcpy(w->path, path, sizeof(w->path));
    // The temporary file sits beside its target, so the final rename stays within one directory.
    tfp_snprintf(w->tmp, sizeof(w->tmp), "%s.tmp", path);
    // A temporary file left by an interrupted save is replaced; O_EXCL makes
    // sure nothing (a link planted there) is written through.
    unlink(w->tmp);
    int fd = open(w->tmp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
    if (fd < 0)
        return 0;
    w->fh = fdopen(fd, "w");
    // A failed fdopen leaves the descriptor with the caller, so it is closed here and the new
    // empty file removed.
    if (!w->fh) {
        close(fd);
        unlink(w->tmp);
        return 0;
    }
    return 1;
}

// Output callback for tfp_format; putp is the CfgWriter. After the first failed character the rest
// are dropped.
static void writer_putc(void *putp, char c)
{
    struct CfgWriter *w = (struct CfgWriter *)putp;
    if (!w->error && fputc((unsigned char)c, w->fh) == EOF)
        w->error = 1;
}

void CONFIG_WriterPrintf(struct CfgWriter *w, const char *fmt, ...)
{
    // Errors are sticky, so callers can print a whole file unchecked and look only at the result
    // of CONFIG_WriterClose.
    if (!w->fh || w->error)
        return;
    va_list va;
    va_start(va, fmt);
    tfp_format(w, writer_putc, TFP_NO_LIMIT, fmt, va);
    va_end(va);
    if (ferror(w->fh))
        w->error = 1;
}

// Makes the rename itself durable; a failure here does not undo the save.
static void sync_parent_dir(const char *path)
{
    char dir[CFG_PATH_LEN];
    strlcpy(dir, path, sizeof(dir));
    // "models/model3.ini" gives "models"; a bare "tx.ini" has no slash and gives ".".
    char *slash = strrchr(dir, '/');
    if (slash)
        *slash = '\0';
    else
        strlcpy(dir, ".", sizeof(dir));
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The order carries the guarantee: fflush hands the data to the system, fsync puts it on disk, and
// only then does rename swap it in. Renaming earlier could leave a truncated file under the real
// name after a power loss.
int CONFIG_WriterClose(struct CfgWriter *w)
{
    if (!w->fh)
        return 0;
    int ok = !w->error;
    if (fflush(w->fh) != 0 || ferror(w->fh))
        ok = 0;
    if (ok && fsync(fileno(w->fh)) != 0)
        ok = 0;
    // Runs even after an earlier error, so the stream is released on each path.
    if (fclose(w->fh) != 0)
        ok = 0;
    w->fh = nullptr;
    if (ok && rename(w->tmp, w->path) != 0)
        ok = 0;
    if (!ok) {
        // Saved first because unlink may overwrite errno.
        int err = errno;
        unlink(w->tmp);
        tfp_printf("Couldn't write file: %s (%s)\n", w->path, strerror(err));
        return 0;
    }
    sync_parent_dir(w->path);
    return 1;
}

/* ------------------------------------------------------------------ tx.ini */

enum { TX_U8, TX_U16, TX_U32, TX_MODE };
// Ties a key name to a field by byte offset; kind gives the width to read and write.
struct tx_key {
    const char *name;
    uint8_t kind;
    size_t offset;
};
// One row serves both reading and writing. The kind must match the field's real width, or
// store_field would overwrite its neighbours or fill only part of it.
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

// Keeps just the low bits that fit, without a range check: 300 stored as TX_U8 becomes 44.
static void store_field(TransmitterRecord *t, const struct tx_key *k, int64_t v)
{
    uint8_t *p = (uint8_t *)t + k->offset;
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
    // TX_U8 and TX_MODE are both read as one byte.
    default:     return *p;
    }
}

// Returns 1 for a line that is handled or deliberately ignored, 0 for an unknown one. A name that
// matches nothing in its section falls through to the diagnostic at the end.
int CONFIG_TxIniHandler(void *user, const char *section, const char *name, const char *value)
{
    TransmitterRecord *t = (TransmitterRecord *)user;
    int64_t v = CONFIG_ParseInt(value);
    if (section[0] == '\0') {
        for (unsigned i = 0; i < NUM_TX_TOP; i++) {
            if (strcasecmp(name, tx_top[i].name) == 0) {
                store_field(t, &tx_top[i], v);
                return 1;
            }
        }
    }
    // The number follows the 9 letters and counts from 1: "calibrate2" fills calibration[1].
    if (strncasecmp(section, "calibrate", 9) == 0 && section[9] != '\0') {
        int32_t n = CONFIG_ParseSectionNum(section + 9);
        if (n == 0) {
            tfp_printf("%s: Unknown Calibration\n", section);
            return 0;
        }
        if (n > NUM_STICKS) {
            tfp_printf("%s: Only %d calibrations are supported\n", section, NUM_STICKS);
            // Surplus calibrations are reported but count as handled.
            return 1;
        }
        StickCalibration *c = &t->calibration[n - 1];
        if (strcasecmp(name, "max") == 0) { c->max = (uint16_t)v; return 1; }
        if (strcasecmp(name, "min") == 0) { c->min = (uint16_t)v; return 1; }
        if (strcasecmp(name, "zero") == 0) { c->zero = (uint16_t)v; return 1; }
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
        // Only the non-default unit sets a bit; other text leaves the flag as it was. The spelling
        // "farenheit" is part of the file format and must stay the same here and in
        // CONFIG_WriteTx.
        if (strcasecmp(name, "temp") == 0) {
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
    FILE *fh = fopen(TX_FILE, "r");
    if (!fh) {
        // A missing file is normal and may be created by a later save; other open errors block
        // saving.
        tx_unreadable = errno != ENOENT;
        return;
    }
    ini_parse_file(fh, CONFIG_TxIniHandler, &Transmitter);
    // Must be asked before fclose, which ends the stream. Values parsed up to the error stay in
    // Transmitter.
    if (ferror(fh))
        tx_unreadable = 1;
    fclose(fh);
}

void CONFIG_LoadTx(void)
{
    clear_transmitter();
    CHAN_SetSwitchCfg("");
    Transmitter.audio_player = AUDIO_NONE;
    Transmitter.audio_vol = 10;
    MCU_InitModules();
    CONFIG_LoadHardware();
    // Read after the defaults and the hardware setup, so keys in the file have the last word.
    read_tx_file();
    // Taken after the merge, so untouched settings cause no write, even when the file is missing.
    crc32 = Crc(&Transmitter, sizeof(Transmitter));
    CONFIG_VoiceParse();
}

// Writes unconditionally: the checksum and the unreadable mark are handled only in
// CONFIG_SaveTxIfNeeded.
int CONFIG_WriteTx(void)
{
    struct CfgWriter w;
    if (!CONFIG_WriterOpen(&w, TX_FILE)) {
        tfp_printf("Couldn't open tx.ini\n");
        return 0;
    }
    const TransmitterRecord *t = &Transmitter;
    // Stays off until the last line is printed; an early return added in between would have to
    // switch it back on.
    CONFIG_EnableLanguage(0);
    // Top-level keys must precede the first section header, or they would be read back as part of
    // that section.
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
    CONFIG_EnableLanguage(1);
    return CONFIG_WriterClose(&w);
}

int CONFIG_SaveTxIfNeeded(void)
{
    uint32_t crc = Crc(&Transmitter, sizeof(Transmitter));
    if (crc == crc32)
        return 1;
    // Reached only when something changed; with unchanged settings the call has already returned
    // 1.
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
