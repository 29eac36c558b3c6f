// The reorder list in-process: its buttons on a list of a test caller, the
// keys between its objects, and its two callers: the channels of the mixer
// list and the lines of a complex mixer.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "page_test.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "pages/128x64x1/reorder_page.h"

using namespace pagetest;

namespace {

#define OBJ (gui_objs.u.reorder)
#define MP (pagemem.u.mixer_page)

// ------------------------------------------------------- a test caller
const char *const fruit[] = {"", "Apple", "Banana", "Cherry", "Date", "Elder"};
// The page edits this array in place, so the tests read it while the page is still open. Items are
// numbered from 1, and a place past the current count holds 0 once an item has been removed from
// the list.
uint8_t caller_list[10];
std::vector<uint8_t> returned;
int returns;

// Item numbers index the table directly, with its empty entry for 0. REORDER_NEW is 255, as the
// insert test shows, so it has to be caught before the table lookup.
const char *fruit_text(uint8_t item)
{
    if (item == REORDER_NEW)
        return "New";
    return item <= 5 ? fruit[item] : "?";
}

// Copies ten bytes whatever the item count is, so a list that is saved through this callback must
// be at least ten bytes long.
void fruit_return(uint8_t *list)
{
    returns++;
    returned.assign(list, list + 10);
}

// A button of the page, selected and pressed.
void press_button(guiButton_t &b)
{
    // Selecting the button first makes the press independent of where the selection was. It also
    // leaves the selection on the button, so a test that wants to turn a selector afterwards must
    // select that again.
    GUI_SetSelected(&b.header);
    keys("Enter");
}

class Reorder : public PageTest {
  protected:
    // Opens the list on a freshly booted main page. The selected place counts from 0, and a
    // maximum of 0 leaves out inserting and removing. The ASSERT here ends only this helper, not
    // the test that called it.
    void Show(uint8_t count, uint8_t selected, uint8_t max)
    {
        BootToMain();
        // The filler matches no item number, so a list of 1, 2, 3 found later must have been
        // written by the page.
        memset(caller_list, 0xAA, sizeof(caller_list));
        returns = 0;
        returned.clear();
        PAGE_ShowReorderList(caller_list, count, selected, max, fruit_text, fruit_return);
        ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
        run_ms(200);
    }
    // A second argument of 0 asks the selector for its present text without stepping it.
    static std::string text(guiTextSelect_t &ts) { return ts.ValueCB(&ts.header, 0, ts.cb_data); }
    static std::vector<uint8_t> list(int n) { return std::vector<uint8_t>(caller_list, caller_list + n); }
};

// Names the selected object for the key tests. Once the reorder page has been left it gives the
// number of the page now open instead, so one string can tell both outcomes apart.
std::string where()
{
    if (PAGE_GetID() != PAGEID_REORDER)
        return "page " + std::to_string((int)PAGE_GetID());
    guiObject_t *sel = GUI_GetSelected();
    struct { guiObject_t *obj; const char *name; } objs[] = {
        {&OBJ.up.header, "up"}, {&OBJ.down.header, "down"}, {&OBJ.value.header, "value"},
        {&OBJ.apply.header, "copyto"}, {&OBJ.copy.header, "copy"}, {&OBJ.insert.header, "insert"},
        {&OBJ.remove.header, "remove"}, {&OBJ.save.header, "save"},
    };
    for (auto &o : objs)
        if (sel == o.obj)
            return o.name;
    return sel ? "other" : "none";
}

TEST_F(Reorder, OpensWithTheItemsInOrderAndUpSelected)
{
    // Place 2 counted from 0 is the third item, Cherry, and both the selector and the copy target
    // start there.
    Show(5, 2, 0);
    EXPECT_EQ(where(), "up");
    EXPECT_EQ(list(5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(text(OBJ.value), "Cherry");
    EXPECT_EQ(text(OBJ.copy), "Cherry");
    EXPECT_FALSE(OBJ.insert.header.flags & OBJ_USED);   // no inserting for this caller
    ExpectGolden("pages_reorder.pbm");
}

TEST_F(Reorder, UpAndDownMoveTheSelectedItemButNotPastTheEnds)
{
    Show(5, 0, 0);
    press_button(OBJ.up);
    // Apple is already at place 0, so Up leaves the order alone.
    EXPECT_EQ(list(5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    press_button(OBJ.down);
    press_button(OBJ.down);
    EXPECT_EQ(list(5), (std::vector<uint8_t>{2, 3, 1, 4, 5}));
    EXPECT_EQ(text(OBJ.value), "Apple");
    press_button(OBJ.down);
    press_button(OBJ.down);
    // Apple is at place 2 of 0 to 4: two presses bring it to the end and this third one must
    // change nothing.
    press_button(OBJ.down);
    EXPECT_EQ(list(5), (std::vector<uint8_t>{2, 3, 4, 5, 1}));
    press_button(OBJ.up);
    EXPECT_EQ(list(5), (std::vector<uint8_t>{2, 3, 4, 1, 5}));
}

TEST_F(Reorder, CopyToReplacesTheTargetUnlessItIsTheSelectedPlace)
{
    Show(5, 1, 0);
    // The copy target starts at the selected place, so this first press would copy Banana onto
    // itself.
    press_button(OBJ.apply);
    EXPECT_EQ(list(5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    GUI_SetSelected(&OBJ.copy.header);
    // Two steps take the target from place 1 to place 3. The copy then overwrites item 4 with item
    // 2, so Banana is in the list twice and Date is gone.
    keys("Right Right");
    EXPECT_EQ(text(OBJ.copy), "Date");
    press_button(OBJ.apply);
    EXPECT_EQ(list(5), (std::vector<uint8_t>{1, 2, 3, 2, 5}));
    EXPECT_EQ(text(OBJ.copy), "Banana");
    run_ms(200);
    ExpectGolden("pages_reorder_copied.pbm");
}

TEST_F(Reorder, InsertUpToTheCallersMaximumAndKeepOneItem)
{
    Show(3, 1, 10);
    // Each insert puts a new item at the selected place and pushes the rest back. Three items and
    // seven inserts reach the maximum of 10, and the last two presses must do nothing.
    for (int i = 0; i < 9; i++)
        press_button(OBJ.insert);
    EXPECT_EQ(list(10), (std::vector<uint8_t>{1, 255, 255, 255, 255, 255, 255, 255, 2, 3}));
    EXPECT_EQ(text(OBJ.value), "New");
    run_ms(200);
    ExpectGolden("pages_reorder_inserted.pbm");
    // Nine removals take the ten items down to one, and the other three must leave that one alone.
    // The selection falls back to Apple once nothing is left behind it, and the freed places read
    // 0.
    for (int i = 0; i < 12; i++)
        press_button(OBJ.remove);
    EXPECT_EQ(list(10), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(text(OBJ.value), "Apple");
}

TEST_F(Reorder, RemovingTheLastItemSelectsTheNewLastOne)
{
    Show(4, 3, 10);
    // The selected place 3 no longer exists after this, so both selectors must step back to place
    // 2.
    press_button(OBJ.remove);
    EXPECT_EQ(list(4), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(text(OBJ.value), "Cherry");
    EXPECT_EQ(text(OBJ.copy), "Cherry");
}

TEST_F(Reorder, SaveHandsTheListOverAndExitDoesNot)
{
    Show(3, 0, 0);
    press_button(OBJ.down);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(returns, 0);
    // The cancelled visit left 2, 1, 3 in the array. Opening the page again numbers it afresh as
    // 1, 2, 3, otherwise the next Down would not end in 2, 1, 3.
    PAGE_ShowReorderList(caller_list, 3, 0, 0, fruit_text, fruit_return);
    press_button(OBJ.down);
    press_button(OBJ.save);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(std::vector<uint8_t>(returned.begin(), returned.begin() + 3),
              (std::vector<uint8_t>{2, 1, 3}));
}

TEST_F(Reorder, TheListScrollsToTheSelectedItem)
{
    BootToMain();
    static uint8_t many[22];
    PAGE_ShowReorderList(many, 22, 0, 0, [](uint8_t item) { return item == 20 ? "T" : "x"; },
                         fruit_return);
    GUI_SetSelected(&OBJ.value.header);
    keys("LongRight LongRight LongRight LongRight");
    EXPECT_EQ(text(OBJ.value), "x");
    // The first visible row plus the number of visible rows equals the item count only when the
    // view is scrolled right to its end.
    EXPECT_EQ(GUI_ScrollableCurrentRow(&OBJ.scrollable) + GUI_ScrollableVisibleRows(&OBJ.scrollable),
              22);
}

// ---------------------------------------------------------------- keys
struct Nav {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    uint8_t max;         // the caller's maximum: 0 without + and -
    const char *keys;
    // The result expected from where().
    const char *to;
};

class ReorderNav : public Reorder, public ::testing::WithParamInterface<Nav> {};

TEST_P(ReorderNav, KeysMoveTheSelection)
{
    // Each case starts with Up selected, so the key strings count their steps from there.
    Show(3, 0, GetParam().max);
    keys(GetParam().keys);
    EXPECT_EQ(where(), GetParam().to);
}

// With a maximum of 0 five Downs reach Save. With 10 the insert and remove buttons come in between
// and it takes seven.
const Nav nav_cases[] = {
    {"UpDownGoesToDn", 0, "Down", "down"},
    {"DnDownGoesToTheSelector", 0, "Down Down", "value"},
    {"SelectorDownGoesToCopyTo", 0, "Down Down Down", "copyto"},
    {"CopyToDownGoesToItsTarget", 0, "Down Down Down Down", "copy"},
    {"TargetDownGoesToSave", 0, "Down Down Down Down Down", "save"},
    {"SaveDownWrapsToUpNotIntoTheList", 0, "Down Down Down Down Down Down", "up"},
    {"UpUpWrapsToSave", 0, "Up", "save"},
    {"TargetDownGoesToInsert", 10, "Down Down Down Down Down", "insert"},
    {"InsertDownGoesToRemove", 10, "Down Down Down Down Down Down", "remove"},
    {"RemoveDownGoesToSave", 10, "Down Down Down Down Down Down Down", "save"},
    {"RightStepsTheSelectorNotTheSelection", 0, "Down Down Right", "value"},
    {"ExitLeaves", 0, "Exit", "page 0"},
};
INSTANTIATE_TEST_SUITE_P(Keys, ReorderNav, ::testing::ValuesIn(nav_cases),
                         [](const ::testing::TestParamInfo<Nav> &i) { return std::string(i.param.name); });

// ------------------------------------------------ the channels of the mixer list
class ChannelReorder : public PageTest {
  protected:
    void Open()
    {
        // Every test must start at the first channel, since some press LongRight without selecting
        // a row and count on getting channel 1.
        MIXPAGE_ResetListPosition();
        BootToMain();
        PAGE_PushByID(PAGEID_MIXER, 0);
        run_ms(200);
    }
    // Channels count from 0 here: 0 is channel 1 and 12 is the first virtual one.
    static int lines_of(int ch)
    {
        struct Mixer m[10];
        return MIXER_GetMixers(ch, m, 10);
    }
    // Gives -1 for a channel without lines, so that m[0] is not read unfilled.
    static int first_src(int ch)
    {
        struct Mixer m[10];
        return MIXER_GetMixers(ch, m, 10) ? m[0].src : -1;
    }
};

TEST_F(ChannelReorder, LongRightListsTheChannelsFromTheSelectedOne)
{
    Open();
    // Row 2 counted from 0 is channel 3, which the reorder list must open with.
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 2, 1));
    keys("LongRight");
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_EQ(OBJ.value.ValueCB(&OBJ.value.header, 0, nullptr), std::string("3-THR"));
    EXPECT_EQ(OBJ.scrollable.item_count, 22);
    run_ms(200);
    ExpectGolden("pages_reorder_channels.pbm");
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
}

TEST_F(ChannelReorder, SwappingTwoChannelsMovesTheirLinesLimitsAndTemplates)
{
    Open();
    // Channel 1 is marked with the reverse flag, channel 2 with a maximum of 120 and its own
    // template. Each mark can then be followed through the swap separately.
    Model.limits[0].flags |= CH_REVERSE;
    Model.limits[1].max = 120;
    MIXER_SetTemplate(1, MIXERTEMPLATE_EXPO_DR);
    keys("LongRight");
    press_button(OBJ.down);   // channel 1 after channel 2
    press_button(OBJ.save);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(first_src(0), INP_AILERON);
    EXPECT_EQ(first_src(1), INP_ELEVATOR);
    EXPECT_EQ(Model.limits[0].max, 120);
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    EXPECT_FALSE(Model.limits[0].flags & CH_REVERSE);
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(MIXER_GetTemplate(1), MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(first_src(2), INP_THROTTLE);
}

TEST_F(ChannelReorder, VirtualChannelMovedToAnOutputGetsDefaultLimits)
{
    Open();
    // These settings of channel 7 must move on with it and not stay behind for the virtual channel
    // that takes its place.
    Model.limits[6].flags |= CH_REVERSE;
    Model.limits[6].subtrim = 40;
    struct Mixer line;
    memset(&line, 0, sizeof(line));
    MIXER_InitMixer(&line, 12);
    line.src = INP_RUDDER;
    MIXER_SetTemplate(12, MIXERTEMPLATE_SIMPLE);
    ASSERT_EQ(MIXER_SetMixers(&line, 1), 1);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 7, 1));   // Virt1
    keys("LongRight");
    press_button(OBJ.up);   // Virt1 before Ch12, then Ch11 ... Ch7
    // Virt1 is row 7 of the mixer list but place 12 of the reorder list. The press above and these
    // five take it from 12 to 6, and the channels at 6 to 11 each move back by one.
    for (int i = 0; i < 5; i++)
        press_button(OBJ.up);
    press_button(OBJ.save);
    EXPECT_EQ(first_src(6), INP_RUDDER);
    EXPECT_EQ(MIXER_GetTemplate(6), MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.limits[6].flags, 0);
    EXPECT_EQ(Model.limits[6].subtrim, 0);
    EXPECT_EQ(Model.limits[6].max, 150);
    EXPECT_EQ(Model.limits[6].servoscale, 100);
    EXPECT_TRUE(Model.limits[7].flags & CH_REVERSE);   // channel 7 moved on by one
    EXPECT_EQ(first_src(7), INP_FMOD1);
    EXPECT_EQ(lines_of(12), 0);
}

TEST_F(ChannelReorder, CopiesBeyondTheModelsLinesChangeNothing)
{
    Open();
    // Channel 1 with 40 lines: two more copies of it need 127 lines.
    struct Mixer lines[10];
    for (int i = 0; i < 10; i++) {
        memset(&lines[i], 0, sizeof(lines[i]));
        MIXER_InitMixer(&lines[i], 0);
        lines[i].src = INP_ELEVATOR;
    }
    MIXER_SetTemplate(0, MIXERTEMPLATE_COMPLEX);
    ASSERT_EQ(MIXER_SetMixers(lines, 10), 1);
    // The same ten lines are given to the first three virtual channels as well, with only the
    // destination changed, which makes 40 lines in the model.
    for (int v = 12; v < 15; v++) {
        for (int i = 0; i < 10; i++)
            lines[i].dest = (uint8_t)v;
        MIXER_SetTemplate(v, MIXERTEMPLATE_COMPLEX);
        ASSERT_EQ(MIXER_SetMixers(lines, 10), 1);
    }
    // A copy of the whole line table, to show that a refused save has not written even a part of
    // the channels.
    struct Mixer before[NUM_MIXERS];
    memcpy(before, Model.mixers, sizeof(before));
    keys("LongRight");
    GUI_SetSelected(&OBJ.copy.header);
    // Copies channel 1 over channels 2 to 7. Seven channels of ten lines and the three virtual
    // ones come to the 100 lines that the message names.
    for (int target = 1; target <= 6; target++) {
        keys("Right");
        press_button(OBJ.apply);
        GUI_SetSelected(&OBJ.copy.header);
    }
    testing::internal::CaptureStdout();
    press_button(OBJ.save);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Need 100 free mixers, but only 88 are available\n"), std::string::npos) << out;
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_REORDER);   // the list is still there to change
    EXPECT_EQ(memcmp(before, Model.mixers, sizeof(before)), 0);
    run_ms(200);
    ExpectGolden("pages_reorder_too_many.pbm");
    keys("Enter");   // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_REORDER);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
}

// ------------------------------------------------ the lines of a complex mixer
TEST_F(ChannelReorder, ComplexLinesAreReorderedInsertedAndRemoved)
{
    Open();
    struct Mixer lines[3];
    for (int i = 0; i < 3; i++) {
        memset(&lines[i], 0, sizeof(lines[i]));
        MIXER_InitMixer(&lines[i], 0);
        // Counts on aileron, elevator and throttle having consecutive input numbers.
        lines[i].src = (uint8_t)(INP_AILERON + i);
    }
    MIXER_SetTemplate(0, MIXERTEMPLATE_COMPLEX);
    ASSERT_EQ(MIXER_SetMixers(lines, 3), 1);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 0, 1));
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    guiScrollable_t *view = &gui_objs.u.advmixcfg.scrollable;
    GUI_ShowScrollableRowCol(view, 1, 0);
    // The value objects are numbered by their place on the screen, not by row. Row 1 is value[1]
    // while the view starts at row 0, and value[0] once it starts at row 1.
    guiTextSelect_t *page = &gui_objs.u.advmixcfg.value[1 - GUI_ScrollableCurrentRow(view)];
    GUI_SetSelected(&page->header);
    keys("Right");   // edit line 2 (ELE)
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_EQ(OBJ.value.ValueCB(&OBJ.value.header, 0, nullptr), std::string("Mixer 2"));
    EXPECT_TRUE(OBJ.insert.header.flags & OBJ_USED);
    run_ms(200);
    ExpectGolden("pages_reorder_lines.pbm");
    press_button(OBJ.up);       // 2 1 3
    press_button(OBJ.insert);   // New 2 1 3, the new one selected
    press_button(OBJ.down);     // 2 New 1 3
    press_button(OBJ.down);     // 2 1 New 3
    press_button(OBJ.down);     // 2 1 3 New
    GUI_SetSelected(&OBJ.value.header);
    keys("Left Left");            // line 1 (AIL), at place 2
    press_button(OBJ.remove);   // 2 3 New
    press_button(OBJ.save);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(MP.num_complex_mixers, 3);
    EXPECT_EQ(MP.mixer[0].src, INP_ELEVATOR);
    EXPECT_EQ(MP.mixer[1].src, INP_THROTTLE);
    // The inserted line comes with source 1 and with the channel being edited as its destination.
    EXPECT_EQ(MP.mixer[2].src, 1);
    EXPECT_EQ(MP.mixer[2].dest, 0);
    EXPECT_EQ(MP.cur_mixer, &MP.mixer[0]);   // the edited line moved to the front
    EXPECT_EQ(lines_of(0), 3);   // not in the model before a save
    keys("LongEnter");
    EXPECT_EQ(lines_of(0), 3);
    // One line was removed and one added, so the count is 3 before and after. The first source
    // tells that the save went through: it was aileron and is now elevator.
    EXPECT_EQ(first_src(0), INP_ELEVATOR);
}

}  // namespace
