// "Transmitter config": the handset's own settings, one row each, grouped in
// sections. Every change goes into the Transmitter record at once (saved by
// the settings file when it changed); backlight, contrast and volume reach
// the hardware at once. Two rows open pages of their own: the stick
// calibration and the language list.
#include "pages/128x64x1/pages.h"

#include <stdint.h>

#include "config/display.h"
#include "config/language.h"
#include "config/tx_record.h"
#include "extended_audio.h"
#include "misc.h"
#include "music.h"
#include "pages/128x64x1/calibrate_page.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"
#include "timer.h"

// The table rows[] drives the page: each entry names a label and either a selector callback or a
// button with its text and action. row_cb builds the controls of the visible rows from it, while
// size_cb and getobj_cb tell the scrollable how tall a row is and which object it holds. A
// selector callback both edits and draws: it steps its field of the Transmitter record by dir,
// where 0 only shows it, and returns the text. Most texts are built in the shared tempstring, so
// they last only until its next use.
#define OBJ (gui_objs.u.tx)

#define CONTROL_RIGHT 123   // every control ends here
// The smallest step moves the last digit that batt_alarm_cb shows by one.
#define MIN_BATTERY_ALARM_STEP 10   // mV
// The index of "Dimmer target" in rows[]; it has to follow when a row is added or removed above
// that entry.
#define ROW_DIMMER_TARGET 12

static uint16_t tx_pos;   // the page's saved list position

void PAGE_ResetTxConfigPage(void)
{
    tx_pos = 0;
}

// ------------------------------------------------------------ texts
static const char *off_or_number(int v)
{
    if (v == 0)
        return _tr("Off");
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%d", v);
    return tempstring;
}

static const char *off_or_time(int v, int32_t ms)
{
    // v decides about "Off" and ms supplies the text, so a stored time below one second, which
    // counts as 0 seconds, shows as "Off".
    if (v == 0)
        return _tr("Off");
    TIMER_SetString(tempstring, ms);
    return tempstring;
}

static const char *off_on(int v)
{
    return v ? _tr("On") : _tr("Off");
}

// A setting edited in seconds and stored in ms: the shown seconds, stepped;
// the record takes a value only when it changed (a stored time that is not
// whole seconds is kept while it is only shown).
static int seconds_step(uint32_t ms, int max, int dir, int small, int large, uint8_t *changed)
{
    // The division drops the part below a second: 7500 ms is stepped from 7. changed may be null
    // when the caller only wants the number.
    int s = (int)(ms / 1000);
    return GUI_TextSelectHelper(s, 0, max, dir, small, large, changed);
}

// ------------------------------------------------------ generic settings
// The selectors below that store their result also when only drawn (step 0)
// bring a stored value from outside the row's range onto it as soon as the
// row is shown.
static const char *mode_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    Transmitter.mode = (Mode)GUI_TextSelectHelper(Transmitter.mode, MODE_1, MODE_4, dir, 1, 1,
                                                  nullptr);
    // The format itself is translated, so a translation has to keep its single %d.
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, _tr("Mode %d"), Transmitter.mode);
    return tempstring;
}

static void calibrate_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Set before the push, so that the calibration page finds its first stage when it opens.
    calibrate_state = CALIB_CENTRE;
    PAGE_PushByID(PAGEID_CALIB, 0);
}

static const char *calibrate_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Calibrate");
}

// --------------------------------------------------------------- audio
static const char *buzz_volume_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    Transmitter.volume = (uint8_t)GUI_TextSelectHelper(Transmitter.volume, 0, 10, dir, 1, 1,
                                                       &changed);
    // The tone sounds only for a step by the user, not when drawing the row pulls a stored value
    // into range. The new volume is already in the record by then.
    if (changed && dir)
        MUSIC_Play(MUSIC_VOLUME);
    return off_or_number(Transmitter.volume);
}

static const char *audio_volume_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Returns before the selector helper runs, so the stored volume stays untouched with this
    // player.
    if (Transmitter.audio_player == AUDIO_AUDIOFX)
        return "----";   // that player keeps its own volume
    uint8_t changed;
    Transmitter.audio_vol = (uint8_t)GUI_TextSelectHelper(Transmitter.audio_vol, 0, 10, dir, 1,
                                                          5, &changed);
    // The player is told about a value corrected while drawing too, but the sample tone needs a
    // real step.
    if (changed) {
        AUDIO_SetVolume();
        // With something still in the audio queue the tone is left out.
        if (dir && AUDIO_QueueLength() == 0)
            MUSIC_Play(MUSIC_VOLUME);
    }
    return off_or_number(Transmitter.audio_vol);
}

static const char *vibration_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    Transmitter.vibration_state = (uint8_t)GUI_TextSelectHelper(Transmitter.vibration_state, 0,
                                                                1, dir, 1, 1, nullptr);
    return off_on(Transmitter.vibration_state);
}

static const char *power_alarm_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    Transmitter.power_alarm = (uint8_t)GUI_TextSelectHelper(Transmitter.power_alarm, 0, 60, dir,
                                                            1, 5, nullptr);
    if (!Transmitter.power_alarm)
        return _tr("Off");
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%2dmn", Transmitter.power_alarm);
    return tempstring;
}

static const char *batt_alarm_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int mv = GUI_TextSelectHelper(Transmitter.batt_alarm, 3300, 9000, dir,
                                  MIN_BATTERY_ALARM_STEP, 500, nullptr);
    Transmitter.batt_alarm = (uint16_t)mv;
    // Millivolts become volts with two decimals, the last digit being cut off, not rounded: 3750
    // gives " 3.75V" and 3705 gives " 3.70V".
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%2d.%02dV", mv / 1000, (mv % 1000) / 10);
    return tempstring;
}

static const char *batt_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    // This interval is stored in seconds, unlike the dimmer and countdown times, so it is
    // multiplied by 1000 only for the text.
    int s = GUI_TextSelectHelper(Transmitter.batt_warning_interval, 0, 60, dir, 5, 30, &changed);
    if (changed)
        Transmitter.batt_warning_interval = (uint16_t)s;
    return off_or_time(s, s * 1000);
}

static const char *shutdown_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    Transmitter.music_shutdown = (uint8_t)GUI_TextSelectHelper(Transmitter.music_shutdown, 0, 1,
                                                               dir, 1, 1, nullptr);
    return off_on(Transmitter.music_shutdown);
}

// ----------------------------------------------------------------- LCD
static const char *backlight_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    Transmitter.backlight = (uint8_t)GUI_TextSelectHelper(Transmitter.backlight, 0, 10, dir, 1,
                                                          1, &changed);
    // A redraw of an unchanged value does not touch the hardware.
    if (changed)
        BACKLIGHT_Brightness(Transmitter.backlight);
    return off_or_number(Transmitter.backlight);
}

static const char *contrast_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    uint8_t changed;
    Transmitter.contrast = (uint8_t)GUI_TextSelectHelper(Transmitter.contrast, 0, 10, dir, 1, 1,
                                                         &changed);
    if (changed)
        LCD_Contrast(Transmitter.contrast);
    return off_or_number(Transmitter.contrast);
}

// The dimmer time as its selector shows it (seconds), unchanged.
static int dimmer_seconds(void)
{
    return seconds_step(Transmitter.auto_dimmer.timer, 120, 0, 5, 10, nullptr);
}

static const char *dimmer_time_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Stays 0 while a time with a fraction is only shown, which is what keeps 7500 ms from being
    // rewritten as 7000.
    uint8_t changed;
    int s = seconds_step(Transmitter.auto_dimmer.timer, 120, dir, 5, 10, &changed);
    if (changed)
        Transmitter.auto_dimmer.timer = (uint32_t)s * 1000;
    // The target only means something while the dimmer is on.
    guiObject_t *target = GUI_GetScrollableObj(&OBJ.scrollable, ROW_DIMMER_TARGET, 0);
    // The target row may be off the screen and then has no object here; row_cb sets its state when
    // it is created later.
    if (target)
        GUI_TextSelectEnable((guiTextSelect_t *)target, s != 0);
    return off_or_time(s, (int32_t)Transmitter.auto_dimmer.timer);
}

static const char *dimmer_target_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    // With the dimmer off a step is dropped, but the value is still shown.
    if (!GUI_IsTextSelectEnabled(obj))
        dir = 0;
    Transmitter.auto_dimmer.backlight_dim_value = (uint8_t)GUI_TextSelectHelper(
        Transmitter.auto_dimmer.backlight_dim_value, 0, 10, dir, 1, 1, nullptr);
    return off_or_number(Transmitter.auto_dimmer.backlight_dim_value);
}

// ------------------------------------------------------ countdown timers
static const char *prealert_time_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    CountDownTimerSettings *c = &Transmitter.countdown_timer_settings;
    uint8_t changed;
    int s = seconds_step(c->prealert_time, 1800, dir, 5, 30, &changed);
    if (changed)
        c->prealert_time = (uint32_t)s * 1000;
    return off_or_time(s, (int32_t)c->prealert_time);
}

static const char *prealert_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    CountDownTimerSettings *c = &Transmitter.countdown_timer_settings;
    uint8_t changed;
    int s = seconds_step(c->prealert_interval, 60, dir, 1, 5, &changed);
    // The upper limit of 60 seconds gives 60000, which fits the 16-bit field; from 66 seconds on
    // the product would not.
    if (changed)
        c->prealert_interval = (uint16_t)(s * 1000);
    return off_or_number(s);
}

static const char *timeup_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    CountDownTimerSettings *c = &Transmitter.countdown_timer_settings;
    uint8_t changed;
    // The same 60 second limit keeps this 16-bit field from overflowing.
    int s = seconds_step(c->timeup_interval, 60, dir, 1, 5, &changed);
    if (changed)
        c->timeup_interval = (uint16_t)(s * 1000);
    return off_or_number(s);
}

// ----------------------------------------------------------- telemetry
static int step_bit(uint8_t bit, int dir)
{
    // Treats one bit of the telemetry flags as a selector from 0 to 1 and leaves the others alone:
    // with bit 2 and flags 1, stepping up gives 3 and stepping down again gives 1. The result is
    // the bit's new state, which picks the unit name in the callers.
    uint8_t changed;
    int v = GUI_TextSelectHelper((Transmitter.telem & bit) ? 1 : 0, 0, 1, dir, 1, 1, &changed);
    if (changed) {
        if (v)
            Transmitter.telem |= bit;
        else
            Transmitter.telem &= (uint8_t)~bit;
    }
    return v;
}

static const char *temperature_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    return step_bit(TELEMUNIT_FAREN, dir) ? _tr("Fahren") : _tr("Celsius");
}

static const char *length_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    return step_bit(TELEMUNIT_FEET, dir) ? _tr("Foot") : _tr("Meter");
}

static const char *alert_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // The range starts at 1, so this row has no "Off" and prints the number directly.
    Transmitter.telem_alert_interval = (uint16_t)GUI_TextSelectHelper(
        Transmitter.telem_alert_interval, 1, 255, dir, 1, 5, nullptr);
    tfp_snprintf(tempstring, TEMPSTRING_SIZE, "%d", Transmitter.telem_alert_interval);
    return tempstring;
}

// ------------------------------------------------------------ language
static void language_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
}

static const char *language_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Change");
}

// ---------------------------------------------------------------- rows
struct tx_row {
    // Null when the row continues the section above. A title also makes the row two lines tall,
    // which row_cb and size_cb both derive from this field.
    const char *section;             // the title of the section the row opens
    const char *label;
    // The width follows from it: a control starting at 68 is 123 - 68 = 55 wide.
    uint8_t x;                       // where its control starts
    // Decides the kind of control: when it is set, row_cb makes a selector and ignores the two
    // button fields; when it is null, both of those are needed.
    guiValueCallback_t value;        // a selector's value
    guiStrCallback_t button_text;    // or a button: its text and action
    guiButtonCallback_t pressed;
};

// The order here is the order on screen. The texts are stored untranslated and go through _tr when
// a row is drawn, since a static table cannot follow a change of language.
static const struct tx_row rows[] = {
    {_tr_noop("Generic settings"), _tr_noop("Stick mode"), 68, mode_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Sticks"), 68, nullptr, calibrate_text, calibrate_pressed},
    {_tr_noop("Audio settings"), _tr_noop("Buzz volume"), 76, buzz_volume_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Audio volume"), 76, audio_volume_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Vibration"), 76, vibration_cb, nullptr, nullptr},
    {nullptr, _tr_noop("PwrOn alarm"), 76, power_alarm_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Batt alarm"), 76, batt_alarm_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Alarm intvl"), 76, batt_interval_cb, nullptr, nullptr},
    {nullptr, _tr_noop("PwrDn alert"), 76, shutdown_cb, nullptr, nullptr},
    {_tr_noop("LCD settings"), _tr_noop("Backlight"), 83, backlight_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Contrast"), 83, contrast_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Dimmer time"), 83, dimmer_time_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Dimmer target"), 83, dimmer_target_cb, nullptr, nullptr},
    {_tr_noop("Timer settings"), _tr_noop("Prealert time"), 83, prealert_time_cb, nullptr,
     nullptr},
    {nullptr, _tr_noop("Prealert intvl"), 83, prealert_interval_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Timeup intvl"), 83, timeup_interval_cb, nullptr, nullptr},
    {_tr_noop("Telemetry settings"), _tr_noop("Temperature"), 76, temperature_cb, nullptr,
     nullptr},
    {nullptr, _tr_noop("Length"), 76, length_cb, nullptr, nullptr},
    {nullptr, _tr_noop("Alert intvl"), 76, alert_interval_cb, nullptr, nullptr},
    // After the rows above, so that they keep their places.
    {_tr_noop("Language settings"), _tr_noop("Language"), 68, nullptr, language_text,
     language_pressed},
};
#define NUM_ROWS ((int)(sizeof(rows) / sizeof(rows[0])))

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // relrow indexes the page's objects and absrow the table, so both are checked before use.
    if (relrow < 0 || relrow >= PAGE_ROWS || absrow < 0 || absrow >= NUM_ROWS)
        return 0;
    const struct tx_row *r = &rows[absrow];
    uint16_t lh = Display.metrics.line_height;
    if (r->section) {
        GUI_CreateLabelBox(&OBJ.title[relrow], 0, y, CONTROL_RIGHT, lh, &SECTION_FONT, nullptr,
                           nullptr, _tr(r->section));
        // The title takes the first line, and label and control move to the second. This has to
        // agree with the 2 that size_cb reports, or the next row would overlap.
        y += Display.metrics.line_space;
    }
    GUI_CreateLabelBox(&OBJ.label[relrow], 0, y, 0, lh, &LABEL_FONT, nullptr, nullptr,
                       _tr(r->label));
    uint16_t w = CONTROL_RIGHT - r->x;
    if (r->value) {
        GUI_CreateTextSelectPlate(&OBJ.value[relrow].ts, r->x, y, w, lh, &TEXTSEL_FONT, nullptr,
                                  r->value, nullptr);
        // A target row shown without its dimmer time row above it.
        if (absrow == ROW_DIMMER_TARGET)
            GUI_TextSelectEnable(&OBJ.value[relrow].ts, dimmer_seconds() != 0);
    } else {
        GUI_CreateButtonPlateText(&OBJ.value[relrow].but, r->x, y, w, lh, &BUTTON_FONT,
                                  r->button_text, r->pressed, nullptr);
    }
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return nullptr;
    // Button rows are answered through ts as well, which relies on ts and but sharing their
    // storage with the header at the same place.
    return &OBJ.value[relrow].ts.header;
}

static int size_cb(int absrow, void *data)
{
    (void)data;
    // Rows that open a section count two lines: "Stick mode" takes 2, "Sticks" below it takes 1.
    // The range is checked before the table is read.
    return (absrow >= 0 && absrow < NUM_ROWS && rows[absrow].section) ? 2 : 1;
}

void PAGE_TxConfigureInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Configure"));
    uint8_t hh = Display.metrics.header_height;
    // The line space is the height of a single line; size_cb gives the lines per row, because
    // titled rows are taller.
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, NUM_ROWS, row_cb, getobj_cb, size_cb,
                         nullptr);
    // Links the list to tx_pos, which lies outside the page memory and so keeps the position when
    // another page, such as the calibration, takes over.
    PAGE_SetScrollable(&OBJ.scrollable, &tx_pos);
}
