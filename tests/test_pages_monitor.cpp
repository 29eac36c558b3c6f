// The channel monitor and the range test in-process: which bars each view
// shows and their values, the view keys, the bounded bar count, and the
// range test's power on VUZE and on protocols that cannot lower it.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/model.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "page_objects.h"
#include "page_test.h"
#include "pages/128x64x1/chantest_page.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "pages/128x64x1/range_page.h"
#include "protocol/protocol.h"
#include "target/common/emu/gui_state.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// Shorthands for the page state the tests look into. Each is read here only while its own page is
// open.
#define CP (pagemem.u.chantest_page)
#define RP (pagemem.u.range_page)

// Key paths from the main page. Both go through the same menu, where the range test lies two rows
// below the monitor, so a new menu row above either one shifts its count of "Down".
const char CHANMON_KEYS[] = "Enter Down Enter Down Enter";
const char RANGE_KEYS[] = "Enter Down Enter Down Down Down Enter";

// Joins the sources of the shown bars in order, so one string comparison checks their number,
// order and names. Names may hold spaces themselves ("SW A0"), so the result cannot be split back
// into bars.
std::string bar_names()
{
    std::string s;
    char name[INPUT_NAME_LEN];
    for (int n = 0; n < CP.num_bars; n++)
        s += std::string(n ? " " : "") + INPUT_SourceName(name, CP.source[n]);
    return s;
}

// Sends n down and up pairs of a keyboard key straight to the GUI, unlike keys(), which takes
// handset button names. The handset runs only after the last pair, so the tests see the final
// stick position and not the steps between.
void step_key(char key, int n)
{
    char text[2] = {key, 0};
    for (int i = 0; i < n; i++) {
        GUI_KeyDown(key, text, 0);
        GUI_KeyUp(key, text, 0);
    }
    run_ms(200);
}

// --------------------------------------------------------- navigation
struct MonNav {
    // Pressed once the page is open, before the key under test; empty when the case starts from
    // the fresh page.
    const char *prep;
    const char *key;
    // Compared, like first_row, only when the case ends on the monitor; in the rows that leave the
    // page both values are ignored.
    monitor_type view;   // the view after the key
    int first_row;       // the list's first row after the key
    PageID page;
};
// googletest finds this by argument-dependent lookup and names a failing case by its keys instead
// of dumping the struct's bytes.
void PrintTo(const MonNav &n, std::ostream *os)
{
    *os << "\"" << n.prep << "\" " << n.key;
}
class MonitorNav : public Pages, public ::testing::WithParamInterface<MonNav> {};
TEST_P(MonitorNav, KeySwitchesViewScrollsOrLeaves)
{
    BootToMain();
    keys(CHANMON_KEYS);
    ASSERT_EQ(PAGE_GetID(), PAGEID_CHANMON);
    keys(GetParam().prep);
    keys(GetParam().key);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    if (GetParam().page == PAGEID_CHANMON) {
        EXPECT_EQ(CP.type, GetParam().view);
        EXPECT_EQ(GUI_ScrollableCurrentRow(&gui_objs.u.chantest.scrollable), GetParam().first_row);
    }
}
const MonNav monitor_nav[] = {
    {"", "Right", MONITOR_RAWINPUT, 0, PAGEID_CHANMON},
    {"", "Left", MONITOR_MIXEROUTPUT, 0, PAGEID_CHANMON},   // already the mixer view
    {"Right", "Left", MONITOR_MIXEROUTPUT, 0, PAGEID_CHANMON},
    {"Right", "Right", MONITOR_RAWINPUT, 0, PAGEID_CHANMON},   // already the stick view
    {"Right", "Down", MONITOR_RAWINPUT, 1, PAGEID_CHANMON},    // 7 rows: scrolls
    {"Right Down", "Up", MONITOR_RAWINPUT, 0, PAGEID_CHANMON},
    {"", "Down", MONITOR_MIXEROUTPUT, 0, PAGEID_CHANMON},      // 4 rows all shown
    {"", "Enter", MONITOR_MIXEROUTPUT, 0, PAGEID_CHANMON},
    {"", "Exit", MONITOR_MIXEROUTPUT, 0, PAGEID_TXMENU},
    {"Right", "LongExit", MONITOR_MIXEROUTPUT, 0, PAGEID_MAIN},
};
INSTANTIATE_TEST_SUITE_P(Cases, MonitorNav, ::testing::ValuesIn(monitor_nav));

struct RangeNav {
    const char *prep;
    const char *key;
    // 1 when the test should be running after the key, which is judged by the model's power.
    int testing;
    PageID page;
};
void PrintTo(const RangeNav &n, std::ostream *os)
{
    *os << "\"" << n.prep << "\" " << n.key;
}
class RangeKeys : public Pages, public ::testing::WithParamInterface<RangeNav> {};
TEST_P(RangeKeys, EnterTogglesTheTestAndLeavingEndsIt)
{
    BootToMain();
    keys(RANGE_KEYS);
    ASSERT_EQ(PAGE_GetID(), PAGEID_RANGE);
    keys(GetParam().prep);
    keys(GetParam().key);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    // The power is checked on whatever page the case ends, so the rows that leave also show that
    // leaving brought back 150mW.
    EXPECT_EQ(Model.tx_power, GetParam().testing ? TXPOWER_100uW : TXPOWER_150mW);
}
const RangeNav range_nav[] = {
    {"", "Enter", 1, PAGEID_RANGE},
    {"Enter", "Enter", 0, PAGEID_RANGE},
    {"", "LongEnter", 1, PAGEID_RANGE},   // on the release
    {"", "Up", 0, PAGEID_RANGE},
    {"Enter", "Down", 1, PAGEID_RANGE},
    {"Enter", "Exit", 0, PAGEID_TXMENU},
    {"Enter", "LongExit", 0, PAGEID_MAIN},
};
INSTANTIATE_TEST_SUITE_P(Cases, RangeKeys, ::testing::ValuesIn(range_nav));

// ---------------------------------------------------------------- views
TEST_F(Pages, MixerViewShowsTheChannelsWithATemplate)
{
    BootToMain();
    // Cleared first so that only the five channels set below can give bars, whatever the loaded
    // model uses.
    memset(Model.templates, MIXERTEMPLATE_NONE, sizeof(Model.templates));
    for (int ch = 0; ch < 4; ch++)
        Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
    Model.templates[NUM_OUT_CHANNELS] = MIXERTEMPLATE_EXPO_DR;   // Virt1
    keys(CHANMON_KEYS);
    EXPECT_EQ(bar_names(), "Ch1 Ch2 Ch3 Ch4 Virt1");
    // Two bars share a row and an odd one takes a row of its own: 5 bars make 3 rows.
    EXPECT_EQ(gui_objs.u.chantest.scrollable.item_count, 3);
    strcpy(Model.virtname[0], "Pitch");
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    EXPECT_EQ(bar_names(), "Ch1 Ch2 Ch3 Ch4 Pitch");
}

TEST_F(Pages, StickViewLeavesOutAbsentInputsAndPutsTrainerInputsFirst)
{
    BootToMain();
    keys(CHANMON_KEYS);
    keys("Right");
    EXPECT_EQ(bar_names(), "AIL ELE THR RUD HOLD0 HOLD1 FMODE0 FMODE1 SW A0 SW A1 SW A2 SW B0 "
                           "SW B1 SW B2");
    // Bits 9 to 14 are set, six in all, one for each switch position from SW A0 to SW B2 that goes
    // missing from the list below.
    Transmitter.ignore_src = 0x7E00;   // no extra switches
    // The mode sits in the top two bits and the count in the low six.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 4;
    // Going to the other view and back makes the page build its bar list again from the changed
    // settings.
    keys("Left Right");
    EXPECT_EQ(bar_names(), "PPM1 PPM2 PPM3 PPM4 AIL ELE THR RUD HOLD0 HOLD1 FMODE0 FMODE1");
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 4;   // trainer inputs only in "Extend"
    keys("Left Right");
    // The count is still 4, but the mode now keeps the trainer inputs out: the 12 bars from before
    // less 4.
    EXPECT_EQ(CP.num_bars, 8);
}

// num_ppmin holds 6 bits of count: only 8 trainer inputs exist, and the
// page holds 22 bars.
TEST_F(Pages, BarCountIsBoundedWhateverTheTrainerCountSays)
{
    BootToMain();
    Model.num_ppmin = 0xFF;   // "Extend", 63 inputs
    keys(CHANMON_KEYS);
    keys("Right");
    // 8 trainer inputs and 14 of the handset's own give 22 bars, in 11 rows. The two source checks
    // pin the seam between the groups, at index 7 and 8.
    EXPECT_EQ(CP.num_bars, MAX_PPM_IN_CHANNELS + NUM_TX_INPUTS);
    EXPECT_EQ(CP.source[MAX_PPM_IN_CHANNELS - 1], SRC_FIRST_PPM + 7);
    EXPECT_EQ(CP.source[MAX_PPM_IN_CHANNELS], INP_AILERON);
    EXPECT_EQ(gui_objs.u.chantest.scrollable.item_count, 11);
    // One press more than there are rows, so the list must stop at its end rather than scroll past
    // it.
    for (int i = 0; i < 12; i++)
        keys("Down");
    run_ms(300);
    ExpectGolden("pages_chanmon_stick_end.pbm");
    memset(Model.templates, MIXERTEMPLATE_SIMPLE, sizeof(Model.templates));
    keys("Left");
    EXPECT_EQ(CP.num_bars, NUM_CHANNELS);
}

TEST_F(Pages, BarsFollowTheStickAndTheChannelsBeyondTheBarRange)
{
    BootToMain();
    keys(CHANMON_KEYS);
    step_key('r', 5);   // the aileron stick to full deflection
    run_ms(200);
    // pctvalue is indexed by bar, not by channel or source: the aileron is bar 1 in the mixer view
    // and bar 0 in the stick view.
    EXPECT_EQ(CP.pctvalue[1], 100);   // Ch2: aileron
    keys("Right");
    EXPECT_EQ(CP.pctvalue[0], 100);   // AIL
    // The bar gets its value through this callback, which has to agree with pctvalue.
    EXPECT_EQ(gui_objs.u.chantest.bar[0].CallBack(gui_objs.u.chantest.bar[0].cb_data), 100);
    // End points at 150 %: the value reads 150, the bar stops at its end.
    keys("Left");
    // The stick is still at full deflection from step_key, so 100 scaled by 150 % gives 150.
    Model.limits[1].servoscale = 150;   // the end points stay at 150 %
    run_ms(300);
    EXPECT_EQ(CP.pctvalue[1], 150);
    ExpectGolden("pages_chanmon_mixer_150.pbm");
}

// ------------------------------------------------------------ range test
TEST_F(Pages, RangeTestOnVuzeShowsBothPowersAndRestoresOnLeaving)
{
    BootToMain();
    // Differs from the 150mW the other cases start with, so a fixed value in the label or in the
    // restoring would fail here.
    Model.tx_power = TXPOWER_100mW;
    keys(RANGE_KEYS);
    ExpectGolden("pages_range_start.pbm");
    keys("Enter");
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    EXPECT_STREQ((const char *)gui_objs.u.range.label.cb_data,
                 "Power reduced to 100uW\nfrom 100mW\nPress ENT to stop test.");
    ExpectGolden("pages_range_testing.pbm");
    keys("Exit");
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
}

TEST_F(Pages, PowerOffDuringTheTestSavesTheUsualPower)
{
    BootToMain();
    keys(RANGE_KEYS);
    keys("Enter");
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    // The page stays open, so it is this call, and not leaving the page, that must end the test
    // and put the power back.
    PAGE_Test();   // what power-off does before saving
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_EQ(RP.testing, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    EXPECT_STREQ((const char *)gui_objs.u.range.label.cb_data, "Press ENT to start test.");
}

struct NoRange {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    Protocols protocol;
    TxPower power;
    int amplifier;   // the module has a power amplifier
};
class RangeImpossible : public Pages, public ::testing::WithParamInterface<NoRange> {};
TEST_P(RangeImpossible, SaysSoAndEnterDoesNothing)
{
    BootToMain();
    Model.protocol = GetParam().protocol;
    Model.tx_power = GetParam().power;
    if (!GetParam().amplifier)
        Transmitter.module_poweramp = 0;
    keys(RANGE_KEYS);
    EXPECT_STREQ((const char *)gui_objs.u.range.label.cb_data, "No range test possible.");
    // Both kinds of press start the test where it is possible, as the RangeKeys cases show; here
    // neither may touch the power.
    keys("Enter LongEnter");
    EXPECT_EQ(Model.tx_power, GetParam().power);
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
}
// The last row has the protocol and power with which the test does start elsewhere, so only the
// absent amplifier can rule it out.
INSTANTIATE_TEST_SUITE_P(Cases, RangeImpossible, ::testing::Values(
    NoRange{"None", PROTOCOL_NONE, TXPOWER_150mW, 1},
    NoRange{"PPM", PROTOCOL_PPM, TXPOWER_10mW, 1},               // no RF module
    NoRange{"Vuze100uW", PROTOCOL_VUZE, TXPOWER_100uW, 1},       // already the lowest
    NoRange{"VuzeWithoutAmplifier", PROTOCOL_VUZE, TXPOWER_150mW, 0}),
    [](const ::testing::TestParamInfo<NoRange> &i) { return std::string(i.param.name); });

TEST_F(Pages, RangePageNotPossibleGolden)
{
    BootToMain();
    // Set before the page opens, so the picture shows what the page draws on entry, with no key
    // pressed on it.
    Model.protocol = PROTOCOL_NONE;
    keys(RANGE_KEYS);
    ExpectGolden("pages_range_impossible.pbm");
}

}  // namespace
