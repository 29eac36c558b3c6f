// "Transmitter config" in-process: where the keys lead, what each row steps
// and applies, the dimmer's target, values out of range from tx.ini, the
// language row, and the stick calibration's own loop driven from inside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buttons.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "page_test.h"
#include "page_text.h"
#include "pages/128x64x1/calibrate_page.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "telemetry.h"

using namespace pagetest;

namespace {

using Pages = PageTest;
// Read through OBJ only while the config page is open: gui_objs.u also has members for other
// pages, such as calibrate, which the last test reads.
#define OBJ (gui_objs.u.tx)
#define ROW_STICKS 1
// Rows count from 0, so the last of the twenty is 19.
#define ROW_LANGUAGE 19
#define NUM_ROWS 20

// Starts from the main page. The last Enter takes the entry already selected in PAGEID_TXMENU,
// which is why "Exit Enter" from the config page leads straight back to it.
const char *const TXCFG_KEYS = "Enter Down Enter Enter";

// Call it on the main page. A failed ASSERT here returns from this helper only, so the calling
// test runs on.
void open_txcfg()
{
    keys(TXCFG_KEYS);
    run_ms(200);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
}

// The row (0..19) of the selected control, -1 if none.
int SelectedRow()
{
    // The page has only PAGE_ROWS control slots, and they show whichever rows are scrolled into
    // view. The row is therefore the slot index plus the first visible row: slot 2 with row 5 on
    // top is row 7. Only ts.header is compared, also for rows that show a button (ROW_STICKS), so
    // this relies on both kinds of control starting at the same address in the slot.
    guiObject_t *s = GUI_GetSelected();
    for (int r = 0; r < PAGE_ROWS; r++)
        if (s == &OBJ.value[r].ts.header)
            return GUI_ScrollableCurrentRow(&OBJ.scrollable) + r;
    return -1;
}

// What row r's control shows (the row is scrolled into view).
std::string RowText(int r)
{
    // This can scroll the list, after which a slot belongs to another row. Work out again any
    // OBJ.value index or pointer taken before a RowText() call.
    guiObject_t *obj = GUI_ShowScrollableRowCol(&OBJ.scrollable, r, 0);
    if (!obj)
        return "?";
    // Type tells which of the two kinds of control fills the slot, and so which cast is valid.
    if (obj->Type == Button)
        return ButtonText((guiButton_t *)obj);
    return SelectText((guiTextSelect_t *)obj);
}

// Down from the first row to row r.
void go_to_row(int r)
{
    // Counts from row 0, so it works only when the first row is selected. The page comes back on
    // the row it was left on, so use this after the first opening in a test.
    for (int i = 0; i < r; i++)
        keys("Down");
    ASSERT_EQ(SelectedRow(), r);
}

// Builds the callback that BootToMain() is given to write the settings files into the data
// directory. An empty hardware text leaves hardware.ini alone.
std::function<void(const std::string &)> with_tx(const std::string &text,
                                                   const std::string &hardware = "")
{
    // Both strings are captured by value, because the callback runs after with_tx() has returned
    // and its temporary arguments are gone.
    return [text, hardware](const std::string &data) {
        WriteFile(data + "/tx.ini", text);
        if (!hardware.empty())
            WriteFile(data + "/hardware.ini", hardware);
    };
}

// ------------------------------------------------------------ navigation
struct Nav {
    const char *keys;
    // Compared only when page is PAGEID_TXCFG; the 0 in entries that end on another page is a
    // filler.
    int row;      // selected afterwards
    PageID page;
};
class TxNav : public Pages, public ::testing::WithParamInterface<Nav> {};

TEST_P(TxNav, KeyLeadsTo)
{
    BootToMain();
    open_txcfg();
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    // SelectedRow() reads the config page's own objects, so it has a meaning only if the keys
    // ended there.
    if (GetParam().page == PAGEID_TXCFG) {
        EXPECT_EQ(SelectedRow(), GetParam().row) << GetParam().keys;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TxNav, ::testing::Values(
    Nav{"", 0, PAGEID_TXCFG},
    Nav{"Down", ROW_STICKS, PAGEID_TXCFG},
    Nav{"Down Down", 2, PAGEID_TXCFG},
    Nav{"Down Down Down Down Down Down Down Down Down", 9, PAGEID_TXCFG},   // scrolled
    Nav{"Up", ROW_LANGUAGE, PAGEID_TXCFG},          // wraps to the last row
    Nav{"Up Down", 0, PAGEID_TXCFG},
    Nav{"Up Up", 18, PAGEID_TXCFG},
    Nav{"Right Left", 0, PAGEID_TXCFG},             // values change, not the row
    Nav{"Down Left Right", ROW_STICKS, PAGEID_TXCFG},   // a button takes no arrows
    Nav{"Up Enter", 0, PAGEID_LANGUAGE},
    Nav{"Up Enter Exit", ROW_LANGUAGE, PAGEID_TXCFG},   // back on the row
    Nav{"Exit", 0, PAGEID_TXMENU},
    Nav{"Down Down LongExit", 0, PAGEID_MAIN}));

// Row 12 lies below the first screenful, so both the selection and the scroll position have to be
// restored.
TEST_F(Pages, TxConfigComesBackOnTheSameRow)
{
    BootToMain();
    open_txcfg();
    go_to_row(12);
    keys("Exit Enter");
    EXPECT_EQ(SelectedRow(), 12);
}

TEST_F(Pages, TxConfigShowsItsSectionsAndTheLanguageRowLast)
{
    BootToMain();
    open_txcfg();
    // Slot 0 holds the first section only while the list is at its top, so these checks come
    // before the key that scrolls.
    EXPECT_EQ(LabelText(&OBJ.title[0]), "Generic settings");
    EXPECT_EQ(LabelText(&OBJ.label[0]), "Stick mode");
    EXPECT_EQ(RowText(ROW_STICKS), "Calibrate");
    run_ms(100);
    ExpectGolden("pages_txcfg.pbm");
    // Wraps from row 0 to the last row and scrolls to the bottom.
    keys("Up");
    run_ms(100);
    EXPECT_EQ(RowText(ROW_LANGUAGE), "Change");
    EXPECT_EQ(RowText(18), "15");   // the last row listed before it keeps its place
    ExpectGolden("pages_txcfg_bottom.pbm");
}

// ------------------------------------------------------------ the rows
struct RowStep {
    // Becomes the name of the test case, so it must be unique and made of letters and digits.
    const char *name;
    // When empty, the row starts from the default, and the expected value follows from that.
    const char *tx_ini;   // the settings file before
    int row;
    const char *keys;     // on the row
    // A function, because the settings differ in type and must be read after the keys, not when
    // the table is built.
    std::function<int()> field;
    int value;            // of the field afterwards
    const char *text;     // the row's text afterwards
};
class TxRow : public Pages, public ::testing::WithParamInterface<RowStep> {};

TEST_P(TxRow, StepsItsSetting)
{
    const RowStep &p = GetParam();
    BootToMain(with_tx(p.tx_ini));
    open_txcfg();
    go_to_row(p.row);
    keys(p.keys);
    // The field is read before RowText(), because some rows also store their value when merely
    // drawn. In this order the check sees what the keys did.
    EXPECT_EQ(p.field(), p.value);
    EXPECT_EQ(RowText(p.row), p.text);
}

// Having static storage, it can be used in the lambdas below without a capture, and they read the
// live record.
const TransmitterRecord &T = Transmitter;
// The texts show the unit of each field. Dimmer and prealert times are in milliseconds: one Left
// takes 20000 to 15000, shown as 00:15. The battery alarm is in millivolts: 3300 steps by 10 to
// 3310, shown as 3.31V, and 3300 is the floor. The battery warning interval is in seconds: 30
// becomes 35. Rows 16 and 17 both store in telem, so each expected value holds only because the
// other unit is still at its default of 0.
INSTANTIATE_TEST_SUITE_P(Rows, TxRow, ::testing::Values(
    RowStep{"ModeUp", "", 0, "Right", [] { return (int)T.mode; }, 3, "Mode 3"},
    RowStep{"ModeStopsAt1", "", 0, "Left Left Left", [] { return (int)T.mode; }, 1, "Mode 1"},
    RowStep{"BuzzVolume", "", 2, "Left", [] { return (int)T.volume; }, 9, "9"},
    RowStep{"BuzzVolumeOff", "volume=1\n", 2, "Left", [] { return (int)T.volume; }, 0, "Off"},
    RowStep{"AudioVolumeLarge", "", 3, "LongLeft", [] { return (int)T.audio_vol; }, 0, "Off"},
    RowStep{"Vibration", "", 4, "Right", [] { return (int)T.vibration_state; }, 1, "On"},
    RowStep{"PowerOnAlarm", "", 5, "Right", [] { return (int)T.power_alarm; }, 1, " 1mn"},
    RowStep{"BattSmallStep", "batt_alarm=3300\n", 6, "Right", [] { return (int)T.batt_alarm; },
            3310, " 3.31V"},
    RowStep{"BattNeverBelow", "batt_alarm=3300\n", 6, "Left", [] { return (int)T.batt_alarm; },
            3300, " 3.30V"},
    RowStep{"BattLargeStep", "batt_alarm=8800\n", 6, "LongRight",
            [] { return (int)T.batt_alarm; }, 9000, " 9.00V"},
    RowStep{"AlarmInterval", "", 7, "Right", [] { return (int)T.batt_warning_interval; }, 35,
            "00:35"},
    RowStep{"AlarmIntervalOff", "batt_warning_interval=5\n", 7, "Left",
            [] { return (int)T.batt_warning_interval; }, 0, "Off"},
    RowStep{"PowerDownAlert", "", 8, "Right", [] { return (int)T.music_shutdown; }, 1, "On"},
    RowStep{"Contrast", "", 10, "Right", [] { return (int)T.contrast; }, 6, "6"},
    RowStep{"DimmerTime", "", 11, "Left", [] { return (int)T.auto_dimmer.timer; }, 15000,
            "00:15"},
    RowStep{"DimmerTarget", "", 12, "Right",
            [] { return (int)T.auto_dimmer.backlight_dim_value; }, 1, "1"},
    RowStep{"PrealertTime", "", 13, "Right",
            [] { return (int)T.countdown_timer_settings.prealert_time; }, 35000, "00:35"},
    RowStep{"PrealertTimeOff", "[countdowntimersettings]\nprealerttime=5000\n", 13, "Left",
            [] { return (int)T.countdown_timer_settings.prealert_time; }, 0, "Off"},
    RowStep{"PrealertInterval", "", 14, "Right",
            [] { return (int)T.countdown_timer_settings.prealert_interval; }, 11000, "11"},
    RowStep{"TimeupInterval", "", 15, "Left",
            [] { return (int)T.countdown_timer_settings.timeup_interval; }, 9000, "9"},
    RowStep{"Temperature", "", 16, "Right", [] { return (int)T.telem; }, TELEMUNIT_FAREN,
            "Fahren"},
    RowStep{"TemperatureBack", "[telemetry]\ntemp=farenheit\n", 16, "Left",
            [] { return (int)T.telem; }, 0, "Celsius"},
    RowStep{"Length", "", 17, "Right", [] { return (int)T.telem; }, TELEMUNIT_FEET, "Foot"},
    RowStep{"AlertInterval", "", 18, "Right", [] { return (int)T.telem_alert_interval; }, 16,
            "16"},
    RowStep{"AlertIntervalStopsAt1", "[telemetry]\nalertinterval=1\n", 18, "Left",
            [] { return (int)T.telem_alert_interval; }, 1, "1"}),
    [](const ::testing::TestParamInfo<RowStep> &i) { return std::string(i.param.name); });

TEST_F(Pages, BacklightAndContrastReachTheHardwareAtOnce)
{
    BootToMain();
    open_txcfg();
    go_to_row(9);
    // The emulated hardware reports its settings on stdout, so the capture has to start before the
    // keys.
    testing::internal::CaptureStdout();
    keys("Left Left Left Left Left");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(RowText(9), "Off");
    EXPECT_NE(out.find("Backlight: 0\n"), std::string::npos) << out;
    // A new capture, so that only output from the contrast step is searched. Down moves from row 9
    // to row 10.
    testing::internal::CaptureStdout();
    keys("Down Right");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Contrast: 6\n"), std::string::npos) << out;
}

TEST_F(Pages, DimmerTimeOffDisablesTheTargetUntilATimeIsSet)
{
    BootToMain(with_tx("[autodimmer]\ntimer=0\ndimvalue=3\n"));
    open_txcfg();
    go_to_row(12);
    // The slot of row 12 is its number less the first visible row. This is valid because the row
    // is selected and so in view.
    auto *target = &OBJ.value[12 - GUI_ScrollableCurrentRow(&OBJ.scrollable)].ts;
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&target->header));
    keys("Right Left");
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 3);
    keys("Up");
    EXPECT_EQ(RowText(11), "Off");
    // One step up from Off is 5 seconds, stored as 5000 ms.
    keys("Right");
    EXPECT_EQ(RowText(11), "00:05");
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 5000u);
    // Looked up again, since going to row 11 and the RowText() calls may have scrolled row 12 into
    // another slot.
    target = &OBJ.value[12 - GUI_ScrollableCurrentRow(&OBJ.scrollable)].ts;
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&target->header));
    // Now that it is enabled, the target steps on from the 3 in the file to 4.
    keys("Down Right");
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 4);
}

// With this player chosen in hardware.ini the volume row shows dashes, and two Lefts leave
// audio_vol at 10 instead of taking it to 8.
TEST_F(Pages, AudioFxPlayerKeepsItsOwnVolume)
{
    BootToMain(with_tx("", "voice=audiofx\n"));
    // Without this player the row would be an ordinary volume row and the checks below would test
    // something else.
    ASSERT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX);
    open_txcfg();
    go_to_row(3);
    keys("Left Left");
    EXPECT_EQ(RowText(3), "----");
    EXPECT_EQ(Transmitter.audio_vol, 10);
}

TEST_F(Pages, FahrenheitChangesEveryTemperatureText)
{
    BootToMain();
    char text[TELEM_STR_LEN];
    // The raw value stays 45 throughout; only its text changes. 25 C is 25 * 9 / 5 + 32 = 77 F.
    Telemetry.value[TELEM_VUZE_TEMP1] = 45;   // 25 C
    EXPECT_STREQ(TELEMETRY_GetValueStr(text, TELEM_VUZE_TEMP1), "25C");
    open_txcfg();
    go_to_row(16);
    keys("Right");
    EXPECT_STREQ(TELEMETRY_GetValueStr(text, TELEM_VUZE_TEMP1), "77F");
}

// Values out of the rows' ranges open the page and show where the row brings
// them; the rows that store also when only drawn keep that value.
struct BadTx {
    const char *tx_ini;
    int row;
    const char *text;
    // Read after the row was shown: the clamped value for rows that store when drawn, otherwise
    // the value as loaded.
    std::function<int()> field;
    int value;
};
class TxBadValue : public Pages, public ::testing::WithParamInterface<BadTx> {};

TEST_P(TxBadValue, OpensAndShowsTheClampedValue)
{
    BootToMain(with_tx(GetParam().tx_ini));
    open_txcfg();
    // RowText() comes first here, unlike in TxRow: it brings the row into view and so draws it,
    // and drawing is what makes some rows store the clamped value.
    EXPECT_EQ(RowText(GetParam().row), GetParam().text);
    EXPECT_EQ(GetParam().field(), GetParam().value);
}

// Limits in the field's unit against the text: 1800000 ms is 30:00, 120000 ms is 02:00, 60000 ms
// is 60. A battery alarm of 4105 goes up to the next step of 10, 4110, and shows 4.11V. The 2500
// ms interval shows its whole seconds, 2, and must still be 2500 afterwards, so merely looking at
// that row does not alter the settings.
INSTANTIATE_TEST_SUITE_P(Files, TxBadValue, ::testing::Values(
    // The settings file gives a stick mode outside 1-4 its default.
    BadTx{"mode=7\n", 0, "Mode 2", [] { return (int)T.mode; }, 2},
    BadTx{"mode=0\n", 0, "Mode 2", [] { return (int)T.mode; }, 2},
    BadTx{"volume=50\n", 2, "10", [] { return (int)T.volume; }, 10},
    BadTx{"audio_vol=200\n", 3, "10", [] { return (int)T.audio_vol; }, 10},
    BadTx{"vibration=9\n", 4, "On", [] { return (int)T.vibration_state; }, 1},
    BadTx{"power_alarm=200\n", 5, "60mn", [] { return (int)T.power_alarm; }, 60},
    BadTx{"batt_alarm=100\n", 6, " 3.30V", [] { return (int)T.batt_alarm; }, 3300},
    BadTx{"batt_alarm=4105\n", 6, " 4.11V", [] { return (int)T.batt_alarm; }, 4110},
    BadTx{"batt_warning_interval=999\n", 7, "01:00",
          [] { return (int)T.batt_warning_interval; }, 60},
    BadTx{"brightness=99\n", 9, "10", [] { return (int)T.backlight; }, 10},
    BadTx{"contrast=99\n", 10, "10", [] { return (int)T.contrast; }, 10},
    BadTx{"[autodimmer]\ntimer=999999\n", 11, "02:00",
          [] { return (int)T.auto_dimmer.timer; }, 120000},
    BadTx{"[autodimmer]\ndimvalue=99\n", 12, "10",
          [] { return (int)T.auto_dimmer.backlight_dim_value; }, 10},
    BadTx{"[countdowntimersettings]\nprealerttime=99999999\n", 13, "30:00",
          [] { return (int)T.countdown_timer_settings.prealert_time; }, 1800000},
    BadTx{"[countdowntimersettings]\nprealertinterval=65000\n", 14, "60",
          [] { return (int)T.countdown_timer_settings.prealert_interval; }, 60000},
    // Not whole seconds: shown in seconds, kept as stored while only shown.
    BadTx{"[countdowntimersettings]\ntimeupinterval=2500\n", 15, "2",
          [] { return (int)T.countdown_timer_settings.timeup_interval; }, 2500},
    BadTx{"[telemetry]\nalertinterval=0\n", 18, "1", [] { return (int)T.telem_alert_interval; },
          1},
    BadTx{"[telemetry]\nalertinterval=1000\n", 18, "255",
          [] { return (int)T.telem_alert_interval; }, 255}));

// ------------------------------------------------------------- language
TEST_F(Pages, LanguageRowOpensTheListAndTheChoiceIsKept)
{
    // The file gives the list a second entry to move to.
    BootToMain([](const std::string &data) { WriteFile(data + "/language/lang.de", "Deutsch\n"); });
    open_txcfg();
    keys("Up Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_LANGUAGE);
    keys("Down Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // The setting is the position in the list, counted from 0, so one Down gives 1.
    EXPECT_EQ(Transmitter.language, 1);
    EXPECT_EQ(SelectedRow(), ROW_LANGUAGE);
}

// ---------------------------------------------------------- calibration
// The calibration runs its own loop inside the Enter that opens it, so the
// test drives it from the virtual clock's step hook: each step runs after
// the given milliseconds from the one before.
struct Step {
    // Counted from the moment the step before ran; for the first step, from when the hook first
    // sees the calibration page.
    uint32_t after_ms;
    std::function<void()> act;
};
// The hook takes no arguments, so its queue and progress are globals. Calibration::SetUp() resets
// them, or steps left by one test would run in the next.
std::vector<Step> steps;
size_t next_step;
// On the virtual clock, in milliseconds. Valid only once steps_started is set.
uint32_t step_due;
bool steps_started;

// Called as the virtual clock advances, also while the calibration's loop holds up the test's own
// code. It idles until the calibration page is open, then runs each queued step when it is due.
void step_hook()
{
    if (!steps_started) {
        if (PAGE_GetID() != PAGEID_CALIB)
            return;
        steps_started = true;
        step_due = CLOCK_getms();
        if (!steps.empty())
            step_due += steps[0].after_ms;
    }
    // Several steps can run in one call: a step with a delay of 0 follows the one before it at
    // once. The signed difference stays right when the clock wraps: due at 0xFFFFFFF0 and now 0x10
    // gives 32, so the step is due.
    while (next_step < steps.size() && (int32_t)(CLOCK_getms() - step_due) >= 0) {
        // The index moves on before the step is run, so a step that led back into the hook would
        // not be run twice.
        steps[next_step++].act();
        // Measured from now and not from the old due time, so a late step pushes back those after
        // it and the gaps between presses are never shorter than asked for.
        if (next_step < steps.size())
            step_due = CLOCK_getms() + steps[next_step].after_ms;
    }
}

void down(int key) { GUI_KeyDown(key, nullptr, 0); }
void up(int key) { GUI_KeyUp(key, nullptr, 0); }
// A press: the key down, then up 100 ms later.
void add_press(int key, uint32_t after = 150)
{
    // The key is captured by value, because the step runs long after add_press() has returned.
    steps.push_back({after, [key] { down(key); }});
    steps.push_back({100, [key] { up(key); }});
}
// Each letter is one key-down 30 ms after the step before, with no release. A stick moves by one
// notch per letter and stays there; five notches lead from the centre to an end.
void add_sticks(const char *stick_keys)
{
    for (const char *k = stick_keys; *k; k++) {
        int key = *k;
        steps.push_back({30, [key] { down(key); }});
    }
}

class Calibration : public Pages {
  protected:
    void SetUp() override
    {
        Pages::SetUp();
        steps.clear();
        next_step = 0;
        steps_started = false;
        // Set last, when the queue is empty and the flags are reset. Tests then add their steps
        // before calling Run().
        HEADLESS_StepHook = step_hook;
    }
    void TearDown() override
    {
        // Taken out before the base class cleans up, so that no remaining step can run on pages
        // being closed.
        HEADLESS_StepHook = nullptr;
        Pages::TearDown();
    }
    // Opens the calibration from the Sticks row; returns what it printed.
    std::string Run()
    {
        // Queue all steps before calling this. The Enter below comes back only when the
        // calibration ends, so the queue must contain the presses that end it.
        open_txcfg();
        go_to_row(ROW_STICKS);
        Model.fixed_id = 123;   // bound already: no binding dialog over the page
        PROTOCOL_Init(1);       // the radio running, as on the handset
        // Makes sure the radio really runs, since tests check afterwards that the calibration
        // stopped it.
        EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_STARTED);
        testing::internal::CaptureStdout();
        // The queued steps run inside this call.
        keys("Enter");
        // Leaves time for steps due after the end, such as the release of the last key, 100 ms
        // after its press.
        run_ms(500);
        return testing::internal::GetCapturedStdout();
    }
    static void expect_screen(const char *golden)
    {
        // With a delay of 0 the picture is taken in the same hook call as the step before, so it
        // shows the state that step has just checked.
        steps.push_back({0, [golden] {
            ASSERT_TRUE(HEADLESS_WritePBM("calib.pbm"));
            ExpectScreenMatchesGolden("calib.pbm", golden);
        }});
    }
};

// All four sticks to both ends and back to the centre.
// All four sticks to one end, the other and back to the centre, from
// wherever they start.
const char *const STICK_TRIP = "rrrrrrrrrrffffffffffrrrrr" "qqqqqqqqqqaaaaaaaaaaqqqqq"
                               "eeeeeeeeeeddddddddddeeeee" "wwwwwwwwwwsssssssssswwwww";

// Goes through all three states, checking the state and the screen 150 ms after each press is
// released.
TEST_F(Calibration, EnterMoveEnterExitKeepsTheNewExtremes)
{
    BootToMain();
    // A copy, to prove at the end that the extremes really changed.
    StickCalibration before = Transmitter.calibration[0];
    steps.push_back({150, [] { EXPECT_EQ(calibrate_state, CALIB_CENTRE); }});
    expect_screen("pages_calibrate_centre.pbm");
    add_press(KEY_RETURN);
    steps.push_back({150, [] { EXPECT_EQ(calibrate_state, CALIB_RECORD); }});
    expect_screen("pages_calibrate_record.pbm");
    add_sticks(STICK_TRIP);
    add_press(KEY_RETURN);
    steps.push_back({150, [] { EXPECT_EQ(calibrate_state, CALIB_DONE); }});
    expect_screen("pages_calibrate_done.pbm");
    add_press(KEY_ESCAPE);
    std::string out = Run();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    EXPECT_EQ(SelectedRow(), ROW_STICKS);
    // Zero is where each stick stood at the first Enter. Input 2 rests at its lower end and not in
    // the centre, hence its -10000; the trip with STICK_TRIP comes later and does not affect it.
    EXPECT_EQ(LinesStartingWith(out, "Input "), (std::vector<std::string>{
        "Input 1: Max: 10000 Min: -10000 Zero: 0",
        "Input 2: Max: 10000 Min: -10000 Zero: -10000",
        "Input 3: Max: 10000 Min: -10000 Zero: 0",
        "Input 4: Max: 10000 Min: -10000 Zero: 0",
    })) << out;
    EXPECT_EQ(Transmitter.calibration[0].max, 10000);
    EXPECT_EQ(Transmitter.calibration[0].min, -10000);
    EXPECT_NE(Transmitter.calibration[0].min, before.min);
    EXPECT_FALSE(PROTOCOL_State() & PROTOSTATE_STARTED);   // stays stopped
}

TEST_F(Calibration, EnterOnTheDoneMessageKeepsToo)
{
    BootToMain();
    add_press(KEY_RETURN);
    // Only the first stick moves, from the centre to one end. It never goes below the centre, so
    // the recorded minimum is 0.
    add_sticks("rrrrr");
    add_press(KEY_RETURN);
    add_press(KEY_RETURN);
    Run();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    EXPECT_EQ(Transmitter.calibration[0].max, 10000);
    EXPECT_EQ(Transmitter.calibration[0].min, 0);
}

struct Restore {
    const char *name;
    int enters;   // Enter presses before Exit: 0 on the first message, 1 while recording
};
class CalibrationRestore : public Calibration, public ::testing::WithParamInterface<Restore> {};

TEST_P(CalibrationRestore, ExitBeforeTheResultPutsTheOldCalibrationBack)
{
    // Section calibrate1 fills calibration[0]. Its values differ from what the sticks would
    // record, so old and new can be told apart.
    BootToMain(with_tx("[calibrate1]\n  max=9000\n  min=-9000\n  zero=100\n"));
    for (int i = 0; i < GetParam().enters; i++)
        add_press(KEY_RETURN);
    // Five notches up and four back: the stick passes 10000, beyond the old maximum of 9000, and
    // is left off centre.
    add_sticks("rrrrrffff");
    add_press(KEY_ESCAPE);
    std::string out = Run();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // The "Input" lines are printed only when a result is kept.
    EXPECT_EQ(LinesStartingWith(out, "Input ").size(), 0u);
    EXPECT_EQ(Transmitter.calibration[0].max, 9000);
    EXPECT_EQ(Transmitter.calibration[0].min, -9000);
    EXPECT_EQ(Transmitter.calibration[0].zero, 100);
    EXPECT_FALSE(PROTOCOL_State() & PROTOSTATE_STARTED);
}

INSTANTIATE_TEST_SUITE_P(States, CalibrationRestore,
    ::testing::Values(Restore{"FirstMessage", 0}, Restore{"Recording", 1}),
    [](const ::testing::TestParamInfo<Restore> &i) { return std::string(i.param.name); });

// Which buttons end the calibration, and how: the four buttons named are
// pressed one after another.
struct CalibKeys {
    const char *name;
    std::vector<int> presses;
    // True if the new calibration stays, false if the one from the file is put back.
    bool kept;
};
class CalibrationKeys : public Calibration, public ::testing::WithParamInterface<CalibKeys> {};

TEST_P(CalibrationKeys, EndTheCalibrationKeepingOrRestoring)
{
    BootToMain(with_tx("[calibrate1]\n  max=9000\n  min=-9000\n  zero=100\n"));
    for (int key : GetParam().presses)
        add_press(key);
    Run();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    EXPECT_EQ(SelectedRow(), ROW_STICKS);
    // No stick is moved here. A kept result still replaces the 9000 from the file, so the maximum
    // alone tells the two outcomes apart.
    EXPECT_EQ(Transmitter.calibration[0].max == 9000, !GetParam().kept);
}

const int L = KEY_LEFT, R = KEY_RIGHT, U = KEY_UP, D = KEY_DOWN, E = KEY_RETURN, X = KEY_ESCAPE;
// The result is kept exactly when two Enters came before the press that ends the calibration: {E,
// X} restores, {E, E, X} keeps. Arrow presses in between do not count as a step.
INSTANTIATE_TEST_SUITE_P(Presses, CalibrationKeys, ::testing::Values(
    CalibKeys{"Exit", {X}, false},
    CalibKeys{"EnterExit", {E, X}, false},
    CalibKeys{"EnterEnterExit", {E, E, X}, true},
    CalibKeys{"EnterEnterEnter", {E, E, E}, true},
    CalibKeys{"OthersDoNothing", {L, R, U, D, X}, false},
    CalibKeys{"OthersBetween", {E, L, D, E, U, R, E}, true}),
    [](const ::testing::TestParamInfo<CalibKeys> &i) { return std::string(i.param.name); });

// The Enter that opened the calibration does not start it; a button held
// when it ends does nothing on the page below; trims stay where they were.
TEST_F(Calibration, NoPressActsTwiceOrOnThePageBelow)
{
    BootToMain();
    int8_t trim = Model.trims[0].value[0];
    // 400 ms after the page opened, the Enter that opened it has had time to act again if it
    // could; the state must still be the first one.
    steps.push_back({400, [] {
        EXPECT_EQ(calibrate_state, CALIB_CENTRE);
        EXPECT_EQ(LabelText(&gui_objs.u.calibrate.msg),
                  "Center all \nsticks and knobs\nthen press ENT");
    }});
    add_press('R');   // a trim button
    add_press(KEY_RETURN);
    add_press(KEY_RETURN);
    // Pressed before the last Enter and released 400 ms after that Enter goes down, so it is still
    // held when the config page returns. If it acted there, the selection would move to row 2.
    steps.push_back({150, [] { down(KEY_DOWN); }});   // held across the end
    add_press(KEY_RETURN);
    steps.push_back({300, [] { up(KEY_DOWN); }});
    Run();
    // More time for a late key action to show before the row and the trim are checked.
    run_ms(300);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    EXPECT_EQ(SelectedRow(), ROW_STICKS);
    EXPECT_EQ(Model.trims[0].value[0], trim);
}

}  // namespace
