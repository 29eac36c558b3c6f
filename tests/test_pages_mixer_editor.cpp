// The mixer editor in-process: its three views and the cyclic templates, the
// keys between its objects, how the views keep a channel's lines consistent,
// and when the lines reach the model.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/model.h"
#include "curves.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "page_test.h"
#include "pages/128x64x1/advanced/mixer_editor.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "sound_log.h"
#include "target/common/emu/gui_state.h"

using namespace pagetest;

namespace {

// Both macros name the live state of the page, not a copy. OBJ holds the objects on the screen, MP
// the working copy of the channel's lines, which reaches the model only on a save.
#define OBJ (gui_objs.u.advmixcfg)
#define MP (pagemem.u.mixer_page)

// model1 "VUZE heli": seven simple channels ELE, AIL, THR, RUD, HOLD1, THR,
// FMODE1.
class MixerEditor : public PageTest {
  protected:
    // The editor of the channel on list row `row`.
    void Open(int row, std::function<void(const std::string &)> prepare = nullptr)
    {
        // The list position is reset before the boot, so that the mixer list opens at the same
        // place whichever test ran before.
        MIXPAGE_ResetListPosition();
        BootToMain(prepare);
        OpenFromList(row);
    }
    // Goes the way a user does: shows the mixer list, selects the template selector (column 1) of
    // the row and presses Enter. A test that has left both the editor and the list can call it
    // again for another channel. A failed ASSERT ends only this helper, not the test that called
    // it.
    void OpenFromList(int row)
    {
        PAGE_PushByID(PAGEID_MIXER, 0);
        guiObject_t *tmpl = GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, row, 1);
        ASSERT_NE(tmpl, nullptr);
        GUI_SetSelected(tmpl);
        keys("Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
        run_ms(200);
    }
    // Presses Right or Left until the page reports template t, so it relies on the selector
    // following the order of the enum. t must be a template the model offers: a plane stops at
    // MIXERTEMPLATE_COMPLEX, and waiting there for a cyclic one would never end.
    void Template(enum TemplateType t)
    {
        while (MP.cur_template != t) {
            // Selected anew for each press, so that the key reaches the template selector whatever
            // was selected before.
            GUI_SetSelected(&OBJ.tmpl.header);
            keys(MP.cur_template < t ? "Right" : "Left");
        }
        run_ms(200);
    }
    guiScrollable_t *list() { return &OBJ.scrollable; }
    int first_row() { return GUI_ScrollableCurrentRow(list()); }
    // The value selector (col 1, or 0 for a row without a button) of a list row.
    guiTextSelect_t *value(int row)
    {
        // Scrolls the row into view first, because OBJ.value has one entry for each visible place,
        // not for each list row. With row 3 at the top, row 4 is entry 1. The pointer stands for
        // another row once the list scrolls, so fetch it again after that.
        GUI_ShowScrollableRowCol(list(), row, 0);
        return &OBJ.value[row - first_row()];
    }
    std::string text(int row)
    {
        // A direction of 0 asks the callback for the text without stepping the value. Reading a
        // row can still scroll the list, which matters for a golden picture taken afterwards.
        guiTextSelect_t *ts = value(row);
        return ts->ValueCB(&ts->header, 0, ts->cb_data);
    }
    void select(int row) { GUI_SetSelected(&value(row)->header); }
    // The button of a row (a rate's link, the trim).
    void select_button(int row) { GUI_SetSelected(GUI_ShowScrollableRowCol(list(), row, 0)); }
    // Line i of channel ch as the model holds it, to compare with the page's own copy in MP.mixer.
    // i must be below 10.
    struct Mixer saved(int ch, int i)
    {
        struct Mixer lines[10];
        // Cleared first, so that an index past the channel's last line gives an all-zero line and
        // not leftover stack contents.
        memset(lines, 0, sizeof(lines));
        MIXER_GetMixers(ch, lines, 10);
        return lines[i];
    }
    int saved_count(int ch)
    {
        struct Mixer lines[10];
        return MIXER_GetMixers(ch, lines, 10);
    }
};

// Where the selection is: "tmpl", "save", "value R" / "button R" with the
// absolute list row, "none", "other", or "page N" once another page shows.
std::string where()
{
    // The page is checked first, since the addresses compared below mean something only while the
    // editor is showing.
    if (PAGE_GetID() != PAGEID_MIXTEMPL)
        return "page " + std::to_string((int)PAGE_GetID());
    guiObject_t *sel = GUI_GetSelected();
    if (!sel)
        return "none";
    if (sel == &OBJ.tmpl.header)
        return "tmpl";
    if (sel == &OBJ.save.header)
        return "save";
    int first = GUI_ScrollableCurrentRow(&OBJ.scrollable);
    // Turns a visible place back into an absolute row: with row 3 at the top, the selector in
    // place 1 is "value 4". This is the reverse of the step in value().
    for (int s = 0; s < PAGE_ROWS; s++) {
        if (sel == &OBJ.value[s].header)
            return "value " + std::to_string(first + s);
        if (sel == &OBJ.label[s].but.header)
            return "button " + std::to_string(first + s);
    }
    return "other";
}

// Each press and release moves the stick one step of 20 %, so three steps give 60 %. The run
// afterwards gives the mixer and the page time to react.
void stick(char key, int steps)
{
    char text[2] = {key, 0};
    for (int i = 0; i < steps; i++) {
        GUI_KeyDown(key, text, 0);
        GUI_KeyUp(key, text, 0);
    }
    run_ms(300);
}

// ------------------------------------------------------------- the views
TEST_F(MixerEditor, SimpleViewShowsTheLinesSourceCurveScaleAndOffset)
{
    Open(0);
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(where(), "tmpl");
    EXPECT_EQ(text(0), "ELE");
    EXPECT_EQ(text(1), "1-to-1");
    EXPECT_EQ(text(2), "100");
    ExpectGolden("pages_mixtempl_simple.pbm");
    EXPECT_EQ(text(3), "0");
}

TEST_F(MixerEditor, ExpoViewShowsTheRatesWithTheirSwitches)
{
    Open(1);
    Template(MIXERTEMPLATE_EXPO_DR);
    // Three rows for each rate: 0 to 2 are the high rate, 3 to 5 the mid rate (switch, curve,
    // scale) and 6 to 8 the low rate. The expo tests below select rows by these numbers.
    EXPECT_EQ(list()->item_count, 9);
    ExpectGolden("pages_mixtempl_expo.pbm");
    EXPECT_EQ(text(3), "None");      // Switch1
    EXPECT_EQ(text(4), "Linked");    // Mid-Rate curve
    // A rate without a switch is not in use, so its scale cannot be changed.
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(5)->header));   // Scale1
    // The reads above have scrolled the list down to the mid rate; the run lets the screen catch
    // up before the second picture.
    run_ms(200);
    ExpectGolden("pages_mixtempl_expo_rates.pbm");
}

TEST_F(MixerEditor, ComplexViewShowsOneLineAndTheChannelsOutput)
{
    Open(0);
    Template(MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(MP.num_complex_mixers, 1);
    EXPECT_EQ(text(0), "1");   // Mixers
    EXPECT_EQ(text(1), "1");   // Page
    stick('e', 3);             // the elevator function (mode 2) up 60 %
    ExpectGolden("pages_mixtempl_complex.pbm");
    EXPECT_EQ(text(2), "None");      // Switch
    EXPECT_EQ(text(3), "replace");   // Mux
    EXPECT_EQ(text(4), "ELE");
}

TEST_F(MixerEditor, NoneAndCyclicTemplatesHaveNoView)
{
    Open(0);
    Template(MIXERTEMPLATE_NONE);
    // There is no list at all with this template, so the row helpers of the fixture must not be
    // used here.
    EXPECT_FALSE(OBJ.scrollable.header.flags & OBJ_USED);
    EXPECT_EQ(MP.num_mixers, 0);
    ExpectGolden("pages_mixtempl_none.pbm");
    Template(MIXERTEMPLATE_CYC1);   // model1 is a helicopter
    EXPECT_EQ(MP.num_mixers, 0);
    ExpectGolden("pages_mixtempl_cyclic.pbm");
    GUI_SetSelected(&OBJ.tmpl.header);
    // Two presses go from CYC1 to CYC3; the third must change nothing, as the selector does not
    // wrap.
    keys("Right Right Right");
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_CYC3);   // the last one
}

TEST_F(MixerEditor, OnlyAHelicopterOffersCyclicTemplates)
{
    Open(0, [](const std::string &data) { WriteFile(data + "/tx.ini", "current_model=2\n"); });
    ASSERT_EQ(Model.type, MODELTYPE_PLANE);
    Template(MIXERTEMPLATE_COMPLEX);
    keys("Right");
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_COMPLEX);
    // One pop leaves the editor, the second the list, so that OpenFromList starts afresh and the
    // editor reads the template set in the model below.
    PAGE_Pop();
    PAGE_Pop();
    // Written straight into the model, because the selector would not offer it: a stored cyclic
    // template must show as None on a model that is not a helicopter.
    MIXER_SetTemplate(1, MIXERTEMPLATE_CYC2);
    OpenFromList(1);
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_NONE);
    // Nor has a multirotor a swash plate.
    PAGE_Pop();
    PAGE_Pop();
    Model.type = MODELTYPE_MULTI;
    MIXER_SetTemplate(2, MIXERTEMPLATE_CYC3);
    OpenFromList(2);
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_NONE);
    // Comparing with a std::string compares the characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(OBJ.tmpl.ValueCB(&OBJ.tmpl.header, 0, nullptr), std::string("None"));
}


// ------------------------------------------------------------ the lines
TEST_F(MixerEditor, ExpoSwitchAddsARateWithTheHighRatesSourceAndLinkedCurve)
{
    Open(1);
    Template(MIXERTEMPLATE_EXPO_DR);
    select(3);
    keys("Right Right Right Right Right");   // Switch1: HOLD0 (index 5)
    EXPECT_EQ(MP.mixer[1].sw, INP_HOLD0);
    EXPECT_EQ(MP.mixer[1].src, INP_AILERON);
    EXPECT_EQ(MP.num_mixers, 2);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&value(5)->header));   // Scale1 works now
    EXPECT_EQ(text(4), "Linked");
    // The high rate's curve goes to the linked mid rate.
    select(1);
    keys("Right Right Right Right Right Right Right");   // EXPO 0
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[0].curve), (unsigned)CURVE_EXPO);
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[1].curve), (unsigned)CURVE_EXPO);
    select(5);
    keys("Left");
    EXPECT_EQ(MP.mixer[1].scalar, 99);
    keys("LongEnter");
    EXPECT_EQ(saved_count(1), 2);
    EXPECT_EQ(saved(1, 1).sw, INP_HOLD0);
    EXPECT_EQ(saved(1, 1).scalar, 99);
    EXPECT_EQ(MIXER_GetTemplate(1), MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    // No switch: the rate is not saved.
    select(3);
    // Holding Left repeats the step from source 5 down to 0, which is no switch.
    keys("LongLeft");
    EXPECT_EQ(MP.mixer[1].sw, 0);
    EXPECT_EQ(MP.num_mixers, 1);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(5)->header));
    keys("LongEnter");
    EXPECT_EQ(saved_count(1), 1);
}

TEST_F(MixerEditor, UnlinkedRateKeepsItsOwnCurve)
{
    Open(1);
    Template(MIXERTEMPLATE_EXPO_DR);
    select(3);
    keys("Right Right Right Right Right");
    select_button(4);
    keys("Enter");   // Mid-Rate: unlinked
    // Bit 0 of link_curves belongs to the mid rate. While it is set the row reads "Linked" and the
    // curve follows the high rate's; once cleared, the row shows the curve the line already had.
    EXPECT_EQ(MP.link_curves & 1, 0);
    EXPECT_EQ(text(4), "1-to-1");
    select(4);
    keys("Right Right");   // Min/Max
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[1].curve), (unsigned)CURVE_MIN_MAX);
    select(1);
    keys("Right");
    // One step from 1-to-1 is Fixed. Only the high rate takes it, since the unlinked mid rate
    // keeps the Min/Max chosen above.
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[0].curve), (unsigned)CURVE_FIXED);
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[1].curve), (unsigned)CURVE_MIN_MAX);
    // Linking again copies the high rate's curve.
    select_button(4);
    keys("Enter");
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[1].curve), (unsigned)CURVE_FIXED);
    EXPECT_EQ(text(4), "Linked");
}

// A low rate whose mid rate has no switch is still one of the lines saved.
TEST_F(MixerEditor, LowRateWithoutAMidRateIsSaved)
{
    Open(1);
    Template(MIXERTEMPLATE_EXPO_DR);
    select(6);
    keys("Right Right Right Right Right Right");   // Switch2: HOLD1
    // The count reaches up to the last rate in use, so it includes the mid rate without a switch.
    // Saving drops that line: three lines here become two in the model, and the low rate moves
    // from index 2 to index 1.
    EXPECT_EQ(MP.num_mixers, 3);
    keys("LongEnter");
    ASSERT_EQ(saved_count(1), 2);
    EXPECT_EQ(saved(1, 1).sw, INP_HOLD1);
}

TEST_F(MixerEditor, ExpoGraphShowsTheRateWhoseRowsAreSelected)
{
    Open(1);
    Template(MIXERTEMPLATE_EXPO_DR);
    select(6);
    keys("Right Right Right Right Right Right");
    // The link has to be undone first, or the low rate would go on showing and using the high
    // rate's curve.
    select_button(7);
    keys("Enter");   // Low-Rate: its own curve
    select(7);
    keys("Right");   // Fixed: the graph is a line at the top
    run_ms(200);
    ExpectGolden("pages_mixtempl_expo_low_rate.pbm");
    // Selecting a row of the high rate is enough to bring its graph back; no value changes.
    select(1);
    run_ms(200);
    ExpectGolden("pages_mixtempl_expo_high_rate.pbm");
}

TEST_F(MixerEditor, FixedCurveShowsNoSourceAndKeepsIt)
{
    Open(0);
    select(1);
    keys("Right");   // Fixed
    // A fixed curve does not depend on an input, so the selector is disabled and reads "None",
    // while the line keeps its source for a later change of curve.
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(0)->header));
    EXPECT_EQ(text(0), "None");
    select(0);
    // On an enabled selector Enter would invert the source, so an unchanged INP_ELEVATOR shows
    // that the keys had no effect.
    keys("Right Left Enter");
    EXPECT_EQ(MP.mixer[0].src, INP_ELEVATOR);
    select(1);
    keys("Right");   // Min/Max: the source is back
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&value(0)->header));
    EXPECT_EQ(text(0), "ELE");
}

TEST_F(MixerEditor, SourceFollowsAMovedStickAndEnterInvertsIt)
{
    Open(0);
    // The source row must be selected before the stick moves, as the moved stick is taken for the
    // selected source.
    select(0);
    stick('w', 3);   // the rudder stick
    EXPECT_EQ(MP.mixer[0].src, INP_RUDDER);
    keys("Enter");
    EXPECT_EQ(MP.mixer[0].src, INP_RUDDER | SRC_INV);
    EXPECT_EQ(text(0), "!RUD");
    keys("Left");
    // Stepping keeps the inversion: one step down from the inverted rudder is the inverted
    // throttle.
    EXPECT_EQ(MP.mixer[0].src, INP_THROTTLE | SRC_INV);
}

TEST_F(MixerEditor, ComplexMixersNeverBelowTheEditedLine)
{
    Open(0);
    Template(MIXERTEMPLATE_COMPLEX);
    select(0);
    keys("Right Right");
    EXPECT_EQ(MP.num_complex_mixers, 3);
    EXPECT_EQ(MP.num_mixers, 3);
    EXPECT_EQ(MP.mixer[1].src, 1);   // an added line reads AIL
    EXPECT_EQ(MP.mixer[2].src, 1);
    select(1);
    keys("Right Right");   // Page 3
    EXPECT_EQ(MP.cur_mixer, &MP.mixer[2]);
    EXPECT_EQ(where(), "value 1");   // the list keeps its place
    select(0);
    keys("Left Left Left");
    EXPECT_EQ(MP.num_complex_mixers, 3);
    EXPECT_EQ(text(0), "3");
    select(1);
    keys("Left");
    keys("Up Left Left");
    EXPECT_EQ(MP.num_complex_mixers, 2);
    keys("LongEnter");
    EXPECT_EQ(saved_count(0), 2);
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_COMPLEX);
}

TEST_F(MixerEditor, ComplexLineKeepsItsOwnSwitchMuxAndTrim)
{
    Open(0);
    Template(MIXERTEMPLATE_COMPLEX);
    // The second line is added first, so that there is a page 2 to go to.
    select(0);
    keys("Right");
    select(1);
    keys("Right");   // line 2
    select(2);
    keys("Right Right Right Right Right Right Right");   // Switch: FMODE0
    select(3);
    keys("Right Right");   // Mux: add
    EXPECT_EQ(MP.mixer[1].sw, INP_FMOD0);
    // The low four bits of flags hold the mux and the trim flag lies outside them, hence the mask.
    EXPECT_EQ(MP.mixer[1].flags & 0x0F, MUX_ADD);
    EXPECT_EQ(MP.mixer[0].sw, 0);
    select_button(8);
    EXPECT_EQ(where(), "button 8");
    keys("Enter");
    EXPECT_EQ(MP.mixer[1].flags & MIXER_FLAG_TRIM, MIXER_FLAG_TRIM);
    keys("LongEnter");
    ASSERT_EQ(saved_count(0), 2);
    EXPECT_EQ(saved(0, 1).sw, INP_FMOD0);
    EXPECT_EQ(saved(0, 1).flags, MUX_ADD | MIXER_FLAG_TRIM);
    EXPECT_EQ(saved(0, 0).flags & MIXER_FLAG_TRIM, MIXER_FLAG_TRIM);   // kept as it was
}

TEST_F(MixerEditor, SourceWithoutATrimHidesTheTrimButton)
{
    Open(4);   // HOLD1: no trim
    Template(MIXERTEMPLATE_COMPLEX);
    // Without a trim, row 8 has nothing to select, so the lookup gives null and Down from row 7
    // wraps to the template.
    EXPECT_EQ(GUI_ShowScrollableRowCol(list(), 8, 0), nullptr);
    EXPECT_TRUE(OBJ.label[0].but.header.flags & OBJ_HIDDEN);
    select(7);
    keys("Down");
    EXPECT_EQ(where(), "tmpl");
    select(4);
    // HOLD1 is source 6 and AIL source 1, so five steps down bring back a source with a trim, and
    // with it the button.
    keys("Left Left Left Left Left");   // AIL
    ASSERT_EQ(MP.mixer[0].src, INP_AILERON);
    select_button(8);
    EXPECT_EQ(where(), "button 8");
}

// ------------------------------------------------------------- saving
TEST_F(MixerEditor, ExitLeavesTheModelsLinesAsTheyWere)
{
    Open(0);
    struct Mixer before[NUM_MIXERS];
    // The whole mixer table is kept, not just this channel's lines, so that a change to any
    // channel would be noticed.
    memcpy(before, Model.mixers, sizeof(before));
    select(0);
    keys("Right Right");
    Template(MIXERTEMPLATE_COMPLEX);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);   // the Exit release does not close the list
    run_ms(500);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(memcmp(before, Model.mixers, sizeof(before)), 0);
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_SIMPLE);
}

TEST_F(MixerEditor, SaveStoresTheLinesAndGoesBack)
{
    Open(0);
    select(2);
    keys("LongLeft");   // the scale down by large steps
    int8_t scale = MP.mixer[0].scalar;
    EXPECT_LT(scale, 100);
    GUI_SetSelected(&OBJ.save.header);
    // The sounds are read from standard output, so the capture must start before the key that may
    // cause them.
    testing::internal::CaptureStdout();
    keys("Enter");
    std::string heard = SoundsPlayed(testing::internal::GetCapturedStdout());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(saved(0, 0).scalar, scale);
    EXPECT_EQ(heard, "");   // leaving says it; only the long Enter plays the saving sound
}

TEST_F(MixerEditor, LongEnterOnASelectorSavesAndLeavesTheSelectorWorking)
{
    Open(0);
    select(1);
    keys("Right Right");   // Min/Max
    testing::internal::CaptureStdout();
    keys("LongEnter");
    EXPECT_NE(SoundsPlayed(testing::internal::GetCapturedStdout()), "");   // the saving sound
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(saved(0, 0).curve.type, (unsigned)CURVE_MIN_MAX);
    // The long press must not leave the selector stuck: the next Right still steps, from Min/Max
    // to Zero/Max, and changes the page's copy alone.
    keys("Right");
    EXPECT_EQ(CURVE_TYPE(&MP.mixer[0].curve), (unsigned)CURVE_ZERO_MAX);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
}

TEST_F(MixerEditor, RefusedSaveWarnsAndKeepsTheCopyAndThePage)
{
    Open(0);
    // 86 lines of other channels: three lines for channel 1 do not fit.
    struct Mixer line;
    // The remainder spreads the lines over channel indices 1 to 6 (i = 5 gives 6, i = 6 gives 1
    // again), so index 0, the channel being edited, owns none that a save could replace.
    for (int i = 0; i < NUM_MIXERS; i++) {
        memset(&line, 0, sizeof(line));
        MIXER_InitMixer(&line, 1 + i % 6);
        Model.mixers[i] = line;
    }
    // A source of 0 marks a free place. Two places are free and the editor will hold three lines,
    // one too many.
    Model.mixers[86].src = Model.mixers[87].src = 0;
    Template(MIXERTEMPLATE_COMPLEX);
    select(0);
    keys("Right Right");
    struct mixer_page copy = MP;
    GUI_SetSelected(&OBJ.save.header);
    keys("Enter");
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(memcmp(copy.mixer, MP.mixer, sizeof(MP.mixer)), 0);
    // The template is refused together with the lines, so the model never has the new template
    // with the old lines.
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_SIMPLE);
    // This Enter goes to the dialog; the Save button still selected behind it must not fire again.
    keys("Enter");   // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
}

// ---------------------------------------------------------------- keys
struct Nav {
    // Also becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    enum TemplateType tmpl;
    int row;             // the list row whose value is selected first; -1 the template, -2 Save
    // One or more key names separated by spaces, as keys() takes them.
    const char *key;
    // The expected place, written the way where() reports it.
    const char *to;
};

class MixerEditorNav : public MixerEditor, public ::testing::WithParamInterface<Nav> {};

TEST_P(MixerEditorNav, KeyMovesTheSelection)
{
    Open(0);
    const Nav &n = GetParam();
    // The template comes before the starting selection, because choosing it moves the selection to
    // the template selector.
    Template(n.tmpl);
    if (n.row >= 0)
        select(n.row);
    else if (n.row == -2)
        GUI_SetSelected(&OBJ.save.header);
    else
        GUI_SetSelected(&OBJ.tmpl.header);
    keys(n.key);
    EXPECT_EQ(where(), n.to);
}

// The numbers in "page 7" and "page 0" are the values of PAGEID_MIXER and PAGEID_MAIN and must
// follow the PageID enum. The rows differ by view: row 8 is the last of the low rate in the expo
// view and the trim in the complex one. With no list, two Downs go to Save and back to the
// template.
const Nav nav_cases[] = {
    {"TemplateDownGoesToSave", MIXERTEMPLATE_SIMPLE, -1, "Down", "save"},
    {"SaveDownGoesToTheSource", MIXERTEMPLATE_SIMPLE, -2, "Down", "value 0"},
    {"DownGoesToTheNextRow", MIXERTEMPLATE_SIMPLE, 0, "Down", "value 1"},
    {"DownPastTheListScrolls", MIXERTEMPLATE_SIMPLE, 1, "Down", "value 2"},
    {"DownFromTheLastRowWraps", MIXERTEMPLATE_SIMPLE, 3, "Down", "tmpl"},
    {"UpFromTheTemplateWrapsToTheLastRow", MIXERTEMPLATE_SIMPLE, -1, "Up", "value 3"},
    {"UpFromTheSourceGoesToSave", MIXERTEMPLATE_SIMPLE, 0, "Up", "save"},
    {"RightChangesTheValueNotTheSelection", MIXERTEMPLATE_SIMPLE, 2, "Right", "value 2"},
    {"EnterOnALinearCurveStays", MIXERTEMPLATE_SIMPLE, 1, "Enter", "value 1"},
    {"SaveLeaves", MIXERTEMPLATE_SIMPLE, -2, "Enter", "page 7"},
    {"ExitLeaves", MIXERTEMPLATE_SIMPLE, 1, "Exit", "page 7"},
    {"LongExitGoesToTheMainPage", MIXERTEMPLATE_SIMPLE, 1, "LongExit", "page 0"},
    {"ExpoLinkButtonThenItsCurve", MIXERTEMPLATE_EXPO_DR, 3, "Down", "button 4"},
    {"ExpoCurveAfterTheLinkButton", MIXERTEMPLATE_EXPO_DR, 3, "Down Down", "value 4"},
    {"ExpoUpFromTheCurveToItsLinkButton", MIXERTEMPLATE_EXPO_DR, 4, "Up", "button 4"},
    {"ExpoLastRowWraps", MIXERTEMPLATE_EXPO_DR, 8, "Down", "tmpl"},
    {"ComplexOffsetThenTrim", MIXERTEMPLATE_COMPLEX, 7, "Down", "button 8"},
    {"ComplexTrimWraps", MIXERTEMPLATE_COMPLEX, 7, "Down Down", "tmpl"},
    {"ComplexPageLeftStaysOnTheFirstLine", MIXERTEMPLATE_COMPLEX, 1, "Left", "value 1"},
    {"NoneTemplateDownGoesToSave", MIXERTEMPLATE_NONE, -1, "Down Down", "tmpl"},
};
INSTANTIATE_TEST_SUITE_P(Keys, MixerEditorNav, ::testing::ValuesIn(nav_cases),
                         [](const ::testing::TestParamInfo<Nav> &i) { return std::string(i.param.name); });

}  // namespace
