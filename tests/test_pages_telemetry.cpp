// The telemetry pages in-process: the alarm editor (value, comparison and
// threshold with their steps) and the monitor (family and GPS screens,
// stale and alarmed values, muting), both with their message when the
// protocol has no telemetry. Model 1 flies VUZE with telemetry on; the
// radio is off, so the values are the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/display.h"
#include "config/model.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "lcd_image.h"
#include "page_test.h"
#include "page_text.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "telemetry.h"

using namespace pagetest;

namespace {

using Pages = PageTest;
// Each page fills its own set of objects, so these are read only after open() has brought that
// page up. Taking an address from them earlier, as the message test does, is fine.
#define CFG (gui_objs.u.telemcfg)
#define MON (gui_objs.u.telemtest)

// Both key paths start from the main page. A test that opens a second page must first get back
// there, for example with LongExit.
const char *const TELEMCFG_KEYS = "Enter Enter Down Down Down Enter";
const char *const TELEMMON_KEYS = "Enter Down Enter Down Down Enter";

// Presses the keys, lets 200 ms pass and checks which page is up. A failed ASSERT returns from
// this helper only: the calling test is marked as failed but goes on running.
void open(const char *path, PageID id)
{
    keys(path);
    run_ms(200);
    ASSERT_EQ(PAGE_GetID(), id);
}

// Does the work of a received frame: it stores the value and marks it as updated. The mark matters
// on the monitor, where a value that has not been updated for some seconds is drawn as stale.
void set_value(int id, int32_t v)
{
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

// The selected alarm selector as "A<alarm>.<column>".
std::string Selected()
{
    guiObject_t *s = GUI_GetSelected();
    // The page holds objects for the visible rows only, so the alarm number is the scroll position
    // plus the row. With first = 4, row 1 is A6.
    int first = GUI_ScrollableCurrentRow(&CFG.scrollable);
    for (int r = 0; r < PAGE_ROWS; r++) {
        const char *col = s == &CFG.name[r].header ? "name"
                        : s == &CFG.gtlt[r].header ? "gtlt"
                        : s == &CFG.value[r].header ? "value" : nullptr;
        if (col)
            return "A" + std::to_string(first + r + 1) + "." + col;
    }
    // With nothing selected no address above matches, so a null selection ends here as "none".
    return s ? "other" : "none";
}

// Set pixels in rows [from, to).
int Pixels(int from, int to)
{
    // The pair's second member is the pixel's row. The range is half open, so (0, 10) and (10, 40)
    // share no row.
    int n = 0;
    for (const auto &p : LcdSetPixels())
        n += p.second >= from && p.second < to;
    return n;
}

// ------------------------------------------------- no telemetry: message
struct NoTelemetry {
    // Doubles as the suffix of the generated test name and as the switch for the image check, so
    // it must be unique and made of letters, digits or underscores.
    const char *name;
    // Runs on the data directory while booting, so that the edited files are the ones loaded.
    std::function<void(const std::string &)> prepare;
    const char *message;
};
class TelemetryMessage : public Pages, public ::testing::WithParamInterface<NoTelemetry> {};

TEST_P(TelemetryMessage, BothPagesShowOnlyTheMessageAndExitLeaves)
{
    BootToMain(GetParam().prepare);
    const struct {
        const char *keys;
        PageID id, back;
        guiLabel_t *msg;
    } pages[] = {
        {TELEMCFG_KEYS, PAGEID_TELEMCFG, PAGEID_MODELMNU, &CFG.msg},
        {TELEMMON_KEYS, PAGEID_TELEMMON, PAGEID_TXMENU, &MON.msg},
    };
    // Both pages are visited in one boot. The message pointers in the table are addresses only;
    // their text is read once the page is open.
    for (const auto &p : pages) {
        open(p.keys, p.id);
        EXPECT_EQ(LabelText(p.msg), GetParam().message);
        EXPECT_EQ(Pixels(0, 10), 0) << "no header";
        EXPECT_GT(Pixels(10, 40), 0);
        // Both pages are compared with the same image, so they have to draw the message alike.
        if (std::string(GetParam().name) == "NotSupported")
            ExpectGolden("pages_telemetry_not_supported.pbm");
        // The first five keys must do nothing. If one of them opened or left a page, Exit would
        // not end on this page's parent menu.
        keys("Left Right Up Down Enter Exit");
        EXPECT_EQ(PAGE_GetID(), p.back);
        // From the parent menu back to the main page, where the next key path begins.
        keys("LongExit");
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, TelemetryMessage, ::testing::Values(
    NoTelemetry{"NotSupported",
                [](const std::string &d) { WriteFile(d + "/tx.ini", "current_model=10\n"); },
                "Telemetry\nis not supported"},
    NoTelemetry{"TurnedOff",
                [](const std::string &d) {
                    std::string m = ReadFile(d + "/models/model1.ini");
                    // The 12 is the length of "Telemetry=On". If the model file lacks that text,
                    // find() gives npos and replace() throws, so the case cannot pass by accident
                    // with telemetry still on.
                    m.replace(m.find("Telemetry=On"), 12, "Telemetry=Off");
                    WriteFile(d + "/models/model1.ini", m);
                },
                "Telemetry\nis turned off"}),
    [](const ::testing::TestParamInfo<NoTelemetry> &i) { return std::string(i.param.name); });

// ----------------------------------------------------- config navigation
struct Nav {
    const char *keys;
    // Compared only while the config page stays open, so the cases that leave it give an empty
    // string.
    const char *selected;
    PageID page;
};
class TelemcfgNav : public Pages, public ::testing::WithParamInterface<Nav> {};

TEST_P(TelemcfgNav, KeyLeadsTo)
{
    BootToMain();
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    if (GetParam().page == PAGEID_TELEMCFG) {
        EXPECT_EQ(Selected(), GetParam().selected) << GetParam().keys;
    }
}

// The selection runs name, comparison, value and then on to the next alarm, so three Downs lead
// from A1.name to A2.name. Left and Right change the selected value and leave the selection where
// it is.
INSTANTIATE_TEST_SUITE_P(Keys, TelemcfgNav, ::testing::Values(
    Nav{"", "A1.name", PAGEID_TELEMCFG},
    Nav{"Down", "A1.gtlt", PAGEID_TELEMCFG},
    Nav{"Down Down", "A1.value", PAGEID_TELEMCFG},
    Nav{"Down Down Down", "A2.name", PAGEID_TELEMCFG},
    Nav{"Down Down Down Up", "A1.value", PAGEID_TELEMCFG},
    Nav{"Up", "A6.value", PAGEID_TELEMCFG},   // wraps, scrolling to the last alarm
    Nav{"Up Down", "A1.name", PAGEID_TELEMCFG},
    Nav{"Right Right Left", "A1.name", PAGEID_TELEMCFG},
    Nav{"Down Enter", "A1.gtlt", PAGEID_TELEMCFG},   // plays the tune, stays
    Nav{"Exit", "", PAGEID_MODELMNU},
    Nav{"Up LongExit", "", PAGEID_MAIN}));

TEST_F(Pages, TelemetryConfigComesBackOnTheSameAlarm)
{
    BootToMain();
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    // The first Up wraps from A1.name to A6.value, the second goes on to A6.gtlt. This position
    // needs both the scroll offset and the field to be restored.
    keys("Up Up");
    ASSERT_EQ(Selected(), "A6.gtlt");
    // Exit returns to the model menu with the telemetry entry still selected, so a single Enter
    // reopens the page.
    keys("Exit Enter");
    EXPECT_EQ(Selected(), "A6.gtlt");
}

// ------------------------------------------------------ alarm editing
TEST_F(Pages, AlarmValueStepsThroughTheFamilysNamesAndClampsAStoredOne)
{
    BootToMain();
    // The model's own family is VUZE. The type is switched before the page opens, so that the
    // names and the limit of the stored alarm are taken from FrSky.
    TELEMETRY_SetType(TELEM_FRSKY);
    Model.telem_alarm[1] = 20;   // beyond the five FrSky values
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    EXPECT_EQ(Model.telem_alarm[1], 5);   // shown and stored as the last
    EXPECT_EQ(SelectText(&CFG.name[1]), "LRSSI");
    // Alarm 1 starts at None. LRSSI is listed twice because the sixth Right must stay on the last
    // name and not wrap round.
    const char *names[] = {"RSSI", "Volt1", "Volt2", "LQI", "LRSSI", "LRSSI"};
    for (const char *n : names) {
        keys("Right");
        EXPECT_EQ(SelectText(&CFG.name[0]), n);
    }
    // Five Lefts reach None from LRSSI; the sixth checks that the list stops there. An alarm
    // without a value has no threshold, hence the dashes.
    keys("Left Left Left Left Left Left");
    EXPECT_EQ(SelectText(&CFG.name[0]), "None");
    EXPECT_EQ(SelectText(&CFG.value[0]), "----");
}

struct Step {
    int family, id;
    int32_t from;
    // A step of 0 only draws the row, which is enough to bring a stored threshold into its range
    // and onto its grid.
    int dir;          // as the selector steps: +-1 small, +-2 large
    int32_t to;
};
class ThresholdStep : public Pages, public ::testing::WithParamInterface<Step> {};

TEST_P(ThresholdStep, StepsByTheValuesRange)
{
    BootToMain();
    TELEMETRY_SetType(GetParam().family);
    Model.telem_alarm[0] = (uint8_t)GetParam().id;
    Model.telem_alarm_val[0] = GetParam().from;
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    // Opening the page may already have corrected the stored threshold, so the raw one is put back
    // for the callback to work on.
    Model.telem_alarm_val[0] = GetParam().from;   // as before the row was drawn
    guiTextSelect_t *v = &CFG.value[0];
    // Called directly, because a key press could not give a step of 0 or choose exactly between
    // the small and the large one.
    v->ValueCB(&v->header, GetParam().dir, v->cb_data);
    EXPECT_EQ(Model.telem_alarm_val[0], GetParam().to);
}

// For the altitude the small step is 1 below 1000, 10 from 1000 and 100 from 10000; the large one
// is ten times that. Going down from a boundary takes the finer step: 10000 gives 9990, not 9900.
// A step past the end stops there: 65000 + 1000 gives 65500. Off-grid values go to the nearest
// grid point, so 1234 becomes 1250, and 120 + 50 = 170 becomes 150, but a minimum off the grid,
// 120, is kept. 0x7FFFFFFF has to be limited before anything is added to it, or the sum would
// overflow.
INSTANTIATE_TEST_SUITE_P(Ranges, ThresholdStep, ::testing::Values(
    Step{TELEM_DSM, TELEM_DSM_FLOG_RPM1, 200, 1, 250},     // min 200: 50 and 500
    Step{TELEM_DSM, TELEM_DSM_FLOG_RPM1, 250, 2, 750},
    Step{TELEM_DSM, TELEM_DSM_FLOG_RPM1, 250, -1, 200},
    Step{TELEM_VUZE, TELEM_VUZE_VOLT1, 100, 1, 101},        // max 999: 1 and 10
    Step{TELEM_VUZE, TELEM_VUZE_VOLT1, 100, 2, 110},
    Step{TELEM_VUZE, TELEM_VUZE_VOLT1, 2, -2, 2},           // never below its minimum
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 500, 1, 501},       // max 65500: by the value
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 999, 2, 1009},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, 1, 1010},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, -1, 999},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 1500, 2, 1600},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, 1, 10100},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, -1, 9990},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 20000, 2, 21000},
    Step{TELEM_DSM, TELEM_DSM_ALTITUDE, 65000, 2, 65500},
    Step{TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 100, 1, 110},     // max 6000: 10 and 100
    Step{TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 100, 2, 200},
    Step{TELEM_DSM, TELEM_DSM_GFORCE_X, -4000, -1, -4000},  // a negative minimum
    // VUZE RPM: 120 .. 30600 with steps of 50 that miss the minimum.
    Step{TELEM_VUZE, TELEM_VUZE_RPM1, 120, 0, 120},
    Step{TELEM_VUZE, TELEM_VUZE_RPM1, 170, -1, 120},
    Step{TELEM_VUZE, TELEM_VUZE_RPM1, 120, 1, 150},
    // Stored thresholds out of the range or off the grid, only drawn.
    Step{TELEM_VUZE, TELEM_VUZE_VOLT1, 5000, 0, 999},
    Step{TELEM_VUZE, TELEM_VUZE_VOLT1, -50, 0, 2},
    Step{TELEM_DSM, TELEM_DSM_FLOG_RPM1, 0x7FFFFFFF, 0, 65500},
    Step{TELEM_DSM, TELEM_DSM_FLOG_RPM1, 1234, 0, 1250}));

TEST_F(Pages, ComparisonFlipsTheAlarmsDirectionAndResetsItEnterPlaysItsTune)
{
    BootToMain();
    Model.telem_alarm[0] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[0] = 100;
    // Bit 0 belongs to alarm 1: set it means "<=", clear it means ">".
    Model.telem_flags = 0x01;   // at or below 10.0 V
    // 50 is below the threshold of 100, so the alarm condition holds; the wait that follows gives
    // the alarm time to go off.
    set_value(TELEM_VUZE_VOLT1, 50);
    run_ms(1500);
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    EXPECT_EQ(SelectText(&CFG.gtlt[0]), "<=");
    EXPECT_EQ(SelectText(&CFG.value[0]), "10.0V");
    // Down selects the comparison, Right turns it to ">". The alarm must be gone at once, without
    // another wait.
    keys("Down Right");
    EXPECT_EQ(SelectText(&CFG.gtlt[0]), ">");
    EXPECT_EQ(Model.telem_flags, 0);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    keys("Right");   // already ">"
    EXPECT_EQ(Model.telem_flags, 0);
    keys("Left");
    EXPECT_EQ(Model.telem_flags, 0x01);
    // The capture starts just before Enter, so beeps from earlier in the test do not count.
    testing::internal::CaptureStdout();
    keys("Enter");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("beep"), std::string::npos) << out;
    run_ms(100);
    ExpectGolden("pages_telemcfg.pbm");
}

TEST_F(Pages, AlarmsFromTheModelFileWithValuesOutOfRangeOpenClamped)
{
    BootToMain([](const std::string &data) {
        std::string path = data + "/models/model1.ini";
        std::string m = ReadFile(path);
        // The new sections go in front of an existing header, which keeps them from splitting
        // another section. Without "[safety]" in the file insert() would throw.
        m.insert(m.find("[safety]"), "[telemalarm1]\nsource=Volt1\nvalue=99999\n"
                                     "[telemalarm2]\nsource=RPM2\nabove=1\nvalue=-7\n");
        WriteFile(path, m);
    });
    open(TELEMCFG_KEYS, PAGEID_TELEMCFG);
    // Volt1 is held in tenths of a volt with a maximum of 999, so 99999 is cut to 999 and shown as
    // 99.9V.
    EXPECT_EQ(SelectText(&CFG.value[0]), "99.9V");
    EXPECT_EQ(Model.telem_alarm_val[0], 999);
    EXPECT_EQ(SelectText(&CFG.name[1]), "RPM2");
    EXPECT_EQ(SelectText(&CFG.value[1]), "120");
    // The minimum of 120 is not a multiple of 50. Rounding it again on a later draw would move it,
    // so the text is asked for twice.
    EXPECT_EQ(SelectText(&CFG.value[1]), "120");   // and stays there, drawn again
    EXPECT_EQ(Model.telem_alarm_val[1], 120);
    EXPECT_EQ(SelectText(&CFG.gtlt[1]), "<=");
}

// ------------------------------------------------------ monitor navigation
struct MonNav {
    const char *keys;
    const char *screen;   // the first header word: "Temp" on VUZE's own, "GPS"
    int row;              // the first row shown
    PageID page;
};
class TelemmonNav : public Pages, public ::testing::WithParamInterface<MonNav> {};

TEST_P(TelemmonNav, KeyLeadsTo)
{
    BootToMain();
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    if (GetParam().page == PAGEID_TELEMMON) {
        EXPECT_EQ(LabelText(&MON.header[0]), GetParam().screen) << GetParam().keys;
        EXPECT_EQ(GUI_ScrollableCurrentRow(&MON.scrollable), GetParam().row) << GetParam().keys;
    }
}

// The VUZE screen fits the display, so Down does not scroll it. The GPS screen scrolls as far as
// row 2, where a third Down has no effect.
INSTANTIATE_TEST_SUITE_P(Keys, TelemmonNav, ::testing::Values(
    MonNav{"", "Temp", 0, PAGEID_TELEMMON},
    MonNav{"Left", "Temp", 0, PAGEID_TELEMMON},
    MonNav{"Down", "Temp", 0, PAGEID_TELEMMON},     // all four rows shown already
    MonNav{"Enter", "Temp", 0, PAGEID_TELEMMON},
    MonNav{"Right", "GPS", 0, PAGEID_TELEMMON},
    MonNav{"Right Right", "GPS", 0, PAGEID_TELEMMON},
    MonNav{"Right Left", "Temp", 0, PAGEID_TELEMMON},
    MonNav{"Right Down", "GPS", 1, PAGEID_TELEMMON},
    MonNav{"Right Down Down Down", "GPS", 2, PAGEID_TELEMMON},
    MonNav{"Right Down Up", "GPS", 0, PAGEID_TELEMMON},
    MonNav{"Right LongRight", "GPS", 0, PAGEID_TELEMMON},
    MonNav{"Exit", "", 0, PAGEID_TXMENU},
    MonNav{"Right LongExit", "", 0, PAGEID_MAIN}));

// -------------------------------------------------------------- monitor
void vuze_values()
{
    // These are raw values as stored, not as shown: 45 appears as 25C and 105 as 10.5V. Volt3 is
    // left out on purpose, to have a box that never got a value.
    set_value(TELEM_VUZE_TEMP1, 45);     // 25 C
    set_value(TELEM_VUZE_TEMP2, 255);    // no sensor
    set_value(TELEM_VUZE_VOLT1, 105);
    set_value(TELEM_VUZE_VOLT2, 74);
    set_value(TELEM_VUZE_RPM1, 3000);
}

void gps_values()
{
    // Positions are in thousandths of a second of arc, 3600000 to the degree, and negative
    // latitudes are south. This is S 1 degree; the longitude is 29 degrees plus 1234.567 seconds,
    // that is 29 degrees 20' 34.567".
    Telemetry.gps.latitude = -3600000;
    Telemetry.gps.longitude = 29 * 3600000 + 1234567;
    Telemetry.gps.altitude = 123456;
    Telemetry.gps.velocity = 10000;
    // Six fields packed into one word, 24 in the highest bits and 9 in the lowest. The shifts
    // leave 4 bits for the 5, 5 bits each for 17 and 14, and 6 bits each for 3 and 9; a larger
    // number would spill into its neighbour.
    Telemetry.gps.time = (24u << 26) | (5u << 22) | (17u << 17) | (14u << 12) | (3u << 6) | 9u;
    // Relies on the GPS ids being consecutive from latitude to time.
    for (int id = TELEM_GPS_LAT; id <= TELEM_GPS_TIME; id++)
        TELEMETRY_SetUpdated(id);
}

TEST_F(Pages, MonitorShowsFreshValuesAndMarksTheStaleOnes)
{
    BootToMain();
    vuze_values();
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    run_ms(300);
    EXPECT_EQ(LabelText(&MON.box[2]), "10.5V");
    EXPECT_EQ(LabelText(&MON.box[1]), "25C");
    EXPECT_EQ(MON.box[2].desc.style, NORMALBOX_FONT.style);
    EXPECT_EQ(MON.box[10].desc.style, NORMALBOXNEG_FONT.style);   // Volt3: never sent
    ExpectGolden("pages_telemmon_vuze.pbm");
    // A value no frame brings for 5-10 s turns stale.
    set_value(TELEM_VUZE_VOLT1, 106);
    // Just over the upper end of the 5-10 s span, so the result does not depend on when the ageing
    // check happens to run.
    run_ms(10100);
    EXPECT_EQ(MON.box[2].desc.style, NORMALBOXNEG_FONT.style);
    EXPECT_EQ(LabelText(&MON.box[2]), "10.6V");
    ExpectGolden("pages_telemmon_vuze_stale.pbm");
}

TEST_F(Pages, MonitorBlinksASoundingAlarmOneRefreshInFourAndEnterMutes)
{
    BootToMain();
    Model.telem_alarm[0] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[0] = 100;   // above 10.0 V
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    int inverted = 0;
    for (int i = 0; i < 40; i++) {
        // Sent again in each round to keep the value fresh. Otherwise the inverted style could
        // also come from staleness, and the count would prove nothing about the alarm.
        set_value(TELEM_VUZE_VOLT1, 105);
        run_ms(100);
        if (i >= 20)   // sounding by now
            inverted += MON.box[2].desc.style == NORMALBOXNEG_FONT.style;
    }
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    // The last 20 rounds are counted, one per 100 ms refresh; one in four inverted makes 5.
    EXPECT_EQ(inverted, 5);
    // The value is still 105, above the threshold, so only the muting can have ended the alarm.
    keys("Enter");
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);
}

TEST_F(Pages, ExitOnTheMonitorMutesAndGoesBack)
{
    BootToMain();
    Model.telem_alarm[0] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[0] = 100;
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    // Two seconds of fresh values above the threshold, enough for the alarm to be on before Exit
    // is pressed.
    for (int i = 0; i < 20; i++) {
        set_value(TELEM_VUZE_VOLT1, 105);
        run_ms(100);
    }
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    keys("Exit");
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1));
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
}

TEST_F(Pages, RightShowsTheGpsScreenWhichTheMonitorReopensOn)
{
    BootToMain();
    gps_values();
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    // The arrow in the header points to the other screen: "->" on the family screen, "<-" on the
    // GPS screen.
    EXPECT_EQ(LabelText(&MON.header[3]), "->");
    keys("Left");   // the family screen already
    EXPECT_EQ(LabelText(&MON.header[0]), "Temp");
    keys("Right");
    EXPECT_EQ(LabelText(&MON.header[0]), "GPS");
    EXPECT_EQ(LabelText(&MON.header[1]), "<-");
    // The two escaped bytes are the degree sign in UTF-8. The latitude of -3600000 set above comes
    // out as S 1 degree with zero minutes and seconds.
    EXPECT_EQ(LabelText(&MON.box[1]), "S   1\xC2\xB0 00' 00.000\"");
    run_ms(300);
    ExpectGolden("pages_telemmon_gps.pbm");
    keys("Right");   // the GPS screen already
    EXPECT_EQ(LabelText(&MON.header[0]), "GPS");
    keys("Down");    // one row of four lines at a time
    EXPECT_EQ(GUI_ScrollableCurrentRow(&MON.scrollable), 1);
    EXPECT_EQ(LabelText(&MON.box[4]), "Altitude:");
    // From row 1 the first Down reaches row 2, the last one, and the second stays there.
    keys("Down Down");
    EXPECT_EQ(GUI_ScrollableCurrentRow(&MON.scrollable), 2);
    run_ms(300);
    ExpectGolden("pages_telemmon_gps_time.pbm");
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    // The menu still has the monitor selected. The page must remember the screen it was closed on,
    // while Left still leads back to the family screen.
    keys("Enter");
    EXPECT_EQ(LabelText(&MON.header[0]), "GPS");
    keys("Left");
    EXPECT_EQ(LabelText(&MON.header[0]), "Temp");
}

TEST_F(Pages, MonitorShowsTheDsmAndFrskyScreens)
{
    BootToMain();
    // The type comes before the values and the page: ids belong to a family, and the page lays out
    // its boxes for the family set when it opens.
    TELEMETRY_SetType(TELEM_DSM);
    set_value(TELEM_DSM_FLOG_FADESA, 12);
    set_value(TELEM_DSM_FLOG_FRAMELOSS, 3);
    set_value(TELEM_DSM_FLOG_TEMP1, 31);
    set_value(TELEM_DSM_FLOG_VOLT1, 512);
    set_value(TELEM_DSM_FLOG_VOLT2, 1180);
    set_value(TELEM_DSM_FLOG_RPM1, 2400);
    open(TELEMMON_KEYS, PAGEID_TELEMMON);
    run_ms(300);
    EXPECT_EQ(LabelText(&MON.header[0]), "DSM");
    EXPECT_EQ(LabelText(&MON.box[0]), "A");
    ExpectGolden("pages_telemmon_dsm.pbm");

    keys("Exit");
    // Clears what the DSM part stored, so none of it can turn up as a FrSky value. The page is
    // closed first and reopened after the new type and values are in place.
    TELEMETRY_Init();   // a FrSky protocol loaded instead: nothing received yet
    TELEMETRY_SetType(TELEM_FRSKY);
    set_value(TELEM_FRSKY_RSSI, 90);
    set_value(TELEM_FRSKY_VOLT1, 498);
    set_value(TELEM_FRSKY_LQI, 100);
    keys("Enter");
    run_ms(300);
    // A header word of the FrSky layout, which shows that the reopened page did not keep the DSM
    // one.
    EXPECT_EQ(LabelText(&MON.header[2]), "Signl");
    ExpectGolden("pages_telemmon_frsky.pbm");
}

}  // namespace
