// The limits editor in-process: each row's value and steps, the safety
// switch and its safe value, the title's reverse mark, "Revert", and the
// keys between its objects.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "page_test.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/gui_state.h"

using namespace pagetest;

namespace {

// The limits page's own objects inside gui_objs. where() touches them only after checking that
// this page is the open one; do the same in new helpers.
#define OBJ (gui_objs.u.advlimit)

// These are row numbers counted from 0 and go straight to GUI_ShowScrollableRowCol, so their order
// must stay that of the page's rows and of the label and value tables below. SPEED, 9, doubles as
// the upper end of the loop over all rows.
enum {
    REVERSE = 0, FAILSAFE, SAFETY, SAFEVAL, MINLIMIT, MAXLIMIT, SCALENEG, SCALEPOS, SUBTRIM, SPEED
};

// The limits editor of channel 3 (model1: THR), opened from the mixer list.
class LimitEditor : public PageTest {
  protected:
    // Index 2 is channel 3, as Model.limits counts from 0. The pointer leads into the live model,
    // so a test sees what a key changed at once, and can plant a value without going through the
    // page.
    struct Limit *limit = &Model.limits[2];

    // Goes in through the mixer list, as a user would, so that Exit has that list to return to.
    // The ASSERT ends only this helper on failure; the calling test carries on.
    void Open()
    {
        MIXPAGE_ResetListPosition();
        BootToMain();
        PAGE_PushByID(PAGEID_MIXER, 0);
        // Row 2 of the mixer list is channel 3. The call scrolls the row into view and returns the
        // object that Enter will act on.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 2, 0));
        keys("Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
        run_ms(200);
    }
    // OBJ.value holds objects for the visible rows only, so the item is scrolled into view before
    // its slot is worked out. If the list then starts at row 5, SPEED (9) is value[4]. A later
    // scroll can give the same slot to another item, so fetch the pointer anew instead of keeping
    // it.
    guiTextSelect_t *row(int item)
    {
        GUI_ShowScrollableRowCol(&OBJ.scrollable, item, 0);
        return &OBJ.value[item - GUI_ScrollableCurrentRow(&OBJ.scrollable)];
    }
    // Asks the row's callback for its text with a step of 0, which reads the value without
    // changing it. No redraw is needed after a test writes to the limit.
    std::string text(int item)
    {
        guiTextSelect_t *ts = row(item);
        return ts->ValueCB(&ts->header, 0, ts->cb_data);
    }
    std::string label(int item)
    {
        row(item);
        return (const char *)OBJ.label[item - GUI_ScrollableCurrentRow(&OBJ.scrollable)].cb_data;
    }
    std::string title() { return OBJ.title.strCallback(&OBJ.title.header, OBJ.title.cb_data); }
    void select(int item) { GUI_SetSelected(&row(item)->header); }
};

// Turns the selection into a word that the key table can compare. Row numbers count from the top
// of the whole list: with row 4 first on the screen, the second slot gives "row 5".
std::string where()
{
    if (PAGE_GetID() != PAGEID_EDITLIMIT)
        return "page " + std::to_string((int)PAGE_GetID());
    guiObject_t *sel = GUI_GetSelected();
    if (!sel)
        return "none";
    if (sel == &OBJ.revert.header)
        return "revert";
    int first = GUI_ScrollableCurrentRow(&OBJ.scrollable);
    for (int s = 0; s < PAGE_ROWS; s++)
        if (sel == &OBJ.value[s].header)
            return "row " + std::to_string(first + s);
    return "other";
}

// ----------------------------------------------------------------- rows
TEST_F(LimitEditor, RowsShowTheChannelsLimits)
{
    Open();
    EXPECT_EQ(where(), "row 0");
    EXPECT_EQ(title(), "3-THR");
    const char *labels[] = {"Reverse", "Fail-safe", "Safety", "Safe Val", "Min Limit",
                            "Max Limit", "Scale-", "Scale+", "Subtrim", "Speed"};
    const char *values[] = {"Normal", "Off", "None", "0", "-150", "150", "100", "100", "0.0", "0"};
    for (int i = 0; i <= SPEED; i++) {
        EXPECT_EQ(label(i), labels[i]);
        EXPECT_EQ(text(i), values[i]) << labels[i];
    }
    // The loop above left the list scrolled down to its last row; selecting the first one brings
    // the top back for the picture.
    GUI_SetSelected(&row(REVERSE)->header);
    run_ms(200);
    ExpectGolden("pages_limits.pbm");
    select(SPEED);
    run_ms(200);
    ExpectGolden("pages_limits_scrolled.pbm");
}

TEST_F(LimitEditor, ReverseMarksTheTitle)
{
    Open();
    keys("Right");
    EXPECT_TRUE(limit->flags & CH_REVERSE);
    EXPECT_EQ(text(REVERSE), "Reversed");
    EXPECT_EQ(title(), "!3-THR");
    run_ms(200);
    ExpectGolden("pages_limits_reversed.pbm");
    keys("Right");   // no wrap
    EXPECT_TRUE(limit->flags & CH_REVERSE);
    keys("Enter");
    EXPECT_FALSE(limit->flags & CH_REVERSE);
    // Enter turns the reverse on again and Left turns it off, so the mark must go by either key.
    keys("Enter Left");
    EXPECT_FALSE(limit->flags & CH_REVERSE);
    EXPECT_EQ(title(), "3-THR");
}

TEST_F(LimitEditor, FailsafeStepsOnlyWhileEnabled)
{
    Open();
    select(FAILSAFE);
    keys("Right");
    EXPECT_EQ(limit->failsafe, 0);
    keys("Enter Right LongLeft");
    EXPECT_TRUE(limit->flags & CH_FAILSAFE_EN);
    // Enabled at 0, Right makes it 1, and the held Left then runs -4, -9, -14, -19, -24. For -24
    // the next check computes -25 % 5, which is 0.
    EXPECT_LT(limit->failsafe, -20);
    EXPECT_EQ((limit->failsafe - 1) % 5, 0);   // large steps of 5 from 1
    keys("Enter");
    EXPECT_EQ(text(FAILSAFE), "Off");
}

TEST_F(LimitEditor, WithoutASafetySwitchTheSafeValueIsZeroAndFixed)
{
    Open();
    limit->safetyval = 30;
    // No key is pressed here: drawing the safety row is what clears the planted 30.
    GUI_RedrawAllObjects();
    run_ms(200);   // the safety row is drawn
    EXPECT_EQ(limit->safetyval, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&row(SAFEVAL)->header));
    select(SAFEVAL);
    keys("Right");
    EXPECT_EQ(text(SAFEVAL), "0");
    EXPECT_EQ(limit->safetyval, 0);
    // A switch: the safe value works, Enter inverts the switch.
    select(SAFETY);
    keys("Enter");
    EXPECT_EQ(limit->safetysw, 0);   // nothing to invert
    for (int i = 0; i < 6; i++)
        keys("Right");
    EXPECT_EQ(limit->safetysw, INP_HOLD1);
    keys("Enter");
    EXPECT_EQ(limit->safetysw, INP_HOLD1 | SRC_INV);
    EXPECT_EQ(text(SAFETY), "!HOLD1");
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&row(SAFEVAL)->header));
    select(SAFEVAL);
    keys("Left");
    EXPECT_EQ(limit->safetyval, -1);
    select(SAFETY);
    // Only the source index is compared, so an inversion flag would not matter. The safe value set
    // to -1 above must fall back to 0 along with the switch.
    keys("LongLeft LongLeft");   // back to none
    EXPECT_EQ(SRC_INDEX(limit->safetysw), 0);
    EXPECT_EQ(limit->safetyval, 0);
}

TEST_F(LimitEditor, MovingASwitchChoosesItAsTheSafetySwitch)
{
    Open();
    select(SAFETY);
    // The raw key stands for the switch itself and not for a button of the page, so it bypasses
    // keys(). The wait gives the page time to notice the move.
    GUI_KeyDown('x', "x", 0);   // the HOLD switch
    GUI_KeyUp('x', "x", 0);
    run_ms(300);
    EXPECT_EQ(SRC_INDEX(limit->safetysw), (unsigned)INP_HOLD1);
}

TEST_F(LimitEditor, EndPointsScalesSubtrimAndSpeed)
{
    Open();
    select(MINLIMIT);
    keys("Left");
    // The low end is stored as a positive number and shown with a minus, so Left, towards the
    // lower end, raises it from 150 to 151.
    EXPECT_EQ(limit->min, 151);
    EXPECT_EQ(text(MINLIMIT), "-151");
    limit->min = 150;
    keys("LongLeft");
    EXPECT_GE(limit->min, 155);
    EXPECT_EQ(limit->min % 5, 0);
    select(MAXLIMIT);
    keys("Left");
    EXPECT_EQ(limit->max, 149);
    // The negative scale shows the positive one until it differs.
    select(SCALENEG);
    keys("Left");
    // A stored 0 means "same as the positive scale". Left from the shown 100 stores 99; Right
    // returns to 100, which equals the positive scale and is stored as 0 again. That is why
    // raising the positive scale to 101 also changes the text of this row.
    EXPECT_EQ(limit->servoscale_neg, 99);
    keys("Right");
    EXPECT_EQ(limit->servoscale_neg, 0);
    select(SCALEPOS);
    keys("Right");
    EXPECT_EQ(limit->servoscale, 101);
    EXPECT_EQ(text(SCALENEG), "101");
    limit->subtrim = -25;
    EXPECT_EQ(text(SUBTRIM), "-2.5");
    limit->subtrim = 7;
    EXPECT_EQ(text(SUBTRIM), "0.7");
    select(SUBTRIM);
    // Subtrim is kept in tenths. Eight steps down from 7 cross zero to -1, where the whole part is
    // 0 and the minus sign must still be shown.
    keys("Left Left Left Left Left Left Left Left");
    EXPECT_EQ(limit->subtrim, -1);
    EXPECT_EQ(text(SUBTRIM), "-0.1");
    select(SPEED);
    keys("Left Right Right");
    EXPECT_EQ(limit->speed, 2);
}

TEST_F(LimitEditor, RevertBringsBackEveryField)
{
    Open();
    struct Limit before = *limit;
    keys("Right");   // reversed
    select(MAXLIMIT);
    keys("Left");
    select(SCALENEG);
    keys("Left");
    select(SAFETY);
    keys("Right Right Right Right Right");
    GUI_SetSelected(&OBJ.revert.header);
    keys("Enter");
    // Compares the whole struct, so a field that this test doesn't name must come back too.
    EXPECT_EQ(memcmp(&before, limit, sizeof(before)), 0);
    EXPECT_EQ(title(), "3-THR");
    EXPECT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
    run_ms(200);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&row(SAFEVAL)->header));
}

TEST_F(LimitEditor, LeavingKeepsTheChanges)
{
    Open();
    keys("Right Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_TRUE(limit->flags & CH_REVERSE);
    // The 2 is the channel index passed as callback data, not an address. The list builds the same
    // marked name as the editor's title.
    EXPECT_EQ(std::string(MIXPAGE_ChanNameProtoCB(nullptr, (void *)2)), "!3-THR");
}

// ---------------------------------------------------------------- keys
struct Nav {
    const char *name;
    int item;          // the row selected first; -1 Revert
    const char *key;
    const char *to;
};

class LimitEditorNav : public LimitEditor, public ::testing::WithParamInterface<Nav> {};

TEST_P(LimitEditorNav, KeyMovesTheSelection)
{
    Open();
    const Nav &n = GetParam();
    if (n.item >= 0)
        select(n.item);
    else
        GUI_SetSelected(&OBJ.revert.header);
    keys(n.key);
    EXPECT_EQ(where(), n.to);
}

// Revert and the ten rows form one ring: Up from row 0 reaches Revert, and Up again reaches row 9.
// The last two cases leave the page, so where() answers with the bare number of the PageID, which
// changes if that enum is reordered.
const Nav nav_cases[] = {
    {"DownGoesToTheNextRow", REVERSE, "Down", "row 1"},
    {"UpFromTheFirstRowGoesToRevert", REVERSE, "Up", "revert"},
    {"RevertDownGoesToTheFirstRow", -1, "Down", "row 0"},
    {"RevertUpWrapsToTheLastRow", -1, "Up", "row 9"},
    {"DownPastTheVisibleRowsScrolls", SAFEVAL, "Down Down", "row 5"},
    {"DownFromTheLastRowWrapsToRevert", SPEED, "Down", "revert"},
    {"LeftChangesTheValueNotTheSelection", MAXLIMIT, "Left", "row 5"},
    {"ExitGoesBackToTheList", SPEED, "Exit", "page 7"},
    {"LongExitGoesToTheMainPage", SPEED, "LongExit", "page 0"},
};
INSTANTIATE_TEST_SUITE_P(Keys, LimitEditorNav, ::testing::ValuesIn(nav_cases),
                         [](const ::testing::TestParamInfo<Nav> &i) { return std::string(i.param.name); });

}  // namespace
