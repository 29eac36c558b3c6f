// The "Trims" page and the trim editor in-process: navigation tables, the
// step selector's order and texts, ignored buttons, Save and Exit.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/model.h"
#include "config/tx_record.h"
#include "inputs.h"
#include "mixer.h"
#include "page_objects.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "pages/128x64x1/trim_pages.h"
#include "target/common/emu/gui_state.h"
#include "trims.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// model1: trims 1-4 on the sticks with their trim buttons, step 10 ("1.0");
// trims 5 and 6 unused. The handset is in stick mode 2.
const char TRIMS_KEYS[] = "Enter Enter Down Down Down Down Enter";

struct Nav {
    const char *prep;
    const char *from;
    const char *key;
    const char *to;   // "" not checked
    PageID page;
};

void PrintTo(const Nav &n, std::ostream *os)
{
    *os << "\"" << n.prep << "\" " << n.from << " " << n.key;
}

void run_nav(const char *open, PageID page, const Nav &n)
{
    keys(open);
    ASSERT_EQ(PAGE_GetID(), page);
    keys(n.prep);
    ASSERT_EQ(DescribeSelected(), n.from) << "after \"" << n.prep << "\"";
    keys(n.key);
    EXPECT_EQ(PAGE_GetID(), n.page);
    if (n.to[0]) {
        EXPECT_EQ(DescribeSelected(), n.to);
    }
}

class TrimListNav : public Pages, public ::testing::WithParamInterface<Nav> {};
TEST_P(TrimListNav, KeyMovesSelectionOrActs)
{
    BootToMain();
    run_nav(TRIMS_KEYS, PAGEID_TRIM, GetParam());
}
const Nav trim_list_nav[] = {
    {"", "btn:AIL", "Down", "sel:1.0", PAGEID_TRIM},
    {"Down", "sel:1.0", "Down", "btn:THR", PAGEID_TRIM},   // trim 2: LEFT_V is the throttle
    {"Down", "sel:1.0", "Right", "sel:1.1", PAGEID_TRIM},
    {"Down", "sel:1.0", "Left", "sel:0.9", PAGEID_TRIM},
    {"", "btn:AIL", "Right", "btn:AIL", PAGEID_TRIM},
    {"", "btn:AIL", "Up", "sel:0.1", PAGEID_TRIM},   // wraps to trim 6's step
    {"", "btn:AIL", "Enter", "sel:AIL", PAGEID_TRIMEDIT},
    {"Down Down", "btn:THR", "Enter", "sel:THR", PAGEID_TRIMEDIT},
    {"", "btn:AIL", "Exit", "", PAGEID_MODELMNU},
    {"", "btn:AIL", "LongExit", "", PAGEID_MAIN},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrimListNav, ::testing::ValuesIn(trim_list_nav));

class TrimEditNav : public Pages, public ::testing::WithParamInterface<Nav> {};
TEST_P(TrimEditNav, KeyMovesSelectionOrChangesTheCopy)
{
    BootToMain();
    keys(TRIMS_KEYS);
    run_nav("Enter", PAGEID_TRIMEDIT, GetParam());
}
const Nav trim_edit_nav[] = {
    {"", "sel:AIL", "Down", "sel:1.0", PAGEID_TRIMEDIT},
    {"", "sel:AIL", "Up", "btn:Save", PAGEID_TRIMEDIT},
    {"Up", "btn:Save", "Up", "sel:None", PAGEID_TRIMEDIT},   // wraps to the switch
    {"", "sel:AIL", "Right", "sel:THR", PAGEID_TRIMEDIT},    // physical LEFT_V
    {"", "sel:AIL", "Left", "sel:None", PAGEID_TRIMEDIT},
    {"Down", "sel:1.0", "Right", "sel:1.1", PAGEID_TRIMEDIT},
    {"Down Down", "sel:TRIMRH-", "Right", "sel:TRIMRH+", PAGEID_TRIMEDIT},
    {"Down Down Down", "sel:TRIMRH+", "Left", "sel:TRIMRH-", PAGEID_TRIMEDIT},
    {"Down Down Down Down", "sel:None", "Right", "sel:AIL", PAGEID_TRIMEDIT},
    {"Up", "btn:Save", "Enter", "", PAGEID_TRIM},
    {"", "sel:AIL", "Exit", "", PAGEID_TRIM},
    {"", "sel:AIL", "LongExit", "", PAGEID_MAIN},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrimEditNav, ::testing::ValuesIn(trim_edit_nav));

// --------------------------------------------------------- step selector
struct Step {
    uint8_t code;
    int dir;
    uint8_t result;
    const char *text;
};
class StepSelector : public ::testing::TestWithParam<Step> {};
TEST_P(StepSelector, WalksTheCodesInTheirCyclicOrder)
{
    uint8_t code = GetParam().code;
    EXPECT_STREQ(PAGE_TrimStepSelect(&code, GetParam().dir), GetParam().text);
    EXPECT_EQ(code, GetParam().result);
}
INSTANTIATE_TEST_SUITE_P(Codes, StepSelector, ::testing::Values(
    Step{1, 0, 1, "0.1"}, Step{9, 1, 10, "1.0"}, Step{99, 0, 99, "9.9"}, Step{100, 0, 100, "10"},
    Step{190, 0, 190, "100"}, Step{190, 1, 190, "100"},          // the top stays
    Step{191, 0, 191, "On/Off"}, Step{191, -1, 191, "On/Off"},    // the bottom stays
    Step{191, 1, 192, "Toggle"}, Step{192, 1, 193, "Momentary"},
    Step{193, 1, 1, "0.1"}, Step{1, -1, 193, "Momentary"},
    Step{0, 0, 193, "Momentary"},                                 // 0 is shown and kept as 193
    Step{10, 2, 15, "1.5"}, Step{10, -2, 5, "0.5"}, Step{189, 2, 190, "100"},
    Step{250, 0, 57, "5.7"}));

TEST_F(Pages, StepCodeZeroBecomesMomentaryOnceTheListShowsIt)
{
    BootToMain();
    Model.trims[4].step = 0;
    keys(TRIMS_KEYS);
    EXPECT_EQ(Model.trims[4].step, TRIM_MOMENTARY);
    ExpectGolden("pages_trims.pbm");
}

TEST_F(Pages, StepInTheListActsOnTheModelAtOnce)
{
    BootToMain();
    keys(TRIMS_KEYS);
    keys("Down Right Right");   // trim 1: 1.0 -> 1.2
    EXPECT_EQ(Model.trims[0].step, 12);
    keys("Exit");
    EXPECT_EQ(Model.trims[0].step, 12);
}

// ----------------------------------------------------------- the editor
TEST_F(Pages, IgnoredButtonsAreNeverOffered)
{
    BootToMain();
    // Buttons 6 (TRIMLH+), 8 (TRIMRH+) and 9 (Left) are not on this handset.
    Transmitter.ignore_buttons = (1u << 6) | (1u << 8) | (1u << 9);
    keys(TRIMS_KEYS);
    keys("Enter Down Down");   // "Trim -": TRIMRH- (7)
    ASSERT_EQ(DescribeSelected(), "sel:TRIMRH-");
    keys("Right");
    EXPECT_EQ(DescribeSelected(), "sel:Right");   // 10: over 8 and 9
    keys("Left Left");
    EXPECT_EQ(DescribeSelected(), "sel:TRIMLH-");   // 5: over 6
    for (int i = 0; i < 8; i++)
        keys("Left");
    EXPECT_EQ(DescribeSelected(), "sel:None");
    keys("Down");   // "Trim +": TRIMRH+ is ignored but was the trim's; up goes to 10
    keys("Right");
    EXPECT_EQ(DescribeSelected(), "sel:Right");
    for (int i = 0; i < 6; i++)
        keys("Right");
    EXPECT_EQ(DescribeSelected(), "sel:Exit");   // 14, the last: stays
    Transmitter.ignore_buttons = 1u << 14;
    keys("Right");
    EXPECT_EQ(DescribeSelected(), "sel:Exit");
    keys("Left");
    EXPECT_EQ(DescribeSelected(), "sel:Enter");
    keys("Right");
    EXPECT_EQ(DescribeSelected(), "sel:Enter");   // nothing unmarked above: stays
}

TEST_F(Pages, ExitLeavesTheTrimAsItWas)
{
    BootToMain();
    Trim before = Model.trims[0];
    keys(TRIMS_KEYS);
    keys("Enter Right Down Right Down Left Down Left Down Right");
    ExpectGolden("pages_trim_edit.pbm");
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(memcmp(&Model.trims[0], &before, sizeof(Trim)), 0);
}

TEST_F(Pages, SaveStoresAllFieldsAndTheTrimButtonsActAtOnce)
{
    BootToMain();
    keys(TRIMS_KEYS);
    // Trim 1: input THR (physical LEFT_V), step 1.1, Trim - Down, Trim + Up,
    // switch FMODE0.
    keys("Enter Right Down Right Down Right Right Right Right Down Right Right Right Right");
    keys("Down Right Right Right Right Right Right Right");
    ASSERT_EQ(DescribeSelected(), "sel:FMODE0");
    keys("Up Up Up Up Up Enter");   // Save
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
    const Trim &t = Model.trims[0];
    EXPECT_EQ(t.src, INP_ELEVATOR);   // LEFT_V, shown as THR in stick mode 2
    EXPECT_EQ(t.step, 11);
    EXPECT_EQ(t.neg, BUT_DOWN);
    EXPECT_EQ(t.pos, BUT_UP);
    EXPECT_EQ(t.sw, INP_FMOD0);
    // On the main page Up and Down are this trim's buttons now.
    keys("LongExit");
    run_ms(200);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    int8_t before = *MIXER_GetTrim(0);
    keys("Up Up");
    EXPECT_EQ(*MIXER_GetTrim(0), before + 2);
    keys("Down");
    EXPECT_EQ(*MIXER_GetTrim(0), before + 1);
}

TEST_F(Pages, MovingAStickChoosesTheInputAndASwitchTheSwitch)
{
    BootToMain();
    keys(TRIMS_KEYS);
    keys("Enter");
    char key[2] = {'q', 0};   // physical input 2 (LEFT_V): the throttle in mode 2
    for (int i = 0; i < 5; i++) {
        GUI_KeyDown(key[0], key, 0);
        GUI_KeyUp(key[0], key, 0);
    }
    run_ms(200);
    EXPECT_EQ(DescribeSelected(), "sel:THR");
    EXPECT_EQ(pagemem.u.trim_page.trim.src, INP_ELEVATOR);
    keys("Up Up");   // over "Save" to the switch row
    ASSERT_EQ(DescribeSelected(), "sel:None");
    GUI_KeyDown('z', "z", 0);   // the flight-mode switch
    GUI_KeyUp('z', "z", 0);
    run_ms(200);
    EXPECT_EQ(DescribeSelected(), "sel:FMODE1");
}

}  // namespace
