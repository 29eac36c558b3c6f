// The "Mixer" page in-process: its rows and names, the keys between its
// objects, renaming a virtual channel with the keyboard, what it hands the
// mixer editor, and models whose settings point nowhere.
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
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

// OBJ reaches the list page's widgets and MP the mixer editor's working state. Read OBJ while the
// list shows and MP after Enter on a template has opened the editor; the tests assert the page ID
// around these switches.
#define OBJ (gui_objs.u.advmixer)
#define MP (pagemem.u.mixer_page)

// model1 "VUZE heli": seven simple channels ELE, AIL, THR, RUD, HOLD1, THR,
// FMODE1 in the VUZE order (EATRG).
class MixerList : public PageTest {
  protected:
    // The list position outlives the page, so it is reset before booting; otherwise a test would
    // start at the row an earlier one left. `prepare` edits the data directory, which is how a
    // test picks another model or alters its file. The ASSERT here ends Open alone, not the
    // calling test.
    void Open(std::function<void(const std::string &)> prepare = nullptr)
    {
        MIXPAGE_ResetListPosition();
        BootToMain(prepare);
        PAGE_PushByID(PAGEID_MIXER, 0);
        run_ms(200);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    }
    guiScrollable_t *list() { return &OBJ.scrollable; }
    // Absolute row shown in the top slot. The widget arrays in OBJ are indexed by visible slot, so
    // row R sits at index R - first_row(), valid only while R is in view. Read it again after
    // anything that scrolls.
    int first_row() { return GUI_ScrollableCurrentRow(list()); }
    // The row object at absolute row and column, scrolled into view.
    guiObject_t *at(int row, int col) { return GUI_ShowScrollableRowCol(list(), row, col); }
};

// Asks the label's own callback for its text, so it reflects the model now and needs no redraw.
// The result is a std::string copy, which later formatting into a shared buffer cannot change.
std::string label_text(const guiLabel_t &l)
{
    return l.strCallback ? l.strCallback((guiObject_t *)&l.header, l.cb_data) : "";
}

std::string button_text(const guiButton_t &b)
{
    return b.strCallback ? b.strCallback((guiObject_t *)&b.header, b.cb_data) : "";
}

// Where the selection is: "name R" / "tmpl R" with the absolute row, "none",
// or "page N" once another page shows.
std::string where()
{
    // The page is checked first because the comparisons below only mean something for the list's
    // own widgets.
    if (PAGE_GetID() != PAGEID_MIXER)
        return "page " + std::to_string((int)PAGE_GetID());
    guiObject_t *sel = GUI_GetSelected();
    if (!sel)
        return "none";
    // Slots are turned into absolute rows, so the result does not depend on scrolling: slot 2 with
    // first row 5 gives row 7.
    int first = GUI_ScrollableCurrentRow(&OBJ.scrollable);
    for (int s = 0; s < PAGE_ROWS; s++) {
        if (sel == &OBJ.name[s].but.header)
            return "name " + std::to_string(first + s);
        if (sel == &OBJ.tmpl[s].header)
            return "tmpl " + std::to_string(first + s);
    }
    // Something is selected that is neither a name nor a template button in a visible slot.
    return "other";
}

// Rewrites models/model<n>.ini under `data` with the first `from` replaced by `to`, and returns
// the new text. A missing `from` records a failure but lets the test go on, with the text written
// back unchanged. Call it from a `prepare` function, so that the boot loads the edited file.
std::string model_with(const std::string &data, int n, const std::string &from,
                       const std::string &to)
{
    std::string path = data + "/models/model" + std::to_string(n) + ".ini";
    std::string m = ReadFile(path);
    size_t at = m.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        m.replace(at, from.size(), to);
    WriteFile(path, m);
    return m;
}

// ----------------------------------------------------------------- rows
TEST_F(MixerList, ListsTheModelsChannelsThenTheTenVirtualChannels)
{
    Open();
    EXPECT_EQ(list()->item_count, 17);   // 7 + 10
    EXPECT_EQ(button_text(OBJ.name[0].but), "1-ELE");
    EXPECT_EQ(button_text(OBJ.name[2].but), "3-THR");
    EXPECT_EQ(button_text(OBJ.name[4].but), "5-HOLD");
    EXPECT_EQ(button_text(OBJ.tmpl[0]), "Simple");
    EXPECT_EQ(label_text(OBJ.src[0]), "ELE");
    EXPECT_EQ(label_text(OBJ.src[4]), "HOLD1");
    ExpectGolden("pages_mixer_list.pbm");
    at(16, 1);   // the last row: the list scrolls to the virtual channels
    GUI_SetSelected(at(16, 1));
    run_ms(200);
    ExpectGolden("pages_mixer_list_virtual.pbm");
    // Taken after the scroll. Row 16 is 7 channels plus virtual index 9, hence Virt10.
    int first = first_row();
    EXPECT_EQ(button_text(OBJ.name[16 - first].but), "Virt10");
    EXPECT_EQ(button_text(OBJ.tmpl[16 - first]), "None");
    EXPECT_EQ(label_text(OBJ.src[16 - first]), "");
}

TEST_F(MixerList, ModelWithSixChannelsListsSixteenRows)
{
    Open([](const std::string &data) { WriteFile(data + "/tx.ini", "current_model=2\n"); });
    EXPECT_STREQ(Model.name, "Plane");
    EXPECT_EQ(list()->item_count, 16);
    // With six output channels, rows 0 to 5 are theirs and row 6 is the first virtual one.
    at(6, 0);
    EXPECT_EQ(button_text(OBJ.name[6 - first_row()].but), "Virt1");
}

// The callbacks take a zero-based channel number cast to a pointer, not a list row. Numbers 0 to
// 11 are output channels and virtual ones start at 12 however many channels the model has, so 13
// is virtname[1].
TEST_F(MixerList, ReversedChannelOfAnOrderedProtocolShowsAMarkNumberAndStick)
{
    Open();
    Model.limits[2].flags |= CH_REVERSE;
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)2), "!3-THR");
    Model.limits[2].flags &= ~CH_REVERSE;
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)2), "3-THR");
    // Past the five ordered channels, and without an order: the source name.
    Model.limits[5].flags |= CH_REVERSE;
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)5), "!Ch6");
    Model.limits[8].flags |= CH_REVERSE;   // not a channel of this model
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)8), "Ch9");
    // Without a protocol order, channel 2 loses its stick name, while the reverse mark on channel
    // 5 stays: the mark does not depend on the order.
    Model.protocol = PROTOCOL_PPM;
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)2), "Ch3");
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)5), "!Ch6");
    strcpy(Model.virtname[1], "Pitch");
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)13), "Pitch");
    EXPECT_STREQ(MIXPAGE_ChannelNameCB(nullptr, (void *)13), "Pitch");
    EXPECT_STREQ(MIXPAGE_ChannelNameCB(nullptr, (void *)2), "Ch3");
}

// model3 "Heli standard" (swash outputs on channels 1, 2 and 6) in the
// advanced mixer mode.
void advanced_heli(const std::string &data)
{
    WriteFile(data + "/tx.ini", "current_model=3\n");
    model_with(data, 3, "mixermode=Standard", "mixermode=Advanced");
}

TEST_F(MixerList, HelicopterSwashShowsTheFirstVirtualChannelsAsCyclicLabels)
{
    Open(advanced_heli);
    ASSERT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_CYC2);
    // Scrolls until row 9 is visible; rows 7 to 9 must all be in view for the slot indices below
    // to be valid.
    at(9, 1);
    int first = first_row();
    EXPECT_EQ(label_text(OBJ.name[7 - first].lbl), "CYC-AIL");
    EXPECT_EQ(label_text(OBJ.name[8 - first].lbl), "CYC-ELE");
    EXPECT_EQ(label_text(OBJ.name[9 - first].lbl), "CYC-COL");
    // These rows hold a label where other rows have a name button, so the selection skips them and
    // Enter cannot start a rename.
    EXPECT_FALSE(GUI_IsSelectable(&OBJ.name[7 - first].lbl.header));
    EXPECT_EQ(OBJ.name[7 - first].lbl.header.Type, Label);
    run_ms(200);
    ExpectGolden("pages_mixer_list_cyclic.pbm");
    // An airplane has no swash: the same channels show their own names.
    Model.type = MODELTYPE_PLANE;
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)12), "Aileron");
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, (void *)15), "Virt4");
}

TEST_F(MixerList, ChannelWhoseFirstLineIsAFixedValueShowsNoSource)
{
    Open();
    // Changes each line that feeds channel index 4, whose source label read HOLD1 before. Row 3 is
    // the control that must keep its source.
    for (int i = 0; i < NUM_MIXERS; i++)
        if (Model.mixers[i].dest == 4)
            Model.mixers[i].curve.type = CURVE_FIXED;
    EXPECT_EQ(label_text(OBJ.src[4]), "");
    EXPECT_EQ(label_text(OBJ.src[3]), "RUD");
}

// --------------------------------------------------------------- keys
struct Nav {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // Column 0 is the name and column 1 the template. A negative row keeps the selection the page
    // opened with.
    int row, col;        // the object selected first
    // May hold several keys separated by spaces, pressed in turn.
    const char *key;     // then this key
    // In the format where() returns.
    const char *to;      // where the selection is afterwards
};

class MixerListNav : public MixerList, public ::testing::WithParamInterface<Nav> {};

TEST_P(MixerListNav, KeyMovesTheSelection)
{
    Open();
    const Nav &n = GetParam();
    if (n.row >= 0) {
        guiObject_t *from = at(n.row, n.col);
        ASSERT_NE(from, nullptr);
        GUI_SetSelected(from);
    }
    keys(n.key);
    EXPECT_EQ(where(), n.to);
}

// The selection runs name, template, next name, and wraps between row 0 and row 16, the last of
// 17. The "page N" strings hold raw PageID values, so renumbering that enum means updating them.
// Exit and LongExit both end on page 0 because Open() pushes the list straight onto the main page.
const Nav nav_cases[] = {
    {"OpensOnTheFirstName", -1, 0, "", "name 0"},
    {"DownGoesToTheTemplate", 0, 0, "Down", "tmpl 0"},
    {"DownFromTheTemplateGoesToTheNextName", 0, 1, "Down", "name 1"},
    {"UpFromTheFirstNameWrapsToTheLastTemplate", 0, 0, "Up", "tmpl 16"},
    {"DownFromTheLastTemplateWrapsToTheFirstName", 16, 1, "Down", "name 0"},
    {"DownPastTheLastVisibleRowScrolls", 4, 1, "Down", "name 5"},
    {"UpFromAVirtualChannelName", 7, 0, "Up", "tmpl 6"},
    {"LeftAndRightChangeNothing", 3, 1, "Left Right", "tmpl 3"},
    {"EnterOnANameOpensTheLimitsEditor", 2, 0, "Enter", "page 17"},
    {"EnterOnATemplateOpensTheMixerEditor", 2, 1, "Enter", "page 18"},
    {"ExitGoesBack", 2, 1, "Exit", "page 0"},
    {"LongExitGoesToTheMainPage", 2, 1, "LongExit", "page 0"},
    {"LongRightOpensTheReorderList", 2, 1, "LongRight", "page 21"},
};
INSTANTIATE_TEST_SUITE_P(Keys, MixerListNav, ::testing::ValuesIn(nav_cases),
                         [](const ::testing::TestParamInfo<Nav> &i) { return std::string(i.param.name); });

TEST_F(MixerList, ComingBackFromAnEditorKeepsThePosition)
{
    Open();
    GUI_SetSelected(at(9, 1));
    int first = first_row();
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    // Popped directly rather than by a key, and without MIXPAGE_ResetListPosition(), so both
    // scroll offset and selection must come from the remembered position.
    PAGE_Pop();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(first_row(), first);
    EXPECT_EQ(where(), "tmpl 9");
}

// ---------------------------------------------------- renaming a virtual channel
TEST_F(MixerList, KeyboardRenamesAVirtualChannelWithItsOwnText)
{
    Open();
    GUI_SetSelected(at(7, 0));   // Virt1
    keys("Enter");
    // The keyboard sets two modal states, the GUI's modal object and the page's modal flag; both
    // must be cleared when it closes.
    ASSERT_EQ(GUI_IsModal(), &OBJ.keyboard.header);
    EXPECT_TRUE(PAGE_GetModal());
    // Editing starts from the name shown in the list, here the default one.
    EXPECT_STREQ(OBJ.keyboard.text, "Virt1");
    run_ms(200);
    ExpectGolden("pages_mixer_rename.pbm");
    keys("Enter");   // q
    EXPECT_STREQ(OBJ.keyboard.text, "Virt1q");
    // Text formatted into the shared buffer meanwhile does not reach the name.
    strcpy(tempstring, "Other");
    keys("Up Left Enter");   // DONE
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_STREQ(Model.virtname[0], "Virt1q");
    EXPECT_EQ(where(), "name 7");
    EXPECT_EQ(button_text(OBJ.name[7 - first_row()].but), "Virt1q");
}

TEST_F(MixerList, CancellingTheKeyboardKeepsTheOldName)
{
    Open();
    // Row 9 minus the 7 output channels is virtual index 2.
    strcpy(Model.virtname[2], "Gear");
    GUI_SetSelected(at(9, 0));   // Virt3
    keys("Enter");
    EXPECT_STREQ(OBJ.keyboard.text, "Gear");
    // Types three letters, then Exit. That Exit closes the keyboard alone; the page stays open
    // until the next one.
    keys("Enter Enter Enter Exit");
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_STREQ(Model.virtname[2], "Gear");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    keys("Exit");   // the page works again
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(MixerList, KeyboardTakesAtMostNineLetters)
{
    Open();
    // Eight letters, one short of the limit. Of the four Enters below, the first opens the
    // keyboard and the other three press q.
    strcpy(Model.virtname[0], "ABCDEFGH");
    GUI_SetSelected(at(7, 0));
    keys("Enter Enter Enter Enter");   // one more letter fits, then no more
    keys("Up Left Enter");
    EXPECT_STREQ(Model.virtname[0], "ABCDEFGHq");
}

// ----------------------------------------------------- the mixer editor's copy
TEST_F(MixerList, OpeningTheEditorCopiesTheChannelsLines)
{
    Open();
    GUI_SetSelected(at(2, 1));
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(MP.channel, 2);
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(MP.num_mixers, 1);
    EXPECT_EQ(MP.num_complex_mixers, 1);
    // The editor points at the model's own limits entry here, whereas the lines in MP.mixer are
    // copies.
    EXPECT_EQ(MP.limit, &Model.limits[2]);
    EXPECT_EQ(MP.mixer[0].src, INP_THROTTLE);
    // Slots beyond the channel's single line are prepared as default lines: no source, but already
    // aimed at this channel with scalar 100.
    EXPECT_EQ(MP.mixer[1].src, 0);
    EXPECT_EQ(MP.mixer[1].dest, 2);
    EXPECT_EQ(MP.mixer[1].scalar, 100);
    EXPECT_EQ(MP.link_curves, 0xFF);
}

// A complex channel opens with every one of its lines: the complex view
// counts them from the channel, never from an earlier default.
TEST_F(MixerList, ComplexChannelOpensWithAllItsLines)
{
    Open();
    struct Mixer lines[3];
    for (int i = 0; i < 3; i++) {
        // The array starts uninitialised, so each record is zeroed before the defaults go in,
        // leaving no stray bytes in fields MIXER_InitMixer might not set.
        memset(&lines[i], 0, sizeof(lines[i]));
        MIXER_InitMixer(&lines[i], 5);
        // Relies on consecutive input numbers: INP_AILERON + 2 is the INP_THROTTLE expected in the
        // third line.
        lines[i].src = (uint8_t)(INP_AILERON + i);
    }
    MIXER_SetTemplate(5, MIXERTEMPLATE_COMPLEX);
    ASSERT_EQ(MIXER_SetMixers(lines, 3), 1);
    GUI_SetSelected(at(5, 1));
    keys("Enter");
    EXPECT_EQ(MP.num_mixers, 3);
    EXPECT_EQ(MP.num_complex_mixers, 3);
    EXPECT_EQ(MP.mixer[2].src, INP_THROTTLE);
}

TEST_F(MixerList, ExpoChannelLinksTheRatesWhoseCurvesMatchTheHighRate)
{
    Open();
    struct Mixer lines[3];
    for (int i = 0; i < 3; i++) {
        memset(&lines[i], 0, sizeof(lines[i]));
        MIXER_InitMixer(&lines[i], 0);
        lines[i].src = INP_ELEVATOR;
        lines[i].curve.points[0] = 30;
    }
    lines[1].sw = INP_FMOD1;
    lines[2].sw = INP_HOLD1;
    lines[2].curve.points[0] = 20;
    MIXER_SetTemplate(0, MIXERTEMPLATE_EXPO_DR);
    ASSERT_EQ(MIXER_SetMixers(lines, 3), 1);
    // The page opens on the name of row 0, so Down reaches its template.
    keys("Down Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(MP.num_mixers, 3);
    EXPECT_EQ(MP.link_curves, 0xFF & ~0x02);
}

// ---------------------------------------------------------------- bad input
TEST_F(MixerList, ChannelCountBeyondTwelveListsTwelveChannels)
{
    Open([](const std::string &data) { model_with(data, 1, "num_channels=7", "num_channels=99"); });
    // The loaded model keeps the file's number; the limit is applied by the list, giving 12 + 10 =
    // 22 rows.
    EXPECT_EQ(Model.num_channels, 99);
    EXPECT_EQ(list()->item_count, 22);
    GUI_SetSelected(at(21, 1));
    run_ms(200);
    EXPECT_EQ(button_text(OBJ.name[21 - first_row()].but), "Virt10");
    at(11, 0);
    EXPECT_EQ(button_text(OBJ.name[11 - first_row()].but), "Ch12");
}

TEST_F(MixerList, SettingsThatPointNowhereShowAsNone)
{
    Open();
    // Set after loading, so the values reach the page without passing through the model file
    // reader.
    Model.templates[3] = 77;
    for (int i = 0; i < NUM_MIXERS; i++) {
        if (Model.mixers[i].dest == 1) {
            Model.mixers[i].src = 0x7E;
            Model.mixers[i].sw = 0x70;
            Model.mixers[i].curve.type = 0x55;
            Model.mixers[i].flags = 0x0C;
        }
    }
    EXPECT_EQ(button_text(OBJ.tmpl[3]), "None");
    EXPECT_EQ(label_text(OBJ.src[1]), "None");
    // Lets the list run with the bad values in place before an editor is opened.
    run_ms(200);
    GUI_SetSelected(at(1, 1));
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    // Opening the editor replaces what it cannot name in its copy: source, switch and curve type
    // become none, and the mux in the low four flag bits becomes MUX_REPLACE.
    EXPECT_EQ(MP.mixer[0].src, 0);
    EXPECT_EQ(MP.mixer[0].sw, 0);
    EXPECT_EQ(MP.mixer[0].curve.type, (uint32_t)CURVE_NONE);
    EXPECT_EQ(MP.mixer[0].flags & 0x0F, MUX_REPLACE);
    // Back to the list first, since at() works on the list's widgets.
    PAGE_Pop();
    GUI_SetSelected(at(3, 1));
    keys("Enter");
    EXPECT_EQ(MP.cur_template, MIXERTEMPLATE_NONE);
}

}  // namespace
