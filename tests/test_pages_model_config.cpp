// The model setup's sub-pages in-process: the helicopter swash, the
// protocol's options (whatever the loaded protocol's option list holds) and
// the trainer input in its three modes; where each key leads, what each row
// changes in the model, and the screens.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/model.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "model_pages.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

using namespace pagetest;
using modelpages::Cell;
using modelpages::Repeat;

namespace {

// Points at the list shared by the swash, options and trainer pages, so the helpers below describe
// whichever of these sub-pages is open. On the model setup page itself they do not apply.
guiScrollable_t *List() { return &gui_objs.u.modelcfg.scrollable; }
int SelectedRow() { return modelpages::Selected(List()).row; }

// The value row shows (the row must be built).
std::string Value(int row)
{
    // The row must be on screen to have an object. The type check comes before the cast because
    // ValueCB and cb_data exist only in a text selector.
    guiObject_t *o = GUI_GetScrollableObj(List(), row, 0);
    if (!o || o->Type != TextSelect)
        return "<row not built>";
    guiTextSelect_t *s = (guiTextSelect_t *)o;
    // A direction of 0 asks the callback for the text without stepping the value, so reading a row
    // leaves the model as it was.
    return s->ValueCB(o, 0, s->cb_data);
}

std::string Label(int row)
{
    // Labels are stored by screen position, not by list row: with row 5 at the top, row 7 uses
    // label[2]. Rows scrolled out either way are rejected before the array is indexed.
    int rel = row - GUI_ScrollableCurrentRow(List());
    if (rel < 0 || rel >= GUI_ScrollableVisibleRows(List()))
        return "<row not built>";
    guiLabel_t *l = &gui_objs.u.modelcfg.label[rel];
    // A label without a callback carries its text directly in cb_data.
    return l->strCallback ? l->strCallback(&l->header, l->cb_data) : (const char *)l->cb_data;
}

// Base for the sub-page tests. Open starts from the main page with the File row selected, so each
// key string to a sub-page counts its Downs from there.
class SubPages : public PageTest {
  protected:
    // The model setup page of slot 1, then keys to a sub-page.
    void Open(const std::string &to, std::function<void(const std::string &)> prepare = nullptr)
    {
        BootToMain(prepare);
        keys("Enter Enter Enter");
        // A fatal assertion in a helper returns from the helper only, which is why tests check the
        // page again after Open.
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
        Keys(to);
    }
    void Keys(const std::string &seq) { keys(Repeat(seq)); }
};

// ----------------------------------------------------------------- swash
enum { SWASHTYPE, ELEINV, AILINV, COLINV, ELEMIX, AILMIX, COLMIX, SWASH_ROWS };
// The type row is three below File. Enter opens the swash page only because the model in slot 1 is
// a helicopter.
const char *const TO_SWASH = "Down*3 Enter";

// From the sub-page as it opens (its first row selected), keys lead to a
// page and, on the sub-page, a selected row.
struct RowNav {
    const char *name;
    const char *to;      // from the model setup page to the sub-page
    PageID sub;
    const char *keys;
    PageID page;
    // Compared only when the keys end on the sub-page. Cases that leave it carry -1, which is not
    // looked at.
    int row;
};

class SubPageNav : public SubPages, public ::testing::WithParamInterface<RowNav> {};

TEST_P(SubPageNav, KeyLeadsTo)
{
    Open(GetParam().to);
    ASSERT_EQ(PAGE_GetID(), GetParam().sub);
    EXPECT_EQ(SelectedRow(), 0);
    Keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    // After leaving the sub-page its list is no longer the one on screen, so the selected row is
    // checked only while still there.
    if (GetParam().page == GetParam().sub) {
        EXPECT_EQ(SelectedRow(), GetParam().row);
    }
}

const char *const TO_OPTIONS = "Down*6 Enter";
const char *const TO_CHANNEL = "Down*5 Right Enter";
// From "None", Right steps the PPM row through Channel, Stick and Extend, so three Rights select
// Extend where TO_CHANNEL needs one.
const char *const TO_EXTEND = "Down*5 Right*3 Enter";
const PageID SW = PAGEID_TYPECFG, OP = PAGEID_PROTOCFG, TR = PAGEID_TRAINCFG, MO = PAGEID_MODEL;

// The key counts follow from the row counts. Channel mode has 11 rows (0 to 10), so ten Downs
// reach PPM8 and the eleventh wraps to 0. Extend mode has three rows and wraps on the third Down.
// The first field becomes the test's name, so it must be unique and a plain identifier.
INSTANTIATE_TEST_SUITE_P(Table, SubPageNav, ::testing::Values(
    RowNav{"SwashDownToEleInv", TO_SWASH, SW, "Down", SW, ELEINV},
    RowNav{"SwashDownToColMix", TO_SWASH, SW, "Down*6", SW, COLMIX},
    RowNav{"SwashDownFromTheLastWraps", TO_SWASH, SW, "Down*7", SW, SWASHTYPE},
    RowNav{"SwashUpFromTheFirstWraps", TO_SWASH, SW, "Up", SW, COLMIX},
    RowNav{"SwashLeftRightStay", TO_SWASH, SW, "Down Right Left", SW, ELEINV},
    RowNav{"SwashEnterOnTypeStays", TO_SWASH, SW, "Enter", SW, SWASHTYPE},
    RowNav{"SwashEnterOnAnInversionStays", TO_SWASH, SW, "Down*2 Enter", SW, AILINV},
    RowNav{"SwashExitBackToModelSetup", TO_SWASH, SW, "Exit", MO, -1},
    RowNav{"SwashLongExitToMain", TO_SWASH, SW, "Down LongExit", PAGEID_MAIN, -1},
    // VUZE's single option: Up and Down stay on it.
    RowNav{"OptionsDownStays", TO_OPTIONS, OP, "Down", OP, 0},
    RowNav{"OptionsUpStays", TO_OPTIONS, OP, "Up", OP, 0},
    RowNav{"OptionsRightLeftStay", TO_OPTIONS, OP, "Right Left", OP, 0},
    RowNav{"OptionsEnterStays", TO_OPTIONS, OP, "Enter", OP, 0},
    RowNav{"OptionsExitBackToModelSetup", TO_OPTIONS, OP, "Exit", MO, -1},
    RowNav{"OptionsLongExitToMain", TO_OPTIONS, OP, "LongExit", PAGEID_MAIN, -1},
    RowNav{"TrainerDownToDeltaPw", TO_CHANNEL, TR, "Down", TR, 1},
    RowNav{"TrainerDownScrollsToPpm8", TO_CHANNEL, TR, "Down*10", TR, 10},
    RowNav{"TrainerDownFromPpm8Wraps", TO_CHANNEL, TR, "Down*11", TR, 0},
    RowNav{"TrainerUpFromTheFirstWraps", TO_CHANNEL, TR, "Up", TR, 10},
    RowNav{"TrainerEnterOnTheSwitchStays", TO_CHANNEL, TR, "Down*2 Enter", TR, 2},
    RowNav{"TrainerEnterOnAnInputStays", TO_CHANNEL, TR, "Down*3 Enter", TR, 3},
    RowNav{"TrainerExitBackToModelSetup", TO_CHANNEL, TR, "Down Exit", MO, -1},
    RowNav{"ExtendDownToNumChannels", TO_EXTEND, TR, "Down*2", TR, 2},
    RowNav{"ExtendDownFromTheLastWraps", TO_EXTEND, TR, "Down*3", TR, 0},
    RowNav{"ExtendUpFromTheFirstWraps", TO_EXTEND, TR, "Up", TR, 2},
    RowNav{"ExtendExitBackToModelSetup", TO_EXTEND, TR, "Exit", MO, -1}),
    [](const ::testing::TestParamInfo<RowNav> &info) { return std::string(info.param.name); });

TEST_F(SubPages, SwashRowsEditTheirFields)
{
    Open(TO_SWASH);
    EXPECT_EQ(Value(SWASHTYPE), "None");
    EXPECT_EQ(Value(ELEMIX), "60");
    ExpectGolden("pages_model_swash.pbm");
    Keys("Right");
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    EXPECT_EQ(Value(SWASHTYPE), "120");
    Keys("Right*6");
    EXPECT_EQ(Value(SWASHTYPE), "90");
    // Each inversion row owns one bit: Right sets it, Left clears it, Enter toggles.
    const struct { int row; uint8_t bit; } inv[] = {{ELEINV, 1}, {AILINV, 2}, {COLINV, 4}};
    // The whole field is compared with one bit, so each pass has to leave it at 0 for the next
    // row.
    for (const auto &c : inv) {
        Keys("Down");
        ASSERT_EQ(SelectedRow(), c.row);
        Keys("Right");
        EXPECT_EQ(Model.swash_invert, c.bit) << c.row;
        EXPECT_EQ(Value(c.row), "Inverted");
        Keys("Enter");
        EXPECT_EQ(Model.swash_invert, 0) << c.row;
        EXPECT_EQ(Value(c.row), "Normal");
        // Enter sets the bit again first, so that Left has something to clear.
        Keys("Enter Left");
        EXPECT_EQ(Model.swash_invert, 0) << c.row;
    }
    // Each mix row owns one entry: ELE 1, AIL 0, COL 2.
    const struct { int row; int entry; } mix[] = {{ELEMIX, 1}, {AILMIX, 0}, {COLMIX, 2}};
    // The first Down here leaves the last inversion row, so both tables must stay in screen order.
    for (const auto &c : mix) {
        Keys("Down");
        ASSERT_EQ(SelectedRow(), c.row);
        Keys("Left");
        EXPECT_EQ(Model.swashmix[c.entry], 59) << c.row;
        EXPECT_EQ(Value(c.row), "59");
    }
    // Editing the other two mixes must not have touched the elevator entry.
    EXPECT_EQ(Model.swashmix[1], 59);
    press("Right", 1000);   // large steps of 5 while held
    EXPECT_GT(Model.swashmix[2], 60);
    // Steps of 5 from 59 give 64, 69 and so on, which keep the remainder 4. A single step mixed in
    // would change it.
    EXPECT_EQ(Model.swashmix[2] % 5, 4);
    press("Right", 3000);
    // Steps of 5 from 59 reach 99 and would next give 104, so landing on 100 shows that the
    // overshoot is cut to the limit.
    EXPECT_EQ(Model.swashmix[2], 100);
}

TEST_F(SubPages, SwashPageOfAPlaneHasOnlyItsHeader)
{
    Open("");
    Model.type = MODELTYPE_PLANE;
    // Pushed directly because Enter on a plane's type row does not open this page.
    PAGE_PushByID(PAGEID_TYPECFG, 0);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    Keys("Right Down Enter");
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TYPECFG);
}

// ------------------------------------------------------ protocol options

TEST_F(SubPages, OptionPageListsEveryOptionWithItsValuesAndRange)
{
    Open(TO_OPTIONS);
    ASSERT_EQ(PAGE_GetID(), PAGEID_PROTOCFG);
    // Expectations are built from the running protocol's own list, so the test does not depend on
    // option names or ranges.
    const char *const *opts = PROTOCOL_GetOptions();
    int count = PROTOCOL_OptionCount(opts);
    ASSERT_GE(count, 1);
    EXPECT_EQ(List()->item_count, count);
    ExpectGolden("pages_model_protocol.pbm");
    for (int k = 0; k < count; k++) {
        struct ProtoOption opt;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, k, &opt));
        // Scrolls row k into view, which Label and Value need, and returns its object so it can be
        // selected without counting Downs.
        guiObject_t *o = GUI_ShowScrollableRowCol(List(), k, 0);
        ASSERT_TRUE(o);
        GUI_SetSelected(o);
        EXPECT_EQ(Label(k), opt.name);
        // The number of values the row can take: 0 to 10 in steps of 2 gives 10 / 2 + 1 = 6. One
        // press more than that reaches the end from any start and also shows that the row does not
        // wrap.
        int span = opt.numeric ? (opt.max - opt.min) / opt.step + 1 : opt.count;
        Keys("Left*" + std::to_string(span + 1));
        std::string low = opt.numeric ? std::to_string(opt.min) : opt.values[0];
        EXPECT_EQ(Value(k), low) << opt.name;
        // A numeric option stores the number itself, a named one the index of its name.
        EXPECT_EQ(Model.proto_opts[k], opt.numeric ? opt.min : 0);
        Keys("Right*" + std::to_string(span + 1));
        std::string high = opt.numeric ? std::to_string(opt.max) : opt.values[opt.count - 1];
        EXPECT_EQ(Value(k), high) << opt.name;
        EXPECT_EQ(Model.proto_opts[k], opt.numeric ? opt.max : opt.count - 1);
        // Every value name in order.
        if (!opt.numeric) {
            Keys("Left*" + std::to_string(span));
            for (int v = 0; v < opt.count; v++) {
                EXPECT_EQ(Value(k), opt.values[v]);
                Keys("Right");
            }
        }
    }
    // Slots past the last option must stay 0 after all this stepping.
    for (int k = count; k < NUM_PROTO_OPTS; k++)
        EXPECT_EQ(Model.proto_opts[k], 0);
}

TEST_F(SubPages, ChangedOptionReachesTheProtocolAtOnce)
{
    Open(TO_OPTIONS);
    // The protocol must be stopped at first, since the test recognises a restart by this flag
    // turning on.
    ASSERT_EQ(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
    Keys("Exit");   // no change: the protocol is not told
    EXPECT_EQ(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
    // Exit returned to the protocol row, so Enter reopens the options. Right then moves Telemetry
    // from On (0) to Off (1).
    Keys("Enter Right");
    // VUZE restarts with the changed option.
    EXPECT_NE(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
}

TEST_F(SubPages, OptionValueBeyondItsRangeIsShownClampedAndNotChanged)
{
    Open(TO_OPTIONS);
    // Written straight to the model, because the keys stop at the end of the range.
    Model.proto_opts[0] = 99;
    // Rebuilds the page with the new value. Only the displayed text is clamped; the stored 99
    // stays until the user steps it.
    PAGE_ChangeByID(PAGEID_PROTOCFG, 0);
    struct ProtoOption opt;
    ASSERT_TRUE(PROTOCOL_GetOption(PROTOCOL_GetOptions(), 0, &opt));
    std::string last = opt.numeric ? std::to_string(opt.max) : opt.values[opt.count - 1];
    EXPECT_EQ(Value(0), last);
    EXPECT_EQ(Model.proto_opts[0], 99);
}

TEST_F(SubPages, OptionPageOfAProtocolWithoutOptionsIsEmpty)
{
    // One Left from VUZE selects protocol "None".
    Open("Down*6 Left");
    ASSERT_EQ(Model.protocol, PROTOCOL_NONE);
    Keys("Enter");   // no options: nothing to open
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    PAGE_PushByID(PAGEID_PROTOCFG, 0);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
}

// --------------------------------------------------------------- trainer
enum { CENTERPW, DELTAPW, TRAINSW, PPM1, PPM8 = PPM1 + 7 };
// The third row holds the trainer switch in the channel and stick modes, but the channel count in
// Extend mode.
#define NUMPPM TRAINSW

TEST_F(SubPages, TrainerChannelModeRows)
{
    Open("Down*5 Right Enter");   // "Channel"
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    EXPECT_EQ(SelectedRow(), CENTERPW);
    ExpectGolden("pages_model_trainer_channel.pbm");
    EXPECT_EQ(Label(CENTERPW), "Center PW");
    EXPECT_EQ(Value(CENTERPW), "1500");
    Keys("Right");
    EXPECT_EQ(Model.ppmin_centerpw, 1510);
    press("Right", 3000);
    EXPECT_EQ(Model.ppmin_centerpw, 1800);
    Keys("Down Left*40");
    EXPECT_EQ(Model.ppmin_deltapw, 100);
    Keys("Down");
    EXPECT_EQ(Label(TRAINSW), "Trainer Sw");
    EXPECT_EQ(Value(TRAINSW), "None");
    Keys("Right");
    EXPECT_EQ(Model.train_sw, INP_AILERON);
    Keys("Enter");   // inverts
    EXPECT_EQ(Model.train_sw, INP_AILERON | SRC_INV);
    EXPECT_EQ(Value(TRAINSW), "!AIL");
    // PPM1-7 drive channels 1-7 (the model has seven), PPM8 none.
    Keys("Down");
    EXPECT_EQ(Label(PPM1), "PPM1");
    EXPECT_EQ(Value(PPM1), "Ch1");
    Keys("Left");
    // The map counts channels from 0 and uses -1 for none, so Ch1 is stored as 0 and one Left
    // clears it. A second Left stays at -1.
    EXPECT_EQ(Model.ppm_map[0], -1);
    EXPECT_EQ(Value(PPM1), "None");
    Keys("Left");
    EXPECT_EQ(Model.ppm_map[0], -1);
    Keys("Down*7");
    EXPECT_EQ(SelectedRow(), PPM8);
    EXPECT_EQ(Label(PPM8), "PPM8");
    EXPECT_EQ(Value(PPM8), "None");
    Keys("Right*20");
    // From -1, twenty Rights pass 0 to 6 and stop at num_channels - 1.
    EXPECT_EQ(Model.ppm_map[7], 6);   // the last of the model's channels
    EXPECT_EQ(Value(PPM8), "Ch7");
    ExpectGolden("pages_model_trainer_channel_end.pbm");
    Keys("Down");
    EXPECT_EQ(SelectedRow(), CENTERPW);   // wraps
}

TEST_F(SubPages, TrainerChannelEntryPastTheChannelCountStartsAgainFromNone)
{
    // Up*5 returns from the PPM row to File and one more Up wraps to the channel count, where Left
    // lowers 7 to 6.
    Open("Down*5 Right Up*5 Up Left");   // "Channel", then the count down to 6
    ASSERT_EQ(Model.num_channels, 6);
    ASSERT_EQ(Model.ppm_map[6], 6);      // mapped while the model had seven
    // The first Down wraps to File and five more reach the PPM row. In the trainer page, nine
    // Downs select row 9, which is PPM7.
    Keys("Down*6 Enter Down*9");
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    ASSERT_EQ(SelectedRow(), PPM1 + 6);
    EXPECT_EQ(Value(PPM1 + 6), "Ch7");   // shown as it is until it is stepped
    Keys("Right");
    // With six channels the valid entries are 0 to 5. The stale 6 counts as none (-1), so Right
    // gives 0.
    EXPECT_EQ(Model.ppm_map[6], 0);
}

TEST_F(SubPages, TrainerStickModeMapsSticksAndSwitches)
{
    Open("Down*5 Right*2 Enter");   // "Stick"
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    Keys("Down*3");
    // In stick mode the map holds input sources instead of channel numbers.
    EXPECT_EQ(Value(PPM1), "AIL");
    Keys("Down*4");
    EXPECT_EQ(Value(PPM1 + 4), "None");
    Keys("Right");
    EXPECT_EQ(Model.ppm_map[4], INP_AILERON);
    Keys("Left");
    // Stepping back from the first source stores -1, the same "none" as in channel mode.
    EXPECT_EQ(Model.ppm_map[4], -1);
    EXPECT_EQ(Value(PPM1 + 4), "None");
    ExpectGolden("pages_model_trainer_stick.pbm");
}

TEST_F(SubPages, TrainerExtendModeHasThreeRows)
{
    Open("Down*5 Right*3 Enter");   // "Extend"
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    EXPECT_EQ(GUI_ScrollableVisibleRows(List()), 3);
    EXPECT_EQ(Label(NUMPPM), "Num Channels");
    ExpectGolden("pages_model_trainer_extend.pbm");
    Keys("Down*2 Right");
    // num_ppmin packs two values: the count in the low six bits and the mode above them.
    EXPECT_EQ(Model.num_ppmin & 0x3F, 1);
    Keys("Right*10");
    // Ten more Rights from 1 would give 11, but the count stops at 8.
    EXPECT_EQ(Model.num_ppmin & 0x3F, 8);
    // Changing the count must leave the mode bits alone.
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_SOURCE);
    EXPECT_EQ(Value(NUMPPM), "8");
    Keys("Down");
    EXPECT_EQ(SelectedRow(), CENTERPW);
}

}  // namespace
